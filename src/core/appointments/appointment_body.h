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

// A JSON integer that fits 64 bits (2.0, "2" and 2^63 are not); none otherwise.
std::optional<std::int64_t> integerOf(const nlohmann::json& value);
// The member as such an integer; none when absent, null or anything else.
std::optional<std::int64_t> jsonIntegerMember(const nlohmann::json& object, const char* key);
// The member as an id (idOf: a whole number from 1 to 2^63-1); none when absent, null or anything else.
std::optional<std::int64_t> jsonIdMember(const nlohmann::json& object, const char* key);
// Absent or null.
bool jsonAbsentOrNull(const nlohmann::json& object, const char* key);

// The timing of new lines: none for null; otherwise exactly one object per new line with an integer
// "startOffsetMin" and an integer or null (or absent) "durationOverrideMin", each within the limits.
// Refuses with AppointmentRefusal 400 "invalid_timing" or "order_too_long", the first fault deciding.
std::optional<std::vector<booking::LineTiming>> parseNewLineTiming(const nlohmann::json& value, std::size_t lineCount);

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
