// Changes of an appointment's shape: its party (add, remove, name or link a guest) and its lines
// (add, remove, replace). Each runs in the shape-change frame; those that change the timeline go
// through the party rewrite, which refuses staff conflicts and moves the end.

#include "core/appointments/appointment_body.h"
#include "core/appointments/appointment_booking_routes.h"
#include "core/appointments/appointment_text.h"
#include "core/appointments/resource_bookings.h"
#include "core/booking/booking_caps.h"
#include "core/database/app_database.h"
#include "core/database/ops/party_placeholders.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/appointment_resources_table.h"
#include "core/database/tables/customers_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/idempotency_guard.h"
#include "core/sales/catalog_line_lookup.h"
#include "core/utils/contact_normalize.h"

#include <set>

namespace glimmerpad::network {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Serves the refusal that no single request member caused, such as a guest number above the limit;
// faults in a member go through request.refuse, which also names that member.
[[noreturn]] void refusePartyGuests() {
    throw AppointmentRefusal(400, "invalid_guests");
}

// These codes are handed to the JsonBody readers, so a missing or mistyped member is refused with
// the same code as a value that breaks a rule.
constexpr std::string_view kPartyGuestsRefused = "invalid_guests";
constexpr std::string_view kPartyLineRefused = "invalid_edit_line";

// An action this function does not know gets the strictest set. On a checked-in appointment an
// unknown action is therefore refused as "invalid_status" before guestChange reaches its refusal
// of the action itself.
std::set<std::string> guestActionStatuses(const std::string& action) {
    if (action == "set")
        return {"scheduled", "checked_in", "completed"};
    if (action == "link")
        return {"scheduled", "checked_in"};
    return {"scheduled"};
}

// The order matches PlannedLine's fields: guest, service, sort order, staff. The same order is
// written by hand where new lines are planned in addGuest and addLine.
PlannedLine plannedOf(const db::AppointmentService& line) {
    return {line.guestIndex, line.serviceId, line.sortOrder, line.staffId};
}

// Timing is all or nothing: one line without a start offset makes the whole list count as untimed,
// and so does an empty list.
bool allLinesTimed(const std::vector<db::AppointmentService>& lines) {
    return !lines.empty() && std::all_of(lines.begin(), lines.end(), [](const db::AppointmentService& l) {
               return l.startOffsetMin.has_value();
           });
}

// Call this only after allLinesTimed has returned true for the same list, because the start offset
// is dereferenced unchecked. The result keeps the order of the lines, which must match the planned
// lines given beside it.
std::vector<booking::LineTiming> timingOfLines(const std::vector<db::AppointmentService>& lines) {
    std::vector<booking::LineTiming> out;
    for (const auto& l : lines)
        out.push_back({*l.startOffsetMin, l.durationOverrideMin});
    return out;
}

// With its defaults this stands for a customer row that was not found, so callers test exists
// before they trust the other fields.
struct PartyCustomerFacts {
    bool exists = false;
    bool isGuest = false;
    bool deleted = false;
    std::string name;
};

// A soft-deleted customer still has a row and so still comes back with exists set. A null name
// becomes an empty string.
PartyCustomerFacts partyCustomer(db::AppDatabase& db, std::int64_t id) {
    PartyCustomerFacts out;
    const auto rows = db.select("SELECT is_guest, deleted_at IS NOT NULL, name FROM customers WHERE id = ?", {id});
    if (rows.empty())
        return out;
    out.exists = true;
    out.isGuest = apptInt(rows[0][0]) != 0;
    out.deleted = apptInt(rows[0][1]) != 0;
    out.name = apptOptionalText(rows[0][2]).value_or(std::string());
    return out;
}

// The person a "set" or "link" names: the booker (whose row must be a placeholder) or an active guest.
struct PartySeat {
    std::int64_t customerId = 0;
    // Null means the booker, who has no guest row. Otherwise it points into the guests list given
    // to partySeatOf, so the seat must not outlive that list; linkGuest also compares this address
    // to recognise the guest's own row.
    const db::AppointmentGuest* guestRow = nullptr;
};

PartySeat partySeatOf(db::AppDatabase& db, const db::Appointment& appt, const std::vector<db::AppointmentGuest>& guests,
                      const JsonBody& request) {
    const std::int64_t index = request.requiredInt("guestIndex", kPartyGuestsRefused);
    // Index 0 is the booker, whose customer id is held on the appointment itself. A booker whose
    // customer row is no longer a placeholder is refused here, for "set" and "link" alike.
    if (index == 0) {
        const auto booker = partyCustomer(db, appt.customerId);
        if (!booker.exists || !booker.isGuest)
            request.refuse("guestIndex", kPartyGuestsRefused);
        return {appt.customerId, nullptr};
    }
    // Removed guests keep their row and number, so a match on the number alone could name someone
    // who has left the party.
    for (const auto& g : guests)
        if (g.guestIndex == index && !g.removedAt)
            return {g.customerId, &g};
    request.refuse("guestIndex", kPartyGuestsRefused);
}

} // namespace

// ---- the frame -----------------------------------------------------------------------------------

HttpResponse AppointmentBook::shapeChangeFrame(std::int64_t appointmentId, const std::set<std::string>& allowedStatuses,
                                                  const ShapeChange& change) {
    // The appointment is read again inside the transaction, and the change gets that fresh row
    // rather than the caller's earlier copy. The status test and the writes thus see the same
    // state.
    const auto conflicts = db_.transaction([&] {
        const auto appt = findAppointment(appointmentId);
        // An appointment that can't be found gets the same 409 as one in a wrong status.
        if (!appt || !allowedStatuses.count(appt->status))
            throw AppointmentRefusal(409, "invalid_status");
        // Removed guests are in this list too. Each change has to test removedAt itself; addGuest
        // relies on them being present when it picks the next number.
        const auto guests = db_.appointmentGuests().select(db::Where("appointment_id = ?", {appointmentId}), "ORDER BY id");
        return change(*appt, guests);
    });
    return appointmentReply(appointmentId, conflicts);
}

// Shared tail of the changes that alter the timeline. All checks come first, then writeStep writes
// the guest or line rows, then the appointment and its resource bookings take the new end. The
// start never changes here. Returns the ids of conflicting resource bookings, which go into the
// reply.
std::vector<std::int64_t> AppointmentBook::partyRewrite(const db::Appointment& appt, const booking::ServiceTimeline& next,
                                                           const std::string& deviceId, bool checkShape,
                                                           const std::function<void()>& writeStep) {
    const bool allow = allowDuringProcessing();
    // Must be read before writeStep, since it describes the stored lines as they were;
    // reshapeCheck compares it with the planned timeline.
    const auto current = occupancy_.timelineOfStored(appt.id, appt.endAt, appt.overrideMinutes, appt.scheduledAt);
    // checkShape is true when a line is added or replaced and false when lines are only taken
    // away.
    reshapeCheck(allow, appt.id, current, next, appt.scheduledAt, {}, checkShape);
    // The end follows from the lines: a start at 10:00 and a total of 90 minutes give 11:30,
    // whatever end was stored before.
    const db::DateTime newEnd = plusMinutes(appt.scheduledAt, next.totalMin);
    // Resource conflicts do not stop the change. They are collected against the new end and
    // returned, with no result treated as an empty list.
    const auto conflicts = resourceConflictIds(db_, appt.id, appt.scheduledAt, newEnd, heldResourceIds(db_, appt.id));
    // The second argument tells whether the end moves. An appointment without a stored end counts
    // as moved; otherwise the two ends are compared in stored seconds.
    refuseWhileReschedulePending(appt.id, !appt.endAt || appt.endAt->storedSeconds() != newEnd.storedSeconds());
    writeStep();
    db::AppointmentsCompanion change;
    change.endAt = newEnd;
    change.deviceId = deviceId;
    // The end has just been computed from the lines, so an override of the whole length is
    // cleared; left in place, it would disagree with the new end.
    change.overrideMinutes = db::Value<std::int64_t>::null();
    db::writeBumpingVersion(db_.appointments(), change, db::Where("id = ?", {appt.id}));
    db::AppointmentResourcesCompanion resources;
    // The resource bookings hold their own copy of the end, which must move with the appointment's
    // or the resources would stay booked for the old length.
    resources.endAt = newEnd;
    db_.appointmentResources().update(resources, db::Where("appointment_id = ?", {appt.id}));
    return conflicts.value_or(std::vector<std::int64_t>{});
}

// ---- guests --------------------------------------------------------------------------------------

HttpResponse AppointmentBookingRoutes::guestChange(HttpRequest& q, const db::Appointment& appt) {
    // The action is read before the frame because it decides which statuses are allowed. The
    // status is tested here on the caller's copy and again by the frame on the fresh row.
    const JsonBody request = JsonBody::parseObject(q.body).requiredObject("guest", kPartyGuestsRefused);
    const std::string action = request.optionalText("action", kPartyGuestsRefused).value_or("");
    const std::set<std::string> allowed = guestActionStatuses(action);
    if (!allowed.count(appt.status))
        throw AppointmentRefusal(409, "invalid_status");
    const std::string device = apptDeviceId(q);
    return shapeChangeFrame(appt.id, allowed, [&](const db::Appointment& a, const std::vector<db::AppointmentGuest>& guests) {
        if (action == "add")
            return addGuest(a, guests, request, device);
        if (action == "remove")
            return removeGuest(a, guests, request, device);
        if (action == "set") {
            // Naming or linking a person leaves lines and times alone, so neither goes through
            // partyRewrite and there are no resource conflicts to report.
            setGuest(a, guests, request);
            return std::vector<std::int64_t>{};
        }
        if (action == "link") {
            linkGuest(a, guests, request);
            return std::vector<std::int64_t>{};
        }
        request.refuse("action", kPartyGuestsRefused);
    });
}

std::vector<std::int64_t> AppointmentBook::addGuest(const db::Appointment& appt,
                                                       const std::vector<db::AppointmentGuest>& guests,
                                                       const JsonBody& request, const std::string& deviceId) {
    // Adds one guest with all their lines. Everything is read, checked and planned first; the rows
    // are written only in the step given to partyRewrite.
    const JsonList services = request.requiredArray("services", kPartyGuestsRefused);
    // A list that is empty or longer than 50 is malformed and gets the general code. A well-formed
    // list above the per-guest limit gets its own code further down, after every entry has been
    // parsed.
    if (services.empty() || services.size() > 50)
        request.refuse("services", kPartyGuestsRefused);
    struct NewLine {
        std::int64_t serviceId, staffId;
        std::optional<std::int64_t> packageId;
    };
    std::vector<NewLine> added;
    for (std::size_t i = 0; i < services.size(); ++i) {
        const JsonBody entry = services.object(i, kPartyGuestsRefused);
        added.push_back({entry.requiredId("serviceId", kPartyGuestsRefused), entry.requiredId("staffId", kPartyGuestsRefused),
                         entry.optionalId("customerPackageId", kPartyGuestsRefused)});
    }
    if (static_cast<std::int64_t>(added.size()) > booking::kMaxServicesPerGroupGuest)
        throw AppointmentRefusal(400, "too_many_services_per_group_guest");
    const std::optional<std::int64_t> customerId = request.optionalId("customerId", kPartyGuestsRefused);
    if (customerId) {
        // The same customer can't sit twice in one party, neither as booker and guest nor as two
        // active guests. A customer whose guest row was removed may be added again.
        if (*customerId == appt.customerId || !isLiveCustomer(*customerId))
            request.refuse("customerId", kPartyGuestsRefused);
        for (const auto& g : guests)
            if (!g.removedAt && g.customerId == *customerId)
                request.refuse("customerId", kPartyGuestsRefused);
    }
    const auto existing = db_.appointmentServices().select(db::Where("appointment_id = ?", {appt.id}), "ORDER BY sort_order, id");
    const bool timed = allLinesTimed(existing);
    std::optional<std::vector<booking::LineTiming>> timing;
    if (timed) {
        // A timed appointment takes timing for each new line, in a list of their number.
        const auto given = request.optionalArray("timing", "timing_must_cover_all_lines");
        // A partial list is refused, since one line without an offset would turn the whole
        // appointment untimed for allLinesTimed.
        if (!given || given->size() != added.size())
            request.refuse("timing", "timing_must_cover_all_lines");
        timing = readNewLineTiming(request, "timing", added.size());
    } else if (request.has("timing")) {
        // An untimed appointment can't take offsets for some lines only, so timing is refused
        // rather than ignored.
        request.refuse("timing", "invalid_timing");
    }
    // The highest number is taken over removed guests too, so a number is not used twice: with
    // guest 1 active and guest 2 removed, the new guest becomes 3.
    std::int64_t guestIndex = 0;
    for (const auto& g : guests)
        guestIndex = std::max(guestIndex, g.guestIndex);
    ++guestIndex;
    // The limit is on the number, not on the size of the party, so guests removed earlier use it
    // up as well.
    if (guestIndex > 1000)
        refusePartyGuests();
    // New lines go after the last stored one: existing orders 0, 1 and 4 give 5 for the first new
    // line and 6 for the second. Without lines it starts at 0.
    std::int64_t sortOrder = 0;
    for (const auto& l : existing)
        sortOrder = std::max(sortOrder, l.sortOrder + 1);

    // Existing lines first, new lines after. allTiming below is built in the same order, because
    // timings are matched to planned lines by position.
    std::vector<PlannedLine> planned;
    for (const auto& l : existing)
        planned.push_back(plannedOf(l));
    for (std::size_t i = 0; i < added.size(); ++i)
        planned.push_back({guestIndex, added[i].serviceId, sortOrder + static_cast<std::int64_t>(i), added[i].staffId});
    std::vector<booking::LineTiming> allTiming;
    if (timed) {
        allTiming = timingOfLines(existing);
        allTiming.insert(allTiming.end(), timing->begin(), timing->end());
    }
    // A null timing pointer is how an untimed appointment is planned; an empty list would not say
    // the same.
    const auto next = occupancy_.timelineForNew(planned, std::nullopt, timed ? &allTiming : nullptr);
    // Runs after partyRewrite's checks, so a refused guest leaves neither lines nor a placeholder
    // customer behind.
    return partyRewrite(appt, next, deviceId, true, [&] {
        for (std::size_t i = 0; i < added.size(); ++i) {
            auto line = db::AppointmentServicesCompanion::insert(appt.id, added[i].serviceId, added[i].staffId);
            line.customerPackageId = db::Value<std::int64_t>(added[i].packageId);
            line.sortOrder = sortOrder + static_cast<std::int64_t>(i);
            if (timing) {
                line.startOffsetMin = (*timing)[i].startOffsetMin;
                line.durationOverrideMin = db::Value<std::int64_t>((*timing)[i].durationOverrideMin);
            }
            line.guestIndex = guestIndex;
            db_.appointmentServices().insert(line);
        }
        std::int64_t guestCustomer = customerId.value_or(0);
        // Without a customer the guest gets a placeholder row marked is_guest. That mark is what
        // lets a later "set" give it a name.
        if (!customerId) {
            db::CustomerRowOptions options;
            options.isGuest = true;
            options.deviceId = deviceId;
            guestCustomer = db::createCustomerRow(db_, db::placeholderGuestName(guestIndex), options);
        }
        db_.appointmentGuests().insert(db::AppointmentGuestsCompanion::insert(appt.id, guestIndex, guestCustomer));
    });
}

// The guest's lines are deleted, but the guest row stays and is only stamped with removedAt, which
// keeps its number taken for addGuest.
std::vector<std::int64_t> AppointmentBook::removeGuest(const db::Appointment& appt,
                                                          const std::vector<db::AppointmentGuest>& guests,
                                                          const JsonBody& request, const std::string& deviceId) {
    const auto index = request.optionalInt("guestIndex", kPartyGuestsRefused);
    // True only when the index was sent and is 0. A missing index passes this test, matches no
    // guest below and is refused there.
    if (index == 0)
        request.refuse("guestIndex", "cannot_remove_booker");
    const db::AppointmentGuest* row = nullptr;
    for (const auto& g : guests)
        if (index && g.guestIndex == *index && !g.removedAt)
            row = &g;
    if (!row)
        request.refuse("guestIndex", kPartyGuestsRefused);
    auto remaining = db_.appointmentServices().select(db::Where("appointment_id = ? AND guest_index != ?", {appt.id, *index}),
                                                      "ORDER BY sort_order, id");
    // Judged on the lines that stay. If the leaving guest had the only line without an offset, the
    // rest now counts as timed and keeps its offsets.
    const bool timed = allLinesTimed(remaining);
    std::vector<PlannedLine> planned;
    for (const auto& l : remaining)
        planned.push_back(plannedOf(l));
    const auto timing = timed ? timingOfLines(remaining) : std::vector<booking::LineTiming>{};
    const auto next = occupancy_.timelineForNew(planned, std::nullopt, timed ? &timing : nullptr);
    const std::int64_t rowId = row->id;
    // The shape check is off because lines are only taken away.
    return partyRewrite(appt, next, deviceId, false, [&] {
        db_.appointmentServices().deleteWhere(db::Where("appointment_id = ? AND guest_index = ?", {appt.id, *index}));
        db::AppointmentGuestsCompanion removed;
        removed.removedAt = nowInstant();
        db_.appointmentGuests().update(removed, db::Where("id = ?", {rowId}));
    });
}

// Turns a placeholder customer into a named one in place, so the appointment and guest rows keep
// pointing at the same id. The update clears is_guest, so a second "set" for the same person is
// refused.
void AppointmentBook::setGuest(const db::Appointment& appt, const std::vector<db::AppointmentGuest>& guests,
                                  const JsonBody& request) {
    const PartySeat seat = partySeatOf(db_, appt, guests, request);
    // Trimmed before the test, so a name of blanks only is refused, and the trimmed form is what
    // gets stored.
    const QString trimmed = QString::fromStdString(request.requiredText("name", kPartyGuestsRefused)).trimmed();
    if (trimmed.isEmpty())
        request.refuse("name", kPartyGuestsRefused);
    const std::optional<std::string> phone = request.optionalText("phone", kPartyGuestsRefused);
    const std::optional<std::string> email = request.optionalText("email", kPartyGuestsRefused);
    // partySeatOf tests the placeholder mark for the booker only; for a guest seat this is the
    // test that keeps an ordinary customer's record from being renamed.
    const auto customer = partyCustomer(db_, seat.customerId);
    if (!customer.exists || !customer.isGuest)
        request.refuse("guestIndex", kPartyGuestsRefused);

    // Columns are appended as needed, so binds must grow in the same order as the question marks.
    // With a phone sent and no email, they are name, time, phone and id.
    std::string sql = "UPDATE customers SET name = ?, updated_at = ?, version = version + 1, synced_to_cloud = 0, "
                      "is_guest = 0";
    std::vector<db::SqlValue> binds{trimmed.toStdString(), nowInstant().storedSeconds()};
    // A contact member sent as null clears it; one left out keeps it.
    const auto contact = [&](const char* key, const std::optional<std::string>& text, const char* column,
                             auto normalise) {
        // The optional text is empty both for null and for a missing member, so the member's state
        // has to tell the two apart.
        if (request.state(key) == JsonBody::State::absent)
            return;
        sql += std::string(", ") + column + " = ?";
        // A text for which the normaliser yields no value is stored as null, just like a null that
        // was sent.
        const auto value = text ? normalise(QString::fromStdString(*text)) : std::nullopt;
        binds.push_back(value ? db::SqlValue(value->toStdString()) : db::SqlValue(nullptr));
    };
    contact("phone", phone, "phone", [](const QString& t) { return utils::normalizePhone(t); });
    contact("email", email, "email", [](const QString& t) { return utils::normalizeEmail(t); });
    sql += " WHERE id = ?";
    // The id belongs to the WHERE clause, so it is bound after the contact columns.
    binds.emplace_back(seat.customerId);
    db_.execute(sql, binds);
}

// Points a seat at an existing customer instead of its present one. On a checked-in appointment
// the guest's tickets are moved first, and a refusal there comes before the seat is changed.
void AppointmentBook::linkGuest(const db::Appointment& appt, const std::vector<db::AppointmentGuest>& guests,
                                   const JsonBody& request) {
    const PartySeat seat = partySeatOf(db_, appt, guests, request);
    const std::int64_t customerId = request.requiredId("customerId", kPartyGuestsRefused);
    if (customerId == appt.customerId || !isLiveCustomer(customerId))
        request.refuse("customerId", kPartyGuestsRefused);
    // The seat's own row is skipped by address, so linking a guest to the customer they already
    // have is not taken for a duplicate.
    for (const auto& g : guests)
        if (!g.removedAt && &g != seat.guestRow && g.customerId == customerId)
            request.refuse("customerId", kPartyGuestsRefused);
    if (appt.status == "checked_in") {
        // Once checked in, only guests can be relinked; for the booker this is refused by status.
        if (!seat.guestRow)
            throw AppointmentRefusal(409, "invalid_status");
        moveCheckedInGuest(appt, seat.customerId, customerId);
    }
    if (!seat.guestRow) {
        db::AppointmentsCompanion change;
        change.customerId = customerId;
        // The booked name went with the previous booker, so it is cleared when the appointment
        // gets another customer.
        change.bookedName = db::Value<std::string>::null();
        change.syncedToCloud = false;
        db::writeBumpingVersion(db_.appointments(), change, db::Where("id = ?", {appt.id}));
    } else {
        db::AppointmentGuestsCompanion change;
        change.customerId = customerId;
        db_.appointmentGuests().update(change, db::Where("id = ?", {seat.guestRow->id}));
    }
    // Must come after the seat has been repointed, since until then the old customer is still in
    // use by this appointment. It is skipped when the link changed nothing.
    if (seat.customerId != customerId)
        db::retireIfUnusedPlaceholder(db_, seat.customerId);
}

// Moves the old customer's share of the appointment's open tickets to the new customer. Every
// refusal comes before the first update. Voided and merged tickets are left out altogether.
void AppointmentBook::moveCheckedInGuest(const db::Appointment& appt, std::int64_t oldCustomer, std::int64_t newCustomer) {
    std::vector<std::int64_t> open, closed;
    for (const auto& row : db_.select("SELECT id, status FROM tickets WHERE appointment_id = ? AND status NOT IN ('voided', "
                                      "'merged') ORDER BY id",
                                      {appt.id})) {
        // Only waiting, in_service and ready count as open. Any other status that passed the
        // query, a null included once read as empty text, falls on the closed side, where the
        // stricter test applies.
        const std::string status = apptOptionalText(row[1]).value_or(std::string());
        (status == "waiting" || status == "in_service" || status == "ready" ? open : closed).push_back(apptInt(row[0]));
    }
    // Each query passed here is a SELECT EXISTS, which yields one row with 0 or 1, so the result
    // can be dereferenced.
    const auto hit = [&](const std::string& sql, std::vector<db::SqlValue> binds) {
        return apptInt(*db_.selectValue(sql, binds)) != 0;
    };
    // Builds the inside of an IN list, so 4 and 9 become "4,9". The ids are integers read from the
    // tickets table, and callers first make sure that the list is not empty.
    const auto idList = [](const std::vector<std::int64_t>& ids) {
        std::string out;
        for (const std::int64_t id : ids)
            out += (out.empty() ? "" : ",") + std::to_string(id);
        return out;
    };
    const auto history = [&] { throw AppointmentRefusal(409, "guest_has_checkout_history"); };
    if (!closed.empty()) {
        const std::string ids = idList(closed);
        // A closed ticket is not rewritten, so any mention of the old customer on one, as
        // customer, on a line or on a package, refuses the link. The numbered parameter ?1 lets
        // one bound value serve all three tests.
        if (hit("SELECT EXISTS(SELECT 1 FROM ticket_customers WHERE ticket_id IN (" + ids +
                    ") AND customer_id = ?1) OR EXISTS(SELECT 1 FROM ticket_services WHERE ticket_id IN (" + ids +
                    ") AND customer_id = ?1) OR EXISTS(SELECT 1 FROM ticket_packages WHERE ticket_id IN (" + ids +
                    ") AND customer_id = ?1) AS hit",
                {oldCustomer}))
            history();
    }
    // A line that draws on a customer package can't simply change hands, even on an open ticket.
    if (!open.empty() && hit("SELECT EXISTS(SELECT 1 FROM ticket_services WHERE ticket_id IN (" + idList(open) +
                                 ") AND customer_id = ? AND customer_package_id IS NOT NULL) AS hit",
                             {oldCustomer}))
        history();
    // Looks at the customer alone, not at this appointment's tickets: owning a package from
    // anywhere is enough to refuse.
    if (hit("SELECT EXISTS(SELECT 1 FROM customer_packages WHERE customer_id = ?)", {oldCustomer}))
        history();
    // Any payment on an open ticket that lists the old customer counts, whoever made it.
    if (!open.empty() &&
        hit("SELECT EXISTS(SELECT 1 FROM payments p JOIN ticket_customers tc ON tc.ticket_id = p.ticket_id WHERE "
            "p.ticket_id IN (" +
                idList(open) + ") AND tc.customer_id = ?)",
            {oldCustomer}))
        history();
    // Without open tickets nothing needs moving; linkGuest still goes on to repoint the guest row.
    if (open.empty())
        return;
    // All tickets are tested before any is updated. The helper's own error is replaced by a 409
    // with the code "egift_lock".
    for (const std::int64_t ticketId : open) {
        try {
            requireNoEgiftLock(db_, ticketId);
        } catch (const HttpError&) {
            throw AppointmentRefusal(409, "egift_lock");
        }
    }
    const std::string ids = idList(open);
    db_.execute("UPDATE ticket_services SET customer_id = ? WHERE ticket_id IN (" + ids + ") AND customer_id = ?",
                {newCustomer, oldCustomer});
    db_.execute("UPDATE ticket_packages SET customer_id = ?, version = version + 1 WHERE ticket_id IN (" + ids +
                    ") AND customer_id = ?",
                {newCustomer, oldCustomer});
    // Collected before the update below, because afterwards no row carries the old customer id and
    // the audit loop could not tell which tickets changed.
    std::vector<std::int64_t> relinked;
    for (const auto& row : db_.select("SELECT DISTINCT ticket_id FROM ticket_customers WHERE ticket_id IN (" + ids +
                                          ") AND customer_id = ? ORDER BY ticket_id",
                                      {oldCustomer}))
        relinked.push_back(apptInt(row[0]));
    if (relinked.empty())
        return;
    db_.execute("UPDATE ticket_customers SET customer_id = ? WHERE ticket_id IN (" + idList(relinked) + ") AND customer_id = ?",
                {newCustomer, oldCustomer});
    const auto named = [&](std::int64_t id) {
        const auto c = partyCustomer(db_, id);
        return c.exists ? ordered_json(c.name) : ordered_json(nullptr);
    };
    const ordered_json before{{"customerId", oldCustomer}, {"customerName", named(oldCustomer)}};
    const ordered_json after{{"customerId", newCustomer}, {"customerName", named(newCustomer)}};
    // One audit entry for each ticket whose customer was replaced, all with the same before and
    // after. The after value is passed ahead of the before value.
    for (const std::int64_t ticketId : relinked)
        writeAuditLog(db_, "relink_customer", std::nullopt, after, before, ticketId, "ticket",
                      nowInstant().msSinceEpoch());
}

// ---- lines ---------------------------------------------------------------------------------------

HttpResponse AppointmentBookingRoutes::lineChange(HttpRequest& q, const db::Appointment& appt) {
    // Unlike guestChange, the status is the same for every action, so the test is left to the
    // frame.
    const JsonBody request = JsonBody::parseObject(q.body).requiredObject("line", kPartyLineRefused);
    const std::string action = request.optionalText("action", kPartyLineRefused).value_or("");
    const std::string device = apptDeviceId(q);
    return shapeChangeFrame(appt.id, {"scheduled"}, [&](const db::Appointment& a, const std::vector<db::AppointmentGuest>& guests) {
        if (action == "add")
            return addLine(a, guests, request, device);
        if (action == "remove")
            return removeLine(a, request, device);
        if (action == "replace")
            return replaceLine(a, request, device);
        request.refuse("action", kPartyLineRefused);
    });
}

std::vector<std::int64_t> AppointmentBook::addLine(const db::Appointment& appt,
                                                      const std::vector<db::AppointmentGuest>& guests,
                                                      const JsonBody& request, const std::string& deviceId) {
    // Adds one line for the booker or an active guest, who must already be in the party.
    const std::int64_t guestIndex = request.requiredInt("guestIndex", kPartyLineRefused);
    const std::int64_t serviceId = request.requiredId("serviceId", kPartyLineRefused);
    const std::int64_t staffId = request.requiredId("staffId", kPartyLineRefused);
    const auto offset = request.optionalInt("startOffsetMin", kPartyLineRefused);
    // The booker has no guest row, so index 0 is put in by hand; without it, lines for the booker
    // would be refused.
    std::set<std::int64_t> active{0};
    for (const auto& g : guests)
        if (!g.removedAt)
            active.insert(g.guestIndex);
    if (!active.count(guestIndex))
        request.refuse("guestIndex", kPartyGuestsRefused);
    const auto live = db_.appointmentServices().select(
        db::Where("appointment_id = ? AND " + liveAppointmentLinesSql(), {appt.id}), "ORDER BY sort_order, id");
    const auto mine = std::count_if(live.begin(), live.end(),
                                    [&](const db::AppointmentService& l) { return l.guestIndex == guestIndex; });
    // The limit is tested with the new line counted in, and the flag tells whether this is a
    // group. A booker with two lines and no active guests is tested as 3 and false.
    if (const auto code = booking::guestLinesRefusal(mine + 1, active.size() > 1))
        throw AppointmentRefusal(400, *code);
    const bool timed = allLinesTimed(live);
    if (timed) {
        // The new line must follow the appointment's mode: an offset is required when all live
        // lines have one and refused otherwise, so the two kinds do not mix.
        if (!offset)
            request.refuse("startOffsetMin", "timing_must_cover_all_lines");
        requireLineTimingInRange(*offset, std::nullopt);
    } else if (offset) {
        request.refuse("startOffsetMin", "invalid_timing");
    }
    // Taken over all stored lines, not only the live ones, so the new line sorts after every one
    // of them. With none stored, -1 + 1 gives 0.
    const std::int64_t sortOrder =
        apptInt(*db_.selectValue("SELECT COALESCE(MAX(sort_order), -1) + 1 FROM appointment_services WHERE appointment_id = ?",
                                 {appt.id}));
    std::vector<PlannedLine> planned;
    for (const auto& l : live)
        planned.push_back(plannedOf(l));
    planned.push_back({guestIndex, serviceId, sortOrder, staffId});
    std::vector<booking::LineTiming> timing;
    if (timed) {
        timing = timingOfLines(live);
        // A line added this way brings no duration override, only its start; the timing list must
        // still end with it, as the planned list does.
        timing.push_back({*offset, std::nullopt});
    }
    const auto next = occupancy_.timelineForNew(planned, std::nullopt, timed ? &timing : nullptr);
    return partyRewrite(appt, next, deviceId, true, [&] {
        auto line = db::AppointmentServicesCompanion::insert(appt.id, serviceId, staffId);
        line.sortOrder = sortOrder;
        line.guestIndex = guestIndex;
        line.startOffsetMin = db::Value<std::int64_t>(offset);
        db_.appointmentServices().insert(line);
    });
}

// Deletes one live line, provided that neither the appointment nor a guest is left without any.
std::vector<std::int64_t> AppointmentBook::removeLine(const db::Appointment& appt, const JsonBody& request,
                                                         const std::string& deviceId) {
    const auto lineId = request.optionalId("lineId", kPartyLineRefused);
    auto live = db_.appointmentServices().select(db::Where("appointment_id = ? AND " + liveAppointmentLinesSql(), {appt.id}),
                                                 "ORDER BY sort_order, id");
    // A missing lineId matches nothing, so it gets the same refusal as an id that belongs to
    // another appointment.
    const auto target = std::find_if(live.begin(), live.end(),
                                     [&](const db::AppointmentService& l) { return lineId && l.id == *lineId; });
    if (target == live.end())
        request.refuse("lineId", kPartyLineRefused);
    if (live.size() == 1)
        throw AppointmentRefusal(409, "last_service_of_order");
    const std::int64_t guest = target->guestIndex;
    // The booker may end up without lines while guests still have some; a guest may not. To drop a
    // guest's only line, the guest has to be removed instead.
    if (guest != 0 &&
        std::count_if(live.begin(), live.end(), [&](const db::AppointmentService& l) { return l.guestIndex == guest; }) == 1)
        throw AppointmentRefusal(409, "last_service_of_guest");
    // The iterator is not valid past this point, so the delete below goes by lineId. Mode and
    // timeline are worked out from the lines that stay.
    live.erase(target);
    const bool timed = allLinesTimed(live);
    std::vector<PlannedLine> planned;
    for (const auto& l : live)
        planned.push_back(plannedOf(l));
    const auto timing = timed ? timingOfLines(live) : std::vector<booking::LineTiming>{};
    const auto next = occupancy_.timelineForNew(planned, std::nullopt, timed ? &timing : nullptr);
    return partyRewrite(appt, next, deviceId, false,
                        [&] { db_.appointmentServices().deleteWhere(db::Where("id = ?", {*lineId})); });
}

// Changes a line's service, its staff or both, keeping its guest, sort order and start offset. The
// staff stays as it is when none is sent.
std::vector<std::int64_t> AppointmentBook::replaceLine(const db::Appointment& appt, const JsonBody& request,
                                                          const std::string& deviceId) {
    const std::int64_t lineId = request.requiredId("lineId", kPartyLineRefused);
    const std::int64_t serviceId = request.requiredId("serviceId", kPartyLineRefused);
    const auto staffId = request.optionalId("staffId", kPartyLineRefused);
    auto live = db_.appointmentServices().select(db::Where("appointment_id = ? AND " + liveAppointmentLinesSql(), {appt.id}),
                                                 "ORDER BY sort_order, id");
    const auto target = std::find_if(live.begin(), live.end(), [&](const db::AppointmentService& l) { return l.id == lineId; });
    if (target == live.end())
        request.refuse("lineId", kPartyLineRefused);
    const std::int64_t newStaff = staffId.value_or(target->staffId);
    // Nothing would change, so nothing is written: the version stays the same, and the line keeps
    // its package and its duration override.
    if (serviceId == target->serviceId && newStaff == target->staffId)
        return {};
    // Edits the copy in memory, so that the new timeline is planned from the line as it will be
    // stored.
    target->serviceId = serviceId;
    target->staffId = newStaff;
    // The override is dropped even when only the staff changes. It has to go here as well as in
    // the write below, or the planned end would not fit the stored line.
    target->durationOverrideMin.reset();
    const bool timed = allLinesTimed(live);
    std::vector<PlannedLine> planned;
    for (const auto& l : live)
        planned.push_back(plannedOf(l));
    const auto timing = timed ? timingOfLines(live) : std::vector<booking::LineTiming>{};
    const auto next = occupancy_.timelineForNew(planned, std::nullopt, timed ? &timing : nullptr);
    return partyRewrite(appt, next, deviceId, true, [&] {
        db::AppointmentServicesCompanion change;
        change.serviceId = serviceId;
        change.staffId = newStaff;
        // The package link was made for the line as it was, so it is cleared with any replacement.
        change.customerPackageId = db::Value<std::int64_t>::null();
        change.durationOverrideMin = db::Value<std::int64_t>::null();
        db_.appointmentServices().update(change, db::Where("id = ?", {lineId}));
    });
}

} // namespace glimmerpad::network
