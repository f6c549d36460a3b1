// The staff directory, roles and the weekly schedule over the demonstration store, as the staff
// administration screens will drive them.

#include "features/staff/data/role_repository.h"
#include "features/staff/data/schedule_matrix_logic.h"
#include "features/staff/data/shift_segments.h"
#include "features/staff/data/staff_auth_repository.h"
#include "features/staff/data/staff_repository.h"
#include "features/staff/data/staff_schedule_repository.h"
#include "screen_rig.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

// Counts the schedule saves on their way to the primary.
class ScheduleSaveCounter : public network::HttpTransport {
public:
    // puts is not owned: the integer must outlive this transport and the client holding it.
    explicit ScheduleSaveCounter(std::shared_ptr<network::HttpTransport> inner, int* puts)
        : inner_(std::move(inner)), puts_(puts) {}
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // Counts before forwarding, so a save that later fails is counted too. Reads of the same
        // path are left out by the method check.
        if (request.method == "PUT" && request.path.find("/schedule") != std::string::npos)
            ++*puts_;
        // A copy in the coroutine's frame keeps the inner transport alive across the await, even
        // if this object is destroyed meanwhile.
        const auto inner = inner_;
        co_return co_await inner->send(request);
    }

private:
    std::shared_ptr<network::HttpTransport> inner_;
    int* puts_;
};

TEST(StaffDirectoryOnTheDemoStore, ANewStylistSignsInAndWorksTuesdayToSaturdayWithALunchBreak) {
    test::ScreenRig rig;
    // The Admin signs in on a device of their own.
    staff::StaffAuthRepository auth([c = rig.client] { return c; });
    const auto admin = test::waitFor(auth.findByPin("2468"));
    ASSERT_TRUE(admin);
    EXPECT_TRUE(admin->staff.isOwnerRole);
    // Declared before the client, whose transport writes to it through a pointer.
    int schedulePuts = 0;
    network::Headers headers;
    headers.set("Authorization", "Bearer " + rig.demo().lanToken);
    headers.set("X-Action-Token", admin->actionToken.toStdString());
    // Requests pass from the client through the counter to the in-process pipeline, carrying both
    // the device's token and the Admin's. Sign-ins go through rig.client instead, so they use
    // neither the counter nor the Admin's token.
    auto client = std::make_shared<network::ApiClient>(
        std::make_shared<ScheduleSaveCounter>(
            std::make_shared<network::InProcessTransport>(rig.demo().pipeline, rig.demo().fx.cert.fingerprint),
            &schedulePuts),
        headers);
    staff::RoleRepository roles(client);
    staff::StaffRepository directory(client);
    staff::StaffScheduleRepository schedules(client);

    std::optional<std::int64_t> stylist;
    bool colorist = false;
    for (const auto& role : test::waitFor(roles.getAll())) {
        if (role.name == "Stylist")
            stylist = role.id;
        colorist = colorist || role.name == "Colorist";
    }
    // The new member is created with this role id, so the test cannot go on without it.
    ASSERT_TRUE(stylist);
    EXPECT_TRUE(colorist) << "the demonstration store's custom role";
    for (const auto& member : test::waitFor(directory.getAll()))
        EXPECT_NE(member.roleName, "Colorist") << member.name.toStdString() << ": nobody holds it";

    staff::NewStaffMember mia;
    mia.name = "Mia Chen";
    mia.pin = "5555";
    mia.roleId = stylist;
    mia.defaultCommissionRate = 0.4;
    const std::int64_t id = test::waitFor(directory.create(mia));

    // Signing in with the new PIN shows that the primary stored the member, with the name and role
    // that were sent.
    const auto signedIn = test::waitFor(auth.findByPin("5555"));
    ASSERT_TRUE(signedIn);
    EXPECT_EQ(signedIn->staff.id, id);
    EXPECT_EQ(signedIn->staff.name, "Mia Chen");
    EXPECT_EQ(signedIn->staff.roleName, "Stylist");

    // 10:00 to 19:00 with a break from 13:00 to 14:00, applied to Tuesday through Saturday at once.
    std::vector<staff::SegmentSpan> day;
    // The break splits 600 to 1140 into 600 to 780 and 840 to 1140, which is 180 + 300 = 480
    // working minutes. Just the start and end are kept, so the weekday 2 passed here does not tie
    // the spans to Tuesday.
    for (const auto& s : staff::computeSegments(2, 600, 1140, {staff::BreakWindow{780, 840}}))
        day.push_back({s.startMinute, s.endMinute});
    const std::vector<int> weekdays = {2, 3, 4, 5, 6};
    // Starts from an empty schedule and sends the five days together, hence exactly one PUT.
    test::waitFor(schedules.putSchedule(id, staff::applyShiftToWeekdays({}, day, weekdays)));
    EXPECT_EQ(schedulePuts, 1);

    const auto stored = test::waitFor(schedules.getSchedule(id));
    for (int weekday = 1; weekday <= 7; ++weekday) {
        SCOPED_TRACE(weekday);
        const bool working = weekday >= 2 && weekday <= 6;
        // A working day reads as one cell from its first start to its last end, with the gap
        // between the two segments counted as one break. Monday and Sunday must equal a default
        // cell.
        const staff::DayCell expected = working ? staff::DayCell{true, 600, 1140, 1} : staff::DayCell{};
        EXPECT_EQ(staff::dayCellFor(stored, weekday), expected);
    }
    // The break is not paid into the total: five days of 480 minutes give 2400, although each
    // spans 540.
    EXPECT_EQ(staff::weeklyMinutes(stored), 5 * 480);

    // The demonstration stylist with the lunch break shows one break on each of his days.
    for (const auto& member : test::waitFor(directory.getAllActive()))
        if (member.name == "Leo Marchetti") {
            const auto leo = test::waitFor(schedules.getSchedule(member.id));
            // A day from 540 to 1200 spans 660 minutes; counted as 600 in the weekly total, it
            // leaves 60 for the break.
            EXPECT_EQ(staff::dayCellFor(leo, 1), (staff::DayCell{true, 540, 1200, 1}));
            EXPECT_EQ(staff::weeklyMinutes(leo), 5 * 600);
        }
}

} // namespace
