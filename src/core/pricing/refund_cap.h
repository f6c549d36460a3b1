#pragma once

// How much of a ticket can still be refunded, which part of its surcharge or cash discount falls on its
// prepaid sales, and how a line's tax (or discount) falls on the units that go back. The callers read
// the rows and pass the figures.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::pricing {

// The money columns of a ticket that the cap reads; a missing optional counts as 0.
struct TicketMoney {
    double subtotal = 0;
    double tax = 0;
    double surcharge = 0;
    double cashDiscount = 0;
    double tip = 0;
    double total = 0;
    std::optional<double> productsSubtotal;
    std::optional<double> giftCardSubtotal;
    std::optional<double> packageSubtotal;
    std::optional<double> packageTax;
    std::optional<double> pointsValue;
};

// One refund of a ticket's ledger.
struct RefundAmount {
    double amount = 0;
    std::string kind;
};

// The part of (surcharge − cash discount) that falls on the taxable prepaid package and certificate
// sales, rounded to cents; 0 for a difference under half a cent.
double packageAdjustmentShare(double cashDiscount, double packageTax, double productsSubtotal, double subtotal,
                              double surcharge, double tax, double taxablePrepaidSubtotal);

// The sum of the positive exchange nets (money an exchange collected).
double ticketExchangeCollected(const std::vector<double>& exchangeNets);

// The most that can be refunded on a ticket: the total without prepaid sales, points and tip, with its
// surcharge or cash discount (less the prepaid sales' part) and what exchanges collected. Not rounded.
double ticketRefundCap(const std::vector<double>& exchangeNets, const TicketMoney& ticket,
                       double taxablePrepaidSubtotal);

// Refunds other than "reopen", "package", "gift_card" and "voucher", plus every give-back of an exchange.
double ticketRefundedTotal(const std::vector<double>& exchangeNets, const std::vector<RefundAmount>& refunds);

// (cap − refunded) rounded to cents, never below 0.
double ticketRefundRemainder(double cap, double refunded);

// The part of a line amount still carried by `remaining` of `quantity` units, in whole cents.
double remainingLineTax(std::int64_t quantity, std::int64_t remaining, double lineAmount);

// The part of a line amount carried by the units returned now, after `returnedBefore` went back earlier.
// The steps of all returns add up to the whole amount. Used for tax and discount shares alike.
double returnedUnitsShare(std::int64_t quantity, std::int64_t returnedBefore, std::int64_t returnedNow,
                          double lineAmount);

} // namespace glimmerpad::pricing
