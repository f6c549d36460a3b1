/*
 * Turns stored customer data into reply JSON, and supplies the actor checks, SQL pieces and audit
 * row that go with customer reads and writes. Every time text comes from CustomerTimeWriter; the
 * free time functions make a new writer per call, while a long reply can hold one. customerToJson
 * builds on those functions and on decodeCustomerTags. Nothing is kept between calls apart from
 * the process-wide zone rules: database, token service and tiers come in as arguments. A bad token
 * or unknown customer leaves as an exception, whereas unreadable dates and tags come back empty.
 */
#include "core/customers/customer_records.h"

#include "core/database/app_database.h"
#include "core/database/tables/customers_table.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/idempotency_guard.h"

#include <QDate>
#include <QString>

#include <cstdio>
#include <ctime>


namespace glimmerpad::network {

using nlohmann::ordered_json;

std::string customerTimeText(const db::DateTime& at) {
    return CustomerTimeWriter().text(at);
}

ordered_json customerTimeJson(const std::optional<db::DateTime>& at) {
    return at ? ordered_json(customerTimeText(*at)) : ordered_json(nullptr);
}

CustomerTimeWriter::CustomerTimeWriter() {
    // localtime_r reads the zone rules only on its first call; a changed zone is taken up here.
    tzset();
}

std::string CustomerTimeWriter::text(const db::DateTime& at) const {
    const std::int64_t ms = at.msSinceEpoch();
    std::int64_t seconds = ms / 1000;
    std::int64_t millis = ms % 1000;
    // Integer division rounds toward zero, so an instant before 1970 has a negative remainder. For
    // ms = -1 the division gives 0 and -1, corrected here to second -1 and 999 milliseconds.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    const auto clock = static_cast<std::time_t>(seconds);
    std::tm local{};
    // tm_year counts from 1900, so these bounds are the years that %04d writes in exactly four
    // digits. A failed conversion returns null and takes the Qt path as well.
    if (localtime_r(&clock, &local) && local.tm_year >= -1900 && local.tm_year <= 9999 - 1900) {
        char out[96]; // room for any int the format could be given
        std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));
        return out;
    }
    // Years outside 0 to 9999 as Qt writes them.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
        .toStdString();
}

ordered_json CustomerTimeWriter::json(const std::optional<db::DateTime>& at) const {
    return at ? ordered_json(text(*at)) : ordered_json(nullptr);
}

std::optional<QDateTime> parseCustomerInstant(const std::string& text) {
    const QString value = QString::fromStdString(text).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    // Ten characters are read as a date alone and never reach the date-time parser. startOfDay
    // gives the first local moment of the day, which is later than midnight where a clock change
    // skips it.
    if (value.size() == 10) {
        const QDate day = QDate::fromString(value, Qt::ISODate);
        if (day.isValid())
            return day.startOfDay();
        return std::nullopt;
    }
    // A text with Z or an offset keeps that zone in the result, so its date() is the day there,
    // not the local day.
    QDateTime at = QDateTime::fromString(value, Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    return at;
}

db::DateTime wholeSeconds(const db::DateTime& at) {
    return db::DateTime::fromSecsSinceEpoch(at.storedSeconds());
}

std::vector<std::string> decodeCustomerTags(const std::optional<std::string>& stored) {
    if (!stored || stored->empty())
        return {};
    // The last argument turns parse exceptions off; malformed text comes back as a discarded value
    // instead.
    const nlohmann::json parsed = nlohmann::json::parse(*stored, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return {};
    std::vector<std::string> tags;
    for (const auto& item : parsed) {
        // One item of another type voids the whole list: ["vip", 3] gives no tags, not just "vip".
        if (!item.is_string())
            return {};
        tags.push_back(item.get<std::string>());
    }
    return tags;
}

// For n = 0 the text is empty, so staffNamesOf and the visits route test for an empty list before
// they build an IN clause.
std::string sqlPlaceholders(std::size_t n) {
    std::string out;
    out.reserve(n * 3);
    for (std::size_t i = 0; i < n; ++i)
        out += i ? ", ?" : "?";
    return out;
}

std::map<std::int64_t, std::string> staffNamesOf(db::AppDatabase& db, const std::set<std::int64_t>& staffIds) {
    std::map<std::int64_t, std::string> names;
    if (staffIds.empty())
        return names;
    const std::vector<db::SqlValue> binds(staffIds.begin(), staffIds.end());
    for (const auto& row : db.select("SELECT id, name FROM staff WHERE id IN (" + sqlPlaceholders(binds.size()) + ")",
                                     binds))
        names[std::get<std::int64_t>(row[0])] = std::get<std::string>(row[1]);
    return names;
}

std::optional<std::string> staffNameIn(const std::map<std::int64_t, std::string>& names,
                                       const std::optional<std::int64_t>& staffId) {
    // A missing id is turned into end(), so it shares one exit with an id that has no staff row.
    const auto found = staffId ? names.find(*staffId) : names.end();
    return found == names.end() ? std::nullopt : std::optional<std::string>(found->second);
}

ordered_json customerToJson(const db::Customer& c, const std::vector<pricing::MembershipTierRow>* tiersByMinSpend) {
    // ordered_json keeps insertion order, so the order of these assignments is the field order of
    // the reply.
    ordered_json out = ordered_json::object();
    out["id"] = c.id;
    out["name"] = c.name;
    out["phone"] = c.phone ? ordered_json(*c.phone) : ordered_json(nullptr);
    out["email"] = c.email ? ordered_json(*c.email) : ordered_json(nullptr);
    out["tags"] = decodeCustomerTags(c.tags);
    out["birthday"] = customerTimeJson(c.birthday);
    const auto tier = tiersByMinSpend ? pricing::resolveMembershipTier(*tiersByMinSpend, c.totalSpend) : std::nullopt;
    out["tier"] = tier ? tier->toJson() : ordered_json(nullptr);
    out["storeCredit"] = c.storeCredit.dollars();
    out["createdAt"] = customerTimeText(c.createdAt);
    out["updatedAt"] = customerTimeText(c.updatedAt);
    return out;
}

std::optional<std::int64_t> customerWriteActor(const HttpRequest& request, ActionTokenService& tokens) {
    const std::string token = request.header("X-Action-Token");
    if (token.empty())
        return std::nullopt;
    const auto record = tokens.lookup(token);
    if (!record)
        throw PermissionDeniedException(401, "invalid_action_token", std::nullopt);
    return record->staffId;
}

std::int64_t requiredCustomerWriteActor(const HttpRequest& request, ActionTokenService& tokens) {
    // customerWriteActor answers an absent header with nullopt, which must not be dereferenced;
    // testing first also gives this case its own error code.
    if (request.header("X-Action-Token").empty())
        throw PermissionDeniedException(401, "missing_action_token", std::nullopt);
    return *customerWriteActor(request, tokens);
}

std::int64_t writeCustomerAudit(db::AppDatabase& db, const std::string& action, std::optional<std::int64_t> actor,
                                const ordered_json& after, const ordered_json& before, std::int64_t customerId,
                                const db::DateTime& at) {
    // `after` comes ahead of `before`, and both have the same type, so swapped arguments would
    // still compile.
    return writeAuditLog(db, action, actor, after, before, customerId, "customer", at.msSinceEpoch());
}

db::Where takesPartInAppointment(const std::string& alias, std::int64_t customerId) {
    // The outer parentheses keep the OR together when a caller joins more conditions with AND. The
    // id is bound twice, once per placeholder. `alias` must not be tp_g, which the subquery would
    // hide.
    return db::Where("(" + alias + ".customer_id = ? OR EXISTS (SELECT 1 FROM appointment_guests tp_g WHERE "
                                   "tp_g.appointment_id = " +
                         alias + ".id AND tp_g.customer_id = ? AND tp_g.removed_at IS NULL))",
                     {customerId, customerId});
}

void refuseUnknownCustomer() {
    throw HttpError(404, "customer_not_found");
}

} // namespace glimmerpad::network
