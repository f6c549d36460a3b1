#pragma once

// The one pricing function of the ticket engine and the small money rules beside it. The checkout and
// the quote both price a sale only through priceCheckout, so what a quote shows is what the checkout
// charges. Pure: the callers gather every input (a stored ticket's lines or a cart's).

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace glimmerpad::pricing {

enum class DiscountType { percent, fixed };
enum class PricingAdjustmentMode { none, surcharge, cashDiscount };
// The kind of a stored-value tender; e-gift cards count as giftCard. No wire form.
enum class StoredValueTender { giftCard, storeCredit, valueCard };

// Wire forms: "percent"/"fixed"; "none"/"surcharge"/"cash_discount".
std::string_view wireName(DiscountType type);
std::string_view wireName(PricingAdjustmentMode mode);
// "percent" or "fixed" exactly; anything else is none (the quote answers "invalid_discount_type").
std::optional<DiscountType> discountTypeFromWire(std::string_view text);
// Diagnostic texts: "DiscountType.percent", "PricingAdjustmentMode.cashDiscount", "StoredValueTender.giftCard".
std::string_view diagnosticName(DiscountType type);
std::string_view diagnosticName(PricingAdjustmentMode mode);
std::string_view diagnosticName(StoredValueTender kind);

struct CheckoutPricingInput {
    std::vector<double> serviceLinePrices;        // per service line, in line order
    std::vector<double> productLinePrices;        // price × quantity per product line
    double giftCards = 0;                         // gift card amounts sold
    double packages = 0;                          // "value" packages sold (prepaid value, never taxed)
    std::vector<double> taxablePackageLinePrices; // other packages sold, then certificates sold
    double manualDiscountAmount = 0;              // dollars, already worked out by the caller
    std::optional<double> tierDiscountRate;       // the verified tier rate; none: no tier discount
    double serviceTaxRate = 0;
    double productTaxRate = 0;
    bool taxExempt = false;
    bool tipBaseIncludesTax = false;
    std::optional<double> tipRate; // none: no tip (a custom tip needs a rate too)
    bool tipIsCustom = false;
    double customTipAmount = 0;
    std::int64_t redeemPoints = 0;
    std::int64_t pointsBalance = 0; // 0 without a customer or with loyalty off
    double loyaltyRedeemPointsPerDollar = 0;
    std::int64_t loyaltyMinRedeemPoints = 0;
    double netCollected = 0;         // sum of the ticket's payment amounts
    double pointsAlreadyApplied = 0; // dollar value of points already redeemed on the ticket
};

struct CheckoutQuote {
    double rawSubtotal = 0;
    double discountBase = 0;
    double rawServicesSubtotal = 0;
    double rawProductsSubtotal = 0;
    double giftCardSubtotal = 0;
    double packageSubtotal = 0;
    double taxablePackageSubtotal = 0;
    double tierDiscountAmount = 0;
    double manualDiscountAmount = 0;
    double effectiveDiscountAmount = 0;
    double discountedServicesSubtotal = 0;
    double discountedProductsSubtotal = 0;
    double tipBase = 0;
    double tipAmount = 0;
    double serviceTax = 0;
    double productTax = 0;
    double packageTax = 0;
    double tax = 0;
    double surcharge = 0; // always 0: surcharge and cash discount are figured per tender leg
    double adjustableBase = 0;
    double total = 0;
    std::int64_t maxRedeemablePoints = 0;
    std::int64_t appliedRedeemPoints = 0;
    double pointsValue = 0;
    double amountDue = 0;

    // Same order and length as the input lists.
    std::vector<double> serviceLineTaxes;
    std::vector<double> productLineTaxes;
    std::vector<double> serviceDiscountShares;
    std::vector<double> productDiscountShares;
    std::vector<double> packageLineTaxes; // packages first, then certificates

    bool operator==(const CheckoutQuote&) const = default;
};

CheckoutQuote priceCheckout(const CheckoutPricingInput& input);

// The 25 figures of a quote in their reply order ("rawSubtotal" … "amountDue"; points as integers): the
// quote route's answer and the checkout's "price_changed" breakdown both carry exactly these.
nlohmann::ordered_json checkoutQuoteJson(const CheckoutQuote& quote);

// The checkout's price agreement: the total the client was shown equals the server's in whole cents,
// with no other tolerance. A missing quoted total never agrees.
bool quotedTotalAgrees(std::optional<double> quotedTotal, double serverTotal);

// The checkout's closing check of the money, in whole cents: the gift card and package sales may not
// exceed the total by more than a cent, and the legs must pay what is due (total − points value − money
// already collected) to within a cent either way.
bool paymentTotalMismatch(double prepaidSalesTotal, double totalPaid, double quoteTotal, double pointsValue,
                          double netCollected);

// round2(services) + round2(products) + gift cards + value packages + round2(taxable package lines).
double rawOrderSubtotal(const std::vector<double>& serviceLinePrices, const std::vector<double>& productLinePrices,
                        const std::vector<double>& taxablePackageLinePrices, double giftCards, double packages);

// A percent (value a fraction, clamped to 0..1) or fixed (dollars, clamped to 0..base) discount, in
// whole cents; 0 for a base of 0 or less.
double discountAmountFor(DiscountType type, double base, double value);

struct DiscountedBuckets {
    double products = 0;
    double services = 0;
};
// The products and services subtotals after the effective discount, shared in proportion (products'
// share rounded half away from zero); neither goes below 0.
DiscountedBuckets checkoutDiscountedBuckets(double effectiveDiscount, double productsSubtotal, double servicesSubtotal);
double checkoutDiscountedSubtotal(double discountForServices, double servicesSubtotal);

// 0 without a rate (also for a custom tip), the custom amount as sent for a custom tip, else the base
// at the rate.
double checkoutTipAmount(bool isCustom, std::optional<double> tipRate, double customAmount, double tipBase);

// The most points that pay for the total, capped at the balance; 0 below the store's minimum.
std::int64_t maxRedeemablePoints(std::int64_t balance, std::int64_t minimum, double total, double pointsPerDollar);
// The dollar value of points (100 points at 100 per dollar are 1.00).
double pointsValue(std::int64_t points, double pointsPerDollar);

// Whether a discount is above the threshold share of the base (compared in cents).
bool discountExceedsThreshold(double discount, double base, double thresholdRate);
// Whether a manual discount needs the discount override permission: more than half a cent above what
// the tier already gives for free and above the threshold.
bool discountNeedsApproval(bool approved, double discount, double base, double thresholdRate, double freeAmount);

// The subtotal of a finished order before its discount (a stored ticket's `subtotal` is its discounted
// services subtotal and `productsSubtotal` its discounted products subtotal). Not rounded.
double preDiscountSubtotal(std::optional<double> productsSubtotal, double discount, double giftCardSubtotal,
                           double packageSubtotal, double remainingGross, double subtotal);

// Sum over (price, units still on the line) pairs with units left of round2(price × units); the sum
// itself is not rounded.
double remainingProductsGross(const std::vector<std::pair<double, std::int64_t>>& priceAndQuantity);

// A service line as the package credit sees it.
struct RedeemedPrice {
    bool redeemed = false;
    std::optional<double> preRedeemPrice;
    double price = 0;
};
// What the redeemed lines would have cost, rounded to cents.
double packageCreditShown(const std::vector<RedeemedPrice>& lines);

} // namespace glimmerpad::pricing
