#pragma once

// Extra-time segments of a service and the appointment block they make. The catalogue stores the
// segments as JSON text in services.extra_times_json; the calendar blocks a service's base minutes
// plus its segments. Pure functions: the primary's store and the devices' screens read the same text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::models {

enum class ExtraTimeKind { blocked, processing, extraServicing };

struct ExtraTimeSegment {
    ExtraTimeKind kind = ExtraTimeKind::blocked;
    std::int64_t durationMinutes = 0;
    bool operator==(const ExtraTimeSegment&) const = default;
};

// The wire name of a kind: "blocked", "processing", "extraServicing".
const char* extraTimeKindName(ExtraTimeKind kind);

// No text for an empty list; otherwise [{"kind":"processing","durationMinutes":15},...].
std::optional<std::string> encodeExtraTimes(const std::vector<ExtraTimeSegment>& segments);

// The reverse. No text, empty text, text that is not JSON and JSON that is not a list give no
// segments. A list element that is not an object, or one of an unknown kind, is refused with
// std::invalid_argument: such a service cannot be blocked on the calendar.
std::vector<ExtraTimeSegment> decodeExtraTimes(const std::optional<std::string>& text);

struct ApptBlock {
    std::int64_t baseMin = 0;
    std::int64_t blockedMin = 0;
    std::int64_t processingMin = 0;
    std::int64_t extraServicingMin = 0;
    // Everything the booking occupies.
    std::int64_t totalBlockMin() const { return baseMin + blockedMin + processingMin + extraServicingMin; }
    // The time the staff member is busy: processing time is left out.
    std::int64_t strictBlockMin() const { return baseMin + blockedMin + extraServicingMin; }
};

// The block of base minutes and extra-time segments, summed by kind.
ApptBlock apptBlockFromSegments(std::int64_t baseMinutes, const std::vector<ExtraTimeSegment>& segments);

// The block of a service from its base minutes and its extra-times text. Text that is not JSON is
// refused (std::invalid_argument), as are the elements decodeExtraTimes refuses.
ApptBlock computeApptBlock(std::int64_t baseMinutes, const std::optional<std::string>& extraTimesJson);

// The base minutes of a service: the estimated minutes when above 0, else the duration when above 0,
// else 45.
std::int64_t resolveBaseDur(std::int64_t durationMinutes, std::int64_t estimatedMinutes);

} // namespace glimmerpad::models
