/*
 * Works out how much of each card sale has gone back and how much can still be reversed.
 * reversalsBySale first adds the voids and refunds that name a sale, then spreads each ticket's
 * unnamed refunds over what those left, newest sale first. cardSaleRemaining runs it for one
 * ticket and turns the result into amounts left, from which the CardSaleRemaining methods answer
 * without another query.
 */
#include "core/sales/card_sale_reversals.h"

#include "core/database/app_database.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/sales/ticket_hydration.h"

#include <set>

namespace glimmerpad::sales {

namespace {

using network::inIds;
using network::inTexts;

template <class T>
std::vector<T> listOf(const std::set<T>& values) {
    return std::vector<T>(values.begin(), values.end());
}

// A void sticks: once the kind is "void", a later refund raises the amount but leaves the kind, so
// the order of the rows does not matter.
void addReversal(pricing::CardReversal& entry, Money amount, bool isVoid) {
    entry.amount += amount;
    entry.kind = isVoid || entry.kind == "void" ? "void" : "refund";
}

} // namespace

std::map<std::string, pricing::CardReversal> reversalsBySale(db::AppDatabase& db,
                                                             const std::vector<std::string>& orderNumbers) {
    std::map<std::string, pricing::CardReversal> entries;
    if (orderNumbers.empty())
        return entries;
    const std::set<std::string> asked(orderNumbers.begin(), orderNumbers.end());

    // Only the tickets of the asked sales: a journal asks for thousands, and their whole rows are not needed.
    std::set<std::int64_t> tickets;
    const db::Where askedSales =
        db::Where("trans_type = 'sale' AND ticket_id IS NOT NULL") && inTexts("merchant_order_no", listOf(asked));
    for (const auto& row : db.select("SELECT ticket_id FROM card_transactions" + askedSales.clause(), askedSales.binds()))
        if (const auto* ticket = std::get_if<std::int64_t>(&row.at(0)))
            tickets.insert(*ticket);

    // Unnamed refunds summed per ticket; a ticket without one gets no pool, and its sales are not
    // fetched as candidates.
    std::map<std::int64_t, Money> pools;
    std::vector<db::CardTransaction> candidates;
    if (!tickets.empty()) {
        for (const auto& refund : db.cardTransactions().select(
                 db::Where("trans_type = 'refund' AND orig_merchant_order_no IS NULL") && inIds("ticket_id", listOf(tickets))))
            pools[*refund.ticketId] += refund.amount;
        if (!pools.empty()) {
            std::vector<std::int64_t> pooled;
            for (const auto& [ticket, pool] : pools)
                pooled.push_back(ticket);
            // Sales nobody asked for are fetched too, because a newer one takes its share of the
            // pool first; id settles equal creation times.
            candidates = db.cardTransactions().select(db::Where("trans_type = 'sale'") && inIds("ticket_id", pooled),
                                                      "ORDER BY created_at DESC, id DESC");
        }
    }

    // Named reversals of those other sales count as well, or their room would come out too large.
    std::set<std::string> named = asked;
    for (const auto& sale : candidates)
        named.insert(sale.merchantOrderNo);
    for (const auto& row : db.cardTransactions().select(
             inTexts("orig_merchant_order_no", listOf(named))))
        addReversal(entries[*row.origMerchantOrderNo], row.amount, row.transType == "void");

    // Amounts are whole cents: a pool or share of half a cent or less is nothing.
    for (const auto& sale : candidates) {
        Money& pool = pools[*sale.ticketId];
        if (!pool.isPositive())
            continue;
        const auto found = entries.find(sale.merchantOrderNo);
        if (found != entries.end() && found->second.kind == "void")
            continue;
        const Money reversed = found != entries.end() ? found->second.amount : Money::zero();
        // With a pool of 30.00 and a newest sale of 20.00 that already had 5.00 refunded, the room
        // is 15.00: it takes 15.00 and leaves 15.00 for the next older sale. A sale reversed
        // beyond its amount has no room rather than a negative one.
        const Money room = max(Money::zero(), sale.amount - reversed);
        const Money share = min(pool, room);
        if (!share.isPositive())
            continue;
        pool -= share;
        addReversal(entries[sale.merchantOrderNo], share, false);
    }

    // The other sales served the sharing; the caller gets back the ones it asked for.
    for (auto it = entries.begin(); it != entries.end();)
        it = asked.count(it->first) ? std::next(it) : entries.erase(it);
    return entries;
}

Money CardSaleRemaining::remainingFor(const std::string& merchantOrderNo) const {
    const auto found = leftByOrderNo.find(merchantOrderNo);
    return found == leftByOrderNo.end() ? Money::zero() : found->second;
}

Money CardSaleRemaining::total() const {
    Money sum;
    for (const auto& [order, left] : leftByOrderNo)
        sum += left;
    return sum;
}

// Older sales do not help: with 10.00 left on the newest and 50.00 on another, 20.00 gives false
// although total() is 60.00.
bool CardSaleRemaining::coversOneTerminalRefund(Money amount) const {
    // Whole cents: above 0.001 is at least a cent, and half a cent short is not short at all.
    return amount.isPositive() && anySale && newestLeft >= amount;
}

CardSaleRemaining cardSaleRemaining(db::AppDatabase& db, std::int64_t ticketId) {
    CardSaleRemaining out;
    // The same order as the sharing in reversalsBySale, so index 0 below is the newest sale in
    // both.
    const auto sales = db.cardTransactions().select(db::Where("ticket_id = ? AND trans_type = 'sale'", {ticketId}),
                                                    "ORDER BY created_at DESC, id DESC");
    std::vector<std::string> orders;
    for (const auto& sale : sales)
        orders.push_back(sale.merchantOrderNo);
    const auto reversals = reversalsBySale(db, orders);
    for (std::size_t i = 0; i < sales.size(); ++i) {
        const auto found = reversals.find(sales[i].merchantOrderNo);
        const Money left = pricing::cardSaleLeftAmount(
            found == reversals.end() ? std::nullopt : std::optional<pricing::CardReversal>(found->second), sales[i].amount);
        out.leftByOrderNo[sales[i].merchantOrderNo] = left;
        if (i == 0)
            out.newestLeft = left;
    }
    out.anySale = !sales.empty();
    return out;
}

} // namespace glimmerpad::sales
