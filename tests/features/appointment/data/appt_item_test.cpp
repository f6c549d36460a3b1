// The calendar's item of one appointment as the primary sends it: its fields, timeline, people,
// in-turn timing, refusals, status colours and time texts.

#include "features/appointment/data/appt_item.h"
#include "json_view_of.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::appointment;
using models::Json;

namespace {

// Checks the calendar's view of an appointment: what is copied from the reply and what is derived
// from it, such as length, people, refusals, tags and in-turn timing. Items are built from JSON
// text through AppointmentDto::fromJson and ApptItem::fromDto, with apptWith and line filling in
// the usual members. Minutes on a timeline count from the appointment's start, whereas
// startMinuteOfDay and the time texts count from midnight. The last test covers the free functions
// for status, colour, time text and store hours.
ApptItemPtr itemOf(const std::string& members) {
    return ApptItem::fromDto(AppointmentDto::fromJson(test::jsonView("{" + members + "}")));
}

// An appointment at 10:00 on 2026-03-05 with the given lines (and further members).
ApptItemPtr apptWith(const std::string& lines, const std::string& more = "") {
    // The extra members are appended right after the services array, so they must start with a
    // comma.
    return itemOf(R"("id":7,"scheduledAt":"2026-03-05T10:00:00","status":"scheduled","customerName":"Ada","customerId":3,)"
                  R"("services":[)" + lines + "]" + more);
}

// The service id (100 + id), the sort order and the name all follow from the line id, so lines
// stay distinct and in id order. Extra members go inside the line's object and must start with a
// comma.
std::string line(int id, int staff, int minutes, int guest = 0, const std::string& more = "") {
    return R"({"id":)" + std::to_string(id) + R"(,"serviceId":)" + std::to_string(100 + id) + R"(,"staffId":)" +
           std::to_string(staff) + R"(,"durationMin":)" + std::to_string(minutes) + R"(,"guestIndex":)" +
           std::to_string(guest) + R"(,"sortOrder":)" + std::to_string(id) + R"(,"serviceName":"S)" + std::to_string(id) +
           R"(","staffName":"Staff )" + std::to_string(staff) + "\"" + more + "}";
}

TEST(ApptItem, CopiesTheAppointmentAndDerivesItsStartStaffAndLength) {
    const auto item = itemOf(R"("id":9,"scheduledAt":"2026-03-05T09:05:00","status":"checked_in","customerName":"Ada",)"
                             R"("customerId":3,"services":[)" + line(1, 37, 30) + "," + line(2, 4, 20) + R"(],)"
                             R"("extraMinutes":15,"resourceIds":[2,5],"cloudBookingId":"bk_1","depositAmountCents":500)");
    EXPECT_EQ(item->appointmentId, 9);
    EXPECT_EQ(item->date, QDate(2026, 3, 5));
    EXPECT_EQ(item->startTime, "09:05");
    // 09:05 is 9 * 60 + 5 = 545 minutes after midnight.
    EXPECT_EQ(item->startMinuteOfDay(), 545);
    EXPECT_EQ(item->status, ApptStatus::checkedIn);
    EXPECT_EQ(item->serviceName, "S1");
    EXPECT_EQ(item->staffId, 37);
    // The slot is the first staff id modulo 16: 37 leaves 5. The -3 further down gives 13, as a
    // negative remainder is brought back into range.
    EXPECT_EQ(item->colorSlot, 5);
    // The two lines follow one another, so the length is 30 + 20.
    EXPECT_EQ(item->durationMin, 50);
    EXPECT_EQ(item->blockMinutes(), 50);
    EXPECT_EQ(item->resourceIds, (std::vector<std::int64_t>{2, 5}));
    EXPECT_EQ(item->cloudBookingId, "bk_1");
    EXPECT_EQ(item->depositAmountCents, 500);
    EXPECT_TRUE(item->isMultiStaff());
    EXPECT_FALSE(item->isParty()) << "two staff, one guest";

    EXPECT_EQ(apptStatusFromWire("allowed"), ApptStatus::scheduled) << "an unknown status text";
    const auto bare = itemOf(R"("id":1,"scheduledAt":"2026-03-05T10:00:00","status":"completed")");
    EXPECT_EQ(bare->serviceName, "");
    EXPECT_EQ(bare->staffId, 0);
    EXPECT_EQ(bare->colorSlot, 0);
    EXPECT_EQ(bare->durationMin, 0);
    // Without lines the duration is 0, but the calendar block still gets 45 minutes so that it has
    // a height. An overrideMinutes value, 70 in the next check, replaces that default.
    EXPECT_EQ(bare->blockMinutes(), 45);
    EXPECT_EQ(itemOf(R"("id":1,"scheduledAt":"2026-03-05T10:00:00","status":"scheduled","overrideMinutes":70)")->blockMinutes(), 70);
    EXPECT_EQ(itemOf(R"("id":1,"scheduledAt":"2026-03-05T10:00:00","status":"no_show","services":[)" + line(1, -3, 30) + "]")->colorSlot, 13)
        << "the slot is never negative";
}

TEST(ApptItem, TheTimelineIsBuiltOnceAndTakesTheStoredEnd) {
    const auto item = apptWith(line(1, 5, 60));
    // Kept as a reference so that the addresses can be compared; a copy would hide a timeline
    // being rebuilt on each call.
    const booking::ServiceTimeline& first = item->timeline();
    EXPECT_EQ(&first, &item->timeline()) << "the same timeline however often it is asked for";
    EXPECT_EQ(item->blockMinutes(), 60);

    // 10:00 to 11:35 is 95 minutes, which outweighs the 60 of the line.
    const auto stretched = apptWith(line(1, 5, 60), R"(,"endAt":"2026-03-05T11:35:00")");
    EXPECT_EQ(stretched->blockMinutes(), 95) << "the stored end decides the length";
    const auto zero = apptWith(line(1, 5, 0));
    EXPECT_EQ(zero->timeline().segments.at(0).endMin, 45) << "a line without a length takes 45 minutes";

    // The extra times are a JSON text stored inside a JSON string, hence the escaped quotes. The
    // 20 minutes of processing move endMin from 40 to 60, while strictEndMin stays at the 40 of
    // the service itself.
    const auto processing = apptWith(line(1, 5, 40, 0, R"(,"extraTimesJson":"[{\"kind\":\"processing\",\"durationMinutes\":20}]")"));
    ASSERT_EQ(processing->timeline().segments.size(), 1u);
    EXPECT_EQ(processing->timeline().segments[0].endMin, 60);
    EXPECT_EQ(processing->timeline().segments[0].strictEndMin, 40);
    const auto unreadable = apptWith(line(1, 5, 40, 0, R"(,"extraTimesJson":"[{\"kind\":\"nap\",\"durationMinutes\":20}]")"));
    EXPECT_EQ(unreadable->blockMinutes(), 40) << "extra times that cannot be read count as none";

    const auto swapped = item->buildTimeline({{1, 9}});
    EXPECT_EQ(swapped.segments.at(0).line.staffId, 9);
    EXPECT_EQ(item->timeline().segments.at(0).line.staffId, 5) << "a tried change leaves the item alone";

    const auto late = itemOf(R"("id":2,"scheduledAt":"2026-03-05T23:30:00","status":"scheduled")");
    // 23:30 plus 45 minutes passes midnight, so the date has to move on as well.
    EXPECT_EQ(late->lineMoment(45), QDateTime(QDate(2026, 3, 6), QTime(0, 15)));
    EXPECT_EQ(late->lineMoment(0), QDateTime(QDate(2026, 3, 5), QTime(23, 30)));
}

TEST(ApptItem, PeopleGroupsAndParties) {
    // Bo has an entry but no service. That is enough to count as a person and make a group, while
    // a party needs lines for more than one person.
    const auto emptyGuest = apptWith(line(1, 5, 30), R"(,"guests":[{"guestIndex":1,"customerName":"Bo","isGuest":false}])");
    EXPECT_EQ(emptyGuest->people(), (std::vector<std::int64_t>{0, 1}));
    EXPECT_TRUE(emptyGuest->isGroup());
    EXPECT_FALSE(emptyGuest->isParty()) << "the guest has no line";

    // Person 2 is known only from lines here, which is enough to be counted among the people.
    const auto party = apptWith(line(1, 5, 30) + "," + line(2, 6, 30, 2) + "," + line(3, 6, 20, 2));
    EXPECT_EQ(party->people(), (std::vector<std::int64_t>{0, 2}));
    EXPECT_TRUE(party->isParty());
    // Guest 2 starts alongside the booker, not after, so the two lines end at 30 + 20 = 50.
    // Someone without lines ends at 0.
    EXPECT_EQ(party->guestEndMinute(2), 50);
    EXPECT_EQ(party->guestEndMinute(4), 0);
    EXPECT_FALSE(party->isExplicitTiming());

    struct Removal {
        const char* name;
        ApptItemPtr item;
        std::int64_t lineId;
        std::optional<std::string> refusal;
    };
    const auto twoBooker = apptWith(line(1, 5, 30) + "," + line(2, 5, 30) + "," + line(3, 6, 30, 2));
    // nullopt means the removal is allowed. The order's last line is reported as such before the
    // guest rule applies, and an unknown line id is not refused here.
    const Removal removals[] = {
        {"the only line", apptWith(line(1, 5, 30)), 1, "last_service_of_order"},
        {"the only line of guest 2", twoBooker, 3, "last_service_of_guest"},
        {"one of two booker lines", twoBooker, 1, std::nullopt},
        {"a line it does not have", twoBooker, 99, std::nullopt},
    };
    for (const auto& r : removals) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.item->lineRemovalRefusal(r.lineId), r.refusal);
    }

    // Eight lines for the booker alone already fill the limit, so the refusal concerns adding a
    // ninth.
    std::string eight;
    for (int i = 1; i <= 8; ++i)
        eight += (i > 1 ? "," : "") + line(i, 5, 10);
    EXPECT_EQ(apptWith(eight)->lineAddRefusal(0), "too_many_services_per_guest");
    EXPECT_EQ(apptWith(line(1, 5, 10))->lineAddRefusal(0), std::nullopt);
    // The fourth line belongs to guest 1, which turns this into a group and lowers the limit to 3.
    // The booker already has three.
    EXPECT_EQ(apptWith(line(1, 5, 10) + "," + line(2, 5, 10) + "," + line(3, 5, 10) + "," + line(4, 6, 10, 1))->lineAddRefusal(0),
              "too_many_services_per_group_guest");
}

TEST(ApptItem, AlertsAndTagsOfThePeopleABlockStandsFor) {
    const auto item = apptWith(line(1, 5, 30) + "," + line(2, 6, 30, 1),
                               R"(,"customerTags":["VIP"],"customerHasAlert":false,"guests":[)"
                               R"({"guestIndex":1,"customerName":"Bo","customerTags":["Latex allergy","Quiet"],"hasAlert":true}])");
    // The alert belongs to guest 1, so it must not show on a block that stands for the booker
    // alone.
    EXPECT_FALSE(item->hasAlertOf({0}));
    EXPECT_TRUE(item->hasAlertOf({0, 1}));
    EXPECT_FALSE(item->hasAlertOf({3})) << "a guest without an entry";
    // Asking for guest 1 twice does not repeat the tags.
    EXPECT_EQ(item->tagsOf({1, 0, 1}), (QStringList{"Latex allergy", "Quiet", "VIP"}));
    EXPECT_TRUE(item->tagsOf({3}).isEmpty());
}

TEST(ApptItem, PuttingAGuestBackInTurn) {
    const auto automatic = apptWith(line(1, 5, 30) + "," + line(2, 6, 30));
    EXPECT_TRUE(automatic->guestIsInTurn(0));
    // An empty result means that no explicit timing is needed, not that the request failed.
    EXPECT_EQ(automatic->timingWithGuestInTurn(0), std::nullopt) << "already fully automatic";

    // Guest 1's second service pinned an hour in, with a gap; the booker's line stretched to 40.
    const auto pinned = apptWith(line(1, 5, 40, 0, R"(,"startOffsetMin":0,"durationOverrideMin":40,"serviceBaseMin":30)") + "," +
                                 line(2, 6, 30, 1, R"(,"startOffsetMin":0)") + "," + line(3, 7, 30, 1, R"(,"startOffsetMin":60)"));
    // A stored start offset is what makes the timing explicit; the plain lines above have none.
    EXPECT_TRUE(pinned->isExplicitTiming());
    EXPECT_FALSE(pinned->guestIsInTurn(1));
    EXPECT_FALSE(pinned->guestIsInTurn(0)) << "its length is not its service's own";
    const auto timing = pinned->timingWithGuestInTurn(1);
    ASSERT_TRUE(timing.has_value());
    EXPECT_EQ(*timing, (std::vector<ApptLineTiming>{{1, {0, 40}}, {2, {0, std::nullopt}}, {3, {30, std::nullopt}}}));

    // Without the booker's override the whole order can go back to automatic timing.
    const auto onlyGap = apptWith(line(1, 5, 30, 0, R"(,"startOffsetMin":0)") + "," + line(2, 6, 30, 1, R"(,"startOffsetMin":0)") +
                                  "," + line(3, 7, 30, 1, R"(,"startOffsetMin":60)"));
    EXPECT_EQ(onlyGap->timingWithGuestInTurn(1), std::nullopt);
}

TEST(ApptItem, StatusesColoursAndTimeTexts) {
    struct Status {
        const char* wire;
        ApptStatus status;
        const char* label;
        const char* accent;
        const char* light;
        const char* dark;
    };
    // Each row is checked from wire text to status and back, so a new status needs both directions
    // as well as its label and colours.
    const Status statuses[] = {
        {"scheduled", ApptStatus::scheduled, "Scheduled", "#8680F0", "#EAE9F6", "#3D394D"},
        {"checked_in", ApptStatus::checkedIn, "Checked-in", "#D5B526", "#F9F4DE", "#4E4521"},
        {"completed", ApptStatus::completed, "Completed", "#3E8465", "#E2EDE8", "#2D3A2E"},
        {"cancelled", ApptStatus::cancelled, "Cancelled", "#939CB7", "#F0F1F5", "#403F40"},
        {"no_show", ApptStatus::noShow, "No Show", "#D1584F", "#F8E6E5", "#4D302A"},
    };
    for (const auto& s : statuses) {
        SCOPED_TRACE(s.wire);
        EXPECT_EQ(apptStatusFromWire(s.wire), s.status);
        EXPECT_STREQ(apptStatusWire(s.status), s.wire);
        EXPECT_EQ(apptStatusLabel(s.status), s.label);
        EXPECT_EQ(apptStatusColours(s.status).accent, s.accent);
        EXPECT_EQ(resolveApptColorTint(false, s.status), s.light);
        EXPECT_EQ(resolveApptColorTint(true, s.status), s.dark);
    }

    struct Time {
        std::int64_t minute;
        bool use24h;
        const char* text;
    };
    // Minutes past a day wrap round: 1500 - 1440 = 60, shown as 01:00. Minute 0 and minute 750
    // cover the 12-hour clock, where midnight and noon both read 12.
    const Time times[] = {{0, false, "12:00 AM"}, {750, false, "12:30 PM"}, {545, false, "9:05 AM"}, {1500, true, "01:00"},
                          {545, true, "09:05"},   {1439, false, "11:59 PM"}};
    for (const auto& t : times)
        EXPECT_EQ(formatApptTime(t.minute, t.use24h), t.text) << t.minute;
    EXPECT_EQ(formatApptTimeOfDay(QTime(13, 7), false), "1:07 PM");
    EXPECT_EQ(formatApptHour(9, false), "9 AM");
    EXPECT_EQ(formatApptHour(0, false), "12 AM");
    EXPECT_EQ(formatApptHour(25, true), "01:00");

    // Thursdays 09:00 to 17:00; 2026-03-05 is a Thursday, 2026-03-06 a Friday without hours.
    const booking::StoreHours hours(std::map<int, booking::DayHours>{{4, {540, 1020}}});
    // Day 4 is Thursday, open from 540 (9 * 60) up to but not including 1020 (17 * 60).
    EXPECT_FALSE(isWithinStoreHours(hours, QDate(2026, 3, 5), "08:59"));
    EXPECT_TRUE(isWithinStoreHours(hours, QDate(2026, 3, 5), "09:00"));
    EXPECT_FALSE(isWithinStoreHours(hours, QDate(2026, 3, 5), "17:00")) << "the closing minute is closed";
    EXPECT_FALSE(isWithinStoreHours(hours, QDate(2026, 3, 6), "10:00"));
    // Hours that were never set count as open at any time, whereas a day missing from hours that
    // are set counts as closed.
    EXPECT_TRUE(isWithinStoreHours(booking::StoreHours(), QDate(2026, 3, 6), "03:00")) << "hours never set";
}

} // namespace
