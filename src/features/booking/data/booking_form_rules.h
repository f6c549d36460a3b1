#pragma once
// The booking form's pure rules: which services the picker shows, how long a line and a whole
// booking last, how a package card's sessions are counted, and which staff member takes a line the
// user left without one. No state and no requests: the form's view-model and its benchmarks call them.

#include "core/booking/explicit_timing.h"
#include "core/models/service_dto.h"
#include "core/utils/app_language.h"
#include "features/customers/data/customer_package_repository.h"
#include "features/staff/data/staff_availability.h"
#include "features/staff/data/staff_schedule_cache.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace glimmerpad::booking {

// At most this many people on one booking, the booker included.
inline constexpr int kMaxBookingPeople = 10;
// Services per person: a single booking, a person of a party.
inline constexpr int kSingleServiceLimit = 8;
inline constexpr int kPartyServiceLimit = 3;

// The services the picker lists, in catalogue order (indexes into `services`). A query (trimmed,
// compared without case) searches every category by name; without one the chosen category, or all.
std::vector<int> filterServicesForPicker(const std::vector<models::ServiceDto>& services,
                                         std::optional<std::int64_t> categoryId, const QString& query);

// The service's whole block: its length (the override when given) plus every extra time.
std::int64_t serviceBlockMinutes(const models::ServiceDto& service, std::optional<std::int64_t> baseOverride = std::nullopt);

// One line as the booking's length reads it.
struct OrderLine {
    const models::ServiceDto* service = nullptr;
    std::int64_t staffId = 0;
    std::int64_t guestIndex = 0;
};
// The whole booking's length: the latest end of explicit timing, the longest person of a party, or
// one person's runs end to end.
std::int64_t bookingOrderMinutes(const std::vector<OrderLine>& lines, const std::optional<std::vector<LineTiming>>& timing);

// "45 Min", "1 hr 30 min", "2 Hour".
QString formatBookingDuration(std::int64_t minutes, AppLanguage language);

// Sessions a card can still pay for on this booking, `taken` being the lines already on it.
std::int64_t packageCapacity(const customers::CustomerPackageDto& card, std::int64_t taken);

// The staff who could take a line of this category at the moment the source was read: active,
// providing services, not on leave, set up for the category and on shift, in roster order.
std::vector<staff::StaffDto> autoAssignCandidates(std::int64_t categoryId, const staff::StaffPickerSource& source);

// Minutes from the booking's start, half-open.
struct TimeWindow {
    std::int64_t start = 0;
    std::int64_t end = 0;
};
// A staff id for every line. Lines with their own staff keep it; each other line, in index order,
// takes the first of its candidates from its offset on who is not on an overlapping line already,
// else the candidate at its offset.
std::vector<std::int64_t> resolveAutoAssignAvoidingOverlap(const std::map<int, std::vector<std::int64_t>>& candidates,
                                                           const std::vector<std::optional<std::int64_t>>& staffIds,
                                                           const std::map<int, int>& offsets,
                                                           const std::vector<TimeWindow>& windows);

} // namespace glimmerpad::booking
