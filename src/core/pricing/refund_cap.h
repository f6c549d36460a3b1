#pragma once

// How much of a ticket can still be refunded, which part of its surcharge or cash discount falls on its
// prepaid sales, and how a line's tax (or discount) falls on the units that go back. The callers read
// the rows and pass the figures.

#include "core/utils/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::pricing {

// The money columns of a ticket that the cap reads; a missing optional counts as 0.
struct TicketMoney {
    Money subtotal;
    Money tax;
    Money surcharge;
    Money cashDiscount;
    Money tip;
    Money total;
    std::optional<Money> productsSubtotal;
    std::optional<Money> giftCardSubtotal;
    std::optional<Money> packageSubtotal;
    std::optional<Money> packageTax;
    std::optional<Money> pointsValue;
};

// One refund of a ticket's ledger.
struct RefundAmount {
    Money amount;
    std::string kind;
};

// The part of (surcharge − cash discount) that falls on the taxable prepaid package and certificate
// sales, in proportion, rounded half away from zero.
Money packageAdjustmentShare(Money cashDiscount, Money packageTax, Money productsSubtotal, Money subtotal,
                             Money surcharge, Money tax, Money taxablePrepaidSubtotal);

// The sum of the positive exchange nets (money an exchange collected).
Money ticketExchangeCollected(const std::vector<Money>& exchangeNets);

// The most that can be refunded on a ticket: the total without prepaid sales, points and tip, with its
// surcharge or cash discount (less the prepaid sales' part) and what exchanges collected.
Money ticketRefundCap(const std::vector<Money>& exchangeNets, const TicketMoney& ticket,
                      Money taxablePrepaidSubtotal);

// Refunds other than "reopen", "package", "gift_card" and "voucher", plus every give-back of an exchange.
Money ticketRefundedTotal(const std::vector<Money>& exchangeNets, const std::vector<RefundAmount>& refunds);

// cap − refunded, never below 0.
Money ticketRefundRemainder(Money cap, Money refunded);

// The part of a line amount still carried by `remaining` of `quantity` units, rounded half away from
// zero to whole cents.
Money remainingLineTax(std::int64_t quantity, std::int64_t remaining, Money lineAmount);

// The part of a line amount carried by the units returned now, after `returnedBefore` went back earlier.
// The steps of all returns add up to the whole amount. Used for tax and discount shares alike.
Money returnedUnitsShare(std::int64_t quantity, std::int64_t returnedBefore, std::int64_t returnedNow,
                         Money lineAmount);

} // namespace glimmerpad::pricing
