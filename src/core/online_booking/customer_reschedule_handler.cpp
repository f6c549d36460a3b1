/*
 * Lets the store list customers' requests to move an appointment, and accept or reject one. Both
 * decisions go through decide, which looks the waiting request up and runs the chosen action in
 * one database transaction, then calls the hooks only for a 200 answer. A successful action passes
 * through record, which logs the answer and the audit entry and takes the request out of the
 * inbox. Accept first awaits the refresh hook, if set, and settles the inbox, so its lookup comes
 * after both; list settles before it reads, while reject goes straight to decide.
 */
#include "core/online_booking/customer_reschedule_handler.h"

#include "core/appointments/appointment_text.h"
#include "core/appointments/staff_occupancy.h"
#include "core/database/app_database.h"
#include "core/database/tables/appointments_table.h"
#include "core/database/tables/customer_reschedule_requests_table.h"
#include "core/online_booking/merchant_answer_log.h"
#include "core/network/http/async_route.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/idempotency_guard.h"
#include "core/notifications/notification_service.h"
#include "core/notifications/notification_text.h"

#include <QUrl>

#include <map>
#include <set>

namespace glimmerpad::online_booking {

using network::HttpRequest;
using network::HttpResponse;
using nlohmann::ordered_json;

namespace {

constexpr const char* kMovedTitle = "Customer rescheduled an appointment";
constexpr const char* kMovedType = "customer_appointment_rescheduled";

// Both decisions test this before the permission check and before any read or write, and answer a
// replayed command with 409.
bool rescheduleReplayed(const HttpRequest& q) { return q.header("X-Command-Replay") == "1"; }

// Each refusal carries 409, so the status test in decide skips the hooks for it.
HttpResponse rescheduleRefused(const ordered_json& body) { return HttpResponse::json(409, body); }
HttpResponse replayRefused() { return rescheduleRefused({{"error", "replay_refused"}}); }

// The request id as the path carries it: one percent-encoded segment.
std::string rescheduleRequestId(const HttpRequest& q) {
    return QUrl::fromPercentEncoding(QByteArray::fromStdString(q.params.at(0))).toStdString();
}

// NULL gives none, which keeps a missing name or phone distinct from an empty one.
std::optional<std::string> rescheduleText(const db::SqlValue& v) {
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    return std::nullopt;
}

} // namespace

// The database and the token service are dereferenced here, so deps must supply both. Members are
// initialized in the order the class declares them: db_, deviceId_ and clock_ have to be declared
// before inbox_ and handlers_, which are built from them.
CustomerRescheduleHandler::CustomerRescheduleHandler(const network::RouteDeps& deps, CustomerRequestHooks hooks)
    : db_(*deps.database), tokens_(*deps.actionTokens), deviceId_(deps.deviceId.empty() ? "primary" : deps.deviceId),
      clock_(deps.clock), syncNow_(deps.syncNow), hooks_(std::move(hooks)), inbox_(db_, clock_),
      handlers_(db_, deviceId_, clock_) {}

// Accept alone is asynchronous, because it may wait for the refresh hook. Its lambda and coroutine
// hold the request by reference across that wait, so the request has to live until the coroutine
// ends.
void CustomerRescheduleHandler::mount(network::Router& r) {
    r.get("/api/customer-reschedules", [this](HttpRequest& q) { return network::guarded(q, [&] { return list(q); }); });
    network::postAsync(r, "/api/customer-reschedules/<requestId>/accept", [this](HttpRequest& q) {
        return network::guardedAsync(q, [this, &q] { return accept(q); });
    });
    r.post("/api/customer-reschedules/<requestId>/reject",
           [this](HttpRequest& q) { return network::guarded(q, [&] { return reject(q); }); });
}

// Time comes from the clock passed in with deps, cut to milliseconds, so a replaced clock also
// governs the stamps written here.
db::DateTime CustomerRescheduleHandler::now() const {
    return db::DateTime::fromMsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_().time_since_epoch()).count());
}

// Groups the live lines by appointment, in their sort order. An appointment without such lines has
// no entry, so look it up with find instead of expecting an empty vector.
std::map<std::int64_t, std::vector<CustomerRescheduleHandler::Line>>
CustomerRescheduleHandler::linesOf(const std::vector<std::int64_t>& appointmentIds) {
    std::map<std::int64_t, std::vector<Line>> out;
    if (appointmentIds.empty())
        return out;
    // The left join keeps lines that have no staff member; the inner join drops a line whose
    // service row is gone.
    const auto rows = db_.select(
        "SELECT aps.appointment_id, sv.name, st.id, st.name, st.is_active FROM appointment_services aps "
        "JOIN services sv ON sv.id = aps.service_id LEFT JOIN staff st ON st.id = aps.staff_id "
        "WHERE aps.appointment_id IN " + network::apptPlaceholders(appointmentIds.size()) + " AND " +
            network::StaffOccupancy::bookedLineIsLiveSql("aps") + " ORDER BY aps.sort_order, aps.id",
        network::apptBinds(appointmentIds));
    for (const auto& row : rows) {
        Line line;
        line.serviceName = rescheduleText(row[1]).value_or("");
        // A staff id that is not an integer means the left join found nobody. Such a line gets an
        // empty name and does not count as inactive, so accept does not refuse it with no_staff.
        const bool hasStaff = std::holds_alternative<std::int64_t>(row[2]);
        line.staffName = hasStaff ? rescheduleText(row[3]).value_or("") : "";
        line.staffInactive = hasStaff && network::apptInt(row[4]) == 0;
        out[network::apptInt(row[0])].push_back(std::move(line));
    }
    return out;
}

// The stored end wins. Without one the length comes from the timeline of the stored lines: 75
// minutes give 4500 seconds.
std::int64_t CustomerRescheduleHandler::lengthSecs(const db::Appointment& a) {
    if (a.endAt)
        return a.endAt->storedSeconds() - a.scheduledAt.storedSeconds();
    const auto timeline =
        network::StaffOccupancy(db_).timelineOfStored(a.id, std::nullopt, a.overrideMinutes, a.scheduledAt);
    return timeline.totalMin * 60;
}

HttpResponse CustomerRescheduleHandler::list(HttpRequest& q) {
    network::requirePermission(q, network::Permission::manageBookingRequests, tokens_);
    const ordered_json out = db_.transaction([&] {
        // Settling comes before the reads and in the same transaction, so the rows below are those
        // left after it.
        inbox_.settle();
        const auto rows = db_.customerRescheduleRequests().selectAll("ORDER BY requested_start ASC, request_id ASC");
        ordered_json list = ordered_json::array();
        if (rows.empty())
            return list;
        std::vector<std::int64_t> ids;
        for (const auto& row : rows)
            ids.push_back(row.appointmentId);
        std::map<std::int64_t, db::Appointment> visits;
        for (const auto& a :
             db_.appointments().select(db::Where("id IN " + network::apptPlaceholders(ids.size()), network::apptBinds(ids))))
            visits[a.id] = a;
        // Keyed by customer id, so two visits of one customer share an entry; a customer without a
        // row has none, and the phone is then answered as null.
        std::map<std::int64_t, std::pair<std::optional<std::string>, std::optional<std::string>>> customers;
        for (const auto& [id, visit] : visits) {
            const auto found = db_.select("SELECT name, phone FROM customers WHERE id = ?", {visit.customerId});
            if (!found.empty())
                customers[visit.customerId] = {rescheduleText(found[0][0]), rescheduleText(found[0][1])};
        }
        const auto lines = linesOf(ids);
        for (const auto& row : rows) {
            // A request whose appointment is not found is left out of the list without an error.
            const auto visit = visits.find(row.appointmentId);
            if (visit == visits.end())
                continue;
            const db::Appointment& a = visit->second;
            const auto customer = customers.find(a.customerId);
            // A move keeps the duration, so one length gives both ends: a 90-minute visit asked to
            // move to 14:00 shows 15:30 as its requested end. The original start is the one stored
            // with the request, while the length is taken from the appointment as it is now.
            const std::int64_t length = lengthSecs(a);
            ordered_json j;
            j["requestId"] = row.requestId;
            j["appointmentId"] = row.appointmentId;
            j["customerName"] = notifications::bellName(
                a.bookedName, customer == customers.end() ? std::nullopt : customer->second.first);
            j["customerPhone"] = customer != customers.end() && customer->second.second
                                     ? ordered_json(*customer->second.second)
                                     : ordered_json(nullptr);
            j["originalStart"] = network::apptUtcIso(row.originalStart);
            j["originalEnd"] = network::apptUtcIso(db::DateTime::fromSecsSinceEpoch(row.originalStart.storedSeconds() + length));
            j["requestedStart"] = network::apptUtcIso(row.requestedStart);
            j["requestedEnd"] =
                network::apptUtcIso(db::DateTime::fromSecsSinceEpoch(row.requestedStart.storedSeconds() + length));
            j["expiresAt"] = network::apptUtcIso(row.expiresAt);
            ordered_json services = ordered_json::array();
            if (const auto it = lines.find(a.id); it != lines.end())
                for (const auto& line : it->second)
                    services.push_back({{"serviceName", line.serviceName}, {"staffName", line.staffName}});
            j["services"] = std::move(services);
            // This is the test accept runs first when not forced, so the flag shows whether it
            // would refuse the move at this moment.
            j["hasConflict"] = handlers_.customerMoveRefusal(a, row.requestedStart).has_value();
            list.push_back(std::move(j));
        }
        return list;
    });
    return HttpResponse::json(200, out);
}

QCoro::Task<HttpResponse> CustomerRescheduleHandler::accept(HttpRequest& q) {
    if (rescheduleReplayed(q))
        co_return replayRefused();
    const long long actor = network::requirePermission(q, network::Permission::manageBookingRequests, tokens_);
    // Only a JSON true forces the move; 1 or "true" leaves it false, and an empty body is accepted
    // as not forced.
    bool force = false;
    if (!q.body.empty()) {
        const network::JsonBody body = network::JsonBody::parseObject(q.body, network::kInvalidBody, network::kInvalidBody);
        const auto it = body.json().find("force");
        force = it != body.json().end() && it->is_boolean() && it->get<bool>();
    }
    const std::string requestId = rescheduleRequestId(q);
    if (hooks_.refreshCustomerRequests) {
        // The outcome is dropped: when the refresh reports failure, the decision goes on with the
        // requests stored here.
        const bool refreshed = co_await hooks_.refreshCustomerRequests();
        (void)refreshed;
    }
    // The wait may have changed the inbox, so it is settled afterwards and before decide looks the
    // request up.
    inbox_.settle();
    co_return decide(requestId, [&](const WaitingReschedule& w) {
        // Force does not lift this rule: one live line with an inactive staff member refuses the
        // whole move.
        for (const auto& [id, lines] : linesOf({w.visit.id}))
            for (const auto& line : lines)
                if (line.staffInactive)
                    return rescheduleRefused({{"error", "no_staff"}});
        // Force skips the first test only. applyCustomerMove gets the flag and can still refuse;
        // it is not called once the first test has refused, so the appointment then stays where it
        // was.
        std::optional<std::string> refusal;
        if (!force)
            refusal = handlers_.customerMoveRefusal(w.visit, w.request.requestedStart);
        if (!refusal)
            refusal = handlers_.applyCustomerMove(w.visit, w.request.requestedStart, force);
        if (refusal)
            return rescheduleRefused({{"error", "reschedule_conflict"}, {"reason", *refusal}});
        // Reached only after the move was applied. The move, the recorded answer and the
        // notification share decide's transaction, so an exception in one undoes them all.
        record(w, MerchantRequestResult::applied(w.visit.id), "customer_reschedule_accepted", actor,
               ordered_json{{"scheduledAt", network::apptUtcIso(w.request.requestedStart)}, {"forced", force}});
        notifications::NotificationService(db_, [this] { return now(); })
            .createForCustomerRequest(w.visit.id, w.request.requestedStart, w.request.requestId, kMovedTitle, kMovedType);
        return HttpResponse::json(200, {{"appointmentId", w.visit.id}});
    });
}

HttpResponse CustomerRescheduleHandler::reject(HttpRequest& q) {
    if (rescheduleReplayed(q))
        return replayRefused();
    const long long actor = network::requirePermission(q, network::Permission::manageBookingRequests, tokens_);
    // The appointment is not touched: the audit entry carries its current start both before and
    // after, with the declined time beside it.
    return decide(rescheduleRequestId(q), [&](const WaitingReschedule& w) {
        record(w, MerchantRequestResult::rejected("declined_by_store"), "customer_reschedule_rejected", actor,
               ordered_json{{"scheduledAt", network::apptUtcIso(w.visit.scheduledAt)},
                            {"declined", network::apptUtcIso(w.request.requestedStart)}});
        return HttpResponse::json(200, {{"ok", true}});
    });
}

// The lookup shares the transaction with the action, and a successful action removes the request.
// A second decision on the same id therefore finds nothing waiting and gets not_pending.
HttpResponse CustomerRescheduleHandler::decide(const std::string& requestId, const Action& action) {
    const HttpResponse reply = db_.transaction([&] {
        const auto w = inbox_.waiting(requestId);
        if (!w)
            return rescheduleRefused({{"error", "not_pending"}});
        return action(*w);
    });
    // Runs after the transaction has ended, so the hooks find the result already stored. Either of
    // them may be unset.
    if (reply.status == 200) {
        if (hooks_.onCustomerRequestAnswered)
            hooks_.onCustomerRequestAnswered();
        if (syncNow_)
            syncNow_();
    }
    return reply;
}

// Must run inside decide's transaction, so that a request does not leave the inbox without its
// answer. The visit in `w` was read before the move, which is why its start serves as the audit
// entry's earlier value.
void CustomerRescheduleHandler::record(const WaitingReschedule& w, const MerchantRequestResult& result,
                                       const std::string& action, long long actor, const ordered_json& after) {
    // Taken once, so the answer and the audit entry carry the same time.
    const db::DateTime at = now();
    recordMerchantAnswer(db_, w.visit.id, at, w.request.requestId, result, merchantStoreId(db_));
    network::writeAuditLog(db_, action, actor, after, ordered_json{{"scheduledAt", network::apptUtcIso(w.visit.scheduledAt)}},
                           w.visit.id, "appointment", at.msSinceEpoch(), deviceId_);
    inbox_.remove(w.request.requestId);
}

} // namespace glimmerpad::online_booking
