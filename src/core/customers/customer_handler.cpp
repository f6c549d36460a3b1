/*
 * Turns customer requests into queries and JSON answers. Search builds one filter, loads tiers and
 * alerts for the whole result up front, and then merges them into each row. Creation parses and
 * checks the body before its transaction opens, while risk reads recent appointments and leaves
 * the grading to computeCustomerRisk. The handlers run inside guarded, and creation is further
 * wrapped in the idempotent command and in synced.
 */
#include "core/customers/customer_handler.h"

#include "core/customers/customer_records.h"
#include "core/customers/customer_risk.h"
#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/customers_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/command_identity.h"
#include "core/network/server/request_values.h"
#include "core/network/server/route_deps.h"
#include "core/sales/idempotent_command.h"
#include "core/sales/membership_tier_lookup.h"
#include "core/sales/ticket_json.h"
#include "core/utils/contact_normalize.h"

#include <QString>

#include <vector>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

// The phone condition needs three digits: two would match half the phone book.
constexpr int kSearchPhoneDigits = 3;

// An empty result tells search to leave the phone condition out. It comes back both when the text
// yields no phone key and when the key is too short: a key of two characters is dropped, one of
// three is used.
std::string searchPhoneDigits(const std::string& text) {
    const auto key = utils::normalizePhone(QString::fromStdString(text));
    return key && key->size() >= kSearchPhoneDigits ? key->toStdString() : std::string();
}

} // namespace

// The database and token service are kept as references, so both must be set in deps and outlive
// this object. The clock may be left out and then falls back to the system clock.
CustomerHandler::CustomerHandler(const RouteDeps& deps)
    : db_(*deps.database), tokens_(*deps.actionTokens), clock_(deps.clock ? deps.clock : systemClock()),
      syncNow_(deps.syncNow) {}

// The route lambdas capture this, so the handler must stay alive and in place for as long as the
// router can call them.
void CustomerHandler::mount(Router& router) {
    router.get("/api/customers", [this](HttpRequest& q) { return guarded(q, [&] { return search(q); }); });
    router.post("/api/customers", synced(Handler([this](HttpRequest& q) {
                                             return guarded(q, [&] {
                                                 // A stale token is refused before a stored answer is replayed.
                                                 customerWriteActor(q, tokens_);
                                                 return runIdempotentCommand(
                                                     db_, tokens_, q, [this](HttpRequest& r) { return create(r); },
                                                     {});
                                             });
                                         }),
                                         syncNow_));
    router.get("/api/customers/<id>/risk", [this](HttpRequest& q) { return guarded(q, [&] { return risk(q); }); });
}

HttpResponse CustomerHandler::search(HttpRequest& request) {
    const QString text = QString::fromStdString(queryValue(request, "q").value_or("")).trimmed();
    // With a blank query this is the whole filter, so the answer lists every customer that is
    // neither archived nor a guest.
    db::Where where("deleted_at IS NULL AND is_guest = 0");
    if (!text.isEmpty()) {
        const std::string pattern = "%" + text.toStdString() + "%";
        const std::string digits = searchPhoneDigits(text.toStdString());
        where = where && (digits.empty() ? db::Where("name LIKE ?", {pattern})
                                         : db::Where("name LIKE ? OR phone LIKE ?", {pattern, "%" + digits + "%"}));
    }
    const auto customers = db_.customers().select(where, "ORDER BY updated_at DESC, id DESC");
    const auto tiers = fetchMembershipTiers(db_);
    std::vector<std::int64_t> ids;
    ids.reserve(customers.size());
    for (const auto& c : customers)
        ids.push_back(c.id);
    // Alerts are loaded in one call for all ids found, not once per customer inside the loop.
    const auto alerts = loadCustomerAlerts(db_, ids);
    // Shared by the customers that have no entry in the alert map. It must outlive the loop,
    // because `a` refers to it without a copy.
    const CustomerAlerts none;
    ordered_json out = ordered_json::array();
    for (const auto& c : customers) {
        ordered_json row = customerToJson(c, &tiers);
        const auto found = alerts.find(c.id);
        const CustomerAlerts& a = found == alerts.end() ? none : found->second;
        // The alert members are copied from a named object: a range over a temporary's items()
        // would outlive the temporary.
        const ordered_json alertMembers = a.toJson();
        // Members are set by key, so an alert member replaces one of the same name already written
        // by customerToJson.
        for (const auto& [key, value] : alertMembers.items())
            row[key] = value;
        // The row's notes come from the alert notes, one per line: "a" and "b" give "a", a line
        // break, then "b". Without any, the member is null and not an empty string.
        if (a.allAlertNotes.empty()) {
            row["notes"] = nullptr;
        } else {
            std::string joined;
            for (const auto& note : a.allAlertNotes)
                joined += (joined.empty() ? "" : "\n") + note;
            row["notes"] = joined;
        }
        out.push_back(std::move(row));
    }
    return HttpResponse::json(200, out);
}

HttpResponse CustomerHandler::create(HttpRequest& request) {
    const JsonBody body = JsonBody::parseObject(request.body);
    db::CustomerRowOptions options;
    options.phone = body.optionalText("phone");
    options.email = body.optionalText("email");
    options.notes = body.optionalText("notes");
    options.referralSource = body.optionalText("referralSource");
    // A missing list leaves options.tags unset, while an empty array sets it to an empty list.
    if (const auto tags = body.optionalArray("tags")) {
        std::vector<std::string> list;
        for (std::size_t i = 0; i < tags->size(); ++i)
            list.push_back(tags->text(i));
        options.tags = std::move(list);
    }
    if (const auto birthday = body.optionalText("birthday")) {
        const auto at = parseCustomerInstant(*birthday);
        // The refusal has to leave the function here, since the next statement dereferences the
        // parsed instant.
        if (!at)
            body.refuse("birthday", "invalid_birthday");
        options.birthday = db::DateTime::fromQDateTime(*at);
    }
    const std::string name = body.optionalText("name").value_or("");
    // The row is read back inside the same transaction, so the answer shows what was stored, and
    // the lookup by the new id can be dereferenced.
    return db_.transaction([&] {
        const std::int64_t id = db::createCustomerRow(db_, name, options);
        const auto row = db_.customers().selectOne(db::Where("id = ?", {id}));
        return HttpResponse::json(201, customerToJson(*row, nullptr));
    });
}

HttpResponse CustomerHandler::risk(HttpRequest& request) {
    const std::int64_t customerId = pathId(request);
    const std::int64_t now = instantOf(clock_).storedSeconds();
    constexpr std::int64_t kQueryDays = 31;
    const db::Where takesPart = takesPartInAppointment("a", customerId);
    std::vector<db::SqlValue> binds = takesPart.binds();
    // Binds follow the order of the question marks in the SQL: those of the participation
    // condition first, the cutoff last. The cutoff is 31 * 86400 = 2678400 seconds before now.
    // There is no upper bound, so future appointments are read too.
    binds.emplace_back(now - kQueryDays * 86400);
    std::vector<ApptHistoryRow> rows;
    for (const auto& row : db_.select("SELECT a.scheduled_at, a.status FROM appointments a WHERE " +
                                          takesPart.condition() + " AND a.scheduled_at >= ?",
                                      binds)) {
        // std::get throws when the column holds another type, so the query must return the start
        // as an integer and the status as text, in that order.
        const std::string status = std::get<std::string>(row[1]);
        rows.push_back({std::get<std::int64_t>(row[0]), status, status == "cancelled"});
    }
    const CustomerRisk risk = computeCustomerRisk(rows, instantOf(clock_).storedSeconds());
    ordered_json out = ordered_json::object();
    out["noShowCount"] = risk.noShowCount;
    out["lateCancelCount"] = risk.lateCancelCount;
    out["riskLevel"] = riskLevelName(risk.level);
    return HttpResponse::json(200, out);
}

} // namespace glimmerpad::network
