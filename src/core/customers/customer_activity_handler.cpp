/*
 * Builds a customer's activity feed by merging several tables into one list, newest first. Each
 * source function runs its own query down to a given depth and turns the rows into a shared event
 * type; activity() gathers them, sorts them, cuts out the page and writes the JSON. Nothing is
 * remembered between requests, so a later page reads every wanted source again from the top. Each
 * query's order has to agree with the final sort, or its LIMIT could cut off an event that belongs
 * on the page.
 */
#include "core/customers/customer_activity_handler.h"

#include "core/customers/customer_records.h"
#include "core/database/app_database.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/request_values.h"
#include "core/network/server/route_deps.h"
#include "core/sales/ticket_visits.h"

#include <algorithm>
#include <map>
#include <set>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

// One feed entry, whatever its source. What refId points at depends on kind: an appointment, a
// ticket for payments, or the source table's own row for the others, so it identifies an event
// only together with kind.
struct ActivityEvent {
    std::int64_t atSeconds = 0;
    std::string kind;
    std::int64_t refId = 0;
    std::optional<std::string> status;
    std::optional<Money> amount;
    std::optional<std::string> detail;
    std::optional<std::string> staffName;
    std::optional<std::int64_t> noteId;
    // Set by e-gift deductions alone.
    std::optional<Money> balanceAfter;

    ordered_json toJson() const {
        // Absent values are written as null, so the keys up to noteId are present in each item;
        // balanceAfter below is left out instead.
        const auto orNull = [](const auto& v) { return v ? ordered_json(*v) : ordered_json(nullptr); };
        ordered_json out = ordered_json::object();
        out["at"] = customerTimeText(db::DateTime::fromSecsSinceEpoch(atSeconds));
        out["kind"] = kind;
        out["refId"] = refId;
        out["status"] = orNull(status);
        out["amount"] = amount ? ordered_json(amount->dollars()) : ordered_json(nullptr);
        out["detail"] = orNull(detail);
        out["staffName"] = orNull(staffName);
        out["noteId"] = orNull(noteId);
        if (balanceAfter)
            out["balanceAfter"] = balanceAfter->dollars();
        return out;
    }
};

// These are audit_log actions used unchanged as event kinds. The audit query asks for listed
// actions only, so an action not named here does not reach the feed.
const std::vector<std::string> kAuditKinds = {"note_added", "note_edited", "note_deleted", "profile_edited", "archived"};

// The kinds a group names; none (every kind) for "all" or a name outside the groups.
std::optional<std::set<std::string>> activityGroup(const std::string& kind) {
    // Each kind sits in one group. A new kind that is not added here shows up only when no group
    // filter applies.
    static const std::map<std::string, std::set<std::string>> groups = {
        {"appointments", {"appointment"}},
        {"payments", {"payment", "store_credit", "package", "egift", "egift_return"}},
        {"notes", {"note_added", "note_edited", "note_deleted"}},
        {"account", {"profile_edited", "archived"}},
    };
    const auto found = groups.find(kind);
    if (found == groups.end())
        return std::nullopt;
    return found->second;
}

// NULL, as from a LEFT JOIN without a match, becomes nullopt here, where a plain std::get would
// throw.
std::optional<std::string> activityText(const db::SqlValue& v) {
    return std::holds_alternative<std::string>(v) ? std::optional<std::string>(std::get<std::string>(v)) : std::nullopt;
}

std::optional<std::int64_t> activityInt(const db::SqlValue& v) {
    return std::holds_alternative<std::int64_t>(v) ? std::optional<std::int64_t>(std::get<std::int64_t>(v))
                                                   : std::nullopt;
}

// Takes whole cents: 1250 becomes 12.50, and NULL stays absent.
std::optional<Money> activityCents(const db::SqlValue& v) {
    const auto cents = activityInt(v);
    return cents ? std::optional<Money>(Money::fromCents(*cents)) : std::nullopt;
}

std::string joinedActivityNames(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names)
        out += (out.empty() ? "" : ", ") + name;
    return out;
}

// The column name goes into the SQL as text, so it must come from code, not from a request. The
// condition holds one placeholder, and the caller has to bind the customer id at that position.
// EXISTS keeps one row per ticket even if the link table matches twice, where a join would double
// the sums in paymentEvents.
std::string linkedTicketCondition(const std::string& ticketColumn) {
    return "EXISTS (SELECT 1 FROM ticket_customers ac_tc WHERE ac_tc.ticket_id = " + ticketColumn +
           " AND ac_tc.customer_id = ?)";
}

// Reads the appointments first and then the service lines of all of them in one query, instead of
// one query per appointment.
std::vector<ActivityEvent> appointmentEvents(db::AppDatabase& db, std::int64_t customerId, std::int64_t depth) {
    const db::Where takesPart = takesPartInAppointment("a", customerId);
    // The order follows the placeholders in the text: two ids for the CASE, then those of the
    // condition, then the limit.
    std::vector<db::SqlValue> binds{customerId, customerId};
    binds.insert(binds.end(), takesPart.binds().begin(), takesPart.binds().end());
    binds.emplace_back(depth);
    // The fourth column is NULL when the customer holds the appointment, and otherwise the lowest
    // guest index still in place for them. It decides below whose lines are shown.
    const auto rows = db.select(
        "SELECT a.id, a.scheduled_at, a.status, CASE WHEN a.customer_id = ? THEN NULL ELSE (SELECT g.guest_index FROM "
        "appointment_guests g WHERE g.appointment_id = a.id AND g.customer_id = ? AND g.removed_at IS NULL ORDER BY "
        "g.guest_index LIMIT 1) END FROM appointments a WHERE " +
            takesPart.condition() + " ORDER BY a.scheduled_at DESC, a.id DESC LIMIT ?",
        binds);
    if (rows.empty())
        return {};
    std::vector<db::SqlValue> ids;
    for (const auto& row : rows)
        ids.push_back(row[0]);
    struct Line {
        std::int64_t guestIndex;
        std::string service;
        std::string staff;
    };
    std::map<std::int64_t, std::vector<Line>> lines;
    // Lines of removed guests are left out, and the inner joins also drop a line whose service or
    // staff row is missing. The sort order carries over into each vector, as rows are appended as
    // they come.
    for (const auto& row : db.select(
             "SELECT s.appointment_id, s.guest_index, sv.name, st.name FROM appointment_services s JOIN services sv ON "
             "sv.id = s.service_id JOIN staff st ON st.id = s.staff_id WHERE s.appointment_id IN (" +
                 sqlPlaceholders(ids.size()) +
                 ") AND NOT EXISTS (SELECT 1 FROM appointment_guests rg WHERE rg.appointment_id = s.appointment_id AND "
                 "rg.guest_index = s.guest_index AND rg.removed_at IS NOT NULL) ORDER BY s.sort_order, s.id",
             ids))
        lines[std::get<std::int64_t>(row[0])].push_back(
            {std::get<std::int64_t>(row[1]), std::get<std::string>(row[2]), std::get<std::string>(row[3])});
    std::vector<ActivityEvent> out;
    for (const auto& row : rows) {
        const std::int64_t id = std::get<std::int64_t>(row[0]);
        const std::optional<std::int64_t> guestIndex = activityInt(row[3]);
        std::vector<std::string> services, staff;
        for (const auto& line : lines[id]) {
            // A guest sees only their own lines: with guest index 1, those of 0 and 2 are skipped.
            // Without an index all lines count.
            if (guestIndex && line.guestIndex != *guestIndex)
                continue;
            services.push_back(line.service);
            // Services may repeat but staff names do not: lines cut/A, color/A and nails/B give
            // "cut, color, nails" and "A, B". The first appearance sets the order.
            if (std::find(staff.begin(), staff.end(), line.staff) == staff.end())
                staff.push_back(line.staff);
        }
        ActivityEvent e;
        e.atSeconds = std::get<std::int64_t>(row[1]);
        e.kind = "appointment";
        e.refId = id;
        e.status = activityText(row[2]);
        if (!services.empty())
            e.detail = joinedActivityNames(services);
        if (!staff.empty())
            e.staffName = joinedActivityNames(staff);
        out.push_back(std::move(e));
    }
    return out;
}

// Gives one event per completed ticket, not per payment, dated by the latest payment that counts.
std::vector<ActivityEvent> paymentEvents(db::AppDatabase& db, std::int64_t customerId, std::int64_t depth) {
    // Each amount is rounded to cents before summing, since 19.99 * 100 is slightly below 1999 in
    // floating point and a bare cast would give 1998. Rows of zero or less are filtered out before
    // grouping, so 50.00, 20.00 and -10.00 sum to 7000 cents.
    const auto rows = db.select(
        "SELECT p.ticket_id, SUM(CAST(ROUND(p.amount * 100) AS INTEGER)), MAX(p.paid_at) AS last_paid FROM payments p "
        "JOIN tickets t ON t.id = p.ticket_id WHERE t.status = 'completed' AND CAST(ROUND(p.amount * 100) AS INTEGER) "
        "> 0 AND " +
            linkedTicketCondition("t.id") + " GROUP BY p.ticket_id ORDER BY last_paid DESC, p.ticket_id DESC LIMIT ?",
        {customerId, depth});
    std::vector<std::int64_t> tickets;
    for (const auto& row : rows)
        tickets.push_back(std::get<std::int64_t>(row[0]));
    const VisitLines names = loadVisitLines(db, tickets);
    std::vector<ActivityEvent> out;
    for (const auto& row : rows) {
        const std::int64_t ticketId = std::get<std::int64_t>(row[0]);
        const auto services = names.services.find(ticketId);
        const auto staff = names.staff.find(ticketId);
        ActivityEvent e;
        e.atSeconds = std::get<std::int64_t>(row[2]);
        e.kind = "payment";
        e.refId = ticketId;
        e.amount = activityCents(row[1]);
        // A ticket without names gives an empty string here, not the null that appointmentEvents
        // leaves.
        e.detail = services == names.services.end() ? std::string() : joinedActivityNames(services->second);
        e.staffName = staff == names.staff.end() ? std::string() : joinedActivityNames(staff->second);
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<ActivityEvent> storeCreditEvents(db::AppDatabase& db, std::int64_t customerId, std::int64_t depth) {
    std::vector<ActivityEvent> out;
    // The LEFT JOIN keeps transactions that name no staff member; their staffName is then null.
    // The amount keeps the sign it is stored with.
    for (const auto& row : db.select(
             "SELECT c.id, c.created_at, c.type, CAST(ROUND(c.amount * 100) AS INTEGER), c.reason, st.name FROM "
             "store_credit_transactions c LEFT JOIN staff st ON st.id = c.staff_id WHERE c.customer_id = ? ORDER BY "
             "c.created_at DESC, c.id DESC LIMIT ?",
             {customerId, depth})) {
        ActivityEvent e;
        e.atSeconds = std::get<std::int64_t>(row[1]);
        e.kind = "store_credit";
        e.refId = std::get<std::int64_t>(row[0]);
        e.status = activityText(row[2]);
        e.amount = activityCents(row[3]);
        e.detail = activityText(row[4]);
        e.staffName = activityText(row[5]);
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<ActivityEvent> packageEvents(db::AppDatabase& db, std::int64_t customerId, std::int64_t depth) {
    std::vector<ActivityEvent> out;
    // The transaction row has no customer condition of its own; the customer is found through the
    // package it belongs to, which also supplies the detail. No amount is set, so it is written as
    // null.
    for (const auto& row : db.select(
             "SELECT x.id, x.created_at, x.type, cp.name, st.name FROM customer_package_transactions x JOIN "
             "customer_packages cp ON cp.id = x.customer_package_id LEFT JOIN staff st ON st.id = x.staff_id WHERE "
             "cp.customer_id = ? ORDER BY x.created_at DESC, x.id DESC LIMIT ?",
             {customerId, depth})) {
        ActivityEvent e;
        e.atSeconds = std::get<std::int64_t>(row[1]);
        e.kind = "package";
        e.refId = std::get<std::int64_t>(row[0]);
        e.status = activityText(row[2]);
        e.detail = activityText(row[3]);
        e.staffName = activityText(row[4]);
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<ActivityEvent> egiftEvents(db::AppDatabase& db, std::int64_t customerId, std::int64_t depth) {
    std::vector<ActivityEvent> out;
    // A deduction belongs to the customer through its ticket, and only consumed ones are read,
    // which is why the status below is a constant. These amounts are stored in cents already and
    // need no rounding.
    for (const auto& row : db.select(
             "SELECT d.id, d.created_at, d.amount_cents, d.masked_card_ref, st.name, d.balance_after_cents FROM "
             "egift_deductions d LEFT JOIN staff st ON st.id = d.staff_id WHERE d.status = 'consumed' AND " +
                 linkedTicketCondition("d.ticket_id") + " ORDER BY d.created_at DESC, d.id DESC LIMIT ?",
             {customerId, depth})) {
        ActivityEvent e;
        e.atSeconds = std::get<std::int64_t>(row[1]);
        e.kind = "egift";
        e.refId = std::get<std::int64_t>(row[0]);
        e.status = std::string("consumed");
        e.amount = activityCents(row[2]);
        e.detail = activityText(row[3]);
        e.staffName = activityText(row[4]);
        e.balanceAfter = activityCents(row[5]);
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<ActivityEvent> egiftReturnEvents(db::AppDatabase& db, std::int64_t customerId, std::int64_t depth) {
    std::vector<ActivityEvent> out;
    // The customer is matched by the return's own ticket, while the card reference comes from the
    // deduction it reverses. A NULL source fails the <> test too, so such a row is left out along
    // with the releases.
    for (const auto& row : db.select(
             "SELECT r.id, r.created_at, r.status, r.amount_cents, d.masked_card_ref FROM egift_returns r JOIN "
             "egift_deductions d ON d.id = r.deduction_id WHERE r.source <> 'release' AND " +
                 linkedTicketCondition("r.ticket_id") + " ORDER BY r.created_at DESC, r.id DESC LIMIT ?",
             {customerId, depth})) {
        ActivityEvent e;
        e.atSeconds = std::get<std::int64_t>(row[1]);
        e.kind = "egift_return";
        e.refId = std::get<std::int64_t>(row[0]);
        e.status = activityText(row[2]);
        e.amount = activityCents(row[3]);
        e.detail = activityText(row[4]);
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<ActivityEvent> auditEvents(db::AppDatabase& db, std::int64_t customerId, std::int64_t depth,
                                       const std::vector<std::string>& actions) {
    std::vector<db::SqlValue> binds{customerId};
    binds.insert(binds.end(), actions.begin(), actions.end());
    binds.emplace_back(depth);
    // The action is part of the order because it becomes the event kind, the second key of the
    // final sort. For entries of the same second the LIMIT therefore keeps those that the merged
    // list puts first, "archived" before "note_added".
    const auto rows = db.select(
        "SELECT a.id, a.created_at, a.action, a.after_json, st.name FROM audit_log a LEFT JOIN staff st ON st.id = "
        "a.actor_staff_id WHERE a.entity_type = 'customer' AND a.entity_id = ? AND a.action IN (" +
            sqlPlaceholders(actions.size()) + ") ORDER BY a.created_at DESC, a.action ASC, a.id DESC LIMIT ?",
        binds);
    std::vector<ActivityEvent> out;
    std::set<std::int64_t> noteIds;
    for (const auto& row : rows) {
        // With exceptions turned off, bad JSON gives a discarded value. That, a NULL column (read
        // as empty text) and anything but an object are replaced by an empty object, so the
        // lookups below find nothing and the event still appears.
        nlohmann::json after = nlohmann::json::parse(activityText(row[3]).value_or(""), nullptr, false);
        if (after.is_discarded() || !after.is_object())
            after = nlohmann::json::object();
        ActivityEvent e;
        e.atSeconds = std::get<std::int64_t>(row[1]);
        e.kind = std::get<std::string>(row[2]);
        e.refId = std::get<std::int64_t>(row[0]);
        e.staffName = activityText(row[4]);
        const auto note = after.find("noteId");
        if (note != after.end() && note->is_number_integer())
            e.noteId = note->get<std::int64_t>();
        const auto changed = after.find("changed");
        // A changed list of ["phone","email"] becomes "phone, email"; entries that are not strings
        // are skipped, and an empty list gives an empty detail instead of null.
        if (changed != after.end() && changed->is_array()) {
            std::vector<std::string> names;
            for (const auto& name : *changed)
                if (name.is_string())
                    names.push_back(name.get<std::string>());
            e.detail = joinedActivityNames(names);
        }
        // Whatever the audit entry gave as detail is dropped for these two kinds, so it stays null
        // unless the lookup below finds the note. The set asks for a note once, however many of
        // its edits are listed.
        if (e.kind == "note_added" || e.kind == "note_edited") {
            e.detail.reset();
            if (e.noteId)
                noteIds.insert(*e.noteId);
        }
        out.push_back(std::move(e));
    }
    if (!noteIds.empty()) {
        // A note event shows the note as it reads now, while it is live.
        std::vector<db::SqlValue> noteBinds(noteIds.begin(), noteIds.end());
        // The customer id is bound last to match the SQL, and it keeps a noteId that belongs to
        // another customer from bringing in that note's text.
        noteBinds.emplace_back(customerId);
        std::map<std::int64_t, std::string> texts;
        for (const auto& row : db.select("SELECT id, content FROM customer_notes WHERE id IN (" +
                                             sqlPlaceholders(noteIds.size()) +
                                             ") AND customer_id = ? AND deleted_at IS NULL",
                                         noteBinds))
            texts[std::get<std::int64_t>(row[0])] = std::get<std::string>(row[1]);
        // An added note and its later edits all get the same current text, not the wording each of
        // them had.
        for (auto& e : out) {
            if ((e.kind != "note_added" && e.kind != "note_edited") || !e.noteId)
                continue;
            if (const auto text = texts.find(*e.noteId); text != texts.end())
                e.detail = text->second;
        }
    }
    return out;
}

} // namespace

CustomerActivityHandler::CustomerActivityHandler(const RouteDeps& deps) : db_(*deps.database) {}

void CustomerActivityHandler::mount(Router& router) {
    router.get("/api/customers/<id>/activity",
               [this](HttpRequest& q) { return guarded(q, [&] { return activity(q); }); });
}

HttpResponse CustomerActivityHandler::activity(HttpRequest& request) {
    const std::int64_t customerId = pathId(request);
    const auto group = activityGroup(queryValue(request, "kind").value_or("all"));
    // A limit of 0 becomes 1 and 500 becomes 100. The cap on offset also bounds how deep each
    // source is read.
    const std::int64_t limit = std::clamp<std::int64_t>(queryInt(request, "limit").value_or(30), 1, 100);
    const std::int64_t offset = std::clamp<std::int64_t>(queryInt(request, "offset").value_or(0), 0, 100000);
    // One source alone may fill everything up to the end of the page, so each is read that far,
    // plus one row to tell whether more follow: limit 30 at offset 60 gives 91.
    const std::int64_t depth = limit + offset + 1;
    const auto wants = [&](const std::string& kind) { return !group || group->contains(kind); };

    std::vector<ActivityEvent> events;
    const auto take = [&](std::vector<ActivityEvent> more) {
        std::move(more.begin(), more.end(), std::back_inserter(events));
    };
    if (wants("appointment"))
        take(appointmentEvents(db_, customerId, depth));
    if (wants("payment"))
        take(paymentEvents(db_, customerId, depth));
    if (wants("store_credit"))
        take(storeCreditEvents(db_, customerId, depth));
    if (wants("package"))
        take(packageEvents(db_, customerId, depth));
    if (wants("egift"))
        take(egiftEvents(db_, customerId, depth));
    if (wants("egift_return"))
        take(egiftReturnEvents(db_, customerId, depth));
    // Audit kinds are picked one by one: "notes" passes three actions, while "payments" passes
    // none and skips the query.
    std::vector<std::string> actions;
    for (const auto& kind : kAuditKinds)
        if (wants(kind))
            actions.push_back(kind);
    if (!actions.empty())
        take(auditEvents(db_, customerId, depth, actions));

    // Newest first, then kind in ascending order, then the higher refId, so an e-gift comes before
    // a payment of the same second. This matches the order inside each query, so whatever a source
    // cut off at depth sorts after all it returned. Fixed tie-breaks also keep entries from
    // changing places between two pages of unchanged data.
    std::stable_sort(events.begin(), events.end(), [](const ActivityEvent& a, const ActivityEvent& b) {
        if (a.atSeconds != b.atSeconds)
            return a.atSeconds > b.atSeconds;
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return a.refId > b.refId;
    });
    ordered_json items = ordered_json::array();
    // An offset past the end skips the loop and gives an empty page, not an error.
    for (std::int64_t i = offset; i < static_cast<std::int64_t>(events.size()) && i < offset + limit; ++i)
        items.push_back(events[static_cast<std::size_t>(i)].toJson());
    ordered_json out = ordered_json::object();
    out["items"] = std::move(items);
    // For limit 30 at offset 60, 90 events give false and 91 give true; this is where the extra
    // row of depth is used.
    out["hasMore"] = static_cast<std::int64_t>(events.size()) > offset + limit;
    return HttpResponse::json(200, out);
}

} // namespace glimmerpad::network
