/*
 * Checks how the front desk works out who and what is in use from the open tickets, and how a
 * queue card words its figures. Small builders make staff, ticket lines and tickets, which go
 * straight into the functions under test without a database or server. Staff entries are derived
 * first and then passed to busyStaffIdsToExclude, which decides who cannot be picked. Session 7
 * stands for the current one and 6 for an earlier one, whose entries count as stale. The current
 * time is an argument wherever it matters, so the results do not depend on the clock.
 */
#include "features/front_desk/data/front_desk_status.h"
#include "features/front_desk/data/queue_card_figures.h"
#include "features/staff/data/staff_availability.h"

#include <gtest/gtest.h>

namespace glimmerpad::checkin {
namespace {

// The fixed "now" of these tests, in local time; other moments are written as offsets in seconds
// from it.
const QDateTime kNine(QDate(2026, 12, 18), QTime(9, 0));

staff::StaffDto member(std::int64_t id, QString name, bool provides = true) {
    staff::StaffDto s;
    s.id = id;
    s.name = std::move(name);
    s.providesServices = provides;
    return s;
}

// Names are made from the ids, such as "Service 10" and "Staff 2", and later checks rely on that
// form. The start time and the extra segments stay unset, so a test that needs them sets them
// itself.
models::TicketServiceDto line(std::int64_t serviceId, QString status, std::vector<std::int64_t> staff = {}) {
    models::TicketServiceDto l;
    l.serviceId = serviceId;
    l.serviceName = QStringLiteral("Service %1").arg(serviceId);
    l.status = std::move(status);
    for (auto id : staff) {
        models::StaffAssignmentDto a;
        a.staffId = id;
        a.staffName = QStringLiteral("Staff %1").arg(id);
        l.assignments.push_back(a);
    }
    return l;
}

// An empty name adds no customer at all, which is how a ticket comes to be shown as "Guest". The
// ticket itself is in service whatever the status of its lines.
models::TicketWithDetails ticket(QString customer, std::optional<std::int64_t> session,
                                 std::vector<models::TicketServiceDto> lines) {
    models::TicketWithDetails t;
    t.ticket.sessionId = session;
    t.ticket.status = QStringLiteral("in_service");
    if (!customer.isEmpty()) {
        models::CustomerDto c;
        c.id = 1;
        c.name = std::move(customer);
        t.customers.push_back(c);
    }
    t.services = std::move(lines);
    return t;
}

// Keeps the order of the entries, so comparing the result checks the sorting as well as the
// members.
std::vector<std::int64_t> ids(const std::vector<StaffStatusEntry>& entries) {
    std::vector<std::int64_t> out;
    for (const auto& e : entries)
        out.push_back(e.staff.id);
    return out;
}

TEST(StaffStatusRules, LeaveBeatsBusyAndGroupsKeepServerOrder) {
    const std::vector<staff::StaffDto> staff = {member(1, "Ann"), member(2, "Bo"), member(3, "Cy"), member(4, "Di")};
    // Newest first: Bo's first ticket in list order is Mia's.
    const std::vector<models::TicketWithDetails> tickets = {
        ticket("Mia", 7, {line(10, "completed", {2})}),
        ticket("", 7, {line(11, "in_service", {2, 4}), line(12, "waiting", {1})}),
    };
    // The last argument holds the staff on leave. Bo (2) and Di (4) are busy, Cy (3) is free and
    // Ann (1) is on leave despite her waiting line, so the groups come out as 2, 4, then 3, then
    // 1.
    const auto entries = deriveStaffStatuses(staff, 7, tickets, {1});
    EXPECT_EQ(ids(entries), (std::vector<std::int64_t>{2, 4, 3, 1}));
    EXPECT_EQ(entries[0].status, StaffStatus::busy);
    EXPECT_EQ(entries[0].customerName, QStringLiteral("Mia")) << "a completed line of a ticket in service counts";
    EXPECT_EQ(entries[1].customerName, QStringLiteral("Guest"));
    EXPECT_EQ(entries[2].status, StaffStatus::available);
    EXPECT_EQ(entries[3].status, StaffStatus::onLeave) << "on leave wins over an assignment";
    EXPECT_FALSE(entries[3].customerName.has_value());
}

TEST(StaffStatusRules, StaleBusyEntriesAreShownButNeverExcluded) {
    const std::vector<staff::StaffDto> staff = {member(1, "Ann"), member(2, "Bo")};
    const std::vector<models::TicketWithDetails> tickets = {ticket("Old", 6, {line(10, "in_service", {1})}),
                                                            ticket("New", 7, {line(11, "in_service", {2})})};
    const auto entries = deriveStaffStatuses(staff, 7, tickets, {});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].status, StaffStatus::busy);
    EXPECT_TRUE(entries[0].isStale);
    // Ann's ticket belongs to session 6, so she is shown as busy but can still be picked. Bo stays
    // excluded even with the release setting on, because his line has no start time and so no
    // known end.
    EXPECT_EQ(busyStaffIdsToExclude(false, kNine, entries), (std::set<std::int64_t>{2}));
    EXPECT_EQ(busyStaffIdsToExclude(true, kNine, entries), (std::set<std::int64_t>{2}));

    // Without a known session nothing is stale and every ticket stays in the queue.
    const auto unknown = deriveStaffStatuses(staff, std::nullopt, tickets, {});
    EXPECT_FALSE(unknown[0].isStale);
    EXPECT_EQ(currentSessionOnly(tickets, std::nullopt).size(), 2u);
    EXPECT_EQ(currentSessionOnly(tickets, 7).size(), 1u);
}

// Hands-on work began at 8:00 and the extras at 8:40. Blocked 5 and extra servicing 15 minutes add
// up to 20, which gives 9:00; the 30 processing minutes are left out.
TEST(StaffStatusRules, ProcessingReleasesOnlyWithTheSettingOn) {
    auto started = line(10, "in_service", {1});
    started.startedAt = kNine.addSecs(-3600);
    started.extrasStartAt = kNine.addSecs(-20 * 60);
    started.extraTimesJson = QStringLiteral(
        R"([{"kind":"blocked","durationMinutes":5},{"kind":"processing","durationMinutes":30},{"kind":"extraServicing","durationMinutes":15}])");
    ASSERT_EQ(ticketServiceStrictEndAt(started), kNine) << "processing minutes are not hands-on";

    const auto entries = deriveStaffStatuses({member(1, "Ann")}, 7, {ticket("Mia", 7, {started})}, {});
    // The end itself already counts as released: excluded at 8:59, free at 9:00. With the setting
    // off, the line still blocks an hour later.
    EXPECT_TRUE(busyStaffIdsToExclude(true, kNine, entries).empty()) << "released exactly at the end";
    EXPECT_EQ(busyStaffIdsToExclude(true, kNine.addSecs(-60), entries), (std::set<std::int64_t>{1}));
    EXPECT_EQ(busyStaffIdsToExclude(false, kNine.addSecs(3600), entries), (std::set<std::int64_t>{1}));

    // Without segments or without a start there is no strict end, and the function returns nothing
    // instead of guessing a time.
    auto noSegments = started;
    noSegments.extraTimesJson.reset();
    EXPECT_FALSE(ticketServiceStrictEndAt(noSegments).has_value());
    auto notStarted = started;
    notStarted.startedAt.reset();
    EXPECT_FALSE(ticketServiceStrictEndAt(notStarted).has_value());
}

TEST(ResourceStatusRules, CountsLinkedResourcesOfLinesInService) {
    // The fourth value is the capacity, which decides between in use and full.
    const std::vector<ResourceDto> resources = {{1, "Room A", "room", 3, true, std::nullopt},
                                                {2, "Chair", "chair", 1, true, std::nullopt},
                                                {3, "Steamer", "equipment", 4, true, std::nullopt},
                                                {4, "Room B", "room", 2, true, std::nullopt}};
    // Maps a service to the resources it needs: service 10 takes Room A and the chair, service 11
    // only Room A.
    const std::map<std::int64_t, std::vector<std::int64_t>> links = {{10, {1, 2}}, {11, {1}}};
    const std::vector<models::TicketWithDetails> tickets = {
        ticket("Mia", 7, {line(10, "in_service"), line(11, "in_service"), line(10, "completed")}),
        ticket("Old", 6, {line(11, "waiting")}),
    };
    // Room A is used by the lines of services 10 and 11, so 2 of 3; the completed line adds
    // nothing. The chair is used once, which fills its capacity of 1.
    const auto entries = deriveResourceStatuses(7, tickets, resources, links);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].resource.id, 1);
    EXPECT_EQ(entries[0].inUseCount, 2);
    EXPECT_EQ(entries[0].state(), ResourceUseState::inUse);
    EXPECT_EQ(entries[1].resource.id, 2);
    EXPECT_EQ(entries[1].state(), ResourceUseState::full) << "capacity 1 is full with one line";
    EXPECT_EQ(entries[2].resource.id, 3);
    EXPECT_EQ(entries[2].state(), ResourceUseState::free);
    EXPECT_EQ(entries[3].resource.id, 4);
    EXPECT_FALSE(entries[0].isStale) << "a waiting line of an old ticket uses nothing";

    // Lines count one by one even on the same ticket, so three lines of service 11 fill Room A's
    // capacity of 3.
    const auto third = deriveResourceStatuses(
        7, {ticket("A", 7, {line(11, "in_service"), line(11, "in_service"), line(11, "in_service")})}, resources, links);
    EXPECT_EQ(third[0].state(), ResourceUseState::full);
    // Unlike the waiting line above, a line still in service on an old ticket does use the room,
    // and the entry is marked stale.
    const auto stale = deriveResourceStatuses(7, {ticket("Old", 6, {line(11, "in_service")})}, resources, links);
    EXPECT_TRUE(stale[0].isStale);
}

TEST(StaffStatusRules, DashboardShowsShiftLeaveAndWorkingStaff) {
    const std::vector<staff::StaffDto> active = {member(1, "Ann"), member(2, "Bo"), member(3, "Cy"),
                                                 member(4, "Front", false), member(5, "Later")};
    staff::OnDutyStaffIds duty;
    duty.inShiftNow = {3, 1, 4};
    duty.onLeaveNow = {2};
    duty.scheduledToday = {1, 2, 3, 5};
    // Ann and Cy are on shift and follow the order of the active list, and Bo is added as on
    // leave. Front provides no services and appears only through the line in service assigned to
    // him; Later is merely scheduled for today and is left out.
    const auto shown = staffForDashboard(active, duty, {ticket("Mia", 7, {line(10, "in_service", {4})})});
    std::vector<std::int64_t> got;
    for (const auto& s : shown)
        got.push_back(s.id);
    EXPECT_EQ(got, (std::vector<std::int64_t>{1, 3, 2, 4})) << "a later shift is not listed; a non-provider only while working";
}

TEST(QueueCardFigures, WaitingAndElapsedTexts) {
    const QString just = QStringLiteral("Just arrived");
    struct Case { int seconds; const char* card; const char* dialog; };
    // Minutes are rounded down, so 59 seconds is still no minute and 60 is one. The card writes
    // hours and minutes together, the dialog puts a space between them. A start 300 seconds in the
    // future reads like zero.
    const Case cases[] = {{59, "Just arrived", "0m"}, {60, "1m", "1m"}, {59 * 60, "59m", "59m"},
                          {61 * 60, "1h1m", "1h 1m"}, {3660, "1h1m", "1h 1m"}, {150 * 60, "2h30m", "2h 30m"},
                          {-300, "Just arrived", "0m"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(waitingSince(kNine, kNine.addSecs(-c.seconds), just), QString::fromUtf8(c.card));
        EXPECT_EQ(waitingLabel(kNine, kNine.addSecs(-c.seconds)), QString::fromUtf8(c.dialog));
    }
}

TEST(QueueCardFigures, ProgressStaffAndLines) {
    auto t = ticket("", 7, {line(1, "completed", {2}), line(2, "in_service", {3, 2}), line(3, "waiting")});
    t.services[0].startedAt = kNine.addSecs(20 * 60);
    t.services[1].startedAt = kNine;
    // One of three lines is completed; the line in service adds nothing to the progress.
    EXPECT_DOUBLE_EQ(serviceProgress(t), 1.0 / 3.0);
    // Staff 2 is assigned to two lines but named once.
    EXPECT_EQ(staffNames(t), QStringLiteral("Staff 2, Staff 3"));
    // The second line started at 9:00 and the first at 9:20, so the result must come from
    // comparing all lines and not from taking the first.
    EXPECT_EQ(earliestStart(t), kNine);
    EXPECT_EQ(serviceLineText(t, QStringLiteral("—")), QStringLiteral("Service 1 · Service 2 · Service 3"));
    EXPECT_EQ(t.displayName(), QStringLiteral("Guest"));

    const auto empty = ticket("Mia", 7, {});
    // With no lines there is nothing to divide by, and the progress must be a plain 0.
    EXPECT_DOUBLE_EQ(serviceProgress(empty), 0);
    EXPECT_EQ(staffNames(empty), QStringLiteral("—"));
    EXPECT_EQ(serviceLineText(empty, QStringLiteral("—")), QStringLiteral("—"));
    // Only promises that the same name gets the same colour; two names may share one.
    EXPECT_EQ(avatarColour(QStringLiteral("Mia")), avatarColour(QStringLiteral("Mia")));
}

} // namespace
} // namespace glimmerpad::checkin
