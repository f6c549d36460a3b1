/*
 * Figures what each tender leg is charged once a surcharge or cash discount is applied.
 * adjustTenders first settles the shared amounts (tip, charge total, base), then walks the legs in
 * list order and has legAdjustmentCents price those whose method matches the mode. tenderPricesFor
 * runs it on two one-leg lists to set card against cash, with a mode and rate such as
 * storeAdjustmentChoice returns. Nothing is kept between calls.
 */
#include "core/pricing/tender_adjustment.h"

#include "core/pricing/commission_calc.h"
#include "core/utils/cents_math.h"

#include <algorithm>
#include <stdexcept>

namespace glimmerpad::pricing {

using utils::Int128;

// Multiplies first and divides once, so only the result is rounded: base 10000, leg 5000 of 10000
// at rate 0.03 gives 10000 × 5000 × 30000 over 10000 × 1000000, which is 150. totalCents is the
// divisor and must not be 0; adjustTenders calls this only while it is positive.
std::int64_t legAdjustmentCents(std::int64_t baseCents, std::int64_t legCents, std::int64_t totalCents, double rate) {
    Int128 numerator = 0;
    // The product of two 64-bit amounts fits in 128 bits, but the rate factor can push it past
    // them, so that step is the checked one.
    if (__builtin_mul_overflow(static_cast<Int128>(legCents) * baseCents, static_cast<Int128>(fractionToPpm(rate)),
                               &numerator)) {
        throw std::overflow_error("legAdjustmentCents: amount out of range");
    }
    const Int128 denominator = static_cast<Int128>(totalCents) * 1'000'000;
    return utils::narrowCents(utils::divHalfAwayFromZero(numerator, denominator));
}

TenderAdjustment adjustTenders(const std::vector<TenderLegAmount>& legs, PricingAdjustmentMode mode,
                               Money adjustableBase, double rate, Money tipAmount, Money total) {
    const char* target = mode == PricingAdjustmentMode::cashDiscount ? "cash"
                         : mode == PricingAdjustmentMode::surcharge  ? "credit_card"
                                                                     : nullptr;
    std::int64_t chargeTotal = total.cents();
    std::int64_t tip = 0;
    if (mode == PricingAdjustmentMode::surcharge) {
        // The inner max keeps the upper bound from dropping below 0, as std::clamp is undefined
        // when its bounds cross.
        tip = std::clamp<std::int64_t>(tipAmount.cents(), 0, std::max<std::int64_t>(chargeTotal, 0));
    }
    chargeTotal -= tip;
    const std::int64_t base =
        std::clamp<std::int64_t>(adjustableBase.cents(), 0, std::max<std::int64_t>(chargeTotal, 0));
    const bool active = target && rate > 0 && chargeTotal > 0 && base > 0;

    std::int64_t tipLeft = 0;
    if (active && tip > 0) {
        std::int64_t otherLegs = 0;
        for (const auto& leg : legs) {
            const std::int64_t c = leg.amount.cents();
            if (leg.method != target && c > 0) {
                otherLegs += c;
            }
        }
        // With total 12000 and tip 2000, paid 500 in cash and 11500 by card, cash covers 500 of
        // the tip, 1500 stays to be stripped, and the card leg is surcharged on 10000.
        tipLeft = otherLegs < tip ? tip - otherLegs : 0;
    }

    TenderAdjustment out;
    std::int64_t adjustmentSum = 0;
    for (const auto& leg : legs) {
        std::int64_t adjustment = 0;
        if (active && leg.method == target) {
            std::int64_t c = leg.amount.cents();
            if (c > 0 && tipLeft > 0) {
                const std::int64_t stripped = std::min(c, tipLeft);
                c -= stripped;
                tipLeft -= stripped;
            }
            adjustment = legAdjustmentCents(base, c, chargeTotal, rate);
            if (mode == PricingAdjustmentMode::cashDiscount) {
                adjustment = -adjustment;
            }
        }
        const Money legAdjustment = Money::fromCents(adjustment);
        const Money charge = leg.amount + legAdjustment;
        // The totals add up the rounded legs, so they match the legs to the cent; rounding the
        // whole anew could differ.
        adjustmentSum += adjustment;
        out.totalCharge += charge;
        out.legs.push_back({legAdjustment, leg.amount, charge, leg.method});
    }
    if (mode == PricingAdjustmentMode::surcharge)
        out.surcharge = Money::fromCents(adjustmentSum);
    if (mode == PricingAdjustmentMode::cashDiscount)
        out.cashDiscount = -Money::fromCents(adjustmentSum);
    return out;
}

AdjustmentChoice storeAdjustmentChoice(std::string_view pricingAdjustmentMode, double surchargeRate,
                                       double cashDiscountRate) {
    if (pricingAdjustmentMode == "surcharge") {
        return {PricingAdjustmentMode::surcharge, surchargeRate};
    }
    if (pricingAdjustmentMode == "cash_discount") {
        return {PricingAdjustmentMode::cashDiscount, cashDiscountRate};
    }
    return {};
}

TenderPrices tenderPricesFor(const AdjustmentChoice& choice, const CheckoutQuote& quote, Money amount) {
    const auto chargeBy = [&](const char* method) {
        // A lone leg has no other leg to cover the tip, so in surcharge mode the tip comes off the
        // card amount before the surcharge is figured.
        return adjustTenders({{amount, method}}, choice.mode, quote.adjustableBase, choice.rate, quote.tipAmount,
                             quote.total)
            .totalCharge;
    };
    return {choice.mode, choice.rate, chargeBy("credit_card"), chargeBy("cash")};
}

nlohmann::ordered_json tenderPricesJson(const TenderPrices& prices) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["mode"] = std::string(wireName(prices.mode));
    out["rate"] = prices.rate;
    out["card"] = prices.card.dollars();
    out["cash"] = prices.cash.dollars();
    return out;
}

} // namespace glimmerpad::pricing
