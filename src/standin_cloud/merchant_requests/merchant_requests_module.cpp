/*
 * Holds requests that wait for a store's answer, as JSON texts in one table where a null result
 * means pending. Requests enter through queueRequest, called by the inspection POST and by the
 * demonstration; it fills in missing fields and inserts the item. The device GET lists the pending
 * items, and the device POST stores a status against one of them, once, which takes it off that
 * list. The inspection GET shows answered requests as well. Rows are not deleted here, and both
 * the generated ids and the demonstration's check for its fixed request build on that.
 */
#include "standin_cloud/merchant_requests/merchant_requests_module.h"

#include "core/network/http/server_errors.h"
#include "standin_cloud/frame/standin_context.h"
#include "standin_cloud/frame/state_db.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUrl>

#include <set>

namespace glimmerpad::standin {

using network::HttpError;
using network::HttpRequest;
using network::HttpResponse;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// With the replace handler, invalid UTF-8 turns into the replacement character, where the default
// handler would throw. The text is compact and keeps non-ASCII characters unescaped.
std::string mrDumped(const ordered_json& value) { return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace); }

// The time is built in UTC, which is what makes the literal Z at the end true: 86399 gives a text
// ending in "T23:59:59Z".
std::string mrUtc(std::int64_t secs) {
    return QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toStdString();
}

// The inspection POST checks against this set; queueRequest itself takes an item's kind as it
// comes.
const std::set<std::string> kMerchantKinds{"create", "cancel", "no_show", "restore", "reschedule", "edit_line"};

} // namespace

std::string MerchantRequestsModule::queueRequest(StandinContext& c, const std::string& storeId, ordered_json item) {
    // contains goes first because item["requestId"] on a missing key would add it as null. A
    // missing, empty or non-text id is replaced.
    if (!item.contains("requestId") || !item["requestId"].is_string() || item["requestId"].get<std::string>().empty()) {
        // Answered requests count too: a store "s1" that holds two requests gets "mr-s1-3" next.
        const auto count = c.db().queryOne("SELECT COUNT(*) FROM merchant_requests WHERE store_id = ?", {storeId});
        item["requestId"] = "mr-" + storeId + "-" + std::to_string((count ? intOf((*count)[0]) : 0) + 1);
    }
    const std::string id = item["requestId"].get<std::string>();
    if (!item.contains("createdAt"))
        item["createdAt"] = mrUtc(c.nowSeconds());
    // The default is two days, 48 * 3600 = 172800 seconds from now; a given expiresAt is kept as
    // it is.
    if (!item.contains("expiresAt"))
        item["expiresAt"] = mrUtc(c.nowSeconds() + 48 * 3600);
    if (!item.contains("params"))
        item["params"] = ordered_json::object();
    if (!item.contains("preconditions"))
        item["preconditions"] = ordered_json::object();
    // By the table's key, a request id is unique within its store, not across stores.
    c.db().execute("INSERT INTO merchant_requests (store_id, request_id, item, queued_at) VALUES (?, ?, ?, ?)",
                   {storeId, id, mrDumped(item), c.nowSeconds()});
    return id;
}

void MerchantRequestsModule::createTables(StateDb& db) {
    // result and reported_at start as null and are filled together when the store reports.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS merchant_requests (
  store_id TEXT NOT NULL, request_id TEXT NOT NULL, item TEXT NOT NULL, queued_at INTEGER NOT NULL,
  result TEXT, reported_at INTEGER, PRIMARY KEY (store_id, request_id));
CREATE TABLE IF NOT EXISTS merchant_request_demo_days (store_id TEXT NOT NULL, day TEXT NOT NULL, PRIMARY KEY (store_id, day));
)sql");
}

void MerchantRequestsModule::mount(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    r.get("/v1/booking/merchant-requests", [c](HttpRequest& q) {
        const std::string storeId = StandinContext::queryValue(q, "storeId").value_or("");
        if (storeId.empty())
            throw HttpError(400, "invalid_query", {{"field", "storeId"}});
        c->requireDevice(q, storeId);
        ordered_json items = ordered_json::array();
        // Only the missing result counts here, not expiresAt: a request past its time stays listed
        // until the store reports on it, for instance as "expired". The rowid orders requests
        // queued within the same second.
        for (const auto& row : c->db().query("SELECT item FROM merchant_requests WHERE store_id = ? AND result IS NULL "
                                             "ORDER BY queued_at, rowid",
                                             {storeId}))
            items.push_back(ordered_json::parse(textOf(row[0])));
        return HttpResponse::json(200, ordered_json{{"items", items}});
    });
    r.post("/v1/booking/merchant-requests/<requestId>/result", [c](HttpRequest& q) {
        // The body is read before the device check because the store id to check against stands in
        // it, not in the path.
        const json body = StandinContext::jsonBody(q);
        const auto store = body.find("storeId");
        const auto status = body.find("status");
        const auto code = body.find("resultCode");
        // Each type test guards the comparison after it. "resultCode" may be left out, but a null
        // one is refused.
        const bool valid = store != body.end() && store->is_string() && status != body.end() && status->is_string() &&
                           (*status == "applied" || *status == "rejected" || *status == "expired") &&
                           (code == body.end() || code->is_string());
        if (!valid)
            throw HttpError(400, "invalid_report");
        const std::string storeId = store->get<std::string>();
        c->requireDevice(q, storeId);
        const std::string id = QUrl::fromPercentEncoding(QByteArray::fromStdString(q.params.at(0))).toStdString();
        // There are two kinds of absence: no row means an unknown id, and a row with a null result
        // means still pending. A request of another store counts as unknown.
        const auto row = c->db().queryOne("SELECT result FROM merchant_requests WHERE store_id = ? AND request_id = ?",
                                          {storeId, id});
        if (!row)
            throw HttpError(404, "request_not_found");
        if (!isNull((*row)[0]))
            throw HttpError(409, "already_resolved");
        ordered_json result{{"status", status->get<std::string>()}};
        if (code != body.end())
            result["resultCode"] = code->get<std::string>();
        c->db().execute("UPDATE merchant_requests SET result = ?, reported_at = ? WHERE store_id = ? AND request_id = ?",
                        {mrDumped(result), c->nowSeconds(), storeId, id});
        return HttpResponse::json(200, ordered_json{{"ok", true}});
    });
}

void MerchantRequestsModule::mountInspection(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    const std::string base = "/standin/" + modulePathName(name()) + "/<storeId>";
    // Every request of the store with the result its primary reported (null: none yet).
    r.get(base, [c](HttpRequest& q) {
        const std::string storeId = q.params[0];
        if (!c->store(storeId))
            throw HttpError(404, "unknown_store");
        ordered_json out = ordered_json::array();
        // In the entries below both branches of each conditional are wrapped in ordered_json,
        // because the operator needs one common type.
        for (const auto& row : c->db().query("SELECT item, result, reported_at FROM merchant_requests WHERE store_id = ? "
                                             "ORDER BY queued_at, rowid",
                                             {storeId}))
            out.push_back({{"request", ordered_json::parse(textOf(row[0]))},
                           {"result", isNull(row[1]) ? ordered_json(nullptr) : ordered_json::parse(textOf(row[1]))},
                           {"reportedAt", isNull(row[2]) ? ordered_json(nullptr) : ordered_json(intOf(row[2]))}});
        return HttpResponse::json(200, ordered_json{{"storeId", storeId}, {"requests", out}});
    });
    // {"kind", "appointmentId"?, "params"?, "preconditions"?, "requestId"?, "expiresAt"?}: one more
    // request for the store, as the back office (or, with "params"."origin" "customer", the booking
    // page) makes it; answers its id.
    r.post(base, [c](HttpRequest& q) {
        const std::string storeId = q.params[0];
        if (!c->store(storeId))
            throw HttpError(404, "unknown_store");
        const json body = StandinContext::jsonBody(q);
        const auto kind = body.find("kind");
        if (kind == body.end() || !kind->is_string() || !kMerchantKinds.count(kind->get<std::string>()))
            throw HttpError(400, "invalid_body", {{"field", "kind"}});
        // The whole body becomes the item, so fields beyond the known ones are stored and listed
        // as well.
        return HttpResponse::json(201, ordered_json{{"requestId", queueRequest(*c, storeId, ordered_json(body))}});
    });
}

// The demonstration store's haircut (1), for a new customer, whoever is free: booked in the back
// office for tomorrow at 10:00. And the customer's wish to move the two-stylist visit that the
// demonstration data set holds in the store's inbox (demo-move-2001): listed until the store answers
// it, so the store keeps it waiting for the front desk.
void MerchantRequestsModule::startDemonstration(const StoreRow& demo, StandinContext& c) {
    const QDate today = QDateTime::fromSecsSinceEpoch(c.nowSeconds()).date();
    const std::string day = today.toString(Qt::ISODate).toStdString();
    // The fixed id makes this request a one-off for the store, not one per day: an answered one is
    // still found here and is not queued again.
    if (!c.db().queryOne("SELECT 1 FROM merchant_requests WHERE store_id = ? AND request_id = 'demo-move-2001'", {demo.id})) {
        const std::string later = mrUtc(c.nowSeconds() + 48 * 3600);
        ordered_json move{{"requestId", "demo-move-2001"},
                          {"kind", "reschedule"},
                          {"appointmentId", 1},
                          {"expiresAt", later},
                          {"params", {{"origin", "customer"}, {"scheduledAt", later}}},
                          {"preconditions",
                           {{"version", nullptr},
                            {"status", "scheduled"},
                            {"scheduledAt", mrUtc(c.nowSeconds())},
                            {"lines", ordered_json::array()},
                            {"customerId", 0}}}};
        queueRequest(c, demo.id, std::move(move));
    }
    // The day table limits the rest to one run per store and local calendar day; a second start on
    // the same day ends here.
    if (c.db().queryOne("SELECT 1 FROM merchant_request_demo_days WHERE store_id = ? AND day = ?", {demo.id, day}))
        return;
    c.db().execute("INSERT INTO merchant_request_demo_days (store_id, day) VALUES (?, ?)", {demo.id, day});
    std::string compact;
    // Drops the dashes, so the ten characters of "yyyy-MM-dd" become eight in the request id.
    for (const char ch : day)
        if (ch != '-')
            compact += ch;
    // The day is added to the calendar date, not as 24 hours, so the visit stays at 10:00 local
    // time across a clock change. Where local time is two hours ahead of UTC, it is written as
    // 08:00.
    const std::string start =
        QDateTime(today.addDays(1), QTime(10, 0)).toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toStdString();
    ordered_json item{{"requestId", "demo-merchant-" + compact + "-1"},
                      {"kind", "create"},
                      {"appointmentId", nullptr},
                      {"params",
                       {{"customer", {{"newCustomer", {{"name", "Priya Castellano"}, {"phone", "4155550177"}}}}},
                        {"scheduledAt", start},
                        {"services", ordered_json::array({{{"serviceId", 1}, {"staffId", nullptr}}})},
                        {"notes", "Booked by phone with the owner"}}},
                      {"preconditions", ordered_json::object()}};
    queueRequest(c, demo.id, std::move(item));
}

} // namespace glimmerpad::standin
