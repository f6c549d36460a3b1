#pragma once

#include "core/data/domain_bus.h"
#include "core/utils/timer.h"
#include "features/session/data/session_records.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::session {

// The device's current cash session, as every session view reads it. It reads again when a write
// announces the sessions, one read at a time: notices that come while one is under way make one more
// read after it; after a failed read, notices wait out a back-off (1 s, doubling to 30 s, reset by a
// good answer) and then make one read. While checks run (the top bar's pill is shown) it also reads
// once every 30 s: a check costs one request, and an answer with the same session id and status
// changes nothing and tells nobody. The change of calendar day reads it again as well. UI thread only.
class CurrentSessionStore : public QObject {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<std::optional<SessionDto>>()>;

    CurrentSessionStore(Fetch fetch, data::DomainBus* bus, utils::TimerFactory timers = {},
                        std::function<QDateTime()> clock = {}, QObject* parent = nullptr);
    ~CurrentSessionStore() override;

    // A read has answered (the last one may since have failed).
    bool known() const { return known_; }
    bool failed() const { return failed_; }
    const std::optional<SessionDto>& session() const { return session_; }
    std::optional<std::int64_t> openSessionId() const;

    // Reads the current session now and keeps it; throws what the read threw (and keeps the last
    // answer, marked failed).
    QCoro::Task<std::optional<SessionDto>> reload();
    // One 30-second check.
    QCoro::Task<> check();
    void startChecks();
    void stopChecks();
    bool checking() const { return timer_ && timer_->isActive(); }

    static constexpr std::chrono::milliseconds kCheckEvery{30000};
    static constexpr std::chrono::milliseconds kFirstBackOff{1000};
    static constexpr std::chrono::milliseconds kLongestBackOff{30000};

signals:
    // The session shown changed (another session, another status or other figures), or the read
    // failed or recovered.
    void changed();

private:
    void adopt(std::optional<SessionDto> fresh);
    void fail();
    void onNotice();
    QCoro::Task<> readForNotice();

    Fetch fetch_;
    utils::TimerFactory timers_;
    std::function<QDateTime()> clock_;
    std::unique_ptr<utils::Timer> timer_;
    bool known_ = false;
    bool failed_ = false;
    std::optional<SessionDto> session_;
    std::optional<QDate> lastDay_;
    bool checkRunning_ = false;
    bool noticeReading_ = false;
    bool noticeWaiting_ = false;
    std::unique_ptr<utils::Timer> backOff_;
    std::chrono::milliseconds backOffDelay_{0};
    quint64 generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::session
