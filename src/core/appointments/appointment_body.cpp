/*
 * Reads the timing of new lines from an appointment body and decides which single change a patch
 * body asks for. Timings are checked for count, then element by element for shape and range, and
 * the first fault throws. The kind of a patch comes from a fixed series of tests in which the
 * first match wins, so a body with several members still has exactly one kind. The list of kinds
 * and their names have to be kept in step with those tests.
 */
#include "core/appointments/appointment_body.h"

#include "core/appointments/appointment_refusal.h"


namespace glimmerpad::network {

void requireLineTimingInRange(std::int64_t startOffsetMin, std::optional<std::int64_t> durationOverrideMin) {
    if (const auto problem = booking::checkLineTiming(startOffsetMin, durationOverrideMin))
        throw AppointmentRefusal(400, booking::timingProblemCode(*problem));
}

std::optional<std::vector<booking::LineTiming>> readNewLineTiming(const JsonBody& body, const std::string& key,
                                                                  std::size_t lineCount) {
    const auto list = body.optionalArray(key, "invalid_timing");
    if (!list)
        return std::nullopt;
    // Timings belong to lines by position, so the counts must match: two timings for three new
    // lines are refused as a whole, under the list's own key.
    if (list->size() != lineCount)
        body.refuse(key, "invalid_timing");
    std::vector<booking::LineTiming> out;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const JsonBody element = list->object(i, "invalid_timing");
        const std::int64_t start = element.requiredInt("startOffsetMin", "invalid_timing");
        const auto length = element.optionalInt("durationOverrideMin", "invalid_timing");
        // Shape faults are thrown by the body reader, range faults by this call as an
        // AppointmentRefusal; callers have to handle both types.
        requireLineTimingInRange(start, length);
        out.push_back({start, length});
    }
    return out;
}

std::span<const AppointmentPatchKind> appointmentPatchKinds() {
    // Static, because the returned span only points at the array and would dangle if it were a
    // local. The order repeats that of the tests in appointmentPatchKindOf.
    static constexpr AppointmentPatchKind all[] = {
        AppointmentPatchKind::reopen,     AppointmentPatchKind::checkIn,   AppointmentPatchKind::guest,
        AppointmentPatchKind::line,       AppointmentPatchKind::editLine,  AppointmentPatchKind::timing,
        AppointmentPatchKind::reschedule, AppointmentPatchKind::resources, AppointmentPatchKind::staff,
        AppointmentPatchKind::revive,     AppointmentPatchKind::status};
    return all;
}

std::string_view appointmentPatchKindName(AppointmentPatchKind kind) {
    switch (kind) {
    case AppointmentPatchKind::reopen: return "reopen";
    case AppointmentPatchKind::checkIn: return "checkIn";
    case AppointmentPatchKind::guest: return "guest";
    case AppointmentPatchKind::line: return "line";
    case AppointmentPatchKind::editLine: return "editLine";
    case AppointmentPatchKind::timing: return "timing";
    case AppointmentPatchKind::reschedule: return "reschedule";
    case AppointmentPatchKind::resources: return "resources";
    case AppointmentPatchKind::staff: return "staff";
    case AppointmentPatchKind::revive: return "revive";
    case AppointmentPatchKind::status: return "status";
    }
    return "status";
}

AppointmentPatchKind appointmentPatchKindOf(const JsonBody& body) {
    // A member sent as null counts as sent here, but not for body.has(). So "guest": null selects
    // guest, while "resourceIds": null falls through to the later tests.
    const auto sent = [&](const char* key) { return body.state(key) != JsonBody::State::absent; };
    // Read before the first test, so a status that is not text is refused even when the body also
    // says "reopen": true.
    const auto status = body.optionalText("status");
    const nlohmann::json& b = body.json();
    const auto reopenFlag = b.find("reopen");
    // Only the JSON value true counts; the text "true" or the number 1 falls through without a
    // refusal.
    if (reopenFlag != b.end() && reopenFlag->is_boolean() && reopenFlag->get<bool>())
        return AppointmentPatchKind::reopen;
    if (status == "checked_in")
        return AppointmentPatchKind::checkIn;
    if (sent("guest"))
        return AppointmentPatchKind::guest;
    if (sent("line"))
        return AppointmentPatchKind::line;
    if (sent("editLine"))
        return AppointmentPatchKind::editLine;
    if (sent("timing"))
        return AppointmentPatchKind::timing;
    if (body.has("scheduledAt") || sent("overrideMinutes"))
        return AppointmentPatchKind::reschedule;
    if (body.has("resourceIds"))
        return AppointmentPatchKind::resources;
    if (body.has("services"))
        return AppointmentPatchKind::staff;
    // Comes after the member tests, so "status": "scheduled" together with a "scheduledAt" is a
    // reschedule, and only without such members a revive. "checked_in" is the opposite case: it is
    // tested early and wins over them.
    if (status == "scheduled")
        return AppointmentPatchKind::revive;
    return AppointmentPatchKind::status;
}

bool isLiveAppointmentStatus(const std::string& status) {
    return status == "scheduled" || status == "checked_in";
}

} // namespace glimmerpad::network
