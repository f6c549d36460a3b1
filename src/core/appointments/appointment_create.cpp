// Booking: one appointment (a single booking, or a party whose booker and guests each get their own
// services) and a repeating series of single-guest appointments.

#include "core/appointments/appointment_body.h"
#include "core/appointments/appointment_booking_routes.h"
#include "core/appointments/appointment_text.h"
#include "core/appointments/resource_bookings.h"
#include "core/booking/booking_caps.h"
#include "core/booking/recurrence.h"
#include "core/database/app_database.h"
#include "core/database/ops/party_placeholders.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/appointment_resources_table.h"
#include "core/database/tables/recurring_appointment_series_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/utils/contact_normalize.h"

#include <set>
#include <variant>

namespace glimmerpad::network {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Bounds the lines of the whole booking, all guests together. The refusal text in create spells
// out the same number, so the two have to change together.
constexpr std::size_t kMaxCreateServices = 50;
// A series written in one request; a year of weekly dates and then some. The same bound holds for a
// series that runs to an end date.
constexpr std::int64_t kMaxSeriesOccurrences = booking::kMaxRecurrenceDates;

// One line of the booking. createRecurring fills it by position in a braced list, so the order of
// the fields matters there; create fills it in two passes, guestIndex first and the ids
// afterwards. A guestIndex of 0 stands for the booker.
struct CreateServiceEntry {
    std::int64_t serviceId = 0;
    std::int64_t staffId = 0;
    std::int64_t guestIndex = 0;
    std::optional<std::int64_t> customerPackageId;
};

// One guest besides the booker, in one of three shapes: an id alone for an existing customer, a
// name with or without a phone for a newcomer, or neither id, name nor phone for a placeholder.
// readCreateGuests lets no other mix through, and create relies on that when it picks or makes the
// customer row.
struct CreateGuestEntry {
    std::int64_t guestIndex = 0;
    std::optional<std::int64_t> customerId;
    std::string name;               // trimmed; empty for an existing customer or a placeholder
    std::optional<std::string> phone; // normalised
};

// For guest faults that only show against the database, inside the transaction of create. Faults
// in the body itself go through refuse on the entry, under the same code.
[[noreturn]] void refuseGuests() {
    throw AppointmentRefusal(400, "invalid_guests");
}

constexpr std::string_view kCreateGuestsRefused = "invalid_guests";

// Gives the guests in the order of the body. Without a "guests" member the result is empty and the
// booking is for the booker alone. The indexes need not be consecutive: guests 1 and 5 are a valid
// party.
std::vector<CreateGuestEntry> readCreateGuests(const JsonBody& body) {
    std::vector<CreateGuestEntry> out;
    const auto list = body.optionalArray("guests", kCreateGuestsRefused);
    if (!list)
        return out;
    std::set<std::int64_t> seen;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const JsonBody entry = list->object(i, kCreateGuestsRefused);
        const std::int64_t index = entry.requiredInt("guestIndex", kCreateGuestsRefused);
        // 0 is kept for the booker, so guests start at 1. The insert both records the index and
        // reports a repeat: with 1, 2, 2 the third entry is refused.
        if (index < 1 || index > 1000 || !seen.insert(index).second)
            entry.refuse("guestIndex", kCreateGuestsRefused);
        CreateGuestEntry guest;
        guest.guestIndex = index;
        guest.customerId = entry.optionalId("customerId", kCreateGuestsRefused);
        guest.name = QString::fromStdString(entry.optionalText("name", kCreateGuestsRefused).value_or(std::string()))
                         .trimmed()
                         .toStdString();
        // A phone that normalizePhone can't turn into digits is dropped, not refused. An entry
        // with such a phone and no name then counts as a placeholder, since the shapes below are
        // judged on what is left.
        if (const auto phone = entry.optionalText("phone", kCreateGuestsRefused))
            if (const auto digits = utils::normalizePhone(QString::fromStdString(*phone)))
                guest.phone = digits->toStdString();
        // The three shapes exclude each other. Customer 7 with a name as well fits none and is
        // refused, as is a usable phone without a name or id. A name of blanks was trimmed to
        // empty above, so it doesn't spoil an existing customer.
        const bool existing = guest.customerId && guest.name.empty() && !guest.phone;
        const bool newcomer = !guest.customerId && !guest.name.empty();
        const bool placeholder = !guest.customerId && guest.name.empty() && !guest.phone;
        if (!existing && !newcomer && !placeholder)
            list->refuse(i, kCreateGuestsRefused);
        out.push_back(std::move(guest));
    }
    return out;
}

} // namespace

// Reads and checks the body first, works out the timeline, then does the database checks and the
// inserts in one transaction. A staff conflict refuses the booking, while a full resource only
// leaves that resource out and is named in the reply.
HttpResponse AppointmentBookingRoutes::create(HttpRequest& q) {
    const std::string device = apptDeviceId(q);
    const JsonBody body = JsonBody::parseObject(q.body);
    const auto servicesList = body.optionalArray("services");
    if (!servicesList || servicesList->empty())
        body.refuse("services", "services must not be empty");
    if (servicesList->size() > kMaxCreateServices)
        body.refuse("services", "services must not exceed 50 items");
    const std::size_t count = servicesList->size();
    // Read against the number of services because the inserts below index it with the same i as
    // the entries. It stays empty when the client sends no timing.
    const auto timing = readNewLineTiming(body, "timing", count);

    const std::vector<CreateGuestEntry> guests = readCreateGuests(body);
    // The booker is in the party from the start, so index 0 is valid without a guest entry and
    // must have a service like the others.
    std::set<std::int64_t> known{0};
    for (const auto& g : guests)
        known.insert(g.guestIndex);
    std::vector<CreateServiceEntry> entries;
    std::vector<std::int64_t> guestIndexes;
    std::set<std::int64_t> served;
    // This pass reads only the guest indexes; the ids wait for a second pass. A fault in the
    // make-up of the party is therefore answered before a missing service or staff id.
    for (std::size_t i = 0; i < count; ++i) {
        const JsonBody entry = servicesList->object(i);
        CreateServiceEntry e;
        e.guestIndex = entry.optionalInt("guestIndex", kCreateGuestsRefused).value_or(0);
        // Lines must be grouped by guest in rising order: 0, 0, 1, 2 passes, while 0, 1, 0 is
        // refused at its third line. An index that no guest entry declared is refused too.
        if (!known.count(e.guestIndex) || (!guestIndexes.empty() && e.guestIndex < guestIndexes.back()))
            entry.refuse("guestIndex", kCreateGuestsRefused);
        guestIndexes.push_back(e.guestIndex);
        served.insert(e.guestIndex);
        entries.push_back(e);
    }
    // Unknown indexes were refused above, so served can only lack members of known. With guests 1
    // and 2 and lines for 0 and 1, {0, 1} differs from {0, 1, 2} and guest 2 is the one left out.
    if (served != known)
        body.refuse("services", kCreateGuestsRefused); // someone of the party without a service
    if (const auto code = booking::servicesPerGuestRefusal(guestIndexes))
        throw AppointmentRefusal(400, *code);

    for (std::size_t i = 0; i < count; ++i) {
        const JsonBody entry = servicesList->object(i);
        entries[i].serviceId = entry.requiredId("serviceId");
        entries[i].staffId = entry.requiredId("staffId");
        entries[i].customerPackageId = entry.optionalId("customerPackageId");
    }
    const std::int64_t customerId = body.requiredId("customerId");
    const auto notes = body.optionalText("notes");
    const bool ignoreStaffConflict = body.optionalBool("ignoreStaffConflict").value_or(false);
    const auto parsedStart = parseApptDateTime(body.requiredText("scheduledAt"));
    if (!parsedStart)
        body.refuse("scheduledAt");
    const db::DateTime start = apptInstant(*parsedStart);
    // An absent list and an empty one differ: absent means the resources the services require,
    // empty means none at all. Repeated ids collapse onto the first, so 4, 2, 4 becomes 4, 2.
    std::optional<std::vector<std::int64_t>> askedResources;
    if (const auto list = body.optionalArray("resourceIds")) {
        askedResources.emplace();
        for (std::size_t i = 0; i < list->size(); ++i)
            if (const std::int64_t id = list->id(i);
                std::find(askedResources->begin(), askedResources->end(), id) == askedResources->end())
                askedResources->push_back(id);
    }

    std::vector<PlannedLine> planned;
    // The position i goes in as the line's place and is stored below as its sortOrder, so the
    // planned timeline and the saved lines share one order.
    for (std::size_t i = 0; i < count; ++i)
        planned.push_back({entries[i].guestIndex, entries[i].serviceId, static_cast<std::int64_t>(i), entries[i].staffId});
    // One timeline serves the shape check, the end time and the staff conflict check, so all three
    // judge the same plan. The null pointer says that the client gave no timing of its own.
    const booking::ServiceTimeline timeline =
        occupancy_.timelineForNew(planned, std::nullopt, timing ? &*timing : nullptr);
    if (timeline.needsStaffOverlapCheck())
        if (const auto problem = booking::checkExplicitTimeline(timeline))
            throw AppointmentRefusal(400, booking::timingProblemCode(*problem));
    // The end follows from the timeline and is not read from the body: a 10:00 start with a total
    // of 90 minutes ends at 11:30. The resource holds use the same end.
    const db::DateTime end = plusMinutes(start, timeline.totalMin);
    const bool allow = allowDuringProcessing();
    // Each staff member is listed once, in order of first appearance, so someone with several
    // lines is checked a single time. That order also decides whose conflicts are reported.
    std::vector<std::int64_t> staffIds;
    for (const auto& e : entries)
        if (std::find(staffIds.begin(), staffIds.end(), e.staffId) == staffIds.end())
            staffIds.push_back(e.staffId);

    // Lives outside the transaction because the lambda fills it and the reply needs it afterwards.
    std::vector<std::int64_t> unbooked;
    // The lambda hands back either the new appointment id or a finished refusal. The refusal is
    // returned before the first insert, so leaving by a plain return has nothing to undo; keep any
    // new check of that kind above the inserts.
    const auto created = db_.transaction([&]() -> std::variant<std::int64_t, HttpResponse> {
        // Starting from the booker's id keeps the booker from also being a guest. With customer 7
        // as booker, a guest with id 7 is refused, and so is an existing customer named for two
        // guests.
        std::set<std::int64_t> taken{customerId};
        for (const auto& g : guests)
            if (g.customerId && (!taken.insert(*g.customerId).second || !isLiveCustomer(*g.customerId)))
                refuseGuests();
        // The flag skips the staff check only; resources are still weighed below. The first staff
        // member with conflicts ends the check, so the 409 lists that person's conflicts and not
        // those of later staff.
        if (!ignoreStaffConflict) {
            for (const std::int64_t staffId : staffIds) {
                ordered_json conflicts = occupancy_.conflictsFor(allow, staffId, start, timeline);
                if (!conflicts.empty())
                    return HttpResponse::json(409, ordered_json{{"error", "staff_conflict"}, {"conflicts", std::move(conflicts)}});
            }
        }
        std::vector<std::int64_t> serviceIds;
        for (const auto& e : entries)
            serviceIds.push_back(e.serviceId);
        const std::vector<std::int64_t> requested =
            askedResources ? *askedResources : resourcesRequiredByServices(db_, serviceIds);
        std::vector<std::int64_t> booked = requested;
        if (!requested.empty()) {
            // Resources that are full between start and end are taken out of booked and the rest
            // are still held. If 4 and 2 are requested and 4 is full, 2 is booked and 4 ends up in
            // unbooked.
            const auto full = booking::checkResourceConflict(liveResourceBookingsOverlapping(db_, start, end),
                                                             start.msSinceEpoch(), end.msSinceEpoch(), requested,
                                                             resourceCapacities(db_, requested));
            unbooked = full.resourceIds;
            std::erase_if(booked, [&](std::int64_t id) {
                return std::find(unbooked.begin(), unbooked.end(), id) != unbooked.end();
            });
        }

        auto row = db::AppointmentsCompanion::insert(customerId, start, "scheduled");
        row.notes = db::Value<std::string>(notes);
        row.deviceId = device;
        row.endAt = end;
        row.customerNotify = true;
        const std::int64_t id = db_.appointments().insert(row);
        for (std::size_t i = 0; i < count; ++i) {
            auto line = db::AppointmentServicesCompanion::insert(id, entries[i].serviceId, entries[i].staffId);
            line.customerPackageId = db::Value<std::int64_t>(entries[i].customerPackageId);
            line.sortOrder = static_cast<std::int64_t>(i);
            // Offsets and duration overrides are written only when the client sent a timing;
            // otherwise these columns are left unset on the line.
            if (timing) {
                line.startOffsetMin = (*timing)[i].startOffsetMin;
                line.durationOverrideMin = db::Value<std::int64_t>((*timing)[i].durationOverrideMin);
            }
            line.guestIndex = entries[i].guestIndex;
            db_.appointmentServices().insert(line);
        }
        // A guest is always stored through a customer row, so newcomers and placeholders get one
        // here, in the same transaction as the appointment that refers to it.
        for (const auto& g : guests) {
            std::int64_t guestCustomer = g.customerId.value_or(0);
            if (!g.customerId) {
                db::CustomerRowOptions options;
                options.deviceId = device;
                options.phone = g.phone;
                // Only a guest without a name is marked this way. The name must then be made from
                // the guest index, as the next call does.
                options.isGuest = g.name.empty();
                guestCustomer = db::createCustomerRow(db_, g.name.empty() ? db::placeholderGuestName(g.guestIndex) : g.name,
                                                      options);
            }
            db_.appointmentGuests().insert(db::AppointmentGuestsCompanion::insert(id, g.guestIndex, guestCustomer));
        }
        // A hold spans the whole appointment and not just the line whose service needs the
        // resource.
        for (const std::int64_t resource : booked) {
            auto hold = db::AppointmentResourcesCompanion::insert(id, resource, start, end);
            hold.deviceId = device;
            db_.appointmentResources().insert(hold);
        }
        return id;
    });
    if (const auto* refused = std::get_if<HttpResponse>(&created))
        return *refused;
    return appointmentReply(std::get<std::int64_t>(created), unbooked, std::nullopt, 201);
}

// Writes the series row and one appointment for each date. Unlike create, it doesn't refuse on a
// staff or resource conflict: the date is booked anyway and flagged in the reply.
HttpResponse AppointmentBookingRoutes::createRecurring(HttpRequest& q) {
    const JsonBody body = JsonBody::parseObject(q.body);
    constexpr std::string_view partyUnsupported = "recurring_party_unsupported";
    if (body.has("guests"))
        body.refuse("guests", partyUnsupported);
    // An explicit guestIndex of 0 is accepted, as it means the one customer. Entries that aren't
    // objects are passed over here and left to the full reading of the list below.
    if (const auto list = body.optionalArray("services"))
        for (std::size_t i = 0; i < list->size(); ++i)
            if (list->json().at(i).is_object()) {
                const JsonBody entry = list->object(i);
                if (entry.optionalInt("guestIndex", partyUnsupported).value_or(0) != 0)
                    entry.refuse("guestIndex", partyUnsupported);
            }

    const std::string device = apptDeviceId(q, "");
    const std::int64_t customerId = body.requiredId("customerId");
    const auto parsedStart = parseApptDateTime(body.requiredText("scheduledAt"));
    if (!parsedStart)
        body.refuse("scheduledAt");
    const auto rule = booking::recurrenceFromName(body.requiredText("recurrence"));
    if (!rule)
        body.refuse("recurrence");
    const std::int64_t occurrences = body.optionalInt("occurrences").value_or(1);
    std::optional<QDateTime> endDate;
    if (const auto text = body.optionalText("endDate")) {
        endDate = parseApptDateTime(*text);
        if (!endDate)
            body.refuse("endDate");
    }
    // The count matters only without an end date, so neither bound is applied to it when endDate
    // is given. The upper bound also comes before the narrowing to int in expandRecurrence.
    if (!endDate && occurrences < 0)
        body.refuse("occurrences", "invalid_occurrences");
    if (!endDate && occurrences > kMaxSeriesOccurrences)
        body.refuse("occurrences", "too_many_occurrences");
    const JsonList servicesList = body.requiredArray("services");
    // All lines belong to index 0, so the cap for a single guest covers the whole list.
    if (static_cast<std::int64_t>(servicesList.size()) > booking::kMaxServicesSingleGuest)
        throw AppointmentRefusal(400, "too_many_services_per_guest");
    std::vector<CreateServiceEntry> entries;
    for (std::size_t i = 0; i < servicesList.size(); ++i) {
        const JsonBody entry = servicesList.object(i);
        // A braced list is evaluated from left to right, so a missing serviceId is answered before
        // a missing staffId.
        entries.push_back({entry.requiredId("serviceId"), entry.requiredId("staffId"), 0,
                           entry.optionalId("customerPackageId")});
    }
    const auto notes = body.optionalText("notes");
    // Only the local calendar date of the end counts, not its time of day. An end of 23:30 UTC is
    // already the next day in a zone one hour ahead.
    const std::vector<QDateTime> dates =
        endDate ? booking::expandRecurrenceUntil(endDate->toLocalTime().date(), *parsedStart, *rule)
                : booking::expandRecurrence(*parsedStart, static_cast<int>(occurrences), *rule);
    const auto timing = readNewLineTiming(body, "timing", entries.size());
    std::vector<PlannedLine> planned;
    for (std::size_t i = 0; i < entries.size(); ++i)
        planned.push_back({0, entries[i].serviceId, static_cast<std::int64_t>(i), entries[i].staffId});
    // The timeline is laid out without a start time, so a single one, checked once, serves all the
    // dates.
    const booking::ServiceTimeline timeline =
        occupancy_.timelineForNew(planned, std::nullopt, timing ? &*timing : nullptr);
    if (timeline.isExplicit)
        if (const auto problem = booking::checkExplicitTimeline(timeline))
            throw AppointmentRefusal(400, booking::timingProblemCode(*problem));

    ordered_json reply = ordered_json::object();
    // The series row, its appointments and their holds belong to one transaction, so a failure
    // halfway doesn't leave a shortened series.
    db_.transaction([&] {
        // Stores the number of dates actually expanded, which for a series with an end date has
        // nothing to do with the occurrences the client sent.
        auto series = db::RecurringAppointmentSeriesCompanion::insert(customerId, booking::recurrenceName(*rule),
                                                                      static_cast<std::int64_t>(dates.size()), nowInstant());
        series.endDate = endDate ? db::Value<db::DateTime>(apptInstant(*endDate)) : db::Value<db::DateTime>::null();
        series.deviceId = device;
        const std::int64_t seriesId = db_.recurringAppointmentSeries().insert(series);

        const bool allow = allowDuringProcessing();
        std::vector<std::int64_t> serviceIds, staffIds;
        for (const auto& e : entries) {
            serviceIds.push_back(e.serviceId);
            if (std::find(staffIds.begin(), staffIds.end(), e.staffId) == staffIds.end())
                staffIds.push_back(e.staffId);
        }
        // Required resources and capacities depend only on the services, so they are read once.
        // The overlapping bookings are read again for each date, because the span differs and
        // earlier dates of this series may have added holds.
        const auto required = resourcesRequiredByServices(db_, serviceIds);
        const auto capacities = resourceCapacities(db_, required);
        ordered_json list = ordered_json::array();
        for (std::size_t i = 0; i < dates.size(); ++i) {
            const db::DateTime start = apptInstant(dates[i]);
            const db::DateTime end = plusMinutes(start, timeline.totalMin);
            bool conflicting = false;
            for (const std::int64_t staffId : staffIds)
                if (!occupancy_.conflictsFor(allow, staffId, start, timeline).empty()) {
                    conflicting = true;
                    break;
                }
            // Resources are looked up only when the staff are free, as one conflict is enough to
            // set the flag.
            if (!conflicting && !required.empty())
                conflicting = booking::checkResourceConflict(liveResourceBookingsOverlapping(db_, start, end),
                                                             start.msSinceEpoch(), end.msSinceEpoch(), required, capacities)
                                  .hasConflict;
            auto row = db::AppointmentsCompanion::insert(customerId, start, "scheduled");
            if (notes)
                row.notes = *notes;
            row.deviceId = device;
            row.endAt = end;
            row.reminderSent = false;
            row.seriesId = seriesId;
            // Counts from 0 in the order of the expanded dates; the reply repeats the same number.
            row.occurrenceIndex = static_cast<std::int64_t>(i);
            row.customerNotify = true;
            const std::int64_t id = db_.appointments().insert(row);
            for (std::size_t l = 0; l < entries.size(); ++l) {
                auto line = db::AppointmentServicesCompanion::insert(id, entries[l].serviceId, entries[l].staffId);
                line.customerPackageId = db::Value<std::int64_t>(entries[l].customerPackageId);
                line.sortOrder = static_cast<std::int64_t>(l);
                if (timing) {
                    line.startOffsetMin = (*timing)[l].startOffsetMin;
                    line.durationOverrideMin = db::Value<std::int64_t>((*timing)[l].durationOverrideMin);
                }
                db_.appointmentServices().insert(line);
            }
            // Holds are all or nothing here. If 4 and 2 are required and 4 is full, neither is
            // held, while create would still hold 2. A staff conflict alone also leaves the date
            // without holds.
            if (!conflicting)
                for (const std::int64_t resource : required) {
                    auto hold = db::AppointmentResourcesCompanion::insert(id, resource, start, end);
                    hold.deviceId = device;
                    db_.appointmentResources().insert(hold);
                }
            list.push_back({{"occurrenceIndex", static_cast<std::int64_t>(i)},
                            {"appointmentId", id},
                            {"scheduledAt", apptLocalIso(dates[i])},
                            {"hasConflict", conflicting}});
        }
        reply["seriesId"] = seriesId;
        reply["occurrences"] = std::move(list);
    });
    // Answers 201 even if dates clash; the client has to look at hasConflict of each occurrence.
    return HttpResponse::json(201, reply);
}

} // namespace glimmerpad::network
