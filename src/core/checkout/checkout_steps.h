#pragma once

// The writes of a checkout, one step each, all inside the checkout's one transaction: the draws on
// stored value, the payment and card rows of the legs, the booking's deposit ledger, the sales of gift
// cards and packages, the package sessions redeemed, the line taxes and commission snapshots, the
// completed ticket, the tip split, the finished work and the customer's visit, spend and points. A
// step refuses by throwing HttpError, which rolls the whole checkout back.

#include "core/checkout/checkout_request.h"
#include "core/checkout/checkout_rules.h"
#include "core/database/table_layer.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/pricing/checkout_pricing.h"
#include "core/sales/checkout_pricing_sources.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
struct StoreSetting;
} // namespace glimmerpad::db

namespace glimmerpad::network {

// Who the sale is for and when; every row of one checkout carries the same instant and session.
struct CheckoutScope {
    std::int64_t ticketId = 0;
    std::int64_t sessionId = 0;
    db::DateTime now;
};

// ---- the legs ----

// Lowers the customer's store credit by the leg: 409 "store_credit_insufficient" beyond the balance.
void drawStoreCredit(db::AppDatabase& db, const CheckoutScope& at, std::int64_t customerId, Money amount);
// Lowers the gift card of that code: 409 "gift_card_amount_invalid", "gift_card_invalid",
// "gift_card_insufficient".
void drawGiftCard(db::AppDatabase& db, const CheckoutScope& at, const std::string& code, Money amount);
// Marks the ticket's reserved e-gift deduction of exactly that amount consumed; 409
// "egift_deduction_invalid" for any other.
void consumeEgiftDeduction(db::AppDatabase& db, const CheckoutScope& at, std::int64_t deductionId, Money amount);
// Draws money from a value package of the ticket's customer within what it may pay on this ticket;
// 400 "package_invalid", "package_expired", "package_wrong_customer", "package_insufficient" or the
// scope's refusal.
void drawValuePackage(db::AppDatabase& db, const CheckoutScope& at, std::optional<std::int64_t> customerPackageId,
                      Money amount, std::optional<std::int64_t> customerId, const db::StoreSetting& settings,
                      bool taxExempt);
// The leg's payment row and, for a card leg with a terminal result, its card journal row (whose id it
// gives; none without one).
std::optional<std::int64_t> writeTenderPayment(db::AppDatabase& db, const CheckoutScope& at, const CheckoutLeg& leg,
                        const PlannedTender& planned, std::optional<std::int64_t> egiftDeductionId);
// A sale with nothing to pay still books one cash payment of nothing.
void writeZeroCashPayment(db::AppDatabase& db, const CheckoutScope& at);

// One row of the booking's deposit ledger; a row already kept for the same booking, kind and source
// is left as it is.
void recordDepositLedger(db::AppDatabase& db, const CheckoutScope& at, std::int64_t cents,
                         std::optional<std::int64_t> appointmentId, const std::string& cloudBookingId,
                         const std::string& kind);

// ---- the sales of stored value ----

// Issues or tops up the gift cards sold on the ticket, with the bonus of a promotion the amount meets;
// 409 "card_inactive" for a deactivated card. Returns the gift card sale total.
Money issueSoldGiftCards(db::AppDatabase& db, const CheckoutScope& at);
// The packages sold on the ticket become the customers' packages. Returns the package sale total.
Money sellPackages(db::AppDatabase& db, const CheckoutScope& at);
// Service lines paid by package sessions draw them, every package checked before any is written.
// Returns the commission base of each redeemed line.
std::map<std::int64_t, Money> redeemPackageSessions(db::AppDatabase& db, const CheckoutScope& at,
                                                     const db::Ticket& ticket,
                                                     std::optional<std::int64_t> customerId);

// ---- the lines ----

// Each service and product line as the sale leaves it: the taxes and discount shares the quote priced,
// and what each line earns frozen (the discount the commission is figured on, each staff member's share
// of every service line, the product sellers' commission); service lines are marked done.
void writeCheckoutLines(db::AppDatabase& db, const CheckoutScope& at, const PricingBuckets& buckets,
                        const pricing::CheckoutQuote& quote, const db::StoreSetting& settings,
                        const std::map<std::int64_t, Money>& redeemedBases);
void writePackageLineTaxes(db::AppDatabase& db, const PricingBuckets& buckets, const pricing::CheckoutQuote& quote);

// ---- the ticket and the customer ----

void writeCompletedTicket(db::AppDatabase& db, std::int64_t ticketId, const db::TicketsCompanion& values);
// Splits a tip over the staff as the cashier gave it or by the ticket's revenue; 409 refusals of the
// split rules.
void writeCheckoutTipSplit(db::AppDatabase& db, const CheckoutScope& at, const db::Ticket& ticket,
                           Money tipAmount, const std::optional<std::vector<CheckoutTipShare>>& shares);
// The ticket's appointment is done once no other ticket of it is still at work.
void completeTicketAppointment(db::AppDatabase& db, const db::Ticket& ticket);
// The first settlement counts a visit for every customer of the ticket and its party guests, and adds
// the spend base to the paying customer.
void countCheckoutVisits(db::AppDatabase& db, const CheckoutScope& at, std::optional<std::int64_t> spender,
                         Money spendBase);
// The customer's points after the sale, the ledger rows of what was redeemed and earned, and the
// ticket's points figures.
void bookCheckoutPoints(db::AppDatabase& db, const CheckoutScope& at, std::int64_t customerId, std::int64_t balance,
                        const CheckoutPoints& points);

// The customer's points balance as stored.
std::int64_t customerPointsBalance(db::AppDatabase& db, std::int64_t customerId);

} // namespace glimmerpad::network
