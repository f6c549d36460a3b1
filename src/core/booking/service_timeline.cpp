/*
 * Places the lines of an order on a minute axis and derives from that when each staff member is
 * busy. compute picks one of three timings, and the party timing calls it again for each guest's
 * lines. computeCommitted builds on compute and then reconciles the result with the length stored
 * for the appointment. The resulting segments feed the queries at the end, which only read them.
 */
#include "core/booking/service_timeline.h"

#include <algorithm>
#include <map>
#include <set>

namespace glimmerpad::booking {

namespace {

std::size_t guestCountOf(const std::vector<TimelineLine>& lines) {
    std::set<std::int64_t> guests;
    for (const auto& line : lines)
        guests.insert(line.guestIndex);
    return guests.size();
}

// The empty list is excluded by hand because all_of is true for it. A single line without a pin
// makes this false for the whole list.
bool allPinned(const std::vector<TimelineLine>& lines) {
    return !lines.empty() &&
           std::all_of(lines.begin(), lines.end(), [](const TimelineLine& l) { return l.startOffsetMin.has_value(); });
}

// The inner max keeps the upper bound from falling below 0, as std::clamp requires bounds in
// order.
std::int64_t clampMinutes(std::int64_t value, std::int64_t total) {
    return std::clamp<std::int64_t>(value, 0, std::max<std::int64_t>(total, 0));
}

// Reads every offset without checking it, so it may only be called once allPinned has held.
ServiceTimeline explicitTimeline(std::vector<TimelineLine> lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const TimelineLine& a, const TimelineLine& b) {
        if (*a.startOffsetMin != *b.startOffsetMin)
            return *a.startOffsetMin < *b.startOffsetMin;
        if (a.sortOrder != b.sortOrder)
            return a.sortOrder < b.sortOrder;
        return a.lineId < b.lineId;
    });
    ServiceTimeline out;
    out.isExplicit = true;
    for (const auto& line : lines) {
        const std::int64_t start = *line.startOffsetMin;
        out.segments.push_back({line, start, start + line.totalMin, start + line.strictMin});
        // The total is the latest end, not the sum: 30-minute lines pinned at 0 and 15 give 45.
        out.totalMin = std::max(out.totalMin, start + line.totalMin);
    }
    return out;
}

// The map orders the segments by guest index. Each inner list holds one guest, so compute cannot
// come back here; a guest whose own lines are all pinned is timed by those pins. Guests of 60 and
// 45 minutes give a total of 60.
ServiceTimeline partyTimeline(const std::vector<TimelineLine>& lines) {
    std::map<std::int64_t, std::vector<TimelineLine>> byGuest;
    for (const auto& line : lines)
        byGuest[line.guestIndex].push_back(line);
    ServiceTimeline out;
    for (const auto& [guest, own] : byGuest) {
        const ServiceTimeline timed = ServiceTimeline::compute(own);
        out.segments.insert(out.segments.end(), timed.segments.begin(), timed.segments.end());
        out.totalMin = std::max(out.totalMin, timed.totalMin);
    }
    return out;
}

// Lines of one service that start together, each with a different staff id; the run lasts as long
// as its longest line.
struct TimelineRun {
    std::int64_t serviceId = 0;
    std::vector<TimelineLine> lines;
    std::set<std::int64_t> staffIds;
    std::int64_t startMin = 0;
    std::int64_t length = 0;
};

ServiceTimeline automaticTimeline(std::vector<TimelineLine> lines, std::optional<std::int64_t> overrideMinutes) {
    std::stable_sort(lines.begin(), lines.end(), [](const TimelineLine& a, const TimelineLine& b) {
        return a.sortOrder != b.sortOrder ? a.sortOrder < b.sortOrder : a.lineId < b.lineId;
    });
    // Only the last run can be joined: the same service done side by side by different staff.
    std::vector<TimelineRun> runs;
    for (const auto& line : lines) {
        // A staff id already in the run opens a new one, as nobody does two lines at once. Service
        // 7 by staff 1, 2 and 1 again gives two runs. Id 0 is treated like any other, so two
        // unassigned lines never share a run.
        if (!runs.empty() && runs.back().serviceId == line.serviceId && !runs.back().staffIds.count(line.staffId)) {
            runs.back().lines.push_back(line);
            runs.back().staffIds.insert(line.staffId);
        } else {
            TimelineRun run;
            run.serviceId = line.serviceId;
            run.lines.push_back(line);
            run.staffIds.insert(line.staffId);
            runs.push_back(std::move(run));
        }
    }
    // Runs follow one another without gaps: lengths of 30 and 45 start at 0 and 30 and give a
    // natural total of 75.
    std::int64_t natural = 0;
    for (auto& run : runs) {
        run.startMin = natural;
        for (const auto& line : run.lines)
            run.length = std::max(run.length, line.totalMin);
        natural += run.length;
    }
    const bool overrides = overrideMinutes && *overrideMinutes >= 1;
    const std::int64_t total = overrides ? *overrideMinutes : natural;
    // Only a longer override adds time: with a natural 75, an override of 90 gives 15 extra and
    // one of 60 gives 0.
    const std::int64_t extra = overrides && total - natural >= 1 ? total - natural : 0;

    ServiceTimeline out;
    out.totalMin = total;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const bool last = r + 1 == runs.size();
        const std::int64_t s = runs[r].startMin;
        for (const auto& line : runs[r].lines) {
            // An override stretches or cuts every line of the last run to the total. Earlier runs
            // keep their lengths unless the clamp below cuts them at a shorter total.
            const std::int64_t rawEnd = last && overrides ? total : s + line.totalMin;
            // The extra time counts as staff-busy time, so the processing tail keeps its length in
            // the run's longest line. A last line starting at 30 with 45 minutes, 35 of them
            // strict, under an override of 90 ends at 90 and is strict until 80.
            const std::int64_t rawStrict = s + line.strictMin + (last ? extra : 0);
            const std::int64_t end = clampMinutes(rawEnd, total);
            // The outer min keeps the strict end from passing the end of the segment.
            out.segments.push_back({line, clampMinutes(s, total), end, std::min(clampMinutes(rawStrict, total), end)});
        }
    }
    return out;
}

} // namespace

bool StaffWindow::anyOverlap(const std::vector<StaffWindow>& a, const std::vector<StaffWindow>& b) {
    // Every pair is compared, so neither list has to be sorted or merged.
    for (const auto& x : a)
        for (const auto& y : b)
            if (x.start < y.end && y.start < x.end)
                return true;
    return false;
}

bool StaffWindow::sameWindows(const std::vector<StaffWindow>& a, const std::vector<StaffWindow>& b) {
    return a == b;
}

ServiceTimeline ServiceTimeline::compute(const std::vector<TimelineLine>& lines,
                                         std::optional<std::int64_t> overrideMinutes) {
    if (lines.empty())
        return {};
    // Pins are tested before guests, so a fully pinned party is timed as explicit and its segments
    // come out in start order, not guest by guest.
    if (allPinned(lines))
        return explicitTimeline(lines);
    if (guestCountOf(lines) > 1)
        return partyTimeline(lines);
    return automaticTimeline(lines, overrideMinutes);
}

ServiceTimeline ServiceTimeline::computeCommitted(const std::vector<TimelineLine>& lines,
                                                  std::optional<std::int64_t> storedMinutes,
                                                  std::optional<std::int64_t> overrideMinutes) {
    if (allPinned(lines) || guestCountOf(lines) > 1) {
        ServiceTimeline t = compute(lines);
        // A stored length that is absent, not positive or not shorter leaves the timeline as
        // computed.
        if (storedMinutes && *storedMinutes > 0 && *storedMinutes < t.totalMin)
            return t.clippedTo(*storedMinutes);
        return t;
    }
    ServiceTimeline t = compute(lines, overrideMinutes);
    // A valid override has already shaped t and wins over the stored length, which matters only
    // from here on.
    if ((overrideMinutes && *overrideMinutes >= 1) || !storedMinutes || *storedMinutes <= 0 || lines.empty())
        return t;
    // Two 30-minute lines side by side compute to 30 but add up to 60. A stored 30 or 60 keeps the
    // computed timeline with its total of 30, while a stored 50 is applied as an override.
    std::int64_t sequential = 0;
    for (const auto& line : lines)
        sequential += line.totalMin;
    if (*storedMinutes == t.totalMin || *storedMinutes == sequential)
        return t;
    return compute(lines, storedMinutes);
}

ServiceTimeline ServiceTimeline::clippedTo(std::int64_t minutes) const {
    ServiceTimeline out = *this;
    // Segments beyond the limit shrink to zero length at it instead of being removed, so segmentOf
    // still finds their lines.
    for (auto& s : out.segments) {
        s.startMin = std::min(s.startMin, minutes);
        s.endMin = std::min(s.endMin, minutes);
        s.strictEndMin = std::min(s.strictEndMin, minutes);
    }
    out.totalMin = minutes;
    return out;
}

std::vector<LineSegment> ServiceTimeline::segmentsFor(std::int64_t staffId) const {
    std::vector<LineSegment> out;
    for (const auto& s : segments)
        if (s.line.staffId == staffId)
            out.push_back(s);
    return out;
}

std::vector<StaffWindow> ServiceTimeline::windowsFor(std::int64_t staffId, bool strict) const {
    std::vector<StaffWindow> windows;
    for (const auto& s : segments) {
        if (s.line.staffId != staffId)
            continue;
        const std::int64_t end = strict ? s.strictEndMin : s.endMin;
        // Drops empty windows, such as those left by clipping or by a line without strict minutes.
        if (end > s.startMin)
            windows.push_back({s.startMin, end});
    }
    // Merging looks only at the last merged window, so the windows must be in start order first.
    std::stable_sort(windows.begin(), windows.end(),
                     [](const StaffWindow& a, const StaffWindow& b) { return a.start < b.start; });
    std::vector<StaffWindow> merged;
    for (const auto& w : windows) {
        if (!merged.empty() && w.start <= merged.back().end)
            merged.back().end = std::max(merged.back().end, w.end);
        else
            merged.push_back(w);
    }
    return merged;
}

// The pointer leads into this timeline's own segments and is valid only while they exist
// unchanged.
const LineSegment* ServiceTimeline::segmentOf(std::int64_t lineId) const {
    for (const auto& s : segments)
        if (s.line.lineId == lineId)
            return &s;
    return nullptr;
}

bool ServiceTimeline::isParty() const {
    std::set<std::int64_t> guests;
    for (const auto& s : segments)
        guests.insert(s.line.guestIndex);
    return guests.size() > 1;
}

} // namespace glimmerpad::booking
