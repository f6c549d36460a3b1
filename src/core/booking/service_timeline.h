#pragma once

// The service timeline of one appointment: where each of its lines sits on a minute axis that starts
// at the appointment's start, and until when the staff member doing it is busy. Pure values, shared by
// the primary's appointment routes (occupancy, order checks) and, later, the booking screens: one set
// of lines gives the same answer everywhere.
//
// Three ways of timing an order:
//   explicit   every line is pinned at a start offset chosen by staff;
//   party      more than one guest: each guest's lines are timed on their own, all guests start at 0;
//   automatic  one guest, no pins: lines grouped into runs that follow one another.

#include <cstdint>
#include <optional>
#include <vector>

namespace glimmerpad::booking {

// A busy window of one staff member in whole minutes, half-open: the minute `end` itself is free.
// Relative (minutes from an appointment's start) or absolute (minutes since the Unix epoch).
struct StaffWindow {
    std::int64_t start = 0;
    std::int64_t end = 0;

    bool operator==(const StaffWindow&) const = default;

    // Some window of `a` overlaps some window of `b`; windows that only touch do not.
    static bool anyOverlap(const std::vector<StaffWindow>& a, const std::vector<StaffWindow>& b);
    // Same length and equal windows at every position.
    static bool sameWindows(const std::vector<StaffWindow>& a, const std::vector<StaffWindow>& b);
};

// One input line of a timeline.
struct TimelineLine {
    std::int64_t lineId = 0;    // last tie-break of every ordering
    std::int64_t serviceId = 0; // lines of one service may share a run
    std::int64_t staffId = 0;   // 0: nobody assigned
    std::int64_t totalMin = 0;  // the whole line (base and every extra time)
    std::int64_t strictMin = 0; // the part its staff member is busy (processing left out)
    std::int64_t sortOrder = 0;
    std::optional<std::int64_t> startOffsetMin; // pinned start; none: timed automatically
    std::int64_t guestIndex = 0;                // 0: the booker
};

// One line placed on the axis. endMin - strictEndMin is its processing tail: the customer is still
// in service while the staff member is free.
struct LineSegment {
    TimelineLine line;
    std::int64_t startMin = 0;
    std::int64_t endMin = 0;
    std::int64_t strictEndMin = 0;
};

struct ServiceTimeline {
    std::vector<LineSegment> segments;
    std::int64_t totalMin = 0;
    bool isExplicit = false;

    // `overrideMinutes` (at least 1) is a length staff chose for the whole order; only automatic
    // timing uses it.
    static ServiceTimeline compute(const std::vector<TimelineLine>& lines,
                                   std::optional<std::int64_t> overrideMinutes = std::nullopt);
    // The timeline an appointment keeps once stored, whose stored length (end minus start, in
    // minutes) may differ from what compute gives: a pinned or party order is clipped to a shorter
    // stored length; an automatic one takes a stored length that is neither its computed nor its
    // plain sequential length as its override.
    static ServiceTimeline computeCommitted(const std::vector<TimelineLine>& lines,
                                            std::optional<std::int64_t> storedMinutes,
                                            std::optional<std::int64_t> overrideMinutes = std::nullopt);

    // Every value capped at `minutes`, total `minutes`.
    ServiceTimeline clippedTo(std::int64_t minutes) const;

    // The segments whose line has exactly this staff id, in segment order.
    std::vector<LineSegment> segmentsFor(std::int64_t staffId) const;
    // The staff member's busy windows, sorted and merged (touching windows merge). Strict: only the
    // staff-busy part of each line, so processing tails stay free.
    std::vector<StaffWindow> windowsFor(std::int64_t staffId, bool strict) const;
    // The segment of a line; none when the timeline has none for it.
    const LineSegment* segmentOf(std::int64_t lineId) const;

    // The lines carry more than one guest index.
    bool isParty() const;
    // Pinned or party: one staff member may then hold two overlapping lines, which callers check.
    bool needsStaffOverlapCheck() const { return isExplicit || isParty(); }
};

} // namespace glimmerpad::booking
