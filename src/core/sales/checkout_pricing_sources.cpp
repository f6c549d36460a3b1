/*
 * Gathers the stored and sent amounts a checkout is priced from and shapes them into the input of
 * the pricing rules. Line rows pass through bucketsFromRows, and pricingInputFrom joins the
 * buckets with settings, cashier choices and money already collected. The online deposit is
 * handled apart from that input, because its credit depends on the amount due: readDepositCredit
 * takes that amount, counts the appointment's other open tickets and earlier credits, and lets
 * depositCredit do the arithmetic in whole cents. These functions only read the database, so a
 * quote can be repeated without changing the ticket.
 */
#include "core/sales/checkout_pricing_sources.h"

#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/appointments_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/service_packages_table.h"
#include "core/database/tables/store_settings_table.h"
#include "core/database/tables/ticket_customers_table.h"
#include "core/database/tables/ticket_gift_cards_table.h"
#include "core/database/tables/ticket_packages_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/ticket_vouchers_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/sales/request_readers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace glimmerpad::network {

// Ids and prices are kept in parallel vectors, so each pair must be pushed together and in the
// same order.
PricingBuckets bucketsFromRows(const std::vector<Money>& giftCardAmounts,
                               const std::vector<BucketPackageLine>& packages,
                               const std::vector<BucketProductLine>& products, const std::vector<BucketLine>& services,
                               const std::vector<BucketLine>& certificates) {
    PricingBuckets b;
    for (const Money amount : giftCardAmounts)
        b.giftCards += amount;
    for (const auto& p : packages) {
        // Value packages are merged into one sum and their line ids are dropped, while other
        // packages stay separate lines.
        if (p.type == "value") {
            b.packages += p.price;
        } else {
            b.taxablePackageLineIds.push_back(p.id);
            b.taxablePackageLinePrices.push_back(p.price);
        }
    }
    // Certificates must come after all packages, since they share the price vector but have their
    // own id vector. With two taxable packages and one certificate, price index 2 belongs to
    // voucherLineIds[0].
    for (const auto& c : certificates) {
        b.taxablePackageLinePrices.push_back(c.price);
        b.voucherLineIds.push_back(c.id);
    }
    for (const auto& s : services) {
        b.serviceLineIds.push_back(s.id);
        b.serviceLinePrices.push_back(s.price);
    }
    for (const auto& p : products) {
        b.productLineIds.push_back(p.id);
        // The bucket holds the amount of the whole line: 3 units at 4.50 become one price of
        // 13.50.
        b.productLinePrices.push_back(p.price.times(p.quantity));
    }
    return b;
}

// Every table is read in id order, which gives the price vectors the same order on each call for
// the same rows.
PricingBuckets bucketsFromTicket(db::AppDatabase& db, std::int64_t ticketId) {
    const db::Where ofTicket("ticket_id = ?", {ticketId});
    std::vector<BucketLine> services;
    for (const auto& s : db.ticketServices().select(ofTicket, "ORDER BY id"))
        services.push_back({s.id, s.price});
    std::vector<BucketProductLine> products;
    for (const auto& p : db.ticketProducts().select(ofTicket, "ORDER BY id"))
        products.push_back({p.id, p.price, p.quantity});
    std::vector<Money> giftCards;
    for (const auto& g : db.ticketGiftCards().select(ofTicket, "ORDER BY id"))
        giftCards.push_back(g.amount);
    std::vector<BucketPackageLine> packages;
    for (const auto& p : db.ticketPackages().select(ofTicket, "ORDER BY id")) {
        const auto definition = db.servicePackages().selectOne(db::Where("id = ?", {p.packageId}));
        // The type comes from the package definition, not the ticket line. Without it the line
        // cannot be placed in either the value sum or the taxable lines, so pricing stops.
        if (!definition)
            throw std::runtime_error("package definition missing");
        packages.push_back({p.id, p.price, definition->type});
    }
    std::vector<BucketLine> certificates;
    for (const auto& v : db.ticketVouchers().select(ofTicket, "ORDER BY id"))
        certificates.push_back({v.id, v.price});
    return bucketsFromRows(giftCards, packages, products, services, certificates);
}

CheckoutCashierChoices parseCheckoutCashierChoices(const JsonBody& body, std::int64_t pointsBalance,
                                                   const db::StoreSetting& settings) {
    CheckoutCashierChoices c;
    if (const auto tip = body.optionalObject("tip")) {
        c.tipRate = optionalRate(*tip, "rate");
        c.tipIsCustom = tip->optionalBool("isCustom").value_or(false);
        c.customTipAmount = tip->optionalMoney("customAmount").value_or(Money());
    }
    c.redeemPointsRequested = optionalTruncated(body, "redeemPointsRequested").value_or(0);
    c.tierDiscountRate = optionalRate(body, "tierDiscountRate");
    // With loyalty switched off the balance counts as 0, while the requested points are still
    // passed on as sent.
    c.pointsBalance = settings.loyaltyEnabled ? pointsBalance : 0;
    return c;
}

// Without a ticket both amounts are zero. Payments are summed whatever their method, and a
// negative row lowers the total: 50.00 and -20.00 give 30.00.
CollectedAmounts alreadyCollected(db::AppDatabase& db, std::optional<std::int64_t> ticketId) {
    CollectedAmounts out;
    if (!ticketId)
        return out;
    for (const auto& p : db.payments().select(db::Where("ticket_id = ?", {*ticketId})))
        out.netCollected += p.amount;
    if (const auto ticket = db.tickets().selectOne(db::Where("id = ?", {*ticketId})))
        out.pointsAlreadyApplied = ticket->pointsValue.value_or(Money());
    return out;
}

// None means that no customer was given or found, which differs from a customer whose credit is 0.
std::optional<Money> customerStoreCredit(db::AppDatabase& db, std::optional<std::int64_t> customerId) {
    if (!customerId)
        return std::nullopt;
    const auto customer = db.customers().selectOne(db::Where("id = ?", {*customerId}));
    return customer ? std::optional(customer->storeCredit) : std::nullopt;
}

std::optional<std::int64_t> primaryCustomerOf(db::AppDatabase& db, std::int64_t ticketId) {
    const auto row = db.ticketCustomers().selectOne(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id LIMIT 1");
    return row ? row->customerId : std::nullopt;
}

// With a captured deposit of 5000 cents, 2000 already credited and 2500 due, 3000 remain. If no
// ticket is ahead, 2500 are credited, and on the last open ticket the other 500 are surplus.
DepositCredit depositCredit(std::int64_t creditedCents, std::int64_t amountDueCents, std::int64_t depositCents,
                            const std::optional<std::string>& status, bool anotherTicketAhead, bool lastOpenTicket) {
    DepositCredit c;
    if (status == "held") {
        c.kind = DepositCreditKind::notCaptured;
        return c;
    }
    // A missing status also ends here, with kind `none` and all amounts 0.
    if (status != "captured" && status != "retained")
        return c;
    c.kind = DepositCreditKind::credit;
    c.retained = status == "retained";
    // Credits above the deposit leave 0 remaining, never a negative amount.
    c.remainingCents = std::max<std::int64_t>(depositCents - creditedCents, 0);
    if (!anotherTicketAhead) {
        // A negative amount due credits nothing, so the deposit cannot grow through a checkout.
        c.creditedCents = std::min(c.remainingCents, std::max<std::int64_t>(amountDueCents, 0));
    } else {
        // This ticket credits nothing while another is ahead. The flag is set only if at least one
        // cent is left for that other ticket.
        c.heldElsewhere = depositCents - creditedCents >= 1;
    }
    // A surplus is reported only when no other open ticket could still use the money, and not for
    // a retained deposit.
    if (lastOpenTicket && !c.retained)
        c.surplusCents = c.remainingCents - c.creditedCents;
    return c;
}

bool depositCreditBlockedByRefund(db::AppDatabase& db, const DepositCreditRead& deposit,
                                  const DepositRefundUnderWay& underWay) {
    // The callback is tested first because calling an empty std::function throws. It is asked
    // last, and only when this checkout would really take money from the deposit.
    return underWay && deposit.appointmentId && deposit.credit.kind == DepositCreditKind::credit &&
           deposit.credit.creditedCents > 0 && underWay(db, *deposit.appointmentId);
}

// Each early return leaves the appointment id empty and the kind at `none`, so a sale without a
// deposit needs no special case.
DepositCreditRead readDepositCredit(db::AppDatabase& db, std::optional<std::int64_t> ticketId, Money amountDue) {
    DepositCreditRead out;
    if (!ticketId)
        return out;
    const auto ticket = db.tickets().selectOne(db::Where("id = ?", {*ticketId}));
    if (!ticket || !ticket->appointmentId)
        return out;
    const auto appointment = db.appointments().selectOne(db::Where("id = ?", {*ticket->appointmentId}));
    if (!appointment || !appointment->depositAmountCents)
        return out;
    // A ticket without a guest index counts as -1, here and in the query below, and so comes
    // before all guests from 0 up.
    const std::int64_t guest = ticket->guestIndex.value_or(-1);
    const auto others =
        db.selectValue("SELECT COUNT(*) FROM tickets t WHERE t.appointment_id = ?1 AND t.id <> ?2 AND t.status NOT IN "
                       "('completed', 'voided', 'merged')",
                       {appointment->id, *ticketId});
    // Open tickets take the deposit in order of guest index, then id. With ticket 40 for guest 1,
    // 41 without a guest and 42 for guest 1, the order is 41, 40, 42. The outer COALESCE covers an
    // appointment with no other open ticket, where SUM gives null.
    const auto ahead = db.selectValue(
        "SELECT COALESCE(SUM(COALESCE(t.guest_index, -1) < ?3 OR (COALESCE(t.guest_index, -1) = ?3 AND t.id < ?2)), 0) "
        "FROM tickets t WHERE t.appointment_id = ?1 AND t.id <> ?2 AND t.status NOT IN ('completed', 'voided', "
        "'merged')",
        {appointment->id, *ticketId, guest});
    // Credits are counted over all tickets of the appointment, closed ones included, so the same
    // deposit is not credited twice. Each payment is rounded to cents before summing, and the cast
    // keeps the sum an integer, the only type integerOf accepts.
    const auto credited = db.selectValue(
        "SELECT COALESCE(SUM(CAST(ROUND(p.amount * 100) AS INTEGER)), 0) FROM payments p JOIN tickets t ON t.id = "
        "p.ticket_id WHERE t.appointment_id = ? AND p.method = 'online_deposit' AND p.amount > 0",
        {appointment->id});
    const auto integerOf = [](const std::optional<db::SqlValue>& v) {
        return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : std::int64_t{0};
    };
    out.appointmentId = appointment->id;
    out.cloudBookingId = appointment->cloudBookingId;
    out.credit = depositCredit(integerOf(credited), amountDue.cents(), *appointment->depositAmountCents,
                               appointment->depositStatus, integerOf(ahead) > 0, integerOf(others) == 0);
    return out;
}

// depositCredit never credits more than a positive amount due, so this result does not drop below
// 0 for one. A negative amount due stays as it is.
std::int64_t amountDueAfterDepositCents(const DepositCredit& credit, Money amountDue) {
    return amountDue.cents() - credit.creditedCents;
}

// Amounts are worked out in cents and turned into dollars only here. With 40.00 due and a credit
// of 25.00, `amountDueAfterDeposit` is 15.00.
nlohmann::ordered_json depositQuoteFields(const DepositCredit& credit, Money amountDue) {
    const char* kind = credit.kind == DepositCreditKind::credit        ? "credit"
                       : credit.kind == DepositCreditKind::notCaptured ? "not_captured"
                                                                       : "none";
    nlohmann::ordered_json out;
    out["depositCredit"] = {{"kind", kind},
                            {"amount", Money::fromCents(credit.creditedCents).dollars()},
                            {"surplus", Money::fromCents(credit.surplusCents).dollars()}};
    out["amountDueAfterDeposit"] = Money::fromCents(amountDueAfterDepositCents(credit, amountDue)).dollars();
    out["depositRemaining"] = Money::fromCents(credit.remainingCents).dollars();
    out["depositHeldElsewhere"] = credit.heldElsewhere;
    return out;
}

// The tier discount comes from `tierRate`, not from the rate in `choices`, so the caller must
// settle which rate applies. Line ids stay behind in `buckets`, and a price can be traced to its
// line only by its position.
pricing::CheckoutPricingInput pricingInputFrom(const PricingBuckets& buckets, const db::StoreSetting& settings,
                                               const CheckoutCashierChoices& choices, const CollectedAmounts& collected,
                                               Money manualDiscount, std::optional<double> tierRate, bool taxExempt) {
    pricing::CheckoutPricingInput in;
    in.serviceLinePrices = buckets.serviceLinePrices;
    in.productLinePrices = buckets.productLinePrices;
    in.giftCards = buckets.giftCards;
    in.packages = buckets.packages;
    in.taxablePackageLinePrices = buckets.taxablePackageLinePrices;
    in.manualDiscountAmount = manualDiscount;
    in.tierDiscountRate = tierRate;
    in.serviceTaxRate = settings.serviceTaxRate;
    in.productTaxRate = settings.productTaxRate;
    in.taxExempt = taxExempt;
    in.tipBaseIncludesTax = settings.tipBaseIncludesTax;
    in.tipRate = choices.tipRate;
    in.tipIsCustom = choices.tipIsCustom;
    in.customTipAmount = choices.customTipAmount;
    in.redeemPoints = choices.redeemPointsRequested;
    in.pointsBalance = choices.pointsBalance;
    in.loyaltyRedeemPointsPerDollar = settings.loyaltyRedeemPointsPerDollar;
    in.loyaltyMinRedeemPoints = settings.loyaltyMinRedeemPoints;
    in.netCollected = collected.netCollected;
    in.pointsAlreadyApplied = collected.pointsAlreadyApplied;
    return in;
}

} // namespace glimmerpad::network
