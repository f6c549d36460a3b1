#include "core/appointments/appointment_body.h"

#include "core/appointments/appointment_refusal.h"

#include <limits>

namespace glimmerpad::network {

std::optional<std::int64_t> integerOf(const nlohmann::json& value) {
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::optional<std::int64_t>(static_cast<std::int64_t>(value.get<std::uint64_t>()))
                   : std::nullopt;
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    return std::nullopt;
}

std::optional<std::int64_t> jsonIntegerMember(const nlohmann::json& object, const char* key) {
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    return it == object.end() ? std::nullopt : integerOf(*it);
}

std::optional<std::int64_t> jsonIdMember(const nlohmann::json& object, const char* key) {
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    return it == object.end() ? std::nullopt : idOf(*it);
}

bool jsonAbsentOrNull(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() || it->is_null();
}

void requireLineTimingInRange(std::int64_t startOffsetMin, std::optional<std::int64_t> durationOverrideMin) {
    if (const auto problem = booking::checkLineTiming(startOffsetMin, durationOverrideMin))
        throw AppointmentRefusal(400, booking::timingProblemCode(*problem));
}

std::optional<std::vector<booking::LineTiming>> parseNewLineTiming(const nlohmann::json& value, std::size_t lineCount) {
    if (value.is_null())
        return std::nullopt;
    if (!value.is_array() || value.size() != lineCount)
        throw AppointmentRefusal(400, "invalid_timing");
    std::vector<booking::LineTiming> out;
    for (const auto& element : value) {
        if (!element.is_object())
            throw AppointmentRefusal(400, "invalid_timing");
        const auto start = jsonIntegerMember(element, "startOffsetMin");
        const bool lengthNull = jsonAbsentOrNull(element, "durationOverrideMin");
        const auto length = jsonIntegerMember(element, "durationOverrideMin");
        if (!start || (!lengthNull && !length))
            throw AppointmentRefusal(400, "invalid_timing");
        requireLineTimingInRange(*start, length);
        out.push_back({*start, length});
    }
    return out;
}

std::span<const AppointmentPatchKind> appointmentPatchKinds() {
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
    const nlohmann::json& b = body.json();
    const auto status = body.optionalText("status");
    const auto reopenFlag = b.find("reopen");
    if (reopenFlag != b.end() && reopenFlag->is_boolean() && reopenFlag->get<bool>())
        return AppointmentPatchKind::reopen;
    if (status == "checked_in")
        return AppointmentPatchKind::checkIn;
    if (b.contains("guest"))
        return AppointmentPatchKind::guest;
    if (b.contains("line"))
        return AppointmentPatchKind::line;
    if (b.contains("editLine"))
        return AppointmentPatchKind::editLine;
    if (b.contains("timing"))
        return AppointmentPatchKind::timing;
    if (!jsonAbsentOrNull(b, "scheduledAt") || b.contains("overrideMinutes"))
        return AppointmentPatchKind::reschedule;
    if (!jsonAbsentOrNull(b, "resourceIds"))
        return AppointmentPatchKind::resources;
    if (!jsonAbsentOrNull(b, "services"))
        return AppointmentPatchKind::staff;
    if (status == "scheduled")
        return AppointmentPatchKind::revive;
    return AppointmentPatchKind::status;
}

bool isLiveAppointmentStatus(const std::string& status) {
    return status == "scheduled" || status == "checked_in";
}

} // namespace glimmerpad::network
