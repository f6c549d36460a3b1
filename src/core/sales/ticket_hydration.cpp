/*
 * Loads what belongs to a batch of tickets with set-wise queries and assembles one HydratedTicket
 * per input ticket, in input order. Both hydrateTickets and hydrateTicket run through
 * hydrateBatch, which collects ids from rows already read, fetches the rows they point to, groups
 * them in maps and then hands them out to the tickets. Vouchers, e-gifts and card balances come
 * from loaders that take the same ticket ids and answer with maps keyed by ticket id. Rows are
 * mostly kept in id order from the query to the result, and several steps depend on it to let the
 * latest row win.
 */
#include "core/sales/ticket_hydration.h"
#include "core/sales/egift_reads.h"


#include <nlohmann/json.hpp>

#include <algorithm>

#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace glimmerpad::network {

namespace {

using Ids = std::vector<std::int64_t>;

// The distinct values a key function gives over rows, in first-seen order; a key may be optional.
template <class Rows, class F> Ids hydrationDistinct(const Rows& rows, F&& key) {
    Ids out;
    std::unordered_set<std::int64_t> seen;
    seen.reserve(rows.size());
    for (const auto& row : rows) {
        std::optional<std::int64_t> k = key(row);
        // The insert reports whether the value is new, so keys 7, none, 3, 7 give 7, 3. Rows
        // without a key add nothing.
        if (k && seen.insert(*k).second)
            out.push_back(*k);
    }
    return out;
}

// Row has to be named by the caller, as it appears in no parameter. Empty ids give no rows without
// running a query, so the result of hydrationDistinct can be passed on unchecked.
template <class Row, class Table>
std::vector<Row> hydrationRowsIn(Table& table, std::string_view column, const Ids& ids,
                                 std::string_view tail = "ORDER BY id") {
    if (ids.empty())
        return {};
    return table.select(inIds(column, ids), tail);
}

// Rows whose key column holds one of `ids`. A list's tickets (and their lines) are mostly dense runs
// of ids: a range on the column's index, then dropping the few rows of tickets outside the list, costs a
// fraction of an IN-list, for which SQLite builds a temporary index of every id on every query. The
// sorted ids are cut where they jump; each run of at least 64 ids that fills at least half its span is
// read as a range, and whatever is left (one customer's tickets over years, a few stray ids) as an
// IN-list. The parts name disjoint keys, so their rows are put back in id order without repeats.
// A range is read in its index's order, not sorted by SQLite: an ORDER BY id there copies every row
// of the range into a temporary b-tree (a quarter of a list's hydration), while the rows mostly come
// in id order already, and a sort here costs nothing when they do. `also` narrows every part alike.
template <class Row, class Table, class Key>
std::vector<Row> hydrationRowsKeyed(Table& table, std::string_view column, Key Row::*key, const Ids& ids,
                                    const db::Where& also = db::Where::all()) {
    constexpr std::size_t kRunAtLeast = 64;
    // The largest step between neighbours that still keeps a run together: 100 and 164 stay
    // joined, 100 and 165 are cut apart.
    constexpr std::int64_t kJump = 64;
    // Each range costs a query of its own, so ids that break into more ranges than this are read
    // with one IN-list instead.
    constexpr std::size_t kMostRanges = 16;
    if (ids.empty())
        return {};
    const std::string_view tail = "ORDER BY id";
    // With fewer ids than a run needs, no range can come out of the cutting below, so the sort and
    // the scan are skipped.
    if (ids.size() < kRunAtLeast)
        return table.select(inIds(column, ids) && also, tail);
    // Runs are found by comparing neighbours, which needs sorted ids; the caller's list is const,
    // so a copy is sorted.
    Ids sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    // A run's ids, as a bit per id of its span (less than twice its ids): what a row of its range is
    // kept by, without a set of every id built for one look-up a row.
    struct Range {
        // Both ends belong to the range, and listed[i] stands for the id lo + i, which is why the
        // vector holds span + 1 bits.
        std::int64_t lo, hi;
        std::vector<bool> listed;
    };
    std::vector<Range> ranges;
    Ids rest;
    // Each turn takes the longest run that begins at start, with end one past its last id. The run
    // goes whole either to ranges or to rest, so no id is read by both.
    for (std::size_t start = 0; start < sorted.size();) {
        std::size_t end = start + 1;
        while (end < sorted.size() && sorted[end] - sorted[end - 1] <= kJump)
            ++end;
        const std::size_t count = end - start;
        // Last id minus first, which is one less than the ids the run covers. With 64 ids from
        // 1000 to 1127 the span is 127, below 128, and the run becomes a range; with 64 ids from
        // 1000 to 1128 it is 128 and they go to rest.
        const std::uint64_t span =
            static_cast<std::uint64_t>(sorted[end - 1]) - static_cast<std::uint64_t>(sorted[start]);
        if (count >= kRunAtLeast && span < 2 * static_cast<std::uint64_t>(count)) {
            Range& range = ranges.emplace_back(Range{sorted[start], sorted[end - 1], std::vector<bool>(span + 1)});
            // In a range that starts at 1000, id 1005 sets bit 5; bits of ids the caller did not
            // ask for stay false.
            for (std::size_t i = start; i < end; ++i)
                range.listed[static_cast<std::size_t>(sorted[i] - range.lo)] = true;
        } else {
            rest.insert(rest.end(), sorted.begin() + static_cast<std::ptrdiff_t>(start),
                        sorted.begin() + static_cast<std::ptrdiff_t>(end));
        }
        start = end;
    }
    // The single query takes the full ids, not rest, because with too many ranges part of the ids
    // has already been moved into them.
    if (ranges.empty() || ranges.size() > kMostRanges)
        return table.select(inIds(column, ids) && also, tail);
    std::vector<Row> rows;
    for (const auto& range : ranges) {
        auto part =
            table.select(db::Where(std::string(column) + " BETWEEN ? AND ?", {range.lo, range.hi}) && also, "");
        // BETWEEN also returns rows whose key falls in a gap of the run, and the bit drops those.
        // The null and bounds checks must stay ahead of the bit look-up, as they keep its index
        // inside the vector.
        std::erase_if(part, [&](const Row& row) {
            const std::optional<std::int64_t> k = row.*key; // a key column may be nullable
            return !k || *k < range.lo || *k > range.hi || !range.listed[static_cast<std::size_t>(*k - range.lo)];
        });
        rows.insert(rows.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    if (!rest.empty()) {
        auto part = table.select(inIds(column, rest) && also, tail);
        rows.insert(rows.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    const auto byId = [](const Row& a, const Row& b) { return a.id < b.id; };
    // The parts are appended one after another, so their ids can interleave: a range may give rows
    // 1 and 9 and rest row 5. Callers count on id order, for example to let the last transaction
    // win, so it is restored here.
    if (!std::is_sorted(rows.begin(), rows.end(), byId))
        std::sort(rows.begin(), rows.end(), byId);
    return rows;
}

// Takes the rows by value so they can be moved into the map. If an id came twice, the later row
// would replace the earlier one.
template <class Row> std::unordered_map<std::int64_t, Row> hydrationById(std::vector<Row> rows) {
    std::unordered_map<std::int64_t, Row> out;
    out.reserve(rows.size());
    for (auto& r : rows)
        out.insert_or_assign(r.id, std::move(r));
    return out;
}

// Gives a pointer into the map, or null when the key is absent. Unlike operator[] it adds no entry
// and works on const maps; the pointer holds as long as the map keeps that entry.
template <class Map, class Key> auto* hydrationFind(Map& map, const Key& key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// Reading goes by dependency: ticket ids lead to links, lines, payments and the like, and those
// rows give the ids of customers, staff and catalog entries. The answer has the size and order of
// tickets, repeats included. With detail set, the refunds and exchanges are also copied into the
// fields hydrateTicket fills. Throws std::runtime_error when an assignment's staff row cannot be
// found.
std::vector<HydratedTicket> hydrateBatch(db::AppDatabase& db, const std::vector<db::Ticket>& tickets, bool detail) {
    if (tickets.empty())
        return {};
    const Ids ticketIds = hydrationDistinct(tickets, [](const db::Ticket& t) { return std::optional(t.id); });

    // Customers of the links, then those stamped on lines that are not yet known.
    const auto links = hydrationRowsKeyed(db.ticketCustomers(), "ticket_id", &db::TicketCustomer::ticketId, ticketIds);
    auto customers = hydrationById(hydrationRowsIn<db::Customer>(
        db.customers(), "id", hydrationDistinct(links, [](const db::TicketCustomer& l) { return l.customerId; })));

    const auto lines = hydrationRowsKeyed(db.ticketServices(), "ticket_id", &db::TicketService::ticketId, ticketIds);
    {
        // Picks the line customers that the links did not bring in. When the links cover them all
        // the list is empty and the second customer query is not run.
        Ids missing = hydrationDistinct(lines, [&](const db::TicketService& l) -> std::optional<std::int64_t> {
            if (l.customerId && !customers.count(*l.customerId))
                return l.customerId;
            return std::nullopt;
        });
        for (auto& c : hydrationRowsIn<db::Customer>(db.customers(), "id", missing))
            customers.insert_or_assign(c.id, std::move(c));
    }

    // Assignments hang on service lines, not on tickets, so the lines must be read first; the
    // staff rows are then found through the assignments.
    const auto assignments = hydrationRowsKeyed(
        db.staffAssignments(), "ticket_service_id", &db::StaffAssignment::ticketServiceId,
        hydrationDistinct(lines, [](const db::TicketService& l) { return std::optional(l.id); }));
    const auto assignedStaff = hydrationById(hydrationRowsIn<db::StaffData>(
        db.staff(), "id",
        hydrationDistinct(assignments, [](const db::StaffAssignment& a) { return std::optional(a.staffId); })));
    const auto catalogServices = hydrationById(hydrationRowsIn<db::Service>(
        db.services(), "id",
        hydrationDistinct(lines, [](const db::TicketService& l) { return std::optional(l.serviceId); })));
    // A package name is two steps away from its line: the line names a customer's card, and the
    // card names the package definition.
    const auto lineCards = hydrationById(hydrationRowsIn<db::CustomerPackage>(
        db.customerPackages(), "id",
        hydrationDistinct(lines, [](const db::TicketService& l) { return l.customerPackageId; })));
    std::unordered_map<std::int64_t, std::string> packageNames;
    {
        // hydrationDistinct hands whole elements to its key function, and those of a map are
        // pairs, so the cards are copied into a plain list first.
        std::vector<db::CustomerPackage> cards;
        for (const auto& [id, card] : lineCards)
            cards.push_back(card);
        for (const auto& p : hydrationRowsIn<db::ServicePackage>(
                 db.servicePackages(), "id",
                 hydrationDistinct(cards, [](const db::CustomerPackage& c) { return std::optional(c.packageId); })))
            packageNames[p.id] = p.name;
    }
    const auto redeemedVouchers = vouchersOfLines(db, lines);

    const auto payments = hydrationRowsKeyed(db.payments(), "ticket_id", &db::Payment::ticketId, ticketIds);
    // Kept apart from lineCards because a payment names its own card, which need not be one that a
    // service line redeems.
    std::map<std::int64_t, std::string> packageTypeByCardId;
    for (const auto& c : hydrationRowsIn<db::CustomerPackage>(
             db.customerPackages(), "id",
             hydrationDistinct(payments, [](const db::Payment& p) { return p.customerPackageId; })))
        packageTypeByCardId[c.id] = c.type;

    const auto products = hydrationRowsKeyed(db.ticketProducts(), "ticket_id", &db::TicketProduct::ticketId, ticketIds);
    // The value is optional so that a product found without an alternative name still differs from
    // a product that was not found, which has no entry.
    std::map<std::int64_t, std::optional<std::string>> productNameAlt;
    for (const auto& p : hydrationRowsIn<db::Product>(
             db.products(), "id",
             hydrationDistinct(products, [](const db::TicketProduct& l) { return std::optional(l.productId); })))
        productNameAlt[p.id] = p.nameAlt;

    // Gift card lines: the sale type and the promotional credit of each card on its ticket.
    const auto giftCardLines = hydrationRowsKeyed(db.ticketGiftCards(), "ticket_id", &db::TicketGiftCard::ticketId, ticketIds);
    // Gift card lines know a card by its code, transactions by its id; this map joins the two. The
    // other two maps are keyed by ticket and card, so a card sold on one ticket and topped up on
    // another in the batch keeps a separate type for each.
    std::unordered_map<std::string, std::int64_t> cardIdByCode;
    std::map<std::pair<std::int64_t, std::int64_t>, std::string> saleTypeOf;
    std::map<std::pair<std::int64_t, std::int64_t>, Money> promoOf;
    if (!giftCardLines.empty()) {
        std::vector<std::string> codes;
        // hydrationDistinct handles integer keys, so the codes are made distinct by hand here,
        // also in first-seen order.
        std::unordered_set<std::string> seen;
        for (const auto& l : giftCardLines)
            if (seen.insert(l.code).second)
                codes.push_back(l.code);
        const auto cards = db.giftCards().select(inTexts("code", codes), "ORDER BY id");
        for (const auto& c : cards)
            cardIdByCode[c.code] = c.id;
        if (!cards.empty()) {
            const Ids cardIds = hydrationDistinct(cards, [](const db::GiftCard& c) { return std::optional(c.id); });
            // Both conditions are needed: the ticket ids pick this batch and the card ids the
            // cards on its lines. Other transaction types, such as a redemption on the same
            // ticket, must not be taken for the sale type.
            const auto txns = hydrationRowsKeyed(
                db.giftCardTransactions(), "ticket_id", &db::GiftCardTransaction::ticketId, ticketIds,
                inIds("gift_card_id", cardIds) && db::Where("type IN ('issue', 'topup', 'promo')"));
            for (const auto& t : txns) {
                if (!t.ticketId)
                    continue;
                const auto key = std::make_pair(*t.ticketId, t.giftCardId);
                // Promotional amounts add up over the rows, while the sale type is overwritten. As
                // the rows come in id order, an issue followed by a topup on the same ticket
                // leaves topup.
                if (t.type == "promo")
                    promoOf[key] += t.amount;
                else
                    saleTypeOf[key] = t.type;
            }
        }
    }

    auto balances = loadReceiptCardBalances(db, ticketIds);

    // Refunds and exchanges with their lines.
    const auto refunds = hydrationRowsKeyed(db.refunds(), "order_id", &db::Refund::orderId, ticketIds);
    const auto exchanges = hydrationRowsKeyed(db.exchanges(), "order_id", &db::Exchange::orderId, ticketIds);
    std::unordered_map<std::int64_t, std::vector<db::RefundLine>> refundLines;
    // The lines arrive in id order, so each refund's list keeps that order as well. The loop takes
    // them by non-const reference in order to move them out of the query result.
    for (auto& l : hydrationRowsIn<db::RefundLine>(
             db.refundLines(), "refund_id",
             hydrationDistinct(refunds, [](const db::Refund& r) { return std::optional(r.id); })))
        refundLines[l.refundId].push_back(std::move(l));
    std::unordered_map<std::int64_t, std::vector<db::ExchangeLine>> exchangeLines;
    for (auto& l : hydrationRowsIn<db::ExchangeLine>(
             db.exchangeLines(), "exchange_id",
             hydrationDistinct(exchanges, [](const db::Exchange& e) { return std::optional(e.id); })))
        exchangeLines[l.exchangeId].push_back(std::move(l));

    // Package sale lines with their definitions and sellers.
    const auto packageLines = hydrationRowsKeyed(db.ticketPackages(), "ticket_id", &db::TicketPackage::ticketId, ticketIds);
    std::unordered_map<std::int64_t, db::ServicePackage> packageDefs;
    std::unordered_map<std::int64_t, std::string> sellerNames;
    if (!packageLines.empty()) {
        packageDefs = hydrationById(hydrationRowsIn<db::ServicePackage>(
            db.servicePackages(), "id",
            hydrationDistinct(packageLines, [](const db::TicketPackage& l) { return std::optional(l.packageId); })));
        // A line without a seller adds no id here and later keeps an empty seller name.
        for (const auto& s : hydrationRowsIn<db::StaffData>(
                 db.staff(), "id",
                 hydrationDistinct(packageLines, [](const db::TicketPackage& l) { return l.sellerStaffId; })))
            sellerNames[s.id] = s.name;
    }

    // Neither map has an entry for a ticket without such rows, so the last loop has to search them
    // instead of indexing.
    auto voucherLines = loadTicketVouchers(db, ticketIds);
    auto egifts = loadTicketEgifts(db, ticketIds);

    // The ticket merged into may lie outside the batch, so it gets its own read. In these maps an
    // absent key means the target was not found, while an empty value means it was found without a
    // number or session.
    std::unordered_map<std::int64_t, std::optional<std::int64_t>> mergedOrderNumbers;
    std::unordered_map<std::int64_t, std::optional<std::int64_t>> mergedSessions;
    for (const auto& t : hydrationRowsIn<db::Ticket>(
             db.tickets(), "id", hydrationDistinct(tickets, [](const db::Ticket& t) { return t.mergedIntoTicketId; }))) {
        mergedOrderNumbers[t.id] = t.orderNumber;
        mergedSessions[t.id] = t.sessionId;
    }
    Ids sessionIds = hydrationDistinct(tickets, [](const db::Ticket& t) { return t.sessionId; });
    {
        // Starts with the sessions already listed, so the session of a merge target is added just
        // once and only when new.
        std::unordered_set<std::int64_t> seen(sessionIds.begin(), sessionIds.end());
        for (const auto& [id, session] : mergedSessions)
            if (session && seen.insert(*session).second)
                sessionIds.push_back(*session);
    }
    const std::map<std::int64_t, std::int64_t> sessionNumbers = sessionNumbersOnTheirDate(db, sessionIds);
    // Gives nothing for a missing session and also for one that was the only session on its date,
    // since sessionNumbersOnTheirDate leaves those out.
    const auto sessionNumberOf = [&sessionNumbers](std::optional<std::int64_t> session) -> std::optional<std::int64_t> {
        if (!session)
            return std::nullopt;
        const auto it = sessionNumbers.find(*session);
        return it == sessionNumbers.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
    };

    // Assembly from the in-memory groupings, straight into the answer: the lines find their ticket by
    // its place there (a ticket named twice is filled once and copied at the end).
    std::vector<HydratedTicket> out(tickets.size());
    std::unordered_map<std::int64_t, std::size_t> placeOf;
    placeOf.reserve(tickets.size());
    for (std::size_t i = 0; i < tickets.size(); ++i) {
        const db::Ticket& t = tickets[i];
        // The first place of a repeated ticket wins. Later places stay blank for now and are
        // filled from the first one in the last loop.
        if (!placeOf.try_emplace(t.id, i).second)
            continue;
        HydratedTicket& h = out[i];
        h.ticket = t;
        h.sessionNumber = sessionNumberOf(t.sessionId);
        if (t.mergedIntoTicketId) {
            if (const auto* n = hydrationFind(mergedOrderNumbers, *t.mergedIntoTicketId))
                h.mergedIntoOrderNumber = *n;
            if (const auto* session = hydrationFind(mergedSessions, *t.mergedIntoTicketId))
                h.mergedIntoSessionNumber = sessionNumberOf(*session);
        }
    }
    // The pointers it returns stay valid because out already has its final size and does not grow
    // after this point.
    const auto ticketAt = [&](std::int64_t id) -> HydratedTicket* {
        const auto it = placeOf.find(id);
        return it == placeOf.end() ? nullptr : &out[it->second];
    };
    // A link without a customer, or whose customer row was not found, is passed over; the rest
    // keep the order of the links.
    for (const auto& l : links)
        if (auto* h = ticketAt(l.ticketId); h && l.customerId)
            if (const auto* c = hydrationFind(customers, *l.customerId))
                h->customers.push_back(*c);

    // Holds pointers into assignments, which is const and lives to the end of the function, so the
    // rows are not copied twice.
    std::unordered_map<std::int64_t, std::vector<const db::StaffAssignment*>> assignmentsOf;
    for (const auto& a : assignments)
        assignmentsOf[a.ticketServiceId].push_back(&a);
    for (const auto& line : lines) {
        auto* h = ticketAt(line.ticketId);
        if (!h)
            continue;
        HydratedServiceLine s;
        s.ticketService = line;
        if (const auto* list = hydrationFind(assignmentsOf, line.id)) {
            for (const db::StaffAssignment* a : *list) {
                const auto* staff = hydrationFind(assignedStaff, a->staffId);
                // A missing staff row stops the whole batch, whereas the customer, service,
                // package and voucher look-ups below just leave their fields empty.
                if (!staff)
                    throw std::runtime_error("Missing staff id " + std::to_string(a->staffId) +
                                             " for ticketServiceId " + std::to_string(line.id));
                s.assignments.push_back({*a, *staff});
            }
        }
        if (line.customerId)
            if (const auto* c = hydrationFind(customers, *line.customerId))
                s.customer = *c;
        if (const auto* service = hydrationFind(catalogServices, line.serviceId)) {
            s.extraTimesJson = service->extraTimesJson;
            s.priceType = service->priceType;
            s.serviceNameAlt = service->nameAlt;
            // The estimate is in minutes and the clock in milliseconds: a line started at 10:00
            // with 45 minutes adds 2,700,000 ms and gives 10:45. A line that has not started gets
            // no time.
            if (line.startedAt)
                s.extrasStartAt =
                    db::DateTime::fromMsSinceEpoch(line.startedAt->msSinceEpoch() + service->estimatedMinutes * 60000);
        }
        if (line.customerPackageId)
            if (const auto* card = hydrationFind(lineCards, *line.customerPackageId))
                if (const auto* name = hydrationFind(packageNames, card->packageId))
                    s.packageName = *name;
        if (line.voucherId) {
            auto it = redeemedVouchers.find(*line.voucherId);
            if (it != redeemedVouchers.end()) {
                s.voucherCode = it->second.code;
                s.voucherName = it->second.name;
                // The redemption base comes first and the price stands in when there is none: base
                // 80 with price 100 gives 80, no base gives 100.
                s.voucherRedemptionValue = it->second.redemptionBase.value_or(it->second.price);
            }
        }
        h->services.push_back(std::move(s));
    }
    // The card types and alternative product names a ticket looks up are those of its own payments
    // and products: copying the batch's whole maps into every ticket would grow with the square of
    // the batch.
    for (const auto& p : payments)
        if (auto* h = ticketAt(p.ticketId)) {
            h->payments.push_back(p);
            // Two payments with the same card are harmless, as inserting a key that is already in
            // the map changes nothing.
            if (p.customerPackageId)
                if (auto it = packageTypeByCardId.find(*p.customerPackageId); it != packageTypeByCardId.end())
                    h->packageTypeByCardId.insert(*it);
        }
    for (const auto& p : products)
        if (auto* h = ticketAt(p.ticketId)) {
            h->products.push_back(p);
            if (auto it = productNameAlt.find(p.productId); it != productNameAlt.end())
                h->productNameAltByProductId.insert(*it);
        }
    for (const auto& g : giftCardLines) {
        auto* h = ticketAt(g.ticketId);
        if (!h)
            continue;
        h->giftCards.push_back(g);
        // The type that remains when the code matches no card, or the card has no issue or topup
        // row on this ticket.
        std::string type = "issue";
        if (const auto* cardId = hydrationFind(cardIdByCode, g.code)) {
            const auto key = std::make_pair(g.ticketId, *cardId);
            if (const auto* t = hydrationFind(saleTypeOf, key))
                type = *t;
            // An entry is made just for cards that got promotional credit on this ticket, so an
            // absent code means there was none.
            if (const auto* promo = hydrationFind(promoOf, key))
                h->giftCardPromoByCode[g.code] = *promo;
        }
        h->giftCardTypeByCode[g.code] = type;
    }
    for (const auto& r : refunds) {
        auto* h = ticketAt(r.orderId);
        if (!h)
            continue;
        // The order of the members matters here: the refund row comes second, while the exchange
        // entry below takes its row first.
        RefundWithLines entry{{}, r};
        if (auto* ls = hydrationFind(refundLines, r.id))
            entry.lines = *ls;
        // Each refund is stored twice: as amount and kind alone, and as the whole row with its
        // lines. The exchanges below do the same with their net amount.
        h->ledgerRefunds.push_back({r.amount, r.kind});
        h->replayRefunds.push_back(std::move(entry));
    }
    for (const auto& e : exchanges) {
        auto* h = ticketAt(e.orderId);
        if (!h)
            continue;
        ExchangeWithLines entry{e, {}};
        if (auto* ls = hydrationFind(exchangeLines, e.id))
            entry.lines = *ls;
        h->ledgerExchangeNets.push_back(e.netAmount);
        h->replayExchanges.push_back(std::move(entry));
    }
    for (const auto& l : packageLines) {
        auto* h = ticketAt(l.ticketId);
        if (!h)
            continue;
        // Catalog entry and seller name start empty and stay so when the definition or the seller
        // is not found; the line itself is still kept.
        HydratedPackageLine p{{}, l, {}};
        if (const auto* def = hydrationFind(packageDefs, l.packageId))
            p.catalog = *def;
        if (l.sellerStaffId)
            if (const auto* name = hydrationFind(sellerNames, *l.sellerStaffId))
                p.sellerName = *name;
        h->packages.push_back(std::move(p));
    }

    for (std::size_t i = 0; i < tickets.size(); ++i) {
        const db::Ticket& t = tickets[i];
        HydratedTicket& h = out[i];
        // A repeated ticket takes over the first one's whole entry. The first place has the lower
        // index, so this loop has already completed it, with balances, vouchers and e-gift legs.
        if (const std::size_t first = placeOf.at(t.id); first != i)
            h = out[first];
        // Copied rather than moved out, because a ticket named twice looks up the same entry
        // again.
        if (auto it = balances.find(t.id); it != balances.end())
            h.cardBalances = it->second;
        if (auto it = voucherLines.find(t.id); it != voucherLines.end())
            h.vouchers = it->second;
        if (auto it = egifts.find(t.id); it != egifts.end())
            h.egift = it->second;
        // The replay lists are filled in either case; these two fields stay empty for callers of
        // hydrateTickets.
        if (detail) {
            h.refunds = h.replayRefunds;
            h.exchanges = h.replayExchanges;
        }
    }
    return out;
}

} // namespace

std::string cardBalanceKindText(CardBalanceKind kind) {
    switch (kind) {
    case CardBalanceKind::giftCard:
        return "CardBalanceKind.giftCard";
    case CardBalanceKind::sessions:
        return "CardBalanceKind.sessions";
    case CardBalanceKind::value:
        return "CardBalanceKind.value";
    }
    // Reached just for a value that is none of the three cases, and then gives an empty text.
    return {};
}

// Numbers the sessions of a business date from 1 in the order they were opened, but only where the
// date has more than one. If 12 and 15 share a date and 13 is alone on another, the answer is 12
// to 1 and 15 to 2, with no entry for 13. It can hold sessions that were not asked for but share a
// date with one that was.
std::map<std::int64_t, std::int64_t> sessionNumbersOnTheirDate(db::AppDatabase& db,
                                                               const std::vector<std::int64_t>& sessionIds) {
    std::map<std::int64_t, std::int64_t> out;
    if (sessionIds.empty())
        return out;
    // One statement: every session on the dates of the asked ones (found through the date index).
    const db::Where asked = inIds("id", sessionIds);
    // The condition of asked is set inside the subquery, so its bound values have to be passed
    // along with the text.
    const db::Where sameDates("business_date IN (SELECT business_date FROM business_sessions WHERE " +
                                  asked.condition() + ")",
                              asked.binds());
    std::map<std::string, std::vector<std::int64_t>> byDate;
    // The opening order of the rows becomes the position in each date's list, and so the number;
    // the id decides between sessions opened at the same moment.
    for (const auto& s : db.businessSessions().select(sameDates, "ORDER BY opened_at ASC, id ASC"))
        byDate[s.businessDate].push_back(s.id);
    for (const auto& [date, ids] : byDate)
        if (ids.size() > 1)
            for (std::size_t i = 0; i < ids.size(); ++i)
                out[ids[i]] = static_cast<std::int64_t>(i + 1);
    return out;
}

db::Where inIds(std::string_view column, const std::vector<std::int64_t>& ids) {
    // One ticket's reads (a refund, a receipt) name one id: a plain comparison spares SQLite parsing a
    // list and building a temporary index of it.
    if (ids.size() == 1)
        return db::Where(std::string(column) + " = ?", {ids.front()});
    // The ids travel as one bound JSON text, such as [3,8], so the statement reads the same for
    // any count and needs one placeholder. An empty list becomes [] and matches no row.
    return db::Where(std::string(column) + " IN (SELECT value FROM json_each(?))", {nlohmann::json(ids).dump()});
}

// Works like the list form of inIds. The JSON library throws when a text is not valid UTF-8.
db::Where inTexts(std::string_view column, const std::vector<std::string>& texts) {
    return db::Where(std::string(column) + " IN (SELECT value FROM json_each(?))", {nlohmann::json(texts).dump()});
}

std::vector<HydratedTicket> hydrateTickets(db::AppDatabase& db, const std::vector<db::Ticket>& tickets) {
    return hydrateBatch(db, tickets, false);
}

HydratedTicket hydrateTicket(db::AppDatabase& db, const db::Ticket& ticket) {
    // The batch answers with as many entries as it was given tickets, so front() exists; the move
    // avoids copying it out of the temporary vector.
    return std::move(hydrateBatch(db, {ticket}, true).front());
}

// Goes from tickets to voucher lines, then to their definitions, sellers and issued vouchers, and
// from those to refunds. Tickets without voucher lines get no key in the answer.
std::map<std::int64_t, std::vector<HydratedVoucherLine>>
loadTicketVouchers(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds) {
    std::map<std::int64_t, std::vector<HydratedVoucherLine>> out;
    if (ticketIds.empty())
        return out;
    const auto lines = hydrationRowsKeyed(db.ticketVouchers(), "ticket_id", &db::TicketVoucher::ticketId, ticketIds);
    if (lines.empty())
        return out;
    const auto defs = hydrationById(hydrationRowsIn<db::ServicePackage>(
        db.servicePackages(), "id",
        hydrationDistinct(lines, [](const db::TicketVoucher& l) { return std::optional(l.packageId); })));
    std::unordered_map<std::int64_t, std::string> sellers;
    for (const auto& s : hydrationRowsIn<db::StaffData>(
             db.staff(), "id", hydrationDistinct(lines, [](const db::TicketVoucher& l) { return l.sellerStaffId; })))
        sellers[s.id] = s.name;
    // Keyed by the line a voucher was issued for, not by the voucher's own id. If a line had
    // several, the one with the highest id would stay, and only that one is checked for a refund.
    std::unordered_map<std::int64_t, db::Voucher> issuedByLine;
    for (auto& v : hydrationRowsIn<db::Voucher>(
             db.vouchers(), "ticket_voucher_id",
             hydrationDistinct(lines, [](const db::TicketVoucher& l) { return std::optional(l.id); })))
        issuedByLine.insert_or_assign(v.ticketVoucherId, std::move(v));
    Ids issuedIds;
    for (const auto& [line, v] : issuedByLine)
        issuedIds.push_back(v.id);
    const auto refunded = refundedVoucherIds(db, issuedIds);
    for (const auto& l : lines) {
        // A line starts as not refunded and without an issued voucher, and stays that way when
        // none was issued for it.
        HydratedVoucherLine h{{}, {}, l, false, {}};
        if (const auto* def = hydrationFind(defs, l.packageId))
            h.catalog = *def;
        if (const auto* v = hydrationFind(issuedByLine, l.id)) {
            h.issued = *v;
            h.refunded = refunded.count(v->id) > 0;
        }
        if (l.sellerStaffId)
            if (const auto* name = hydrationFind(sellers, *l.sellerStaffId))
                h.sellerName = *name;
        out[l.ticketId].push_back(std::move(h));
    }
    return out;
}

// Keyed by voucher id, so lines that name the same voucher share an entry. An id without a row has
// no entry, and callers must search before reading.
std::map<std::int64_t, db::Voucher> vouchersOfLines(db::AppDatabase& db, const std::vector<db::TicketService>& lines) {
    std::map<std::int64_t, db::Voucher> out;
    const Ids ids = hydrationDistinct(lines, [](const db::TicketService& l) { return l.voucherId; });
    for (auto& v : hydrationRowsIn<db::Voucher>(db.vouchers(), "id", ids))
        out.insert_or_assign(v.id, std::move(v));
    return out;
}

// Being a set, the answer names a voucher once even if it has several refund rows.
std::set<std::int64_t> refundedVoucherIds(db::AppDatabase& db, const std::vector<std::int64_t>& voucherIds) {
    std::set<std::int64_t> out;
    if (voucherIds.empty())
        return out;
    for (const auto& t :
         db.voucherTransactions().select(inIds("voucher_id", voucherIds) && db::Where("type = 'refund'")))
        out.insert(t.voucherId);
    return out;
}

// Maps customers of the ticket's appointment to guest indexes, or gives nothing when the split by
// guest does not apply. Without a guest index on the ticket, owners 5 and 9 go on to the map. A
// single owner goes on when it is not the ticket's primary customer: with primary 5, owner 9
// passes and owner 5 does not. A ticket with a guest index and two owners gives nothing.
std::optional<std::map<std::int64_t, std::int64_t>>
lineOwnerGuestIndexes(db::AppDatabase& db, const db::Ticket& ticket,
                      const std::vector<std::optional<std::int64_t>>& lineOwnerIds) {
    if (!ticket.appointmentId)
        return std::nullopt;
    std::set<std::int64_t> owners;
    for (const auto& o : lineOwnerIds)
        if (o)
            owners.insert(*o);
    if (ticket.guestIndex || owners.size() <= 1) {
        // The size is tested first because begin() of an empty set must not be read. A ticket
        // without a primary customer compares as different, so its single owner goes on.
        if (owners.size() != 1 || *owners.begin() == primaryCustomerId(db, ticket.id))
            return std::nullopt;
    }
    const auto guests = db.appointmentGuests().select(
        db::Where("appointment_id = ? AND removed_at IS NULL", {*ticket.appointmentId}), "ORDER BY id");
    if (guests.empty())
        return std::nullopt;
    std::map<std::int64_t, std::int64_t> out;
    // The appointment's own customer gets index 0 before the guests are added, so a guest row for
    // the same customer replaces it.
    if (const auto appt = db.appointments().selectOne(db::Where("id = ?", {*ticket.appointmentId})))
        out[appt->customerId] = 0;
    for (const auto& g : guests)
        out[g.customerId] = g.guestIndex;
    return out;
}

std::string displayMethod(const std::string& method, std::optional<std::int64_t> packageCardId,
                          const std::map<std::int64_t, std::string>& packageTypeByCardId) {
    // Just a package payment whose card is known to be of type value is renamed. Without a card
    // id, or with a card missing from the map, the method comes back unchanged.
    if (method == "package" && packageCardId) {
        auto it = packageTypeByCardId.find(*packageCardId);
        if (it != packageTypeByCardId.end() && it->second == "value")
            return "stored_value";
    }
    return method;
}

// Gives the balance each card had after its last transaction on the ticket, not its balance today.
// For each ticket the gift cards come first, then the package cards.
std::map<std::int64_t, std::vector<CardBalanceLine>>
loadReceiptCardBalances(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds) {
    std::map<std::int64_t, std::vector<CardBalanceLine>> out;
    if (ticketIds.empty())
        return out;

    // One entry per (ticket, card), in the order of its first row, ending as its latest row.
    const auto giftTxns = hydrationRowsKeyed(db.giftCardTransactions(), "ticket_id", &db::GiftCardTransaction::ticketId,
                                             ticketIds, db::Where("type IN ('redeem', 'issue', 'topup', 'promo')"));
    std::vector<std::pair<std::int64_t, std::int64_t>> giftOrder;
    std::map<std::pair<std::int64_t, std::int64_t>, Money> giftLatest;
    for (const auto& t : giftTxns) {
        // The ticket id can be read without a check, since a row with a null ticket_id matches
        // neither the range nor the IN-list.
        const auto key = std::make_pair(*t.ticketId, t.giftCardId);
        // The first row fixes the card's place and each later row overwrites the balance: rows
        // leaving 40 and then 25 give one line with 25. This needs the rows in id order.
        if (!giftLatest.count(key))
            giftOrder.push_back(key);
        giftLatest[key] = t.balanceAfter;
    }
    if (!giftOrder.empty()) {
        Ids cardIds;
        for (const auto& k : giftOrder)
            cardIds.push_back(k.second);
        std::unordered_map<std::int64_t, std::string> codes;
        for (const auto& c : db.giftCards().select(inIds("id", cardIds)))
            codes[c.id] = c.code;
        // A card whose row was not found has no code to show and is left out.
        for (const auto& key : giftOrder)
            if (const auto* code = hydrationFind(codes, key.second))
                out[key.first].push_back(
                    {*code, CardBalanceKind::giftCard, std::nullopt, std::nullopt, std::nullopt, giftLatest[key]});
    }

    const auto packageTxns =
        hydrationRowsKeyed(db.customerPackageTransactions(), "ticket_id", &db::CustomerPackageTransaction::ticketId,
                           ticketIds, db::Where("type IN ('redeem', 'purchase')"));
    std::vector<std::pair<std::int64_t, std::int64_t>> packageOrder;
    // Points into packageTxns, which must stay alive and unchanged until the lines below are
    // built.
    std::map<std::pair<std::int64_t, std::int64_t>, const db::CustomerPackageTransaction*> packageLatest;
    for (const auto& t : packageTxns) {
        const auto key = std::make_pair(*t.ticketId, t.customerPackageId);
        if (!packageLatest.count(key))
            packageOrder.push_back(key);
        packageLatest[key] = &t;
    }
    if (!packageOrder.empty()) {
        Ids cardIds;
        for (const auto& k : packageOrder)
            cardIds.push_back(k.second);
        const auto cards = hydrationById(db.customerPackages().select(inIds("id", cardIds)));
        // Keeps lines that would look alike from being listed twice on a ticket. Two cards of the
        // same name with 4 sessions left each give one line; with 4 and 3 left they give two.
        std::set<std::tuple<std::int64_t, int, std::string, std::optional<std::int64_t>, std::optional<Money>>>
            printed;
        for (const auto& key : packageOrder) {
            const auto* card = hydrationFind(cards, key.second);
            if (!card)
                continue;
            const db::CustomerPackageTransaction& latest = *packageLatest[key];
            CardBalanceLine line;
            line.packageName = card->name;
            // A sessions card needs both the sessions left and the total, a value card its
            // remaining value. A card that lacks them, or is of another type, gets no line.
            if (card->type == "sessions" && latest.sessionsAfter && card->totalSessions) {
                line.kind = CardBalanceKind::sessions;
                line.sessionsLeft = latest.sessionsAfter;
                line.sessionsTotal = card->totalSessions;
            } else if (card->type == "value" && latest.valueAfter) {
                line.kind = CardBalanceKind::value;
                line.value = latest.valueAfter;
            } else {
                continue;
            }
            if (printed.emplace(key.first, static_cast<int>(line.kind), card->name, line.sessionsLeft, line.value)
                    .second)
                out[key.first].push_back(std::move(line));
        }
    }
    return out;
}

// Builds one leg per deduction in id order and attaches the returns that name it. A ticket without
// deductions gets no entry, even if it has returns.
std::map<std::int64_t, std::vector<TicketEgiftLeg>> loadTicketEgifts(db::AppDatabase& db,
                                                                     const std::vector<std::int64_t>& ticketIds) {
    std::map<std::int64_t, std::vector<TicketEgiftLeg>> out;
    if (ticketIds.empty())
        return out;
    const auto deductions = db.egiftDeductions().select(inIds("ticket_id", ticketIds), "ORDER BY id");
    if (deductions.empty())
        return out;
    const auto returns = db.egiftReturns().select(inIds("ticket_id", ticketIds), "ORDER BY id");
    // Collected before the returns are read, because whether a return is payable in cash depends
    // on its deduction being in release.
    std::unordered_set<std::int64_t> releasing;
    for (const auto& d : deductions)
        if (d.status == "releasing")
            releasing.insert(d.id);
    std::unordered_map<std::int64_t, std::vector<TicketEgiftReturn>> returnsOf;
    std::unordered_set<std::int64_t> withRelease;
    for (const auto& r : returns) {
        const bool cashPayable = egiftReturnCashPayable(releasing.count(r.deductionId) > 0, r.source, r.status);
        returnsOf[r.deductionId].push_back({r.amountCents, cashPayable, r.errorCode, r.id, r.source, r.status});
        if (r.source == "release")
            withRelease.insert(r.deductionId);
    }
    for (const auto& d : deductions) {
        const bool canResend = egiftDeductionCanResend(d);
        // A release is still pending when the deduction is releasing, has a cloud operation id and
        // no return with source release has been recorded. Such a leg is retryable even when the
        // deduction itself cannot be resent.
        const bool releasePending = d.status == "releasing" && d.cloudOperationId && !withRelease.count(d.id);
        TicketEgiftLeg leg;
        leg.amountCents = d.amountCents;
        leg.balanceAfterCents = d.balanceAfterCents;
        leg.cardStarted = d.cardStarted;
        leg.deductionId = d.id;
        leg.errorCode = d.errorCode;
        leg.maskedRef = d.maskedCardRef;
        leg.retryable = canResend || releasePending;
        if (auto* rs = hydrationFind(returnsOf, d.id))
            leg.returns = *rs;
        leg.status = d.status;
        out[d.ticketId].push_back(std::move(leg));
    }
    return out;
}

// The primary customer is that of the link with the lowest id. If that link has no customer the
// answer is empty; later links are not tried.
std::optional<std::int64_t> primaryCustomerId(db::AppDatabase& db, std::int64_t ticketId) {
    const auto link = db.ticketCustomers().selectOne(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id");
    return link ? link->customerId : std::nullopt;
}

// Empty for a ticket without an appointment and for one that carries a guest index. Guests removed
// from the appointment are left out, and the appointment's own customer is not added.
std::set<std::int64_t> partyGuestCustomerIdsOf(db::AppDatabase& db, const db::Ticket& ticket) {
    std::set<std::int64_t> out;
    if (!ticket.appointmentId || ticket.guestIndex)
        return out;
    for (const auto& g :
         db.appointmentGuests().select(db::Where("appointment_id = ? AND removed_at IS NULL", {*ticket.appointmentId})))
        out.insert(g.customerId);
    return out;
}

// With allowed 4 and 7, line owner 7 gives 7, while owner 9 or no owner gives the fallback, which
// may itself be empty.
std::optional<std::int64_t> redemptionCardOwner(const std::set<std::int64_t>& allowed,
                                                std::optional<std::int64_t> lineOwner,
                                                std::optional<std::int64_t> fallback) {
    if (lineOwner && allowed.count(*lineOwner))
        return lineOwner;
    return fallback;
}

} // namespace glimmerpad::network
