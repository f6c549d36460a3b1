/*
 * Reads the JSON of appointments and of the previews for rescheduling, editing and reopening them
 * into plain structs. Each fromJson builds its struct field by field and reads nested lists and
 * objects through the js helpers, so one bad required field deep inside can refuse the whole
 * reply. Fields fall into three groups: required ones that fail, optional ones with a default, and
 * a few whose wrong type is ignored. Code after a js::fail call relies on it not returning, as it
 * goes on to use the value just checked.
 */
#include "features/appointment/data/appointment_dto.h"

#include <array>
#include <string>

namespace glimmerpad::appointment {

namespace js = models::json;
using models::JsonView;

namespace {

// A text that parses as a date-time, as the local time of that instant; anything else is none.
std::optional<QDateTime> dtoLenientLocalTime(models::JsonView object, const char* key) {
    // A wrong type or an unreadable date gives none here, so a bad value in such a field does not
    // cost the caller the whole object. dtoRequiredLocalTime is the strict counterpart.
    const auto v = js::member(object, key);
    if (!v || !v->isText())
        return std::nullopt;
    const auto parsed = models::parseIsoDateTime(v->asText());
    if (!parsed)
        return std::nullopt;
    return parsed->toLocalTime();
}

QDateTime dtoRequiredLocalTime(models::JsonView object, const char* key) { return js::dateTime(object, key).toLocalTime(); }

// The presence check comes first so that an absent key is reported as "is required", whatever
// js::boolean would make of it.
bool dtoRequiredBoolean(models::JsonView object, const char* key) {
    if (!js::member(object, key))
        js::fail(key, "is required");
    return js::boolean(object, key);
}

std::optional<PreviewRefusal> dtoRefusalOf(models::JsonView object) { return js::optObject<PreviewRefusal>(object, "refusal"); }

} // namespace

// An absent key gives an empty list, but a value that is no list, or one bad element, fails the
// read; elements are not skipped.
std::vector<std::int64_t> readIdList(models::JsonView object, const char* key) {
    std::vector<std::int64_t> out;
    const auto v = js::member(object, key);
    if (!v)
        return out;
    if (!v->isList())
        js::fail(key, "must be a list");
    out.reserve(v->size());
    for (const models::JsonView element : v->elements()) {
        // JSON can carry unsigned integers that a signed 64-bit id cannot hold:
        // 9223372036854775808 is one above INT64_MAX and is refused rather than wrapped to a
        // negative id.
        if (!element.isInteger() ||
            (element.isUnsigned() && element.asUint64() > static_cast<std::uint64_t>(INT64_MAX)))
            js::fail(key, "must hold only integers");
        out.push_back(element.asInt64());
    }
    return out;
}

// Fields read with value_or lose the difference between absent and default, so a missing staffId
// becomes 0. The offset, override, package and extra times stay optional, so callers can still
// tell that they were not given.
ApptServiceDto ApptServiceDto::fromJson(models::JsonView o) {
    ApptServiceDto s;
    s.id = js::integer(o, "id");
    s.serviceId = js::integer(o, "serviceId");
    s.staffId = js::optInteger(o, "staffId").value_or(0);
    s.durationMin = js::optInteger(o, "durationMin").value_or(45);
    s.sortOrder = js::optInteger(o, "sortOrder").value_or(0);
    s.serviceName = js::optText(o, "serviceName").value_or(QString());
    s.staffName = js::optText(o, "staffName").value_or(QString());
    s.extraTimesJson = js::optText(o, "extraTimesJson");
    s.customerPackageId = js::optInteger(o, "customerPackageId");
    s.startOffsetMin = js::optInteger(o, "startOffsetMin");
    s.durationOverrideMin = js::optInteger(o, "durationOverrideMin");
    // Falls back to the duration read above, so durationMin must be set first: with 30 there and
    // no base the base is 30, and with both absent it is 45.
    s.serviceBaseMin = js::optInteger(o, "serviceBaseMin").value_or(s.durationMin);
    s.guestIndex = js::optInteger(o, "guestIndex").value_or(0);
    s.priceType = js::optText(o, "priceType").value_or(QStringLiteral("fixed"));
    return s;
}

ApptGuestDto ApptGuestDto::fromJson(models::JsonView o) {
    ApptGuestDto g;
    g.guestIndex = js::optInteger(o, "guestIndex").value_or(0);
    g.customerId = js::optInteger(o, "customerId").value_or(0);
    g.customerName = js::optText(o, "customerName").value_or(QString());
    g.isGuest = js::boolean(o, "isGuest");
    g.customerTags = js::optTextList(o, "customerTags").value_or(QStringList());
    g.hasAlert = js::boolean(o, "hasAlert");
    return g;
}

// Both times are required and turned into local time, unlike the pending times of AppointmentDto,
// which may be missing or unreadable.
ApptRescheduleRequestDto ApptRescheduleRequestDto::fromJson(models::JsonView o) {
    ApptRescheduleRequestDto r;
    r.id = js::whole(o, "id");
    r.requestedStart = dtoRequiredLocalTime(o, "requestedStart");
    r.requestedEnd = dtoRequiredLocalTime(o, "requestedEnd");
    // The status is validated but not stored, so a malformed one still fails the read.
    js::checkText(o, "status");
    return r;
}

// Needs an id, a start and a known status; most other fields have a default or stay optional.
// scheduledAt is stored as js::dateTime returns it, without the toLocalTime call that the
// reschedule times get.
AppointmentDto AppointmentDto::fromJson(models::JsonView o) {
    static const std::array<const char*, 5> kStatuses{"scheduled", "checked_in", "completed", "cancelled", "no_show"};
    AppointmentDto a;
    a.id = js::integer(o, "id");
    a.customerId = js::optInteger(o, "customerId").value_or(0);
    a.scheduledAt = js::dateTime(o, "scheduledAt");
    a.status = js::text(o, "status");
    bool known = false;
    for (const char* status : kStatuses)
        known = known || a.status == QLatin1String(status);
    // The list of statuses is closed: a sixth one sent by the other side would fail the whole
    // appointment until it is added to kStatuses. The comparison is exact, so "Completed" fails
    // too.
    if (!known)
        js::fail("status", "is not an appointment status");
    // An appointment without a customer name shows a dash instead of an empty text.
    a.customerName = js::optText(o, "customerName").value_or(QStringLiteral("\u2014"));
    a.notes = js::optText(o, "notes");
    a.cancelReason = js::optText(o, "cancelReason");
    a.customerPhone = js::optText(o, "customerPhone");
    a.customerIsGuest = js::boolean(o, "customerIsGuest");
    a.extraMinutes = js::optInteger(o, "extraMinutes").value_or(0);
    a.endAt = js::optDateTime(o, "endAt");
    a.overrideMinutes = js::optInteger(o, "overrideMinutes");
    a.services = js::list<ApptServiceDto>(o, "services");
    a.seriesId = js::optInteger(o, "seriesId");
    a.occurrenceIndex = js::optInteger(o, "occurrenceIndex");
    a.customerTags = js::optTextList(o, "customerTags").value_or(QStringList());
    a.customerHasAlert = js::boolean(o, "customerHasAlert");
    a.resourceIds = readIdList(o, "resourceIds");
    a.guests = js::list<ApptGuestDto>(o, "guests");
    a.nextGuestIndex = js::optWhole(o, "nextGuestIndex");
    // An empty or non-text id leaves the field unset, so a set cloudBookingId is a text that was
    // not empty.
    if (const auto id = js::member(o, "cloudBookingId"); id && id->isText() && !id->asText().empty())
        a.cloudBookingId = js::text(o, "cloudBookingId");
    a.depositAmountCents = js::optWhole(o, "depositAmountCents");
    a.depositTotalCents = js::optWhole(o, "depositTotalCents");
    a.depositStatus = js::optText(o, "depositStatus");
    a.depositRefundCents = js::optWhole(o, "depositRefundCents");
    // A value that is no boolean is passed over and the field keeps its initial value.
    if (const auto needs = js::member(o, "needsDepositDecision"); needs && needs->isBoolean())
        a.needsDepositDecision = needs->asBool();
    a.canRefundDeposit = js::flag(o, "canRefundDeposit");
    // The type test keeps a non-number away from optWhole; a number still has to meet optWhole's
    // own rules.
    if (const auto kept = js::member(o, "depositKeptAfterRefundCents"); kept && kept->isNumber())
        a.depositKeptAfterRefundCents = js::optWhole(o, "depositKeptAfterRefundCents");
    a.pendingRescheduleRequestId = js::optWhole(o, "pendingRescheduleRequestId");
    // Read leniently: a broken pending time leaves the field empty and the appointment still
    // loads.
    a.pendingRescheduleStart = dtoLenientLocalTime(o, "pendingRescheduleStart");
    a.pendingRescheduleEnd = dtoLenientLocalTime(o, "pendingRescheduleEnd");
    // Anything but an object is ignored.
    if (const auto last = js::member(o, "lastRescheduleRequest"); last && last->isObject())
        a.lastRescheduleRequest = js::optObject<ApptRescheduleRequestDto>(o, "lastRescheduleRequest");
    // deviceId and checkedInAt are checked for form only and have no field here; checkedInAt may
    // be absent.
    js::checkOptText(o, "deviceId");
    if (js::member(o, "checkedInAt"))
        js::checkDateTime(o, "checkedInAt");
    return a;
}

// Sums the service lines alone, so lines of 45 and 30 give 75 and no lines give 0. extraMinutes
// and overrideMinutes are not counted in.
std::int64_t AppointmentDto::durationMin() const {
    std::int64_t total = 0;
    for (const auto& line : services)
        total += line.durationMin;
    return total;
}
// The first service line speaks for the whole appointment in this and the next two getters. Staff
// on later lines are not seen, and 0 can mean no services or a first line without staff.
std::int64_t AppointmentDto::staffId() const { return services.empty() ? 0 : services.front().staffId; }
QString AppointmentDto::staffName() const { return services.empty() ? QString() : services.front().staffName; }
QString AppointmentDto::serviceName() const { return services.empty() ? QString() : services.front().serviceName; }

ApptPackageFallback ApptPackageFallback::fromJson(models::JsonView o) {
    ApptPackageFallback f;
    f.serviceName = js::optText(o, "serviceName").value_or(QString());
    f.reason = js::optText(o, "reason").value_or(QStringLiteral("card_gone"));
    return f;
}

ConflictInfo ConflictInfo::fromJson(models::JsonView o) {
    ConflictInfo c;
    c.id = js::integer(o, "id");
    c.customerName = js::text(o, "customerName");
    c.scheduledAt = js::dateTime(o, "scheduledAt");
    c.endAt = js::dateTime(o, "endAt");
    c.staffName = js::optText(o, "staffName");
    c.staffId = js::optInteger(o, "staffId");
    return c;
}

PreviewRefusal PreviewRefusal::fromJson(models::JsonView o) {
    PreviewRefusal r;
    r.code = js::text(o, "code");
    r.conflicts = js::list<ConflictInfo>(o, "conflicts");
    r.resourceIds = readIdList(o, "resourceIds");
    return r;
}

// ok and refusal are read independently and not checked against each other, so a refusal can be
// absent even when ok is false.
ReschedulePreview ReschedulePreview::fromJson(models::JsonView o) {
    ReschedulePreview p;
    p.ok = dtoRequiredBoolean(o, "ok");
    p.refusal = dtoRefusalOf(o);
    const auto suggestions = js::member(o, "suggestions");
    if (!suggestions)
        js::fail("suggestions", "is required");
    if (!suggestions->isList())
        js::fail("suggestions", "must be a list");
    // One unreadable suggestion fails the whole preview. The times are stored in the order sent
    // and as parsed, with no conversion to local time.
    for (const models::JsonView s : suggestions->elements()) {
        if (!s.isText())
            js::fail("suggestions", "must hold only date-time texts");
        const auto parsed = models::parseIsoDateTime(s.asText());
        if (!parsed)
            js::fail("suggestions", "must hold only date-time texts");
        p.suggestions.push_back(*parsed);
    }
    return p;
}

namespace {
// Carrier for one element of the busyStaff list, which EditLinePreview then regroups by staff id.
struct DtoBusyStaffEntry {
    std::int64_t staffId = 0;
    std::vector<ConflictInfo> conflicts;
    static DtoBusyStaffEntry fromJson(models::JsonView o) {
        return DtoBusyStaffEntry{js::integer(o, "staffId"), js::list<ConflictInfo>(o, "conflicts")};
    }
};
} // namespace

EditLinePreview EditLinePreview::fromJson(models::JsonView o) {
    EditLinePreview p;
    p.ok = dtoRequiredBoolean(o, "ok");
    p.refusal = dtoRefusalOf(o);
    // Conflicts are moved out of the temporary list into the map. If a staff id comes twice, the
    // later entry replaces the earlier one; the conflicts are not merged.
    for (auto& entry : js::list<DtoBusyStaffEntry>(o, "busyStaff", true))
        p.busyStaff[entry.staffId] = std::move(entry.conflicts);
    return p;
}

// Fills either the target and ticket or the error, depending on "allowed".
ReopenPreview ReopenPreview::fromJson(models::JsonView o) {
    ReopenPreview p;
    const auto allowed = o.find("allowed");
    // Only a true boolean counts as allowed. A missing key, false or the text "true" takes the
    // refusal branch, where an absent error becomes "invalid_status".
    if (allowed && allowed->isBoolean() && allowed->asBool()) {
        p.target = js::text(o, "target");
        p.ticketId = js::optInteger(o, "ticketId");
    } else {
        p.error = js::optText(o, "error").value_or(QStringLiteral("invalid_status"));
    }
    return p;
}

} // namespace glimmerpad::appointment
