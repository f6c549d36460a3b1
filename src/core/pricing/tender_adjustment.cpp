#include "core/pricing/tender_adjustment.h"

#include "core/pricing/commission_calc.h"
#include "core/pricing/money_rounding.h"
#include "core/utils/cents_math.h"

#include <algorithm>
#include <stdexcept>

namespace glimmerpad::pricing {

using utils::Int128;

std::int64_t legAdjustmentCents(std::int64_t baseCents, std::int64_t legCents, std::int64_t totalCents, double rate) {
    Int128 numerator = 0;
    if (__builtin_mul_overflow(static_cast<Int128>(legCents) * baseCents, static_cast<Int128>(fractionToPpm(rate)),
                               &numerator)) {
        throw std::overflow_error("legAdjustmentCents: amount out of range");
    }
    const Int128 denominator = static_cast<Int128>(totalCents) * 1'000'000;
    return utils::narrowCents(utils::divHalfAwayFromZero(numerator, denominator));
}

TenderAdjustment adjustTenders(const std::vector<TenderLegAmount>& legs, PricingAdjustmentMode mode,
                               double adjustableBase, double rate, double tipAmount, double total) {
    const char* target = mode == PricingAdjustmentMode::cashDiscount ? "cash"
                         : mode == PricingAdjustmentMode::surcharge  ? "credit_card"
                                                                     : nullptr;
    std::int64_t chargeTotal = cents(total);
    std::int64_t tip = 0;
    if (mode == PricingAdjustmentMode::surcharge) {
        tip = std::clamp<std::int64_t>(cents(tipAmount), 0, std::max<std::int64_t>(chargeTotal, 0));
    }
    chargeTotal -= tip;
    const std::int64_t base =
        std::clamp<std::int64_t>(cents(adjustableBase), 0, std::max<std::int64_t>(chargeTotal, 0));
    const bool active = target && rate > 0 && chargeTotal > 0 && base > 0;

    std::int64_t tipLeft = 0;
    if (active && tip > 0) {
        std::int64_t otherLegs = 0;
        for (const auto& leg : legs) {
            const std::int64_t c = cents(leg.amount);
            if (leg.method != target && c > 0) {
                otherLegs += c;
            }
        }
        tipLeft = otherLegs < tip ? tip - otherLegs : 0;
    }

    TenderAdjustment out;
    std::int64_t adjustmentSum = 0;
    std::int64_t chargeSum = 0;
    for (const auto& leg : legs) {
        std::int64_t adjustment = 0;
        if (active && leg.method == target) {
            std::int64_t c = cents(leg.amount);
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
        const std::int64_t charge = cents(leg.amount + dollars(adjustment));
        adjustmentSum += adjustment;
        chargeSum += charge;
        out.legs.push_back({dollars(adjustment), leg.amount, dollars(charge), leg.method});
    }
    out.surcharge = mode == PricingAdjustmentMode::surcharge ? dollars(adjustmentSum) : 0.0;
    out.cashDiscount = mode == PricingAdjustmentMode::cashDiscount ? dollars(-adjustmentSum) : 0.0;
    out.totalCharge = dollars(chargeSum);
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

TenderPrices tenderPricesFor(const AdjustmentChoice& choice, const CheckoutQuote& quote, double amount) {
    const auto chargeBy = [&](const char* method) {
        return adjustTenders({{amount, method}}, choice.mode, quote.adjustableBase.dollars(), choice.rate,
                             quote.tipAmount.dollars(), quote.total.dollars())
            .totalCharge;
    };
    return {choice.mode, choice.rate, chargeBy("credit_card"), chargeBy("cash")};
}

nlohmann::ordered_json tenderPricesJson(const TenderPrices& prices) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["mode"] = std::string(wireName(prices.mode));
    out["rate"] = prices.rate;
    out["card"] = prices.card;
    out["cash"] = prices.cash;
    return out;
}

} // namespace glimmerpad::pricing
