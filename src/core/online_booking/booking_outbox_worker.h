#pragma once

// Brings the store's online booking intents in from the cloud: one pass fetches pages of the outbox,
// applies each intent in page order (a page's bells heard as one change), acknowledges what it
// handled and only then stores how far it got. An intent whose own content cannot be applied is set
// aside in the quarantine record and acknowledged; an intent the store could not apply because the
// store itself failed (busy, full, an I/O error), or of a kind it cannot apply yet, is never
// acknowledged: the pass acknowledges only what lies below it and the next pass fetches it again.
// Passes never overlap. UI thread; the store work runs on the store thread.

#include "core/network/server/route_deps.h"
#include "core/online_booking/booking_outbox_client.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

class BookingIntentApplier;
using network::BookingPullOutcome;

// The acknowledged position: app setting "booking_outbox_cursor". Store thread.
class BookingOutboxCursorStore {
public:
    static constexpr const char* kKey = "booking_outbox_cursor";
    // None when missing, empty or not a decimal integer.
    static std::optional<std::int64_t> cursor(db::AppDatabase& db);
    static void store(db::AppDatabase& db, std::int64_t seq);
};

struct QuarantinedIntent {
    std::int64_t seq = 0;
    std::string bookingId;
    std::string intent;
    std::string error;
};

// The intents set aside: app setting "booking_quarantine", {"count": ever, "items": the newest 50,
// oldest first}. Store thread.
class BookingQuarantineStore {
public:
    static constexpr const char* kKey = "booking_quarantine";
    static constexpr std::size_t kItems = 50;
    // Throws when the record cannot be read or written (the caller then leaves the intent
    // unacknowledged).
    static void record(db::AppDatabase& db, const QuarantinedIntent& item);
    // 0 when the record cannot be read.
    static std::int64_t count(db::AppDatabase& db);
    static std::vector<QuarantinedIntent> items(db::AppDatabase& db);
};

struct BookingOutboxWorkerInputs {
    db::AppDatabase* database = nullptr;
    std::shared_ptr<const network::CloudSyncConfig> config;
    std::shared_ptr<BookingOutboxClient> client;
    std::shared_ptr<const BookingIntentApplier> applier;
    // True unless the platform reports no network at all.
    std::function<QCoro::Task<bool>()> isOnline;
    // The device token; the store's "cloud_sync_token" stands in when it gives none.
    std::function<QCoro::Task<std::optional<std::string>>()> tokenSource;
    // Told of each intent set aside.
    std::function<void(const QuarantinedIntent&)> onQuarantine;
    std::shared_ptr<obs::ObsLogger> logger;
    // True while a cloud restore or a switch to the primary role runs: passes then do nothing.
    std::function<bool()> restoreInProgress;
    // True while the store must not write to the cloud (an unfinished restore copy). Empty: never.
    std::function<bool(db::AppDatabase&)> cloudStoreWritesBlocked;
};

class BookingOutboxWorker {
public:
    static constexpr int kMaxPages = 50;

    explicit BookingOutboxWorker(BookingOutboxWorkerInputs inputs);
    ~BookingOutboxWorker();

    // True when at least one page was applied and acknowledged; false at once while a pass runs.
    QCoro::Task<bool> runOnce();
    // A pass (or the end of the one under way), then how the last pass ended.
    QCoro::Task<BookingPullOutcome> pullAndSettle();
    BookingPullOutcome lastOutcome() const { return outcome_; }
    bool isRunning() const { return running_; }

private:
    struct PageResult;
    QCoro::Task<bool> pass();
    QCoro::Task<PageResult> applyPage(std::vector<BookingOutboxItem> items);
    void warn(std::string message, nlohmann::ordered_json context, std::exception_ptr error = nullptr) const;

    BookingOutboxWorkerInputs in_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool running_ = false;
    BookingPullOutcome outcome_ = BookingPullOutcome::failed;
    // Passes that wait for the one under way.
    std::vector<std::function<void()>> waiting_;
};

} // namespace glimmerpad::online_booking
