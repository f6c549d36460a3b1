#pragma once

// What the walk-in check-in tells the event log about each completed step: an English sentence
// and the ids involved. The sentences are for whoever reads a support bundle, so they stay English
// whatever language the desk uses.

#include "features/check_in/data/walk_in_check_in.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::checkin {

struct WalkInStep {
    std::string action;
    QString sentence;
    std::optional<std::int64_t> ticketId;
    std::optional<std::int64_t> customerId;
    std::optional<std::int64_t> customerPackageId;
    std::optional<std::int64_t> qty;
    // When no customer id is given, the customer selected at the time the step is written counts.
    bool liveCustomerFallback = true;
};

// Names as the screen knows them at the time of the step; a name it cannot find reads "service #12".
struct WalkInStepNames {
    std::function<std::optional<QString>(std::int64_t serviceId)> service;
    std::function<std::optional<QString>(std::int64_t packageId)> package;
};

// The steps a change of the picked services and their packages tells, in the order of `after`'s
// picks then `before`'s: a service that came in with a package is told as that package applied
// "(added to the cart)", not as a plain add.
std::vector<WalkInStep> walkInSelectionSteps(const WalkInSelection& before, const WalkInSelection& after,
                                             const WalkInStepNames& names);

// A staff member set on a picked service (none: cleared); the name, when the picker gave one.
WalkInStep walkInStaffStep(std::int64_t serviceId, std::optional<std::int64_t> staffId,
                           const std::optional<QString>& staffName, const WalkInStepNames& names);

WalkInStep walkInCustomerSelectedStep(std::int64_t customerId, const QString& customerName);

// The ticket the waiting list got; `customerName` is none when the customer is not in the list shown.
WalkInStep walkInWaitingListStep(std::optional<std::int64_t> customerId, const std::optional<QString>& customerName,
                                 std::int64_t ticketId, std::int64_t serviceCount);

} // namespace glimmerpad::checkin
