#pragma once

// When the staff of the appointment book are busy: the per-line timeline of a stored or planned
// appointment, read from the store, and the other live appointments of a staff member that overlap
// given busy windows. Keeps nothing but the database; every call reads afresh, inside the caller's
// transaction when it holds one. Database errors reach the caller.
//
// A line counts only while its guest is on the appointment (no appointment_guests row of its guest
// index with removed_at set); an appointment counts while it is "scheduled" or "checked_in" and has
// an end. The strict flag (the store's allow-booking-during-processing setting on the appointment
// routes) leaves a line's trailing processing minutes free.

#include "core/booking/explicit_timing.h"
#include "core/booking/service_timeline.h"
#include "core/database/table_layer.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// A line of an appointment that is not stored yet; its line id in a timeline is its position.
struct PlannedLine {
    std::int64_t guestIndex = 0;
    std::int64_t serviceId = 0;
    std::int64_t sortOrder = 0;
    std::int64_t staffId = 0;
};

// A line as the committed timeline of its stored appointment places it (minutes from the start).
struct EffectiveLine {
    std::int64_t durationMin = 0;
    std::int64_t lineId = 0;
    std::int64_t staffId = 0;
    std::int64_t startOffsetMin = 0;
};

struct LineWindow {
    db::DateTime start;
    db::DateTime end;
};

// The minute of an instant: milliseconds since the epoch over 60,000, toward zero.
std::int64_t minuteOf(const db::DateTime& at);
db::DateTime plusMinutes(const db::DateTime& at, std::int64_t minutes);

class StaffOccupancy {
public:
    explicit StaffOccupancy(db::AppDatabase& db) : db_(db) {}

    // The live-line condition for a table alias of appointment_services.
    static std::string bookedLineIsLiveSql(const std::string& alias = "appointment_services");

    // Conflict entries ({"id", "customerName", "staffId", "staffName", "scheduledAt", "endAt"}) of
    // the staff member's other live appointments overlapping the absolute windows; an empty array
    // (and no read) for no windows.
    nlohmann::ordered_json conflictsForWindows(bool strict, std::int64_t staffId, std::vector<booking::StaffWindow> windows,
                                               std::optional<std::int64_t> excludeApptId = std::nullopt);
    // The same for the staff member's windows in a timeline placed at `start`.
    nlohmann::ordered_json conflictsFor(bool strict, std::int64_t staffId, const db::DateTime& start,
                                        const booking::ServiceTimeline& timeline,
                                        std::optional<std::int64_t> excludeApptId = std::nullopt);

    // The timeline of planned lines, with their timing (one per line, same order) when given.
    booking::ServiceTimeline timelineForNew(const std::vector<PlannedLine>& lines,
                                            std::optional<std::int64_t> committedMinutes = std::nullopt,
                                            const std::vector<booking::LineTiming>* timing = nullptr);
    // The committed timeline of a stored appointment.
    booking::ServiceTimeline timelineOfStored(std::int64_t appointmentId, std::optional<db::DateTime> storedEnd,
                                              std::optional<std::int64_t> overrideMinutes, const db::DateTime& storedStart);
    // The stored appointment laid out afresh (no stored length) with other staff, other timing (a map
    // without an entry for a line leaves it untimed) or another override.
    booking::ServiceTimeline timelineOf(std::int64_t appointmentId,
                                        const std::map<std::int64_t, std::int64_t>& staffOverrides = {},
                                        const std::map<std::int64_t, booking::LineTiming>* timingByLine = nullptr,
                                        bool ignoreStoredTiming = false,
                                        std::optional<std::int64_t> overrideMinutes = std::nullopt);

    struct Reshape {
        booking::ServiceTimeline current;
        booking::ServiceTimeline reshaped;
    };
    // The timelines before and after giving some lines to other staff; the appointment keeps its
    // committed length.
    Reshape reassignTimelines(std::int64_t appointmentId, std::optional<db::DateTime> storedEnd,
                              std::optional<std::int64_t> overrideMinutes, const db::DateTime& storedStart,
                              const std::map<std::int64_t, std::int64_t>& staffOverrides);

    // The staff whose windows differ between the two timelines (those of `before` first).
    static std::vector<std::int64_t> staffWithChangedWindows(const booking::ServiceTimeline& before,
                                                             const booking::ServiceTimeline& after, bool strict);
    static std::map<std::int64_t, LineWindow> lineWindows(const db::DateTime& start,
                                                          const booking::ServiceTimeline& timeline);

    std::vector<EffectiveLine> effectiveLinesOf(std::int64_t appointmentId, std::optional<db::DateTime> storedEnd,
                                                std::optional<std::int64_t> overrideMinutes,
                                                const db::DateTime& storedStart);
    // Live lines of more than one guest index.
    bool isParty(std::int64_t appointmentId);
    // Live lines, each with a stored start offset.
    bool hasExplicitTiming(std::int64_t appointmentId);

private:
    struct StoredLine {
        std::int64_t id = 0;
        std::int64_t serviceId = 0;
        std::int64_t staffId = 0;
        std::int64_t sortOrder = 0;
        std::optional<std::int64_t> startOffsetMin;
        std::optional<std::int64_t> durationOverrideMin;
        std::int64_t guestIndex = 0;
    };
    struct ServiceMinutes {
        std::int64_t baseMin = 45;
        std::optional<std::string> extraTimesJson;
    };
    std::vector<StoredLine> liveLinesOf(std::int64_t appointmentId);
    std::map<std::int64_t, ServiceMinutes> serviceMinutesOf(const std::vector<std::int64_t>& serviceIds);
    static booking::TimelineLine timelineLine(std::int64_t lineId, std::int64_t serviceId, std::int64_t staffId,
                                              std::int64_t sortOrder, std::int64_t guestIndex,
                                              std::optional<std::int64_t> startOffsetMin,
                                              std::optional<std::int64_t> durationOverrideMin,
                                              const std::map<std::int64_t, ServiceMinutes>& services);
    std::vector<booking::TimelineLine> storedTimelineLines(std::int64_t appointmentId,
                                                           const std::map<std::int64_t, std::int64_t>& staffOverrides,
                                                           const std::map<std::int64_t, booking::LineTiming>* timingByLine,
                                                           bool ignoreStoredTiming);

    db::AppDatabase& db_;
};

// The live-line condition for the default alias, for code that filters appointment_services rows.
std::string liveAppointmentLinesSql();

} // namespace glimmerpad::network
