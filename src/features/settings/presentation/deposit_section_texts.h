#pragma once

// What the deposit section writes about the rule: the one-line summary, the marked services and
// staff, and the services that cannot take a deposit.

#include "core/models/service_dto.h"
#include "features/booking/data/booking_deposit_settings.h"
#include "features/staff/data/staff_dto.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace glimmerpad::settings {

// "Deposit: 20% of each service · only new customers · Fri 17:00–21:00 · selected staff only".
QString depositSummary(const booking::BookingDepositSettings& settings, bool use24Hour);
// A minute of the day on the given clock (1440 is midnight).
QString formatMinuteOfDay(int minute, bool use24Hour);

// Active and marked for a deposit; none for an unknown list.
std::optional<std::int64_t> depositSelectedServiceCount(const std::optional<std::vector<models::ServiceDto>>& services);
std::optional<std::int64_t> depositSelectedStaffCount(const std::optional<std::vector<staff::StaffDto>>& staff);
// One label per marked service, with its own amount in parentheses when it has one.
QStringList depositSelectedServiceLabels(const std::optional<std::vector<models::ServiceDto>>& services);
QStringList depositSelectedStaffNames(const std::optional<std::vector<staff::StaffDto>>& staff);
// The active services without a fixed price, named; empty when there are none.
QString depositUnpricedWarning(const std::optional<std::vector<models::ServiceDto>>& services);

} // namespace glimmerpad::settings
