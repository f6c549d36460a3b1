#pragma once

// Answers each request the cloud relays exactly once: the handler of its kind runs inside one
// transaction with the answer's log row and, when applied, its receipt, so a redelivered request is
// answered from the log and never changes the book twice, across restarts too. Store thread only.

#include "core/network/http/clock.h"
#include "core/online_booking/merchant_request.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::online_booking {

using MerchantHandler = std::function<MerchantRequestResult(const MerchantRequest&)>;
using MerchantHandlerTable = std::map<std::string, MerchantHandler>;

class MerchantRequestApplier {
public:
    using ApplyFailed = std::function<void(const MerchantRequest&, const std::exception&)>;

    MerchantRequestApplier(db::AppDatabase& db, MerchantHandlerTable handlers, ApplyFailed onApplyFailed = {},
                           network::Clock clock = network::systemClock());

    // Throws only when a read or a log write outside the handler's transaction fails.
    MerchantRequestResult handle(const MerchantRequest& request, const std::optional<std::string>& storeId);
    // Logs the refusal of an item that failed validation, once.
    void rejectMalformed(const InvalidMerchantRequest& invalid);
    // Committed "applied" answers of this process.
    std::int64_t appliedCount() const { return appliedCount_; }

private:
    std::optional<MerchantRequestResult> logged(const std::string& requestId);
    db::DateTime now() const;

    db::AppDatabase& db_;
    MerchantHandlerTable handlers_;
    ApplyFailed onApplyFailed_;
    network::Clock clock_;
    std::int64_t appliedCount_ = 0;
};

} // namespace glimmerpad::online_booking
