/*
 * Prices a checkout from its line prices, rates and discount, tip and points requests, and holds
 * the smaller money rules around it. priceCheckout() fills one CheckoutQuote step by step, and the
 * order matters because later steps read earlier ones: subtotals, discount, its split over the
 * lines, line taxes, tip, total, points and finally the amount due. checkoutQuoteJson() then gives
 * the quote in dollars. The remaining functions check totals and discounts or rebuild subtotals
 * from figures passed in, and nothing is kept between calls.
 */
#include "core/pricing/checkout_pricing.h"

#include "core/pricing/commission_calc.h"
#include "core/utils/cents_math.h"
#include "core/utils/discount_share.h"
#include "core/utils/money_format.h"

#include <algorithm>
#include <tuple>

namespace glimmerpad::pricing {

using utils::amountAtRate;
using utils::Int128;

namespace {

constexpr std::int64_t kPpmPerDollarOfPoints = 100'000'000; // 100 cents × 1,000,000 ppm

Money sumOf(const std::vector<Money>& values) {
    Money sum;
    for (Money v : values) {
        sum += v;
    }
    return sum;
}

// Each line's tax: the line net of its discount share at the rate; zeros when the sale is tax exempt.
std::vector<Money> perLineTax(const std::vector<Money>& prices, const std::vector<Money>& shares, double rate,
                              bool taxExempt) {
    // Starts with a zero for each line, so a tax-exempt sale still has a tax list as long as its
    // price list.
    std::vector<Money> taxes(prices.size());
    if (taxExempt) {
        return taxes;
    }
    for (std::size_t i = 0; i < prices.size(); ++i) {
        // A line of 20.00 with a 5.00 share is taxed on 15.00, at 0.08 that is 1.20. A line beyond
        // the end of the shares is taxed in full, which is what packageLineTax() relies on when it
        // passes none.
        taxes[i] = amountAtRate(prices[i] - (i < shares.size() ? shares[i] : Money()), rate);
    }
    return taxes;
}

// Taxable packages and certificates are taxed at the service rate and never carry discount.
std::vector<Money> packageLineTax(const std::vector<Money>& prices, double serviceRate, bool taxExempt) {
    return perLineTax(prices, {}, serviceRate, taxExempt);
}

// Points can't pay for prepaid value.
bool sellsPrepaid(const CheckoutPricingInput& in) {
    return in.giftCards.isPositive() || in.packages.isPositive() ||
           std::any_of(in.taxablePackageLinePrices.begin(), in.taxablePackageLinePrices.end(),
                       [](Money p) { return p.isPositive(); });
}

// Reads the line taxes, discounted subtotals and tip from the quote, so it must run after they are
// set. Package tax stays out of `tax` and is therefore added separately in both sums below.
void priceTaxSurchargeTotal(const CheckoutPricingInput& in, Money taxablePackages, CheckoutQuote& q) {
    q.serviceTax = sumOf(q.serviceLineTaxes);
    q.productTax = sumOf(q.productLineTaxes);
    q.packageTax = sumOf(q.packageLineTaxes);
    q.tax = q.serviceTax + q.productTax;
    const Money discounted = q.discountedServicesSubtotal + q.discountedProductsSubtotal;
    // Gift cards, value packages and the tip stay outside the base a surcharge or cash discount applies to.
    q.adjustableBase = discounted + taxablePackages + q.tax + q.packageTax;
    // With 90.00 of discounted lines, 7.20 of tax, a 50.00 gift card and an 18.00 tip, the base is
    // 97.20 and the total 165.20.
    q.total = discounted + in.giftCards + in.packages + taxablePackages + q.tax + q.packageTax + q.tipAmount;
    q.surcharge = Money();
}

} // namespace

std::string_view wireName(DiscountType type) {
    return type == DiscountType::percent ? "percent" : "fixed";
}

std::string_view wireName(PricingAdjustmentMode mode) {
    // There is no default, which lets a compiler warn about a mode that isn't handled; the return
    // at the end also covers values outside the enum.
    switch (mode) {
    case PricingAdjustmentMode::surcharge:
        return "surcharge";
    case PricingAdjustmentMode::cashDiscount:
        return "cash_discount";
    case PricingAdjustmentMode::none:
        break;
    }
    return "none";
}

// Reads back what wireName() writes. The match is exact, and any other text gives none, which
// leaves the refusal to the caller.
std::optional<DiscountType> discountTypeFromWire(std::string_view text) {
    if (text == "percent") {
        return DiscountType::percent;
    }
    if (text == "fixed") {
        return DiscountType::fixed;
    }
    return std::nullopt;
}

std::string_view diagnosticName(DiscountType type) {
    return type == DiscountType::percent ? "DiscountType.percent" : "DiscountType.fixed";
}

std::string_view diagnosticName(PricingAdjustmentMode mode) {
    switch (mode) {
    case PricingAdjustmentMode::surcharge:
        return "PricingAdjustmentMode.surcharge";
    case PricingAdjustmentMode::cashDiscount:
        return "PricingAdjustmentMode.cashDiscount";
    case PricingAdjustmentMode::none:
        break;
    }
    return "PricingAdjustmentMode.none";
}

std::string_view diagnosticName(StoredValueTender kind) {
    switch (kind) {
    case StoredValueTender::storeCredit:
        return "StoredValueTender.storeCredit";
    case StoredValueTender::valueCard:
        return "StoredValueTender.valueCard";
    case StoredValueTender::giftCard:
        break;
    }
    return "StoredValueTender.giftCard";
}

CheckoutQuote priceCheckout(const CheckoutPricingInput& in) {
    CheckoutQuote q;
    const Money services = sumOf(in.serviceLinePrices);
    const Money products = sumOf(in.productLinePrices);
    const Money taxablePackages = sumOf(in.taxablePackageLinePrices);

    q.rawSubtotal = services + products + in.giftCards + in.packages + taxablePackages;
    // Gift cards and packages count in rawSubtotal but can't be discounted, so they are left out
    // here.
    q.discountBase = services + products;
    q.rawServicesSubtotal = services;
    q.rawProductsSubtotal = products;
    q.giftCardSubtotal = in.giftCards;
    q.packageSubtotal = in.packages;
    q.taxablePackageSubtotal = taxablePackages;

    // The tier discount and the manual one never add up: the larger applies.
    q.tierDiscountAmount = in.tierDiscountRate ? percentDiscountAmount(services + products, *in.tierDiscountRate)
                                               : Money();
    q.manualDiscountAmount = in.manualDiscountAmount;
    // A 10% tier on 100.00 is worth 10.00: a manual 15.00 replaces it, a manual 5.00 has no
    // effect.
    q.effectiveDiscountAmount = max(in.manualDiscountAmount, q.tierDiscountAmount);

    const DiscountedBuckets discounted = checkoutDiscountedBuckets(q.effectiveDiscountAmount, products, services);
    q.discountedProductsSubtotal = discounted.products;
    q.discountedServicesSubtotal = discounted.services;

    // The pair comes back with products first, as in the arguments. Both this split and the
    // buckets above must start from the same discount, since the subtotals use one and the line
    // taxes the other.
    std::tie(q.productDiscountShares, q.serviceDiscountShares) =
        utils::allocateDiscountShares(in.productLinePrices, in.serviceLinePrices, q.effectiveDiscountAmount);

    q.serviceLineTaxes = perLineTax(in.serviceLinePrices, q.serviceDiscountShares, in.serviceTaxRate, in.taxExempt);
    q.productLineTaxes = perLineTax(in.productLinePrices, q.productDiscountShares, in.productTaxRate, in.taxExempt);
    q.packageLineTaxes = packageLineTax(in.taxablePackageLinePrices, in.serviceTaxRate, in.taxExempt);

    // Products, packages, gift cards and certificates never enter the tip base.
    q.tipBase = q.discountedServicesSubtotal;
    // Only the tax on services joins the base: 100.00 of services with 8.00 of tax makes an 18%
    // tip 19.44 instead of 18.00.
    if (in.tipBaseIncludesTax) {
        q.tipBase += sumOf(q.serviceLineTaxes);
    }
    q.tipAmount = checkoutTipAmount(in.tipIsCustom, in.tipRate, in.customTipAmount, q.tipBase);

    priceTaxSurchargeTotal(in, taxablePackages, q);

    // Needs the finished total, because points are capped by what they can cover.
    q.maxRedeemablePoints = sellsPrepaid(in) ? 0
                                             : maxRedeemablePoints(in.pointsBalance, in.loyaltyMinRedeemPoints, q.total,
                                                                   in.loyaltyRedeemPointsPerDollar);
    // A request below the store's minimum redeems nothing: the checkout books exactly these points and
    // refuses any request that differs from them.
    q.appliedRedeemPoints = in.redeemPoints < 1 || in.redeemPoints < in.loyaltyMinRedeemPoints
                                ? 0
                                : std::min(in.redeemPoints, q.maxRedeemablePoints);
    // Valued from the points applied, not from those requested.
    q.pointsValue = pointsValue(q.appliedRedeemPoints, in.loyaltyRedeemPointsPerDollar);

    // Floored at zero: a total of 100.00 with 5.00 in points and 98.00 collected leaves 0.00 due,
    // not -3.00.
    q.amountDue = max(q.total - q.pointsValue - in.pointsAlreadyApplied - in.netCollected, Money());
    return q;
}

nlohmann::ordered_json checkoutQuoteJson(const CheckoutQuote& q) {
    // The discount shares and taxes of single lines are not part of this object, only their sums
    // are.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["rawSubtotal"] = q.rawSubtotal.dollars();
    out["discountBase"] = q.discountBase.dollars();
    out["rawServicesSubtotal"] = q.rawServicesSubtotal.dollars();
    out["rawProductsSubtotal"] = q.rawProductsSubtotal.dollars();
    out["giftCardSubtotal"] = q.giftCardSubtotal.dollars();
    out["packageSubtotal"] = q.packageSubtotal.dollars();
    out["taxablePackageSubtotal"] = q.taxablePackageSubtotal.dollars();
    out["packageTax"] = q.packageTax.dollars();
    out["tierDiscountAmount"] = q.tierDiscountAmount.dollars();
    out["manualDiscountAmount"] = q.manualDiscountAmount.dollars();
    out["effectiveDiscountAmount"] = q.effectiveDiscountAmount.dollars();
    out["discountedServicesSubtotal"] = q.discountedServicesSubtotal.dollars();
    out["discountedProductsSubtotal"] = q.discountedProductsSubtotal.dollars();
    out["tipBase"] = q.tipBase.dollars();
    out["tipAmount"] = q.tipAmount.dollars();
    out["serviceTax"] = q.serviceTax.dollars();
    out["productTax"] = q.productTax.dollars();
    out["tax"] = q.tax.dollars();
    out["surcharge"] = q.surcharge.dollars();
    out["adjustableBase"] = q.adjustableBase.dollars();
    out["total"] = q.total.dollars();
    out["maxRedeemablePoints"] = q.maxRedeemablePoints;
    out["appliedRedeemPoints"] = q.appliedRedeemPoints;
    out["pointsValue"] = q.pointsValue.dollars();
    out["amountDue"] = q.amountDue.dollars();
    return out;
}

bool quotedTotalAgrees(std::optional<Money> quotedTotal, Money serverTotal) {
    // A missing quote counts as disagreement, and not even a cent of difference is allowed, unlike
    // in paymentTotalMismatch().
    return quotedTotal && *quotedTotal == serverTotal;
}

bool paymentTotalMismatch(Money prepaidSalesTotal, Money totalPaid, Money quoteTotal, Money pointsValue,
                          Money netCollected) {
    // Prepaid sales may pass the quote by one cent: against 100.00, 100.01 goes on to the next
    // check and 100.02 is a mismatch.
    if (prepaidSalesTotal > quoteTotal + Money::fromCents(1)) {
        return true;
    }
    // What should have been paid is the rest: a quote of 100.00 with 5.00 in points and 20.00
    // collected expects 75.00.
    return !withinOneCent(totalPaid, quoteTotal - pointsValue - netCollected);
}

Money rawOrderSubtotal(const std::vector<Money>& serviceLinePrices, const std::vector<Money>& productLinePrices,
                       const std::vector<Money>& taxablePackageLinePrices, Money giftCards, Money packages) {
    // Adds the same five parts as rawSubtotal in priceCheckout(); a new kind of line must join
    // both for them to stay equal.
    return sumOf(serviceLinePrices) + sumOf(productLinePrices) + giftCards + packages +
           sumOf(taxablePackageLinePrices);
}

Money percentDiscountAmount(Money base, double rate) {
    if (!base.isPositive()) {
        return Money();
    }
    // The clamp keeps the discount between nothing and the whole base: a rate of 1.2 works as 1.0,
    // a negative one as 0.
    return amountAtRate(base, std::clamp(rate, 0.0, 1.0));
}

Money fixedDiscountAmount(Money base, Money amount) {
    // Has to come before the clamp, whose result is undefined when the upper bound is below the
    // lower one, as with a negative base.
    if (!base.isPositive()) {
        return Money();
    }
    return std::clamp(amount, Money(), base);
}

DiscountedBuckets checkoutDiscountedBuckets(Money effectiveDiscount, Money productsSubtotal, Money servicesSubtotal) {
    const Money productDiscount = Money::fromCents(
        utils::discountBucketShareCents(effectiveDiscount.cents(), productsSubtotal.cents(), servicesSubtotal.cents())
            .first);
    // Services take the rest of the discount instead of a share rounded on its own, so the two
    // parts add up to the discount to the cent.
    return {max(productsSubtotal - productDiscount, Money()),
            checkoutDiscountedSubtotal(effectiveDiscount - productDiscount, servicesSubtotal)};
}

Money checkoutDiscountedSubtotal(Money discountForServices, Money servicesSubtotal) {
    return max(servicesSubtotal - discountForServices, Money());
}

Money checkoutTipAmount(bool isCustom, std::optional<double> tipRate, Money customAmount, Money tipBase) {
    // A missing rate means no tip even when `isCustom` is set, so a custom amount counts only with
    // some rate present. The custom amount is then returned as given.
    if (!tipRate) {
        return Money();
    }
    if (isCustom) {
        return customAmount;
    }
    return amountAtRate(tipBase, *tipRate);
}

std::int64_t maxRedeemablePoints(std::int64_t balance, std::int64_t minimum, Money total, double pointsPerDollar) {
    const std::int64_t ppm = fractionToPpm(pointsPerDollar);
    const std::int64_t totalCents = total.cents();
    if (ppm < 1 || balance < 1 || totalCents < 1) {
        return 0;
    }
    // At 20 points per dollar a total of 50.00 is covered by 5000 × 20,000,000 / 100,000,000 =
    // 1000 points. The division drops any fraction of a point, and the 128-bit product can't
    // overflow.
    const Int128 covering = static_cast<Int128>(totalCents) * ppm / kPpmPerDollarOfPoints;
    // Compared before narrowing: `covering` is cast only when it is below the balance and so fits
    // in 64 bits.
    const std::int64_t points = covering < balance ? static_cast<std::int64_t>(covering) : balance;
    // The minimum applies to the capped figure: a balance of 300 under a minimum of 500 redeems
    // nothing.
    return points < minimum ? 0 : points;
}

Money pointsValue(std::int64_t points, double pointsPerDollar) {
    const std::int64_t ppm = fractionToPpm(pointsPerDollar);
    // Also keeps a zero rate from becoming the divisor below.
    if (points < 1 || ppm < 1) {
        return Money();
    }
    // The reverse of the conversion above: 1000 points at 20 per dollar are 5000 cents.
    return Money::fromCents(utils::mulDivCents(points, kPpmPerDollarOfPoints, ppm));
}

bool discountExceedsThreshold(Money discount, Money base, double thresholdRate) {
    if (!base.isPositive()) {
        return false;
    }
    // Reaching the threshold is not exceeding it: at 0.2 of 100.00, a discount of 20.00 passes and
    // 20.01 exceeds.
    return discount > amountAtRate(base, std::clamp(thresholdRate, 0.0, 1.0));
}

bool discountNeedsApproval(bool approved, Money discount, Money base, double thresholdRate, Money freeAmount) {
    if (approved) {
        return false;
    }
    // Both limits must be passed: 15.00 off 50.00 is over a 20% threshold of 10.00, but with a
    // free amount of 20.00 it needs no approval.
    return discount > freeAmount && discountExceedsThreshold(discount, base, thresholdRate);
}

Money preDiscountSubtotal(std::optional<Money> productsSubtotal, Money discount, Money giftCardSubtotal,
                          Money packageSubtotal, Money remainingGross, Money subtotal) {
    // The products' part of the discount is their gross less their subtotal, held between zero and
    // the discount. Without a products subtotal it is zero, and the whole discount is added back
    // to `subtotal`.
    const Money productDiscount =
        max(Money(), min(remainingGross - productsSubtotal.value_or(remainingGross), discount));
    // With products of 40.00 gross and 36.00 net, a discount of 10.00 and a `subtotal` of 54.00,
    // this is 54.00 + 6.00 + 40.00 = 100.00 before gift cards and packages.
    return subtotal + (discount - productDiscount) + remainingGross + giftCardSubtotal + packageSubtotal;
}

Money remainingProductsGross(const std::vector<std::pair<Money, std::int64_t>>& priceAndQuantity) {
    Money sum;
    for (const auto& [price, quantity] : priceAndQuantity) {
        // Lines with a quantity of zero or less add nothing and can't lower the sum.
        if (quantity > 0) {
            sum += price.times(quantity);
        }
    }
    return sum;
}

Money packageCreditShown(const std::vector<RedeemedPrice>& lines) {
    Money sum;
    for (const auto& line : lines) {
        if (line.redeemed) {
            // A redeemed line brought from 45.00 to 0.00 shows 45.00; one with no earlier price
            // recorded adds zero.
            sum += line.preRedeemPrice.value_or(line.price) - line.price;
        }
    }
    return sum;
}

} // namespace glimmerpad::pricing
