// Which waiting customer a freed slot goes to.

#include "core/booking/waitlist_match.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <vector>

using namespace glimmerpad::booking;

namespace {

// Slot, creation times and window bounds all come from here, as local milliseconds since the
// epoch, so midnight and ten o'clock on one date differ only by the hours between them.
std::int64_t marchAt(int day, int hour, int minute = 0) {
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute), Qt::LocalTime).toMSecsSinceEpoch();
}

WaitlistEntry waitingEntry(std::int64_t id, std::int64_t createdAt, std::string priority = "fifo") {
    WaitlistEntry e;
    e.id = id;
    e.status = "waiting";
    e.priority = std::move(priority);
    e.createdAtMs = createdAt;
    return e;
}

// Comparing ids in sequence makes the order of the result part of each expectation.
std::vector<std::int64_t> matchedIds(const std::vector<WaitlistEntry>& entries) {
    std::vector<std::int64_t> out;
    for (const auto& e : entries)
        out.push_back(e.id);
    return out;
}

} // namespace

TEST(MatchWaitlist, PreferencesWindowAndOrder) {
    const std::int64_t slot = marchAt(13, 10); // staff 7, service 3
    auto open = waitingEntry(1, marchAt(1, 9));
    auto staffOther = waitingEntry(2, marchAt(1, 9));
    staffOther.preferredStaffIds = {8};
    auto staffMatch = waitingEntry(3, marchAt(2, 9));
    // The matching id 7 stands second, so a look at the first preferred id alone would miss this
    // entry.
    staffMatch.preferredStaffIds = {8, 7};
    auto serviceOther = waitingEntry(4, marchAt(1, 9));
    serviceOther.preferredServiceIds = {4};
    auto startAtSlot = waitingEntry(5, marchAt(3, 9));
    startAtSlot.preferredDateStartMs = slot;
    auto endAtSlot = waitingEntry(6, marchAt(4, 9));
    endAtSlot.preferredDateEndMs = slot;
    auto startLater = waitingEntry(7, marchAt(1, 9));
    // One millisecond past the slot is the smallest step that shuts an entry out; a start equal to
    // the slot still matches.
    startLater.preferredDateStartMs = slot + 1;
    auto endMidnight = waitingEntry(8, marchAt(1, 9)); // the end is the first instant of the slot's day
    endMidnight.preferredDateEndMs = marchAt(13, 0);
    auto offered = waitingEntry(9, marchAt(1, 8));
    offered.status = "offered";
    auto cancelled = waitingEntry(10, marchAt(1, 8));
    cancelled.status = "cancelled";
    auto urgentNewest = waitingEntry(11, marchAt(10, 9), "urgent");
    auto vipOlder = waitingEntry(12, marchAt(5, 9), "vip");

    struct Case {
        const char* name;
        std::vector<WaitlistEntry> entries;
        std::vector<std::int64_t> expected;
    };
    // In the priority case the input order is 1, 11, 5, 12. Vip and urgent rank alike, so age
    // decides between them: 12 from 5 March precedes 11 from 10 March. The fifo entries follow, 1
    // from 1 March and 5 from 3 March.
    const Case cases[] = {
        {"no preferences match any slot", {open}, {1}},
        {"another staff member is passed over, one of several preferred matches", {staffOther, staffMatch}, {3}},
        {"another service is passed over", {serviceOther}, {}},
        {"both bounds are inclusive", {startAtSlot, endAtSlot}, {5, 6}},
        {"a window starting after the slot", {startLater}, {}},
        {"an end at midnight leaves the later slots of that day out", {endMidnight}, {}},
        {"only waiting entries, even when they fit", {offered, cancelled}, {}},
        {"any priority but fifo first, then the oldest", {open, urgentNewest, startAtSlot, vipOlder}, {12, 11, 1, 5}},
        {"nothing waits", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The ids are noted before the call because the function must not reorder the caller's
        // list.
        const auto before = matchedIds(c.entries);
        EXPECT_EQ(matchedIds(matchWaitlist(c.entries, slot, 3, 7)), c.expected);
        EXPECT_EQ(matchedIds(c.entries), before);
    }
}
