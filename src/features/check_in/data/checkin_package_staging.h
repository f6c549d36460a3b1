#pragma once

// Staging a customer's prepaid packages on the services of a walk-in: what a tap on a service chip
// or on a package card does, and how many more services a package may take. Staged services are
// written to the ticket at price 0 against their package.

#include "core/models/customer_package.h"
#include "features/check_in/data/walk_in_check_in.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace glimmerpad::checkin {

// Package id → the number of services staged on it.
std::map<std::int64_t, std::int64_t> stagedCounts(const WalkInSelection& selection);
std::int64_t stagedFor(const WalkInSelection& selection, std::int64_t packageId);

// How many more services the package may take now: sessions left (unlimited when none), capped by
// what its daily and weekly limits leave, less what is staged on it already; never below 0.
std::int64_t packageCapacity(const models::CustomerPackageDto& package, const WalkInSelection& selection);

// The selection edits the screen offers.
void toggleWalkInService(WalkInSelection& selection, std::int64_t serviceId);
// Adds the service (any staff) when it is not selected yet, then stages the package on it.
void selectAndRedeem(WalkInSelection& selection, std::int64_t serviceId, std::int64_t packageId);
// None clears the service's package; the service stays selected.
void setPackageForService(WalkInSelection& selection, std::int64_t serviceId, std::optional<std::int64_t> packageId);

struct PackageStagingContext {
    const std::vector<WalkInService>& services; // every offered service, in catalogue order
    // Id → name of every service category the screen knows.
    const std::map<std::int64_t, QString>& serviceCategories;
};

// A tap on a service chip while `selectedCard` may be set.
void onServiceChipTapped(WalkInSelection& selection, const std::optional<models::CustomerPackageDto>& selectedCard,
                         const PackageStagingContext& context, std::int64_t serviceId);

// A tap on a package card. Answers the category name the category row should switch to, when the
// card could take none of the selected services and covers categories rather than one service.
std::optional<QString> onPackageCardSelected(WalkInSelection& selection,
                                             std::optional<models::CustomerPackageDto>& selectedCard,
                                             const PackageStagingContext& context,
                                             const models::CustomerPackageDto& card);

} // namespace glimmerpad::checkin
