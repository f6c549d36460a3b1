#pragma once

// The package chip of a cart service row: which of the customer's packages may pay the row's
// lines, how many lines each of them takes, and how the chip reads.

#include "core/models/customer_package.h"
#include "features/cart/data/cart_model.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace glimmerpad::checkin {

struct CartPackageChip {
    QString label;
    // The row is paid by a package; a tap takes the redemption off.
    bool selected = false;
};

// Cart lines that redeem each customer package, over the whole cart.
models::StagedSessions cartTakenSessions(const CartState& cart);

// The packages that may pay one more line of the row, soonest expiry first.
std::vector<models::CustomerPackageDto> cartEligiblePackages(const CartDisplayGroup& group,
                                                             const std::vector<models::CustomerPackageDto>& packages,
                                                             const models::StagedSessions& taken, const QDateTime& now);

// The row's chip, none when it offers none. `packages`: the customer's, none while they load.
std::optional<CartPackageChip> cartPackageChipOf(const CartDisplayGroup& group,
                                                 const std::vector<models::CustomerPackageDto>* packages,
                                                 const models::StagedSessions& taken, const QDateTime& now);

// Line id -> package: the row's lines placed on the eligible packages in order, each taking as many
// as its sessions and its day's and week's limits leave after what the cart already takes. Lines no
// package can take stay out and keep their price.
std::map<std::int64_t, std::optional<std::int64_t>>
planCartRedemption(const CartDisplayGroup& group, const std::vector<models::CustomerPackageDto>& eligible,
                   const models::StagedSessions& taken);

} // namespace glimmerpad::checkin
