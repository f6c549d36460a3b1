#pragma once

// Where the calendar draws the appointments of one column: each block's top and height in pixels
// (1.4 per minute from the column's first minute, at least 34 high), its left edge and width as
// fractions of the column when blocks overlap (at most three lanes shown, cascading to the right),
// the blocks hidden behind an overflow marker, and which appointments are in conflict. A staff
// column (forStaffId) shows one block per busy window of that staff member, split per guest when
// the window serves several guests in turn; other columns show each appointment whole. Pure: the
// views call it on every build.

#include "features/appointment/data/appt_item.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace glimmerpad::appointment {

inline constexpr double kCalendarPixelsPerMinute = 1.4;
inline constexpr double kCalendarMinBlockHeight = 34.0;

struct ApptBlockGeometry {
    ApptItemPtr item;
    double top = 0;                 // from the column's first minute; negative when earlier
    double height = 0;              // at least kCalendarMinBlockHeight
    double processingFraction = 0;  // the share at the bottom during which the staff member is free
    bool hasConflict = false;
    double leftFraction = 0;
    double widthFraction = 1;
    std::optional<std::int64_t> forStaffId; // none in whole-appointment columns
    std::int64_t offsetMin = 0;             // from the appointment's start to the block's
    std::int64_t minutes = 0;
    QStringList serviceNames;
    std::vector<std::int64_t> guestIndexes; // empty for a whole appointment

    ApptBlockGeometry withLane(double left, double width) const {
        ApptBlockGeometry copy = *this;
        copy.leftFraction = left;
        copy.widthFraction = width;
        return copy;
    }
};

struct OverflowMarker {
    double top = 0;
    int count = 0;
    bool operator==(const OverflowMarker&) const = default;
};

struct DayColumnLayout {
    std::vector<ApptBlockGeometry> blocks; // the visible ones
    std::vector<OverflowMarker> overflowMarkers;
    std::vector<ApptItemPtr> hiddenItems;                                  // by start, each once
    std::map<std::int64_t, std::vector<std::int64_t>> hiddenGuestIndexes; // appointment id -> ascending
};

// The column's blocks, full width in lane 0, by start.
std::vector<ApptBlockGeometry> layoutStaffColumn(const std::vector<ApptItemPtr>& items,
                                                 std::optional<std::int64_t> forStaffId, int firstMinute);
// The column laid out in lanes, with its overflow.
DayColumnLayout layoutDayColumn(const std::vector<ApptItemPtr>& items, int firstMinute,
                                std::optional<std::int64_t> forStaffId = std::nullopt);

// The share of the column each visible block's words may use, per block in the layout's order. A
// block runs to the column's right edge, so where a block of a further lane is drawn over it near
// its top, its name, time and services keep to the part left of that block instead of running
// underneath it. `wordsDepth` is how far down a block its words reach, in pixels.
std::vector<double> blockWordRoom(const DayColumnLayout& layout, double wordsDepth);

} // namespace glimmerpad::appointment
