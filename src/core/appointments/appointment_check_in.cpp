// Checking an appointment in: it becomes "checked_in" and a ticket for the whole party enters the
// queue, one ticket line per appointment line with its staff member, its customer, its price and the
// customer's package where one pays for it. A live ticket of the appointment (one a reopen kept) is
// linked instead of making a second.

#include "core/appointments/appointment_body.h"
#include "core/appointments/appointment_check_in_routes.h"
#include "core/appointments/appointment_text.h"
#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/staff_assignments_table.h"
#include "core/database/tables/ticket_customers_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/idempotency_guard.h"
#include "core/network/server/request_values.h"
#include "core/sales/catalog_line_lookup.h"
#include "core/staff/staff_auto_assignment.h"
#include "core/utils/money.h"

namespace glimmerpad::network {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Line id to a desk price: a JSON object of decimal line ids to amounts of at least 0 (read as every
// amount of a body is).
std::map<std::int64_t, Money> checkInLinePrices(const JsonBody& body) {
    constexpr std::string_view refused = "invalid_line_prices";
    std::map<std::int64_t, Money> out;
    const auto prices = body.optionalObject("linePrices", refused);
    // Without "linePrices" the map stays empty and checkIn charges catalogue prices for the lines
    // no package pays for.
    if (!prices)
        return out;
    for (const auto& [key, value] : prices->json().items()) {
        const auto lineId = parseDecimal(key);
        if (!lineId)
            prices->refuse(key, refused);
        const Money price = prices->money(key, refused);
        if (price.isNegative())
            prices->refuse(key, refused);
        out[*lineId] = price;
    }
    return out;
}

// The part of a service row that check-in needs, kept by service id. A service that is not found
// has no entry, and its line then goes on the ticket with an empty name and a zero catalogue
// price.
struct CheckInService {
    std::string name;
    Money price;
    std::string priceType;
    std::optional<std::int64_t> categoryId;
};

} // namespace

void AppointmentCheckInRoutes::mount(Router& r) {
    r.patch("/api/appointments/<id>",
            changeRoute({AppointmentPatchKind::checkIn}, false, false,
                        [this](HttpRequest& q, AppointmentPatchKind, const db::Appointment& appt) {
                            return checkIn(q, appt);
                        }));
}

HttpResponse AppointmentCheckInRoutes::checkIn(HttpRequest& q, const db::Appointment& dispatched) {
    // The prices are read before the transaction opens, so a malformed body is refused before the
    // book is touched.
    const std::map<std::int64_t, Money> deskPrices = checkInLinePrices(JsonBody::parseObject(q.body));
    const std::string device = apptDeviceId(q);
    // One instant serves the whole check-in: the check-in time, the ticket's timestamps, package
    // expiry, the session and the auto start all agree on it.
    const QDateTime at = now();
    const db::DateTime stamp = apptInstant(at);

    return db_.transaction([&]() -> HttpResponse {
        // The appointment is read again here because its status may have changed since dispatch,
        // for example through a second check-in from another device.
        const auto appt = findAppointment(dispatched.id);
        if (!appt)
            return HttpResponse::json(404, ordered_json{{"error", "not_found"}});
        if (!isLiveAppointmentStatus(appt->status))
            return HttpResponse::json(409, ordered_json{{"error", "invalid_status"}});

        // Both ways through check-in, linking a live ticket and making a new one, mark the
        // appointment here. The version bump and the closing of pending reschedule requests belong
        // to the same transaction, so no open request outlives the check-in.
        const auto markCheckedIn = [&](const db::DateTime& checkedInAt) {
            db::AppointmentsCompanion change;
            change.status = std::string("checked_in");
            change.checkedInAt = checkedInAt;
            change.deviceId = device;
            db::writeBumpingVersion(db_.appointments(), change, db::Where("id = ?", {appt->id}));
            closePendingReschedules({appt->id}, "checked_in");
        };
        const auto reply = [](std::int64_t ticketId, std::optional<std::int64_t> orderNumber, ordered_json fallbacks) {
            return HttpResponse::json(200, ordered_json{{"ok", true},
                                                        {"ticketId", ticketId},
                                                        {"orderNumber", orderNumber ? ordered_json(*orderNumber) : ordered_json()},
                                                        {"packageFallbacks", std::move(fallbacks)}});
        };

        // The party ticket first, then the oldest guest ticket.
        if (const auto live = db_.tickets().selectOne(
                db::Where("appointment_id = ? AND status NOT IN ('voided', 'merged')", {appt->id}),
                "ORDER BY guest_index IS NOT NULL, id LIMIT 1")) {
            // Only a scheduled visit is marked, keeping an earlier check-in time if it has one. A
            // visit already checked in is left untouched, so repeating the request answers the
            // same ticket without another version bump.
            if (appt->status == "scheduled")
                markCheckedIn(appt->checkedInAt.value_or(stamp));
            // No package is examined and no desk price is applied on this path, so the fallback
            // list is empty.
            return reply(live->id, live->orderNumber, ordered_json::array());
        }

        // The order matters beyond display: lines claim package sessions in this order, and the
        // ticket lines are inserted in it.
        const auto lines = db_.appointmentServices().select(db::Where("appointment_id = ?", {appt->id}),
                                                            "ORDER BY sort_order, id");
        std::map<std::int64_t, CheckInService> services;
        {
            std::vector<std::int64_t> ids;
            // Each service id is looked up once, even if several lines share the service. An
            // appointment without lines skips the query, which would otherwise have an empty IN
            // list.
            for (const auto& line : lines)
                if (std::find(ids.begin(), ids.end(), line.serviceId) == ids.end())
                    ids.push_back(line.serviceId);
            if (!ids.empty())
                for (const auto& s : db_.services().select(db::Where("id IN " + apptPlaceholders(ids.size()), apptBinds(ids))))
                    services[s.id] = {s.name, Money::fromDollarsChecked(s.price), s.priceType, s.categoryId};
        }
        std::map<std::int64_t, std::int64_t> guestCustomers;
        for (const auto& g : db_.appointmentGuests().select(
                 db::Where("appointment_id = ? AND removed_at IS NULL", {appt->id})))
            guestCustomers[g.guestIndex] = g.customerId;
        // Guest index 0 is the booker. An index without a current guest, such as that of a removed
        // one, also falls back to the booker, so every line gets a customer.
        const auto customerOf = [&](std::int64_t guestIndex) {
            if (guestIndex == 0)
                return appt->customerId;
            const auto g = guestCustomers.find(guestIndex);
            return g == guestCustomers.end() ? appt->customerId : g->second;
        };
        // The packages the lines name, whoever holds them: a package of someone outside the party is
        // "wrong_customer", and only a package that is gone is "card_gone".
        std::vector<std::int64_t> namedPackages;
        for (const auto& line : lines)
            if (line.customerPackageId &&
                std::find(namedPackages.begin(), namedPackages.end(), *line.customerPackageId) == namedPackages.end())
                namedPackages.push_back(*line.customerPackageId);
        std::map<std::int64_t, db::CustomerPackage> packages;
        if (!namedPackages.empty())
            for (auto& p : db_.customerPackages().select(
                     db::Where("id IN " + apptPlaceholders(namedPackages.size()), apptBinds(namedPackages))))
                packages.emplace(p.id, std::move(p));

        // A ticket line worked out before anything is written. It points into the lines vector,
        // which must stay alive and unchanged until the insert loop has finished. At most one of
        // packageId and deskPrice is set.
        struct PlannedTicketLine {
            const db::AppointmentService* line;
            std::int64_t customerId;
            std::optional<std::int64_t> packageId;
            Money price;
            std::optional<Money> preRedeemPrice;
            std::optional<Money> deskPrice;
        };
        std::vector<PlannedTicketLine> planned;
        ordered_json fallbacks = ordered_json::array();
        // Counts the sessions claimed so far in this check-in, by package id. With 2 sessions
        // remaining and three lines naming the package, the first two are covered; the third finds
        // 2 >= 2 and falls back as "depleted".
        std::map<std::int64_t, std::int64_t> usedSessions;
        for (const auto& line : lines) {
            const std::int64_t customerId = customerOf(line.guestIndex);
            const auto service = services.find(line.serviceId);
            const bool known = service != services.end();
            std::optional<std::int64_t> packageId;
            if (line.customerPackageId) {
                const auto p = packages.find(*line.customerPackageId);
                // The first test that fails gives the reason, so the order decides what the desk
                // is told: a package that is both expired and held by someone else is reported as
                // "wrong_customer". A package without an expiry date passes the date test, and one
                // without a session count has no limit.
                std::optional<std::string> reason;
                if (p == packages.end())
                    reason = "card_gone";
                else if (p->second.customerId != customerId)
                    reason = "wrong_customer";
                else if (p->second.type == "value")
                    reason = "invalid_type";
                else if (p->second.status == "depleted")
                    reason = "depleted";
                else if (p->second.status != "active")
                    reason = "card_gone";
                else if (p->second.expiresAt && p->second.expiresAt->storedSeconds() < stamp.storedSeconds())
                    reason = "expired";
                else if (!packageCoversCategory(p->second.categoryIds, p->second.serviceId,
                                                known ? service->second.categoryId : std::nullopt, line.serviceId))
                    reason = "not_covered";
                else if (p->second.remainingSessions && usedSessions[p->first] >= *p->second.remainingSessions)
                    reason = "depleted";
                // A package that cannot be used does not stop the check-in. Its line is charged
                // like an ordinary one and reported with the reason, and it claims no session.
                if (reason) {
                    fallbacks.push_back({{"serviceName", known ? service->second.name : std::string()}, {"reason", *reason}});
                } else {
                    packageId = p->first;
                    ++usedSessions[p->first];
                }
            }
            // The price starts at zero and stays there for a line a package pays for. The
            // catalogue price is kept beside it as preRedeemPrice, so the amount before redemption
            // is not lost.
            PlannedTicketLine out{&line, customerId, packageId, Money::zero(), std::nullopt, std::nullopt};
            const Money catalogue = known ? service->second.price : Money::zero();
            if (packageId) {
                out.preRedeemPrice = catalogue;
            } else {
                const auto desk = deskPrices.find(line.id);
                // A desk price counts only for a known service of the "open" price type; for other
                // lines it is passed over without a refusal. An open service listed at 20 with a
                // desk price of 45 is charged 45.
                if (desk != deskPrices.end() && known && service->second.priceType == "open")
                    out.deskPrice = desk->second;
                out.price = out.deskPrice.value_or(catalogue);
            }
            planned.push_back(out);
        }
        // Package lines add nothing: lines at 0, 40 and 25.50 give a subtotal and total of 65.50.
        Money sum = Money::zero();
        for (const auto& p : planned)
            sum += p.price;

        markCheckedIn(stamp);
        const std::optional<std::int64_t> sessionId = services_.openSession(db_, at);
        auto ticket = db::TicketsCompanion::insert("waiting");
        ticket.createdAt = stamp;
        ticket.updatedAt = stamp;
        ticket.subtotal = sum;
        ticket.total = sum;
        ticket.tax = Money();
        ticket.surcharge = Money();
        ticket.tip = Money();
        ticket.appointmentId = appt->id;
        ticket.sessionId = db::Value<std::int64_t>(sessionId);
        const std::int64_t ticketId = db_.tickets().insert(ticket);
        // Order numbers run per session, so a ticket without an open session gets none. The
        // highest number in the session plus one is taken: after 7 comes 8, and a session without
        // numbers starts at 1 because COALESCE turns the empty maximum into 0.
        std::optional<std::int64_t> orderNumber;
        if (sessionId) {
            orderNumber = apptInt(*db_.selectValue("SELECT COALESCE(MAX(order_number), 0) FROM tickets WHERE session_id = ?",
                                                   {*sessionId})) +
                          1;
            db::TicketsCompanion number;
            number.orderNumber = *orderNumber;
            db_.tickets().update(number, db::Where("id = ?", {ticketId}));
        }
        // The ticket itself is linked to the booker only; the guests appear through the customer
        // on each ticket line.
        auto link = db::TicketCustomersCompanion::insert(ticketId);
        link.customerId = appt->customerId;
        db_.ticketCustomers().insert(link);

        std::vector<staff::AutoStartLine> started;
        for (const auto& p : planned) {
            const auto service = services.find(p.line->serviceId);
            auto row = db::TicketServicesCompanion::insert(
                ticketId, p.line->serviceId, service == services.end() ? std::string() : service->second.name,
                p.price, "pending");
            row.customerId = p.customerId;
            row.customerPackageId = db::Value<std::int64_t>(p.packageId);
            if (p.preRedeemPrice)
                row.preRedeemPrice = *p.preRedeemPrice;
            // The explicit timing is copied to the ticket line, so the arrangement made at booking
            // carries over to the queue.
            row.startOffsetMin = db::Value<std::int64_t>(p.line->startOffsetMin);
            row.durationOverrideMin = db::Value<std::int64_t>(p.line->durationOverrideMin);
            const std::int64_t lineId = db_.ticketServices().insert(row);
            // A desk price leaves an audit entry with both the charged and the catalogue price.
            // The lineId it records is the new ticket line's, not the appointment line's that
            // keyed the request.
            if (p.deskPrice) {
                const Money catalogue = service == services.end() ? Money::zero() : service->second.price;
                writeAuditLog(db_, "override_service_price", std::nullopt,
                              ordered_json{{"price", p.deskPrice->dollars()}, {"lineId", lineId}},
                              ordered_json{{"price", catalogue.dollars()}}, ticketId, "ticket", stamp.msSinceEpoch());
            }
            db_.staffAssignments().insert(db::StaffAssignmentsCompanion::insert(lineId, p.line->staffId, 1.0));
            // Staff and ticket line are paired here because the line id exists only after its
            // insert.
            started.emplace_back(p.line->staffId, lineId);
        }
        // Auto start runs last, when every ticket line and its staff assignment are in place, and
        // in the same transaction: if it throws, the check-in is rolled back with it.
        const db::StoreSetting settings = db::readStoreSettings(db_);
        if (settings.autoStartService)
            staff::applyAutoStartService(db_, settings.allowBookingDuringProcessing, sessionId, started, at);
        return reply(ticketId, orderNumber, std::move(fallbacks));
    });
}

} // namespace glimmerpad::network
