/*
 * Serves the card journal over HTTP: it lists rows with derived figures, sums and closes the open
 * batch, and looks up a ticket's card sale or the latest merchant number. The list and the summary
 * first select their rows and then build one JournalFacts from them, so reversals, tips and other
 * paid legs are looked up in memory while the rows are walked. Totals go through signedAmount,
 * where anything that is not a sale counts negative. The summary and the usual close pick rows
 * with the same openBatch condition, and a close sets the settled flag that takes those rows out
 * of later summaries.
 */
#include "core/reversals/card_transaction_routes.h"

#include "core/database/app_database.h"
#include "core/database/tables/audit_log_table.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/local_time_text.h"
#include "core/network/server/request_values.h"
#include "core/network/server/route_deps.h"
#include "core/pricing/card_range_totals.h"
#include "core/pricing/card_sale_figures.h"
#include "core/sales/card_sale_reversals.h"
#include "core/sales/ticket_hydration.h"
#include "core/staff/staff_records.h"
#include "core/utils/local_times.h"
#include "core/utils/calendar_days.h"
#include "core/utils/json_sink.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>

namespace glimmerpad::network {

namespace {

using ojson = nlohmann::ordered_json;

// An empty optional becomes JSON null, so the key stays in the object and a client can tell "no
// value" from a field it does not know.
template <class T>
ojson journalValue(const std::optional<T>& v) {
    return v ? ojson(*v) : ojson();
}

// The stored columns of one row, without the derived figures that writeJournalRow adds: tipAmount
// here is the row's own tip and stays null even where the ticket has one.
ojson cardSaleJson(const db::CardTransaction& row) {
    ojson o = ojson::object();
    o["id"] = row.id;
    o["createdAt"] = isoLocalText(row.createdAt);
    o["amount"] = row.amount;
    o["tipAmount"] = journalValue(row.tipAmount);
    o["settled"] = row.settled;
    o["batchNo"] = journalValue(row.batchNo);
    o["cardBrand"] = journalValue(row.cardBrand);
    o["cardLast4"] = journalValue(row.cardLast4);
    o["authCode"] = journalValue(row.authCode);
    o["transNo"] = journalValue(row.transNo);
    o["merchantOrderNo"] = row.merchantOrderNo;
    o["refNo"] = journalValue(row.refNo);
    o["responseCode"] = journalValue(row.responseCode);
    o["transStatus"] = journalValue(row.transStatus);
    o["transType"] = row.transType;
    o["payScenario"] = journalValue(row.payScenario);
    o["transport"] = journalValue(row.transport);
    o["terminalIp"] = journalValue(row.terminalIp);
    o["ticketId"] = journalValue(row.ticketId);
    o["origMerchantOrderNo"] = journalValue(row.origMerchantOrderNo);
    o["paymentId"] = journalValue(row.paymentId);
    return o;
}

// A sale adds its amount to a batch; a void or refund takes its amount off.
Money signedAmount(const db::CardTransaction& row) {
    // A sale of 80.00 and a refund of 30.00 sum to 50.00. The test is for "sale" alone, so a row
    // of any other type is subtracted.
    return row.transType == "sale" ? row.amount : -row.amount;
}

// What the journal's derived figures need of the rows' tickets and sales, read in a fixed number of
// set queries whatever the number of rows.
// What a journal row shows of its ticket.
struct JournalTicket {
    std::optional<std::int64_t> orderNumber;
    Money tip;
    bool depositRefundUnderWay = false; // of the ticket's appointment
};

// An integer column as the typed rows read it: a real cut toward zero; NULL (or a text) none.
std::optional<std::int64_t> journalInteger(const db::SqlValue& value) {
    if (const auto* n = std::get_if<std::int64_t>(&value))
        return *n;
    if (const auto* d = std::get_if<double>(&value))
        return static_cast<std::int64_t>(*d);
    return std::nullopt;
}

// Lookup tables for one set of rows, filled once by of() and then read by the const methods below.
// A missing entry is a normal answer: no reversal, no known ticket, or no other paid leg.
struct JournalFacts {
    std::map<std::int64_t, JournalTicket> tickets;
    // Keyed by the sale's merchant order number, since that is how a void or refund names the sale
    // it reverses.
    std::map<std::string, pricing::CardReversal> reversals;
    std::map<std::int64_t, bool> otherPaidLeg;   // by sale row id

    // The rows must be the full set that will be shown, because a sale left out here later looks
    // unreversed. Without an underWay function, as in the unsettled summary, depositRefundUnderWay
    // stays false for every ticket.
    static JournalFacts of(db::AppDatabase& db, const std::vector<db::CardTransaction>& rows,
                           const CardJournalServices::RefundsUnderWay& underWay = {}) {
        JournalFacts facts;
        std::set<std::int64_t> ticketIds;
        std::vector<std::string> saleOrders;
        for (const auto& row : rows) {
            // The set folds rows of the same ticket together, so a ticket paid by two cards is
            // asked for once. A sale without a merchant order number is skipped, as no reversal
            // could be matched to it.
            if (row.ticketId)
                ticketIds.insert(*row.ticketId);
            if (row.transType == "sale" && !row.merchantOrderNo.empty())
                saleOrders.push_back(row.merchantOrderNo);
        }
        // This comes before the early return below because reversals depend on order numbers, not
        // on tickets: a sale without a ticket can still have been refunded.
        facts.reversals = sales::reversalsBySale(db, saleOrders);
        if (ticketIds.empty())
            return facts;
        // Only the columns the rows show: a journal reads thousands of tickets and payments, and whole
        // rows of them cost more than the rest of its reads.
        const std::vector<std::int64_t> ids(ticketIds.begin(), ticketIds.end());
        const db::Where ofTickets = inIds("id", ids);
        std::map<std::int64_t, std::int64_t> appointmentOf;
        for (const auto& row : db.select("SELECT id, order_number, tip, appointment_id FROM tickets" + ofTickets.clause(),
                                         ofTickets.binds()))
            if (const auto id = journalInteger(row.at(0))) {
                // A ticket without a readable tip gets zero here, so a sale that falls back to the
                // ticket's tip shows 0 instead of none.
                facts.tickets.emplace(*id, JournalTicket{journalInteger(row.at(1)), db::moneyOf(row.at(2)).value_or(Money())});
                if (const auto appointment = journalInteger(row.at(3)))
                    appointmentOf[*id] = *appointment;
            }
        // One read for the whole page: the appointments whose deposit refund is under way.
        if (underWay && !appointmentOf.empty()) {
            std::vector<std::int64_t> appointments;
            for (const auto& [ticket, appointment] : appointmentOf)
                appointments.push_back(appointment);
            const std::set<std::int64_t> blocked = underWay(db, appointments);
            // Several tickets may share an appointment, so the blocked set is mapped back over the
            // tickets. The index operator adds no entry here: appointmentOf holds only ids already
            // placed in facts.tickets.
            for (const auto& [ticket, appointment] : appointmentOf)
                if (blocked.count(appointment))
                    facts.tickets[ticket].depositRefundUnderWay = true;
        }
        // Payments are grouped by ticket first, so that each sale can be compared with all legs of
        // its bill. The leg's id lets the sale's own payment be told apart from the others.
        std::map<std::int64_t, std::vector<pricing::PaymentLeg>> legs;
        const db::Where ofPayments = inIds("ticket_id", ids);
        for (const auto& row : db.select("SELECT ticket_id, amount, id FROM payments" + ofPayments.clause(),
                                         ofPayments.binds()))
            if (const auto ticket = journalInteger(row.at(0)))
                legs[*ticket].push_back({db::moneyOf(row.at(1)).value_or(Money()), journalInteger(row.at(2)).value_or(0)});
        // A sale whose ticket has no payment rows is judged against an empty list, which the index
        // operator creates. Sales without a ticket get no entry, and hasOtherPaidLeg answers false
        // for them.
        for (const auto& row : rows)
            if (row.transType == "sale" && row.ticketId)
                facts.otherPaidLeg[row.id] = pricing::cardSaleHasOtherPaidLeg(legs[*row.ticketId], row.paymentId);
        return facts;
    }

    // None for a void or refund, even if its order number happens to be in the map, so a reversal
    // is never shown as reversed itself.
    std::optional<pricing::CardReversal> reversalOf(const db::CardTransaction& row) const {
        if (row.transType != "sale")
            return std::nullopt;
        const auto found = reversals.find(row.merchantOrderNo);
        return found == reversals.end() ? std::nullopt : std::optional<pricing::CardReversal>(found->second);
    }
    bool hasOtherPaidLeg(const db::CardTransaction& row) const {
        const auto found = otherPaidLeg.find(row.id);
        return found != otherPaidLeg.end() && found->second;
    }
    // A sale's own tip, else the ticket's whole tip unless another leg paid part of the bill; a void
    // or refund's tip, else 0.
    std::optional<Money> effectiveTip(const db::CardTransaction& row) const {
        if (row.transType != "sale")
            return row.tipAmount.value_or(Money());
        // A recorded tip of 0.00 is still a recorded tip and is returned as it is; the ticket's
        // tip is used only when the sale has no value at all.
        if (row.tipAmount)
            return row.tipAmount;
        // With a ticket tip of 10.00 and a single card sale, the sale shows 10.00. If cash paid
        // part of the same bill, the share of the tip on the card is unknown, so the answer is
        // none and not a guess of 10.00.
        if (hasOtherPaidLeg(row) || !row.ticketId)
            return std::nullopt;
        const auto ticket = tickets.find(*row.ticketId);
        return ticket == tickets.end() ? std::nullopt : std::optional<Money>(ticket->second.tip);
    }
    // False when nothing went back. Otherwise the kind of reversal is weighed together with both
    // amounts, so a partial refund and a void can be told apart by the pricing rule.
    bool fullyReversed(const db::CardTransaction& row) const {
        const auto reversal = reversalOf(row);
        return reversal && pricing::cardSaleFullyReversed(reversal->kind, row.transType, row.amount, reversal->amount);
    }
};

// A date or a date-time of the query, local time; 400 naming the parameter when it does not parse.
std::optional<QDateTime> queryInstant(const HttpRequest& request, const std::string& name) {
    const auto text = queryValue(request, name);
    // Absent and empty are alike: that end of the range stays open. A date without a time stands
    // for the start of that local day.
    if (!text || text->empty())
        return std::nullopt;
    const QString value = QString::fromStdString(*text);
    QDateTime at = QDateTime::fromString(value, Qt::ISODateWithMs);
    if (!at.isValid()) {
        const QDate day = QDate::fromString(value, Qt::ISODate);
        if (day.isValid())
            at = day.startOfDay();
    }
    if (!at.isValid())
        throw HttpError(400, "invalid_query", ojson{{"field", name}});
    return at;
}

// One journal row with its derived figures, written into a reply of thousands of rows.
void writeJournalRow(utils::JsonTextSink& w, const db::CardTransaction& row, const JournalFacts& facts,
                     const std::map<std::string, db::DateTime>& saleTimes) {
    const auto reversal = facts.reversalOf(row);
    const auto tip = facts.effectiveTip(row);
    const bool sale = row.transType == "sale";
    std::optional<std::int64_t> orderNumber;
    if (row.ticketId)
        if (const auto ticket = facts.tickets.find(*row.ticketId); ticket != facts.tickets.end())
            orderNumber = ticket->second.orderNumber;
    // Filled for a void or refund whose sale is among the listed rows; list() fetches such sales
    // beforehand so that this lookup can find them.
    std::optional<std::string> origSaleCreatedAt;
    if (row.origMerchantOrderNo)
        if (const auto found = saleTimes.find(*row.origMerchantOrderNo); found != saleTimes.end())
            origSaleCreatedAt = isoLocalText(found->second);
    w.beginObject();
    w.member("id", row.id);
    w.member("createdAt", isoLocalText(row.createdAt));
    w.member("amount", row.amount);
    w.member("tipAmount", row.tipAmount);
    w.member("settled", row.settled);
    w.member("batchNo", row.batchNo);
    w.member("cardBrand", row.cardBrand);
    w.member("cardLast4", row.cardLast4);
    w.member("authCode", row.authCode);
    w.member("transNo", row.transNo);
    w.member("merchantOrderNo", row.merchantOrderNo);
    w.member("refNo", row.refNo);
    w.member("responseCode", row.responseCode);
    w.member("transStatus", row.transStatus);
    w.member("transType", row.transType);
    w.member("payScenario", row.payScenario);
    w.member("transport", row.transport);
    w.member("terminalIp", row.terminalIp);
    w.member("ticketId", row.ticketId);
    w.member("orderNumber", orderNumber);
    w.member("paymentId", row.paymentId);
    // An unreversed sale, and any void or refund, writes a zero amount with a null kind, so the
    // kind is what tells whether something went back.
    w.member("reversedAmount", reversal ? reversal->amount : Money());
    w.member("reversalKind", reversal ? std::optional<std::string>(reversal->kind) : std::nullopt);
    w.member("effectiveTip", tip);
    // The tip passed on may be none, when it cannot be attributed to this card; cardRowBaseAmount
    // has to deal with that case as well as with a known tip.
    w.member("baseAmount", pricing::cardRowBaseAmount(tip, row.amount));
    w.member("fullyReversed", facts.fullyReversed(row));
    w.member("origSaleCreatedAt", origSaleCreatedAt);
    // A sale with its own tip stays adjustable on a split bill, since the figure to change is
    // known. Without one, another paid leg makes it false for the same reason that effectiveTip is
    // none.
    w.member("tipAdjustable", sale && (row.tipAmount || !facts.hasOtherPaidLeg(row)));
    // Kept apart from tipAdjustable: a row can be adjustable by its legs and still be blocked by
    // the appointment's deposit refund, so a client has to look at both.
    bool tipBlocked = false;
    if (sale && row.ticketId)
        if (const auto ticket = facts.tickets.find(*row.ticketId); ticket != facts.tickets.end())
            tipBlocked = ticket->second.depositRefundUnderWay;
    w.member("tipBlockedByDepositRefund", tipBlocked);
    w.endObject();
}

// The unsettled rows of a terminal and those without a terminal address; every unsettled row when no
// terminal is named.
db::Where openBatch(const std::optional<std::string>& terminalIp) {
    if (!terminalIp)
        return db::Where("settled = 0");
    // A row without a terminal address cannot be assigned, so it matches whichever terminal is
    // named and shows up in each terminal's summary until one close settles it.
    return db::Where("settled = 0 AND (terminal_ip IS NULL OR terminal_ip = ?)", {*terminalIp});
}

} // namespace

// The database and the token service are kept as references, so both pointers in deps must be set
// and their objects must outlive this handler. A missing clock falls back to the system clock.
CardTransactionHandler::CardTransactionHandler(const RouteDeps& deps, CardJournalServices services)
    : db_(*deps.database), tokens_(*deps.actionTokens), clock_(deps.clock ? deps.clock : systemClock()),
      services_(std::move(services)) {}

// The route lambdas capture this, so the handler must stay alive and in place for as long as the
// router can call them. Handlers run inside guarded, which is where a thrown HttpError arrives.
void CardTransactionHandler::mount(Router& router) {
    router.get("/api/card-transactions", [this](HttpRequest& q) { return guarded(q, [&] { return list(q); }); });
    router.get("/api/card-transactions/unsettled-summary",
               [this](HttpRequest& q) { return guarded(q, [&] { return unsettledSummary(q); }); });
    router.post("/api/card-transactions/close-batch",
                [this](HttpRequest& q) { return guarded(q, [&] { return closeBatch(q); }); });
    router.get("/api/card-transactions/merchant-no",
               [this](HttpRequest& q) { return guarded(q, [&] { return merchantNo(q); }); });
    router.get("/api/tickets/<id>/card-transaction",
               [this](HttpRequest& q) { return guarded(q, [&] { return saleForTicket(q); }); });
}

// Condition text and binds grow side by side, and the placeholders are positional: a new filter
// must append its values in the same order as its question marks.
HttpResponse CardTransactionHandler::list(HttpRequest& request) {
    requirePermission(request, Permission::accessCCtransaction, tokens_);
    const auto from = queryInstant(request, "from");
    const auto to = queryInstant(request, "to");
    std::string condition = "1 = 1";
    std::vector<db::SqlValue> binds;
    if (from) {
        condition += " AND created_at >= ?";
        binds.emplace_back(toDbTime(*from).storedSeconds());
    }
    if (to) {
        condition += " AND created_at < ?";
        // The upper bound is exclusive and one calendar day later, so from and to both on 1 March
        // cover that whole day: from 1 March 00:00 up to, but not including, 2 March 00:00. A
        // calendar day is added, not 24 hours, because a day with a clock change is shorter or
        // longer.
        binds.emplace_back(toDbTime(utils::addCalendarDays(*to, 1)).storedSeconds());
    }
    if (queryValue(request, "unsettled") == std::optional<std::string>("true"))
        condition += " AND settled = 0";
    const std::string q = QString::fromStdString(queryValue(request, "q").value_or("")).trimmed().toStdString();
    if (!q.empty()) {
        // The last four digits and the authorization code match anywhere in the text, the two
        // longer numbers from their start. The brackets added below keep these ORs from escaping
        // the date and settled filters.
        std::string search = "card_last4 LIKE ? OR auth_code LIKE ? OR trans_no LIKE ? OR merchant_order_no LIKE ?";
        binds.insert(binds.end(), {"%" + q + "%", "%" + q + "%", q + "%", q + "%"});
        // "#1042" and "1042" both also search order number 1042. Text that is no number adds
        // neither the subquery nor its bind.
        if (const auto order = parseDecimal(q.front() == '#' ? q.substr(1) : q)) {
            search += " OR ticket_id IN (SELECT id FROM tickets WHERE order_number = ?)";
            binds.emplace_back(*order);
        }
        condition += " AND (" + search + ")";
    }
    auto rows = db_.cardTransactions().select(db::Where(condition, binds), "ORDER BY created_at DESC, id DESC");

    // The sales that listed voids and refunds reverse come along, wherever they lie.
    std::set<std::string> listedSales;
    for (const auto& row : rows)
        if (row.transType == "sale")
            listedSales.insert(row.merchantOrderNo);
    std::set<std::string> missing;
    for (const auto& row : rows)
        if (row.transType != "sale" && row.origMerchantOrderNo && !listedSales.count(*row.origMerchantOrderNo))
            missing.insert(*row.origMerchantOrderNo);
    // The added sales count in totalCount and totalAmount too: a refund of 20.00 listed for a sale
    // of 50.00 from an earlier day gives two rows and a total of 30.00.
    if (!missing.empty()) {
        const std::vector<std::string> orders(missing.begin(), missing.end());
        for (auto& sale :
             db_.cardTransactions().select(db::Where("trans_type = 'sale'") && inTexts("merchant_order_no", orders)))
            rows.push_back(std::move(sale));
        // Repeats the order of the first query, newest first and the higher id first on a tie,
        // because the fetched sales were appended at the end.
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a.createdAt != b.createdAt ? a.createdAt > b.createdAt : a.id > b.id;
        });
    }

    // Built after the missing sales have joined the rows, so they get their reversals and tips
    // like the others.
    const JournalFacts facts = JournalFacts::of(db_, rows, services_.depositRefundsUnderWay);
    std::map<std::string, db::DateTime> saleTimes;
    // emplace keeps the first entry, and the rows run newest first, so if two sales share an order
    // number the later sale's time is used.
    for (const auto& row : rows)
        if (row.transType == "sale")
            saleTimes.emplace(row.merchantOrderNo, row.createdAt);
    // A row writes some 700 bytes.
    utils::JsonTextSink w(rows.size() * 768 + 256);
    w.beginObject();
    w.key("transactions");
    w.beginArray();
    Money total;
    for (const auto& row : rows) {
        writeJournalRow(w, row, facts, saleTimes);
        total += signedAmount(row);
    }
    w.endArray();
    w.member("totalCount", rows.size());
    w.member("totalAmount", total);
    // Needs both days, so a reply with an open end carries no rangeSummary key. The amounts go in
    // unsigned with their type beside them, leaving the sign to cardRangeTotals, and each row is
    // placed by its local date.
    if (from && to) {
        std::vector<pricing::CardJournalRow> journal;
        journal.reserve(rows.size());
        const utils::LocalTimes local;
        for (const auto& row : rows)
            journal.push_back({row.amount, local.dateOf(row.createdAt.msSinceEpoch()), row.transType});
        const auto range = pricing::cardRangeTotals(journal, from->date(), to->date());
        w.key("rangeSummary");
        w.beginObject();
        w.member("count", range.count);
        w.member("total", range.total);
        w.member("salesCount", range.salesCount);
        w.member("refundsCount", range.refundsCount);
        w.member("voidsCount", range.voidsCount);
        w.endObject();
    }
    w.endObject();
    return HttpResponse::jsonText(200, w.take());
}

HttpResponse CardTransactionHandler::unsettledSummary(HttpRequest& request) {
    requirePermission(request, Permission::accessCCtransaction, tokens_);
    const auto rows = db_.cardTransactions().select(openBatch(queryValue(request, "terminalIp")), "ORDER BY id");
    const JournalFacts facts = JournalFacts::of(db_, rows);
    std::vector<std::optional<std::string>> terminals;
    std::map<std::optional<std::string>, std::pair<std::int64_t, Money>> byTerminal;
    Money total;
    Money tips;
    std::int64_t salesCount = 0;
    std::int64_t voidsCount = 0;
    for (const auto& row : rows) {
        // The key is optional, so rows without an address form a group of their own, written with
        // a null terminalIp.
        auto [group, added] = byTerminal.try_emplace(row.terminalIp, 0, Money());
        if (added)
            terminals.push_back(row.terminalIp);
        ++group->second.first;
        group->second.second += signedAmount(row);
        total += signedAmount(row);
        if (row.transType == "sale") {
            ++salesCount;
            // A sale that went back entirely leaves no tip to pay out. One with an unknown share
            // of the ticket's tip adds zero, so tipsTotal can be lower than the tips on the
            // tickets.
            if (!facts.fullyReversed(row))
                tips += facts.effectiveTip(row).value_or(Money());
        } else if (row.transType == "void") {
            ++voidsCount;
        }
    }
    ojson groups = ojson::array();
    for (const auto& terminal : terminals) {
        const auto& [count, sum] = byTerminal.at(terminal);
        ojson g = ojson::object();
        g["terminalIp"] = journalValue(terminal);
        g["count"] = count;
        g["total"] = sum.dollars();
        groups.push_back(std::move(g));
    }
    ojson out = ojson::object();
    out["byTerminal"] = std::move(groups);
    out["count"] = rows.size();
    out["total"] = total.dollars();
    out["salesCount"] = salesCount;
    out["voidsCount"] = voidsCount;
    out["refundsCount"] = static_cast<std::int64_t>(rows.size()) - salesCount - voidsCount;
    out["tipsTotal"] = tips.dollars();
    return HttpResponse::json(200, out);
}

// Marks rows as settled up to a cutoff and answers with what was covered. An empty body counts as
// an empty object, which closes the open rows of all terminals up to now.
HttpResponse CardTransactionHandler::closeBatch(HttpRequest& request) {
    const std::int64_t actor = requirePermission(request, Permission::settleCardBatch, tokens_);
    const JsonBody body = JsonBody::parseObject(request.body.empty() ? std::string("{}") : request.body);
    const QDateTime now = toLocalDateTime(clock_());
    std::string batchNo = body.optionalText("batchNo").value_or("");
    // For a close at 22:15:30 on 1 March 2024 this gives B20240301221530.
    if (batchNo.empty())
        batchNo = "B" + now.toString(QStringLiteral("yyyyMMddHHmmss")).toStdString();
    const std::optional<std::string> terminalIp = body.optionalText("terminalIp");
    // Only a JSON true counts; the text "true" leaves it off, and rows without a terminal address
    // are then included as well.
    const bool onlyTerminal = body.json().contains("onlyTerminal") && body.json().at("onlyTerminal").is_boolean() &&
                              body.json().at("onlyTerminal").get<bool>();
    // The narrow condition below reads *terminalIp, so a missing address must be refused before
    // that point.
    if (onlyTerminal && (!terminalIp || terminalIp->empty()))
        throw HttpError(400, "terminal_ip_required");
    // The screen sends the moment it closed the terminal's batch, or nothing; a text that is no
    // instant would settle rows the terminal never closed.
    db::DateTime cutoff = toDbTime(now);
    if (const auto text = body.optionalText("cutoffAt")) {
        const QDateTime at = QDateTime::fromString(QString::fromStdString(*text), Qt::ISODateWithMs);
        if (!at.isValid())
            body.refuse("cutoffAt");
        cutoff = toDbTime(at);
    }
    db::Where covered = onlyTerminal ? db::Where("settled = 0 AND terminal_ip = ?", {*terminalIp}) : openBatch(terminalIp);
    // The cutoff itself is included. With a cutoff of 22:15:30, a sale stored at 22:15:40 stays
    // open for the next batch.
    covered = covered && db::Where("created_at <= ?", {cutoff.storedSeconds()});

    // Reading and updating share one transaction and one condition, so the count and total in the
    // reply describe the same rows that get settled.
    return db_.transaction([&] {
        const auto rows = db_.cardTransactions().select(covered);
        ojson out = ojson::object();
        // Nothing to close is a success, not an error: no row or audit entry is written, and the
        // null batchNo shows that the number was not used.
        if (rows.empty()) {
            out["count"] = 0;
            out["total"] = 0.0;
            out["batchNo"] = nullptr;
            out["closedByStaffId"] = actor;
            return HttpResponse::json(200, out);
        }
        Money total;
        // Summed from the rows read before the update; afterwards the same condition would no
        // longer find them, as it asks for settled = 0.
        for (const auto& row : rows)
            total += signedAmount(row);
        db::CardTransactionsCompanion change;
        change.settled = true;
        change.batchNo = batchNo;
        db_.cardTransactions().update(change, covered);
        // Audited only for the single-terminal form. The entry hangs on the first covered row's
        // id, which exists because the empty case has already returned.
        if (onlyTerminal) {
            ojson after = ojson::object();
            after["terminalIp"] = *terminalIp;
            after["batchNo"] = batchNo;
            after["count"] = rows.size();
            after["total"] = total.dollars();
            auto audit = db::AuditLogCompanion::insert("cardBatch", rows.front().id, "card_terminal_marked_settled",
                                                       ojson{{"settled", false}}.dump(), after.dump(), toDbTime(now));
            audit.actorStaffId = actor;
            db_.auditLog().insert(audit);
        }
        out["count"] = rows.size();
        out["total"] = total.dollars();
        out["batchNo"] = batchNo;
        out["closedByStaffId"] = actor;
        return HttpResponse::json(200, out);
    });
}

// Takes the newest row that has a number, passing over newer ones without. The reply is 200 with
// null when there is none.
HttpResponse CardTransactionHandler::merchantNo(HttpRequest&) {
    const auto value = db_.selectValue(
        "SELECT merchant_no FROM card_transactions WHERE merchant_no IS NOT NULL AND merchant_no <> '' "
        "ORDER BY created_at DESC, id DESC LIMIT 1");
    const bool found = value && std::holds_alternative<std::string>(*value);
    return HttpResponse::json(200, ojson{{"merchantNo", found ? ojson(std::get<std::string>(*value)) : ojson()}});
}

// Finds the newest sale of a ticket, never its voids or refunds. A ticket paid by two cards has
// two sales, and merchantOrderNo then selects the one to reverse; without it the later sale is
// returned.
HttpResponse CardTransactionHandler::saleForTicket(HttpRequest& request) {
    // The terminal flows read this plain answer for an id that is no whole number.
    const auto ticketId = parseDecimal(request.params.at(0));
    if (!ticketId)
        return HttpResponse::text(400, "bad id");
    const auto orderNo = queryValue(request, "merchantOrderNo");
    const auto rows =
        orderNo ? db_.cardTransactions().select(
                      db::Where("ticket_id = ? AND trans_type = 'sale' AND merchant_order_no = ?", {*ticketId, *orderNo}),
                      "ORDER BY created_at DESC, id DESC LIMIT 1")
                : db_.cardTransactions().select(db::Where("ticket_id = ? AND trans_type = 'sale'", {*ticketId}),
                                                "ORDER BY created_at DESC, id DESC LIMIT 1");
    if (rows.empty())
        return HttpResponse::json(404, ojson{{"error", "no_card_sale"}});
    return HttpResponse::json(200, cardSaleJson(rows.front()));
}

} // namespace glimmerpad::network
