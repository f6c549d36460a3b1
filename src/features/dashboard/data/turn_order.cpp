/*
 * Orders the turn sheet's columns and works out the new id lists after a drag or a change of day.
 * Everything starts from a base list that covers each column once, whatever the saved order lacks
 * or has too much of. Further rules are stable sorts laid over that base, with the group sort
 * last, so each earlier order survives as the tie-breaker of the next. Results come back as new
 * values, and saving them is left to the caller.
 */
#include "features/dashboard/data/turn_order.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace glimmerpad::dashboard {

namespace {

// Stable by a key, ascending: ties keep their input order.
template <class Key>
std::vector<TurnColumn> turnStableBy(std::vector<TurnColumn> columns, Key key) {
    std::stable_sort(columns.begin(), columns.end(), [&](const TurnColumn& a, const TurnColumn& b) { return key(a) < key(b); });
    return columns;
}

std::vector<TurnColumn> turnInRosterOrder(std::vector<TurnColumn> columns) {
    return turnStableBy(std::move(columns), [](const TurnColumn& c) { return c.rosterIndex; });
}

// Every id must have a column, since at() throws otherwise; ids from manualBaseIds over the same
// columns meet this.
std::vector<TurnColumn> turnArrangedBy(const std::vector<TurnColumn>& columns, const std::vector<std::int64_t>& ids) {
    std::map<std::int64_t, const TurnColumn*> byId;
    for (const TurnColumn& c : columns)
        byId.emplace(c.staff.id, &c);
    std::vector<TurnColumn> out;
    out.reserve(columns.size());
    for (const std::int64_t id : ids)
        out.push_back(*byId.at(id));
    return out;
}

// The pointer leads into columns and is null when the id has none.
const TurnColumn* turnColumnOf(const std::vector<TurnColumn>& columns, std::int64_t id) {
    const auto found = std::find_if(columns.begin(), columns.end(), [id](const TurnColumn& c) { return c.staff.id == id; });
    return found == columns.end() ? nullptr : &*found;
}

} // namespace

TurnSortMode effectiveSortMode(const TurnSheetSettings& settings, const QDate& day, const QDate& today) {
    return day == today ? settings.mode : TurnSortMode::manual;
}

std::vector<std::int64_t> manualBaseIds(const std::vector<TurnColumn>& columns, const std::vector<std::int64_t>& order) {
    std::set<std::int64_t> present;
    for (const TurnColumn& c : columns)
        present.insert(c.staff.id);
    std::vector<std::int64_t> ids;
    std::set<std::int64_t> kept;
    // With columns 1, 2, 3 in roster order, a saved order of 3, 9, 3 yields just 3 here, and the
    // loop below adds 1 and 2.
    for (const std::int64_t id : order)
        if (present.contains(id) && kept.insert(id).second)
            ids.push_back(id);
    for (const TurnColumn& c : turnInRosterOrder(columns))
        if (kept.insert(c.staff.id).second)
            ids.push_back(c.staff.id);
    return ids;
}

std::vector<TurnColumn> orderTurnColumns(const std::vector<TurnColumn>& columns, const QDate& day,
                                         const TurnSheetSettings& settings, const QDate& today, std::int64_t loadUnitMinutes) {
    const bool isToday = day == today;
    // The rotation's list is used only for today, in rotate mode and once a rotation is saved. In
    // load mode the manual order still matters, as it settles equal loads.
    const std::vector<std::int64_t>& base =
        isToday && settings.mode == TurnSortMode::rotate && settings.rotation ? settings.rotation->order : settings.order;
    std::vector<TurnColumn> ordered = turnArrangedBy(columns, manualBaseIds(columns, base));
    if (isToday && settings.mode == TurnSortMode::load) {
        // Computed once per column up front, because the sort asks for its key at every
        // comparison.
        std::map<std::int64_t, double> loads;
        for (const TurnColumn& c : ordered)
            loads[c.staff.id] = staffLoadOf(c.cells, loadUnitMinutes);
        ordered = turnStableBy(std::move(ordered), [&](const TurnColumn& c) { return loads.at(c.staff.id); });
    }
    // Must run last: a member on leave with load 0 still stands behind a working one with load 5.
    return turnStableBy(std::move(ordered), [](const TurnColumn& c) { return turnColumnRank(c); });
}

// However many days have passed, a single member moves and the result is dated today.
std::optional<TurnRotation> rollTurnRotation(const TurnRotation& stored, const std::vector<TurnColumn>& columns, const QDate& today) {
    // Counted on calendar dates, so a change of clocks in between changes nothing.
    if (stored.date.daysTo(today) < 1)
        return std::nullopt;
    std::optional<std::int64_t> first;
    for (const std::int64_t id : manualBaseIds(columns, stored.order)) {
        const TurnColumn* column = turnColumnOf(columns, id);
        if (column && turnColumnRank(*column) == 0) {
            first = id;
            break;
        }
    }
    // Starts from the stored list, not from manualBaseIds, so members without a column on that
    // sheet keep their place in the rotation.
    std::vector<std::int64_t> order = stored.order;
    const std::set<std::int64_t> known(order.begin(), order.end());
    for (const TurnColumn& c : turnInRosterOrder(columns))
        if (!known.contains(c.staff.id))
            order.push_back(c.staff.id);
    if (first) {
        // The id is sure to be found: it comes from the stored order or from a column appended
        // just above. If 1 was on leave and 2 worked, the order 1, 2, 3 becomes 1, 3, 2.
        order.erase(std::find(order.begin(), order.end(), *first));
        order.push_back(*first);
    }
    return TurnRotation{today, std::move(order)};
}

std::optional<std::vector<std::int64_t>> reorderedTurnOrder(std::int64_t moved, const TurnSheetSettings& settings,
                                                            const std::vector<TurnColumn>& columns, std::int64_t target) {
    const auto position = [&](std::int64_t id) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].staff.id == id)
                return i;
        return std::nullopt;
    };
    // The direction of the drag is read from the columns on screen, while the insertion below
    // happens in the manual order.
    const std::optional<std::size_t> from = position(moved);
    const std::optional<std::size_t> to = position(target);
    if (!from || !to || turnColumnRank(columns[*from]) != turnColumnRank(columns[*to]))
        return std::nullopt;
    std::vector<std::int64_t> ids = manualBaseIds(columns, settings.order);
    // Taken out first, so that the target's position is looked up in the list without it. In 1, 2,
    // 3, dragging 1 onto 3 gives 2, 3, 1 and dragging 3 onto 1 gives 3, 1, 2.
    ids.erase(std::remove(ids.begin(), ids.end(), moved), ids.end());
    auto at = std::find(ids.begin(), ids.end(), target);
    if (*from < *to)
        ++at; // after the target when the moved column stood before it
    ids.insert(at, moved);
    std::set<std::int64_t> onSheet;
    for (const TurnColumn& c : columns)
        onSheet.insert(c.staff.id);
    // Saved members who have no column on this sheet go to the end; without this a drag would
    // erase them from the saved order.
    for (const std::int64_t id : settings.order)
        if (onSheet.insert(id).second)
            ids.push_back(id);
    return ids;
}

} // namespace glimmerpad::dashboard
