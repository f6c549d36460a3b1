/*
 * Takes card charges that devices report as approved but not booked, stores one row per distinct
 * charge, and lets staff list and close them. A reported item passes through parseItem, which
 * either names the first bad required field or fills a row and notes which optional fields it left
 * out. The report handler then looks for an existing card transaction or an earlier report before
 * it inserts, so repeating a report gives back the known record. Rows start as open, and the
 * resolve handler moves an open row to its final state once. The dedup key links the parts: it is
 * built while parsing, checked before the insert and rebuilt when a device asks about a sale.
 */
#include "core/reversals/unbooked_charge_routes.h"

#include "core/database/app_database.h"
#include "core/database/ops/app_settings_store.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/database/tables/unbooked_card_charges_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/command_identity.h"
#include "core/network/server/local_time_text.h"
#include "core/network/server/request_values.h"
#include "core/network/server/route_deps.h"
#include "core/notifications/notification_service.h"
#include "core/notifications/notification_text.h"
#include "core/observability/obs_logger.h"
#include "core/sales/idempotent_command.h"
#include "core/utils/money_format.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

namespace glimmerpad::network {

using ojson = nlohmann::ordered_json;
using json = nlohmann::json;

namespace {

// A larger batch is refused as a whole, before any of its items is parsed.
constexpr std::size_t kMaxItems = 200;
// Upper bound for each amount in an item: 1,000,000,000 cents is 10,000,000.00. The adjustment may
// also go down to the negative of it.
constexpr std::int64_t kMaxCents = 1'000'000'000;
// Names looked up inside an item's "card" object. They also serve as map keys in parseItem, so a
// name added here reaches the row only with a matching assignment there.
const char* const kCardFields[] = {"transNo",      "authCode",  "refNo",      "cardLast4",  "cardBrand", "payScenario",
                                   "responseCode", "transport", "terminalIp", "merchantNo", "transStatus"};

std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

// A text member trimmed to `min`..`max` characters; none when absent, null, not text or out of bounds.
std::optional<std::string> boundedText(const json& item, const char* key, std::size_t max) {
    // An absent key, a null and a non-text value give the same empty result, so callers that must
    // tell them apart also ask present().
    const auto found = item.find(key);
    if (found == item.end() || !found->is_string())
        return std::nullopt;
    const std::string text = trimmed(found->get<std::string>());
    // The length is taken after trimming and counts UTF-16 units, so one emoji outside the basic
    // plane uses two of the allowed characters.
    if (text.empty() || QString::fromStdString(text).size() > static_cast<qsizetype>(max))
        return std::nullopt;
    return text;
}

// Treats an explicit JSON null like a missing key, so a device may send null for an optional field
// without having it listed as dropped.
bool present(const json& item, const char* key) {
    const auto found = item.find(key);
    return found != item.end() && !found->is_null();
}

// Result of parsing one reported item. When invalidField is set the item must not be stored and
// the other members hold only their defaults; otherwise row is filled except for the device,
// reporter and time columns, which the report handler adds. The dropped list names optional fields
// that were sent but unusable.
struct ParsedItem {
    std::optional<std::string> invalidField;
    UnbookedChargeKind kind = UnbookedChargeKind::sale;
    db::UnbookedCardChargesCompanion row;
    std::string dedupKey;
    std::string merchantOrderNo;
    std::optional<std::int64_t> ticketId;
    std::vector<std::string> dropped;
};

ParsedItem invalidItem(const char* field) {
    ParsedItem out;
    out.invalidField = field;
    return out;
}

// Checks run in a fixed order and stop at the first required field that fails, so the caller gets
// one field name per item. Malformed optional fields don't stop the item: they are left null in
// the row and named in dropped, which keeps the charge itself on record.
ParsedItem parseItem(const json& item) {
    if (!item.is_object())
        return invalidItem("item");
    const auto kindText = item.find("kind");
    const auto kind = kindText != item.end() && kindText->is_string()
                          ? unbookedChargeKindFromWire(kindText->get<std::string>())
                          : std::nullopt;
    if (!kind)
        return invalidItem("kind");
    const auto order = boundedText(item, "merchantOrderNo", 64);
    if (!order)
        return invalidItem("merchantOrderNo");
    ParsedItem out;
    out.kind = *kind;
    out.merchantOrderNo = *order;
    const auto sourceKey = boundedText(item, "sourceIdempotencyKey", 128);
    // A tip adjustment can't do without its source key, while for the other kinds a bad key is
    // merely dropped.
    if (!sourceKey && *kind == UnbookedChargeKind::tipAdjust)
        return invalidItem("sourceIdempotencyKey");
    if (!sourceKey && present(item, "sourceIdempotencyKey"))
        out.dropped.push_back("sourceIdempotencyKey");
    // A void or refund has to name the sale it reverses; for a sale or tip adjustment the original
    // order number is optional.
    const bool reversal = *kind == UnbookedChargeKind::voidSale || *kind == UnbookedChargeKind::refund;
    const auto orig = boundedText(item, "origMerchantOrderNo", 64);
    if (!orig && reversal)
        return invalidItem("origMerchantOrderNo");
    if (!orig && present(item, "origMerchantOrderNo"))
        out.dropped.push_back("origMerchantOrderNo");

    // Unlike the other optional fields, an amount that is present but not an integer in range
    // rejects the item, because a row with a silently missing amount would misstate the charge.
    std::map<std::string, std::optional<std::int64_t>> cents;
    for (const char* key : {"chargedCents", "billCents", "adjustmentCents", "ticketTipCents", "newTipCents"}) {
        // The entry is made before the presence check, so an amount that wasn't sent reads as null
        // further down.
        cents[key] = std::nullopt;
        if (!present(item, key))
            continue;
        const json& v = item.at(key);
        // Only the adjustment may be negative, as when 950 was charged on a bill of 1000 and the
        // adjustment is -50.
        const std::int64_t low = std::string(key) == "adjustmentCents" ? -kMaxCents : 0;
        if (!v.is_number_integer() || v.get<std::int64_t>() < low || v.get<std::int64_t>() > kMaxCents)
            return invalidItem(key);
        cents[key] = v.get<std::int64_t>();
    }
    // A tip adjustment needs its new tip, and 0 is accepted there since only presence is tested.
    // The other kinds need a charged amount of at least 1 cent; a missing one counts as 0 and
    // fails the same test.
    if (*kind == UnbookedChargeKind::tipAdjust ? !cents["newTipCents"] : cents["chargedCents"].value_or(0) < 1)
        return invalidItem(*kind == UnbookedChargeKind::tipAdjust ? "newTipCents" : "chargedCents");
    if (*kind == UnbookedChargeKind::sale && !cents["billCents"])
        return invalidItem("billCents");
    // The three amounts must agree when all are given: 1030 charged on a bill of 1000 needs an
    // adjustment of 30, and 25 is rejected. With one of them missing there is nothing to compare,
    // so the check is skipped.
    if (cents["adjustmentCents"] && cents["chargedCents"] && cents["billCents"] &&
        *cents["adjustmentCents"] != *cents["chargedCents"] - *cents["billCents"])
        return invalidItem("adjustmentCents");

    // Ticket ids start at 1; a value such as 0 or a text id is dropped and the charge is kept
    // without a ticket.
    if (present(item, "ticketId")) {
        const json& v = item.at("ticketId");
        if (v.is_number_integer() && v.get<std::int64_t>() >= 1)
            out.ticketId = v.get<std::int64_t>();
        else
            out.dropped.push_back("ticketId");
    }
    std::optional<db::DateTime> chargedAt;
    if (present(item, "chargedAt")) {
        // A value that isn't text becomes an invalid QDateTime, so wrong types and unreadable
        // times share the dropped branch below.
        const QDateTime at = item.at("chargedAt").is_string()
                                 ? QDateTime::fromString(QString::fromStdString(item.at("chargedAt").get<std::string>()),
                                                         Qt::ISODateWithMs)
                                 : QDateTime();
        if (at.isValid())
            chargedAt = toDbTime(at);
        else
            out.dropped.push_back("chargedAt");
    }
    std::optional<std::int64_t> refusalStatus;
    if (present(item, "refusalStatus")) {
        const json& v = item.at("refusalStatus");
        // Only client-error statuses from 400 to 499 are kept; 500, for example, is dropped.
        if (v.is_number_integer() && v.get<std::int64_t>() >= 400 && v.get<std::int64_t>() <= 499)
            refusalStatus = v.get<std::int64_t>();
        else
            out.dropped.push_back("refusalStatus");
    }
    const auto refusalCode = boundedText(item, "refusalCode", 64);
    if (!refusalCode && present(item, "refusalCode"))
        out.dropped.push_back("refusalCode");

    std::map<std::string, std::optional<std::string>> card;
    if (present(item, "card")) {
        const json& c = item.at("card");
        if (!c.is_object()) {
            out.dropped.push_back("card");
        } else {
            for (const char* field : kCardFields) {
                if (!present(c, field))
                    continue;
                const json& v = c.at(field);
                // Numbers are accepted and stored as their JSON text, so 4242 becomes "4242".
                // Other types turn into an empty string, which the next check drops.
                const std::string text = v.is_string() ? v.get<std::string>() : v.is_number() ? v.dump() : std::string();
                // The 64 limit applies to the text before trimming, and a failing field is
                // reported with its prefix, for example "card.refNo".
                if (trimmed(text).empty() || QString::fromStdString(text).size() > 64)
                    out.dropped.push_back(std::string("card.") + field);
                else
                    card[field] = trimmed(text);
            }
        }
    }

    // The key is built from the cleaned values, so surrounding blanks in the order number or
    // source key don't make a second charge out of a repeated report.
    out.dedupKey = unbookedDedupKey(*kind, *order, sourceKey);
    auto& r = out.row;
    r.dedupKey = out.dedupKey;
    r.kind = std::string(unbookedChargeKindWire(*kind));
    r.merchantOrderNo = *order;
    r.ticketId = out.ticketId;
    r.origMerchantOrderNo = orig;
    // Indexing the map creates an empty entry for a field that was absent or dropped, which leaves
    // that column null.
    r.transNo = card["transNo"];
    r.authCode = card["authCode"];
    r.refNo = card["refNo"];
    r.cardLast4 = card["cardLast4"];
    r.cardBrand = card["cardBrand"];
    r.payScenario = card["payScenario"];
    r.responseCode = card["responseCode"];
    r.transport = card["transport"];
    r.terminalIp = card["terminalIp"];
    r.merchantNo = card["merchantNo"];
    r.transStatus = card["transStatus"];
    r.chargedCents = cents["chargedCents"];
    r.billCents = cents["billCents"];
    r.adjustmentCents = cents["adjustmentCents"];
    r.ticketTipCents = cents["ticketTipCents"];
    r.newTipCents = cents["newTipCents"];
    r.chargedAt = chargedAt;
    r.sourceIdempotencyKey = sourceKey;
    r.refusalStatus = refusalStatus;
    r.refusalCode = refusalCode;
    return out;
}

template <class T>
ojson orNull(const std::optional<T>& v) {
    // A default-built JSON value is null, so the key stays in the response even when the column is
    // empty.
    return v ? ojson(*v) : ojson();
}
ojson instantOrNull(const std::optional<db::DateTime>& at) {
    return at ? ojson(isoLocalText(*at)) : ojson();
}

// The one JSON shape of a charge, used by both the list and the resolve answers. The ordered JSON
// type keeps the keys in the order they are assigned here.
ojson chargeJson(const db::UnbookedCardCharge& c) {
    ojson o = ojson::object();
    o["id"] = c.id;
    o["dedupKey"] = c.dedupKey;
    o["kind"] = c.kind;
    o["state"] = c.state;
    o["ticketId"] = orNull(c.ticketId);
    o["merchantOrderNo"] = c.merchantOrderNo;
    o["origMerchantOrderNo"] = orNull(c.origMerchantOrderNo);
    o["transNo"] = orNull(c.transNo);
    o["authCode"] = orNull(c.authCode);
    o["refNo"] = orNull(c.refNo);
    o["cardLast4"] = orNull(c.cardLast4);
    o["cardBrand"] = orNull(c.cardBrand);
    o["payScenario"] = orNull(c.payScenario);
    o["responseCode"] = orNull(c.responseCode);
    o["transport"] = orNull(c.transport);
    o["terminalIp"] = orNull(c.terminalIp);
    o["merchantNo"] = orNull(c.merchantNo);
    o["transStatus"] = orNull(c.transStatus);
    o["chargedCents"] = orNull(c.chargedCents);
    o["billCents"] = orNull(c.billCents);
    o["adjustmentCents"] = orNull(c.adjustmentCents);
    o["ticketTipCents"] = orNull(c.ticketTipCents);
    o["newTipCents"] = orNull(c.newTipCents);
    o["chargedAt"] = instantOrNull(c.chargedAt);
    o["sourceDeviceId"] = c.sourceDeviceId;
    o["sourceIdempotencyKey"] = orNull(c.sourceIdempotencyKey);
    o["refusalStatus"] = orNull(c.refusalStatus);
    o["refusalCode"] = orNull(c.refusalCode);
    o["reportedAt"] = isoLocalText(c.reportedAt);
    o["reportedBy"] = orNull(c.reportedBy);
    o["appliedTicketId"] = orNull(c.appliedTicketId);
    o["appliedPaymentId"] = orNull(c.appliedPaymentId);
    o["appliedCardTransactionId"] = orNull(c.appliedCardTransactionId);
    o["resolvedAt"] = instantOrNull(c.resolvedAt);
    o["resolvedBy"] = orNull(c.resolvedBy);
    o["resolvedNote"] = orNull(c.resolvedNote);
    // True only with a bill of at least 1 cent and both other amounts known. A stored bill of 0
    // therefore counts as not known, the same as a null one.
    o["billKnown"] = c.billCents.value_or(0) >= 1 && c.chargedCents && c.adjustmentCents;
    return o;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : ",") + n;
    return out;
}

} // namespace

// The database and token service are dereferenced and kept as references, so both must be set in
// deps and outlive this handler. The clock falls back to the system clock, and the logger may be
// null, which is why each use tests it first.
UnbookedCardChargeHandler::UnbookedCardChargeHandler(const RouteDeps& deps)
    : db_(*deps.database), tokens_(*deps.actionTokens), clock_(deps.clock ? deps.clock : systemClock()),
      logger_(deps.obsLogger) {}

void UnbookedCardChargeHandler::mount(Router& r) {
    using Route = HttpResponse (UnbookedCardChargeHandler::*)(HttpRequest&);
    // Turns a member function into a router handler that runs inside guarded(). The lambda holds
    // this, so the handler object must live as long as the router can call it.
    const auto route = [this](Route fn) {
        return Handler([this, fn](HttpRequest& q) { return guarded(q, [&] { return (this->*fn)(q); }); });
    };
    r.post("/api/unbooked-card-charges", route(&UnbookedCardChargeHandler::report));
    r.get("/api/unbooked-card-charges", route(&UnbookedCardChargeHandler::list));
    r.get("/api/unbooked-card-charges/sale-state", route(&UnbookedCardChargeHandler::saleState));
    // Resolving goes through the idempotent command runner, with the charge id from the path as
    // the target. The permission named here is the one resolve() checks again to learn who is
    // acting.
    r.post("/api/unbooked-card-charges/<id>/resolve", Handler([this](HttpRequest& q) {
               return guarded(q, [&] {
                   IdempotentCommandOptions options;
                   options.permission = Permission::settleCardBatch;
                   options.targetIds = {"unbooked_card_charge:" + q.params.at(0)};
                   return runIdempotentCommand(db_, tokens_, q, [this](HttpRequest& c) { return resolve(c); }, options);
               });
           }));
}

// Handles a batch item by item, each in a transaction of its own, so a failing item doesn't undo
// those stored before it. The answer is 200 once the batch itself is well formed, and the device
// must read each result's outcome to learn what happened.
HttpResponse UnbookedCardChargeHandler::report(HttpRequest& request) {
    // The device id comes from the request context, not from the body, and is stored as the source
    // of each new row.
    const std::string* device = request.contextValue<std::string>("lanDeviceId");
    if (!device || device->empty())
        return HttpResponse::error(401, "lan_auth_required");
    const auto body = parseBodyJson(request.body);
    if (!body || !body->is_object() || !body->contains("items") || !body->at("items").is_array())
        return HttpResponse::error(400, "invalid_body");
    const json& items = body->at("items");
    if (items.size() > kMaxItems)
        return HttpResponse::error(400, "too_many_items");
    // The action token is optional here: without one, or with one the lookup doesn't find, the
    // charge is still stored and the reporter stays null.
    std::optional<std::int64_t> reportedBy;
    if (const std::string token = request.headers.get("X-Action-Token").value_or(""); !token.empty())
        if (const auto record = tokens_.lookup(token))
            reportedBy = record->staffId;

    ojson results = ojson::array();
    for (std::size_t index = 0; index < items.size(); ++index) {
        ParsedItem item = parseItem(items[index]);
        ojson result = ojson::object();
        // The position in the request is echoed back, so a device can match results even for items
        // too malformed to have a key.
        result["index"] = index;
        if (item.invalidField) {
            result["outcome"] = "invalid";
            result["code"] = "invalid_field";
            result["field"] = *item.invalidField;
            results.push_back(std::move(result));
            continue;
        }
        // Dropped fields are logged by name only, without the values that were sent.
        if (!item.dropped.empty() && logger_) {
            obs::ObsEventDraft draft;
            draft.type = "error";
            draft.severity = obs::ObsSeverity::warning;
            draft.message = "unbooked card charge stored without malformed fields";
            draft.context = {{"dedupKey", item.dedupKey}, {"dropped", joined(item.dropped)}, {"sourceDeviceId", *device}};
            logger_->reportError(std::move(draft));
        }
        try {
            const db::DateTime now = instantOf(clock_);
            db_.transaction([&] {
                const std::string kind = item.row.kind.value();
                // A charge already booked as a card transaction of the same order number and kind
                // needs no row here. Tip adjustments skip this lookup and rely on the dedup key
                // alone.
                if (item.kind != UnbookedChargeKind::tipAdjust) {
                    if (const auto booked = db_.cardTransactions().selectOne(
                            db::Where("merchant_order_no = ? AND trans_type = ?", {item.merchantOrderNo, kind}))) {
                        result["outcome"] = "already_recorded";
                        result["dedupKey"] = item.dedupKey;
                        result["cardTransactionId"] = booked->id;
                        return;
                    }
                }
                // A repeated report returns the id and current state of the first row, so a device
                // can learn that its charge was closed meanwhile. Returning here also avoids a
                // second notification.
                if (const auto existing =
                        db_.unbookedCardCharges().selectOne(db::Where("dedup_key = ?", {item.dedupKey}))) {
                    result["outcome"] = "already_stored";
                    result["dedupKey"] = item.dedupKey;
                    result["id"] = existing->id;
                    result["state"] = existing->state;
                    return;
                }
                // Working on a copy leaves the parsed item unchanged for the error report in the
                // catch block.
                auto row = item.row;
                row.sourceDeviceId = *device;
                row.deviceId = *device;
                row.reportedAt = now;
                row.reportedBy = reportedBy;
                row.createdAt = now;
                row.updatedAt = now;
                const std::int64_t id = db_.unbookedCardCharges().insert(row);
                db::markUnbookedCardChargesStore(db_);
                const bool tip = item.kind == UnbookedChargeKind::tipAdjust;
                // A tip adjustment announces its new tip and the other kinds the charged amount;
                // 1234 cents is passed to the formatter as 12.34.
                const auto cents = tip ? row.newTipCents.optional() : row.chargedCents.optional();
                std::optional<std::string> amount;
                if (cents)
                    amount = utils::formatMoney(static_cast<double>(*cents) / 100.0).toStdString();
                // The clock given to the service is pinned to the row's own time. The call sits
                // inside the transaction block, so an exception from it also ends in the
                // store_failed branch below.
                notifications::NotificationService(db_, [now] { return now; })
                    .notifyUnbookedCardCharge(notifications::unbookedChargeBellBody(kind, amount), id, item.dedupKey);
                result["outcome"] = "stored";
                result["dedupKey"] = item.dedupKey;
                result["id"] = id;
                result["state"] = "open";
            });
        } catch (const std::exception& e) {
            if (logger_) {
                obs::ObsEventDraft draft;
                draft.type = "error";
                draft.message = "unbooked card charge could not be stored";
                draft.error = std::current_exception();
                draft.context = {{"dedupKey", item.dedupKey},
                                 {"kind", item.row.kind.value()},
                                 {"merchantOrderNo", item.merchantOrderNo},
                                 {"ticketId", orNull(item.ticketId)},
                                 {"sourceDeviceId", *device}};
                logger_->reportError(std::move(draft));
            }
            // Replaces the whole result, since an outcome such as "stored" may already be set when
            // the transaction itself fails on closing.
            result = ojson{{"index", index}, {"outcome", "invalid"}, {"code", "store_failed"}};
        }
        // Outcomes for charges already known also carry the dropped names; only the "invalid" ones
        // leave them out.
        if (!item.dropped.empty() && result["outcome"] != "invalid")
            result["dropped"] = item.dropped;
        results.push_back(std::move(result));
    }
    return HttpResponse::json(200, ojson{{"results", std::move(results)}});
}

// Each query value is checked before the database is read. An empty ticketId or limit counts as
// not given, while an unknown state is an error.
HttpResponse UnbookedCardChargeHandler::list(HttpRequest& request) {
    requirePermission(request, Permission::accessCCtransaction, tokens_);
    const std::string state = queryValue(request, "state").value_or("open");
    if (state != "open" && state != "all")
        return HttpResponse::error(400, "invalid_state");
    std::optional<std::int64_t> ticketId;
    if (const auto text = queryValue(request, "ticketId"); text && !text->empty()) {
        ticketId = parseDecimal(*text);
        if (!ticketId)
            return HttpResponse::error(400, "invalid_ticket_id");
    }
    // Used when no limit is given; a caller may ask for 1 to 500 rows.
    std::int64_t limit = 200;
    if (const auto text = queryValue(request, "limit"); text && !text->empty()) {
        const auto parsed = parseDecimal(*text);
        if (!parsed || *parsed < 1 || *parsed > 500)
            return HttpResponse::error(400, "invalid_limit");
        limit = *parsed;
    }
    // The always-true condition lets the ticket filter be appended with AND in both cases.
    std::string condition = state == "all" ? "1 = 1" : "state = 'open'";
    std::vector<db::SqlValue> binds;
    if (ticketId) {
        condition += " AND ticket_id = ?";
        binds.emplace_back(*ticketId);
    }
    ojson charges = ojson::array();
    // The limit is joined into the SQL as text, which works because it is an integer already held
    // to the range above. Sorting by id as well keeps rows reported at the same time in a steady
    // order.
    for (const auto& c : db_.unbookedCardCharges().select(db::Where(condition, binds),
                                                          "ORDER BY reported_at DESC, id DESC LIMIT " +
                                                              std::to_string(limit)))
        charges.push_back(chargeJson(c));
    return HttpResponse::json(200, ojson{{"charges", std::move(charges)}});
}

HttpResponse UnbookedCardChargeHandler::saleState(HttpRequest& request) {
    const auto order = queryValue(request, "merchantOrderNo");
    if (!order || order->empty() || QString::fromStdString(*order).size() > 64)
        return HttpResponse::error(400, "invalid_merchant_order_no");
    // Looks the sale up by a key rebuilt from the kind and order number, without a source key, so
    // the way a sale's key is formed must stay the same here and in parseItem.
    const auto charge = db_.unbookedCardCharges().selectOne(
        db::Where("dedup_key = ?", {unbookedDedupKey(UnbookedChargeKind::sale, *order)}));
    ojson out = ojson::object();
    out["merchantOrderNo"] = *order;
    // An unknown order number is no error: the answer is 200 with a null state.
    out["state"] = charge ? ojson(charge->state) : ojson();
    return HttpResponse::json(200, out);
}

// Closes an open charge by hand. The action text itself becomes the new state, and a note is
// required.
HttpResponse UnbookedCardChargeHandler::resolve(HttpRequest& request) {
    const std::int64_t resolver = requirePermission(request, Permission::settleCardBatch, tokens_);
    const auto id = parseDecimal(request.params.at(0));
    if (!id)
        return HttpResponse::error(404, "unbooked_charge_not_found");
    const auto body = parseBodyJson(request.body);
    if (!body)
        return HttpResponse::error(400, "invalid_body");
    // A missing or non-text action, or a body that isn't an object, becomes an empty string and is
    // refused as invalid_action.
    const auto action = body->is_object() && body->contains("action") && body->at("action").is_string()
                            ? body->at("action").get<std::string>()
                            : std::string();
    if (action != "refunded" && action != "resolved")
        return HttpResponse::error(400, "invalid_action");
    const auto noteValue = body->is_object() ? body->find("note") : body->end();
    // A note of blanks only is trimmed to nothing and so counts as missing.
    const std::string note = noteValue != body->end() && noteValue->is_string() ? trimmed(noteValue->get<std::string>())
                                                                                : std::string();
    if (note.empty())
        return HttpResponse::error(400, "note_required");
    if (QString::fromStdString(note).size() > 500)
        return HttpResponse::error(400, "note_too_long");
    const db::DateTime now = instantOf(clock_);
    return db_.transaction([&] {
        // The state test in the WHERE clause lets only one of two competing requests close the
        // charge; the second changes no row. Raising the version and clearing the sync flag marks
        // the row as changed.
        const int changed = db_.execute(
            "UPDATE unbooked_card_charges SET state = ?, resolved_at = ?, resolved_by = ?, resolved_note = ?, "
            "updated_at = ?, version = version + 1, synced_to_cloud = 0 WHERE id = ? AND state = 'open'",
            {action, now.storedSeconds(), resolver, note, now.storedSeconds(), *id});
        // Reading the row after the update tells the two failures apart: no row means 404, while a
        // row that wasn't changed was no longer open and gives 409 with its present state.
        const auto charge = db_.unbookedCardCharges().selectOne(db::Where("id = ?", {*id}));
        if (!charge)
            return HttpResponse::error(404, "unbooked_charge_not_found");
        if (changed != 1)
            return HttpResponse::json(409, ojson{{"error", "unbooked_charge_not_open"}, {"state", charge->state}});
        return HttpResponse::json(200, chargeJson(*charge));
    });
}

} // namespace glimmerpad::network
