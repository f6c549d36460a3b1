#pragma once

// The one pricing function of the ticket engine and the small money rules beside it. The checkout and
// the quote both price a sale only through priceCheckout, so what a quote shows is what the checkout
// charges. Pure: the callers gather every input (a stored ticket's lines or a cart's).

#include "core/utils/money.h"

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
    std::vector<Money> serviceLinePrices;        // per service line, in line order
    std::vector<Money> productLinePrices;        // price × quantity per product line
    Money giftCards;                         // gift card amounts sold
    Money packages;                          // "value" packages sold (prepaid value, never taxed)
    std::vector<Money> taxablePackageLinePrices; // other packages sold, then certificates sold
    Money manualDiscountAmount;              // already worked out by the caller
    std::optional<double> tierDiscountRate;       // the verified tier rate; none: no tier discount
    double serviceTaxRate = 0;
    double productTaxRate = 0;
    bool taxExempt = false;
    bool tipBaseIncludesTax = false;
    std::optional<double> tipRate; // none: no tip (a custom tip needs a rate too)
    bool tipIsCustom = false;
    Money customTipAmount;
    std::int64_t redeemPoints = 0;
    std::int64_t pointsBalance = 0; // 0 without a customer or with loyalty off
    double loyaltyRedeemPointsPerDollar = 0;
    std::int64_t loyaltyMinRedeemPoints = 0;
    Money netCollected;         // sum of the ticket's payment amounts
    Money pointsAlreadyApplied; // dollar value of points already redeemed on the ticket
};

struct CheckoutQuote {
    Money rawSubtotal;
    Money discountBase;
    Money rawServicesSubtotal;
    Money rawProductsSubtotal;
    Money giftCardSubtotal;
    Money packageSubtotal;
    Money taxablePackageSubtotal;
    Money tierDiscountAmount;
    Money manualDiscountAmount;
    Money effectiveDiscountAmount;
    Money discountedServicesSubtotal;
    Money discountedProductsSubtotal;
    Money tipBase;
    Money tipAmount;
    Money serviceTax;
    Money productTax;
    Money packageTax;
    Money tax;
    Money surcharge; // always 0: surcharge and cash discount are figured per tender leg
    Money adjustableBase;
    Money total;
    std::int64_t maxRedeemablePoints = 0;
    std::int64_t appliedRedeemPoints = 0;
    Money pointsValue;
    Money amountDue;

    // Same order and length as the input lists.
    std::vector<Money> serviceLineTaxes;
    std::vector<Money> productLineTaxes;
    std::vector<Money> serviceDiscountShares;
    std::vector<Money> productDiscountShares;
    std::vector<Money> packageLineTaxes; // packages first, then certificates

    bool operator==(const CheckoutQuote&) const = default;
};

CheckoutQuote priceCheckout(const CheckoutPricingInput& input);

// The 25 figures of a quote in their reply order ("rawSubtotal" … "amountDue"; points as integers): the
// quote route's answer and the checkout's "price_changed" breakdown both carry exactly these.
nlohmann::ordered_json checkoutQuoteJson(const CheckoutQuote& quote);

// The checkout's price agreement: the total the client was shown equals the server's in whole cents,
// with no other tolerance. A missing quoted total never agrees.
bool quotedTotalAgrees(std::optional<Money> quotedTotal, Money serverTotal);

// The checkout's closing check of the money: the gift card and package sales may not exceed the total
// by more than a cent, and the legs must pay what is due (total − points value − money already
// collected) to within a cent either way.
bool paymentTotalMismatch(Money prepaidSalesTotal, Money totalPaid, Money quoteTotal, Money pointsValue,
                          Money netCollected);

// services + products + gift cards + value packages + taxable package lines.
Money rawOrderSubtotal(const std::vector<Money>& serviceLinePrices, const std::vector<Money>& productLinePrices,
                       const std::vector<Money>& taxablePackageLinePrices, Money giftCards, Money packages);

// A percent (value a fraction, clamped to 0..1) or fixed (clamped to 0..base) discount; 0 for a base of
// 0 or less.
Money percentDiscountAmount(Money base, double rate);
Money fixedDiscountAmount(Money base, Money amount);

struct DiscountedBuckets {
    Money products;
    Money services;
};
// The products and services subtotals after the effective discount, shared in proportion (products'
// share rounded half away from zero); neither goes below 0.
DiscountedBuckets checkoutDiscountedBuckets(Money effectiveDiscount, Money productsSubtotal, Money servicesSubtotal);
Money checkoutDiscountedSubtotal(Money discountForServices, Money servicesSubtotal);

// 0 without a rate (also for a custom tip), the custom amount as sent for a custom tip, else the base
// at the rate.
Money checkoutTipAmount(bool isCustom, std::optional<double> tipRate, Money customAmount, Money tipBase);

// The most points that pay for the total, capped at the balance; 0 below the store's minimum.
std::int64_t maxRedeemablePoints(std::int64_t balance, std::int64_t minimum, Money total, double pointsPerDollar);
// The value of points (100 points at 100 per dollar are 1.00).
Money pointsValue(std::int64_t points, double pointsPerDollar);

// Whether a discount is above the threshold share of the base.
bool discountExceedsThreshold(Money discount, Money base, double thresholdRate);
// Whether a manual discount needs the discount override permission: above what the tier already gives
// for free and above the threshold.
bool discountNeedsApproval(bool approved, Money discount, Money base, double thresholdRate, Money freeAmount);

// The subtotal of a finished order before its discount (a stored ticket's `subtotal` is its discounted
// services subtotal and `productsSubtotal` its discounted products subtotal).
Money preDiscountSubtotal(std::optional<Money> productsSubtotal, Money discount, Money giftCardSubtotal,
                          Money packageSubtotal, Money remainingGross, Money subtotal);

// Sum over (price, units still on the line) pairs with units left of price × units, each rounded to
// cents.
Money remainingProductsGross(const std::vector<std::pair<Money, std::int64_t>>& priceAndQuantity);

// A service line as the package credit sees it.
struct RedeemedPrice {
    bool redeemed = false;
    std::optional<Money> preRedeemPrice;
    Money price;
};
// What the redeemed lines would have cost.
Money packageCreditShown(const std::vector<RedeemedPrice>& lines);

} // namespace glimmerpad::pricing
