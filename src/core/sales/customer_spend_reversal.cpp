/*
 * Works out how much of a ticket stands in its customer's running spend and takes a given part of
 * it off the customer row. ticketSpendBase rebuilds the figure from the ticket's rows on each
 * call, so it follows exchange returns already written. spendShare turns a refund into its part of
 * that base by arithmetic alone, while voucherSpendLines gathers the certificate-paid lines that
 * can be taken back at their own price. reverseCustomerSpend is the one function here that writes:
 * it reads the base again as a ceiling before lowering the total.
 */
#include "core/sales/customer_spend_reversal.h"

#include "core/database/app_database.h"
#include "core/database/tables/tickets_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/ticket_customers_table.h"
#include "core/sales/stored_discount_share.h"
#include "core/sales/ticket_vouchers.h"
#include "core/sales/sale_session.h"
#include "core/pricing/commission_calc.h"
#include "core/utils/cents_math.h"
#include "core/utils/commission_discount_alloc.h"

#include <algorithm>

namespace glimmerpad::network {

namespace {


// Product line id → units returned in exchanges of the ticket.
std::map<std::int64_t, std::int64_t> spendReturnedUnits(db::AppDatabase& db, std::int64_t ticketId) {
    std::map<std::int64_t, std::int64_t> out;
    for (const auto& row : db.select("SELECT el.source_id, COALESCE(SUM(el.quantity), 0) FROM exchange_lines el "
                                     "JOIN exchanges e ON e.id = el.exchange_id WHERE e.order_id = ? "
                                     "AND el.direction = 'return' AND el.source_type = 'product' GROUP BY el.source_id",
                                     {ticketId})) {
        // A row whose id or sum is not held as an integer is skipped, and a line without an entry
        // counts as having nothing returned.
        const auto* id = std::get_if<std::int64_t>(&row[0]);
        const auto* qty = std::get_if<std::int64_t>(&row[1]);
        if (id && qty)
            out[*id] = *qty;
    }
    return out;
}

} // namespace

Money ticketSpendBase(db::AppDatabase& db, std::int64_t ticketId) {
    const auto ticket = db.tickets().selectOne(db::Where("id = ?", {ticketId}));
    const Money discount = ticket ? ticket->discountAmount.value_or(Money()) : Money();
    const auto services = db.ticketServices().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id");
    const auto products = db.ticketProducts().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id");

    Money servicesTotal;
    Money redeemed;
    for (const auto& s : services) {
        servicesTotal += s.price;
        // The redeemed value is summed apart from servicesTotal so that the discount split further
        // down cannot reduce it.
        if (s.customerPackageId || s.voucherId)
            redeemed += s.preRedeemPrice.value_or(Money());
    }
    const auto returned = spendReturnedUnits(db, ticketId);
    auto liveUnits = [&](const db::TicketProduct& p) {
        const auto it = returned.find(p.id);
        return p.quantity - (it == returned.end() ? 0 : it->second);
    };
    auto liveAmount = [](const db::TicketProduct& p, std::int64_t units) {
        return p.price.times(units);
    };
    Money productsTotal;
    for (const auto& p : products)
        if (const auto u = liveUnits(p); u >= 1)
            productsTotal += liveAmount(p, u);

    // The share dereferences in this branch rely on this check: it must be true only when the
    // lines read here carry a stored share.
    if (hasStoredDiscountShares(services, products)) {
        Money sum = redeemed;
        for (const auto& s : services)
            sum += s.price - *s.discountShare;
        for (const auto& p : products) {
            const auto u = liveUnits(p);
            if (u < 1)
                continue;
            const std::int64_t q = p.quantity;
            const Money share = *p.discountShare;
            // The discount shrinks with the units still kept: 3 units at 10.00 with a share of
            // 3.00 and 1 unit returned give 20.00 - 3.00 × 2/3 = 18.00. min(u, q) keeps the line
            // from giving up more than its whole share, and the zero test avoids dividing by an
            // empty quantity.
            sum += liveAmount(p, u) - (q == 0 ? Money::zero() : share.mulDiv(std::min(u, q), q));
        }
        return sum;
    }

    if (discount.isPositive()) {
        // Tickets written before discount shares were stored keep the older split they were counted
        // with (it works in two-decimal dollars); its share comes back as cents.
        const Money productsPart =
            productsTotal.isPositive()
                ? min(Money::fromDollarsChecked(utils::legacyAllocateCommissionDiscount(
                                                    {productsTotal.dollars()}, discount.dollars(), servicesTotal.dollars())
                                                    .at(0)),
                      productsTotal)
                : Money::zero();
        // Services carry what the products did not: of a 10.00 discount with a productsPart of
        // 4.00, they lose 6.00. Each side stops at zero, so a discount larger than one side never
        // eats into the other or into the redeemed value.
        servicesTotal = max(Money::zero(), servicesTotal - (discount - productsPart));
        productsTotal = max(Money::zero(), productsTotal - productsPart);
    }
    return servicesTotal + productsTotal + redeemed;
}

Money spendShare(Money refundAmount, Money refundedBefore, Money spendBase, Money cap) {
    const std::int64_t capCents = cap.cents();
    if (capCents < 1)
        return Money::zero();
    // With a base of 80.00 and a cap of 100.00, a refund of 25.00 after 50.00 takes back 60.00 -
    // 40.00 = 20.00. The earlier refunds must be passed in, since the result depends on where this
    // one starts.
    const std::int64_t before = std::clamp<std::int64_t>(refundedBefore.cents(), 0, capCents);
    const std::int64_t now = std::clamp<std::int64_t>(refundAmount.cents(), 0, capCents);
    return Money::fromCents(pricing::telescopedReversalCents(spendBase.cents(), before + now, before, capCents));
}

VoucherSpendLines::VoucherSpendLines(Money coveredTotal, std::map<std::int64_t, Money> liveLines)
    : coveredTotal_(coveredTotal), liveLines_(std::move(liveLines)) {}

Money VoucherSpendLines::cashBase(Money amount) const {
    return max(Money::zero(), amount - coveredTotal_);
}

// An amount of 25.50 at a rate of 1.5 earns 38.25, rounded to 38; with `points` at 30 the answer
// is 30. A zero or negative amount or rate earns nothing.
std::int64_t VoucherSpendLines::points(std::int64_t points, Money amount, double earnRate) {
    // Points are whole: the rate (points per dollar) applies to the dollar figure of the cents.
    const std::int64_t earned = amount.isPositive() && earnRate > 0
                                    ? static_cast<std::int64_t>(std::llround(amount.dollars() * earnRate))
                                    : 0;
    return std::min(points, earned);
}

Money VoucherSpendLines::liveTotal() const {
    Money sum;
    for (const auto& [id, price] : liveLines_)
        sum += price;
    return sum;
}

Money VoucherSpendLines::liveOf(const std::vector<std::int64_t>& lineIds) const {
    Money sum;
    // An id listed twice is added twice, so callers pass each line once.
    for (const auto id : lineIds)
        if (const auto it = liveLines_.find(id); it != liveLines_.end())
            sum += it->second;
    return sum;
}

VoucherSpendLines voucherSpendLines(db::AppDatabase& db, std::int64_t ticketId) {
    const auto lines =
        db.ticketServices().select(db::Where("ticket_id = ? AND voucher_id IS NOT NULL", {ticketId}), "ORDER BY id");
    if (lines.empty())
        return {};
    Money covered;
    std::map<std::int64_t, Money> live;
    for (const auto& line : lines) {
        const Money price = line.preRedeemPrice.value_or(Money());
        covered += price;
        // A line whose certificate is no longer drawn stays in the covered total but not among the
        // live lines, so coveredTotal can exceed liveTotal.
        if (voucherDrawnOnLine(db, line.id))
            live[line.id] = price;
    }
    return VoucherSpendLines(covered, std::move(live));
}

Money reverseCustomerSpend(db::AppDatabase& db, std::optional<std::int64_t> customerId, const db::DateTime& time,
                           std::int64_t ticketId, Money amount) {
    if (!customerId || !amount.isPositive())
        return Money::zero();
    // The ceiling is the whole base, not what earlier give-backs left of it; splitting a ticket
    // over several refunds is up to the caller.
    const Money x = min(amount, ticketSpendBase(db, ticketId));
    if (!x.isPositive())
        return Money::zero();
    const auto customer = db.customers().selectOne(db::Where("id = ?", {*customerId}));
    if (!customer)
        return Money::zero();
    const Money before = customer->totalSpend;
    // If the customer's total is 30.00 and x is 50.00, the total becomes 0 and the function
    // returns 30.00, not 50.00.
    const Money newTotal = max(Money::zero(), before - x);
    db::CustomersCompanion update;
    update.totalSpend = newTotal;
    update.version = customer->version + 1;
    update.updatedAt = time;
    update.syncedToCloud = false;
    db.customers().update(update, db::Where("id = ?", {*customerId}));
    return before - newTotal;
}

// An empty result can go straight to reverseCustomerSpend, which then returns zero without
// writing.
std::optional<std::int64_t> primaryCustomerOfTicket(db::AppDatabase& db, std::int64_t ticketId) {
    for (const auto& row : db.ticketCustomers().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id"))
        if (row.customerId)
            return row.customerId;
    return std::nullopt;
}

} // namespace glimmerpad::network
