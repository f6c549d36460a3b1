#include "core/pricing/checkout_pricing.h"

#include "core/pricing/commission_calc.h"
#include "core/pricing/money_rounding.h"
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

double sumOf(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) {
        sum += v;
    }
    return sum;
}

// Each line's tax: the line net of its discount share at the rate; zeros when the sale is tax exempt.
std::vector<double> perLineTax(const std::vector<double>& prices, const std::vector<double>& shares, double rate,
                               bool taxExempt) {
    std::vector<double> taxes(prices.size(), 0.0);
    if (taxExempt) {
        return taxes;
    }
    for (std::size_t i = 0; i < prices.size(); ++i) {
        taxes[i] = amountAtRate(prices[i] - (i < shares.size() ? shares[i] : 0.0), rate);
    }
    return taxes;
}

// Taxable packages and certificates are taxed at the service rate and never carry discount.
std::vector<double> packageLineTax(const std::vector<double>& prices, double serviceRate, bool taxExempt) {
    return perLineTax(prices, {}, serviceRate, taxExempt);
}

// Points can't pay for prepaid value.
bool sellsPrepaid(const CheckoutPricingInput& in) {
    return in.giftCards > 0 || in.packages > 0 ||
           std::any_of(in.taxablePackageLinePrices.begin(), in.taxablePackageLinePrices.end(),
                       [](double p) { return p > 0; });
}

void priceTaxSurchargeTotal(const CheckoutPricingInput& in, double taxablePackages, CheckoutQuote& q) {
    q.serviceTax = round2(sumOf(q.serviceLineTaxes));
    q.productTax = round2(sumOf(q.productLineTaxes));
    q.packageTax = round2(sumOf(q.packageLineTaxes));
    q.tax = round2(q.serviceTax + q.productTax);
    const double discounted = q.discountedServicesSubtotal + q.discountedProductsSubtotal;
    // Gift cards, value packages and the tip stay outside the base a surcharge or cash discount applies to.
    q.adjustableBase = round2(discounted + taxablePackages + q.tax + q.packageTax);
    q.total = round2(discounted + in.giftCards + in.packages + taxablePackages + q.tax + q.packageTax + q.tipAmount);
    q.surcharge = 0;
}

} // namespace

std::string_view wireName(DiscountType type) {
    return type == DiscountType::percent ? "percent" : "fixed";
}

std::string_view wireName(PricingAdjustmentMode mode) {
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
    const double services = round2(sumOf(in.serviceLinePrices));
    const double products = round2(sumOf(in.productLinePrices));
    const double taxablePackages = round2(sumOf(in.taxablePackageLinePrices));

    q.rawSubtotal = services + products + in.giftCards + in.packages + taxablePackages;
    q.discountBase = services + products;
    q.rawServicesSubtotal = services;
    q.rawProductsSubtotal = products;
    q.giftCardSubtotal = in.giftCards;
    q.packageSubtotal = in.packages;
    q.taxablePackageSubtotal = taxablePackages;

    // The tier discount and the manual one never add up: the larger applies.
    q.tierDiscountAmount =
        in.tierDiscountRate ? discountAmountFor(DiscountType::percent, services + products, *in.tierDiscountRate) : 0.0;
    q.manualDiscountAmount = in.manualDiscountAmount;
    q.effectiveDiscountAmount =
        in.manualDiscountAmount >= q.tierDiscountAmount ? in.manualDiscountAmount : q.tierDiscountAmount;

    const DiscountedBuckets discounted = checkoutDiscountedBuckets(q.effectiveDiscountAmount, products, services);
    q.discountedProductsSubtotal = discounted.products;
    q.discountedServicesSubtotal = discounted.services;

    std::tie(q.productDiscountShares, q.serviceDiscountShares) =
        utils::allocateDiscountShares(in.productLinePrices, in.serviceLinePrices, q.effectiveDiscountAmount);

    q.serviceLineTaxes = perLineTax(in.serviceLinePrices, q.serviceDiscountShares, in.serviceTaxRate, in.taxExempt);
    q.productLineTaxes = perLineTax(in.productLinePrices, q.productDiscountShares, in.productTaxRate, in.taxExempt);
    q.packageLineTaxes = packageLineTax(in.taxablePackageLinePrices, in.serviceTaxRate, in.taxExempt);

    // Products, packages, gift cards and certificates never enter the tip base.
    q.tipBase = q.discountedServicesSubtotal;
    if (in.tipBaseIncludesTax) {
        q.tipBase += round2(sumOf(q.serviceLineTaxes));
    }
    q.tipAmount = checkoutTipAmount(in.tipIsCustom, in.tipRate, in.customTipAmount, q.tipBase);

    priceTaxSurchargeTotal(in, taxablePackages, q);

    q.maxRedeemablePoints = sellsPrepaid(in) ? 0
                                             : maxRedeemablePoints(in.pointsBalance, in.loyaltyMinRedeemPoints, q.total,
                                                                   in.loyaltyRedeemPointsPerDollar);
    // A request below the store's minimum redeems nothing: the checkout books exactly these points and
    // refuses any request that differs from them.
    q.appliedRedeemPoints = in.redeemPoints < 1 || in.redeemPoints < in.loyaltyMinRedeemPoints
                                ? 0
                                : std::min(in.redeemPoints, q.maxRedeemablePoints);
    q.pointsValue = pointsValue(q.appliedRedeemPoints, in.loyaltyRedeemPointsPerDollar);

    const double due = round2(round2(q.total - q.pointsValue) - in.pointsAlreadyApplied - in.netCollected);
    q.amountDue = due < 0 ? 0.0 : due;
    return q;
}

nlohmann::ordered_json checkoutQuoteJson(const CheckoutQuote& q) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["rawSubtotal"] = q.rawSubtotal;
    out["discountBase"] = q.discountBase;
    out["rawServicesSubtotal"] = q.rawServicesSubtotal;
    out["rawProductsSubtotal"] = q.rawProductsSubtotal;
    out["giftCardSubtotal"] = q.giftCardSubtotal;
    out["packageSubtotal"] = q.packageSubtotal;
    out["taxablePackageSubtotal"] = q.taxablePackageSubtotal;
    out["packageTax"] = q.packageTax;
    out["tierDiscountAmount"] = q.tierDiscountAmount;
    out["manualDiscountAmount"] = q.manualDiscountAmount;
    out["effectiveDiscountAmount"] = q.effectiveDiscountAmount;
    out["discountedServicesSubtotal"] = q.discountedServicesSubtotal;
    out["discountedProductsSubtotal"] = q.discountedProductsSubtotal;
    out["tipBase"] = q.tipBase;
    out["tipAmount"] = q.tipAmount;
    out["serviceTax"] = q.serviceTax;
    out["productTax"] = q.productTax;
    out["tax"] = q.tax;
    out["surcharge"] = q.surcharge;
    out["adjustableBase"] = q.adjustableBase;
    out["total"] = q.total;
    out["maxRedeemablePoints"] = q.maxRedeemablePoints;
    out["appliedRedeemPoints"] = q.appliedRedeemPoints;
    out["pointsValue"] = q.pointsValue;
    out["amountDue"] = q.amountDue;
    return out;
}

bool quotedTotalAgrees(std::optional<double> quotedTotal, double serverTotal) {
    return quotedTotal && cents(*quotedTotal) == cents(serverTotal);
}

bool paymentTotalMismatch(double prepaidSalesTotal, double totalPaid, double quoteTotal, double pointsValue,
                          double netCollected) {
    const std::int64_t total = cents(quoteTotal);
    if (cents(prepaidSalesTotal) > total + 1) {
        return true;
    }
    const std::int64_t due = total - cents(pointsValue) - cents(netCollected);
    const std::int64_t paid = cents(totalPaid);
    return paid > due + 1 || paid < due - 1;
}

double rawOrderSubtotal(const std::vector<double>& serviceLinePrices, const std::vector<double>& productLinePrices,
                        const std::vector<double>& taxablePackageLinePrices, double giftCards, double packages) {
    return round2(sumOf(serviceLinePrices)) + round2(sumOf(productLinePrices)) + giftCards + packages +
           round2(sumOf(taxablePackageLinePrices));
}

double discountAmountFor(DiscountType type, double base, double value) {
    if (!(base > 0)) {
        return 0.0;
    }
    const double amount =
        type == DiscountType::percent ? amountAtRate(base, std::clamp(value, 0.0, 1.0)) : std::clamp(value, 0.0, base);
    return round2(amount);
}

DiscountedBuckets checkoutDiscountedBuckets(double effectiveDiscount, double productsSubtotal,
                                            double servicesSubtotal) {
    const std::int64_t productShare =
        utils::discountBucketShareCents(cents(effectiveDiscount), cents(productsSubtotal), cents(servicesSubtotal))
            .first;
    const double productDiscount = dollars(productShare);
    return {std::max(productsSubtotal - productDiscount, 0.0),
            checkoutDiscountedSubtotal(effectiveDiscount - productDiscount, servicesSubtotal)};
}

double checkoutDiscountedSubtotal(double discountForServices, double servicesSubtotal) {
    return std::max(servicesSubtotal - discountForServices, 0.0);
}

double checkoutTipAmount(bool isCustom, std::optional<double> tipRate, double customAmount, double tipBase) {
    if (!tipRate) {
        return 0.0;
    }
    if (isCustom) {
        return customAmount;
    }
    return amountAtRate(tipBase, *tipRate);
}

std::int64_t maxRedeemablePoints(std::int64_t balance, std::int64_t minimum, double total, double pointsPerDollar) {
    const std::int64_t ppm = fractionToPpm(pointsPerDollar);
    const std::int64_t totalCents = cents(total);
    if (ppm < 1 || balance < 1 || totalCents < 1) {
        return 0;
    }
    const Int128 covering = static_cast<Int128>(totalCents) * ppm / kPpmPerDollarOfPoints;
    const std::int64_t points = covering < balance ? static_cast<std::int64_t>(covering) : balance;
    return points < minimum ? 0 : points;
}

double pointsValue(std::int64_t points, double pointsPerDollar) {
    const std::int64_t ppm = fractionToPpm(pointsPerDollar);
    if (points < 1 || ppm < 1) {
        return 0.0;
    }
    return dollars(utils::mulDivCents(points, kPpmPerDollarOfPoints, ppm));
}

bool discountExceedsThreshold(double discount, double base, double thresholdRate) {
    if (!(base > 0)) {
        return false;
    }
    return cents(discount) > cents(amountAtRate(base, std::clamp(thresholdRate, 0.0, 1.0)));
}

bool discountNeedsApproval(bool approved, double discount, double base, double thresholdRate, double freeAmount) {
    if (approved) {
        return false;
    }
    // "More than half a cent above the free amount", judged in whole cents.
    return cents(discount - freeAmount) > 0 && discountExceedsThreshold(discount, base, thresholdRate);
}

double preDiscountSubtotal(std::optional<double> productsSubtotal, double discount, double giftCardSubtotal,
                           double packageSubtotal, double remainingGross, double subtotal) {
    const double productDiscount =
        std::max(0.0, std::min(remainingGross - productsSubtotal.value_or(remainingGross), discount));
    return subtotal + (discount - productDiscount) + remainingGross + giftCardSubtotal + packageSubtotal;
}

double remainingProductsGross(const std::vector<std::pair<double, std::int64_t>>& priceAndQuantity) {
    double sum = 0;
    for (const auto& [price, quantity] : priceAndQuantity) {
        if (quantity > 0) {
            sum += round2(price * static_cast<double>(quantity));
        }
    }
    return sum;
}

double packageCreditShown(const std::vector<RedeemedPrice>& lines) {
    double sum = 0;
    for (const auto& line : lines) {
        if (line.redeemed) {
            sum += line.preRedeemPrice.value_or(line.price) - line.price;
        }
    }
    return round2(sum);
}

} // namespace glimmerpad::pricing
