/*
 * Decides whether a ticket can be reopened, voided or refunded, for how much, and which tenders
 * and card sale the money goes back to. `reversalPlanFor` drives it: it reads the request, runs
 * the checks of the requested kind, fixes an amount, splits it over the tenders and then looks for
 * one card sale that can carry the card part. Line refunds rest on a `RefundLineFacts` snapshot,
 * so checking, coverage and pricing can work from the same rows. Refusals come back as codes or
 * ready replies, except for a settled card sale, which throws.
 */
#include "core/reversals/reversal_plan.h"

#include "core/database/tables/card_transactions_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/database/tables/vouchers_table.h"
#include "core/reversals/refund_tender_capacities.h"
#include "core/sales/card_sale_reversals.h"
#include "core/sales/request_readers.h"
#include "core/sales/reversal_figures.h"
#include "core/sales/sale_session.h"
#include "core/sales/ticket_hydration.h"
#include "core/sales/ticket_json.h"
#include "core/sales/ticket_totals.h"
#include "core/database/tables/ticket_vouchers_table.h"
#include "core/pricing/refund_cap.h"
#include "core/pricing/refund_line_pricing.h"

#include <cmath>
#include <map>
#include <set>

namespace glimmerpad::network {

namespace {

// Tolerance for comparing an amount with a computed figure that may differ from it by a rounding
// cent.
constexpr Money kOneCent = Money::fromCents(1);

// Reads one number whichever numeric type the database returns; no row, null or text counts as 0,
// so callers cannot tell a missing value from a zero.
double revplanReal(db::AppDatabase& db, const std::string& sql, const std::vector<db::SqlValue>& binds) {
    const auto v = db.selectValue(sql, binds);
    if (!v)
        return 0;
    if (std::holds_alternative<double>(*v))
        return std::get<double>(*v);
    if (std::holds_alternative<std::int64_t>(*v))
        return static_cast<double>(std::get<std::int64_t>(*v));
    return 0;
}

std::int64_t revplanInt(db::AppDatabase& db, const std::string& sql, const std::vector<db::SqlValue>& binds) {
    return static_cast<std::int64_t>(std::llround(revplanReal(db, sql, binds)));
}

ReversalPlanResult revplanRefused(HttpResponse reply) {
    ReversalPlanResult r;
    r.refusal = std::move(reply);
    return r;
}

} // namespace

// A ticket already voided passes here. The refund check runs first, so a ticket with both a
// refunded and a redeemed certificate answers "certificate_refunded".
std::optional<std::string> certificateSaleVoidRefusal(db::AppDatabase& db, const db::Ticket& ticket) {
    if (ticket.status == "voided")
        return std::nullopt;
    if (revplanInt(db,
                   "SELECT COUNT(*) FROM voucher_transactions t JOIN vouchers v ON v.id = t.voucher_id "
                   "WHERE v.ticket_id = ? AND t.type = 'refund'",
                   {ticket.id}) > 0)
        return "certificate_refunded";
    if (revplanInt(db, "SELECT COUNT(*) FROM vouchers WHERE ticket_id = ? AND status = 'redeemed'", {ticket.id}) > 0)
        return "package_used";
    return std::nullopt;
}

// A missing list and an empty one both give no lines, which makes the request a refund by amount
// rather than one of zero lines.
std::optional<std::vector<RefundRequestLine>> readRefundRequestLines(const JsonBody& body) {
    const auto list = body.optionalArray("lines");
    if (!list || list->empty())
        return std::nullopt;
    std::vector<RefundRequestLine> out;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const JsonBody line = list->object(i);
        RefundRequestLine l;
        l.sourceType = line.requiredText("sourceType");
        l.sourceId = line.requiredInt("sourceId");
        // Left empty when the request gives none; the readers of these lines then count one unit.
        l.quantity = line.optionalNumber("quantity", "invalid_quantity");
        out.push_back(std::move(l));
    }
    return out;
}

JsonBody reversalRequestBody(const std::string& text) {
    return readSaleBody(text, true);
}

// Only the presence of the settings row counts, since the query selects a constant and not the
// stored value.
bool depositRefundProofPending(db::AppDatabase& db, std::int64_t ticketId) {
    return db.selectValue("SELECT 1 FROM app_settings WHERE key = ?", {"deposit_ticket_refund:" + std::to_string(ticketId)})
        .has_value();
}

// `all` holds the order number of every sale on the ticket, `left` the result of setting the
// reversals against those sales. Callers need both: `all` tells whether a number belongs to the
// ticket, `left` what can still go back on it.
TicketCardSales ticketCardSales(db::AppDatabase& db, std::int64_t ticketId) {
    TicketCardSales out;
    std::vector<pricing::CardSaleRow> rows;
    for (const db::CardTransaction& row :
         db.cardTransactions().select(db::Where("ticket_id = ? AND trans_type = 'sale'", {ticketId}), "ORDER BY id")) {
        out.all.push_back(row.merchantOrderNo);
        rows.push_back({row.merchantOrderNo, row.paymentId, row.amount, row.cardLast4.value_or("")});
    }
    // What went back on each sale, a refund that names no sale shared out over the ticket's sales.
    const auto reversals = sales::reversalsBySale(db, out.all);
    out.left = pricing::cardSalesLeft(rows, reversals);
    return out;
}

Money cardSaleRemainingFor(db::AppDatabase& db, std::int64_t ticketId, const std::string& merchantOrderNo) {
    return sales::cardSaleRemaining(db, ticketId).remainingFor(merchantOrderNo);
}

// Binary search, so `services` must be sorted by ascending id, as `refundLineFacts` reads it. In
// another order existing lines could be missed. The pointer refers into this object and is valid
// only as long as its vector is unchanged.
const db::TicketService* RefundLineFacts::service(std::int64_t id) const {
    const auto it = std::lower_bound(services.begin(), services.end(), id,
                                     [](const db::TicketService& s, std::int64_t v) { return s.id < v; });
    return it != services.end() && it->id == id ? &*it : nullptr;
}

// Relies on `products` being sorted by id in the same way.
const db::TicketProduct* RefundLineFacts::product(std::int64_t id) const {
    const auto it = std::lower_bound(products.begin(), products.end(), id,
                                     [](const db::TicketProduct& p, std::int64_t v) { return p.id < v; });
    return it != products.end() && it->id == id ? &*it : nullptr;
}

// Reads the lines and their earlier returns once, so that several checks can share one snapshot.
// The `ORDER BY id` is needed by the binary searches of `service` and `product`.
RefundLineFacts refundLineFacts(db::AppDatabase& db, std::int64_t ticketId) {
    RefundLineFacts facts;
    facts.services = db.ticketServices().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id");
    facts.products = db.ticketProducts().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id");
    facts.returns = ticketLineReturns(db, ticketId);
    facts.productsAddedByExchanges = productLinesAddedByExchanges(db, ticketId);
    return facts;
}

// Lines that exchanges added are handed to `soldProductLines` along with the products, so the
// discount is shared over the lines it returns and not simply over all product rows.
LineDiscountShares RefundLineFacts::discountShares(std::optional<Money> discountAmount) const {
    return lineDiscountSharesOf(services, soldProductLines(products, productsAddedByExchanges), discountAmount);
}

ReversalPlanner::ReversalPlanner(db::AppDatabase& db) : db_(db) {}

// Has three outcomes: nothing set when the request names no sale, a refusal when the named sale
// does not exist or belongs to another ticket, and otherwise the row. The refusal is returned
// rather than thrown, so `reversalPlanFor` can let other refusals go first.
RequestCardSale ReversalPlanner::previewCardSale(std::int64_t ticketId, const JsonBody& body) {
    if (!body.has("cardTransactionId"))
        return {};
    // A decimal names the sale of its whole part; a text or a number beyond any id names none.
    const nlohmann::json& value = body.json().at("cardTransactionId");
    std::optional<std::int64_t> id;
    // nlohmann::json counts unsigned numbers as integers too, so a value above the signed range
    // has to be kept out before the conversion.
    if (value.is_number_integer() && !(value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX))
        id = value.get<std::int64_t>();
    else if (value.is_number_float() && std::fabs(value.get<double>()) < 9.2e18)
        id = static_cast<std::int64_t>(std::trunc(value.get<double>()));
    std::optional<db::CardTransaction> row;
    if (id)
        row = db_.cardTransactions().selectOne(db::Where("id = ? AND trans_type = 'sale'", {*id}));
    if (!row)
        return {HttpResponse::text(404, R"({"error":"no_card_sale"})"), std::nullopt};
    if (row->ticketId != ticketId)
        return {refundConflictResponse("card_ref_mismatch"), std::nullopt};
    return {std::nullopt, row};
}

// Without a ticket id the sale may be on any ticket. When several sale rows share the number, the
// one with the lowest id decides.
bool ReversalPlanner::isCardSaleOf(const std::string& merchantOrderNo, std::optional<std::int64_t> ticketId) {
    const auto row = db_.cardTransactions().selectOne(
        db::Where("merchant_order_no = ? AND trans_type = 'sale'", {merchantOrderNo}), "ORDER BY id");
    return row && (!ticketId || row->ticketId == ticketId);
}

// Returns a sale, a refusal, or neither. Neither means that no card sale has to be chosen, as on a
// ticket without recorded sales. `left` is filled in each case.
CardReversalTarget ReversalPlanner::cardReversalTarget(std::int64_t ticketId, Money amount,
                                                       const std::optional<std::string>& named) {
    const TicketCardSales sales = ticketCardSales(db_, ticketId);
    if (named && std::find(sales.all.begin(), sales.all.end(), *named) == sales.all.end()) {
        // A number that no ticket has as a sale is let through when this ticket has no recorded
        // sales at all; a number of another ticket's sale, or one foreign to a ticket that has
        // sales, is a mismatch.
        if (sales.all.empty() && !isCardSaleOf(*named, std::nullopt))
            return {sales.left, std::nullopt, std::nullopt};
        return {sales.left, std::string("card_ref_mismatch"), std::nullopt};
    }
    // An amount of zero never selects a sale, so it ends in a refusal whenever a sale was named or
    // some are left. `reversalPlanFor` therefore looks at the refusal only when card money goes
    // back.
    const auto sale = amount.isPositive() ? pricing::cardReversalSaleFor(sales.left, named, amount) : std::nullopt;
    if (!sale && (named || !sales.left.empty()))
        return {sales.left, std::string("card_reversal_not_one_sale"), std::nullopt};
    return {sales.left, std::nullopt, sale};
}

// Adds up the gift card, package and voucher lines of the ticket; a single one is enough to rule
// out a reopen. `?1` lets one bound id serve all three counts.
bool ReversalPlanner::reopenNotSupported(std::int64_t ticketId) {
    return revplanInt(db_,
                      "SELECT (SELECT COUNT(*) FROM ticket_gift_cards WHERE ticket_id = ?1) + "
                      "(SELECT COUNT(*) FROM ticket_packages WHERE ticket_id = ?1) + "
                      "(SELECT COUNT(*) FROM ticket_vouchers WHERE ticket_id = ?1)",
                      {ticketId}) > 0;
}

// What the card tender took less what went back on it. On a deposit ticket earlier payouts may
// have used up the card's money under another method, so the capacity is also checked against the
// room left in the cash slots.
ReopenCardCapacity ReversalPlanner::reopenCardCapacity(std::int64_t ticketId) {
    std::optional<TenderCapacity> tender;
    for (const auto& c : cashLikeCapacitiesFor(db_, ticketId))
        if (c.method == "credit_card")
            tender = c;
    const Money capacity = tender ? tender->tendered - tender->refunded : Money();
    if (capacity.isPositive() && ticketTookOnlineDeposit(db_, ticketId)) {
        Money slotRoom;
        for (const auto& c : reversalCashLikeCapacitiesFor(db_, ticketId))
            if (c.method == "cash")
                slotRoom += c.remaining();
        // With a card tender of 80.00, a deposit of 20.00 and 30.00 already paid out in cash, the
        // slots have 70.00 left, less than 79.99, so the card counts as paid out. After a payout
        // of 20.00 the room is 80.00 and the reopen can go on.
        if (tender->refunded.isPositive() || slotRoom < capacity - kOneCent)
            return {Money(), true, tender};
    }
    return {capacity, false, tender};
}

// The first check that fails gives the refusal, so the order decides which reason is reported when
// several apply. The card capacity comes last because it needs the most reads, and its tender is
// passed on to `reopenCardTarget`.
ReopenGuards ReversalPlanner::reopenGuards(std::int64_t ticketId, const db::Ticket& ticket) {
    if (ticket.status != "completed")
        return {Money(), std::string("ticket_not_completed"), std::nullopt};
    // The forfeit is tied to the booking, so it is reached through the appointment's cloud booking
    // id; a ticket without an appointment skips this check.
    if (ticket.appointmentId &&
        revplanInt(db_,
                   "SELECT COUNT(*) FROM deposit_forfeits f JOIN appointments a ON a.cloud_booking_id = "
                   "f.cloud_booking_id WHERE a.id = ? AND f.kind = 'surplus'",
                   {*ticket.appointmentId}) > 0)
        return {Money(), std::string("deposit_surplus_booked"), std::nullopt};
    if (depositRefundProofPending(db_, ticketId))
        return {Money(), std::string("deposit_refund_in_progress"), std::nullopt};
    if (reopenNotSupported(ticketId))
        return {Money(), std::string("reopen_not_supported"), std::nullopt};
    const ReopenCardCapacity card = reopenCardCapacity(ticketId);
    if (card.paidOut)
        return {Money(), std::string("reopen_card_paid_out"), std::nullopt};
    if (card.capacity.isPositive())
        return {card.capacity, std::nullopt, card.tender};
    return {Money(), std::string("no_card_payment"), std::nullopt};
}

// Picks the sale a reopen reverses and the amount for it. Without any recorded sale and without a
// named number, the whole capacity goes back with no sale attached.
ReopenCardTarget ReversalPlanner::reopenCardTarget(std::int64_t ticketId, Money capacity,
                                                   const std::optional<TenderCapacity>& tender,
                                                   const std::optional<std::string>& named) {
    const TicketCardSales sales = ticketCardSales(db_, ticketId);
    std::optional<std::string> number = named;
    // A single sale with money left needs no naming; with several left and none named, the amount
    // stays zero and `cardReversalTarget` refuses.
    if (!number && sales.left.size() == 1)
        number = sales.left.front().merchantOrderNo;
    Money amount;
    for (const auto& s : sales.left)
        if (number && s.merchantOrderNo == *number)
            amount = min(s.amount, capacity);
    std::optional<pricing::CardSaleLeft> sale;
    if (!sales.left.empty() || named) {
        const CardReversalTarget target = cardReversalTarget(ticketId, amount, number);
        if (target.refusal)
            return {Money(), sales.left, target.refusal, std::nullopt, std::nullopt};
        sale = target.sale;
    }
    if (!sale)
        return {capacity, sales.left, std::nullopt, std::nullopt, tender};
    std::optional<TenderCapacity> chosen = tender;
    // With several sales the ticket's card tender adds up more than the chosen one, so it is
    // replaced by the figures of that sale's own payment. If the payment is not linked or not
    // found, the ticket's tender stays.
    if (sales.all.size() > 1 && sale->paymentId) {
        if (const auto p = db_.payments().selectOne(db::Where("id = ?", {*sale->paymentId})))
            chosen = TenderCapacity{"credit_card", std::nullopt, p->amount + p->adjustment,
                                    p->amount, Money()};
    }
    return {amount, sales.left, std::nullopt, sale, chosen};
}

// Throws instead of returning a refusal, so a caller must be ready for `RefundConflictException`.
// A missing or empty number and a number without a sale row pass without a check.
void ReversalPlanner::assertOrigCardSaleUnsettled(const std::optional<std::string>& merchantOrderNo) {
    if (!merchantOrderNo || merchantOrderNo->empty())
        return;
    const auto row = db_.cardTransactions().selectOne(
        db::Where("merchant_order_no = ? AND trans_type = 'sale'", {*merchantOrderNo}), "ORDER BY id");
    if (row && row->settled)
        throw RefundConflictException("card_already_settled");
}

// All or nothing: one voucher that is not "unused" makes the result zero, even if the others are
// untouched. Otherwise it is price plus tax of them all, at most what the ticket charged as
// packages: vouchers worth 110.00 on a package part of 100.00 give 100.00.
Money ReversalPlanner::voucherVoidRefundable(const db::Ticket& ticket) {
    const auto vouchers = db_.vouchers().select(db::Where("ticket_id = ?", {ticket.id}));
    if (vouchers.empty())
        return Money::zero();
    Money sum;
    for (const auto& v : vouchers) {
        if (v.status != "unused")
            return Money::zero();
        sum += v.price + v.tax;
    }
    return min(sum, ticket.packageSubtotal.value_or(Money()) + ticket.packageTax.value_or(Money()));
}

// Takes the whole package part off the ticket and adds back only what may be returned of it. With
// a total of 200.00, a surcharge of 6.00, packages of 100.00 of which 40.00 are refundable, points
// worth 10.00 and nothing else, the cap is 200 + 6 - 100 - 10 + 40 = 136.00. The second figure is
// that returned part alone.
VoidCap ReversalPlanner::voidCap(const db::Ticket& ticket, const PackageSaleVoid& packageSale) {
    const Money voucherPart = voucherVoidRefundable(ticket);
    const Money packagePart = Money::fromCents(packageSale.refundableCents);
    const Money cap = ticket.total + ticket.surcharge - ticket.cashDiscount -
                      ticket.packageSubtotal.value_or(Money()) - ticket.packageTax.value_or(Money()) -
                      ticket.pointsValue.value_or(Money()) + voucherPart + packagePart +
                      exchangeCollectedTotal(db_, ticket.id);
    return {cap, voucherPart + packagePart};
}

// Adds up what the tenders can still take back, then takes off returns that no capacity has
// counted. A ticket paid with 100.00 by card that gave back 30.00 in cash has no cash capacity to
// hold that return; without the deduction the result would be 100.00 instead of 70.00.
Money ReversalPlanner::remainingTenderCapacity(std::int64_t ticketId) {
    const auto cashLike = reversalCashLikeCapacitiesFor(db_, ticketId);
    Money total;
    std::set<std::string> methods;
    for (const auto& c : cashLike) {
        total += c.remaining();
        methods.insert(c.method);
    }
    for (const auto& c : storedValueCapacitiesFor(db_, ticketId))
        total += c.remaining();
    const bool deposit = ticketTookOnlineDeposit(db_, ticketId);
    Money unmatched;
    for (const auto& p : db_.payments().select(db::Where("ticket_id = ? AND amount < 0", {ticketId}))) {
        // Returns on a method with a capacity are already in its `refunded` figure and must not be
        // taken off twice.
        if (isNonCashLikeMethod(p.method) || methods.count(p.method))
            continue;
        // On a deposit ticket the cash slots have absorbed these returns already. Store credit is
        // outside the slots, so its unmatched returns still count.
        if (deposit && p.method != "store_credit")
            continue;
        unmatched -= p.amount + p.adjustment;
    }
    return max(Money(), total - unmatched);
}

// Late means that the session the sale belongs to has been closed.
bool ReversalPlanner::isLateVoid(std::int64_t ticketId) {
    return isSessionClosed(db_, saleSessionIdFor(db_, ticketId));
}

bool ReversalPlanner::serviceAlreadyRefunded(std::int64_t ticketId, std::int64_t serviceLineId) {
    return revplanInt(db_,
                      "SELECT COUNT(*) FROM refund_lines l JOIN refunds r ON r.id = l.refund_id "
                      "WHERE r.order_id = ? AND l.source_type = 'service' AND l.source_id = ?",
                      {ticketId, serviceLineId}) > 0;
}

// Reads a fresh snapshot; a caller that already holds the facts should use the other overload to
// avoid a second read.
std::vector<RefundRequestLine> ReversalPlanner::allRefundableLines(std::int64_t ticketId) {
    return allRefundableLines(refundLineFacts(db_, ticketId));
}

// Lists services not yet refunded, as one unit each, and products with the units still out: 5 sold
// with 2 gone back gives 3. Products with nothing left are omitted, so the result may be empty.
std::vector<RefundRequestLine> ReversalPlanner::allRefundableLines(const RefundLineFacts& facts) const {
    std::vector<RefundRequestLine> out;
    for (const auto& s : facts.services)
        if (!facts.returns.serviceRefunded(s.id))
            out.push_back({"service", s.id, 1.0});
    for (const auto& p : facts.products) {
        const std::int64_t left = p.quantity - facts.returns.unitsGoneBack(p.id);
        if (left > 0)
            out.push_back({"product", p.id, static_cast<double>(left)});
    }
    return out;
}

// Turns request quantities into whole units, one key per line in the same order. A missing
// quantity is 1, 2.7 becomes 2, and a value out of range becomes 0, which `refundLinesRefusal`
// rejects for a product. Both the check and the pricing use this conversion, so they see the same
// units.
std::vector<RefundLineKey> ReversalPlanner::refundLineKeys(const std::vector<RefundRequestLine>& lines) {
    std::vector<RefundLineKey> keys;
    keys.reserve(lines.size());
    for (const auto& l : lines) {
        const double q = l.quantity.value_or(1.0);
        // A quantity that is no finite whole number in range never names units of a line.
        const std::int64_t units = std::isfinite(q) && q >= -2147483648.0 && q <= 2147483647.0
                                       ? static_cast<std::int64_t>(std::trunc(q))
                                       : 0;
        keys.push_back({units, l.sourceId, l.sourceType});
    }
    return keys;
}

std::optional<std::string> ReversalPlanner::refundLinesRefusal(std::int64_t ticketId,
                                                               const std::vector<RefundLineKey>& keys) {
    return refundLinesRefusal(refundLineFacts(db_, ticketId), keys);
}

// Walks the lines in request order and returns the first refusal. A source type other than
// "service" is looked up as a product. Services are refunded whole, so their quantity is not
// looked at, and naming one twice is an over-refund.
std::optional<std::string> ReversalPlanner::refundLinesRefusal(const RefundLineFacts& facts,
                                                               const std::vector<RefundLineKey>& keys) const {
    std::set<std::int64_t> services;
    std::map<std::int64_t, std::int64_t> unitsEarlier;
    for (const auto& k : keys) {
        if (k.sourceType == "service") {
            if (!facts.service(k.sourceId))
                return "invalid_line";
            if (!services.insert(k.sourceId).second || facts.returns.serviceRefunded(k.sourceId))
                return "over_refund";
            continue;
        }
        const db::TicketProduct* line = facts.product(k.sourceId);
        if (!line || k.quantity < 1)
            return "invalid_line";
        // Counts units named earlier in this request too. With 3 sold and 1 gone back, two entries
        // of one unit reach 2 and 3 and pass; a third reaches 4 and is refused.
        const std::int64_t wanted = unitsEarlier[k.sourceId] + facts.returns.unitsGoneBack(k.sourceId) + k.quantity;
        if (line->quantity < wanted)
            return "over_refund";
        unitsEarlier[k.sourceId] += k.quantity;
    }
    return std::nullopt;
}

bool ReversalPlanner::coversAllRefundableLines(std::int64_t ticketId, const std::vector<RefundRequestLine>& lines) {
    return coversAllRefundableLines(refundLineFacts(db_, ticketId), lines);
}

// Starts from what is still refundable, so it is also true when nothing is left. A service counts
// as covered once it is named, a product only by an entry with at least the units left.
bool ReversalPlanner::coversAllRefundableLines(const RefundLineFacts& facts,
                                               const std::vector<RefundRequestLine>& lines) const {
    for (const auto& r : allRefundableLines(facts)) {
        bool matched = false;
        for (const auto& l : lines) {
            if (l.sourceType != r.sourceType || l.sourceId != r.sourceId)
                continue;
            if (r.sourceType != "product" || l.quantity.value_or(1.0) >= r.quantity.value_or(1.0))
                matched = true;
        }
        if (!matched)
            return false;
    }
    return true;
}

std::optional<Money> ReversalPlanner::lineRefundTotal(std::int64_t ticketId, const db::Ticket& ticket,
                                                       const std::vector<RefundRequestLine>& lines) {
    return lineRefundTotal(refundLineFacts(db_, ticketId), ticket, lines);
}

// Prices the lines from the snapshot but hydrates the ticket for its current totals, so it still
// reads the database. An unknown line gives no total. Limits on units are not checked here;
// `refundFigure` runs `refundLinesRefusal` first.
std::optional<Money> ReversalPlanner::lineRefundTotal(const RefundLineFacts& facts, const db::Ticket& ticket,
                                                       const std::vector<RefundRequestLine>& lines) {
    std::vector<pricing::RefundProductLine> products;
    std::vector<pricing::RefundServiceLine> services;
    std::map<std::int64_t, std::int64_t> unitsEarlier;
    const LineDiscountShares shares = facts.discountShares(ticket.discountAmount);
    for (const auto& l : lines) {
        if (l.sourceType == "service") {
            const db::TicketService* s = facts.service(l.sourceId);
            if (!s)
                return std::nullopt;
            services.push_back({shares.serviceShare(s->id), s->price, s->tax});
            continue;
        }
        const db::TicketProduct* p = facts.product(l.sourceId);
        if (!p)
            return std::nullopt;
        const std::int64_t units = refundLineKeys({l}).front().quantity;
        // Earlier entries for the same product count as gone back, so two entries of one unit are
        // priced as its first and second unit and not both as the first.
        const std::int64_t prior = unitsEarlier[p->id] + facts.returns.unitsGoneBack(p->id);
        products.push_back({shares.productShare(p->id), p->quantity, prior, units, p->tax, p->price});
        unitsEarlier[p->id] += units;
    }
    const HydratedTicket h = hydrateTicket(db_, ticket);
    const EffectiveTotals basis = currentEffectiveTotals(h);
    return pricing::refundLineMoney(products, services, basis.adjustableBase,
                                    ticket.subtotal + ticket.productsSubtotal.value_or(Money()),
                                    basis.cashDiscount, basis.surcharge, ticket.tax)
        .total;
}

std::optional<Money> ReversalPlanner::promotedAmountRefundTotal(std::int64_t ticketId, const db::Ticket& ticket,
                                                                Money amount) {
    if (!amount.isPositive())
        return std::nullopt;
    const RefundLineFacts facts = refundLineFacts(db_, ticketId);
    const auto lines = allRefundableLines(facts);
    if (lines.empty())
        return std::nullopt;
    const auto total = lineRefundTotal(facts, ticket, lines);
    if (total && amount >= *total - kOneCent)
        return total;
    return std::nullopt;
}

// Gives the amount to refund and the lines it rests on. A request without lines stays a plain
// amount unless it is promoted to all refundable lines; from there both kinds take the same
// checks. The snapshot is returned with a line figure so that a later step can reuse it instead of
// reading again.
RefundFigure ReversalPlanner::refundFigure(std::int64_t ticketId, const db::Ticket& ticket,
                                           const std::optional<std::vector<RefundRequestLine>>& requested,
                                           Money amount, Money remainingCap) {
    std::optional<std::vector<RefundRequestLine>> lines = requested;
    bool promoted = false;
    // The total serves only as a yes or no here; the figure is computed again from the lines
    // below.
    if (!lines && promotedAmountRefundTotal(ticketId, ticket, amount)) {
        lines = allRefundableLines(ticketId);
        promoted = true;
    }
    if (!lines)
        return {amount, false, std::nullopt, false, std::nullopt, nullptr};
    auto read = std::make_shared<const RefundLineFacts>(refundLineFacts(db_, ticketId));
    const RefundLineFacts& facts = *read;
    if (auto refusal = refundLinesRefusal(facts, refundLineKeys(*lines)))
        return {Money(), false, std::nullopt, false, refusal, nullptr};
    const bool covers = coversAllRefundableLines(facts, *lines);
    const auto total = lineRefundTotal(facts, ticket, *lines);
    if (!total)
        return {Money(), false, std::nullopt, false, std::string("invalid_line"), nullptr};
    Money figure = *total;
    // Applies only to lines the request named itself and only when they cover everything left; a
    // promoted amount keeps its line total as it is.
    if (!promoted && covers)
        figure = pricing::absorbRefundRemainder(figure, remainingCap);
    return {figure, covers, lines, promoted, std::nullopt, std::move(read)};
}

// Chooses the code for a refund above the cap. If the vouchers on the ticket explain less than its
// package subtotal, other packages are part of it: 100.00 of packages with 40.00 of vouchers gives
// "package_refund_via_admin", with 100.00 of vouchers it gives "over_refund".
std::string ReversalPlanner::overCapRefusal(const db::Ticket& ticket) {
    const std::int64_t packageCents = ticket.packageSubtotal.value_or(Money()).cents();
    Money vouchers;
    for (const auto& line : db_.ticketVouchers().select(db::Where("ticket_id = ?", {ticket.id})))
        vouchers += line.price;
    const std::int64_t voucherCents = vouchers.cents();
    return packageCents >= 1 && voucherCents < packageCents ? "package_refund_via_admin" : "over_refund";
}

// Runs the checks of the requested kind and builds the plan without writing anything. An unknown
// or missing kind is refused with "bad_kind".
ReversalPlanResult ReversalPlanner::reversalPlanFor(std::int64_t ticketId, const db::Ticket& ticket,
                                                    const JsonBody& body) {
    const std::string kind = body.optionalText("kind").value_or("");
    // Looked up first, but its refusal is reported only after the checks of the kind have passed,
    // so a ticket that cannot be reversed gives that reason first.
    const RequestCardSale cardSale = previewCardSale(ticketId, body);
    const auto namedNumber = [&]() -> std::optional<std::string> {
        return cardSale.row ? std::optional(cardSale.row->merchantOrderNo) : std::nullopt;
    };

    if (kind == "reopen") {
        const ReopenGuards guards = reopenGuards(ticketId, ticket);
        if (guards.refusal)
            return revplanRefused(refundConflictResponse(*guards.refusal));
        if (cardSale.refusal)
            return revplanRefused(*cardSale.refusal);
        const ReopenCardTarget target = reopenCardTarget(ticketId, guards.capacity, guards.tender, namedNumber());
        if (target.refusal)
            return revplanRefused(refundConflictResponse(*target.refusal));
        if (cardSale.row)
            assertOrigCardSaleUnsettled(cardSale.row->merchantOrderNo);
        // A reopen skips `planTicketReversal`: the whole amount goes to the card as a single
        // allocation.
        TicketReversalPlan plan{
            {RefundAllocation{"credit_card", target.capacity, std::nullopt, false}}, false};
        return {ReversalCard{target.left, target.sale}, plan, std::nullopt, std::nullopt};
    }

    Money amount;
    std::optional<RefundFigure> figure;
    if (kind == "void") {
        if (auto refusal = certificateSaleVoidRefusal(db_, ticket))
            return revplanRefused(refundConflictResponse(*refusal));
        const PackageSaleVoid packageSale = assessPackageSaleVoid(db_, ticket);
        if (packageSale.error)
            return revplanRefused(refundConflictResponse(*packageSale.error));
        // A completed ticket returns its void cap less earlier refunds, so 196.00 with 50.00
        // refunded leaves 146.00. In another status the tenders decide, by what they can still
        // take back.
        amount = ticket.status == "completed" ? voidCap(ticket, packageSale).cap - refundedTotal(db_, ticketId)
                                              : remainingTenderCapacity(ticketId);
        // Earlier refunds can exceed the cap, and a negative amount must not reach the allocation.
        amount = max(Money::zero(), amount);
    } else if (kind == "refund") {
        const Money cap = refundCap(db_, ticketId, ticket);
        const Money refunded = refundedTotal(db_, ticketId);
        const auto lines = readRefundRequestLines(body);
        const Money requested = body.optionalMoney("amount").value_or(Money::zero());
        const std::string overCap = overCapRefusal(ticket);
        // A refund to store credit touches no tender, so the plan stays empty and no card sale is
        // looked for. A refused figure is left out of the reply instead of turning it into a
        // refusal.
        if (body.optionalText("target") == std::optional<std::string>("store_credit")) {
            RefundFigure f = refundFigure(ticketId, ticket, lines, requested, cap - refunded);
            ReversalPlanResult r;
            r.plan = TicketReversalPlan{};
            if (!f.refusal)
                r.refund = f;
            return r;
        }
        // A plain amount is held against the cap before it can be promoted to lines, because
        // promotion could lower it to the line total: 120.00 typed against lines worth 100.00
        // would otherwise pass a cap of 100.00.
        if (!lines && refunded + requested > cap)
            return revplanRefused(refundConflictResponse(overCap));
        figure = refundFigure(ticketId, ticket, lines, requested, cap - refunded);
        if (figure->refusal)
            return revplanRefused(refundConflictResponse(*figure->refusal));
        // Needed besides the earlier check, since a figure built from lines is known only now.
        if (refunded + figure->amount > cap)
            return revplanRefused(refundConflictResponse(overCap));
        amount = figure->amount;
    } else {
        return revplanRefused(refundConflictResponse("bad_kind"));
    }

    const TicketReversalPlan plan =
        planTicketReversal(db_, ticketId, residualRefundMethodFor(db_, ticketId), amount);
    if (cardSale.refusal)
        return revplanRefused(*cardSale.refusal);
    const Money cardAmount = plan.creditCardAmount();
    // The named sale matters only if the plan sends money to the card; a refund that goes back in
    // cash alone ignores it.
    const auto named = cardAmount.isPositive() ? namedNumber() : std::nullopt;
    const CardReversalTarget target = cardReversalTarget(ticketId, cardAmount, named);
    // A refusal stops the request only when it named a sale itself. Otherwise the plan is returned
    // without a chosen sale, together with the sales that still have money left.
    if (cardAmount.isPositive() && cardSale.row && target.refusal)
        return revplanRefused(refundConflictResponse(*target.refusal));
    return {ReversalCard{target.left, target.sale}, plan, figure, std::nullopt};
}

} // namespace glimmerpad::network
