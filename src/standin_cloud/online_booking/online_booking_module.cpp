/*
 * Queues booking intents for each store in a numbered outbox and hands them to its devices in
 * pages. queueIntent gives an intent the next seq of its store; the demonstration and the
 * inspection POST both go through it. A device reads from the cursor it sends, or from the last
 * acknowledged seq when it sends none, and moves that mark forward with the ack route.
 * Acknowledging deletes nothing, so older intents can be read again with an explicit cursor.
 * Refusals are logged in a table of their own and change neither outbox nor cursor.
 */
#include "standin_cloud/online_booking/online_booking_module.h"

#include "core/network/http/server_errors.h"
#include "standin_cloud/frame/standin_context.h"
#include "standin_cloud/frame/state_db.h"

#include <QDateTime>
#include <QTimeZone>

namespace glimmerpad::standin {

using network::HttpError;
using network::HttpRequest;
using network::HttpResponse;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Invalid UTF-8 in a payload is replaced instead of making dump throw, so such an intent can still
// be stored.
std::string dumped(const ordered_json& value) {
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::string requireStore(StandinContext& c, const std::string& storeId) {
    if (!c.store(storeId))
        throw HttpError(404, "unknown_store");
    return storeId;
}

// Missing, non-text and empty values get the same 400, which names the key, so callers need not
// test for an empty string.
std::string requiredText(const json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string() || it->get<std::string>().empty())
        throw HttpError(400, "invalid_body", {{"field", key}});
    return it->get<std::string>();
}

// Null counts as absent, but an empty string is a value: a "scope" of "" is stored as empty text,
// not as null.
std::optional<std::string> optionalText(const json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw HttpError(400, "invalid_body", {{"field", key}});
    return it->get<std::string>();
}

// A decimal cursor of the query; none when absent.
std::optional<std::int64_t> cursorOf(const HttpRequest& q) {
    const auto text = StandinContext::queryValue(q, "cursor");
    // An empty cursor in the query is treated as none, not as an error.
    if (!text || text->empty())
        return std::nullopt;
    try {
        // stoll stops at the first character it cannot use, so the length is compared: "12x" gives
        // 12 with used at 2 of 3 and is refused. "-1" passes and, as seq starts at 1, lists from
        // the beginning.
        std::size_t used = 0;
        const std::int64_t value = std::stoll(*text, &used);
        if (used == text->size())
            return value;
    } catch (const std::exception&) {
    }
    // Reached by trailing characters and also by text that is no number or overflows, for which
    // stoll throws.
    throw HttpError(400, "invalid_cursor");
}

} // namespace

std::int64_t OnlineBookingModule::queueIntent(StandinContext& c, const std::string& storeId, const std::string& intent,
                                              const std::string& bookingId, const ordered_json& payload) {
    // Numbering is per store. COALESCE turns an empty outbox into 0, so the first seq is 1;
    // nothing here deletes rows, so the numbers only rise, and the cursors depend on that.
    const auto top = c.db().queryOne("SELECT COALESCE(MAX(seq), 0) FROM online_booking_outbox WHERE store_id = ?",
                                     {storeId});
    const std::int64_t seq = (top ? intOf((*top)[0]) : 0) + 1;
    c.db().execute("INSERT INTO online_booking_outbox (store_id, seq, intent, booking_id, payload, queued_at) "
                   "VALUES (?, ?, ?, ?, ?, ?)",
                   {storeId, seq, intent, bookingId, dumped(payload), c.nowSeconds()});
    return seq;
}

std::int64_t OnlineBookingModule::acknowledged(StandinContext& c, const std::string& storeId) {
    const auto row = c.db().queryOne("SELECT cursor FROM online_booking_cursors WHERE store_id = ?", {storeId});
    // 0 lies below the first seq, so a store that has acknowledged nothing is sent its outbox from
    // the start.
    return row ? intOf((*row)[0]) : 0;
}

// Uses the local date, not the UTC one, so a new demonstration day starts at local midnight.
std::string OnlineBookingModule::demonstrationDay(StandinContext& c) {
    return QDateTime::fromSecsSinceEpoch(c.nowSeconds()).date().toString(Qt::ISODate).toStdString();
}

// The id follows from day and n alone, so a later intent can name an earlier booking without
// looking it up: n = 2 gives the same id for a booking's creation and for its cancellation that
// day.
std::string OnlineBookingModule::demonstrationBookingId(const std::string& day, int n) {
    std::string compact;
    for (const char ch : day)
        if (ch != '-')
            compact += ch;
    return "demo-web-" + compact + "-" + std::to_string(n);
}

namespace {

// Tomorrow at that local hour, as the booking page sends it (UTC).
std::string demoInstant(StandinContext& c, int hour, int minute) {
    // Adding a calendar day rather than 24 hours keeps the hour right across a clock change. Where
    // local time is three hours behind UTC, 11:00 becomes a text ending in "T14:00:00.000Z".
    const QDate tomorrow = QDateTime::fromSecsSinceEpoch(c.nowSeconds()).date().addDays(1);
    return QDateTime(tomorrow, QTime(hour, minute)).toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
}

ordered_json demoLine(std::int64_t serviceId, std::int64_t staffId, std::int64_t guestIndex, std::int64_t sortOrder,
                      bool requested) {
    // The two optional keys are left out rather than sent as 0 or false: a guestIndex of 0, the
    // one who books, gives a line without that key.
    ordered_json line{{"serviceId", serviceId}, {"staffId", staffId}, {"sortOrder", sortOrder}};
    if (guestIndex)
        line["guestIndex"] = guestIndex;
    if (requested)
        line["staffRequested"] = true;
    return line;
}

} // namespace

// The demonstration store's menu and team: the haircut (1) and the blowout (2); Leo Marchetti (3), one
// of its six who serve. Staff 0 is whoever is free.
void OnlineBookingModule::startDemonstration(const StoreRow& demo, StandinContext& c) {
    const std::string day = demonstrationDay(c);
    // Allows one batch per store and day: a second start finds the row and queues nothing.
    if (c.db().queryOne("SELECT 1 FROM online_booking_demo_days WHERE store_id = ? AND day = ?", {demo.id, day}))
        return;
    c.db().execute("INSERT INTO online_booking_demo_days (store_id, day) VALUES (?, ?)", {demo.id, day});
    // The order of the calls is the order of delivery, as each takes the next seq. On an empty
    // outbox the six calls get 1 to 6, so both bookings are created before the later moves and the
    // cancellation name them.
    queueIntent(c, demo.id, "created", demonstrationBookingId(day, 1),
                {{"requestedStart", demoInstant(c, 11, 0)},
                 {"requestedEnd", demoInstant(c, 11, 30)},
                 {"timezone", QTimeZone::systemTimeZoneId().toStdString()},
                 {"services", ordered_json::array({demoLine(1, 0, 0, 0, false)})},
                 {"consumer", {{"name", "Nadia Fontaine"}, {"phone", "4155550161"}, {"phoneVerified", true}}},
                 {"deposit", {{"amountCents", 1500}, {"totalCents", 4500}, {"status", "held"}}}});
    queueIntent(c, demo.id, "created", demonstrationBookingId(day, 2),
                {{"requestedStart", demoInstant(c, 14, 0)},
                 {"requestedEnd", demoInstant(c, 14, 30)},
                 {"timezone", QTimeZone::systemTimeZoneId().toStdString()},
                 {"services", ordered_json::array({demoLine(2, 0, 0, 0, false)})},
                 {"consumer", {{"name", "A. Hartwell"}, {"phone", "(415) 555-0101"}, {"phoneVerified", true}}}});
    // A party of seven haircuts at once, Leo asked for: more than the whole team can serve together.
    ordered_json partyLines = ordered_json::array({demoLine(1, 3, 0, 0, true)});
    ordered_json partyGuests = ordered_json::array();
    // The booker's own line is already in partyLines and has no entry in partyGuests, so the party
    // ends with seven lines and six guests. Each guest's index is also the line's sortOrder, 1 to
    // 6.
    for (int guest = 1; guest <= 6; ++guest) {
        partyLines.push_back(demoLine(1, 0, guest, guest, false));
        partyGuests.push_back({{"guestIndex", guest}, {"name", "Fontaine guest " + std::to_string(guest)}});
    }
    queueIntent(c, demo.id, "group_created", demonstrationBookingId(day, 3),
                {{"requestedStart", demoInstant(c, 17, 30)},
                 {"requestedEnd", demoInstant(c, 18, 0)},
                 {"timezone", QTimeZone::systemTimeZoneId().toStdString()},
                 {"services", partyLines},
                 {"guests", partyGuests},
                 {"consumer", {{"name", "Mila Fontaine"}, {"phone", "4155550162"}, {"phoneVerified", true}}}});
    // Later that day: Nadia moves her haircut an hour on, A. Hartwell cancels, and a move whose hold
    // ran out before the store could take it.
    queueIntent(c, demo.id, "rescheduled", demonstrationBookingId(day, 1),
                {{"requestedStart", demoInstant(c, 12, 0)},
                 {"requestedEnd", demoInstant(c, 12, 30)},
                 {"staffId", 0},
                 {"timezone", QTimeZone::systemTimeZoneId().toStdString()},
                 {"services", ordered_json::array({demoLine(1, 0, 0, 0, false)})}});
    queueIntent(c, demo.id, "cancelled", demonstrationBookingId(day, 2), ordered_json::object());
    // holdExpiresAt lies 3600 seconds, one hour, before now, so the hold is already over when the
    // intent is queued.
    queueIntent(c, demo.id, "rescheduled", demonstrationBookingId(day, 1),
                {{"requestedStart", demoInstant(c, 15, 0)},
                 {"requestedEnd", demoInstant(c, 15, 30)},
                 {"staffId", 0},
                 {"holdExpiresAt", QDateTime::fromSecsSinceEpoch(c.nowSeconds() - 3600)
                                       .toUTC()
                                       .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))
                                       .toStdString()},
                 {"services", ordered_json::array({demoLine(1, 0, 0, 0, false)})}});
}

void OnlineBookingModule::createTables(StateDb& db) {
    // The cursor table has one row per store, which the ack's ON CONFLICT relies on. Rejects are
    // keyed by their own id alone, so the same booking can be refused more than once and each
    // refusal is kept.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS online_booking_outbox (
  store_id TEXT NOT NULL, seq INTEGER NOT NULL, intent TEXT NOT NULL, booking_id TEXT NOT NULL, payload TEXT NOT NULL,
  queued_at INTEGER NOT NULL, PRIMARY KEY (store_id, seq));
CREATE TABLE IF NOT EXISTS online_booking_cursors (store_id TEXT PRIMARY KEY, cursor INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS online_booking_rejects (
  id INTEGER PRIMARY KEY, store_id TEXT NOT NULL, cloud_booking_id TEXT NOT NULL, scope TEXT, requested_start TEXT,
  device_id TEXT NOT NULL, received_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS online_booking_demo_days (store_id TEXT NOT NULL, day TEXT NOT NULL, PRIMARY KEY (store_id, day));
)sql");
}

void OnlineBookingModule::mount(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    // Without a cursor the page starts after what the store acknowledged.
    r.get("/v1/booking/outbox", [c](HttpRequest& q) {
        const std::string storeId = StandinContext::queryValue(q, "storeId").value_or("");
        if (storeId.empty())
            throw HttpError(400, "invalid_query", {{"field", "storeId"}});
        c->requireDevice(q, storeId);
        // A cursor in the query wins over the stored mark, whether lower or higher, and does not
        // change it.
        const std::int64_t after = cursorOf(q).value_or(acknowledged(*c, storeId));
        // One row beyond the page is asked for, only to learn whether more follow. Were kPageSize
        // 2 and seqs 5, 6 and 7 waiting, the answer would hold 5 and 6 with a nextCursor of 6, and
        // the next call would start at 7.
        const auto rows = c->db().query("SELECT seq, intent, booking_id, payload FROM online_booking_outbox "
                                        "WHERE store_id = ? AND seq > ? ORDER BY seq LIMIT ?",
                                        {storeId, after, kPageSize + 1});
        ordered_json items = ordered_json::array();
        for (std::size_t i = 0; i < rows.size() && i < static_cast<std::size_t>(kPageSize); ++i)
            items.push_back({{"seq", intOf(rows[i][0])},
                             {"intent", textOf(rows[i][1])},
                             {"bookingId", textOf(rows[i][2])},
                             {"payload", ordered_json::parse(textOf(rows[i][3]))}});
        // When this is true there are kPageSize + 1 rows, so the index kPageSize - 1 below exists;
        // when it is false, that index is not evaluated.
        const bool more = rows.size() > static_cast<std::size_t>(kPageSize);
        return HttpResponse::json(
            200, ordered_json{{"items", items},
                              {"nextCursor", more ? ordered_json(intOf(rows[kPageSize - 1][0])) : ordered_json(nullptr)}});
    });
    r.post("/v1/booking/outbox/ack", [c](HttpRequest& q) {
        const json body = StandinContext::jsonBody(q);
        const std::string storeId = requiredText(body, "storeId");
        c->requireDevice(q, storeId);
        const auto cursor = body.find("cursor");
        if (cursor == body.end() || !cursor->is_number_integer())
            throw HttpError(400, "invalid_body", {{"field", "cursor"}});
        // The mark never moves back: 9 followed by a late 4 leaves 9. In the update, cursor is the
        // stored value and excluded.cursor the new one.
        c->db().execute("INSERT INTO online_booking_cursors (store_id, cursor) VALUES (?, ?) ON CONFLICT(store_id) "
                        "DO UPDATE SET cursor = MAX(cursor, excluded.cursor)",
                        {storeId, cursor->get<std::int64_t>()});
        return HttpResponse::json(200, ordered_json{{"ok", true}});
    });
    r.post("/v1/booking/reject", [c](HttpRequest& q) {
        const json body = StandinContext::jsonBody(q);
        const std::string storeId = requiredText(body, "storeId");
        // The device id stored with the refusal comes from this check, not from the body.
        const std::string deviceId = c->requireDevice(q, storeId);
        const std::string bookingId = requiredText(body, "cloudBookingId");
        const auto scope = optionalText(body, "scope");
        const auto start = optionalText(body, "requestedStart");
        c->db().execute("INSERT INTO online_booking_rejects (store_id, cloud_booking_id, scope, requested_start, "
                        "device_id, received_at) VALUES (?, ?, ?, ?, ?, ?)",
                        {storeId, bookingId, scope ? DbValue(*scope) : DbValue(nullptr),
                         start ? DbValue(*start) : DbValue(nullptr), deviceId, c->nowSeconds()});
        return HttpResponse::json(200, ordered_json{{"ok", true}});
    });
}

void OnlineBookingModule::mountInspection(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    const std::string base = "/standin/" + modulePathName(name()) + "/<storeId>";
    // The store's outbox (each intent with whether it was acknowledged), its cursor and its refusals.
    r.get(base, [c](HttpRequest& q) {
        const std::string storeId = requireStore(*c, q.params[0]);
        // Read once for the whole answer, so the flags below agree with the cursor shown beside
        // them.
        const std::int64_t cursor = acknowledged(*c, storeId);
        ordered_json outbox = ordered_json::array();
        // The acknowledged flag tests seq <= cursor, the opposite of the outbox route's seq > ?,
        // so the intents flagged false are those a device without a cursor still has ahead of it.
        for (const auto& row : c->db().query("SELECT seq, intent, booking_id, payload, queued_at FROM "
                                             "online_booking_outbox WHERE store_id = ? ORDER BY seq",
                                             {storeId}))
            outbox.push_back({{"seq", intOf(row[0])},
                              {"intent", textOf(row[1])},
                              {"bookingId", textOf(row[2])},
                              {"payload", ordered_json::parse(textOf(row[3]))},
                              {"queuedAt", intOf(row[4])},
                              {"acknowledged", intOf(row[0]) <= cursor}});
        ordered_json rejects = ordered_json::array();
        for (const auto& row : c->db().query("SELECT cloud_booking_id, scope, requested_start, device_id, received_at "
                                             "FROM online_booking_rejects WHERE store_id = ? ORDER BY id",
                                             {storeId}))
            rejects.push_back({{"cloudBookingId", textOf(row[0])},
                               {"scope", isNull(row[1]) ? ordered_json(nullptr) : ordered_json(textOf(row[1]))},
                               {"requestedStart", isNull(row[2]) ? ordered_json(nullptr) : ordered_json(textOf(row[2]))},
                               {"deviceId", textOf(row[3])},
                               {"receivedAt", intOf(row[4])}});
        return HttpResponse::json(200, ordered_json{{"storeId", storeId}, {"cursor", cursor}, {"outbox", outbox},
                                                    {"rejects", rejects}});
    });
    // {"intent", "bookingId", "payload"?}: one more intent for the store; answers its seq.
    r.post(base + "/intents", [c](HttpRequest& q) {
        const std::string storeId = requireStore(*c, q.params[0]);
        const json body = StandinContext::jsonBody(q);
        // Any non-empty intent is taken; it is not compared with the ones the demonstration uses.
        const std::string intent = requiredText(body, "intent");
        const std::string bookingId = requiredText(body, "bookingId");
        ordered_json payload = ordered_json::object();
        // An absent or null payload becomes an empty object; any other value that is not an
        // object, such as a list or a text, is refused.
        if (const auto it = body.find("payload"); it != body.end() && !it->is_null()) {
            if (!it->is_object())
                throw HttpError(400, "invalid_body", {{"field", "payload"}});
            payload = ordered_json(*it);
        }
        return HttpResponse::json(201, ordered_json{{"seq", queueIntent(*c, storeId, intent, bookingId, payload)}});
    });
}

} // namespace glimmerpad::standin
