/*
 * Loads stored appointments together with everything shown beside them and turns the result into
 * JSON. Hydration first collects ids from the given rows, reads each related table in slices into
 * maps keyed by id, and only then assembles one result per row from those maps. The read order
 * matters: bookers come before guests, and both before alerts, because each step uses the
 * customers already loaded. Deposit advice is worked out separately, per online booking rather
 * than per appointment, and joined in by appointment id. The JSON step does no reading of its own,
 * so what hydration left empty comes out as null, false, an empty list or a missing key.
 */
#include "core/appointments/appointment_read_model.h"

#include "core/appointments/appointment_text.h"
#include "core/appointments/staff_occupancy.h"
#include "core/booking/deposit_refund_rules.h"
#include "core/database/app_database.h"
#include "core/database/ops/extra_times.h"
#include "core/database/tables/appointment_services_table.h"
#include "core/sales/ticket_json.h"

#include <algorithm>
#include <set>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

// SQLite binds at most a few thousand values per statement; long id lists are read in slices.
constexpr std::size_t kHydrationSlice = 500;

// Calls the callback once per slice with the ids and the matching placeholder text for an IN
// clause. With no ids it never calls back, so no statement with an empty IN list is built and
// callers need no check of their own.
template <class F>
void forHydrationSlices(const std::vector<std::int64_t>& ids, F&& each) {
    // With 1200 ids this gives slices of 500, 500 and 200; the min keeps the last slice from
    // running past the end.
    for (std::size_t from = 0; from < ids.size(); from += kHydrationSlice) {
        const std::vector<std::int64_t> slice(ids.begin() + static_cast<std::ptrdiff_t>(from),
                                              ids.begin() + static_cast<std::ptrdiff_t>(
                                                                std::min(ids.size(), from + kHydrationSlice)));
        each(slice, apptPlaceholders(slice.size()));
    }
}

// Besides dropping repeats, this returns the ids in ascending order. Without it, an id repeated in
// two different slices would be read twice and its rows collected twice.
std::vector<std::int64_t> distinctIds(const std::vector<std::int64_t>& ids) {
    const std::set<std::int64_t> set(ids.begin(), ids.end());
    return {set.begin(), set.end()};
}

// Both branches are wrapped in ordered_json because a string and nullptr share no common type for
// the conditional. The two helpers below follow the same pattern.
ordered_json nullableText(const std::optional<std::string>& v) {
    return v ? ordered_json(*v) : ordered_json(nullptr);
}

ordered_json nullableInt(const std::optional<std::int64_t>& v) {
    return v ? ordered_json(*v) : ordered_json(nullptr);
}

ordered_json nullableLocal(const std::optional<db::DateTime>& v) {
    return v ? ordered_json(apptLocalIso(*v)) : ordered_json(nullptr);
}

// What a line needs from its service row, held once per service id and copied into each line that
// uses it.
struct ServiceFacts {
    std::string name;
    std::int64_t baseMin = 45;
    std::optional<std::string> extraTimesJson;
    std::string priceType;
};

} // namespace

// One positive payment on one of an appointment's tickets is enough. A later negative payment row
// does not take the appointment out of the result, since rows are tested singly and not summed.
std::set<std::int64_t> appointmentsEverCreditedAtCheckout(db::AppDatabase& db, const std::vector<std::int64_t>& ids) {
    std::set<std::int64_t> out;
    forHydrationSlices(distinctIds(ids), [&](const std::vector<std::int64_t>& slice, const std::string& marks) {
        // The method is the first placeholder in the statement, so it must be bound before the ids
        // of the slice.
        std::vector<db::SqlValue> binds{std::string("online_deposit")};
        binds.insert(binds.end(), slice.begin(), slice.end());
        for (const auto& row : db.select("SELECT DISTINCT t.appointment_id AS id FROM payments p JOIN tickets t ON t.id "
                                         "= p.ticket_id WHERE p.method = ? AND p.amount > 0 AND t.appointment_id IN " +
                                             marks,
                                         binds))
            out.insert(apptInt(row[0]));
    });
    return out;
}

// Runs the batched query with a single id, so both forms follow the same rule; a non-empty set can
// only mean this id matched.
bool depositEverCreditedAtCheckout(db::AppDatabase& db, std::int64_t appointmentId) {
    return !appointmentsEverCreditedAtCheckout(db, {appointmentId}).empty();
}

// Works in three steps: pick the rows with a deposit status, gather credit and refund facts for
// the bookings that might be refunded, then judge each row. A row without a deposit status gets no
// entry at all, which differs from an entry whose flags are false.
std::map<std::int64_t, DepositAdvice> loadAppointmentDepositAdvice(db::AppDatabase& db,
                                                                   const std::vector<db::Appointment>& rows,
                                                                   const AppointmentServices& services) {
    std::map<std::int64_t, DepositAdvice> out;
    // Holds pointers into the caller's rows, which stay unchanged for the whole call.
    std::vector<const db::Appointment*> withDeposit;
    for (const auto& a : rows)
        if (a.depositStatus)
            withDeposit.push_back(&a);
    if (withDeposit.empty())
        return out;

    // The facts of a booking cover every appointment of that online booking.
    std::vector<std::string> offeredBookings;
    // Each booking id is taken once, however many of its appointments are in the rows. The id is
    // dereferenced only after the offer check has accepted the row, so that check must refuse a
    // row that has no booking id.
    for (const auto* a : withDeposit)
        if (booking::keptDepositRefundOffered(a->cloudBookingId, a->depositAmountCents, a->depositStatus, a->status) &&
            std::find(offeredBookings.begin(), offeredBookings.end(), *a->cloudBookingId) == offeredBookings.end())
            offeredBookings.push_back(*a->cloudBookingId);
    std::map<std::string, std::vector<std::int64_t>> appointmentsOfBooking;
    std::vector<std::int64_t> factIds;
    // Skipped when no refund is on offer, which saves the reads and avoids an empty IN list. The
    // query may also return appointments that are not among the given rows; their facts count too.
    if (!offeredBookings.empty()) {
        std::vector<db::SqlValue> binds(offeredBookings.begin(), offeredBookings.end());
        for (const auto& row : db.select("SELECT id, cloud_booking_id FROM appointments WHERE cloud_booking_id IN " +
                                             apptPlaceholders(offeredBookings.size()),
                                         binds)) {
            appointmentsOfBooking[std::get<std::string>(row[1])].push_back(apptInt(row[0]));
            factIds.push_back(apptInt(row[0]));
        }
    }
    std::set<std::int64_t> credited, refunding;
    if (!factIds.empty()) {
        // A supplied creditedAtCheckout replaces the local payment query entirely; the two results
        // are not merged.
        credited = services.creditedAtCheckout ? services.creditedAtCheckout(db, factIds)
                                               : appointmentsEverCreditedAtCheckout(db, factIds);
        // Without this callback the set stays empty, so no refund counts as pending below.
        if (services.depositRefundsUnderWay)
            refunding = services.depositRefundsUnderWay(db, factIds);
    }

    for (const auto* a : withDeposit) {
        DepositAdvice advice;
        // The same check as in the gathering loop, with the same arguments, so a row that passes
        // here had its booking's facts read above.
        if (booking::keptDepositRefundOffered(a->cloudBookingId, a->depositAmountCents, a->depositStatus, a->status)) {
            booking::DepositFactSet facts;
            // Facts are joined with OR across the booking. If appointments 7 and 8 share a booking
            // and only 8 was credited at checkout, the advice for 7 is also judged as credited.
            for (const std::int64_t id : appointmentsOfBooking[*a->cloudBookingId]) {
                facts.creditedAtCheckout |= credited.count(id) > 0;
                facts.refundPending |= refunding.count(id) > 0;
            }
            // A refund is possible only when the rules return no refusal for the combined facts.
            advice.canRefund = !booking::depositRefundRefusal(facts);
        }
        // Independent of canRefund: it needs an amount, a deposit that is held or captured, and a
        // visit that is still scheduled or checked in. A cancelled visit therefore never sets it.
        advice.needsDecision = a->depositAmountCents && (*a->depositStatus == "held" || *a->depositStatus == "captured") &&
                               (a->status == "scheduled" || a->status == "checked_in");
        const std::string& s = *a->depositStatus;
        // The kept amount is given only for a refund from 1 cent up to the full deposit. A deposit
        // of 5000 with 2000 refunded keeps 3000, and a full refund of 5000 keeps 0, which is still
        // a value. A missing, zero or larger refund leaves the field empty.
        if ((s == "refunding" || s == "refunded" || s == "refunded_externally") && a->depositAmountCents &&
            a->depositRefundCents && *a->depositRefundCents >= 1 && *a->depositRefundCents <= *a->depositAmountCents)
            advice.keptAfterRefundCents = *a->depositAmountCents - *a->depositRefundCents;
        out[a->id] = advice;
    }
    return out;
}

std::vector<HydratedAppointment> hydrateAppointments(db::AppDatabase& db, const std::vector<db::Appointment>& rows,
                                                     const AppointmentServices& services) {
    std::vector<HydratedAppointment> out;
    if (rows.empty())
        return out;
    std::vector<std::int64_t> ids, bookers;
    for (const auto& a : rows) {
        ids.push_back(a.id);
        bookers.push_back(a.customerId);
    }
    // From here on ids serves only the queries. The results are built from rows, so the caller's
    // order and any repeated row survive.
    ids = distinctIds(ids);

    // Lines of the appointments, removed guests' lines left out.
    std::vector<db::AppointmentService> lines;
    forHydrationSlices(ids, [&](const std::vector<std::int64_t>& slice, const std::string& marks) {
        for (auto& line : db.appointmentServices().select(
                 db::Where("appointment_id IN " + marks + " AND " + liveAppointmentLinesSql(), apptBinds(slice))))
            lines.push_back(std::move(line));
    });
    // Collected from the live lines only, so services and staff used solely by filtered lines are
    // not read.
    std::vector<std::int64_t> serviceIds, staffIds;
    for (const auto& l : lines) {
        serviceIds.push_back(l.serviceId);
        staffIds.push_back(l.staffId);
    }

    // Shared by bookers and guests. A customer whose row is gone has no entry, and later lookups
    // must allow for that.
    std::map<std::int64_t, BookerRow> customers;
    // Called twice, first for bookers and then for guests not yet loaded; both calls add to the
    // same map.
    const auto readCustomers = [&](const std::vector<std::int64_t>& wanted) {
        forHydrationSlices(distinctIds(wanted), [&](const std::vector<std::int64_t>& slice, const std::string& marks) {
            for (const auto& row : db.select("SELECT id, name, phone, is_guest, tags FROM customers WHERE id IN " + marks,
                                             apptBinds(slice))) {
                BookerRow c;
                c.id = apptInt(row[0]);
                // A null name becomes an empty string, while a null phone stays empty as an
                // optional and ends up as JSON null.
                c.name = apptOptionalText(row[1]).value_or(std::string());
                c.phone = apptOptionalText(row[2]);
                c.isGuest = apptInt(row[3]) != 0;
                c.tags = decodeTags(apptOptionalText(row[4]));
                customers[c.id] = std::move(c);
            }
        });
    };
    readCustomers(bookers);

    std::map<std::int64_t, ServiceFacts> serviceFacts;
    forHydrationSlices(distinctIds(serviceIds), [&](const std::vector<std::int64_t>& slice, const std::string& marks) {
        for (const auto& row : db.select("SELECT id, name, estimated_minutes, duration_minutes, extra_times_json, "
                                         "price_type FROM services WHERE id IN " +
                                             marks,
                                         apptBinds(slice))) {
            ServiceFacts s;
            s.name = apptOptionalText(row[1]).value_or(std::string());
            // The arguments go in the opposite order to the columns: duration_minutes is column 3
            // and is passed first, estimated_minutes is column 2 and is passed second.
            s.baseMin = db::resolveBaseDur(apptInt(row[3]), apptInt(row[2]));
            s.extraTimesJson = apptOptionalText(row[4]);
            s.priceType = apptOptionalText(row[5]).value_or(std::string());
            serviceFacts[apptInt(row[0])] = std::move(s);
        }
    });
    std::map<std::int64_t, std::string> staffNames;
    forHydrationSlices(distinctIds(staffIds), [&](const std::vector<std::int64_t>& slice, const std::string& marks) {
        for (const auto& row : db.select("SELECT id, name FROM staff WHERE id IN " + marks, apptBinds(slice)))
            staffNames[apptInt(row[0])] = apptOptionalText(row[1]).value_or(std::string());
    });

    std::map<std::int64_t, std::vector<HydratedLine>> linesOf;
    for (const auto& l : lines) {
        const auto service = serviceFacts.find(l.serviceId);
        // A line whose service row no longer exists is left out of the result altogether, unlike a
        // line with missing staff, which is kept.
        if (service == serviceFacts.end())
            continue;
        HydratedLine h;
        h.id = l.id;
        h.serviceId = l.serviceId;
        h.serviceName = service->second.name;
        h.serviceBaseMin = service->second.baseMin;
        h.extraTimesJson = service->second.extraTimesJson;
        h.priceType = service->second.priceType;
        // The staff id is copied only together with the name, so a line shows both or neither,
        // even though the stored line still holds an id.
        if (const auto staff = staffNames.find(l.staffId); staff != staffNames.end()) {
            h.staffId = l.staffId;
            h.staffName = staff->second;
        }
        h.sortOrder = l.sortOrder;
        h.guestIndex = l.guestIndex;
        h.startOffsetMin = l.startOffsetMin;
        h.durationOverrideMin = l.durationOverrideMin;
        h.customerPackageId = l.customerPackageId;
        linesOf[l.appointmentId].push_back(std::move(h));
    }

    // Guests, removed ones included: they still count for the next guest index.
    struct GuestRow {
        std::int64_t guestIndex, customerId;
        bool active;
    };
    // An appointment id falls in exactly one slice, so the query's ordering by guest_index carries
    // over to each list here.
    std::map<std::int64_t, std::vector<GuestRow>> guestRowsOf;
    std::vector<std::int64_t> guestCustomers;
    forHydrationSlices(ids, [&](const std::vector<std::int64_t>& slice, const std::string& marks) {
        for (const auto& row : db.select("SELECT appointment_id, guest_index, customer_id, removed_at IS NULL AS active "
                                         "FROM appointment_guests WHERE appointment_id IN " +
                                             marks + " ORDER BY guest_index",
                                         apptBinds(slice))) {
            const GuestRow g{apptInt(row[1]), apptInt(row[2]), apptInt(row[3]) != 0};
            guestRowsOf[apptInt(row[0])].push_back(g);
            // Removed guests are left out because only their index is used later. Customers
            // already read as bookers are skipped, and repeats are dropped inside readCustomers.
            if (g.active && !customers.count(g.customerId))
                guestCustomers.push_back(g.customerId);
        }
    });
    readCustomers(guestCustomers);

    // Covers bookers and active guests in a single lookup, which is why it has to wait until both
    // customer reads are done.
    std::vector<std::int64_t> alertIds;
    for (const auto& [id, c] : customers)
        alertIds.push_back(id);
    const auto alerts = loadCustomerAlerts(db, alertIds);

    std::map<std::int64_t, std::vector<std::int64_t>> resourcesOf;
    forHydrationSlices(ids, [&](const std::vector<std::int64_t>& slice, const std::string& marks) {
        for (const auto& row : db.select("SELECT appointment_id, resource_id FROM appointment_resources WHERE "
                                         "appointment_id IN " +
                                             marks,
                                         apptBinds(slice))) {
            auto& list = resourcesOf[apptInt(row[0])];
            const std::int64_t resource = apptInt(row[1]);
            // Keeps each resource once per appointment, in the order first read.
            if (std::find(list.begin(), list.end(), resource) == list.end())
                list.push_back(resource);
        }
    });

    // Without the callback the map is empty, and both reschedule fields of each result stay empty.
    const auto reschedules = services.rescheduleRequestsOf ? services.rescheduleRequestsOf(db, rows)
                                                           : std::map<std::int64_t, RescheduleRequestPair>{};
    const auto advice = loadAppointmentDepositAdvice(db, rows, services);

    out.reserve(rows.size());
    // Lookups copy from the maps instead of moving out of them, so a row given twice is filled
    // completely both times.
    for (const auto& a : rows) {
        HydratedAppointment h;
        h.appt = a;
        if (const auto c = customers.find(a.customerId); c != customers.end()) {
            h.customer = c->second;
            h.customerTags = c->second.tags;
        }
        h.customerHasAlert = alerts.count(a.customerId) > 0;
        if (const auto d = advice.find(a.id); d != advice.end())
            h.depositAdvice = d->second;
        std::int64_t largest = 0;
        for (const auto& g : guestRowsOf[a.id]) {
            // The maximum is taken before the active check so that removed guests count. With
            // guest 1 active and guest 2 removed, the next index is 3, and number 2 is not given
            // out again.
            largest = std::max(largest, g.guestIndex);
            if (!g.active)
                continue;
            HydratedGuest guest;
            guest.guestIndex = g.guestIndex;
            guest.customerId = g.customerId;
            // A guest whose customer row is gone stays in the party with an empty name, so the
            // party size does not change.
            if (const auto c = customers.find(g.customerId); c != customers.end()) {
                guest.customerName = c->second.name;
                guest.customerTags = c->second.tags;
                guest.isGuest = c->second.isGuest;
            }
            guest.hasAlert = alerts.count(g.customerId) > 0;
            h.guests.push_back(std::move(guest));
        }
        h.nextGuestIndex = guestRowsOf[a.id].empty() ? 1 : largest + 1;
        if (const auto r = reschedules.find(a.id); r != reschedules.end()) {
            h.lastReschedule = r->second.last;
            h.pendingReschedule = r->second.pending;
        }
        // Indexing the map yields an empty list for an appointment without resources or lines, so
        // no separate check is needed.
        h.resourceIds = resourcesOf[a.id];
        h.services = linesOf[a.id];
        out.push_back(std::move(h));
    }
    return out;
}

// Keys appear in the order they are set, because ordered_json keeps insertion order.
ordered_json appointmentToJson(const HydratedAppointment& h) {
    const db::Appointment& a = h.appt;
    ordered_json o = ordered_json::object();
    o["id"] = a.id;
    o["customerId"] = a.customerId;
    // The name stored on the appointment wins over the customer's own. The nested customer object
    // below still carries the name from the customer row, so the two can differ.
    if (a.bookedName)
        o["customerName"] = *a.bookedName;
    else
        o["customerName"] = h.customer ? ordered_json(h.customer->name) : ordered_json(nullptr);
    o["customerPhone"] = h.customer ? nullableText(h.customer->phone) : ordered_json(nullptr);
    o["customerIsGuest"] = h.customer && h.customer->isGuest;
    o["customerTags"] = h.customerTags;
    o["customerHasAlert"] = h.customerHasAlert;
    if (h.customer)
        o["customer"] = {{"id", h.customer->id}, {"name", h.customer->name}, {"phone", nullableText(h.customer->phone)}};
    else
        o["customer"] = nullptr;
    o["scheduledAt"] = apptLocalIso(a.scheduledAt);
    o["endAt"] = nullableLocal(a.endAt);
    o["overrideMinutes"] = nullableInt(a.overrideMinutes);
    o["checkedInAt"] = nullableLocal(a.checkedInAt);
    o["status"] = a.status;
    o["notes"] = nullableText(a.notes);
    o["cancelReason"] = nullableText(a.cancelReason);
    o["reminderSent"] = a.reminderSent;
    // A missing device id is sent as an empty string, not as null like the other optional fields.
    o["deviceId"] = a.deviceId.value_or(std::string());
    o["seriesId"] = nullableInt(a.seriesId);
    o["occurrenceIndex"] = nullableInt(a.occurrenceIndex);
    o["cloudBookingId"] = nullableText(a.cloudBookingId);
    o["depositAmountCents"] = nullableInt(a.depositAmountCents);
    o["depositTotalCents"] = nullableInt(a.depositTotalCents);
    o["depositStatus"] = nullableText(a.depositStatus);
    o["depositRefundCents"] = nullableInt(a.depositRefundCents);
    // Both flags are present even without advice, and are then false.
    o["needsDepositDecision"] = h.depositAdvice && h.depositAdvice->needsDecision;
    o["canRefundDeposit"] = h.depositAdvice && h.depositAdvice->canRefund;
    // Unlike the nullable fields, this key is omitted when there is no kept amount; a kept amount
    // of 0 is still written.
    if (h.depositAdvice && h.depositAdvice->keptAfterRefundCents)
        o["depositKeptAfterRefundCents"] = *h.depositAdvice->keptAfterRefundCents;

    // Sorts pointers so that the const input stays untouched and no line is copied. The stable
    // sort leaves lines with equal sortOrder in the order they were read.
    std::vector<const HydratedLine*> lines;
    for (const auto& l : h.services)
        lines.push_back(&l);
    std::stable_sort(lines.begin(), lines.end(),
                     [](const HydratedLine* x, const HydratedLine* y) { return x->sortOrder < y->sortOrder; });
    ordered_json services = ordered_json::array();
    for (const HydratedLine* l : lines) {
        ordered_json line = ordered_json::object();
        line["id"] = l->id;
        line["serviceId"] = l->serviceId;
        line["serviceName"] = l->serviceName;
        line["staffId"] = nullableInt(l->staffId);
        line["staffName"] = nullableText(l->staffName);
        // With a base of 45 and an override of 60 this is 60; without an override it is 45. The
        // override and the base are also sent separately, so a reader can tell which one applied.
        line["durationMin"] = l->durationOverrideMin.value_or(l->serviceBaseMin);
        line["startOffsetMin"] = nullableInt(l->startOffsetMin);
        line["durationOverrideMin"] = nullableInt(l->durationOverrideMin);
        line["serviceBaseMin"] = l->serviceBaseMin;
        line["sortOrder"] = l->sortOrder;
        line["guestIndex"] = l->guestIndex;
        line["extraTimesJson"] = nullableText(l->extraTimesJson);
        line["customerPackageId"] = nullableInt(l->customerPackageId);
        line["priceType"] = l->priceType;
        services.push_back(std::move(line));
    }
    o["services"] = std::move(services);
    o["resourceIds"] = h.resourceIds;
    ordered_json guests = ordered_json::array();
    for (const auto& g : h.guests) {
        ordered_json guest = ordered_json::object();
        guest["guestIndex"] = g.guestIndex;
        guest["customerId"] = g.customerId;
        guest["customerName"] = g.customerName;
        guest["isGuest"] = g.isGuest;
        guest["customerTags"] = g.customerTags;
        guest["hasAlert"] = g.hasAlert;
        guests.push_back(std::move(guest));
    }
    o["guests"] = std::move(guests);
    // The booker is not in the guests list, hence the extra one: two active guests make a party of
    // three.
    o["partySize"] = static_cast<std::int64_t>(h.guests.size()) + 1;
    o["nextGuestIndex"] = h.nextGuestIndex;
    // Requested times are written in UTC form, while scheduledAt and endAt above use the local
    // form, so the strings cannot be compared directly. The three keys are present in either case.
    if (h.pendingReschedule) {
        o["pendingRescheduleRequestId"] = h.pendingReschedule->id;
        o["pendingRescheduleStart"] = apptUtcIso(h.pendingReschedule->requestedStart);
        o["pendingRescheduleEnd"] = apptUtcIso(h.pendingReschedule->requestedEnd);
    } else {
        o["pendingRescheduleRequestId"] = nullptr;
        o["pendingRescheduleStart"] = nullptr;
        o["pendingRescheduleEnd"] = nullptr;
    }
    if (h.lastReschedule)
        o["lastRescheduleRequest"] = {{"id", h.lastReschedule->id},
                                      {"status", h.lastReschedule->status},
                                      {"requestedStart", apptUtcIso(h.lastReschedule->requestedStart)},
                                      {"requestedEnd", apptUtcIso(h.lastReschedule->requestedEnd)}};
    else
        o["lastRescheduleRequest"] = nullptr;
    return o;
}

ordered_json appointmentJsonById(db::AppDatabase& db, std::int64_t appointmentId, const AppointmentServices& services) {
    const auto row = db.appointments().selectOne(db::Where("id = ?", {appointmentId}));
    if (!row)
        return nullptr;
    // Hydration returns one result per given row, so front() has an element here.
    return appointmentToJson(hydrateAppointments(db, {*row}, services).front());
}

} // namespace glimmerpad::network
