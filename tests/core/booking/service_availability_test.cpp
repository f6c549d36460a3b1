/*
 * Checks which start times count as past, which start is proposed, which minutes of a weekday a
 * service may be booked, and how an availability row is read from JSON. The current time is always
 * passed in as a value, so the results do not depend on when the tests run. Minutes count from
 * midnight and weekdays from 1 for Monday. A window includes its start minute and excludes its end
 * minute.
 */
#include "core/booking/service_availability.h"
#include "json_view_of.h"

#include <gtest/gtest.h>

#include <functional>

namespace glimmerpad::booking {
namespace {

QDateTime localAt(QDate d, int h, int m, int s = 0) { return QDateTime(d, QTime(h, m, s), Qt::LocalTime); }

// Monday 540..720 only.
const std::vector<ServiceAvailabilityRow> kMondayMorning{{1, 540, 720}};

// One table covers several functions because each case is a callable that returns true when its
// rule holds. The lambdas capture today and ten by reference, so the table has to stay inside this
// test.
TEST(BookingTimeGuards, EdgeCases) {
    const QDate today(2025, 6, 2); // a Monday
    const QDateTime ten = localAt(today, 10, 0);
    struct Case {
        const char* name;
        std::function<bool()> holds;
    };
    // The grace is five minutes: at 10:00 the time 09:55 still passes and 09:54 does not. A
    // proposed start is the next half hour strictly after now, so 10:29 gives 10:30 but 10:30
    // itself gives 11:00.
    const Case cases[] = {
        {"09:55 today is within the grace", [&] { return !isAppointmentTimeInPast(today, ten, QTime(9, 55)); }},
        {"09:54 today is past", [&] { return isAppointmentTimeInPast(today, ten, QTime(9, 54)); }},
        {"tomorrow at 00:00 is not past", [&] { return !isAppointmentTimeInPast(today.addDays(1), ten, QTime(0, 0)); }},
        {"seconds of the chosen time are dropped",
         [&] { return isAppointmentTimeInPast(today, ten, QTime(9, 54, 59)); }},
        {"10:00 proposes 10:30",
         [&] { return defaultBookingStart(std::nullopt, ten) == std::pair(today, QTime(10, 30)); }},
        {"10:29 proposes 10:30",
         [&] { return defaultBookingStart(std::nullopt, localAt(today, 10, 29)) == std::pair(today, QTime(10, 30)); }},
        {"10:30 proposes 11:00",
         [&] { return defaultBookingStart(std::nullopt, localAt(today, 10, 30)) == std::pair(today, QTime(11, 0)); }},
        {"23:35 without a date proposes tomorrow at 00:00",
         [&] {
             // After 23:30 the next half hour is 24:00, which no QTime can hold, so the proposal
             // becomes 00:00 and the date moves on by one.
             return defaultBookingStart(std::nullopt, localAt(today, 23, 35)) ==
                    std::pair(today.addDays(1), QTime(0, 0));
         }},
        {"23:35 with today selected proposes tomorrow at 00:00",
         [&] { return defaultBookingStart(today, localAt(today, 23, 35)) == std::pair(today.addDays(1), QTime(0, 0)); }},
        {"23:35 with a date next week keeps that date at 00:00",
         [&] {
             // Here the time wraps to 00:00 but the date stays, because midnight of a day next
             // week is still ahead. Only a selected date of today is moved.
             return defaultBookingStart(today.addDays(7), localAt(today, 23, 35)) ==
                    std::pair(today.addDays(7), QTime(0, 0));
         }},
        {"23:29 proposes today at 23:30",
         [&] { return defaultBookingStart(std::nullopt, localAt(today, 23, 29)) == std::pair(today, QTime(23, 30)); }},
        {"Monday 540 is allowed", [&] { return isSlotAllowedForService(kMondayMorning, 540, 1); }},
        {"Monday 719 is allowed", [&] { return isSlotAllowedForService(kMondayMorning, 719, 1); }},
        {"Monday 720 is not", [&] { return !isSlotAllowedForService(kMondayMorning, 720, 1); }},
        {"Monday 539 is not", [&] { return !isSlotAllowedForService(kMondayMorning, 539, 1); }},
        {"Tuesday 600 is not", [&] { return !isSlotAllowedForService(kMondayMorning, 600, 2); }},
        {"without rows every minute of every day is allowed",
         [&] {
             // Having no rows at all means no restriction. Once a service has a row, a weekday
             // without one is closed, as the Tuesday case shows.
             for (int day = 1; day <= 7; ++day)
                 for (int minute = 0; minute < 1440; ++minute)
                     if (!isSlotAllowedForService({}, minute, day))
                         return false;
             return true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.holds());
    }
}

TEST(BookingTimeGuards, WindowsOfAWeekdayComeByStart) {
    // The Monday rows are given latest first, so the expected order can only come from sorting by
    // start.
    const std::vector<ServiceAvailabilityRow> rows{{1, 780, 900}, {1, 540, 720}, {2, 600, 660}};
    EXPECT_EQ(serviceWindowsForWeekday(rows, 1), (std::vector<ServiceWindow>{{540, 720}, {780, 900}}));
    EXPECT_EQ(serviceWindowsForWeekday(rows, 2), (std::vector<ServiceWindow>{{600, 660}}));
    EXPECT_TRUE(serviceWindowsForWeekday(rows, 3).empty());
}

TEST(ServiceAvailabilityRow, ReadsThreeIntegersAndDefaultsNothing) {
    // Unknown keys such as id and serviceId are ignored when reading and do not come back when
    // writing.
    const auto row = ServiceAvailabilityRow::fromJson(
        test::jsonView(R"({"id":4,"serviceId":9,"weekday":3,"startMinute":540,"endMinute":600})"));
    EXPECT_EQ(row, (ServiceAvailabilityRow{3, 540, 600}));
    EXPECT_EQ(row.toJson().dump(), R"({"weekday":3,"startMinute":540,"endMinute":600})");

    // Whole-valued floats and numeric text are refused along with missing and null fields.
    // 4294967296 is 2 to the power 32: narrowed to 32 bits it would become 0, so it has to be
    // rejected before any narrowing. The last value does not even fit 64 bits.
    const char* refused[] = {
        R"({"startMinute":540,"endMinute":600})",
        R"({"weekday":null,"startMinute":540,"endMinute":600})",
        R"({"weekday":3,"startMinute":540.0,"endMinute":600})",
        R"({"weekday":3,"startMinute":"540","endMinute":600})",
        R"({"weekday":3,"startMinute":540})",
        R"({"weekday":3,"startMinute":540,"endMinute":4294967296})",
        R"([3,540,600])",
        R"({"weekday":3,"startMinute":540,"endMinute":99999999999999999999})",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ServiceAvailabilityRow::fromJson(test::jsonView(text)), models::JsonDecodeError);
    }
}

} // namespace
} // namespace glimmerpad::booking
