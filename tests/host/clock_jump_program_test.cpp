// The desk PC's clock jumps under the running program: forward 30 hours (a machine that slept, a
// wrong time corrected) and back 2 hours, with a cash session open and bookings in the book. The
// program sees the system time move as it would (its monotonic timers run on); the jumps are made
// with libfaketime, preloaded into the program alone, reading its offset from a file the test writes.

#include "program_fixture.h"
#include "program_sales_fixture.h"
#include "wait.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace glimmerpad::test;

namespace {

constexpr const char* kFakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";

// The program's clock: the offset from the machine's time that the preloaded library reads.
class ProgramClockOffset {
public:
    explicit ProgramClockOffset(const QString& path) : path_(path) { set(0); }
    void set(int hours) {
        hours_ = hours;
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(hours >= 0 ? "+" : "") + QByteArray::number(hours) + "h\n");
    }
    int hours() const { return hours_; }
    QProcessEnvironment environment() const {
        QProcessEnvironment env;
        env.insert(QStringLiteral("LD_PRELOAD"), QString::fromLatin1(kFakeTimeLibrary));
        env.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), path_);
        env.insert(QStringLiteral("FAKETIME_CACHE_DURATION"), QStringLiteral("1"));
        // Timers and elapsed times run on the machine's monotonic clock, as they do when the
        // system time is set.
        env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        env.insert(QStringLiteral("NO_FAKE_STAT"), QStringLiteral("1"));
        return env;
    }

private:
    QString path_;
    int hours_ = 0;
};

// The program's own "now", read from a sign-in's token expiry (twelve hours after it).
QDateTime programNow(ProgramClient& desk) {
    const ProgramReply signedIn = desk.signIn(kProgramPins[0]);
    EXPECT_EQ(signedIn.status, 200) << signedIn.raw;
    const QString expiry = QString::fromStdString(signedIn.body.is_object() ? signedIn.body.value("actionTokenExpiresAt", "") : "");
    return QDateTime::fromString(expiry.left(19), Qt::ISODate).addSecs(-12 * 3600);
}

// Waits until the program's clock stands `hours` from the machine's (within a few minutes).
bool programClockAt(ProgramClient& desk, int hours) {
    return pollProgram(
        [&] {
            const QDateTime now = programNow(desk);
            const qint64 drift = QDateTime::currentDateTime().addSecs(hours * 3600).secsTo(now);
            return std::abs(drift) < 300;
        },
        15000);
}

struct ClockSessionRow {
    std::int64_t id;
    std::string status;
    std::string businessDate;
};

std::vector<ClockSessionRow> clockSessions(const QString& storePath) {
    SQLite::Database store(storePath.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(store, "SELECT id, status, business_date FROM business_sessions ORDER BY id");
    std::vector<ClockSessionRow> rows;
    while (q.executeStep())
        rows.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getString(), q.getColumn(2).getString()});
    return rows;
}

std::string clockBusinessDate(const ProgramReply& session) {
    return session.body.is_object() ? session.body.value("businessDate", "") : "";
}

} // namespace

TEST(ClockJumpProgram, ANewDayAfterAJumpForwardAndNoSessionOrNumberTwiceAfterAJumpBack) {
    if (!QFileInfo::exists(QString::fromLatin1(kFakeTimeLibrary)))
        GTEST_SKIP() << "libfaketime is not installed (scripts/setup.sh installs it)";
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    ProgramDataDirectory data(QDir(scratch.path()).filePath(QStringLiteral("data")), 1);
    ProgramClockOffset clock(QDir(scratch.path()).filePath(QStringLiteral("clock_offset")));
    ProgramProcess::Options options;
    options.extraEnvironment = clock.environment();
    const ProgramMenu menu = seedProgramStore(data, options);

    ProgramProcess program(data, options);
    ASSERT_TRUE(program.start());
    ProgramClient desk(data, 0);
    desk.connectTo(program);
    ASSERT_TRUE(programClockAt(desk, 0));
    const ProgramReply first = desk.call("GET", "/api/sessions/current");
    ASSERT_EQ(first.status, 200) << first.raw;
    const std::int64_t firstSession = first.body.value("id", std::int64_t{0});
    const std::string firstDate = clockBusinessDate(first);
    ASSERT_GT(firstSession, 0) << "the demonstration store has today's session open";
    const std::int64_t before = openTicket(desk, menu);
    ASSERT_EQ(checkOutInCash(desk, before, ticketTotal(desk, before), "before-jump").status, 200);
    const std::string oldToken = desk.actionToken();

    // Forward 30 hours: a new business day at any hour. The demonstration store dates today's
    // session by the calendar, so in the small hours it already carries the date that the store's
    // 04:00 cut-off gives only from tomorrow morning; 26 hours on from 01:00 would still be that day.
    constexpr int kForward = 30;
    clock.set(kForward);
    ASSERT_TRUE(pollProgram([&] { return desk.call("GET", "/api/sessions").status == 401; }, 15000))
        << "a sign-in of " << kForward << " hours ago has ended";
    ASSERT_TRUE(programClockAt(desk, kForward));
    EXPECT_NE(desk.actionToken(), oldToken);
    const std::int64_t nextDay = openTicket(desk, menu);
    ASSERT_EQ(checkOutInCash(desk, nextDay, ticketTotal(desk, nextDay), "after-forward").status, 200);
    const ProgramReply second = desk.call("GET", "/api/sessions/current");
    ASSERT_EQ(second.status, 200);
    const std::int64_t secondSession = second.body.value("id", std::int64_t{0});
    EXPECT_NE(secondSession, firstSession) << "the first sale of the new day closed yesterday's session";
    EXPECT_GT(clockBusinessDate(second), firstDate);
    const std::string expectedDate =
        QDateTime::currentDateTime().addSecs(kForward * 3600).date().toString(Qt::ISODate).toStdString();
    EXPECT_TRUE(clockBusinessDate(second) == expectedDate ||
                QDate::fromString(QString::fromStdString(expectedDate), Qt::ISODate)
                        .addDays(-1)
                        .toString(Qt::ISODate)
                        .toStdString() == clockBusinessDate(second))
        << "dated by the new day under the store's cut-off: " << clockBusinessDate(second);

    // Back 2 hours: the closed session stays closed, no number is given twice.
    clock.set(kForward - 2);
    ASSERT_TRUE(programClockAt(desk, kForward - 2));
    const std::int64_t back = openTicket(desk, menu);
    ASSERT_EQ(checkOutInCash(desk, back, ticketTotal(desk, back), "after-back").status, 200);
    const ProgramReply third = desk.call("GET", "/api/sessions/current");
    ASSERT_EQ(third.status, 200);
    EXPECT_EQ(third.body.value("id", std::int64_t{0}), secondSession) << "the sale books into the open session";
    EXPECT_TRUE(program.running());
    ASSERT_TRUE(program.stop()) << program.log().toStdString();

    const auto rows = clockSessions(data.storePath());
    std::set<std::string> dates;
    int open = 0;
    for (const auto& row : rows) {
        EXPECT_TRUE(dates.insert(row.businessDate).second) << "two sessions dated " << row.businessDate;
        open += row.status == "open";
        if (row.id == firstSession) {
            EXPECT_EQ(row.status, "closed") << "yesterday's session stays closed after the jump back";
        }
    }
    EXPECT_EQ(open, 1);
    EXPECT_EQ(storeInteger(data.storePath(), "SELECT COUNT(*) FROM (SELECT session_id, order_number FROM tickets "
                                             "WHERE order_number IS NOT NULL GROUP BY session_id, order_number "
                                             "HAVING COUNT(*) > 1)"),
              0)
        << "no order number twice in a session";
    EXPECT_EQ(storeInteger(data.storePath(), "SELECT session_id FROM tickets WHERE id = " + std::to_string(back)),
              secondSession);
}
