/*
 * Turns the primary's JSON objects into plain value structs for online bookings and customer
 * reschedules. BookingRequestDto::fromJson calls on the service and guest readers for its nested
 * lists, while CustomerRescheduleDto::fromJson reads a flatter shape and keeps each service as a
 * pair of names. The readers share no state: each fills a local struct and returns it at the end,
 * so a throw midway leaves the caller with nothing half read.
 */
#include "features/appointment/data/booking_request_dto.h"

#include <set>
#include <string>

namespace glimmerpad::appointment {

namespace js = models::json;
using models::Json;

namespace {

// A text that parses, as its UTC instant; anything else is none.
std::optional<QDateTime> requestLenientInstant(models::JsonView object, const char* key) {
    const auto v = js::member(object, key);
    // The kind is tested before asText, so a number or an object under this key gives none and
    // does not fail the read.
    if (!v || !v->isText())
        return std::nullopt;
    const auto parsed = models::parseIsoDateTime(v->asText());
    if (!parsed)
        return std::nullopt;
    return parsed->toUTC();
}

QDateTime requestInstant(models::JsonView object, const char* key) { return js::dateTime(object, key).toUTC(); }

struct RescheduleServiceLine {
    QString serviceName;
    QString staffName;
    static RescheduleServiceLine fromJson(models::JsonView o) { return {js::text(o, "serviceName"), js::text(o, "staffName")}; }
};

} // namespace

BookingRequestServiceDto BookingRequestServiceDto::fromJson(models::JsonView o) {
    BookingRequestServiceDto s;
    s.serviceId = js::whole(o, "serviceId");
    s.staffId = js::whole(o, "staffId");
    s.serviceName = js::optText(o, "serviceName");
    s.staffName = js::optText(o, "staffName");
    // A line without a guest index counts as the booking customer's own.
    s.guestIndex = js::optWhole(o, "guestIndex").value_or(0);
    return s;
}

BookingRequestGuestDto BookingRequestGuestDto::fromJson(models::JsonView o) {
    BookingRequestGuestDto g;
    g.guestIndex = js::optWhole(o, "guestIndex").value_or(0);
    g.name = js::optText(o, "name");
    return g;
}

BookingRequestDto BookingRequestDto::fromJson(models::JsonView o) {
    BookingRequestDto r;
    r.id = js::integer(o, "id");
    r.cloudBookingId = js::text(o, "cloudBookingId");
    r.requestedStart = requestInstant(o, "requestedStart");
    r.requestedEnd = requestInstant(o, "requestedEnd");
    r.services = js::list<BookingRequestServiceDto>(o, "services", true);
    r.status = js::text(o, "status");
    r.hasConflict = js::flag(o, "hasConflict");
    r.customerName = js::optText(o, "customerName");
    r.customerPhone = js::optText(o, "customerPhone");
    // Without the member the guest list stays empty. A member that is no list fails the whole
    // request, yet an element that is no object is just skipped, so guests can be shorter than
    // what was sent.
    if (const auto guests = js::member(o, "guests")) {
        if (!guests->isList())
            js::fail("guests", "must be a list");
        for (const models::JsonView g : guests->elements())
            if (g.isObject())
                r.guests.push_back(BookingRequestGuestDto::fromJson(g));
    }
    // Kept as sent, even 0 or below; partySize() applies the lower bound.
    r.sentPartySize = js::optWhole(o, "partySize");
    r.isReschedule = js::flag(o, "isReschedule");
    r.appointmentId = js::optWhole(o, "appointmentId");
    // Read leniently: a bad original time leaves the rest of the request usable, and accepting the
    // move then sends no expectedOriginalStart.
    r.originalStart = requestLenientInstant(o, "originalStart");
    r.originalEnd = requestLenientInstant(o, "originalEnd");
    r.partyEdited = js::flag(o, "partyEdited");
    r.staffChanges = js::flag(o, "staffChanges");
    r.storeChoicesKept = js::flag(o, "storeChoicesKept");
    r.legacyReschedule = js::flag(o, "legacyReschedule");
    r.autoDeclined = js::flag(o, "autoDeclined");
    r.depositAmountCents = js::optWhole(o, "depositAmountCents");
    r.depositStatus = js::optText(o, "depositStatus");
    return r;
}

std::int64_t BookingRequestDto::partySize() const {
    std::int64_t size = 0;
    if (sentPartySize) {
        size = *sentPartySize;
    } else {
        // Starting from 0 counts the booking customer even when each line is for a guest: lines
        // with indexes 1, 1 and 2 give {0, 1, 2}, a party of 3, and no lines give 1.
        std::set<std::int64_t> indexes{0};
        for (const auto& line : services)
            indexes.insert(line.guestIndex);
        size = static_cast<std::int64_t>(indexes.size());
    }
    return size < 1 ? 1 : size;
}

CustomerRescheduleDto CustomerRescheduleDto::fromJson(models::JsonView o) {
    CustomerRescheduleDto r;
    r.requestId = js::text(o, "requestId");
    // The struct has no field for this id, so the member is checked and its value dropped.
    js::checkInteger(o, "appointmentId");
    r.customerName = js::text(o, "customerName");
    js::checkOptText(o, "customerPhone");
    r.originalStart = requestInstant(o, "originalStart");
    r.originalEnd = requestInstant(o, "originalEnd");
    r.requestedStart = requestInstant(o, "requestedStart");
    r.requestedEnd = requestInstant(o, "requestedEnd");
    r.expiresAt = requestInstant(o, "expiresAt");
    for (auto& line : js::list<RescheduleServiceLine>(o, "services", true))
        r.services.emplace_back(std::move(line.serviceName), std::move(line.staffName));
    r.hasConflict = js::flag(o, "hasConflict");
    return r;
}

} // namespace glimmerpad::appointment
