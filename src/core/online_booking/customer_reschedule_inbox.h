#pragma once

// The customer reschedule requests waiting for the front desk (one customer_reschedule_requests row
// and one bell each), and whether one is still answerable: a request that was answered meanwhile, has
// expired, whose appointment changed or whose requested start has passed is settled here (answered
// when the cloud must hear of it) and removed. Every operation runs in a transaction of its own,
// nested in the caller's; database failures propagate.

#include "core/database/table_layer.h"
#include "core/database/tables/appointments_table.h"
#include "core/database/tables/customer_reschedule_requests_table.h"
#include "core/online_booking/merchant_request.h"
#include "core/network/http/clock.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::online_booking {

struct WaitingReschedule {
    db::CustomerRescheduleRequest request;
    db::Appointment visit;
};

class CustomerRescheduleInbox {
public:
    CustomerRescheduleInbox(db::AppDatabase& db, network::Clock clock) : db_(db), clock_(std::move(clock)) {}

    void queue(const MerchantRequest& request, std::int64_t customerId, const db::DateTime& startWhenQueued,
               const db::DateTime& requestedStart);
    bool contains(const std::string& requestId);
    // The still-answerable request; otherwise it is settled and removed, and the answer is none.
    std::optional<WaitingReschedule> waiting(const std::string& requestId);
    void remove(const std::string& requestId);
    void settle();
    void retainListed(const std::set<std::string>& requestIds);
    void clear() { retainListed({}); }

private:
    std::vector<db::CustomerRescheduleRequest> all();
    db::DateTime now() const;

    db::AppDatabase& db_;
    network::Clock clock_;
};

} // namespace glimmerpad::online_booking
