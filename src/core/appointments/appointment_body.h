#pragma once

// Readers of the appointment bodies' own shapes, where a member's fault has an appointment code of
// its own ("invalid_timing", "invalid_guests", ...) instead of the body reader's "invalid_body".

#include "core/booking/explicit_timing.h"
#include "core/network/http/json_body.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace glimmerpad::network {

// The timing of new lines, the member `key` of the body: none when absent or null; otherwise a list of
// exactly one object per new line with an integer "startOffsetMin" and an integer or null (or absent)
// "durationOverrideMin", each within the limits. Refused 400 "invalid_timing" with the member's path,
// or "order_too_long" (an AppointmentRefusal), the first fault deciding.
std::optional<std::vector<booking::LineTiming>> readNewLineTiming(const JsonBody& body, const std::string& key,
                                                                  std::size_t lineCount);

// The range check of one requested timing, as a 400 refusal.
void requireLineTimingInRange(std::int64_t startOffsetMin, std::optional<std::int64_t> durationOverrideMin);

// The kinds of body PATCH /api/appointments/<id> takes, in the order its dispatcher tests for them:
// the first that a body is decides which change it asks for.
enum class AppointmentPatchKind {
    reopen,     // "reopen": true
    checkIn,    // "status": "checked_in"
    guest,      // "guest"
    line,       // "line"
    editLine,   // "editLine"
    timing,     // "timing"
    reschedule, // "scheduledAt" (not null) or "overrideMinutes"
    resources,  // "resourceIds" (not null)
    staff,      // "services" (not null): the lines' staff
    revive,     // "status": "scheduled"
    status,     // any other status move or note
};
std::span<const AppointmentPatchKind> appointmentPatchKinds();
std::string_view appointmentPatchKindName(AppointmentPatchKind kind);
// The kind of a body; a "status" that is not text is refused as the body reader refuses it.
AppointmentPatchKind appointmentPatchKindOf(const JsonBody& body);

// "scheduled" or "checked_in".
bool isLiveAppointmentStatus(const std::string& status);

} // namespace glimmerpad::network
