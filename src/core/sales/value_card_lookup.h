#pragma once

#include "core/utils/money.h"

// The rows behind the value-card rules of core/pricing: a customer's value cards for a quote or tender
// preview, and the checkout's scope check of a value-card draw. Reading only; the judging is pricing's.

#include "core/pricing/pricing_refusal.h"
#include "core/pricing/value_card.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
struct CustomerPackage;
} // namespace glimmerpad::db

namespace glimmerpad::network {

// One service line of a sale as the quote knows it (its `serviceRedemptions`).
struct SaleServiceRedemption {
    bool isRedeemed = false;
    Money price;
    std::optional<std::int64_t> serviceId;
};

// The customer's value cards that can pay on this sale, soonest expiry first; empty without a customer.
// `nowSeconds` is the instant a card's expiry is judged against, read once by the caller.
std::vector<pricing::CheckoutValueCard> customerValueCards(db::AppDatabase& db, std::optional<std::int64_t> customerId,
                                                           const std::vector<Money>& productAmounts,
                                                           const std::vector<SaleServiceRedemption>& serviceLines,
                                                           std::int64_t nowSeconds);

// Before the checkout draws `amount` from `card` for the ticket: 400 "package_scope" when the card may
// not pay that much on the ticket's lines.
std::optional<pricing::PricingRefusal> valueCardScopeRefusal(db::AppDatabase& db, const db::CustomerPackage& card,
                                                             std::int64_t ticketId, Money amount);

} // namespace glimmerpad::network
