#pragma once

// The store's rule for deposits on online bookings: one group of store settings, read from and
// written to the store settings object as one value.

#include "core/booking/deposit_config_rules.h"
#include "core/models/json_read.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::booking {

// A time span of one weekday in which a booking pays a deposit; never across midnight (1440 is the
// end of the day).
struct DepositPeakWindow {
    int weekday = 1;       // 1 Monday .. 7 Sunday
    int startMinute = 0;   // minutes since midnight
    int endMinute = 0;

    models::Json toJson() const;
    bool operator==(const DepositPeakWindow&) const = default;
};

std::size_t hashOf(const DepositPeakWindow& window);

struct BookingDepositSettings {
    bool bookingDepositEnabled = false;
    std::optional<std::string> bookingDepositMode;       // "percent" or "fixed"
    std::optional<std::int64_t> bookingDepositValue;     // whole percent, or cents per booking
    bool bookingDepositNewCustomersOnly = false;
    std::optional<std::int64_t> bookingDepositMinTotalCents;
    std::vector<DepositPeakWindow> peakWindows;
    std::string bookingDepositServicesScope = "all";     // "all" or "selected"
    std::string bookingDepositStaffScope = "all";
    bool bookingDepositsPresent = false;                 // read only: some booking carries a deposit
    // The stored window text, kept only when it could not be read: writing the record back leaves
    // the stored text as it is.
    std::optional<std::string> rawPeakWindows;

    // From the whole store settings object (other keys ignored). A member of another JSON type
    // fails with models::JsonDecodeError; an unreadable window text does not fail.
    static BookingDepositSettings fromJson(const models::Json& settings);
    // The store settings patch of the group, keys in a fixed order; absent members as null. Never
    // writes bookingDepositsPresent, nor the windows while their stored text is unreadable.
    models::Json toJson() const;

    bool operator==(const BookingDepositSettings&) const = default;
};

std::size_t hashOf(const BookingDepositSettings& settings);

// The field-level deposit refusal hidden in a failed request: a 400 reply whose body's "error"
// (beginning "deposit_") and "field" are texts. None for every other failure.
std::optional<DepositConfigError> depositConfigErrorOf(const std::exception_ptr& failure);

} // namespace glimmerpad::booking
