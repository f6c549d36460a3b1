#pragma once

// The store's pricing adjustment on a list of tender legs: a surcharge on card legs or a discount on
// cash legs, figured in exact integer cents. Every money path of the server shares it (checkout legs,
// quote tender prices, tender preview, card reversals, exchange settlement).

#include "core/pricing/checkout_pricing.h"
#include "core/utils/money.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glimmerpad::pricing {

struct TenderLegAmount {
    Money amount; // of the bill this leg pays, before adjustment
    std::string method;
};

struct AdjustedLeg {
    Money adjustment; // + surcharge, − cash discount
    Money applied;    // the leg amount the adjustment was figured on
    Money charge;     // applied + adjustment
    std::string method;
    bool operator==(const AdjustedLeg&) const = default;
};

struct TenderAdjustment {
    Money cashDiscount; // total, positive
    std::vector<AdjustedLeg> legs;
    Money surcharge;   // total
    Money totalCharge; // sum of the legs' charges
    bool operator==(const TenderAdjustment&) const = default;
};

// `adjustableBase`, `tipAmount` and `total` are the quote's; `rate` is the store rate of the mode.
// The tip carries no surcharge: it is taken to be paid by the other legs first, and what they leave
// is stripped from the card legs before their surcharge is figured.
TenderAdjustment adjustTenders(const std::vector<TenderLegAmount>& legs, PricingAdjustmentMode mode,
                               Money adjustableBase, double rate, Money tipAmount, Money total);

// One leg's share legCents / totalCents of the base at the rate, rounded half away from zero, in cents.
std::int64_t legAdjustmentCents(std::int64_t baseCents, std::int64_t legCents, std::int64_t totalCents, double rate);

// The store's choice: "surcharge" with the surcharge rate, "cash_discount" with the cash discount rate,
// any other text (another case included) none at rate 0.
struct AdjustmentChoice {
    PricingAdjustmentMode mode = PricingAdjustmentMode::none;
    double rate = 0;
};
AdjustmentChoice storeAdjustmentChoice(std::string_view pricingAdjustmentMode, double surchargeRate,
                                       double cashDiscountRate);

// What the customer pays for `amount` by card and in cash under the store's choice.
struct TenderPrices {
    PricingAdjustmentMode mode = PricingAdjustmentMode::none;
    double rate = 0;
    Money card;
    Money cash;
};
TenderPrices tenderPricesFor(const AdjustmentChoice& choice, const CheckoutQuote& quote, Money amount);
// {"mode": "none" | "surcharge" | "cash_discount", "rate", "card", "cash"}.
nlohmann::ordered_json tenderPricesJson(const TenderPrices& prices);

} // namespace glimmerpad::pricing
