/*
 * Drives the e-gift ledger directly, over a database and a scripted cloud, with no server or
 * routes between. A deduction is written as pending, sent, and then spent, failed or released;
 * returns against a spent one are queued in the store and sent by drain, while sweep also settles
 * spent holds and releases forgotten ones. The checkout is imitated by SQL and payment rows. Each
 * ledger fixture owns its clock, primary flag and scripted answers, which a test sets before the
 * call they are meant for. With no answer scripted, the cloud accepts.
 */
#include "core/egift/egift_service.h"

#include "core/database/app_database.h"
#include "core/database/tables/cash_movements_table.h"
#include "core/egift/egift_test_cloud.h"
#include "core/storage/secure_credential_store.h"
#include "core/tickets/ticket_read_fixture.h"
#include "support/temp_dir.h"
#include "wait.h"

#include <QFile>

#include <gtest/gtest.h>

namespace glimmerpad::egift {
namespace {

using test::ScriptedEgiftCloud;
using Outcome = EgiftOutcome;

constexpr const char* kCard = "6000100000000100";

// The service is the last member because make() hands it pointers to those above it, and it is
// destroyed first for the same reason. A test may pass its own database in place of the one in
// memory.
struct Ledger {
    explicit Ledger(std::unique_ptr<db::AppDatabase> store = db::AppDatabase::inMemory(false)) : db(std::move(store)) {
        ticket = rows.ticket("in_service");
        session = rows.insert("business_sessions", {{"status", std::string("open")},
                                                    {"business_date", std::string("2025-03-01")},
                                                    {"opened_at", test::ticketReadSecs(2025, 3, 1, 8)},
                                                    {"open_trigger", std::string("manual")}});
    }
    std::unique_ptr<db::AppDatabase> db;
    test::TicketRows rows{*db};
    storage::InMemorySecureStore secrets;
    EgiftCardSeal seal{secrets};
    ScriptedEgiftCloud cloud;
    // Noon UTC on 1 March 2025, the business date of the session inserted above. The tests move
    // this value and never sleep.
    std::chrono::system_clock::time_point clock = std::chrono::system_clock::time_point(std::chrono::seconds(1'740'830'400));
    bool primary = true;
    std::int64_t ticket = 0;
    std::int64_t session = 0;
    std::unique_ptr<EgiftService> service = make();

    // Can be called again for a second service over the same database and cloud.
    std::unique_ptr<EgiftService> make() {
        EgiftServiceDeps deps;
        deps.database = db.get();
        deps.cloud = &cloud;
        deps.seal = &seal;
        deps.isPrimary = [this] { return primary; };
        // The session is read when the service asks for it. The service is built before the
        // constructor body inserts the session, so copying the value here would keep 0.
        deps.session = [this](db::AppDatabase&, const QDateTime&) { return session; };
        deps.clock = [this] { return clock; };
        return std::make_unique<EgiftService>(std::move(deps));
    }
    void advance(std::int64_t seconds) { clock += std::chrono::seconds(seconds); }
    // Reads the row afresh, so a test checks what was saved and not a copy returned earlier. The
    // result is dereferenced unchecked, so the id must exist.
    db::EgiftDeduction deduction(std::int64_t id) { return *db->egiftDeductions().selectOne(db::Where("id = ?", {id})); }
    db::EgiftReturn giveBack(std::int64_t id) { return *db->egiftReturns().selectOne(db::Where("id = ?", {id})); }
    std::vector<db::EgiftReturn> returnsOf(std::int64_t deductionId) {
        return db->egiftReturns().select(db::Where("deduction_id = ?", {deductionId}), "ORDER BY id");
    }
    db::EgiftDeduction pending(std::int64_t cents = 1000) {
        return service->createPending(cents, kCard, "****0100", 7, ticket);
    }
    // A succeeded deduction that the checkout consumed, with a positive e-gift payment naming it.
    db::EgiftDeduction consumed(std::int64_t cents = 1000) {
        const auto d = test::waitFor(service->send(pending(cents).id));
        db->execute("UPDATE egift_deductions SET status = 'consumed' WHERE id = ?", {d.id});
        // Payments are in currency units, so 1000 cents become 10.0.
        rows.payment(ticket, "egift_card", static_cast<double>(cents) / 100.0, {{"egift_deduction_id", d.id}});
        return deduction(d.id);
    }
};

TEST(EgiftLedger, ATicketHasOneOpenDeductionAtATime) {
    Ledger l;
    const auto first = l.pending();
    EXPECT_EQ(first.status, "pending");
    EXPECT_TRUE(first.createdHere);
    // Searching backwards from position 0 can match at the start only, so this is a prefix test.
    EXPECT_EQ(first.operationKey.rfind("pos-egift-deduct-", 0), 0u);
    try {
        l.pending();
        FAIL() << "a second open deduction was made";
    } catch (const EgiftLockException& e) {
        EXPECT_EQ(e.ticketId(), l.ticket);
    }
    // An amount of zero, a blank card number and an empty masked number are refused in turn.
    // Another ticket id is used, so the open deduction of the first ticket cannot be what stops
    // them.
    for (auto [cents, card, ref] : {std::tuple{0, kCard, "****"}, std::tuple{100, " ", "****"}, std::tuple{100, kCard, ""}}) {
        try {
            l.service->createPending(cents, card, ref, 7, l.ticket + 100);
            FAIL() << "accepted " << cents;
        } catch (const EgiftLedgerException& e) {
            EXPECT_EQ(e.kind(), "invalid_input");
        }
    }
    // Never sent: released at once, and the ticket may take a new one.
    l.service->requestRelease(first.id);
    EXPECT_EQ(l.deduction(first.id).status, "released");
    // A closed row needs no card number any more, so it is wiped.
    EXPECT_FALSE(l.deduction(first.id).cardNumber);
    EXPECT_EQ(l.pending().status, "pending");
    EXPECT_TRUE(l.cloud.calls.empty());
}

TEST(EgiftLedger, AnOpenAnswerKeepsTheRowAndTheResendReplaysTheSameKey) {
    Ledger l;
    const auto d = l.pending();
    // The flag says whether the request may have reached the cloud. With true and no clear answer
    // the money may be gone, so the row has to stay open.
    l.cloud.deductReplies.push_back(ScriptedEgiftCloud::answer(Outcome::unresolved, true, "offline"));
    const auto after = test::waitFor(l.service->send(d.id));
    EXPECT_EQ(after.status, "pending");
    EXPECT_EQ(after.attempts, 1);
    EXPECT_EQ(after.errorCode, "offline");
    // The sealed card number is kept because the resend needs it.
    EXPECT_TRUE(after.cardNumber);

    const auto resent = test::waitFor(l.service->send(d.id));
    EXPECT_EQ(resent.status, "succeeded");
    EXPECT_FALSE(resent.cardNumber) << "the card number goes once the answer is final";
    ASSERT_EQ(l.cloud.calls.size(), 2u);
    EXPECT_FALSE(l.cloud.calls[0].replay);
    // The second call is marked as a replay and carries the first key, by which the cloud can
    // recognise the deduction instead of taking the money twice.
    EXPECT_TRUE(l.cloud.calls[1].replay);
    EXPECT_EQ(l.cloud.calls[1].key, d.operationKey);
    EXPECT_EQ(l.cloud.calls[1].subject, kCard) << "the cloud gets the card number in clear, the store never";

    // A second send of a succeeded row makes no call.
    test::waitFor(l.service->send(d.id));
    EXPECT_EQ(l.cloud.calls.size(), 2u);
}

TEST(EgiftLedger, AFirstAttemptThatNeverLeftEndsFailedAndARefusalFails) {
    Ledger l;
    const auto d = l.pending();
    // With false the request never left on its first attempt, so nothing can have been taken and
    // the row may close as failed.
    l.cloud.deductReplies.push_back(ScriptedEgiftCloud::answer(Outcome::unresolved, false, "not_onboarded"));
    const auto after = test::waitFor(l.service->send(d.id));
    EXPECT_EQ(after.status, "failed");
    EXPECT_EQ(after.errorCode, "not_onboarded");
    EXPECT_FALSE(after.cardNumber);

    // A failed deduction is no longer open, so the same ticket may take another.
    const auto other = l.pending();
    l.cloud.deductReplies.push_back(ScriptedEgiftCloud::answer(Outcome::rejected, true, "insufficient_balance"));
    EXPECT_EQ(test::waitFor(l.service->send(other.id)).status, "failed");
}

TEST(EgiftLedger, ASuccessAfterAReleaseGivesOneReleaseReturnThatIsSent) {
    Ledger l;
    const auto d = l.pending(1500);
    l.cloud.deductReplies.push_back(ScriptedEgiftCloud::answer(Outcome::unresolved, true, "offline"));
    test::waitFor(l.service->send(d.id));
    // The cloud's answer is still unknown, so the release can only be noted. The row waits as
    // releasing until a resend tells whether there is money to give back.
    l.service->requestRelease(d.id);
    EXPECT_EQ(l.deduction(d.id).status, "releasing");

    // One call does three things: the replay succeeds, a return for the full 1500 is made, and the
    // return is sent.
    test::waitFor(l.service->retryNow(d.id));
    const auto after = l.deduction(d.id);
    EXPECT_EQ(after.status, "released");
    ASSERT_TRUE(after.cloudOperationId);
    const auto returns = l.returnsOf(d.id);
    ASSERT_EQ(returns.size(), 1u);
    EXPECT_EQ(returns[0].source, "release");
    EXPECT_EQ(returns[0].amountCents, 1500);
    EXPECT_EQ(returns[0].status, "succeeded");
    ASSERT_EQ(l.cloud.count("reverse"), 1u);
    // The reversal names the cloud's operation and not the card, whose number is wiped once the
    // deduction is answered.
    EXPECT_EQ(l.cloud.calls.back().subject, *after.cloudOperationId);
    EXPECT_EQ(l.cloud.lastReason, "E-gift payment released before checkout");
    // Once more changes nothing.
    test::waitFor(l.service->retryNow(d.id));
    EXPECT_EQ(l.returnsOf(d.id).size(), 1u);
    // Two deduct calls and one reversal, with nothing added by the second retry.
    EXPECT_EQ(l.cloud.calls.size(), 3u);
}

TEST(EgiftLedger, TwoSendsOfOneRowMakeOneCallAndNoneRunsInATransaction) {
    Ledger l;
    const auto d = l.pending();
    // The cloud withholds its answer until open(), so the first send is still under way when the
    // second one starts.
    l.cloud.hold();
    auto a = l.service->send(d.id);
    auto second = l.make();   // another service over the same store shares the flights
    auto b = second->send(d.id);
    l.cloud.open();
    EXPECT_EQ(test::waitFor(std::move(a)).status, "succeeded");
    EXPECT_EQ(test::waitFor(std::move(b)).status, "succeeded");
    EXPECT_EQ(l.cloud.count("deduct"), 1u);

    // Waiting on the network inside a transaction would keep it open for as long as the cloud
    // takes, so both calls throw instead.
    l.db->transaction([&] {
        EXPECT_THROW(test::waitFor(l.service->send(d.id)), std::logic_error);
        EXPECT_THROW(test::waitFor(l.service->drain()), std::logic_error);
    });
}

TEST(EgiftLedger, NothingIsSentWhileNotPrimary) {
    Ledger l;
    const auto d = l.pending();
    l.primary = false;
    // A send refused for this reason is not counted as an attempt, so the row remains unsent.
    EXPECT_EQ(test::waitFor(l.service->send(d.id)).attempts, 0);
    EXPECT_TRUE(l.cloud.calls.empty());
}

// The deduction is 1000 and 600 is queued first. Another 401 would make 1001 and is refused, while
// 400 fits exactly. The failed state of the first return frees nothing, since that sum may still
// be paid out in cash.
TEST(EgiftReturns, AReturnPutsBackNoMoreThanRemains) {
    Ledger l;
    const auto d = l.consumed(1000);
    const auto at = db::DateTime::fromSecsSinceEpoch(1'740'830'400);
    queueEgiftReturn(*l.db, 600, d.id, at, "", std::nullopt, "refund");
    l.db->execute("UPDATE egift_returns SET status = 'failed'");   // any state counts
    try {
        queueEgiftReturn(*l.db, 401, d.id, at, "x", std::nullopt, "void");
        FAIL() << "401 of the 400 left was queued";
    } catch (const EgiftLedgerException& e) {
        EXPECT_EQ(e.kind(), "over_cap");
    }
    // A reason of blanks counts as none, so the default text for the source is used.
    queueEgiftReturn(*l.db, 400, d.id, at, "   ", 9, "void");
    const auto returns = l.returnsOf(d.id);
    ASSERT_EQ(returns.size(), 2u);
    EXPECT_EQ(returns[0].reason, "POS e-gift refund");
    EXPECT_EQ(returns[1].reason, "POS e-gift void");
    EXPECT_EQ(returns[1].refundId, 9);
    // Refused before checkout, or for a source that is no reversal.
    const auto open = l.pending();
    // A pending deduction cannot be returned against before checkout has spent it. The source
    // release is refused here because the ledger makes such returns itself.
    for (const auto& [id, source, kind] : {std::tuple{open.id, "refund", "invalid_state"},
                                           std::tuple{d.id, "release", "invalid_input"}}) {
        try {
            queueEgiftReturn(*l.db, 1, id, at, "", std::nullopt, source);
            FAIL() << source;
        } catch (const EgiftLedgerException& e) {
            EXPECT_EQ(e.kind(), kind);
        }
    }
    EXPECT_EQ(cleanEgiftReason(std::string(1001, 'a'), "refund").size(), 1000u);
    // The limit of 1000 counts UTF-16 units. The emoji takes two, 999 + 2 = 1001, and cutting at
    // 1000 would split it, so it is dropped whole and 999 remain.
    EXPECT_EQ(QString::fromStdString(cleanEgiftReason(std::string(999, 'a') + "\xF0\x9F\x98\x80", "refund")).size(), 999);
}

TEST(EgiftReturns, AFailedReturnIsPaidInCashOnce) {
    Ledger l;
    const auto d = l.consumed(1000);
    queueEgiftReturn(*l.db, 1000, d.id, db::DateTime::fromSecsSinceEpoch(1'740'830'400), "", std::nullopt, "refund");
    const auto r = l.returnsOf(d.id).front();
    // A pending return may still reach the card, so paying it in cash as well could give the money
    // back twice.
    EXPECT_THROW(l.service->resolveWithCash(r.id, "desk-1", std::nullopt, 7), EgiftLedgerException)
        << "a pending return is not paid in cash";
    l.cloud.reverseReplies.push_back(ScriptedEgiftCloud::answer(Outcome::rejected, true, "card_not_found"));
    test::waitFor(l.service->drain());
    EXPECT_EQ(l.giveBack(r.id).status, "failed");
    EXPECT_FALSE(l.cloud.calls.back().replay);

    // The note of 600 characters is accepted and cut to 500, as checked below.
    const auto paid = l.service->resolveWithCash(r.id, "desk-1", std::string(600, 'n'), 7);
    EXPECT_EQ(paid.amountCents, 1000);
    EXPECT_EQ(paid.sessionId, l.session);
    try {
        l.service->resolveWithCash(r.id, "desk-1", std::nullopt, 7);
        FAIL() << "paid twice";
    } catch (const EgiftLedgerException& e) {
        EXPECT_EQ(e.kind(), "invalid_state");
    }
    const auto movements = l.db->cashMovements().selectAll();
    // The refused second payment must leave no trace: one cash movement and one audit row.
    ASSERT_EQ(movements.size(), 1u);
    EXPECT_EQ(movements[0].amount, Money::fromCents(1000));
    EXPECT_EQ(movements[0].reason, "egift_return_cash");
    EXPECT_EQ(l.giveBack(r.id).resolveNote->size(), 500u);
    EXPECT_EQ(std::get<std::int64_t>(*l.db->selectValue(
                  "SELECT COUNT(*) FROM audit_log WHERE action = 'egift_return_cash'")), 1);
}

// The wait doubles from 30 s with each attempt, 30, 60, 120, 240, 480, and stops at 600 where the
// sixth would be 960. The rows created 90,000 s, or 25 hours, before their last update wait 1800 s
// instead. A row never tried is due at once, and one updated in the future is due too, so a clock
// set back does not block it.
TEST(EgiftDrain, IsDueFollowsTheAttemptsAndTheRowsAge) {
    const auto t = [](std::int64_t s) { return db::DateTime::fromSecsSinceEpoch(1'740'830'400 + s); };
    struct Case { std::int64_t attempts; std::int64_t created; std::int64_t updated; std::int64_t now; bool due; };
    const std::vector<Case> cases = {
        {0, 0, 0, 0, true},          {1, 0, 0, 29, false},        {1, 0, 0, 30, true},
        {2, 0, 0, 59, false},        {2, 0, 0, 60, true},         {3, 0, 0, 100, false},
        {3, 0, 0, 120, true},        {4, 0, 0, 240, true},        {5, 0, 0, 479, false},
        {6, 0, 0, 599, false},       {6, 0, 0, 600, true},        {2, 0, 90'000, 90'000 + 1799, false},
        {2, 0, 90'000, 91'800, true}, {3, 0, 500, 100, true} /* the clock moved back */,
    };
    for (const auto& c : cases)
        EXPECT_EQ(EgiftService::isDue(c.attempts, t(c.created), t(c.updated), t(c.now)), c.due)
            << c.attempts << " " << c.now - c.updated;
}

TEST(EgiftDrain, TheSweepReleasesAForgottenHoldAndSendsItsReturn) {
    Ledger l;
    const auto d = l.pending(2000);
    test::waitFor(l.service->send(d.id));
    // Made on a ticket of its own, as the first ticket already has an open deduction.
    const auto never = l.service->createPending(300, kCard, "****0100", 7, l.rows.ticket("in_service"));
    l.advance(899);
    test::waitFor(l.service->sweep());
    EXPECT_EQ(l.deduction(d.id).status, "succeeded") << "899 s is not yet forgotten";
    // Brings the age to 901 s, past the limit that 899 s had not reached. The single sweep after
    // it both releases the hold and sends its return.
    l.advance(2);
    test::waitFor(l.service->sweep());
    EXPECT_EQ(l.deduction(d.id).status, "released");
    EXPECT_EQ(l.deduction(never.id).status, "released");
    ASSERT_EQ(l.returnsOf(d.id).size(), 1u);
    EXPECT_EQ(l.returnsOf(d.id)[0].status, "succeeded");
    EXPECT_EQ(l.cloud.count("deduct"), 1u) << "the deduction that was never sent stays unsent";
    EXPECT_EQ(l.cloud.count("reverse"), 1u);
}

TEST(EgiftDrain, ASpentDeductionIsSettledAndAFailedReturnRingsTheBellOnce) {
    Ledger l;
    const auto d = test::waitFor(l.service->send(l.pending(1000).id));
    // The payment exists but the deduction still reads succeeded. The sweep must take the payment
    // as proof that the hold was spent, and not release it.
    l.rows.payment(l.ticket, "egift_card", 10.0, {{"egift_deduction_id", d.id}});
    test::waitFor(l.service->sweep());
    EXPECT_EQ(l.deduction(d.id).status, "consumed");
    queueEgiftReturn(*l.db, 500, d.id, db::DateTime::fromSecsSinceEpoch(1'740'830'400), "", std::nullopt, "refund");
    l.cloud.reverseReplies.push_back(ScriptedEgiftCloud::answer(Outcome::rejected, true, "invalid_reversal"));
    test::waitFor(l.service->drain());
    test::waitFor(l.service->sweep());
    // The second sweep finds the same failed return again; the key made from the return's id keeps
    // it to one notification.
    test::waitFor(l.service->sweep());
    const auto bells = l.db->select("SELECT body, dedup_key, related_id FROM app_notifications WHERE type = 'egift_attention'");
    ASSERT_EQ(bells.size(), 1u);
    EXPECT_EQ(std::get<std::string>(bells[0][0]), "An e-gift return failed. Pay it back in cash from the ticket.");
    EXPECT_EQ(std::get<std::string>(bells[0][1]), "return:" + std::to_string(l.returnsOf(d.id)[0].id));
}

TEST(EgiftLedger, TheStoreFileNeverHoldsACardNumberInClear) {
    test::TempDir dir;
    db::AppDatabase::Options options;
    options.path = dir.file("glimmerpad.db");
    options.ownThread = false;
    // Declared after the directory, so the database is closed before the directory goes.
    Ledger l(std::make_unique<db::AppDatabase>(options));
    const auto d = l.pending();
    ASSERT_TRUE(l.deduction(d.id).cardNumber);
    EXPECT_EQ(l.deduction(d.id).cardNumber->find(kCard), std::string::npos);
    EXPECT_EQ(l.seal.open(*l.deduction(d.id).cardNumber), kCard);
    // In write-ahead mode recent rows can still sit in the -wal file, so it is searched as well; a
    // file that cannot be opened is skipped.
    for (const QString& name : {QStringLiteral("glimmerpad.db"), QStringLiteral("glimmerpad.db-wal")}) {
        QFile file(dir.file(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        EXPECT_FALSE(file.readAll().contains(kCard)) << name.toStdString();
    }
    // Another device's key does not open it.
    storage::InMemorySecureStore otherSecrets;
    // An empty secret store leads to a different key, so a copied database file alone does not
    // give up the number.
    EgiftCardSeal other(otherSecrets);
    EXPECT_THROW(other.open(*l.deduction(d.id).cardNumber), EgiftSealError);
}

} // namespace
} // namespace glimmerpad::egift
