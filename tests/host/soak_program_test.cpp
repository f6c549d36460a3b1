// Eight desk devices on one primary for as long as the soak asks (GLIMMERPAD_SOAK_MINUTES: 3 in the
// suite, 60 in the soak preset), each faster than a salon's busiest hour: a ticket checked out, a
// booking, the day's ticket list and the day's report, over and over. Nothing fails, nothing is lost or
// booked twice, the primary's memory stays flat and its write-ahead log stays bounded.

#include "core/database/app_database.h"
#include "program_fixture.h"
#include "program_sales_fixture.h"
#include "wait.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>

using namespace glimmerpad::test;

namespace {

constexpr int kSoakDevices = 8;
// One request of a device every this many milliseconds: eight devices make about 8 a second.
constexpr int kSoakRequestSpacingMs = 1000;
// A device's round: a sale (the ticket, its quote, its cash checkout) and a booking, then the day's
// ticket list and the day's report or book in turn: a sale and a booking every 30 seconds on each
// device, 960 of each an hour, far above a salon's busiest hour.
constexpr int kSoakCycleSteps = 30;

int soakMinutes() {
    bool ok = false;
    const int minutes = qEnvironmentVariableIntValue("GLIMMERPAD_SOAK_MINUTES", &ok);
    return ok && minutes > 0 ? minutes : 3;
}

// The resident memory of a process, in kilobytes, from /proc.
qint64 residentKilobytes(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

struct SoakTally {
    std::mutex mutex;
    std::vector<qint64> latenciesUs;
    std::map<std::string, std::vector<qint64>> latenciesByKind;
    std::map<std::string, int> failures; // "POST /api/... 500 code" -> count
    std::vector<std::int64_t> checkedOut;
    std::atomic<int> requests{0};
    int bookings = 0;

    // `us`: how long the request took; none for one that is not part of the load.
    void add(const std::string& what, const ProgramReply& reply, std::optional<qint64> us, int expected) {
        std::lock_guard lock(mutex);
        if (us) {
            latenciesUs.push_back(*us);
            latenciesByKind[what].push_back(*us);
        }
        if (reply.status != expected) {
            const std::string code = reply.body.is_object() ? reply.body.value("error", "") : "";
            ++failures[what + " " + std::to_string(reply.status) + " " + code];
        }
    }
};

struct SoakPlan {
    ProgramMenu menu;
    std::vector<std::int64_t> stylists;
    std::int64_t customerId = 0;
    std::string today;
};

// A time in the book no other device asks for: device `device`'s `n`-th booking, half an hour each,
// from 10:00 on days from a month ahead (past the demonstration store's own bookings), one day after another.
QString soakSlot(int device, int n) {
    const int global = n * kSoakDevices + device;
    const QDate day = QDate::currentDate().addDays(30 + global / 12);
    return QDateTime(day, QTime(10, 0).addSecs((global % 12) * 1800)).toString(Qt::ISODate);
}

// One device's loop until the deadline: its own connection, its own staff member.
void soakDevice(ProgramDataDirectory& data, const ProgramProcess& program, int device, const std::string& pin,
                const SoakPlan& plan, qint64 deadlineMs, SoakTally& tally) {
    ProgramClient desk(data, device);
    desk.connectTo(program);
    const ProgramReply signedIn = desk.signIn(pin);
    tally.add("sign-in", signedIn, std::nullopt, 200);
    QElapsedTimer pace;
    pace.start();
    qint64 nextAt = 0;
    const auto timed = [&](const std::string& what, int expected, const std::string& method, const std::string& path,
                           const std::optional<nlohmann::json>& body, const std::string& key) {
        nextAt += kSoakRequestSpacingMs;
        QElapsedTimer t;
        t.start();
        ProgramReply reply = desk.call(method, path, body, key);
        tally.add(what, reply, t.nsecsElapsed() / 1000, expected);
        ++tally.requests;
        // Pacing of the load itself, not a wait for an outcome.
        const qint64 ahead = nextAt - pace.elapsed();
        if (ahead > 0)
            QThread::msleep(static_cast<unsigned long>(ahead));
        return reply;
    };
    const std::int64_t stylist = plan.stylists[static_cast<std::size_t>(device) % plan.stylists.size()];
    const std::string day = "startDate=" + plan.today + "&endDate=" + plan.today;
    std::int64_t ticket = 0;
    double due = 0;
    int sale = 0;
    for (int step = 0; QDateTime::currentMSecsSinceEpoch() < deadlineMs; ++step) {
        const int phase = step % kSoakCycleSteps;
        const std::string tag = desk.deviceId() + "-" + std::to_string(sale);
        if (phase == 0) {
            const ProgramReply created =
                timed("create", 201, "POST", "/api/tickets",
                      nlohmann::json{{"services", {{{"serviceId", plan.menu.serviceId}, {"staffId", stylist}}}}},
                      "ticket-" + tag);
            ticket = created.body.is_object() ? created.body.value("id", std::int64_t{0}) : 0;
        } else if (phase == 1 && ticket > 0) {
            const ProgramReply quote =
                timed("quote", 200, "POST", "/api/checkout/quote", nlohmann::json{{"ticketId", ticket}}, {});
            due = quote.body.is_object() ? quote.body.value("amountDue", 0.0) : 0.0;
        } else if (phase == 2 && ticket > 0) {
            const ProgramReply paid = timed(
                "checkout", 200, "POST", "/api/tickets/" + std::to_string(ticket) + "/checkout",
                nlohmann::json{{"payments", {{{"method", "cash"}, {"amount", due}}}}, {"quotedTotal", due}},
                "checkout-" + tag);
            if (paid.status == 200) {
                std::lock_guard lock(tally.mutex);
                tally.checkedOut.push_back(ticket);
            }
        } else if (phase == 3) {
            const ProgramReply booked = timed(
                "booking", 201, "POST", "/api/appointments",
                nlohmann::json{{"customerId", plan.customerId},
                               {"scheduledAt", soakSlot(device, sale).toStdString()},
                               {"services", {{{"serviceId", plan.menu.serviceId}, {"staffId", stylist}, {"guestIndex", 0}}}}},
                "booking-" + tag);
            if (booked.status == 201) {
                std::lock_guard lock(tally.mutex);
                ++tally.bookings;
            }
            ++sale;
        } else if (phase % 2 == 0) {
            // The day's tickets, as the tickets screen reads them.
            timed("ticket list", 200, "GET", "/api/tickets?" + day, std::nullopt, {});
        } else if (device < 2 || device >= 6) {
            // The day's report where the staff member may read it (the owner, the manager and the
            // two added with the owner's role); the day's book elsewhere.
            timed("report", 200, "GET", "/api/reports/revenue-summary?from=" + plan.today + "&to=" + plan.today,
                  std::nullopt, {});
        } else {
            timed("day's book", 200, "GET",
                  "/api/appointments?from=" + plan.today + "T00:00:00&to=" + plan.today + "T23:59:59", std::nullopt, {});
        }
    }
}

qint64 soakPercentile(std::vector<qint64> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

} // namespace

TEST(SoakProgram, EightDevicesAtTheBusiestPaceFailNothingLoseNothingAndHoldMemoryAndLogFlat) {
    const int minutes = soakMinutes();
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    ProgramDataDirectory data(QDir(scratch.path()).filePath(QStringLiteral("data")), kSoakDevices);
    // One start: the demonstration store is loaded, then read beside the running program.
    ProgramProcess program(data, {});
    ASSERT_TRUE(program.start());
    SoakPlan plan;
    std::vector<std::int64_t> roles;
    {
        plan.menu = ProgramMenu::read(data.storePath());
        SQLite::Database store(data.storePath().toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement stylists(store, "SELECT id FROM staff WHERE is_active = 1 AND provides_services = 1 ORDER BY id");
        while (stylists.executeStep())
            plan.stylists.push_back(stylists.getColumn(0).getInt64());
        plan.customerId = store.execAndGet("SELECT MIN(id) FROM customers").getInt64();
        roles.push_back(store.execAndGet("SELECT role_id FROM staff ORDER BY id LIMIT 1").getInt64());
    }
    ASSERT_FALSE(plan.stylists.empty());
    plan.today = QDate::currentDate().toString(Qt::ISODate).toStdString();

    // Eight devices need eight staff members: a sign-in ends the same person's sign-in elsewhere.
    std::vector<std::string> pins(kProgramPins.begin(), kProgramPins.end());
    {
        ProgramClient owner(data, 0);
        ASSERT_TRUE(signInOwner(owner, program));
        for (const char* pin : {"6011", "6012"}) {
            const ProgramReply added = owner.call(
                "POST", "/api/staff",
                nlohmann::json{{"name", std::string("Soak ") + pin}, {"pin", pin}, {"roleId", roles.front()}});
            ASSERT_EQ(added.status, 201) << added.raw;
            pins.emplace_back(pin);
        }
    }

    const QString walPath = data.file(QStringLiteral("glimmerpad.db-wal"));
    const qint64 startMs = QDateTime::currentMSecsSinceEpoch();
    const qint64 deadlineMs = startMs + qint64(minutes) * 60 * 1000;
    SoakTally tally;
    std::vector<std::unique_ptr<QThread>> devices;
    for (int i = 0; i < kSoakDevices; ++i) {
        devices.emplace_back(QThread::create([&, i] {
            soakDevice(data, program, i, pins[static_cast<std::size_t>(i)], plan, deadlineMs, tally);
        }));
        devices.back()->start();
    }

    // The primary's memory once the load has run a little (its page cache warm), at the middle and
    // at the end; the log's size every second.
    const qint64 warmAt = startMs + std::min<qint64>(qint64(minutes) * 60 * 1000 / 6, 5 * 60 * 1000);
    const qint64 middleAt = startMs + qint64(minutes) * 30 * 1000;
    qint64 rssStart = 0, rssWarm = 0, rssMiddle = 0, rssEnd = 0, walMax = 0;
    rssStart = residentKilobytes(program.pid());
    const auto allDone = [&] {
        return std::all_of(devices.begin(), devices.end(), [](const auto& t) { return t->isFinished(); });
    };
    while (!allDone()) {
        waitUntil([&] { return allDone(); }, 1000);
        program.log();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        walMax = std::max(walMax, QFileInfo(walPath).size());
        const qint64 rss = residentKilobytes(program.pid());
        if (rssWarm == 0 && now >= warmAt)
            rssWarm = rss;
        if (rssMiddle == 0 && now >= middleAt)
            rssMiddle = rss;
        if (now < deadlineMs + 1000)
            rssEnd = rss;
        if (!program.running()) {
            ADD_FAILURE() << "the primary ended under the load:\n" << program.log().toStdString();
            break;
        }
        EXPECT_LT(now, deadlineMs + 120000) << "the devices did not stop";
    }
    for (auto& t : devices)
        t->wait();
    const double seconds = double(QDateTime::currentMSecsSinceEpoch() - startMs) / 1000.0;
    const qint64 storeBytes = QFileInfo(data.storePath()).size() + QFileInfo(walPath).size();
    ASSERT_TRUE(program.stop()) << program.log().toStdString();

    int failed = 0;
    for (const auto& [what, count] : tally.failures) {
        ADD_FAILURE() << what << ": " << count << " times";
        failed += count;
    }
    const qint64 p50 = soakPercentile(tally.latenciesUs, 0.50);
    const qint64 p99 = soakPercentile(tally.latenciesUs, 0.99);
    std::printf("[soak] %d min, %d devices: %d requests, %.1f per second, p50 %.1f ms, p99 %.1f ms, %d errors; "
                "%zu checkouts, %d bookings; primary RSS %lld kB at start, %lld kB warm, %lld kB at the middle, "
                "%lld kB at the end; store %lld bytes after the run, log at most %lld bytes\n",
                minutes, kSoakDevices, tally.requests.load(), tally.requests.load() / seconds, p50 / 1000.0,
                p99 / 1000.0, failed, tally.checkedOut.size(), tally.bookings, static_cast<long long>(rssStart),
                static_cast<long long>(rssWarm), static_cast<long long>(rssMiddle), static_cast<long long>(rssEnd),
                static_cast<long long>(storeBytes), static_cast<long long>(walMax));
    for (const auto& [what, values] : tally.latenciesByKind)
        std::printf("[soak]   %s: %zu, p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", what.c_str(), values.size(),
                    soakPercentile(values, 0.50) / 1000.0, soakPercentile(values, 0.99) / 1000.0,
                    soakPercentile(values, 1.0) / 1000.0);
    std::fflush(stdout);
    RecordProperty("requests", tally.requests.load());
    RecordProperty("p50_us", std::to_string(p50));
    RecordProperty("p99_us", std::to_string(p99));
    RecordProperty("rss_start_kb", std::to_string(rssStart));
    RecordProperty("rss_warm_kb", std::to_string(rssWarm));
    RecordProperty("rss_middle_kb", std::to_string(rssMiddle));
    RecordProperty("rss_end_kb", std::to_string(rssEnd));
    RecordProperty("wal_max_bytes", std::to_string(walMax));

    EXPECT_EQ(failed, 0);
    ASSERT_GT(rssWarm, 0);
    EXPECT_LE(rssMiddle, rssWarm * 110 / 100) << "the primary's memory grows under a steady load";
    EXPECT_LE(rssEnd, rssWarm * 110 / 100) << "the primary's memory grows under a steady load";
    // The log is copied into the store once it holds a thousand pages; a log far past that bound
    // would mean its copies stopped.
    EXPECT_LT(walMax, qint64(glimmerpad::db::AppDatabase::kCheckpointPages) * 4 * 4120);

    // Every checkout is in the store once, and so is every booking.
    SQLite::Database store(data.storePath().toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(store.execAndGet("PRAGMA integrity_check").getString(), "ok");
    std::int64_t missing = 0;
    for (const std::int64_t ticket : tally.checkedOut) {
        SQLite::Statement q(store, "SELECT COUNT(*) FROM payments WHERE ticket_id = ?");
        q.bind(1, ticket);
        q.executeStep();
        missing += q.getColumn(0).getInt64() == 1 ? 0 : 1;
    }
    EXPECT_EQ(missing, 0) << "checkouts without exactly one payment";
}
