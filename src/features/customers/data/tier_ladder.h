#pragma once

#include "core/models/customer_dto.h"

#include <QString>

#include <optional>
#include <vector>

namespace glimmerpad::customers {

// Where a lifetime spend stands on the ladder of membership tiers.
struct TierLadder {
    std::vector<models::MembershipTierDto> tiers; // by minimum spend, ascending
    int currentIndex = -1;                        // -1: no tier reached
    double progress = 1;                          // 0..1 of the way to the next tier
    Money remaining;                              // still to spend for the next tier; 0 at the top
    std::optional<models::MembershipTierDto> next;
};

TierLadder tierLadder(std::vector<models::MembershipTierDto> tiers, Money spend);
// The short label of a tier mark: $250, $1000, $2k, $1.5k, $1.23k.
QString tierThresholdLabel(Money amount);

} // namespace glimmerpad::customers
