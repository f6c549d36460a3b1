/*
 * Checks how a holiday edit leads to the appointments it affects. The saved and edited holiday
 * lists are compared to give the newly closed dates, an appointment window source is read for a
 * set of dates, and the booked appointments on them come back as rows. A spy in place of the
 * source returns a fixed list and records the spans asked for, so both the reading and the
 * filtering can be checked without a server.
 */
#include "features/settings/data/holiday_conflicts.h"

#include "support/ready_task.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace glimmerpad::test {
namespace {

using appointment::AppointmentDto;
using booking::StoreHoliday;
using settings::HolidayAppointment;

// No time zone is given, so the value is in the machine's local time and the expectations hold in
// whatever zone the tests run.
QDateTime hcLocal(int month, int day, int hour, int minute = 0) {
    return QDateTime(QDate(2025, month, day), QTime(hour, minute));
}

AppointmentDto hcAppt(QDateTime start, const char* status, const char* name, int guests = 0) {
    AppointmentDto a;
    a.scheduledAt = std::move(start);
    a.status = QString::fromLatin1(status);
    a.customerName = QString::fromUtf8(name);
    a.guests.resize(guests);
    return a;
}

// Returns the same list for whatever span is asked, so dropping rows outside the dates is left to
// the code under test.
struct HcWindowSpy final : settings::AppointmentWindowSource {
    std::vector<AppointmentDto> answer;
    std::vector<std::pair<QDateTime, QDateTime>> reads;
    bool fail = false;
    QCoro::Task<std::vector<AppointmentDto>> list(QDateTime from, QDateTime to) override {
        // Recorded before the failure is raised, so the span of a failed read can be checked too.
        reads.emplace_back(from, to);
        if (fail)
            return failed<std::vector<AppointmentDto>>(std::make_exception_ptr(std::runtime_error("no reply")));
        return ready(answer);
    }
};

TEST(NewlyClosedDates, CountsOnlyDatesClosedNowAndNotBeforeFromToday) {
    // The time is 15:00, yet a closure dated the same day must count: dates are compared, not
    // moments.
    const QDateTime now = hcLocal(5, 10, 15);
    const std::vector<StoreHoliday> saved = {
        StoreHoliday::closedOn("2025-05-12"),
        StoreHoliday::openOn("2025-05-13", "Half day", 600, 840),
        StoreHoliday::openOn("2025-05-20", "", 600, 840),
    };
    const std::vector<StoreHoliday> edited = {
        StoreHoliday::closedOn("2025-05-09", "Yesterday"),  // before today: never counts
        StoreHoliday::closedOn("2025-05-10"),               // today counts
        StoreHoliday::closedOn("2025-05-12"),               // closed in both
        StoreHoliday::closedOn("2025-05-13", "Half day"),   // open turned closed
        StoreHoliday::openOn("2025-05-20", "", 540, 900),   // still open
        StoreHoliday::closedOn("2025-05-30", "New"),
    };
    EXPECT_EQ(settings::newlyClosedDates(saved, edited, now),
              (std::vector<std::string>{"2025-05-10", "2025-05-13", "2025-05-30"}));
    EXPECT_TRUE(settings::newlyClosedDates(edited, edited, now).empty());
    EXPECT_TRUE(settings::newlyClosedDates(saved, {}, now).empty()) << "a removed holiday closes nothing";
}

TEST(HolidayConflicts, ReadsOneSpanAndKeepsBookedAppointmentsOnTheDates) {
    HcWindowSpy spy;
    spy.answer = {
        hcAppt(hcLocal(5, 20, 14), "scheduled", "Late"),
        hcAppt(hcLocal(5, 5, 9, 30), "checked_in", "Early", 2),
        hcAppt(hcLocal(5, 12, 10), "scheduled", "Between the dates"),
        hcAppt(hcLocal(5, 5, 11), "completed", "Done"),
        hcAppt(hcLocal(5, 5, 12), "cancelled", "Cancelled"),
        hcAppt(hcLocal(5, 20, 16), "no_show", "Missed"),
        hcAppt(hcLocal(5, 5, 23, 59), "scheduled", "Last minute"),
        hcAppt(hcLocal(5, 5, 10).toUTC(), "scheduled", "Given in UTC"),
    };
    // The dates go in out of order; the span must still run from the earliest to the latest.
    const auto found = test::waitFor(settings::findHolidayConflicts(spy, {"2025-05-20", "2025-05-05"}));

    ASSERT_EQ(spy.reads.size(), 1u);
    EXPECT_EQ(spy.reads[0].first, hcLocal(5, 5, 0));
    EXPECT_EQ(spy.reads[0].second, QDateTime(QDate(2025, 5, 20), QTime(23, 59, 59)));
    // Rows come back sorted by start. Party size is the guests plus the customer, so Early with 2
    // guests gives 3.
    const std::vector<HolidayAppointment> expected = {
        {hcLocal(5, 5, 9, 30), QStringLiteral("Early"), 3},
        {hcLocal(5, 5, 10), QStringLiteral("Given in UTC"), 1},
        {hcLocal(5, 5, 23, 59), QStringLiteral("Last minute"), 1},
        {hcLocal(5, 20, 14), QStringLiteral("Late"), 1},
    };
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[i].start, expected[i].start);
        // QDateTime equality compares moments, so the row given in UTC would pass the check above
        // without being converted to local time.
        EXPECT_EQ(found[i].start.timeSpec(), Qt::LocalTime);
        EXPECT_EQ(found[i].customerName, expected[i].customerName);
        EXPECT_EQ(found[i].partySize, expected[i].partySize);
    }
}

TEST(HolidayConflicts, NoDatesReadsNothingAndAFailedReadReachesTheCaller) {
    HcWindowSpy spy;
    EXPECT_TRUE(test::waitFor(settings::findHolidayConflicts(spy, {})).empty());
    EXPECT_TRUE(spy.reads.empty());

    // The call without dates left the record empty, so the failing call accounts for the single
    // read expected below.
    spy.fail = true;
    EXPECT_THROW(test::waitFor(settings::findHolidayConflicts(spy, {"2025-05-05"})), std::runtime_error);
    ASSERT_EQ(spy.reads.size(), 1u);
    EXPECT_EQ(spy.reads[0].first, hcLocal(5, 5, 0));
    EXPECT_EQ(spy.reads[0].second, QDateTime(QDate(2025, 5, 5), QTime(23, 59, 59)));
}

TEST(HolidayConflicts, AnAppointmentWithoutACustomerKeepsTheDash) {
    AppointmentDto walkIn;
    // No customer name is set; the resulting row must show an em dash.
    walkIn.scheduledAt = hcLocal(5, 5, 9);
    walkIn.status = QStringLiteral("scheduled");
    const auto found = settings::appointmentsOnClosedDates({walkIn}, {"2025-05-05"});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].customerName, QStringLiteral("\u2014"));
}

} // namespace
} // namespace glimmerpad::test
