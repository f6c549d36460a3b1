#pragma once

// The primary's passes over the cloud's merchant requests. One pass makes sure its bookkeeping
// belongs to the store's current cloud store, settles the customer reschedule inbox, lists the
// pending requests, answers each through the applier, lets the cloud sync carry the receipts of
// applied ones to the cloud and only then reports every answer the cloud has not taken. An answer
// whose receipt has not reached the cloud is held for a later pass. Runs on the thread that calls it;
// the store's work runs on the store thread. Never throws.

#include "core/network/http/clock.h"
#include "core/online_booking/merchant_request_applier.h"
#include "core/online_booking/merchant_request_client.h"

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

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

enum class MerchantRequestSkip { notPrimary, stopped, restoreInProgress, offline, syncDisabled, notConfigured, storeWritesBlocked };

struct MerchantRequestWorkerInputs {
    db::AppDatabase* database = nullptr;
    std::shared_ptr<const network::CloudSyncConfig> config;
    std::shared_ptr<MerchantRequestClient> client;
    std::shared_ptr<MerchantRequestApplier> applier;
    std::function<QCoro::Task<std::optional<std::string>>()> tokenSource;
    std::function<QCoro::Task<bool>()> isOnline;
    std::function<bool()> isPrimary;
    std::function<bool()> restoreInProgress;
    std::function<bool(db::AppDatabase&)> cloudStoreWritesBlocked;
    std::shared_ptr<obs::ObsLogger> logger;
    // A forced cloud sync pass; true when it completed and the cloud refused no row in it.
    std::function<QCoro::Task<bool>()> syncReceipts;
    network::Clock clock = network::systemClock();
};

class MerchantRequestWorker {
public:
    static constexpr int kGaveUpCap = 200;
    static constexpr int kPruneBelow = 100;
    static constexpr int kSyncAttempts = 5;
    static constexpr std::chrono::seconds kStuckAfter{900};
    static constexpr std::chrono::seconds kRefreshBudget{8};

    explicit MerchantRequestWorker(MerchantRequestWorkerInputs inputs);
    ~MerchantRequestWorker();

    // One pass: the requests answered in it (0 when skipped, already running, or failed).
    QCoro::Task<int> runOnce();
    // A short fetch and apply for the front desk's accept, within 8 s all told; true when it fetched.
    QCoro::Task<bool> refreshInbox();
    void stop() { stopped_ = true; }
    void resume() { stopped_ = false; }
    bool isRunning() const { return running_; }

    // The report retry delay after that many failed attempts: 30 s, 60 s, 120 s, 240 s, then 300 s.
    static std::chrono::seconds backoffDelay(int attempts);

private:
    struct Target {
        std::string endpoint;
        std::string storeId;
        std::optional<std::string> token;
    };
    struct Backoff {
        int attempts = 0;
        std::chrono::system_clock::time_point next;
    };

    QCoro::Task<int> pass();
    QCoro::Task<std::optional<Target>> target(bool recordSkip);
    QCoro::Task<> isolateStore(std::string storeId);
    QCoro::Task<int> apply(const MerchantRequestPage& page, std::string storeId);
    QCoro::Task<> flushReports(Target target);
    QCoro::Task<std::set<std::string>> unackedReceipts();
    void skip(std::optional<MerchantRequestSkip> skip);
    void report(std::string type, std::string message, nlohmann::ordered_json context, bool error = false) const;
    bool roleOpen() const;

    MerchantRequestWorkerInputs in_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool stopped_ = false;
    bool running_ = false;
    bool receiptSyncGaveUp_ = false;
    int heldFlushes_ = 0;
    int fetchFailures_ = 0;
    std::chrono::system_clock::time_point nextFetch_{};
    bool firstSkipRecorded_ = false;
    std::optional<MerchantRequestSkip> lastSkip_;
    std::chrono::system_clock::time_point skipStart_{};
    bool stuckReported_ = false;
    std::map<std::string, Backoff> backoff_;
    std::deque<std::string> gaveUp_;
    std::string loadedFor_;
};

} // namespace glimmerpad::online_booking
