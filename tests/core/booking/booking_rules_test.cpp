/*
 * Runs the pure booking rules on literal input and compares the outcome: repeat dates, services
 * allowed per guest, resources already held, and what a status change refunds from a deposit. The
 * rules report trouble in their return value, as a refusal code, a list of ids or a decision kind,
 * except that a negative repeat count throws. No test leaves state behind for another, so their
 * order does not matter. Dates go in through one local-time helper and are mostly compared by
 * calendar day.
 */
#include "core/booking/booking_caps.h"
#include "core/booking/deposit_refund_rules.h"
#include "core/booking/recurrence.h"
#include "core/booking/resource_capacity.h"

#include <gtest/gtest.h>

namespace glimmerpad::booking {
namespace {

// Built in local time, so the expected values are wall-clock readings in whatever zone the machine
// uses. The hour defaults to 10:00, clear of midnight, where a small shift would change the date.
QDateTime local(int y, int m, int d, int h = 10, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, mi, s), Qt::LocalTime);
}

std::vector<QDate> daysOf(const std::vector<QDateTime>& dates) {
    std::vector<QDate> out;
    for (const auto& d : dates)
        out.push_back(d.date());
    return out;
}

TEST(Recurrence, MonthlyComesBackToTheDayOfTheFirstDate) {
    // Each month is counted from the first date, not from the one before: 31 January gives 29
    // February, then 31 March again. Stepping from the clamped February date would give 29 March.
    EXPECT_EQ(daysOf(expandRecurrence(local(2024, 1, 31), 4, Recurrence::monthly)),
              (std::vector<QDate>{QDate(2024, 1, 31), QDate(2024, 2, 29), QDate(2024, 3, 31), QDate(2024, 4, 30)}));
    EXPECT_EQ(daysOf(expandRecurrence(local(2025, 1, 31), 2, Recurrence::monthly)),
              (std::vector<QDate>{QDate(2025, 1, 31), QDate(2025, 2, 28)}));
    EXPECT_EQ(daysOf(expandRecurrence(local(2024, 11, 15), 3, Recurrence::monthly)),
              (std::vector<QDate>{QDate(2024, 11, 15), QDate(2024, 12, 15), QDate(2025, 1, 15)}));
}

TEST(Recurrence, WeeklyRulesKeepTheWallClockTimeAndDropSeconds) {
    const auto dates = expandRecurrence(local(2025, 3, 3, 10, 0, 30), 3, Recurrence::weekly);
    // Stops the test here on a wrong count, since dates[2] is read further down.
    ASSERT_EQ(dates.size(), 3u);
    for (const auto& d : dates) {
        EXPECT_EQ(d.time(), QTime(10, 0));
        EXPECT_EQ(d.date().dayOfWeek(), 1);
    }
    EXPECT_EQ(dates[2].date(), QDate(2025, 3, 17));
    // The count includes the first date, so index 1 is the first repeat: 3 March plus 21 days is
    // 24 March.
    EXPECT_EQ(expandRecurrence(local(2025, 3, 3), 2, Recurrence::triweekly)[1].date(), QDate(2025, 3, 24));
    EXPECT_TRUE(expandRecurrence(local(2025, 3, 3), 0, Recurrence::biweekly).empty());
    EXPECT_THROW(expandRecurrence(local(2025, 3, 3), -1, Recurrence::weekly), std::invalid_argument);
    EXPECT_EQ(recurrenceFromName("triweekly"), Recurrence::triweekly);
    EXPECT_EQ(recurrenceFromName("daily"), std::nullopt);
}

TEST(Recurrence, UntilAnEndDayCountsThatWholeDayAndStopsAt366) {
    const QDateTime monday = local(2025, 3, 3, 18);
    // The end is compared by day, not by moment: a booking at 18:00 on 3 March still counts when
    // the end day is 3 March. One day earlier leaves nothing, not even the first date.
    EXPECT_EQ(expandRecurrenceUntil(QDate(2025, 3, 3), monday, Recurrence::weekly).size(), 1u);
    EXPECT_TRUE(expandRecurrenceUntil(QDate(2025, 3, 2), monday, Recurrence::weekly).empty());
    const auto four = expandRecurrenceUntil(QDate(2025, 3, 24), monday, Recurrence::weekly);
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four.back().date(), QDate(2025, 3, 24));
    // Ten years of Mondays would be 522 dates. The list is cut at 366 and no error is raised.
    EXPECT_EQ(expandRecurrenceUntil(QDate(2035, 3, 3), monday, Recurrence::weekly).size(), 366u);
}

TEST(BookingCaps, EightForOneGuestThreePerGuestOfAGroup) {
    EXPECT_EQ(servicesPerGuestRefusal(std::vector<std::int64_t>(8, 0)), std::nullopt);
    EXPECT_EQ(servicesPerGuestRefusal(std::vector<std::int64_t>(9, 0)), "too_many_services_per_guest");
    // Entries are guest indexes, one per service. Two guests with three each pass, while in the
    // next line guest 1 has four and is refused, although five services would be fine for a single
    // guest.
    EXPECT_EQ(servicesPerGuestRefusal({0, 0, 0, 1, 1, 1}), std::nullopt);
    EXPECT_EQ(servicesPerGuestRefusal({0, 1, 1, 1, 1}), "too_many_services_per_group_guest");
    // The answer is the index of the guest, so 0 is a real hit and must not be tested as false.
    // Guest 0 has four lines, over the group cap of 3 but under the cap of 8 passed next.
    EXPECT_EQ(guestOverServiceCap({0, 0, 0, 0, 1}), 0);
    EXPECT_EQ(guestOverServiceCap({0, 0, 0, 0, 1}, 8), std::nullopt);
    EXPECT_EQ(guestLinesRefusal(4, true), "too_many_services_per_group_guest");
    EXPECT_EQ(guestLinesRefusal(8, false), std::nullopt);
}

TEST(ResourceCapacity, CountsOverlappingHoldsAgainstCapacity) {
    const std::int64_t h = 3600000;
    const std::vector<ResourceBooking> live{{1, 10 * h, 11 * h}, {2, 10 * h, 11 * h}, {2, 10 * h, 12 * h}};
    // A hold that ends where the window starts does not count; one that reaches into it does.
    EXPECT_FALSE(checkResourceConflict(live, 11 * h, 12 * h, {1}, {}).hasConflict);
    // With no capacity given for resource 1, a single overlapping hold already fills it.
    EXPECT_EQ(checkResourceConflict(live, 11 * h - 60000, 12 * h, {1}, {}).resourceIds, (std::vector<std::int64_t>{1}));
    // Resource 2 has two overlapping holds out of 3 and still has room, resource 3 has none, and
    // resource 1 is full at the default of one. In the next line a capacity of 2 is used up by the
    // same two holds.
    EXPECT_EQ(checkResourceConflict(live, 10 * h, 11 * h, {2, 1, 3}, {{2, 3}}).resourceIds, (std::vector<std::int64_t>{1}));
    EXPECT_EQ(checkResourceConflict(live, 10 * h, 11 * h, {2}, {{2, 2}}).resourceIds, (std::vector<std::int64_t>{2}));
    EXPECT_FALSE(checkResourceConflict(live, 10 * h, 11 * h, {}, {}).hasConflict);
}

TEST(DepositRefund, DecidesWhatAMoveOffTheBookRefunds) {
    using Kind = DepositRefundDecision::Kind;
    struct Case {
        const char* name;
        std::optional<std::string> depositStatus;
        std::string from, to;
        const char* requested; // JSON text, or null for none
        Kind kind;
        std::int64_t cents;
    };
    // Kind matters beside the amount: a no-show writes a refund of 0, while a credited deposit
    // writes nothing. That credited case asks for 3000 of 2500 and still gives none, so the
    // deposit's status is judged before the amount.
    const Case cases[] = {
        {"a no-show keeps the deposit", "captured", "scheduled", "no_show", nullptr, Kind::write, 0},
        {"a cancel refunds it whole", "captured", "scheduled", "cancelled", nullptr, Kind::write, 2500},
        {"a requested part", "held", "checked_in", "cancelled", "1000", Kind::write, 1000},
        {"a whole-valued number", "held", "scheduled", "cancelled", "1000.0", Kind::write, 1000},
        {"more than the deposit", "held", "scheduled", "cancelled", "3000", Kind::invalid, 0},
        {"negative", "held", "scheduled", "cancelled", "-1", Kind::invalid, 0},
        {"a fraction", "held", "scheduled", "cancelled", "10.5", Kind::invalid, 0},
        {"null", "held", "scheduled", "cancelled", "null", Kind::invalid, 0},
        {"a credited deposit", "credited", "scheduled", "cancelled", "3000", Kind::none, 0},
        {"no deposit status", std::nullopt, "scheduled", "cancelled", nullptr, Kind::none, 0},
        {"not from a live status", "held", "completed", "cancelled", nullptr, Kind::none, 0},
        {"not off the book", "held", "scheduled", "completed", nullptr, Kind::none, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const nlohmann::json requested = c.requested ? nlohmann::json::parse(c.requested) : nlohmann::json();
        // The new status goes in before the old one, the reverse of the table's columns. Both are
        // strings, so a swap would still compile. A null pointer means no amount was requested,
        // which refunds the full 2500 on a cancel, whereas a JSON null is a request and is
        // invalid.
        const auto d = depositRefundDecision(2500, c.depositStatus, c.to, c.from, c.requested ? &requested : nullptr);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.refundCents, c.cents);
    }
    EXPECT_TRUE(keptDepositRefundOffered("bk-1", 500, "retained", "cancelled"));
    EXPECT_FALSE(keptDepositRefundOffered("", 500, "retained", "cancelled"));
    EXPECT_FALSE(keptDepositRefundOffered("bk-1", 500, "retained", "cancelled", {true, false, false}));
}

} // namespace
} // namespace glimmerpad::booking
