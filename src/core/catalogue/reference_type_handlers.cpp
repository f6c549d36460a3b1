/*
 * Serves the store's own payment types and its cancel and void reasons over HTTP, and tells other
 * code whether the custom tenders in a list of payment methods are known. Each route runs its
 * method inside guarded, and the writes ask for accessSettings before they read anything else. A
 * new row gets its position from nextSortOrderOf. One ReasonTypeHandler serves one kind of reason:
 * the kind picks the URL path once, in the constructor, and the table on each request, in
 * onReasonTable.
 */
#include "core/catalogue/reference_type_handlers.h"

#include "core/catalogue/catalog_rules.h"
#include "core/database/app_database.h"
#include "core/database/tables/cancel_reason_types_table.h"
#include "core/database/tables/payment_types_table.h"
#include "core/database/tables/void_reason_types_table.h"
#include "core/models/checkout_models.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/request_values.h"
#include "core/network/server/route_deps.h"
#include "core/receipt/receipt_method_labels.h"

#include <QString>
#include <QStringView>

#include <set>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

// Both limits are compared with QString::size(), which counts UTF-16 units, so a character above
// U+FFFF uses two of them: 16 such emoji count as 32 and are too long for a payment type.
constexpr qsizetype kPaymentTypeNameMax = 30;
constexpr qsizetype kReasonNameMax = 100;

// Control (Cc) and format (Cf) characters: tabs, zero-width spaces, direction marks.
bool hasUnprintable(const QString& text) {
    // UCS-4 gives whole code points. A walk over the QChars would see a format character above
    // U+FFFF as two surrogates, whose category is neither of these, and let it pass.
    for (const char32_t cp : text.toUcs4()) {
        const auto category = QChar::category(cp);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return true;
    }
    return false;
}

// MAX over an empty table is NULL, which COALESCE turns into -1. The table name is joined in as
// text because SQL cannot bind a name; the callers here pass fixed names, never request data.
std::int64_t nextSortOrderOf(db::AppDatabase& db, const char* table) {
    return nextSortOrder(db, std::string("SELECT COALESCE(MAX(sort_order), -1) FROM ") + table);
}

ordered_json paymentTypeJson(const db::PaymentType& p) {
    return {{"id", p.id}, {"name", p.name}, {"sortOrder", p.sortOrder}, {"isActive", p.isActive}};
}

template <class Row> ordered_json reasonJson(const Row& r) {
    return {{"id", r.id}, {"name", r.name}, {"sortOrder", r.sortOrder}};
}

HttpResponse paymentTypeNotFound() {
    HttpResponse r = HttpResponse::json(404, ordered_json::object());
    return r;
}

} // namespace

// ---- payment types ----

PaymentTypeHandler::PaymentTypeHandler(const RouteDeps& deps)
    : db_(*deps.database), tokens_(*deps.actionTokens), deviceId_(deps.deviceId) {}

// The lambdas keep a pointer to this handler, so it must stay alive and in place for as long as
// the router can call them.
void PaymentTypeHandler::mount(Router& r) {
    r.get("/api/payment-types", [this](HttpRequest& q) { return guarded(q, [&] { return list(q); }); });
    r.post("/api/payment-types", [this](HttpRequest& q) { return guarded(q, [&] { return create(q); }); });
    r.patch("/api/payment-types/<id>", [this](HttpRequest& q) { return guarded(q, [&] { return patch(q); }); });
}

HttpResponse PaymentTypeHandler::list(HttpRequest&) {
    ordered_json out = ordered_json::array();
    // Turned-off types are listed too, told apart by isActive. The id settles the order of rows
    // with an equal sort_order.
    for (const auto& p : db_.paymentTypes().selectAll("ORDER BY sort_order, id"))
        out.push_back(paymentTypeJson(p));
    return HttpResponse::json(200, out);
}

HttpResponse PaymentTypeHandler::create(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    const JsonBody body = JsonBody::parseObject(q.body);
    const QString name =
        QString::fromStdString(body.optionalText("name", "payment_type_name_invalid").value_or("")).trimmed();
    // A missing name has become empty text and fails here like a blank one. Trimming came first,
    // so a tab at either end is dropped while one inside the name is refused.
    if (name.isEmpty() || name.size() > kPaymentTypeNameMax || hasUnprintable(name))
        throw HttpError(400, "payment_type_name_invalid");
    if (receipt::isReservedPaymentName(name))
        throw HttpError(409, "payment_type_name_reserved");
    const std::string device = requestDevice(q, deviceId_);
    return db_.transaction([&] {
        // Names are lowered and compared in memory: with "Gift Card" stored, "GIFT card" is taken.
        // The scan has no filter, so a turned-off type still holds its name.
        const QString lower = name.toLower();
        for (const auto& p : db_.paymentTypes().selectAll())
            if (QString::fromStdString(p.name).toLower() == lower)
                throw HttpError(409, "payment_type_name_taken");
        auto row = db::PaymentTypesCompanion::insert(name.toStdString(), db::DateTime::now());
        row.sortOrder = nextSortOrderOf(db_, "payment_types");
        row.deviceId = device;
        return HttpResponse::json(201, paymentTypeJson(db_.paymentTypes().insertReturning(row)));
    });
}

HttpResponse PaymentTypeHandler::patch(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    const JsonBody body = JsonBody::parseObject(q.body);
    // Even the present name is refused. Tenders are recorded by name, so a rename would leave
    // earlier ones pointing at no type.
    if (body.state("name") != JsonBody::State::absent)
        body.refuse("name", "payment_type_name_immutable");
    // A member sent as null is refused like any other wrong type.
    std::optional<bool> isActive;
    if (body.state("isActive") != JsonBody::State::absent)
        isActive = body.requiredBool("isActive", "isActive must be a boolean");
    std::optional<std::int64_t> sortOrder;
    if (body.state("sortOrder") != JsonBody::State::absent)
        sortOrder = body.requiredInt("sortOrder", "sortOrder must be an integer");
    const auto id = pathIdIfValid(q, 0);
    if (!id)
        return paymentTypeNotFound();
    const db::Where row("id = ?", {*id});
    // With nothing to change no row is written, not even its device, but an unknown id still
    // answers 404. Below, the count of updated rows serves as that test.
    if (!isActive && !sortOrder)
        return db_.paymentTypes().countWhere(row) > 0 ? okReply() : paymentTypeNotFound();
    db::PaymentTypesCompanion change;
    if (isActive)
        change.isActive = *isActive;
    if (sortOrder)
        change.sortOrder = *sortOrder;
    change.deviceId = requestDevice(q, deviceId_);
    return db_.paymentTypes().update(change, row) == 0 ? paymentTypeNotFound() : okReply();
}

// Wanted and found names are both sets, so repeats count once. For custom:Gift, custom:Gift and
// custom:Wire the wanted names are Gift and Wire; if only Gift is stored, 1 is found against 2 and
// the answer is false.
bool customTendersKnown(db::AppDatabase& db, const std::vector<std::string>& methods) {
    std::set<std::string> names;
    for (const auto& m : methods)
        if (const auto name = models::customTenderName(QString::fromStdString(m)))
            names.insert(name->toStdString());
    if (names.empty())
        return true;
    std::string placeholders;
    std::vector<db::SqlValue> binds;
    // Only question marks are joined into the SQL, "?, ?" for two names. The names themselves
    // travel as binds, so a quote in one stays plain data.
    for (const auto& n : names) {
        placeholders += placeholders.empty() ? "?" : ", ?";
        binds.emplace_back(n);
    }
    std::set<std::string> found;
    for (const auto& row : db.select("SELECT name FROM payment_types WHERE name IN (" + placeholders + ")", binds))
        found.insert(std::get<std::string>(row[0]));
    return found.size() == names.size();
}

// ---- reasons ----

ReasonTypeHandler::ReasonTypeHandler(const RouteDeps& deps, Kind kind)
    : db_(*deps.database), tokens_(*deps.actionTokens), kind_(kind),
      path_(kind == Kind::cancel ? "/api/cancel-reason-types" : "/api/void-reason-types") {}

void ReasonTypeHandler::mount(Router& r) {
    r.get(path_, [this](HttpRequest& q) { return guarded(q, [&] { return list(q); }); });
    r.post(path_, [this](HttpRequest& q) { return guarded(q, [&] { return create(q); }); });
    r.patch(path_ + "/<id>", [this](HttpRequest& q) { return guarded(q, [&] { return patch(q); }); });
    r.del(path_ + "/<id>", [this](HttpRequest& q) { return guarded(q, [&] { return remove(q); }); });
}

namespace {

// Calls f with the table of the given kind and its SQL name. The two tables are different C++
// types, so f must be generic and is compiled for both: its body may use only what both tables
// offer.
template <class F> HttpResponse onReasonTable(db::AppDatabase& db, ReasonTypeHandler::Kind kind, F&& f) {
    if (kind == ReasonTypeHandler::Kind::cancel)
        return f(db.cancelReasonTypes(), "cancel_reason_types");
    return f(db.voidReasonTypes(), "void_reason_types");
}

} // namespace

HttpResponse ReasonTypeHandler::list(HttpRequest&) {
    return onReasonTable(db_, kind_, [](auto& table, const char*) {
        ordered_json out = ordered_json::array();
        for (const auto& r : table.selectAll("ORDER BY sort_order, id"))
            out.push_back(reasonJson(r));
        return HttpResponse::json(200, out);
    });
}

HttpResponse ReasonTypeHandler::create(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    const JsonBody body = JsonBody::parseObject(q.body);
    const QString name = QString::fromStdString(body.optionalText("name").value_or("")).trimmed();
    if (name.isEmpty())
        throw HttpError(400, "name must be non-empty");
    if (name.size() > kReasonNameMax)
        throw HttpError(400, "name must be <= 100 chars");
    const std::string device = requestDevice(q, "primary");
    return onReasonTable(db_, kind_, [&](auto& table, const char* tableName) {
        using Companion = typename std::decay_t<decltype(table)>::CompanionType;
        // The companion type is taken from the table that was picked, with decay_t stripping the
        // reference first. The SQL name is needed as well, for the MAX query.
        auto row = Companion::insert(name.toStdString(), db::DateTime::now());
        row.sortOrder = nextSortOrderOf(db_, tableName);
        row.deviceId = device;
        return HttpResponse::json(201, reasonJson(table.insertReturning(row)));
    });
}

HttpResponse ReasonTypeHandler::patch(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    const std::int64_t id = pathId(q);
    const JsonBody body = JsonBody::parseObject(q.body);
    std::optional<std::string> name;
    std::optional<std::int64_t> sortOrder;
    // The two kinds treat a new name differently: "  Spilled " is stored as "Spilled" for a void
    // reason, while a cancel reason keeps its spaces.
    if (kind_ == Kind::voidTicket) {
        // Void reasons are tested here, each before anything is written.
        if (body.state("name") != JsonBody::State::absent) {
            const QString trimmed = QString::fromStdString(body.requiredText("name", "name must be a string")).trimmed();
            if (trimmed.isEmpty())
                throw HttpError(400, "name must be non-empty");
            if (trimmed.size() > kReasonNameMax)
                throw HttpError(400, "name must be <= 100 chars");
            name = trimmed.toStdString();
        }
        if (body.state("sortOrder") != JsonBody::State::absent)
            sortOrder = body.requiredInt("sortOrder", "sortOrder must be an integer");
    } else {
        // Cancel reasons are stored as sent; the table's own length rule still applies.
        if (body.state("name") != JsonBody::State::absent)
            name = body.requiredText("name");
        if (body.state("sortOrder") != JsonBody::State::absent)
            sortOrder = body.requiredInt("sortOrder");
    }
    const std::string device = requestDevice(q, "primary");
    return onReasonTable(db_, kind_, [&](auto& table, const char*) {
        using Companion = typename std::decay_t<decltype(table)>::CompanionType;
        // A member left unset in change keeps its stored value. The device is set in every case,
        // so a body with neither member still writes to the row.
        Companion change;
        if (name)
            change.name = *name;
        if (sortOrder)
            change.sortOrder = *sortOrder;
        change.deviceId = device;
        // The row count is not looked at, so an unknown id gets the ok reply too, where a payment
        // type would answer 404.
        table.update(change, db::Where("id = ?", {id}));
        return okReply();
    });
}

HttpResponse ReasonTypeHandler::remove(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    const std::int64_t id = pathId(q);
    return onReasonTable(db_, kind_, [&](auto& table, const char*) {
        // A reason that is already gone gives the same reply, so the request can be repeated.
        // Tickets and appointments hold the reason's text, not this id, and keep it.
        table.deleteWhere(db::Where("id = ?", {id}));
        return okReply();
    });
}

} // namespace glimmerpad::network
