/*
 * Works out what each tender of a ticket has taken and already given back, and hands those figures
 * to `allocateRefund` to split a reversal. Positive payment rows build up a capacity and the other
 * rows count as returns, while gift cards are read from their own transactions. On a ticket with
 * an online deposit the cash-like figures are rebuilt as numbered cash slots before planning. Rows
 * are read by id, and that order decides the order of the capacities wherever they are not sorted.
 */
#include "core/reversals/refund_tender_capacities.h"

#include "core/database/app_database.h"
#include "core/database/tables/gift_card_transactions_table.h"
#include "core/database/tables/payments_table.h"
#include "core/sales/egift_reads.h"

#include <algorithm>
#include <map>

namespace glimmerpad::network {

namespace {

// Rows in storage order: the first-appearance orders and tie-breaks below follow it.
std::vector<db::Payment> ticketPaymentsInOrder(db::AppDatabase& db, std::int64_t ticketId) {
    return db.payments().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id");
}

// Accumulates per key, remembering the order keys first appeared in.
template <class Key>
struct OrderedTally {
    std::vector<Key> order;
    std::map<Key, TenderCapacity> byKey;

    // Uses `method` and `cardId` only when the key is new; a later call returns the entry with
    // what was added so far.
    TenderCapacity& at(const Key& key, const std::string& method, std::optional<std::int64_t> cardId) {
        auto it = byKey.find(key);
        if (it == byKey.end()) {
            order.push_back(key);
            it = byKey.emplace(key, TenderCapacity{method, cardId}).first;
        }
        return it->second;
    }
};

} // namespace

// Counts positive rows only, so a row that gives deposit money back does not by itself make this a
// deposit ticket.
bool ticketTookOnlineDeposit(db::AppDatabase& db, std::int64_t ticketId) {
    return db.payments().countWhere(
               db::Where("ticket_id = ? AND method = 'online_deposit' AND amount > 0", {ticketId})) > 0;
}

std::vector<TenderCapacity> cashLikeCapacitiesFor(db::AppDatabase& db, std::int64_t ticketId) {
    std::vector<std::string> order;
    std::map<std::string, TenderCapacity> byMethod;
    std::map<std::string, Money> returned;
    for (const db::Payment& p : ticketPaymentsInOrder(db, ticketId)) {
        if (isNonCashLikeMethod(p.method))
            continue;
        const Money amount = p.amount;
        const Money adjustment = p.adjustment;
        if (amount.isPositive()) {
            auto [it, fresh] = byMethod.try_emplace(p.method, TenderCapacity{p.method, std::nullopt});
            if (fresh)
                order.push_back(p.method);
            // Money taken includes the adjustment, bill space does not: a row of 50.00 with an
            // adjustment of 2.00 adds 52.00 to `tendered` and 50.00 to `billSpace`.
            it->second.tendered += amount + adjustment;
            it->second.billSpace += amount;
        } else {
            // Return rows are negative, so subtracting keeps a positive sum: -20.00 with an
            // adjustment of -1.00 adds 21.00.
            returned[p.method] -= amount + adjustment;
        }
    }
    std::vector<TenderCapacity> out;
    out.reserve(order.size());
    for (const std::string& m : order) {
        TenderCapacity c = byMethod[m];
        // A method with returns but no paid row is not in `order`, so its returns show up in no
        // capacity here; `remainingTenderCapacity` looks for such rows itself.
        if (auto r = returned.find(m); r != returned.end())
            c.refunded = r->second;
        out.push_back(c);
    }
    return out;
}

std::vector<TenderCapacity> reversalCashLikeCapacitiesFor(db::AppDatabase& db, std::int64_t ticketId) {
    std::vector<TenderCapacity> cashLike = cashLikeCapacitiesFor(db, ticketId);
    if (!ticketTookOnlineDeposit(db, ticketId))
        return cashLike;

    Money depositTotal;
    Money alreadyReturned;
    for (const db::Payment& p : ticketPaymentsInOrder(db, ticketId)) {
        const Money amount = p.amount;
        const Money adjustment = p.adjustment;
        // Returns are pooled across methods because they are spread over the slots below; store
        // credit stays out since it keeps its own capacity with its own returns.
        if (p.method == "online_deposit" && amount.isPositive())
            depositTotal += amount + adjustment;
        else if (!amount.isPositive() && p.method != "store_credit" &&
                 (p.method == "online_deposit" || !isNonCashLikeMethod(p.method)))
            alreadyReturned -= amount + adjustment;
    }

    struct SlotEntry {
        Money billSpace;
        std::string key;
        Money tendered;
    };
    std::vector<SlotEntry> entries;
    std::optional<TenderCapacity> storeCredit;
    for (const TenderCapacity& c : cashLike) {
        if (c.method == "store_credit")
            storeCredit = c;
        else
            entries.push_back(SlotEntry{c.billSpace, c.method, c.tendered});
    }
    // The name settles equal amounts, so the slot numbers do not depend on how `std::sort` places
    // ties.
    std::sort(entries.begin(), entries.end(), [](const SlotEntry& a, const SlotEntry& b) {
        if (a.tendered != b.tendered)
            return a.tendered > b.tendered;
        return a.key < b.key;
    });
    if (depositTotal.isPositive())
        entries.push_back(SlotEntry{depositTotal, "online_deposit", depositTotal});

    // Earlier returns fill the largest tenders first and the deposit last.
    std::vector<TenderCapacity> out;
    // With a card tender of 50.00, cash of 30.00, a deposit of 20.00 and 60.00 already returned,
    // slot 1 gets 50.00 of it, slot 2 gets 10.00 and the deposit slot none.
    Money unassigned = alreadyReturned;
    std::int64_t slot = 0;
    for (const SlotEntry& e : entries) {
        const Money refunded = min(unassigned, e.tendered);
        // The slot number goes where stored-value capacities carry their card or package id, which
        // keeps several entries named "cash" apart.
        out.push_back(TenderCapacity{"cash", ++slot, e.tendered, e.billSpace, refunded});
        unassigned -= refunded;
    }
    if (storeCredit)
        out.push_back(*storeCredit);
    return out;
}

std::vector<TenderCapacity> storedValueCapacitiesFor(db::AppDatabase& db, std::int64_t ticketId) {
    const std::vector<db::Payment> payments = ticketPaymentsInOrder(db, ticketId);
    std::vector<TenderCapacity> out;

    // Packages: the paid rows set the order; the others are what went back.
    OrderedTally<std::int64_t> packages;
    std::map<std::int64_t, Money> packageReturned;
    for (const db::Payment& p : payments) {
        if (p.method != "package" || !p.customerPackageId)
            continue;
        const Money amount = p.amount;
        if (amount.isPositive()) {
            TenderCapacity& c = packages.at(*p.customerPackageId, "package", *p.customerPackageId);
            c.tendered += amount;
            c.billSpace += amount;
        } else {
            packageReturned[*p.customerPackageId] -= amount;
        }
    }
    for (std::int64_t id : packages.order) {
        TenderCapacity c = packages.byKey[id];
        c.refunded = packageReturned[id];
        out.push_back(c);
    }

    // Gift cards come from their own ledger: redeem rows hold negative amounts.
    OrderedTally<std::int64_t> cards;
    std::map<std::int64_t, Money> cardReturned;
    for (const db::GiftCardTransaction& t : db.giftCardTransactions().select(
             db::Where("ticket_id = ? AND type IN ('redeem', 'refund')", {ticketId}), "ORDER BY id")) {
        const Money amount = t.amount;
        if (t.type == "redeem") {
            TenderCapacity& c = cards.at(t.giftCardId, "gift_card", t.giftCardId);
            // Subtracting a redeem row of -25.00 adds 25.00 to both figures.
            c.tendered -= amount;
            c.billSpace -= amount;
        } else {
            cardReturned[t.giftCardId] += amount;
        }
    }
    for (std::int64_t id : cards.order) {
        TenderCapacity c = cards.byKey[id];
        c.refunded = cardReturned[id];
        out.push_back(c);
    }

    // Kept per deduction id; negative payment rows are skipped because the returned part comes
    // from `egiftNonReleaseReturnedCents`.
    OrderedTally<std::int64_t> egift;
    for (const db::Payment& p : payments) {
        const Money amount = p.amount;
        if (p.method != "egift_card" || !p.egiftDeductionId || !amount.isPositive())
            continue;
        TenderCapacity& c = egift.at(*p.egiftDeductionId, "egift_card", *p.egiftDeductionId);
        c.tendered += amount;
        c.billSpace += amount;
    }
    for (std::int64_t id : egift.order) {
        TenderCapacity c = egift.byKey[id];
        c.refunded = Money::fromCents(egiftNonReleaseReturnedCents(db, id));
        out.push_back(c);
    }
    return out;
}

// Any positive deposit row makes the answer cash, even after a larger tender was seen. Otherwise
// the largest single cash-like row decides, not the sum per method: two rows of 30.00 on one
// method lose to one row of 40.00 on another. Equal rows keep the earlier one, and a ticket with
// no such row falls back to cash.
std::string residualRefundMethodFor(db::AppDatabase& db, std::int64_t ticketId) {
    std::optional<db::Payment> largest;
    for (const db::Payment& p : ticketPaymentsInOrder(db, ticketId)) {
        if (!p.amount.isPositive())
            continue;
        if (p.method == "online_deposit")
            return "cash";
        if (isNonCashLikeMethod(p.method))
            continue;
        if (!largest || p.amount > largest->amount)
            largest = p;
    }
    return largest ? largest->method : std::string("cash");
}

// A list passed in replaces the read of that kind even when it is empty; only an absent one is
// read from the database.
TicketReversalPlan planTicketReversal(db::AppDatabase& db, std::int64_t ticketId, const std::string& residualMethod,
                                      Money amount, const std::optional<std::vector<TenderCapacity>>& cashLikeTenders,
                                      const std::optional<std::vector<TenderCapacity>>& storedValueTenders) {
    const bool tookDeposit = ticketTookOnlineDeposit(db, ticketId);
    const auto storedValue = storedValueTenders ? *storedValueTenders : storedValueCapacitiesFor(db, ticketId);
    const auto cashLike = cashLikeTenders ? *cashLikeTenders : reversalCashLikeCapacitiesFor(db, ticketId);
    return TicketReversalPlan{allocateRefund(cashLike, residualMethod, storedValue, amount), tookDeposit};
}

} // namespace glimmerpad::network
