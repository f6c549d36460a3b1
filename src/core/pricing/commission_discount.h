#pragma once

// The commission figures the checkout freezes on a ticket's lines. The checkout reads the lines and
// writes the columns; these rules say what to write, so that the commission preview of a cart and the
// snapshot of its checkout come out the same.

#include "core/utils/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glimmerpad::pricing {

// `ticket_services.commission_discount`: the line's discount share when commissions are figured on
// discounted prices and the share is above 0, else null.
std::optional<Money> serviceCommissionDiscount(bool commissionOnDiscounted, std::optional<Money> discountShare);

// A product line's commission in cents under the store's product commission: "flat" pays the flat
// amount per unit; any other type a percent of quantity × price less the discount share (which counts
// only for a percent). Used by the snapshot and by the preview of a cart's product rows.
std::int64_t productLineCommissionCents(std::string_view productCommissionType, Money flat, double rate,
                                        Money unitPrice, std::int64_t quantity, Money discount);

// The columns a product line with a seller gets at checkout. `commission_reversed_at`,
// `commission_reversed_session_id` and `commission_reversed_amount` are written null too; a line
// without a seller is left as it is.
struct ProductCommissionSnapshot {
    std::string commissionType;              // "flat" or "percent"
    std::optional<double> commissionRate;    // written for "percent" only; "flat" leaves the column as is
    std::optional<Money> commissionFlat;     // written for "flat" only; "percent" leaves the column as is
    std::optional<Money> commissionDiscount; // always written (null when none)
    Money commissionAmount;
    bool operator==(const ProductCommissionSnapshot&) const = default;
};

ProductCommissionSnapshot productCommissionSnapshot(bool commissionOnDiscounted, std::string_view productCommissionType,
                                                    Money productCommissionFlat, double productCommissionRate,
                                                    Money unitPrice, std::int64_t quantity,
                                                    std::optional<Money> discountShare);

} // namespace glimmerpad::pricing
