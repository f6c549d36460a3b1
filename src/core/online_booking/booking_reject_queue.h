#pragma once

// Tells the cloud about the online bookings the store refused: a booking request rejected at the
// desk, a customer's reschedule declined by the store itself or closed by a check-in. The refusal is
// written to the store first (booking_requests.cloud_reject_pending_since); a drain sends the due
// rows, at most 30 a pass in groups of three, and clears the mark once the cloud took the refusal
// (2xx) or refused it for good (400). A row the cloud cannot take now waits: 300 s after 404, 409,
// 410 or 422, else 30, 60, 120 ... up to 300 s by its failures; a time-out or another failure ends
// the pass after its group. The waits are kept in memory only, so a restart tries every due row.
// Runs on the thread that made it; the store is reached through AppDatabase::run.

#include "core/database/table_layer.h"
#include "core/network/server/route_deps.h"
#include "core/utils/timer.h"

#include <nlohmann/json.hpp>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::network {
class CloudSyncConfig;
}
namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::online_booking {

class BookingOutboxClient;
struct BookingRejectResult;

struct BookingRejectQueueInputs {
    db::AppDatabase* database = nullptr;
    std::shared_ptr<const network::CloudSyncConfig> config;
    std::shared_ptr<BookingOutboxClient> client;
    // The device token; the store's cloud sync token stands in when it gives none.
    std::function<QCoro::Task<std::optional<std::string>>()> tokenSource;
    // True unless the platform reports no network at all. Empty: online.
    std::function<QCoro::Task<bool>()> isOnline;
    std::shared_ptr<obs::ObsLogger> logger;
    // One booking outbox pull before a drain that asks for it. Empty: none.
    std::function<QCoro::Task<network::BookingPullOutcome>()> pullBeforeDrain;
    // True while a cloud restore or a switch to the primary role runs: nothing is sent or written.
    std::function<bool()> restoreInProgress;
    // True while the store must not write to the cloud. Empty: never.
    std::function<bool(db::AppDatabase&)> cloudStoreWritesBlocked;
    // The time limits' timers, and the clock of the waits and of the rows' age.
    utils::TimerFactory timers;
    std::function<db::DateTime()> clock;
};

class BookingRejectQueue {
public:
    static constexpr int kPerPass = 30;
    static constexpr int kAtOnce = 3;
    static constexpr std::chrono::seconds kCallLimit{30};
    static constexpr std::chrono::seconds kPullLimit{90};
    static constexpr std::chrono::seconds kSlowRetry{300};

    explicit BookingRejectQueue(BookingRejectQueueInputs inputs);
    ~BookingRejectQueue();

    // Passes until no drain was asked for during the last one; the refusals delivered. A drain asked
    // for while one runs answers 0 at once and makes the running one pass once more.
    QCoro::Task<int> drain();
    // One booking outbox pull (at most 90 s; a failure is only noted), then drain().
    QCoro::Task<int> drainAfterPull();
    bool isDraining() const { return draining_; }

private:
    enum class Result { delivered, permanent, slow, transient, skipped };
    struct Backoff {
        int attempts = 0;
        db::DateTime next;
    };
    struct Settings;
    QCoro::Task<int> pass();
    QCoro::Task<Result> attempt(std::int64_t requestId, std::shared_ptr<const Settings> settings, db::DateTime now);
    QCoro::Task<std::vector<Result>> group(std::vector<std::int64_t> ids, std::shared_ptr<const Settings> settings,
                                           db::DateTime now);
    bool restoring() const { return in_.restoreInProgress && in_.restoreInProgress(); }
    void report(const std::string& type, bool error, const std::string& message, nlohmann::ordered_json context,
                std::exception_ptr failure = nullptr) const;

    BookingRejectQueueInputs in_;
    std::map<std::int64_t, Backoff> backoff_;
    std::set<std::int64_t> staleReported_;
    bool draining_ = false;
    bool rerun_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::online_booking
