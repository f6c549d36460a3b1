#pragma once

#include "core/utils/money.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace glimmerpad::utils {

// The two buckets' shares of a ticket discount, proportional to the bucket totals; the discount is capped
// at both buckets together and no bucket takes more than its own total.
std::pair<std::int64_t, std::int64_t> discountBucketShareCents(std::int64_t discount, std::int64_t firstTotal,
                                                               std::int64_t secondTotal);

// One bucket's discount over its lines, proportionally; each line takes at most its own amount and the
// rounding rest goes to the largest lines first.
std::vector<std::int64_t> splitBucketDiscountCents(const std::vector<std::int64_t>& lines, std::int64_t discount);

// The discount over the lines of both buckets.
std::pair<std::vector<std::int64_t>, std::vector<std::int64_t>>
allocateDiscountShareCents(std::int64_t discount, const std::vector<std::int64_t>& first,
                           const std::vector<std::int64_t>& second);

// The same in dollars (each amount converted to cents and back).
std::pair<std::vector<double>, std::vector<double>>
allocateDiscountShares(const std::vector<double>& first, const std::vector<double>& second, double discount);

std::pair<std::vector<Money>, std::vector<Money>>
allocateDiscountShares(const std::vector<Money>& first, const std::vector<Money>& second, Money discount);

} // namespace glimmerpad::utils
