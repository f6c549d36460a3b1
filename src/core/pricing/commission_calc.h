#pragma once

// Commission arithmetic shared by the checkout's snapshots, the commission preview, reversals and
// reports. Rates and staff shares are fractions turned into parts per million (ppm) where they are
// used; products of cents and ppm are formed in 128 bits before dividing, rounding half away from zero.

#include "core/utils/money.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace glimmerpad::pricing {

inline constexpr std::int64_t kWholeShare = 1'000'000; // a share of 1 in ppm

// fraction × 1,000,000 rounded half away from zero. Throws std::invalid_argument for a value that is
// not finite or does not fit.
std::int64_t fractionToPpm(double fraction);

// Whether a share is exact in ppm (a third is not); false for infinite or NaN.
bool isPpmExactRatio(double ratio);

// base × ratio × rate / 10^12.
std::int64_t percentCommissionCents(std::int64_t baseCents, std::int64_t ratePpm, std::int64_t ratioPpm = kWholeShare);

// An amount at a rate, through ppm.
Money percentCommission(Money base, double rate);

// flat × quantity × ratio / 10^6.
std::int64_t flatCommissionCents(std::int64_t flatCents, std::int64_t quantity = 1,
                                 std::int64_t ratioPpm = kWholeShare);

// One dollar per whole ten dollars of the base, in cents (0 below one cent).
std::int64_t tensCommissionCents(std::int64_t baseCents);

// What one staff member earns on a service line. The base is the override when given
// (a redeemed line's value), else price − discount. "flat" and "tens" are scaled by the share, any
// other type is a percent at `rate`. None when the share is not exact in ppm.
std::optional<Money> earnedServiceCommission(std::optional<Money> commissionBase, std::string_view type, Money discount,
                                             Money flatAmount, Money price, double rate, double ratio);

// The sale commission of a package or certificate line: "flat" pays the flat amount, anything else a
// percent of the base. There is no "tens" here.
Money earnedPackageSaleCommission(std::string_view type, Money flatAmount, Money base, double rate);

// The cents to reverse now so that the reversed amount reaches `target` (clamped to the line's total)
// without passing the total and without giving back an earlier step.
std::int64_t reversalStepCents(std::int64_t alreadyCents, std::int64_t totalCents, std::int64_t targetCents);

// The commission to reverse now for a product line of `quantity` units once `returned` units (this
// return included) have gone back.
Money reversedProductCommissionStep(std::int64_t quantity, std::int64_t returned, Money alreadyReversed,
                                    Money lineCommission);

// The step between two cumulative shares of an amount (after − before, each clamped to 0..d); the steps
// of a sequence add up to the share of its last value. 0 for a denominator below 1.
std::int64_t telescopedReversalCents(std::int64_t amountCents, std::int64_t after, std::int64_t before,
                                     std::int64_t denominator);

// The cumulative commission to have reversed once `refundedCents` of a line's `baseTotalCents` were
// refunded. For "tens" the staff member keeps the tens commission of the base left.
std::int64_t amountRefundTargetCents(std::int64_t commissionCents, std::int64_t baseTotalCents,
                                     std::int64_t refundedCents, std::int64_t lineBaseCents = 0,
                                     std::int64_t ratioPpm = kWholeShare,
                                     std::optional<std::string_view> type = std::nullopt);

} // namespace glimmerpad::pricing
