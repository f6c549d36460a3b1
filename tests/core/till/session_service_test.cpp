/*
 * Checks how a moment becomes a business date and how sessions open, roll over and close around a
 * money write. The tests that need a store build their own TillStore, set up settings and session
 * rows with SQL, call SessionService on the same database and then read the stored rows back.
 * Where ensureOpenSession is called, it runs inside a transaction opened by the test, so whatever
 * it closes or opens stands or falls with the caller's write.
 */
#include "core/till/session_service.h"

#include "core/database/tables/business_sessions_table.h"
#include "core/till/till_fixture.h"

#include <QTimeZone>

namespace glimmerpad::test {
namespace {

using till::SessionException;
using till::SessionService;

// Turns a refusal into its code, so a test can compare codes instead of writing a try block each
// time. Exceptions of other types are not caught here and reach the test framework as failures.
std::string sessionCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const SessionException& e) {
        return e.code();
    }
    return "";
}

TEST(BusinessDate, ATimeBeforeTheCutOffBelongsToThePreviousCalendarDay) {
    struct Case {
        const char* name;
        QDateTime at;
        const char* cutoff;
        const char* date;
    };
    // 03:59:59 is one second short of 04:00 and so still counts as 5 March. 01:00 on 1 January
    // steps back over the year's end, and 1 March 2026 steps back to the 28th, as 2026 is no leap
    // year. With a 00:00 cut-off no time of day is earlier, so midnight keeps its own date.
    const Case cases[] = {
        {"a minute before", TillStore::at(2026, 3, 6, 3, 59, 59), "04:00", "2026-03-05"},
        {"at the cut-off", TillStore::at(2026, 3, 6, 4, 0), "04:00", "2026-03-06"},
        {"new year's night", TillStore::at(2027, 1, 1, 1, 0), "04:00", "2026-12-31"},
        {"first of a month", TillStore::at(2026, 3, 1, 1, 0), "04:00", "2026-02-28"},
        {"midnight cut-off", TillStore::at(2026, 3, 6, 0, 0), "00:00", "2026-03-06"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SessionService::businessDate(c.at, c.cutoff), c.date);
    }
    // A cut-off that cannot be read as a time is refused with an exception, not replaced by a
    // default.
    EXPECT_THROW(SessionService::businessDate(TillStore::at(2026, 3, 6, 1, 0), "4am"), std::invalid_argument);
}

TEST(BusinessDate, ADaylightSavingChangeMovesNoDay) {
    const QTimeZone newYork("America/New_York");
    if (!newYork.isValid())
        GTEST_SKIP() << "no time zone data on this machine";
    // Clocks go from 02:00 to 03:00 on 10 March 2024 there; a day counted as 24 hours lands an hour off.
    EXPECT_EQ(SessionService::businessDate(QDateTime(QDate(2024, 3, 11), QTime(0, 30), newYork), "04:00"), "2024-03-10");
    // 02:30 does not exist on this date, yet 03:15 is later than it on the wall clock, so the day
    // stays 10 March.
    EXPECT_EQ(SessionService::businessDate(QDateTime(QDate(2024, 3, 10), QTime(3, 15), newYork), "02:30"), "2024-03-10");
    // Less than three hours have passed since midnight here; the comparison is by wall clock, and
    // 03:59 is before 04:00.
    EXPECT_EQ(SessionService::businessDate(QDateTime(QDate(2024, 3, 10), QTime(3, 59), newYork), "04:00"), "2024-03-09");
    // The clocks go back on this night, so 04:00 comes five hours after midnight and still counts
    // as exactly the cut-off.
    EXPECT_EQ(SessionService::businessDate(QDateTime(QDate(2024, 11, 3), QTime(4, 0), newYork), "04:00"), "2024-11-03");
}

TEST(SessionOfAMoneyWrite, FollowsTheAutomaticOpenAndCloseSettings) {
    struct Case {
        const char* name;
        bool autoOpen, autoClose;
        std::optional<std::string> openDate; // the session open before the write
        QDateTime writeAt;
        const char* outcome; // "same", "rolled" (old closed, new opened), "opened", or a refusal code
        // Business date expected on the newly opened session; null where the case opens none.
        const char* newDate;
    };
    // The first two rows show a cut-off of 04:00 in force: 03:59 on 6 March belongs to 5 March, a
    // minute later does not. Automatic open decides the case where nothing is open, but a rollover
    // opens the next session even with it off. A session dated later than the write is kept, so a
    // clock set back does not roll the till backwards.
    const Case cases[] = {
        {"same business day", true, true, "2026-03-05", TillStore::at(2026, 3, 6, 3, 59), "same", nullptr},
        {"next business day", true, true, "2026-03-05", TillStore::at(2026, 3, 6, 4, 0), "rolled", "2026-03-06"},
        {"next day with automatic open off", false, true, "2026-03-05", TillStore::at(2026, 3, 6, 9, 0), "rolled",
         "2026-03-06"},
        {"automatic close off", true, false, "2026-03-05", TillStore::at(2026, 3, 9, 9, 0), "same", nullptr},
        {"clock set back", true, true, "2026-03-07", TillStore::at(2026, 3, 6, 9, 0), "same", nullptr},
        {"none open", true, true, std::nullopt, TillStore::at(2026, 3, 6, 2, 0), "opened", "2026-03-05"},
        {"none open, automatic open off", false, true, std::nullopt, TillStore::at(2026, 3, 6, 9, 0),
         "no_open_session", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TillStore s;
        s.db->execute("UPDATE store_settings SET session_auto_open = ?, session_auto_close = ?",
                      {std::int64_t(c.autoOpen), std::int64_t(c.autoClose)});
        // Stays empty when the case begins with no open session; otherwise it is the id that the
        // outcome is compared with.
        std::optional<std::int64_t> before;
        if (c.openDate)
            before = s.session("open", *c.openDate, TillStore::at(2026, 3, 5, 8, 0), 100);
        SessionService sessions(*s.db);
        std::int64_t got = 0;
        // got keeps its 0 when the call is refused, because the exception leaves before the
        // assignment.
        const std::string code = sessionCode([&] { got = s.db->transaction([&] { return sessions.ensureOpenSession(c.writeAt); }); });
        const std::string outcome = c.outcome;
        if (outcome == "same") {
            EXPECT_EQ(got, *before);
        } else if (outcome == "rolled" || outcome == "opened") {
            EXPECT_NE(got, before.value_or(0));
            EXPECT_EQ(*s.text("SELECT business_date FROM business_sessions WHERE id = ?", {got}), c.newDate);
            EXPECT_EQ(*s.text("SELECT open_trigger FROM business_sessions WHERE id = ?", {got}), "auto");
            // An automatic opening has no person behind it and no counted drawer, so both columns
            // hold NULL and not 0.
            EXPECT_EQ(s.integer("SELECT opened_by_staff_id IS NULL AND starting_float IS NULL FROM business_sessions "
                                "WHERE id = ?",
                                {got}),
                      1);
            if (before) {
                EXPECT_EQ(*s.text("SELECT status || '/' || close_trigger FROM business_sessions WHERE id = ?", {*before}),
                          "closed/auto");
                // Nobody counted the drawer, so the count, the variance and the closer stay NULL,
                // while the Z report is stored all the same.
                EXPECT_EQ(s.integer("SELECT counted_cash IS NULL AND cash_variance IS NULL AND closed_by_staff_id IS NULL "
                                    "AND z_report_json IS NOT NULL FROM business_sessions WHERE id = ?",
                                    {*before}),
                          1);
                // The float of 100 given above, with no payment added by this test, leaves 100
                // expected.
                EXPECT_EQ(s.real("SELECT expected_cash FROM business_sessions WHERE id = ?", {*before}), 100.0);
            }
        } else {
            EXPECT_EQ(code, outcome);
            EXPECT_EQ(s.count("business_sessions"), 0);
        }
    }
}

TEST(SessionOfAMoneyWrite, AnAutomaticCloseAndOpenRollBackWithTheCallersWrite) {
    TillStore s;
    const auto yesterday = s.session("open", "2026-03-05", TillStore::at(2026, 3, 5, 8, 0));
    SessionService sessions(*s.db);
    EXPECT_THROW(s.db->transaction([&] {
        // Closes yesterday's session and opens one for 6 March, both inside the transaction that
        // the next line breaks off.
        sessions.ensureOpenSession(TillStore::at(2026, 3, 6, 9, 0));
        throw std::runtime_error("the money write failed");
    }),
                 std::runtime_error);
    // One row, still open and without a Z report, shows that the new session, the status change
    // and the stored report were all undone together.
    EXPECT_EQ(s.count("business_sessions"), 1);
    EXPECT_EQ(*s.text("SELECT status FROM business_sessions WHERE id = ?", {yesterday}), "open");
    EXPECT_EQ(s.integer("SELECT z_report_json IS NULL FROM business_sessions WHERE id = ?", {yesterday}), 1);
}

TEST(SessionService, OpensOnceClosesOnceAndAnswersWhetherWritesCanBook) {
    TillStore s;
    SessionService sessions(*s.db);
    // No session is open yet, so the answer follows the automatic-open setting: true while it is
    // on, false once it is off.
    EXPECT_TRUE(sessions.canWriteTo());
    s.db->execute("UPDATE store_settings SET session_auto_open = 0");
    EXPECT_FALSE(sessions.canWriteTo());
    s.db->execute("DELETE FROM store_settings");
    EXPECT_TRUE(sessions.canWriteTo()) << "no settings row: the defaults, automatic open on";

    const QDateTime nine = TillStore::at(2026, 3, 6, 9, 0);
    const auto id = sessions.openSessionAtomic(nine, s.manager, Money::fromCents(15000));
    EXPECT_EQ(sessionCode([&] { sessions.openSessionAtomic(nine, s.manager, std::nullopt); }), "session_already_open");
    EXPECT_TRUE(sessions.canWriteTo());
    // Nothing was sold, so the expected cash is the float of 150.00; a count of 140.00 gives 140 -
    // 150 = -10, negative for a short drawer.
    sessions.closeSession(id, nine.addSecs(3600), "manual", Money::fromCents(14000), "short", s.manager);
    EXPECT_EQ(sessionCode([&] { sessions.closeSession(id, nine, "manual"); }), "session_not_open");
    // An id with no row gets the same code as a session already closed.
    EXPECT_EQ(sessionCode([&] { sessions.closeSession(id + 5, nine, "manual"); }), "session_not_open");
    EXPECT_EQ(s.real("SELECT cash_variance FROM business_sessions WHERE id = ?", {id}), -10.0);
    EXPECT_EQ(*s.text("SELECT business_date || ' ' || open_trigger FROM business_sessions WHERE id = ?", {id}),
              "2026-03-06 manual");
}

} // namespace
} // namespace glimmerpad::test
