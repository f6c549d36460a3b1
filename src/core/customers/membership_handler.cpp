/*
 * Serves the customer directory and the membership tier catalogue, and mounts the store credit,
 * visit and profile routes beside them. Each route runs inside guarded, and the writing routes are
 * also wrapped in synced with syncNow_. Creating or changing a tier checks the permission, then
 * the body, and then tests for a clashing tier and writes in one transaction. The directory loads
 * tiers, upcoming appointments and alerts into maps first, then steps through the customer rows
 * and writes each one into a single string with the help of those maps.
 */
#include "core/customers/membership_handler.h"

#include "core/customers/customer_records.h"
#include "core/database/app_database.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/membership_tiers_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/command_identity.h"
#include "core/network/server/request_values.h"
#include "core/network/server/route_deps.h"
#include "core/pricing/checkout_pricing.h"
#include "core/sales/idempotent_command.h"
#include "core/sales/membership_tier_lookup.h"
#include "core/sales/ticket_json.h"
#include "core/settings/store_settings_repository.h"
#include "core/utils/contact_normalize.h"

#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <unordered_map>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

// Two tiers with the same minimum spend and rates within a ten-thousandth of each other are the same
// rung twice.
constexpr double kRateClashTolerance = 0.0001;

// The pair that must differ from one tier to the next; name, colour and icon take no part in the
// clash test.
struct TierFigures {
    Money minSpend;
    double discountRate = 0;
};

// A minimum spend must be a finite, non-negative amount in the money range.
Money tierMinSpendOf(const JsonBody& body) {
    const Money money = body.money("minSpend", "invalid_min_spend");
    // Zero passes; an amount below it is refused under the same code as one that cannot be read.
    if (money.isNegative())
        body.refuse("minSpend", "invalid_min_spend");
    return money;
}

// A discount rate is a fraction from 0 to 1.
double tierRateOf(const JsonBody& body) {
    const double rate = body.requiredNumber("discountRate", "invalid_discount_rate");
    // Both ends are allowed. A rate sent as a percentage, such as 15, is refused; 0.15 is the form
    // to send.
    if (rate < 0.0 || rate > 1.0)
        body.refuse("discountRate", "invalid_discount_rate");
    return rate;
}

bool tierConditionTaken(db::AppDatabase& db, const TierFigures& figures, std::optional<std::int64_t> exceptId) {
    for (const auto& tier : db.membershipTiers().selectAll()) {
        if (exceptId && tier.id == *exceptId)
            continue;
        if (tier.minSpend == figures.minSpend &&
            std::fabs(tier.discountRate - figures.discountRate) < kRateClashTolerance)
            return true;
    }
    return false;
}

// A JSON string as the tree's writer would write it: plain ASCII is escaped here; any other text
// goes through the writer, which replaces bytes that are not UTF-8.
void appendJsonText(std::string& out, std::string_view text) {
    // Text counts as plain when nothing in it needs escaping, so it can go between quotes as it
    // stands. One quote, backslash, control byte or byte from 0x80 up sends the whole text to the
    // writer. The cast makes such a high byte compare as 128 or more even where char is signed.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x80 && c != '"' && c != '\\';
    });
    if (!plain) {
        // dump adds the quotes itself, hence the early return. Its default handler throws on bytes
        // that are not UTF-8, so without `replace` one badly stored name would fail the whole
        // directory reply.
        out += ordered_json(std::string(text)).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

// Takes an owned string or a view. An absent value becomes a bare null, while a present but empty
// one becomes a pair of quotes.
template <class Text> void appendJsonTextOrNull(std::string& out, const std::optional<Text>& text) {
    if (text)
        appendJsonText(out, *text);
    else
        out += "null";
}

// Both callers return this from inside their transaction before they have written anything.
HttpResponse duplicateTier() {
    return HttpResponse::error(409, "duplicate_tier");
}

HttpResponse successReply() {
    return HttpResponse::json(200, ordered_json{{"success", true}});
}

} // namespace

// The database and the action tokens are dereferenced here and must be set in deps; a missing
// clock falls back to the system clock.
MembershipHandler::MembershipHandler(const RouteDeps& deps)
    : db_(*deps.database), tokens_(*deps.actionTokens), clock_(deps.clock ? deps.clock : systemClock()),
      syncNow_(deps.syncNow) {}

void MembershipHandler::mount(Router& r) {
    using Route = HttpResponse (MembershipHandler::*)(HttpRequest&);
    // Turns a member function into a guarded Handler. The member pointer is captured by value
    // because the handler runs after mount has returned.
    const auto read = [this](Route route) {
        return Handler([this, route](HttpRequest& q) { return guarded(q, [&] { return (this->*route)(q); }); });
    };
    // write copies `read` and calls it at once, so the stored handlers hold no reference to these
    // two local lambdas.
    const auto write = [this, read](Route route) { return synced(read(route), syncNow_); };
    r.get("/api/customers/membership", read(&MembershipHandler::listWithMembership));
    r.get("/api/customers/active-package-counts", read(&MembershipHandler::activePackageCounts));
    r.get("/api/customers/<id>/spend-summary", read(&MembershipHandler::spendSummary));
    r.get("/api/customers/<id>/visits", read(&MembershipHandler::visits));
    r.get("/api/customers/<id>/tier", read(&MembershipHandler::customerTier));
    // Store credit does not use the `write` helper: runIdempotentCommand sits between the guard
    // and adjustStoreCredit, and receives the permission and the target through its options. For
    // customer 42 the target is "customer:42".
    r.post("/api/customers/<id>/store-credit", synced(Handler([this](HttpRequest& q) {
                                                          return guarded(q, [&] {
                                                              IdempotentCommandOptions options;
                                                              options.permission = Permission::manageGiftCards;
                                                              options.targetIds = {"customer:" + q.params.at(0)};
                                                              return runIdempotentCommand(
                                                                  db_, tokens_, q,
                                                                  [this](HttpRequest& c) { return adjustStoreCredit(c); },
                                                                  options);
                                                          });
                                                      }),
                                                      syncNow_));
    r.get("/api/customers/<id>/store-credit-history", read(&MembershipHandler::storeCreditHistory));
    r.patch("/api/customers/<id>", write(&MembershipHandler::updateCustomer));
    r.del("/api/customers/<id>", write(&MembershipHandler::deleteCustomer));
    r.get("/api/membership/tiers", read(&MembershipHandler::listTiers));
    r.post("/api/membership/tiers", write(&MembershipHandler::createTier));
    r.patch("/api/membership/tiers/<id>", write(&MembershipHandler::updateTier));
    r.del("/api/membership/tiers/<id>", write(&MembershipHandler::deleteTier));
}

// ---- the directory ----

HttpResponse MembershipHandler::listWithMembership(HttpRequest& request) {
    // A missing search text and one made of blanks both become empty here, and the condition then
    // stays at live customers who are not guests.
    const QString q = QString::fromStdString(queryValue(request, "q").value_or("")).trimmed();
    db::Where where("deleted_at IS NULL AND is_guest = 0");
    if (!q.isEmpty()) {
        const std::string pattern = "%" + q.toStdString() + "%";
        // Names are searched for the text as typed, phones for its normalized form. When
        // normalizePhone gives nothing, the search covers names alone.
        const auto phone = utils::normalizePhone(q);
        where = where && (phone ? db::Where("name LIKE ? OR phone LIKE ?", {pattern, "%" + phone->toStdString() + "%"})
                                : db::Where("name LIKE ?", {pattern}));
    }
    const auto tiers = fetchMembershipTiers(db_);
    const double redeemRate = StoreSettingsRepository(db_).read().loyaltyRedeemPointsPerDollar;
    // Both appointment queries use this one instant, so they agree on what still counts as
    // upcoming.
    const std::int64_t now = instantOf(clock_).storedSeconds();

    // The earliest upcoming appointment of each customer, as booker or as a live guest.
    std::unordered_map<std::int64_t, std::int64_t> next;
    std::unordered_map<std::int64_t, std::int64_t> upcoming; // appointment -> its time
    for (const auto& row : db_.select("SELECT id, customer_id, scheduled_at FROM appointments WHERE status IN "
                                      "('scheduled', 'checked_in') AND scheduled_at >= ? ORDER BY scheduled_at ASC",
                                      {now})) {
        const std::int64_t at = std::get<std::int64_t>(row[2]);
        upcoming[std::get<std::int64_t>(row[0])] = at;
        // The rows arrive earliest first, so the first insert for a customer is the right one:
        // with bookings at 1000 and 2000, 1000 goes in and try_emplace ignores 2000. An
        // appointment without a customer is kept in `upcoming` for its guests.
        if (std::holds_alternative<std::int64_t>(row[1]))
            next.try_emplace(std::get<std::int64_t>(row[1]), at);
    }
    // With no upcoming appointment there is no time a guest row could take, so the join is
    // skipped.
    if (!upcoming.empty()) {
        for (const auto& row : db_.select("SELECT g.appointment_id, g.customer_id FROM appointment_guests g JOIN "
                                          "appointments a ON a.id = g.appointment_id WHERE g.removed_at IS NULL AND "
                                          "a.status IN ('scheduled', 'checked_in') AND a.scheduled_at >= ?",
                                          {now})) {
            const auto appointment = upcoming.find(std::get<std::int64_t>(row[0]));
            if (appointment == upcoming.end() || !std::holds_alternative<std::int64_t>(row[1]))
                continue;
            // Guest rows have no set order, so the times must be compared. A customer with an own
            // booking at 2000 and a guest place at 1500 ends up with 1500; a guest place at 2500
            // would leave 2000.
            const auto [slot, added] = next.try_emplace(std::get<std::int64_t>(row[1]), appointment->second);
            if (!added && appointment->second < slot->second)
                slot->second = appointment->second;
        }
    }
    // Every live alert note is read once; customers outside the list are passed over.
    std::vector<std::int64_t> ids;
    // DISTINCT yields a customer once even when several of their notes qualify.
    for (const auto& row : db_.select("SELECT DISTINCT customer_id FROM customer_notes WHERE deleted_at IS NULL AND "
                                      "(note_type IN ('allergy', 'blacklist') OR is_pinned = 1)"))
        if (std::holds_alternative<std::int64_t>(row[0]))
            ids.push_back(std::get<std::int64_t>(row[0]));
    const auto alerts = loadCustomerAlerts(db_, ids);

    // Each tier's JSON once, not once per customer; each stored tag text decoded once.
    std::map<std::int64_t, std::string> tierText;
    for (const auto& tier : tiers)
        tierText.emplace(tier.id, tier.toJson().dump());
    std::unordered_map<std::string, std::string> tagText;
    const CustomerTimeWriter times;

    // Only the columns of a row, one row at a time, written straight into one buffer: twenty
    // thousand customer rows and their JSON trees cost more to build than the reply itself.
    auto statement = db_.connection().prepare(
        "SELECT id, name, phone, email, tags, birthday, referral_source, total_spend, visit_count, points_balance, "
        "last_visit_at, store_credit, created_at FROM customers WHERE " +
        where.condition() + " ORDER BY updated_at DESC, id DESC");
    // The condition and its binds come from the same Where, and it holds the only placeholders in
    // this statement. Another placeholder placed before it would shift the binds.
    statement->bindAll(where.binds());
    // The raw handle belongs to `statement`, which must therefore outlive the lambdas below that
    // read through it.
    sqlite3_stmt* row = statement->handle();
    const auto isNull = [row](int column) { return sqlite3_column_type(row, column) == SQLITE_NULL; };
    // The view points into SQLite's own buffer and dies at the next step, so it must be copied or
    // written out within the same row. The text is fetched before its byte count, since fetching
    // it may convert the value. A null column gives an empty view.
    const auto text = [row](int column) {
        const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
        return std::string_view(chars ? chars : "", static_cast<std::size_t>(sqlite3_column_bytes(row, column)));
    };
    std::string body;
    // Reserves 1,048,576 bytes at the start, which saves repeated growing and copying while the
    // rows are appended.
    body.reserve(1 << 20);
    body += '[';
    bool first = true;
    // The column numbers below follow the SELECT list, from 0 for id to 12 for created_at. A
    // column added in the middle shifts all those after it.
    while (statement->step()) {
        const std::int64_t id = sqlite3_column_int64(row, 0);
        // Read as a money column reads: whole cents.
        const Money totalSpend = Money::fromDollarsChecked(sqlite3_column_double(row, 7));
        const std::int64_t points = sqlite3_column_int64(row, 9);
        // The tier is worked out from the total spend on each request, not read from the customer
        // row, so a change to the catalogue shows in the next reply.
        const auto tier = pricing::resolveMembershipTier(tiers, totalSpend);
        const auto nextAt = next.find(id);
        const auto alert = alerts.find(id);
        // SQLite reads a null integer as 0, so without the null test a missing date would come out
        // as the start of 1970.
        const auto instant = [&](int column) {
            return isNull(column) ? std::optional<db::DateTime>()
                                  : std::optional<db::DateTime>(db::DateTime::fromSecsSinceEpoch(sqlite3_column_int64(row, column)));
        };
        // The comma goes in front of each row but the first, which leaves none before the closing
        // bracket and makes an empty result a valid empty array.
        body += first ? "{" : ",{";
        first = false;
        body += "\"customerId\":";
        body += std::to_string(id);
        body += ",\"customerName\":";
        appendJsonText(body, text(1));
        body += ",\"phone\":";
        appendJsonTextOrNull(body, isNull(2) ? std::nullopt : std::optional<std::string_view>(text(2)));
        body += ",\"email\":";
        appendJsonTextOrNull(body, isNull(3) ? std::nullopt : std::optional<std::string_view>(text(3)));
        body += ",\"tags\":";
        {
            // The cache needs a string of its own as key, because the view into the row is gone
            // after the next step.
            const std::string stored(isNull(4) ? std::string_view() : text(4));
            auto cached = tagText.find(stored);
            if (cached == tagText.end())
                cached = tagText
                             .emplace(stored, ordered_json(decodeCustomerTags(isNull(4) ? std::nullopt
                                                                                          : std::optional(stored)))
                                                  .dump(-1, ' ', false, ordered_json::error_handler_t::replace))
                             .first;
            body += cached->second;
        }
        body += ",\"birthday\":";
        appendJsonTextOrNull(body, instant(5) ? std::optional<std::string>(times.text(*instant(5))) : std::nullopt);
        body += ",\"referralSource\":";
        appendJsonTextOrNull(body, isNull(6) ? std::nullopt : std::optional<std::string_view>(text(6)));
        body += ",\"totalSpend\":";
        // The JSON writer formats the number, so 12 dollars 50 comes out as 12.5, as it would from
        // a JSON tree.
        body += ordered_json(totalSpend.dollars()).dump();
        body += ",\"visitCount\":";
        body += std::to_string(sqlite3_column_int64(row, 8));
        body += ",\"lastVisitAt\":";
        appendJsonTextOrNull(body, instant(10) ? std::optional<std::string>(times.text(*instant(10))) : std::nullopt);
        body += ",\"storeCredit\":";
        body += ordered_json(Money::fromDollarsChecked(sqlite3_column_double(row, 11)).dollars()).dump();
        body += ",\"pointsBalance\":";
        body += std::to_string(points);
        body += ",\"pointsBalanceValue\":";
        body += ordered_json(pricing::pointsValue(points, redeemRate).dollars()).dump();
        body += ",\"createdAt\":";
        appendJsonText(body, times.text(db::DateTime::fromSecsSinceEpoch(sqlite3_column_int64(row, 12))));
        body += ",\"nextAppointmentAt\":";
        appendJsonTextOrNull(body, nextAt == next.end() ? std::nullopt
                                                        : std::optional<std::string>(times.text(
                                                              db::DateTime::fromSecsSinceEpoch(nextAt->second))));
        body += ",\"tier\":";
        // tierText was filled from the same list that resolveMembershipTier chose from, so `at`
        // finds the id. Building the two from separate reads could make it throw.
        body += tier ? tierText.at(tier->id) : std::string("null");
        body += ",\"alertCount\":";
        body += std::to_string(alert == alerts.end() ? 0 : alert->second.count());
        body += '}';
    }
    body += ']';
    // The body is already finished JSON text, so the reply is put together by hand and must set
    // its own status and content type.
    HttpResponse reply;
    reply.status = 200;
    reply.headers.set("Content-Type", "application/json");
    reply.body = std::move(body);
    return reply;
}

// Gives an object keyed by customer id as text, for example "7": 2. A customer without an active
// package has no key rather than a zero, and a package that expires at this very second no longer
// counts.
HttpResponse MembershipHandler::activePackageCounts(HttpRequest&) {
    const std::int64_t now = instantOf(clock_).storedSeconds();
    ordered_json out = ordered_json::object();
    for (const auto& row : db_.select("SELECT customer_id, COUNT(*) FROM customer_packages WHERE status = 'active' AND "
                                      "(expires_at IS NULL OR expires_at > ?) GROUP BY customer_id ORDER BY customer_id",
                                      {now}))
        out[std::to_string(std::get<std::int64_t>(row[0]))] = std::get<std::int64_t>(row[1]);
    return HttpResponse::json(200, out);
}

// ---- tiers ----

HttpResponse MembershipHandler::customerTier(HttpRequest& request) {
    const std::int64_t id = pathId(request);
    const auto customer = db_.customers().selectOne(db::Where("id = ?", {id}));
    // The customer is dereferenced just below, so refuseUnknownCustomer must not return.
    if (!customer)
        refuseUnknownCustomer();
    // A spend that earns no tier is answered with a null tier and status 200, which keeps it apart
    // from an unknown customer.
    const auto tier = pricing::resolveMembershipTier(fetchMembershipTiers(db_), customer->totalSpend);
    return HttpResponse::json(200, ordered_json{{"tier", tier ? tier->toJson() : ordered_json(nullptr)}});
}

HttpResponse MembershipHandler::listTiers(HttpRequest&) {
    ordered_json out = ordered_json::array();
    for (const auto& tier : fetchMembershipTiers(db_))
        out.push_back(tier.toJson());
    return HttpResponse::json(200, out);
}

HttpResponse MembershipHandler::createTier(HttpRequest& request) {
    requirePermission(request, Permission::accessSettings, tokens_);
    const JsonBody body = JsonBody::parseObject(request.body);
    const std::string name = body.requiredText("name");
    // The members of a braced list are evaluated left to right, so a body with both figures wrong
    // is refused for its minimum spend.
    const TierFigures figures{tierMinSpendOf(body), tierRateOf(body)};
    const std::string color = body.requiredText("colorHex");
    const std::string icon = body.requiredText("iconName");
    // The body is fully checked by now, so a bad field never opens a transaction. The clash test
    // shares the transaction with the insert so that its answer still holds when the row is
    // written.
    return db_.transaction([&] {
        if (tierConditionTaken(db_, figures, std::nullopt))
            return duplicateTier();
        auto row = db::MembershipTiersCompanion::insert(name);
        row.minSpend = figures.minSpend;
        row.discountRate = figures.discountRate;
        row.colorHex = color;
        row.iconName = icon;
        const std::int64_t id = db_.membershipTiers().insert(row);
        return HttpResponse::json(201, ordered_json{{"id", id}});
    });
}

// A partial update: a field left out of the body is left out of `change`, and the stored value
// stays.
HttpResponse MembershipHandler::updateTier(HttpRequest& request) {
    requirePermission(request, Permission::accessSettings, tokens_);
    const std::int64_t id = pathId(request);
    const JsonBody body = JsonBody::parseObject(request.body);
    db::MembershipTiersCompanion change;
    if (const auto name = body.optionalText("name"))
        change.name = *name;
    std::optional<Money> minSpend;
    // An empty optional means that the stored figure is kept, so the range check runs on a figure
    // that was actually sent.
    if (body.has("minSpend"))
        minSpend = tierMinSpendOf(body);
    std::optional<double> rate;
    if (body.has("discountRate"))
        rate = tierRateOf(body);
    if (const auto color = body.optionalText("colorHex"))
        change.colorHex = *color;
    if (minSpend)
        change.minSpend = *minSpend;
    if (rate)
        change.discountRate = *rate;
    // A body with nothing to change succeeds without touching the database, even for an id that
    // does not exist.
    if (!change.name.present() && !minSpend && !rate && !change.colorHex.present())
        return successReply();
    return db_.transaction([&] {
        const auto current = db_.membershipTiers().selectOne(db::Where("id = ?", {id}));
        // An unknown tier also answers success, as it does in deleteTier.
        if (!current)
            return successReply();
        // The test needs both figures as they will stand after the change. For a tier at 500
        // dollars and 0.10, a body with only a rate of 0.15 is tested as 500 dollars and 0.15.
        const TierFigures figures{minSpend.value_or(current->minSpend),
                                  rate.value_or(current->discountRate)};
        if (tierConditionTaken(db_, figures, id))
            return duplicateTier();
        db_.membershipTiers().update(change, db::Where("id = ?", {id}));
        return successReply();
    });
}

// Deleting a tier that is already gone succeeds as well, so a repeated request gets the same
// answer.
HttpResponse MembershipHandler::deleteTier(HttpRequest& request) {
    requirePermission(request, Permission::accessSettings, tokens_);
    const std::int64_t id = pathId(request);
    db_.membershipTiers().deleteWhere(db::Where("id = ?", {id}));
    return successReply();
}

} // namespace glimmerpad::network
