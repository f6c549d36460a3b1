#pragma once

// Which of a customer's value cards (prepaid money packages) can pay for a sale and up to what amount,
// tax included. The caller reads the card rows, the sale's lines and the store's tax rates; the rules
// here only judge them.

#include "core/pricing/pricing_refusal.h"
#include "core/utils/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::pricing {

// What a value card may pay for: one bound service, or a list of service categories (empty: any
// service), and products only when allowed.
struct ValueCardScope {
    std::optional<std::int64_t> serviceId;
    std::vector<std::int64_t> categoryIds;
    bool allowProducts = false;

    bool unrestricted() const { return !serviceId && categoryIds.empty(); }
    // A bound service covers exactly that service; otherwise a listed category covers the lines of
    // that category (an unknown category, −1, is never listed).
    bool coversService(std::int64_t lineServiceId, std::int64_t lineCategoryId) const;
};

// The `category_ids` column: none or a JSON list of integers (an empty list for none). Text that is not
// such a list throws std::invalid_argument.
std::vector<std::int64_t> categoryIdsFromJson(const std::optional<std::string>& text);

// One `customer_packages` row of the customer with type "value", as read.
struct ValueCardCandidate {
    ValueCardScope scope;
    std::optional<std::int64_t> expiresAt; // epoch seconds
    std::int64_t id = 0;
    std::string name;
    std::optional<Money> remainingValue;
    std::string type;
    bool usable = false; // see isUsableValueCard
};

// Status "active" and no expiry, or an expiry strictly after now (epoch seconds).
bool isUsableValueCard(const std::string& status, std::optional<std::int64_t> expiresAt, std::int64_t now);

// One service line of the sale.
struct SaleServiceLine {
    std::int64_t categoryId = -1; // the line's service's category; −1 when unknown
    bool isRedeemed = false;      // already paid by a package session or a gift certificate
    Money price;
    std::int64_t serviceId = -1;
};

struct CheckoutValueCard {
    std::int64_t id = 0;
    std::string name;
    Money remainingValue;
    std::optional<Money> eligibleAmount; // none: may pay for anything on the sale
    std::optional<std::int64_t> expiresAt;
    bool operator==(const CheckoutValueCard&) const = default;
};

// Sum of each service price and each product amount plus its own tax.
Money valueCardScopeCap(const std::vector<Money>& productAmounts, const std::vector<Money>& servicePrices,
                        double productTaxRate, double serviceTaxRate);

// The usable cards with something left and something to pay on this sale, soonest expiry first (cards
// without expiry last).
std::vector<CheckoutValueCard> buildValueCards(const std::vector<ValueCardCandidate>& candidates,
                                               const std::vector<Money>& productAmounts,
                                               const std::vector<SaleServiceLine>& serviceLines, double productTaxRate,
                                               double serviceTaxRate);

// A stored service line of the ticket, for the checkout's scope check of a value card draw.
struct ScopedServiceLine {
    Money price;
    std::int64_t serviceId = -1;
    std::optional<std::int64_t> categoryId;  // none when the service is unknown
    bool paidByPackageOrCertificate = false; // `customer_package_id` or `voucher_id` set
};

// The checkout's check before it draws `amount` from a value card: a draw above what the card may pay
// on this ticket (its covered lines and, when allowed, products, each with tax) is refused 400
// "package_scope". An unrestricted card that allows products is never refused. A draw of exactly the
// cap passes, one cent more does not.
std::optional<PricingRefusal> valueCardScopeRefusal(const ValueCardScope& card,
                                                    const std::vector<ScopedServiceLine>& serviceLines,
                                                    const std::vector<Money>& productAmounts, double productTaxRate,
                                                    double serviceTaxRate, Money amount);

} // namespace glimmerpad::pricing
