#pragma once

// The store's own rules a change the cloud asks for must keep: no start in the past, inside the
// opening hours and the service's bookable windows, staff who may do the service and are not on
// leave and, for a customer's own move, staff on shift. Each check answers the first refusal code
// ("past_start", "outside_store_hours", "service_time_unavailable", "service_not_provided",
// "staff_on_leave", "staff_off_shift") or none. They only read.

#include "core/appointments/appointment_book.h"
#include "core/network/http/clock.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::online_booking {

class MerchantRequestChecks {
public:
    MerchantRequestChecks(db::AppDatabase& db, network::Clock clock) : db_(db), clock_(std::move(clock)) {}

    std::optional<std::string> verify(const network::MerchantCheckArgs& args,
                                      const std::set<network::MerchantAck>& acknowledged = {});
    // verify, then each moved line's staff member must provide its service and be on shift then.
    std::optional<std::string> verifyCustomerMove(const network::MerchantCheckArgs& args);
    bool canProvide(std::int64_t staffId, std::int64_t serviceId);
    // Has weekly shifts but none covers the instant, and no extra working time explains it.
    bool offShiftAt(std::int64_t staffId, const QDateTime& at);
    // Has weekly shifts at all, or extra working time covering the instant.
    bool hasScheduleAt(std::int64_t staffId, const QDateTime& at);

private:
    QDateTime now() const;

    db::AppDatabase& db_;
    network::Clock clock_;
};

} // namespace glimmerpad::online_booking
