/*
 * Serves the certificate list, the lookup by code, the detail with its history, and the preview
 * and booking of a refund. The list and the detail share one batch read and one writer, so both
 * show a certificate with the same members. Preview and booking each run assessVoucherRefund
 * themselves, and the booking takes no amount from the client. It does its work in one
 * transaction: first the answer to a repeat, then every refusal, then the cash session and the
 * writes. The "refund" entry it leaves is what the list, the detail and a later repeat read to
 * know that the certificate was refunded.
 */
#include "core/stored_value/voucher_routes.h"

#include "core/database/app_database.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/database/tables/voucher_transactions_table.h"
#include "core/database/tables/vouchers_table.h"
#include "core/models/json_read.h"
#include "core/models/permission.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/idempotency_guard.h"
#include "core/network/server/local_time_text.h"
#include "core/network/server/request_values.h"
#include "core/network/server/route_deps.h"
#include "core/reversals/card_reversal_holds.h"
#include "core/reversals/reversal_steps.h"
#include "core/reversals/terminal_refund_check.h"
#include "core/sales/card_sale_reversals.h"
#include "core/sales/idempotent_command.h"
#include "core/sales/ticket_vouchers.h"
#include "core/stored_value/voucher_lines.h"
#include "core/stored_value/voucher_refund.h"
#include "core/utils/calendar_days.h"
#include "core/utils/json_sink.h"
#include "core/utils/voucher_serial.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <stdexcept>

namespace glimmerpad::stored_value {

using network::HttpError;
using network::HttpRequest;
using network::HttpResponse;
using network::Permission;
using ojson = nlohmann::ordered_json;

namespace {

// A value that is not text, such as the NULL of a left join without a match, becomes JSON null.
ojson voucherRouteText(const db::SqlValue& value) {
    return std::holds_alternative<std::string>(value) ? ojson(std::get<std::string>(value)) : ojson(nullptr);
}

ojson voucherRouteInt(const db::SqlValue& value) {
    return std::holds_alternative<std::int64_t>(value) ? ojson(std::get<std::int64_t>(value)) : ojson(nullptr);
}

// "%" + text + "%", its backslashes, percent signs and underscores escaped with a backslash.
std::string voucherRouteLike(const std::string& text) {
    // SQLite's LIKE has no escape character by default, so a query using this pattern must say
    // ESCAPE '\'. The text 50% becomes %50\%%, which finds a literal percent sign.
    std::string out = "%";
    for (const char c : text) {
        if (c == '\\' || c == '%' || c == '_')
            out += '\\';
        out += c;
    }
    return out + "%";
}

// Only an unknown certificate is a 404; the other refusals are conflicts with its present state
// and answer 409.
HttpResponse voucherRouteRefused(const VoucherRefundRefused& refused) {
    return HttpResponse::json(refused.code == "voucher_not_found" ? 404 : 409, refused.toJson());
}

HttpResponse voucherNotFound() {
    return HttpResponse::error(404, "voucher_not_found");
}

// Shows `real`, the whole sum that moves on the tender, with its surcharge or cash discount part
// included.
ojson voucherRouteLegs(const std::vector<VoucherRefundLeg>& legs) {
    ojson out = ojson::array();
    for (const auto& leg : legs)
        out.push_back({{"method", leg.method}, {"amount", leg.real.dollars()}});
    return out;
}

// A "from" or "to" query value: none when absent or empty; 400 "invalid_date" naming it otherwise.
std::optional<QDateTime> voucherRouteDate(const HttpRequest& request, const std::string& name) {
    const auto text = network::queryValue(request, name);
    if (!text || text->empty())
        return std::nullopt;
    const auto parsed = models::parseIsoDateTime(*text);
    if (!parsed)
        throw HttpError(400, "invalid_date", ojson{{"field", name}});
    return parsed;
}

} // namespace

namespace {

// What the list shows of each certificate beside its own row, read for all of them at once.
struct VoucherListFacts {
    // A member stays empty when the row it comes from is absent: an unredeemed certificate has no
    // redeeming ticket, number or customer. The order of the members matters, since
    // readVoucherListFacts fills them by position.
    struct Extra {
        std::optional<std::int64_t> saleNumber, redeemedTicketId, redeemedNumber;
        std::optional<std::string> customerName, sellerName;
    };
    std::unordered_map<std::int64_t, Extra> extras;
    // The value is the ticket's order number, not its id. An entry with an empty value means
    // staged on a ticket without a number; no entry means not staged.
    std::unordered_map<std::int64_t, std::optional<std::int64_t>> staged; // the open ticket staging it
    // Certificates with at least one "refund" entry; the writer shows the mark only when the
    // status is "void" too.
    std::unordered_set<std::int64_t> refunded;
};

// Turns a NULL column into none, which the writer then sends as null.
std::optional<std::int64_t> voucherFactInt(const db::SqlValue& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return *i;
    return std::nullopt;
}

std::optional<std::string> voucherFactText(const db::SqlValue& v) {
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    return std::nullopt;
}

// Gathers the facts in three queries and joins them by certificate id. Where several open lines
// stage the same certificate, emplace keeps the first row, and the rows come in line order, so the
// lowest line wins.
VoucherListFacts readVoucherListFacts(db::AppDatabase& db, const std::vector<db::Voucher>& vouchers) {
    VoucherListFacts f;
    // An empty list needs no query.
    if (vouchers.empty())
        return f;
    // The ids are bound as one JSON array, so the reads stay three however many there are.
    nlohmann::json idList = nlohmann::json::array();
    for (const auto& v : vouchers)
        idList.push_back(v.id);
    // One bind serves all three queries, since each has exactly one placeholder. A query that
    // gains a second one needs its own list.
    const std::vector<db::SqlValue> ids{db::SqlValue(idList.dump())};
    f.extras.reserve(vouchers.size());
    for (const auto& row : db.select(
             "SELECT v.id, st.order_number, rs.ticket_id, rt.order_number, "
             "(SELECT c.name FROM ticket_customers tc JOIN customers c ON c.id = tc.customer_id "
             " WHERE tc.ticket_id = rs.ticket_id ORDER BY tc.id LIMIT 1), sf.name "
             "FROM vouchers v "
             "LEFT JOIN tickets st ON st.id = v.ticket_id "
             "LEFT JOIN ticket_services rs ON rs.id = v.redeemed_ticket_service_id "
             "LEFT JOIN tickets rt ON rt.id = rs.ticket_id "
             "LEFT JOIN staff sf ON sf.id = v.seller_staff_id "
             "WHERE v.id IN (SELECT value FROM json_each(?))",
             ids)) {
        // Columns 1 to 5 must follow the order of Extra's members: sale number, redeeming ticket
        // id, its number, customer, seller.
        f.extras[std::get<std::int64_t>(row.at(0))] =
            VoucherListFacts::Extra{voucherFactInt(row.at(1)), voucherFactInt(row.at(2)), voucherFactInt(row.at(3)),
                                    voucherFactText(row.at(4)), voucherFactText(row.at(5))};
    }
    // The open ticket that stages each unused certificate: its lowest line that never drew it.
    for (const auto& row : db.select(
             "SELECT s.voucher_id, t.order_number FROM ticket_services s JOIN tickets t ON t.id = s.ticket_id "
             "WHERE s.voucher_id IN (SELECT value FROM json_each(?)) AND t.status IN ('waiting', 'in_service', 'ready') "
             "AND NOT EXISTS (SELECT 1 FROM voucher_transactions x WHERE x.ticket_id = s.ticket_id AND "
             "x.type = 'redeem' AND x.ticket_service_id = s.id AND x.voucher_id = s.voucher_id) ORDER BY s.id",
             ids))
        f.staged.emplace(std::get<std::int64_t>(row.at(0)), voucherFactInt(row.at(1)));
    for (const auto& row : db.select("SELECT DISTINCT x.voucher_id FROM voucher_transactions x WHERE x.type = 'refund' "
                                     "AND x.voucher_id IN (SELECT value FROM json_each(?))",
                                     ids))
        f.refunded.insert(std::get<std::int64_t>(row.at(0)));
    return f;
}

// One certificate of the list, on either end of a JSON sink.
template <class Sink> void writeEnrichedVoucher(Sink& w, const db::Voucher& v, const VoucherListFacts& f) {
    // One shared empty record stands in for a certificate without facts, so its members are still
    // written, without a value.
    static const VoucherListFacts::Extra none;
    const auto extra = f.extras.find(v.id);
    const VoucherListFacts::Extra& e = extra == f.extras.end() ? none : extra->second;
    w.beginObject(27);
    writeVoucherMembers(w, v);
    w.member("saleTicketId", v.ticketId);
    w.member("saleTicketNumber", e.saleNumber);
    w.member("redeemedTicketId", e.redeemedTicketId);
    w.member("redeemedTicketNumber", e.redeemedNumber);
    w.member("redeemedCustomerName", e.customerName);
    const auto stagedOn = f.staged.find(v.id);
    w.key("stagedOnTicketNumber");
    // The staging query does not look at the certificate's status, so this test drops a staging
    // line left behind by a certificate that is no longer unused. The key is written either way,
    // with null when nothing stages it.
    if (v.status == "unused" && stagedOn != f.staged.end())
        w.value(stagedOn->second);
    else
        w.value(nullptr);
    w.member("sellerName", e.sellerName);
    // "void" alone does not prove a refund, so the entry is required as well. The member is left
    // out, not sent as false, when either is lacking.
    if (v.status == "void" && f.refunded.count(v.id))
        w.member("refunded", true);
    w.endObject();
}

} // namespace

// Builds the array as a JSON value for callers that go on working with it, as detail does when it
// adds the history.
ojson enrichedVouchers(db::AppDatabase& db, const std::vector<db::Voucher>& vouchers) {
    const VoucherListFacts facts = readVoucherListFacts(db, vouchers);
    utils::JsonDomSink w;
    w.beginArray();
    for (const auto& v : vouchers)
        writeEnrichedVoucher(w, v, facts);
    w.endArray();
    return w.take();
}

// Writes the same array straight to text, so a long list is sent without building a JSON tree
// first.
std::string enrichedVouchersText(db::AppDatabase& db, const std::vector<db::Voucher>& vouchers) {
    const VoucherListFacts facts = readVoucherListFacts(db, vouchers);
    // A certificate writes some 600 bytes.
    utils::JsonTextSink w(vouchers.size() * 640 + 16);
    w.beginArray();
    for (const auto& v : vouchers)
        writeEnrichedVoucher(w, v, facts);
    w.endArray();
    return w.take();
}

// Tells whether the card part of a refund may be held for the amount given; none means it may.
// Each refusal answers 409 here, even "voucher_not_found", which the refund routes answer with
// 404.
std::optional<HttpResponse> certificateRefundHoldRefusal(db::AppDatabase& db, const std::function<bool()>& canWriteSession,
                                                        std::int64_t voucherId, std::optional<Money> amount) {
    const VoucherRefundCheck check = assessVoucherRefund(db, canWriteSession, voucherId);
    if (const auto* refused = std::get_if<VoucherRefundRefused>(&check))
        return HttpResponse::json(409, refused->toJson());
    const Money card = voucherRefundTotalBy(std::get<VoucherRefundAllowed>(check).legs, "credit_card");
    // The amount must equal the card leg to the cent, not the whole refund. With 30.00 on the card
    // and 20.00 in cash only 30.00 passes; 50.00 or no amount is refused.
    if (!amount || *amount != card)
        return HttpResponse::error(409, "card_reversal_amount_mismatch");
    return std::nullopt;
}

// The database and the action tokens are dereferenced at once and must be set. The clock may be
// left out, and the system clock then takes its place.
VoucherHandler::VoucherHandler(const network::RouteDeps& deps, network::SessionSource sessions,
                               std::function<bool()> canWriteSession)
    : db_(*deps.database), tokens_(*deps.actionTokens), logger_(deps.obsLogger),
      clock_(deps.clock ? deps.clock : network::systemClock()), sessions_(std::move(sessions)),
      canWriteSession_(std::move(canWriteSession)) {}

void VoucherHandler::mount(network::Router& router) {
    router.get("/api/vouchers", [this](HttpRequest& q) { return network::guarded(q, [&] { return list(q); }); });
    router.get("/api/vouchers/by-code/<code>",
               [this](HttpRequest& q) { return network::guarded(q, [&] { return byCode(q); }); });
    router.get("/api/vouchers/<id>", [this](HttpRequest& q) { return network::guarded(q, [&] { return detail(q); }); });
    router.post("/api/vouchers/<id>/refund-preview",
                [this](HttpRequest& q) { return network::guarded(q, [&] { return refundPreview(q); }); });
    // Of these routes the refund alone runs as an idempotent command, since it alone books money.
    // Its target is the id as written in the path, such as "voucher:7".
    router.post("/api/vouchers/<id>/refund", [this](HttpRequest& q) {
        return network::guarded(q, [&] {
            network::IdempotentCommandOptions options;
            options.permission = Permission::manageGiftCards;
            options.targetIds = {"voucher:" + q.params.at(0)};
            return network::runIdempotentCommand(
                db_, tokens_, q, [this](HttpRequest& r) { return refund(r); }, options);
        });
    });
}

// Either permission opens the read routes: reports is tried first, then gift cards.
void VoucherHandler::requireRead(const HttpRequest& request) {
    try {
        network::requirePermission(request, Permission::accessReports, tokens_);
    } catch (const network::PermissionDeniedException& e) {
        // Only a 403 leads on to the second permission. Any other status is passed on as it is, so
        // that its cause is not hidden behind a second refusal.
        if (e.status() != 403)
            throw;
        network::requirePermission(request, Permission::manageGiftCards, tokens_);
    }
}

HttpResponse VoucherHandler::list(HttpRequest& request) {
    requireRead(request);
    // A condition that always holds, so that each filter can append its own " AND ...". The binds
    // must be added in the same order as their question marks.
    std::string condition = "1 = 1";
    std::vector<db::SqlValue> binds;
    if (const auto status = network::queryValue(request, "status")) {
        std::vector<std::string> wanted;
        // Blank parts are dropped: "unused, void," asks for two statuses, and a value of commas
        // alone sets no filter, so every status is listed.
        for (const QString& part : QString::fromStdString(*status).split(',')) {
            const QString trimmed = part.trimmed();
            if (!trimmed.isEmpty())
                wanted.push_back(trimmed.toStdString());
        }
        if (!wanted.empty()) {
            // One question mark for each status, "?, ?" for two; the values themselves are bound
            // and do not enter the SQL text.
            std::string marks;
            for (const auto& s : wanted) {
                marks += marks.empty() ? "?" : ", ?";
                binds.emplace_back(s);
            }
            condition += " AND status IN (" + marks + ")";
        }
    }
    if (const auto from = voucherRouteDate(request, "from")) {
        condition += " AND sold_at >= ?";
        binds.emplace_back(from->toSecsSinceEpoch());
    }
    // The day named by "to" is included: its bound is moved one calendar day on and compared with
    // "<". A "to" of midnight on the 5th lists sales up to, but not including, midnight on the
    // 6th.
    if (const auto to = voucherRouteDate(request, "to")) {
        condition += " AND sold_at < ?";
        binds.emplace_back(utils::addCalendarDays(*to, 1).toSecsSinceEpoch());
    }
    if (const auto q = network::queryValue(request, "q")) {
        // A query of spaces alone is treated as no query.
        const std::string text = QString::fromStdString(*q).trimmed().toStdString();
        if (!text.empty()) {
            condition += " AND (code LIKE ? ESCAPE '\\' OR presented_by LIKE ? ESCAPE '\\' OR recipient_name LIKE ? "
                         "ESCAPE '\\' OR recipient_phone LIKE ? ESCAPE '\\')";
            // The code is searched in its canonical form, so that a serial typed in another style
            // can still match; the other three columns are searched with the text as typed.
            binds.emplace_back(
                voucherRouteLike(utils::canonicalVoucherSerial(QString::fromStdString(text)).toStdString()));
            // One bind for each of presented_by, recipient_name and recipient_phone; a column
            // added to the condition needs one more here.
            for (int i = 0; i < 3; ++i)
                binds.emplace_back(voucherRouteLike(text));
        }
    }
    // The id settles the order of certificates sold in the same second, which keeps the list
    // stable between calls.
    const auto vouchers = db_.vouchers().select(db::Where(condition, binds), "ORDER BY sold_at DESC, id DESC");
    return HttpResponse::jsonText(200, enrichedVouchersText(db_, vouchers));
}

// Answers with the public form of the certificate instead of the enriched one of the list.
HttpResponse VoucherHandler::byCode(HttpRequest& request) {
    // The path value is percent-decoded before it is normalized, as escapes would otherwise be
    // read as part of the code. A code that cannot be normalized gets the same 404 as one that is
    // unknown.
    const auto code = network::normalizeVoucherCode(
        std::optional<std::string>(network::percentDecoded(request.params.at(0))));
    const auto voucher = code ? liveVoucherByCode(db_, *code) : std::nullopt;
    if (!voucher)
        return voucherNotFound();
    return HttpResponse::json(200, voucherPublicJson(*voucher));
}

HttpResponse VoucherHandler::detail(HttpRequest& request) {
    requireRead(request);
    // An id that cannot be read answers 404, like one that names no certificate.
    const auto id = voucherPathId(request.params.at(0));
    const auto voucher = id ? db_.vouchers().selectOne(db::Where("id = ?", {*id})) : std::nullopt;
    if (!voucher)
        return voucherNotFound();
    // Goes through the list's batch read with a single certificate, so element 0 is there.
    ojson out = enrichedVouchers(db_, {*voucher}).at(0);
    // The history runs from oldest to newest, the entry id deciding within one second. Left joins
    // keep an entry that has no staff member or ticket, with null in that place.
    ojson history = ojson::array();
    for (const auto& row : db_.select("SELECT x.type, x.created_at, s.name, t.order_number FROM voucher_transactions x "
                                      "LEFT JOIN staff s ON s.id = x.staff_id LEFT JOIN tickets t ON t.id = x.ticket_id "
                                      "WHERE x.voucher_id = ? ORDER BY x.created_at, x.id",
                                      {voucher->id})) {
        const auto created = db::DateTime::fromSecsSinceEpoch(std::get<std::int64_t>(row.at(1)));
        history.push_back({{"type", voucherRouteText(row.at(0))},
                           {"createdAt", network::isoLocalText(created)},
                           {"staffName", voucherRouteText(row.at(2))},
                           {"orderNumber", voucherRouteInt(row.at(3))}});
    }
    out["history"] = std::move(history);
    return HttpResponse::json(200, out);
}

// Shows what refund would book if it ran now, and writes nothing itself. A later refund can still
// be refused, since it checks everything again.
HttpResponse VoucherHandler::refundPreview(HttpRequest& request) {
    const auto id = voucherPathId(request.params.at(0));
    if (!id)
        return voucherNotFound();
    const VoucherRefundCheck check = assessVoucherRefund(db_, canWriteSession_, *id);
    if (const auto* refused = std::get_if<VoucherRefundRefused>(&check))
        return voucherRouteRefused(*refused);
    const auto& allowed = std::get<VoucherRefundAllowed>(check);
    const std::int64_t saleId = allowed.saleTicket.id;
    // A hold on the sale stops the preview only when another key took it; the request that owns
    // the hold can still look at its refund.
    if (const auto hold = network::CardReversalHolds::read(db_, saleId);
        hold && !hold->isHeldBy(network::cardReversalHoldKeyOf(request)))
        return network::CardReversalInProgressException(*hold, network::toLocalDateTime(clock_())).toResponse();
    const Money card = voucherRefundTotalBy(allowed.legs, "credit_card");
    const sales::CardSaleRemaining sales = sales::cardSaleRemaining(db_, saleId);
    // Applies only when the sale has card sales on record. A card leg of 50.00 with 30.00 left on
    // them is refused, and both figures are sent so the client can show them.
    if (sales.hasSales() && card.isPositive() && card > sales.total())
        return HttpResponse::json(409, ojson{{"error", "card_reversal_exceeds_sale"},
                                             {"cardAmount", card.dollars()},
                                             {"saleRemaining", sales.total().dollars()}});
    // The check above compares the card leg with the total of all card sales; this asks whether
    // one terminal refund can cover it. The answer is only reported: false does not refuse the
    // preview.
    const bool reversible = sales.coversOneTerminalRefund(card);
    // The card and cash figures leave out custom tenders, which appear in the legs alone. A refund
    // of 50.00 with 30.00 card, 10.00 cash and 10.00 custom shows 30.00 and 10.00.
    return HttpResponse::json(
        200, ojson{{"ticketId", saleId},
                   {"orderNumber", allowed.saleTicket.orderNumber ? ojson(*allowed.saleTicket.orderNumber) : ojson(nullptr)},
                   {"amount", allowed.amount.dollars()},
                   {"legs", voucherRouteLegs(allowed.legs)},
                   {"creditCardAmount", card.dollars()},
                   {"cashAmount", voucherRefundTotalBy(allowed.legs, "cash").dollars()},
                   {"terminalReversible", reversible}});
}

HttpResponse VoucherHandler::refund(HttpRequest& request) {
    // The staff id this returns is recorded as the actor in the certificate entry, the refund rows
    // and the audit log.
    const std::int64_t actor = network::requirePermission(request, Permission::manageGiftCards, tokens_);
    const auto id = voucherPathId(request.params.at(0));
    if (!id)
        return voucherNotFound();
    const network::JsonBody body = network::JsonBody::parseObject(request.body);
    // No reason stays none and is stored as NULL; one of spaces alone is trimmed to an empty text
    // and stored as such.
    const std::optional<std::string> reason = [&]() -> std::optional<std::string> {
        const auto text = body.optionalText("reason");
        if (!text)
            return std::nullopt;
        return QString::fromStdString(*text).trimmed().toStdString();
    }();
    const auto cardReversal = network::readTerminalReversal(body, "cardReversal");
    // Only the JSON literal true counts; 1 or "true" in quotes leaves it off.
    const bool bookOnly = body.json().contains("bookOnly") && body.json().at("bookOnly") == true;
    const auto holdKey = network::cardReversalHoldKeyOf(request);
    // Read once, so that all rows of this refund carry the same instant.
    const db::DateTime now = network::instantOf(clock_);

    // Checks and writes share one transaction, so the state that was assessed is the state that is
    // changed, and an exception midway leaves no half-booked refund.
    return db_.transaction([&]() -> HttpResponse {
        // A repeat after the card money went back and the refund was booked answers what was refunded.
        if (cardReversal && cardReversal->merchantOrderNo && !cardReversal->merchantOrderNo->empty()) {
            // This must come before the assessment, which would refuse the repeat as
            // "certificate_not_refundable" because the certificate is void by now. It is a repeat
            // only if the certificate has a refund entry and its sale ticket has a card refund
            // with the same merchant order number.
            const auto voucher = db_.vouchers().selectOne(db::Where("id = ?", {*id}));
            if (voucher &&
                db_.voucherTransactions().countWhere(db::Where("voucher_id = ? AND type = 'refund'", {*id})) > 0 &&
                db_.cardTransactions().countWhere(db::Where("merchant_order_no = ? AND trans_type = 'refund' AND "
                                                            "ticket_id = ?",
                                                            {*cardReversal->merchantOrderNo, voucher->ticketId})) > 0) {
                const auto sale = db_.tickets().selectOne(db::Where("id = ?", {voucher->ticketId}));
                if (!sale)
                    throw std::runtime_error("certificate sale ticket missing");
                // The amount is computed again from the sale and the certificate by the function
                // that priced the refund, so it does not depend on the request.
                return HttpResponse::json(200, ojson{{"ok", true},
                                                     {"refunded", certificateRefundAmount(db_, *sale, *voucher).dollars()},
                                                     {"replay", true}});
            }
        }
        // Assessed again inside the transaction, because the certificate may have been staged,
        // redeemed or refunded since the preview.
        const VoucherRefundCheck check = assessVoucherRefund(db_, canWriteSession_, *id);
        if (const auto* refused = std::get_if<VoucherRefundRefused>(&check))
            return voucherRouteRefused(*refused);
        const auto& allowed = std::get<VoucherRefundAllowed>(check);
        const std::int64_t saleId = allowed.saleTicket.id;
        // Only the card leg concerns the terminal; cash and custom legs are booked without a
        // reversal.
        const Money card = voucherRefundTotalBy(allowed.legs, "credit_card");
        if (const auto refusal = network::terminalRefundRefusal(
                db_, bookOnly, cardReversal, ojson{{"voucherId", *id}},
                "approved certificate card refund refused: larger than what its card sale has left", logger_.get(),
                card, saleId)) {
            // A refusal that carries a card amount must carry the remaining amount too, since both
            // are read here.
            if (refusal->cardAmount)
                return HttpResponse::json(409, ojson{{"error", refusal->code},
                                                     {"cardAmount", refusal->cardAmount->dollars()},
                                                     {"saleRemaining", refusal->saleRemaining->dollars()}});
            return HttpResponse::error(409, refusal->code);
        }
        // Only the conflict over a hold is turned into a response here; any other exception leaves
        // the transaction. The check stands before the first write of the booking.
        try {
            network::CardReversalHolds::check(db_, cardReversal.has_value(), holdKey, saleId, actor,
                                              network::holdRequestDeviceId(request), logger_.get());
        } catch (const network::CardReversalInProgressException& e) {
            return e.toResponse();
        }
        // Asked for only after every refusal has passed, so a refused refund does not touch the
        // cash session.
        const std::int64_t session = sessions_(db_, now.toLocalTime());
        // The status in the condition guards the change: unless exactly one row was still
        // "unused", the exception undoes the whole booking. The row also gets a new version and is
        // marked as not yet synced.
        if (db_.execute("UPDATE vouchers SET status = 'void', updated_at = ?, version = version + 1, "
                        "synced_to_cloud = 0 WHERE id = ? AND status = 'unused'",
                        {now.storedSeconds(), *id}) != 1)
            throw std::runtime_error("voucher " + std::to_string(*id) + " changed during its refund");
        // This entry makes the list show the certificate as refunded, and a repeat of the request
        // looks for it.
        auto entry = db::VoucherTransactionsCompanion::insert(*id, "refund", now);
        entry.ticketId = saleId;
        entry.staffId = actor;
        entry.sessionId = session;
        entry.note = db::Value<std::string>(reason);
        db_.voucherTransactions().insert(entry);
        const db::SqlValue reasonValue = reason ? db::SqlValue(*reason) : db::SqlValue(nullptr);
        // Each leg leaves two rows with opposite signs. For 10.30 made of 10.00 base and 0.30
        // surcharge, refunds gets 10.30 and payments gets -10.00 with an adjustment of -0.30.
        for (const auto& leg : allowed.legs) {
            db_.execute("INSERT INTO refunds (order_id, kind, target, method, amount, reason, actor_staff_id, "
                        "session_id, created_at) VALUES (?, 'voucher', 'original', ?, ?, ?, ?, ?, ?)",
                        {saleId, leg.method, leg.real.dollars(), reasonValue, actor, session, now.storedSeconds()});
            db_.execute("INSERT INTO payments (ticket_id, method, amount, adjustment, paid_at, session_id) "
                        "VALUES (?, ?, ?, ?, ?, ?)",
                        {saleId, leg.method, (-leg.amount).dollars(), (-leg.adjustment).dollars(), now.storedSeconds(),
                         session});
            // The card row is written only when the request brings a reversal. Its merchant order
            // number is what the repeat check above looks up.
            if (leg.method == "credit_card" && cardReversal)
                network::insertCardReversalRow(db_, *cardReversal, now, saleId, "refund");
        }
        // The voucher was copied by the assessment before the update, so its status here is still
        // "unused".
        const ojson before{{"voucherId", *id}, {"code", allowed.voucher.code}, {"status", allowed.voucher.status}};
        const ojson after{
            {"voucherId", *id},
            {"code", allowed.voucher.code},
            {"status", "void"},
            {"refunded", allowed.amount.dollars()},
            {"legs", voucherRouteLegs(allowed.legs)},
            {"bookOnly", bookOnly},
            {"reversalMerchantOrderNo",
             cardReversal && cardReversal->merchantOrderNo ? ojson(*cardReversal->merchantOrderNo) : ojson(nullptr)},
            {"origMerchantOrderNo", cardReversal && cardReversal->origMerchantOrderNo
                                        ? ojson(*cardReversal->origMerchantOrderNo)
                                        : ojson(nullptr)}};
        const std::int64_t audit = network::writeAuditLog(db_, "certificate_refunded", actor, after, before, saleId,
                                                          "ticket", now.msSinceEpoch());
        // The reason is added in a second step, to the row whose id writeAuditLog returned.
        if (reason)
            db_.execute("UPDATE audit_log SET reason = ? WHERE id = ?", {*reason, audit});
        // Comes last, once every row is written, so the hold covers the sale through the whole
        // booking.
        network::CardReversalHolds::releaseOnCommit(db_, holdKey, saleId);
        // Reports the whole refund over all tenders, not the card part alone.
        return HttpResponse::json(200, ojson{{"ok", true}, {"refunded", allowed.amount.dollars()}});
    });
}

} // namespace glimmerpad::stored_value
