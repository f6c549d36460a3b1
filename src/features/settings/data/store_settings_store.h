#pragma once

// The device's one cached copy of the store settings row, and the service that keeps it current.

#include "core/device/device_role.h"
#include "core/network/lan/primary_link.h"
#include "core/utils/timer.h"
#include "features/settings/data/settings_repository.h"

#include <QObject>

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::obs {
struct ObsEventDraft;
}

namespace glimmerpad::settings {

struct SharedOutcomeState {
    bool done = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiting;
};

// One outcome that any number of coroutines wait for; the first finish() decides it.
class SharedOutcome {
public:
    bool done() const { return state_->done; }
    void finish(std::exception_ptr error) const;
    bool operator==(const SharedOutcome& other) const { return state_ == other.state_; }

    struct Awaiter {
        std::shared_ptr<SharedOutcomeState> state;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> h) const;
        void await_resume() const;
    };
    // Name the awaiter before awaiting it: `auto wait = outcome.wait(); co_await wait;`
    Awaiter wait() const { return Awaiter{state_}; }

private:
    std::shared_ptr<SharedOutcomeState> state_ = std::make_shared<SharedOutcomeState>();
};

// A background re-read that took longer than its limit (the read itself goes on).
class StoreSettingsTimeout : public std::runtime_error {
public:
    StoreSettingsTimeout() : std::runtime_error("store settings read took too long") {}
};

// Loading, data or error over one StoreSettingsSnapshot; an error or a reload keeps the previous
// snapshot readable. Every answer is applied only while the generation it started under is still
// the current one (raised by each build and each applied patch), and only while the store lives.
// Lives on the UI thread; nothing it starts throws into Qt.
class StoreSettingsStore : public QObject {
    Q_OBJECT

public:
    enum class Status { loading, data, error };

    struct Deps {
        // The repository of the device's current API client; none while the device has no primary.
        std::function<std::shared_ptr<SettingsRepository>()> repository;
        // Files an event with the program's event logger.
        std::function<void(obs::ObsEventDraft)> report;
        utils::TimerFactory timers;
        std::chrono::milliseconds backgroundLimit{3000};
    };

    explicit StoreSettingsStore(Deps deps, QObject* parent = nullptr);
    ~StoreSettingsStore() override;

    // Loads the row afresh (first use, and whenever the repository changes).
    void build();
    // Answers arriving from now on are dropped.
    void dispose();

    Status status() const { return status_; }
    // The current snapshot, or the previous one while loading or in error; none before any.
    const std::optional<StoreSettingsSnapshot>& snapshot() const { return snapshot_; }
    std::exception_ptr error() const { return error_; }
    std::uint64_t generation() const { return generation_; }
    // Requests this store sent (reads and writes): for tests and the benchmark.
    int requests() const { return requests_; }

    // The settings object to use now (with `fresh`, after a forced re-read).
    QCoro::Task<Json> values(bool fresh = false);
    // One re-read; non-forced ones share the one in flight. Failures reach the caller.
    QCoro::Task<> refresh(bool force, bool background = false);
    // A background re-read within the limit; never fails. The first failure of a run of failures
    // is filed as an event.
    QCoro::Task<> refreshInBackground(bool force = false);
    // Writes the changes (one PATCH) and takes the primary's reply as the new snapshot. With a scope,
    // the request carries that granted elevation's token.
    QCoro::Task<> patch(Json changes, std::optional<std::string> scope = std::nullopt);
    // A background re-read when the primary announces a revision other than the cached one.
    void onPrimaryRevision(const std::string& revision);

signals:
    // The status, the snapshot or the error changed.
    void changed();

private:
    static QCoro::Task<> runBuild(StoreSettingsStore* self, std::shared_ptr<bool> alive, SharedOutcome outcome,
                                  std::uint64_t generation);
    static QCoro::Task<> fetchOnce(StoreSettingsStore* self, std::shared_ptr<bool> alive, bool force, bool background);
    static QCoro::Task<> runShared(StoreSettingsStore* self, std::shared_ptr<bool> alive, SharedOutcome outcome,
                                   bool force, bool background);
    static QCoro::Task<> runInto(StoreSettingsStore* self, std::shared_ptr<bool> alive, SharedOutcome outcome,
                                 bool force);
    std::shared_ptr<SettingsRepository> repository() const;
    void setData(StoreSettingsSnapshot snapshot);
    void startBackground(bool force);

    Deps deps_;
    Status status_ = Status::loading;
    std::optional<StoreSettingsSnapshot> snapshot_;
    std::exception_ptr error_;
    std::uint64_t generation_ = 0;
    std::optional<SharedOutcome> inFlight_;   // the one non-forced re-read
    std::optional<SharedOutcome> load_;       // the build, or the re-read a reader started
    int failures_ = 0;                        // consecutive failed background re-reads
    int requests_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Keeps the store current: on the primary a conditional re-read every `primaryInterval`; elsewhere
// a re-read when the announced revision differs from the cached one, when the link to the primary
// comes back, and every `legacyInterval` while the primary's last health reply carries no
// revision. Rebuilt when the device role changes; its timers stop when it is disposed.
class StoreSettingsFreshness {
public:
    struct Options {
        std::chrono::milliseconds primaryInterval{10000};
        std::chrono::milliseconds legacyInterval{30000};
    };
    struct Inputs {
        std::function<StoreSettingsStore*()> store;   // looked up at each tick or event
        std::function<device::DeviceRole()> role;
        // The last health value of the primary (none before a successful probe).
        std::function<std::optional<network::PrimaryHealth>()> lastHealth;
        utils::TimerFactory timers;
    };

    explicit StoreSettingsFreshness(Inputs inputs);
    StoreSettingsFreshness(Inputs inputs, Options options);
    ~StoreSettingsFreshness();

    // Cancels every timer and starts those of the device's role now.
    void build();
    void dispose();

    // A new health value of the primary (after each successful probe).
    void onHealth(const network::PrimaryHealth& health);
    // The link state of the primary.
    void onLink(network::PrimaryLink link);

    int activeTimers() const;

private:
    void backgroundRead();

    Inputs in_;
    Options options_;
    bool secondary_ = false;
    std::optional<network::PrimaryLink> lastLink_;
    std::vector<std::unique_ptr<utils::Timer>> timers_;
};

} // namespace glimmerpad::settings
