// The session repository and the current-session store against a primary in process.

#include "features/session/data/current_session_store.h"
#include "features/session/data/session_repository.h"
#include "features/session/session_fixture.h"
#include "support/wait.h"
#include "json_view_of.h"
#include "manual_timers.h"

#include "core/data/domain_bus.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <stdexcept>
#include <vector>

using namespace glimmerpad;
using namespace glimmerpad::session;

namespace {

// Reads of the current session that end only when the test lets them, answering or failing.
struct HeldReads {
    // Parks the coroutine that awaits it: `await_ready` is false, so the read suspends each time,
    // and its handle waits in `held` until `finishOne` resumes it.
    struct Awaiter {
        explicit Awaiter(HeldReads* r) : reads(r) {}
        HeldReads* reads;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) const { reads->held.push_back(h); }
        void await_resume() const noexcept {}
    };
    // Oldest first. The handles do not own their coroutines, so a test ends each read through
    // `finishOne` and checks at the end that nothing is left here.
    std::vector<std::coroutine_handle<>> held;
    // Counts reads begun, not reads ended, so a read shows here while it is still held.
    int started = 0;
    bool failing = false;
    // Ends the oldest read under way.
    void finishOne() {
        ASSERT_FALSE(held.empty());
        const auto h = held.front();
        // The handle leaves the list before it is resumed, because resuming can start the next
        // read at once, and that read appends itself to `held`.
        held.erase(held.begin());
        h.resume();
    }
};

// A QCoro task runs as soon as it is called, so `started` rises within the call that asked for the
// read, before the first suspension.
QCoro::Task<std::optional<SessionDto>> heldRead(HeldReads* reads) {
    ++reads->started;
    const HeldReads::Awaiter held(reads);
    co_await held;
    // The flag is looked at after the resume, so its value when the read ends decides the outcome,
    // not its value when the read began.
    if (reads->failing)
        throw std::runtime_error("the main device did not answer");
    co_return std::nullopt;
}

// Counts the reads begun while notices arrive during a read, after a failure and after a recovery.
// Manual timers make each wait exact, so the test can stand 1 ms before a back-off ends and then
// step over it.
TEST(CurrentSessionStore, SessionNoticesMakeOneReadAtATimeAndWaitOutABackOffAfterAFailure) {
    HeldReads reads;
    test::ManualTimers timers;
    data::DomainBus bus;
    CurrentSessionStore store([&] { return heldRead(&reads); }, &bus, timers.factory());
    const auto notice = [&] { bus.invalidateDomains({models::DataDomain::sessions}); };
    {
        auto first = store.reload();
        // The read has to be ended before the wait, as nothing else would resume it and `reload`
        // could not finish.
        reads.finishOne();
        test::waitFor(std::move(first));
    }
    ASSERT_TRUE(store.known());

    // A burst of notices while a read is under way: that read, then one more.
    for (int i = 0; i < 20; ++i)
        notice();
    // Read 1 was the first load. The first of the 20 notices starts read 2 at once, and the other
    // 19 are folded into a single follow-up, read 3.
    EXPECT_EQ(reads.started, 2);
    reads.finishOne();
    EXPECT_EQ(reads.started, 3) << "the notices that came meanwhile make one read";
    reads.finishOne();
    EXPECT_EQ(reads.started, 3);
    EXPECT_TRUE(reads.held.empty());

    // The main device stops answering: after a failed read, notices wait for the back-off.
    reads.failing = true;
    // No read is under way and no back-off runs, so this notice starts read 4 at once. Its failure
    // begins the first wait of 1 s.
    notice();
    reads.finishOne();
    EXPECT_TRUE(store.failed());
    for (int i = 0; i < 50; ++i)
        notice();
    timers.advance(std::chrono::milliseconds(999));
    EXPECT_EQ(reads.started, 4) << "no read inside the first second";
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(reads.started, 5) << "one read for all of them";
    // Read 5 fails too, so the wait grows from 1 s to 2 s: still nothing at 1999 ms, read 6 at
    // 2000 ms.
    reads.finishOne();
    notice();
    timers.advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(reads.started, 5) << "the back-off doubles";
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(reads.started, 6);
    // Each failure doubles the wait, up to 30 s.
    for (int i = 0; i < 8; ++i) {
        // Each pass fails the read under way and then advances by the longest wait, which is
        // enough whatever the current back-off is. Reads 6 to 13 fail with waits of 4, 8, 16 and
        // then 30 s, and 6 + 8 passes gives 14 reads begun.
        reads.finishOne();
        notice();
        timers.advance(CurrentSessionStore::kLongestBackOff);
    }
    EXPECT_EQ(reads.started, 14);
    EXPECT_EQ(timers.starts().back(), CurrentSessionStore::kLongestBackOff);

    // It answers again: the store recovers and the next notice reads at once.
    reads.failing = false;
    // Read 14 is still held from the last pass. Its success clears the back-off, so the next
    // notice starts read 15 without any timer being advanced.
    reads.finishOne();
    EXPECT_FALSE(store.failed());
    notice();
    EXPECT_EQ(reads.started, 15);
    reads.finishOne();
    EXPECT_TRUE(reads.held.empty());
}

// Takes one session through its life over the primary's routes, checking both the decoded replies
// and, where a null matters, the database row itself.
TEST(SessionRepository, OpensMovesAndClosesASessionThroughTheTillRoutes) {
    test::SessionPrimary p;
    SessionRepository repo(p.client);
    EXPECT_FALSE(test::waitFor(repo.fetchCurrent())) << "no session: the body is null";
    EXPECT_FALSE(test::waitFor(repo.fetchPreviousFloat()));

    const SessionDto opened = test::waitFor(repo.open(std::nullopt, std::nullopt));
    EXPECT_TRUE(opened.isOpen());
    EXPECT_FALSE(opened.startingFloat) << "an open without a float sends none";
    EXPECT_EQ(p.integer("SELECT COUNT(*) FROM business_sessions WHERE starting_float IS NULL"), 1);
    EXPECT_THROW(test::waitFor(repo.open(std::nullopt, Money::fromCents(100))), network::ApiError)
        << "a second open is refused";

    const SessionDto floated = test::waitFor(repo.setStartingFloat(opened.id, Money::fromCents(15000)));
    EXPECT_EQ(floated.startingFloat, Money::fromCents(15000));

    test::waitFor(repo.addCashMovement(opened.id, std::nullopt, "key-1", QStringLiteral("change"), std::nullopt,
                                       Money::fromCents(2550), QStringLiteral("pay_in")));
    test::waitFor(repo.addCashMovement(opened.id, std::nullopt, "key-2", std::nullopt, std::nullopt,
                                       Money::fromCents(1000), QStringLiteral("pay_out")));
    auto movements = test::waitFor(repo.fetchCashMovements(opened.id));
    ASSERT_EQ(movements.size(), 2u);
    EXPECT_EQ(movements[0].amount.cents(), 2550);
    EXPECT_EQ(movements[0].reason, QStringLiteral("change"));
    EXPECT_FALSE(movements[1].reason);
    // Removes the $10.00 pay-out, which is why the Z report below has nothing paid out and its
    // expected cash counts the pay-in alone.
    test::waitFor(repo.deleteCashMovement(opened.id, movements[1].id));
    EXPECT_EQ(test::waitFor(repo.fetchCashMovements(opened.id)).size(), 1u);

    const SessionZReportDto open = test::waitFor(repo.fetchZReport(opened.id));
    EXPECT_EQ(open.status, "open");
    // Expected cash is the float plus the pay-ins: 15000 + 2550 = 17550 cents.
    EXPECT_EQ(open.expectedCash.cents(), 15000 + 2550);
    EXPECT_EQ(open.cashPaidIn.cents(), 2550);
    EXPECT_EQ(open.cashPaidOut.cents(), 0);

    const SessionDto closed = test::waitFor(
        repo.close(opened.id, Money::fromCents(17500), QStringLiteral("short a bit"), std::nullopt, "close-key"));
    EXPECT_FALSE(closed.isOpen());
    EXPECT_EQ(closed.countedCash, Money::fromCents(17500));
    // Variance is counted minus expected: 17500 - 17550 = -50 cents, so a short drawer is
    // negative.
    EXPECT_EQ(closed.cashVariance, Money::fromCents(-50));
    // The cash counted at the close is what the next session is offered as its float.
    EXPECT_EQ(test::waitFor(repo.fetchPreviousFloat()), Money::fromCents(17500));
    EXPECT_FALSE(test::waitFor(repo.fetchCurrent()));
    const auto history = test::waitFor(repo.fetchHistory());
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].closedByName, QStringLiteral("Mona"));
    EXPECT_EQ(test::waitFor(repo.fetchSummary(opened.id)).ticketCount, 0);
}

TEST(SessionRepository, ZReportReadingRules) {
    // The two voucher counts differ on purpose, 1 inside `revenue` and 4 at the top level, so the
    // result tells which one was read. The pay-in total is left out to show that it is optional.
    const auto base = models::Json::parse(R"({"sessionId": 3, "status": "closed", "businessDate": "2026-03-05",
        "openedAt": "2026-03-05T09:00:00", "closedAt": null, "revenue": {"grossSales": 12.5, "discounts": 0, "netSales": 12.5,
            "tax": 0, "surcharge": 0, "tips": 0, "totalCollected": 12.5, "giftCardSales": 0, "ticketCount": 1,
            "avgTicket": 12.5, "vouchersSoldCount": 1},
        "paymentMethods": [], "staffEarnings": [], "vouchersSoldCount": 4,
        "cash": {"startingFloat": null, "expectedCash": 100, "countedCash": 99.99, "cashVariance": -0.01},
        "unbookedCardSalesCount": 2, "unbookedCardSalesCents": 4550})");
    const SessionZReportDto z = SessionZReportDto::fromJson(glimmerpad::test::jsonView(base));
    EXPECT_EQ(z.cashPaidIn.cents(), 0) << "a missing pay-in total reads 0";
    EXPECT_EQ(z.revenue.vouchersSoldCount, 4) << "the top level's voucher figures stand in";
    EXPECT_EQ(z.revenue.netSales.cents(), 1250);
    EXPECT_EQ(z.unbooked.salesCents, 4550);
    EXPECT_EQ(z.unbooked.otherCount, 0);
    models::Json shadowed = base;
    shadowed["revenue"]["vouchersSoldCount"] = "four";
    EXPECT_EQ(SessionZReportDto::fromJson(glimmerpad::test::jsonView(shadowed)).revenue.vouchersSoldCount, 4)
        << "the revenue object's own figure is not read where the top level gives one";
    models::Json badTop = base;
    badTop["vouchersSoldCount"] = "four";
    // Caught by hand instead of with EXPECT_THROW because the path is checked too: it names the
    // revenue field even though the bad value stands at the top level.
    try {
        (void)SessionZReportDto::fromJson(glimmerpad::test::jsonView(badTop));
        ADD_FAILURE() << "a top-level voucher figure that is no number is refused";
    } catch (const models::JsonDecodeError& e) {
        EXPECT_EQ(e.path(), "revenue.vouchersSoldCount");
    }
    // Expected cash and the whole cash object are required, unlike the pay-in total, so leaving
    // either out fails the decoding instead of reading 0.
    models::Json noExpected = base;
    noExpected["cash"].erase("expectedCash");
    EXPECT_THROW(SessionZReportDto::fromJson(glimmerpad::test::jsonView(noExpected)), models::JsonDecodeError);
    models::Json noCash = base;
    noCash.erase("cash");
    EXPECT_THROW(SessionZReportDto::fromJson(glimmerpad::test::jsonView(noCash)), models::JsonDecodeError);
}

TEST(CurrentSessionStore, ACheckCostsOneRequestAndTellsNobodyWhileNothingChanged) {
    test::SessionPrimary p;
    SessionRepository repo(p.client);
    QDateTime now(QDate(2026, 3, 5), QTime(10, 0));
    // Without a bus only the test's own calls make the store read. The clock lambda captures `now`
    // by reference, so changing that variable is enough to turn the day.
    CurrentSessionStore store([&]() { return SessionRepository(p.client).fetchCurrent(); }, nullptr, {},
                              [&] { return now; });
    int changes = 0;
    QObject::connect(&store, &CurrentSessionStore::changed, [&] { ++changes; });
    const SessionDto opened = test::waitFor(repo.open(std::nullopt, std::nullopt));
    test::waitFor(store.reload());
    EXPECT_EQ(changes, 1);
    // Clears what the open and the reload sent, so the counts below belong to the checks alone.
    p.requests.clear();

    test::waitFor(store.check());
    test::waitFor(store.check());
    EXPECT_EQ(p.countOf("GET /api/sessions/current"), 2) << "one request per check";
    EXPECT_EQ(changes, 1) << "the same id and status change nothing";

    // Another device closes the session: the next check shows it, without a second read.
    test::waitFor(repo.close(opened.id, std::nullopt, std::nullopt, std::nullopt, "k"));
    p.requests.clear();
    test::waitFor(store.check());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(p.countOf("GET /api/sessions/current"), 1);
    EXPECT_FALSE(store.openSessionId());

    // The calendar day turns: it reads again.
    now = now.addDays(1);
    p.requests.clear();
    test::waitFor(store.check());
    EXPECT_EQ(p.countOf("GET /api/sessions/current"), 1);
}

} // namespace
