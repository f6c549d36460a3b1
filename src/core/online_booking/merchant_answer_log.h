#pragma once

// Every answer given to a request the cloud relayed is kept twice: a merchant_request_log row, which
// the worker reports to the cloud and which answers a redelivery, and, for an applied request, a
// receipt in idempotency_keys, which reaches the cloud with the ordinary sync and proves the change
// was made there. A second row with the same request id (log) or key (receipt) makes the insert fail.

#include "core/database/table_layer.h"
#include "core/network/http/clock.h"
#include "core/online_booking/merchant_request.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

#include <cstdint>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::online_booking {

// The receipt's key of a request: "merchant_request:" and the id. Only the store writes such keys.
inline constexpr const char* kReceiptKeyPrefix = "merchant_request:";
std::string receiptKey(const std::string& requestId);

// app_settings: the cloud store the log, the inbox and the gave-up lists belong to.
inline constexpr const char* kStoreIdSetting = "merchant_request_store_id";
inline constexpr const char* kGaveUpSettingPrefix = "merchant_request_gave_up:";
std::optional<std::string> merchantStoreId(db::AppDatabase& db);

void writeMerchantLog(db::AppDatabase& db, std::optional<std::int64_t> appointmentId, const std::string& kind,
                      const db::DateTime& at, const std::string& requestId, const MerchantRequestResult& answer);
void writeMerchantReceipt(db::AppDatabase& db, std::optional<std::int64_t> appointmentId, const db::DateTime& at,
                          const std::string& requestId, const MerchantRequestResult& answer,
                          const std::optional<std::string>& storeId);

// A customer reschedule answered at the front desk or by the inbox: the log row (kind "reschedule")
// and, when applied, the receipt, in one transaction of its own.
void recordMerchantAnswer(db::AppDatabase& db, std::optional<std::int64_t> appointmentId, const db::DateTime& at,
                          const std::string& requestId, const MerchantRequestResult& result,
                          const std::optional<std::string>& storeId = std::nullopt);

} // namespace glimmerpad::online_booking

namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::online_booking {

// Deletes the reported log rows older than a week, at most once an hour; never throws. Rows not yet
// reported stay whatever their age.
class MerchantRequestLogPruner {
public:
    MerchantRequestLogPruner(db::AppDatabase& db, std::shared_ptr<obs::ObsLogger> logger,
                             network::Clock clock = network::systemClock(),
                             std::chrono::seconds maxAge = std::chrono::hours(24 * 7),
                             std::chrono::seconds period = std::chrono::hours(1));
    // On every cloud sync tick; prunes when the last run of this process is an hour ago or more.
    QCoro::Task<> runPeriodic();
    QCoro::Task<> runOnce();

private:
    db::AppDatabase& db_;
    std::shared_ptr<obs::ObsLogger> logger_;
    network::Clock clock_;
    std::chrono::seconds maxAge_;
    std::chrono::seconds period_;
    std::optional<std::chrono::system_clock::time_point> lastRun_;
};

} // namespace glimmerpad::online_booking
