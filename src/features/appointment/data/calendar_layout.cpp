/*
 * Computes where appointment blocks go in a calendar column. addEntriesFor splits each appointment
 * into blocks measured in minutes, and layoutStaffColumn turns them into full-width pixel geometry
 * and marks conflicts. layoutDayColumn then spreads overlapping blocks over lanes and gathers
 * those beyond the shown lanes into overflow markers. blockWordRoom takes that finished layout and
 * works out how much width each block has left for its text. The functions keep no state between
 * calls, but the later passes depend on blocks staying sorted by top.
 */
#include "features/appointment/data/calendar_layout.h"

#include <algorithm>
#include <numeric>
#include <set>

namespace glimmerpad::appointment {

namespace {

// In pixels: a block may start up to this far above a lane's end and still use it, so a lane
// ending at 100.4 is free for a top of 100.
constexpr double kLaneReuseSlack = 0.5;
// Lanes 0, 1 and 2 are drawn; a block in a higher lane is hidden and counted in an overflow
// marker.
constexpr int kShownLanes = 3;
// With three shown lanes the step is at least 1/3, so this floor would matter only from nine lanes
// on, where 1/9 is below it.
constexpr double kMinLaneStep = 0.12;

// A block before it has pixels.
struct LayoutEntry {
    ApptItemPtr item;
    std::int64_t startMinute = 0; // of the day
    std::int64_t minutes = 0;
    // Minutes from the appointment's start to this block's start; 0 for a block of the whole
    // appointment.
    std::int64_t offsetMin = 0;
    double processingFraction = 0;
    QStringList serviceNames;
    // Empty for a block of the whole appointment, which is not tied to a guest.
    std::vector<std::int64_t> guestIndexes;
};

// 15 of 60 gives 0.25. A whole below 1 gives 0, which avoids the division, and the clamp holds odd
// input between 0 and 1.
double shareOf(std::int64_t part, std::int64_t whole) {
    if (whole < 1)
        return 0;
    return std::clamp(static_cast<double>(part) / static_cast<double>(whole), 0.0, 1.0);
}

bool isLive(const ApptItem& item) {
    return item.status != ApptStatus::cancelled && item.status != ApptStatus::noShow;
}

// The service names of the given lines, in the lines' sort order.
QStringList namesFor(const ApptItem& item, const std::set<std::int64_t>& lineIds) {
    std::vector<const ApptServiceDto*> lines;
    lines.reserve(item.services.size());
    for (const auto& s : item.services)
        lines.push_back(&s);
    // Pointers are sorted, so the item's own order stays untouched; the id settles equal sort
    // orders.
    std::stable_sort(lines.begin(), lines.end(), [](const ApptServiceDto* a, const ApptServiceDto* b) {
        return a->sortOrder != b->sortOrder ? a->sortOrder < b->sortOrder : a->id < b->id;
    });
    QStringList out;
    for (const auto* s : lines)
        if (lineIds.count(s->id))
            out << s->serviceName;
    return out;
}

// Adds one block for the whole appointment, or, for a given staff member, one per window that
// person works, split further where the guest changes. An appointment with segments but none for
// this person adds nothing.
void addEntriesFor(const ApptItemPtr& item, std::optional<std::int64_t> forStaffId, std::vector<LayoutEntry>& out) {
    const std::int64_t a = item->startMinuteOfDay();
    const booking::ServiceTimeline& t = item->timeline();
    if (!forStaffId || t.segments.empty()) {
        // The longest tail of all segments stands for the block: tails of 0, 20 and 10 minutes in
        // an 80-minute block give a fraction of 0.25.
        std::int64_t tail = 0;
        for (const auto& seg : t.segments)
            tail = std::max(tail, seg.endMin - seg.strictEndMin);
        std::set<std::int64_t> all;
        for (const auto& s : item->services)
            all.insert(s.id);
        LayoutEntry e;
        e.item = item;
        e.startMinute = a;
        e.minutes = item->blockMinutes();
        e.processingFraction = shareOf(tail, e.minutes);
        e.serviceNames = namesFor(*item, all);
        out.push_back(std::move(e));
        return;
    }
    const std::vector<booking::LineSegment> segs = t.segmentsFor(*forStaffId);
    // Passed false here and true in conflictIds: a drawn block covers the processing tail, while a
    // conflict looks at busy time only.
    for (const booking::StaffWindow& w : t.windowsFor(*forStaffId, false)) {
        std::vector<const booking::LineSegment*> inWindow;
        for (const auto& seg : segs)
            if (seg.startMin >= w.start && seg.endMin <= w.end)
                inWindow.push_back(&seg);
        if (inWindow.empty())
            continue;
        // Runs of consecutive segments of one guest.
        std::vector<std::vector<const booking::LineSegment*>> groups;
        for (const auto* seg : inWindow) {
            // A guest who comes back later starts a new run: guest indexes 0, 0, 1, 0 make three
            // runs, not two.
            if (groups.empty() || groups.back().back()->line.guestIndex != seg->line.guestIndex)
                groups.emplace_back();
            groups.back().push_back(seg);
        }
        if (groups.size() > 1) {
            for (const auto& group : groups) {
                const std::int64_t gs = group.front()->startMin;
                const std::int64_t ge = group.back()->endMin;
                std::set<std::int64_t> ids;
                for (const auto* seg : group)
                    ids.insert(seg->line.lineId);
                LayoutEntry e;
                e.item = item;
                // Segment times count from the appointment's start: one starting at minute 600
                // with a run from 30 to 75 gives a block at 630, 45 minutes long.
                e.startMinute = a + gs;
                e.minutes = ge - gs;
                e.offsetMin = gs;
                e.processingFraction = shareOf(group.back()->endMin - group.back()->strictEndMin, ge - gs);
                e.serviceNames = namesFor(*item, ids);
                e.guestIndexes = {group.front()->line.guestIndex};
                out.push_back(std::move(e));
            }
            continue;
        }
        const booking::LineSegment* last = inWindow.back();
        // The tail counts only when the last segment closes the window; otherwise it would not be
        // the final part of the block.
        const std::int64_t tail = last->endMin == w.end ? last->endMin - last->strictEndMin : 0;
        std::set<std::int64_t> ids;
        // Reached only with a single run, so this set ends up with one guest index.
        std::set<std::int64_t> guests;
        for (const auto* seg : inWindow) {
            ids.insert(seg->line.lineId);
            guests.insert(seg->line.guestIndex);
        }
        LayoutEntry e;
        e.item = item;
        e.startMinute = a + w.start;
        e.minutes = w.end - w.start;
        e.offsetMin = w.start;
        e.processingFraction = shareOf(tail, w.end - w.start);
        e.serviceNames = namesFor(*item, ids);
        e.guestIndexes.assign(guests.begin(), guests.end());
        out.push_back(std::move(e));
    }
}

// The appointments whose staff-busy windows overlap another live appointment's for the same staff
// member. Processing tails, one appointment's own blocks, and cancelled or no-show appointments
// never conflict.
std::set<std::int64_t> conflictIds(const std::vector<ApptItemPtr>& items, std::optional<std::int64_t> forStaffId) {
    std::vector<const ApptItem*> live;
    live.reserve(items.size());
    for (const auto& item : items)
        if (item && isLive(*item))
            live.push_back(item.get());
    std::vector<std::int64_t> staffIds;
    std::set<std::int64_t> seen;
    // With a staff member given, only that person's time is compared, so a clash in a colleague's
    // part of the same appointment is not marked in this column.
    if (forStaffId) {
        staffIds.push_back(*forStaffId);
    } else {
        for (const auto* item : live) {
            // An appointment without service lines is booked on its own staff member, so that id
            // joins the search.
            if (item->services.empty()) {
                if (seen.insert(item->staffId).second)
                    staffIds.push_back(item->staffId);
                continue;
            }
            for (const auto& s : item->services)
                if (seen.insert(s.staffId).second)
                    staffIds.push_back(s.staffId);
        }
    }
    std::set<std::int64_t> out;
    struct Candidate {
        std::int64_t id;
        std::vector<booking::StaffWindow> windows;
    };
    std::vector<Candidate> candidates;
    for (const std::int64_t s : staffIds) {
        candidates.clear();
        for (const auto* item : live) {
            const std::int64_t a = item->startMinuteOfDay();
            std::vector<booking::StaffWindow> windows;
            if (!item->services.empty()) {
                windows = item->timeline().windowsFor(s, true);
                // Shifted from the appointment's start to minutes of the day, so that windows of
                // different appointments can be compared: 0 to 30 in one starting at 600 becomes
                // 600 to 630.
                for (auto& w : windows) {
                    w.start += a;
                    w.end += a;
                }
            } else if (item->staffId == s) {
                // An override wins, whatever its value; without one a duration below 1 counts as
                // 45 minutes, so the appointment still takes up time.
                const std::int64_t length =
                    item->overrideMinutes ? *item->overrideMinutes : (item->durationMin < 1 ? 45 : item->durationMin);
                windows.push_back({a, a + length});
            }
            if (!windows.empty())
                candidates.push_back({item->appointmentId, std::move(windows)});
        }
        // Each item brings one candidate with all its windows, so an appointment's own windows are
        // not compared with each other. The list must hold an appointment once: a second copy
        // would conflict with the first.
        for (std::size_t i = 0; i < candidates.size(); ++i)
            for (std::size_t j = i + 1; j < candidates.size(); ++j)
                if (booking::StaffWindow::anyOverlap(candidates[i].windows, candidates[j].windows)) {
                    out.insert(candidates[i].id);
                    out.insert(candidates[j].id);
                }
    }
    return out;
}

} // namespace

std::vector<ApptBlockGeometry> layoutStaffColumn(const std::vector<ApptItemPtr>& items,
                                                 std::optional<std::int64_t> forStaffId, int firstMinute) {
    std::vector<ApptBlockGeometry> out;
    if (items.empty())
        return out;
    std::vector<LayoutEntry> entries;
    entries.reserve(items.size());
    for (const auto& item : items)
        if (item)
            addEntriesFor(item, forStaffId, entries);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LayoutEntry& a, const LayoutEntry& b) { return a.startMinute < b.startMinute; });
    // Found per appointment, not per block: when one window clashes, all blocks of that
    // appointment in the column are marked.
    const std::set<std::int64_t> conflicts = conflictIds(items, forStaffId);
    out.reserve(entries.size());
    for (auto& e : entries) {
        ApptBlockGeometry g;
        // Negative when the block starts before firstMinute.
        g.top = static_cast<double>(e.startMinute - firstMinute) * kCalendarPixelsPerMinute;
        // The minimum height can push a short block past its real end, so it may overlap the next
        // one on screen without a conflict; minutes keeps the true length.
        g.height = std::max(static_cast<double>(e.minutes) * kCalendarPixelsPerMinute, kCalendarMinBlockHeight);
        g.processingFraction = e.processingFraction;
        g.hasConflict = conflicts.count(e.item->appointmentId) > 0;
        g.leftFraction = 0;
        g.widthFraction = 1;
        g.forStaffId = forStaffId;
        g.offsetMin = e.offsetMin;
        g.minutes = e.minutes;
        g.serviceNames = std::move(e.serviceNames);
        g.guestIndexes = std::move(e.guestIndexes);
        // Moved only now because the conflict lookup above still reads e.item.
        g.item = std::move(e.item);
        out.push_back(std::move(g));
    }
    return out;
}

DayColumnLayout layoutDayColumn(const std::vector<ApptItemPtr>& items, int firstMinute, std::optional<std::int64_t> forStaffId) {
    DayColumnLayout layout;
    if (items.empty())
        return layout;
    std::vector<ApptBlockGeometry> blocks = layoutStaffColumn(items, forStaffId, firstMinute);
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const ApptBlockGeometry& a, const ApptBlockGeometry& b) { return a.top < b.top; });
    const std::size_t n = blocks.size();

    // Lanes: each block takes the first lane free at its top.
    std::vector<double> laneEnds;
    std::vector<int> lane(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const double top = blocks[i].top;
        const double bottom = top + blocks[i].height;
        std::size_t l = 0;
        // laneEnds holds the bottom of the last block in each lane. Blocks at 0 to 60, 30 to 90
        // and 60 to 120 take lanes 0, 1 and 0, as the first lane is free again at 60.
        while (l < laneEnds.size() && laneEnds[l] > top + kLaneReuseSlack)
            ++l;
        if (l == laneEnds.size())
            laneEnds.push_back(bottom);
        else
            laneEnds[l] = bottom;
        lane[i] = static_cast<int>(l);
    }

    // Clusters: the connected groups of blocks that overlap on screen.
    std::vector<std::size_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    // Follows the links to the group's root and shortens the path on the way, which keeps later
    // lookups quick.
    const auto root = [&parent](std::size_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const double iBottom = blocks[i].top + blocks[i].height;
        for (std::size_t j = i + 1; j < n; ++j) {
            // Sorted by top: once a block starts below this one's bottom, so do the rest.
            if (blocks[j].top >= iBottom)
                break;
            if (blocks[i].top < blocks[j].top + blocks[j].height) {
                const std::size_t a = root(i), b = root(j);
                // The smaller index becomes the root, so a cluster's root is its topmost block.
                if (a != b)
                    parent[std::max(a, b)] = std::min(a, b);
            }
        }
    }
    std::vector<std::size_t> cluster(n);
    std::map<std::size_t, std::size_t> clusterOfRoot;
    // Numbers the clusters from 0 in order of appearance, so they can index the vectors below:
    // roots 0, 0, 2, 2, 4 become 0, 0, 1, 1, 2. The size is taken before the insert, which makes
    // the first number 0.
    for (std::size_t i = 0; i < n; ++i) {
        const auto r = root(i);
        const auto found = clusterOfRoot.find(r);
        cluster[i] = found != clusterOfRoot.end() ? found->second : clusterOfRoot.emplace(r, clusterOfRoot.size()).first->second;
    }
    const std::size_t clusters = clusterOfRoot.size();
    std::vector<int> maxLane(clusters, 0);
    for (std::size_t i = 0; i < n; ++i)
        maxLane[cluster[i]] = std::max(maxLane[cluster[i]], lane[i]);
    std::vector<double> step(clusters, 0);
    for (std::size_t c = 0; c < clusters; ++c) {
        // A deepest lane of 0 gives step 0, a deepest lane of 1 gives 1/2, and 2 or more gives
        // 1/3, since hidden lanes take no width.
        const int lanes = std::min(kShownLanes - 1, maxLane[c]) + 1;
        step[c] = lanes > 1 ? std::max(1.0 / lanes, kMinLaneStep) : 0;
    }

    struct Hidden {
        double firstTop = 0;
        int count = 0;
    };
    std::vector<std::size_t> markerOrder;
    std::map<std::size_t, Hidden> hidden;
    std::map<std::int64_t, std::set<std::int64_t>> hiddenGuests;
    std::set<std::int64_t> hiddenIds;
    layout.blocks.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (lane[i] < kShownLanes) {
            // A block runs from its lane to the right edge, under the later lanes. With three
            // lanes the lefts are 0, 1/3 and 2/3 and the widths 1, 2/3 and 1/3.
            const double left = lane[i] * step[cluster[i]];
            layout.blocks.push_back(blocks[i].withLane(left, 1 - left));
            continue;
        }
        const std::size_t c = cluster[i];
        // Only the first hidden block of a cluster sets firstTop; as blocks come by top, that is
        // the highest one.
        auto [entry, first] = hidden.try_emplace(c, Hidden{blocks[i].top, 0});
        if (first)
            markerOrder.push_back(c);
        ++entry->second.count;
        const ApptItemPtr& item = blocks[i].item;
        // The marker counts blocks, but an appointment is listed once, so the counts can add up to
        // more than hiddenItems holds.
        if (hiddenIds.insert(item->appointmentId).second)
            layout.hiddenItems.push_back(item);
        if (!blocks[i].guestIndexes.empty())
            hiddenGuests[item->appointmentId].insert(blocks[i].guestIndexes.begin(), blocks[i].guestIndexes.end());
    }
    for (const std::size_t c : markerOrder)
        layout.overflowMarkers.push_back({hidden[c].firstTop, hidden[c].count});
    // The list was filled by block top, and a hidden block may start well after its appointment
    // does, so it is sorted again by appointment start.
    std::stable_sort(layout.hiddenItems.begin(), layout.hiddenItems.end(), [](const ApptItemPtr& a, const ApptItemPtr& b) {
        return a->startMinuteOfDay() < b->startMinuteOfDay();
    });
    for (const auto& [id, guests] : hiddenGuests)
        layout.hiddenGuestIndexes[id].assign(guests.begin(), guests.end());
    return layout;
}

// Gives one share per entry of layout.blocks, at the same index, as a fraction of the column's
// width; wordsDepth is in pixels from the block's top.
std::vector<double> blockWordRoom(const DayColumnLayout& layout, double wordsDepth) {
    const std::vector<ApptBlockGeometry>& blocks = layout.blocks;
    std::vector<double> room;
    room.reserve(blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const ApptBlockGeometry& under = blocks[i];
        // A block shorter than the words' depth is checked over its own height only.
        const double wordsEnd = under.top + std::min(under.height, wordsDepth);
        double share = under.widthFraction;
        // Blocks come by top, and a later one is drawn over an earlier one.
        for (std::size_t j = i + 1; j < blocks.size(); ++j) {
            const ApptBlockGeometry& over = blocks[j];
            if (over.top >= wordsEnd)
                break;
            // Only a block starting further right narrows the room: a full-width block covered
            // from 1/3 and from 2/3 beside its words keeps 1/3. One that starts below the words
            // takes nothing away.
            if (over.leftFraction > under.leftFraction && over.top + over.height > under.top)
                share = std::min(share, over.leftFraction - under.leftFraction);
        }
        room.push_back(share);
    }
    return room;
}

} // namespace glimmerpad::appointment
