// The tip of a card sale changed after the sale, against the demonstration store's primary: the
// confirming preview and the record share the attempt's key, the terminal is asked only after the
// preview, and what the record's failures leave behind.

#include "core/network/client/money_failure.h"
#include "core/sync/sync_buffer_fixture.h"
#include "core/utils/detach.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "features/card_transactions/presentation/card_tip_adjust.h"
#include "held_transport.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace glimmerpad;
using namespace glimmerpad::card_transactions;

namespace {

// In front of the primary: keeps what the tip routes were sent, and for the record, answers in the
// primary's place or loses the primary's answer.
class TipTransport : public network::HttpTransport {
public:
    explicit TipTransport(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}

    // One request on a tip route as the code under test sent it. The members are copies, so a test
    // can read them after the request is gone. A request without a body is kept as JSON null.
    struct Seen {
        std::string path;
        std::string idempotencyKey;
        nlohmann::ordered_json body;
    };
    // In sending order, previews and records mixed. An entry is made before the request is
    // answered, so records that are refused or lost further down in send() count as well.
    std::vector<Seen> seen;
    // The next records reach the primary, whose answers are lost as a time-out.
    int loseRecordAnswers = 0;
    // The next records are answered with this instead of reaching the primary.
    std::optional<network::ApiReply> refuseRecord;

    // Sorts requests by their path alone. The tip routes are noted first, then a record may be
    // refused or lost, and whatever is left goes to the inner transport unchanged. The local copy
    // of inner_ keeps that transport alive across the awaits, even if this wrapper goes while a
    // request is still running.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        const auto inner = inner_;
        // The text "/tip-adjust-allowed" does not contain "/adjust-tip", so the check held in the
        // five-second test passes through here without an entry in seen.
        const bool tipRoute = request.path.find("/adjust-tip") != std::string::npos;
        if (tipRoute)
            seen.push_back({request.path, request.headers.value("Idempotency-Key"),
                            request.body.value_or(nlohmann::ordered_json())});
        const bool record = tipRoute && request.path.find("preview") == std::string::npos &&
                            request.path.find("allowed") == std::string::npos;
        // refuseRecord stays set after use, so it answers further records until the test changes
        // it, and it wins over loseRecordAnswers. The primary does not see such a record, which is
        // why the ticket keeps its old tip.
        if (record && refuseRecord)
            co_return *refuseRecord;
        // With loseRecordAnswers at 1, the first record is carried out by the primary and then
        // ends as a time-out, while the second finds the counter at 0 and gets its real answer.
        if (record && loseRecordAnswers > 0) {
            --loseRecordAnswers;
            // The primary's answer is awaited before it is dropped, so the write is finished when
            // the time-out is thrown. Throwing without this call would test a request that did not
            // arrive instead of an answer that got lost.
            co_await inner->send(request);
            throw network::ApiError(network::ApiErrorKind::receiveTimeout, request, std::nullopt, "timed out");
        }
        co_return co_await inner->send(request);
    }
    void close() override { inner_->close(); }

    // Tells records from previews by the path alone, which works because seen holds requests of
    // the tip routes and nothing else. A repeated record appears twice, in sending order.
    std::vector<Seen> records() const {
        std::vector<Seen> out;
        for (const auto& s : seen)
            if (s.path.find("preview") == std::string::npos)
                out.push_back(s);
        return out;
    }
    std::vector<Seen> previews() const {
        std::vector<Seen> out;
        for (const auto& s : seen)
            if (s.path.find("preview") != std::string::npos)
                out.push_back(s);
        return out;
    }

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

// What the terminal was asked to do. cardAmount is the whole amount on the card with the new tip
// in it, not the base before the tip.
struct TerminalCall {
    std::string merchantOrderNo;
    Money cardAmount;
    Money tip;
};

// One device with its repository, terminal, write buffer and screen callbacks. The closures made
// here and in deps() capture this, so a rig must stay where it was built and outlive the attempts
// it starts, including a retry kept in the retry member.
struct TipRig {
    test::ScreenRig rig;
    std::shared_ptr<test::HeldTransport> held;
    std::shared_ptr<TipTransport> transport;
    std::shared_ptr<CardTransactionRepository> repository;
    std::vector<TerminalCall> terminalCalls;
    // Read at the moment of the terminal call, so a test can change it between two attempts of the
    // same rig.
    terminal::PaymentOutcome outcome = terminal::PaymentOutcome::approved;
    // The writes as the attempt handed them over. What the device's database really holds is read
    // through keptRefusedWrites().
    std::vector<sync::RefusedCardWriteRecord> refusedWrites;
    // The device's own write buffer, where a refused card write is kept.
    std::unique_ptr<db::AppDatabase> deviceDb = db::AppDatabase::inMemory(false);
    test::ServiceLog bufferLog;
    // Declared after deviceDb and bufferLog because it is built from both and must be destroyed
    // before them. Both client lookups return null, so the buffer has no connection to send
    // anything through.
    sync::SyncBufferService buffer{bufferLog.deps(
        *deviceDb, [] { return std::shared_ptr<network::ApiClient>(); },
        [](const std::string&) { return std::shared_ptr<network::ApiClient>(); })};
    // Raised after a write has been stored, so it lags behind refusedWrites.size() while the
    // buffer is still working.
    int keptWrites = 0;
    std::vector<QString> errors;
    std::vector<QString> successes;
    std::vector<QString> retryQuestions;
    bool retryAnswer = true;
    int retryDialogs = 0;
    // The action behind the retry dialog's button, kept so that the test decides when the new
    // attempt begins.
    std::function<void()> retry;
    int privilegeAsks = 0;
    // Handed out in order, one per makeKey call, so the number in a key tells which request for a
    // key it came from. A fourth call makes at() throw.
    std::vector<std::string> keys{"tip-key-1", "tip-key-2", "tip-key-3"};
    std::size_t nextKey = 0;

    TipRig() {
        setActiveLanguage(AppLanguage::English);
        // A manager signed in on this device: the card journal and tip changes need their permissions.
        const std::string token = rig.demo().fx.tokens.mint({Permission::accessCCtransaction, Permission::adjustTip},
                                                            true, 1, std::chrono::hours(1)).token;
        // connect() calls wrap with the in-process primary, which fills held and transport as a
        // side effect. A request then passes TipTransport, HeldTransport and the primary in that
        // order, so a tip request is already in seen when the held transport stops it.
        test::ScreenRigOptions options;
        options.wrap = [this](std::shared_ptr<network::InProcessTransport> primary) {
            held = std::make_shared<test::HeldTransport>(std::move(primary));
            transport = std::make_shared<TipTransport>(held);
            return std::shared_ptr<network::HttpTransport>(transport);
        };
        repository = std::make_shared<CardTransactionRepository>(
            test::ScreenRig::connect(test::signedInPrimary(rig.demo(), token), options));
    }

    // Builds a new set of callbacks for one attempt, while their counters and lists live in the
    // rig. Several attempts of one test therefore add up, and the expected counts further down are
    // totals since the rig was made.
    CardTipAdjustDeps deps() {
        CardTipAdjustDeps d;
        d.repository = [this] { return repository; };
        d.signedInStaff = [] { return std::optional<std::int64_t>(1); };
        // Counts the question and then grants it without asking anyone. The tests read the counter
        // to tell whether a retry goes through the privilege again.
        d.withAdjustTip = [this](std::function<QCoro::Task<>()> action) {
            ++privilegeAsks;
            return granted(std::move(action));
        };
        d.mounted = [] { return true; };
        d.hasTerminal = [] { return true; };
        d.terminalTransport = [] { return std::string("lan"); };
        // Answers at once with the outcome set by the test and echoes the order number and
        // transaction number it was given. Any outcome other than approved carries the response
        // code 05, the unknown one included.
        d.runTerminalTipAdjust = [this](std::string mon, std::optional<std::string>, Money cardAmount, Money tip,
                                        std::optional<std::string> transNo) {
            terminalCalls.push_back({mon, cardAmount, tip});
            terminal::PaymentResult r;
            r.outcome = outcome;
            r.merchantOrderNo = mon;
            r.transNo = transNo.value_or("T1");
            r.responseCode = outcome == terminal::PaymentOutcome::approved ? "00" : "05";
            return test::ready(std::optional(r));
        };
        // This callback returns nothing to wait on, so the storing runs detached and is counted in
        // keptWrites. The copy for refusedWrites is taken first, because the next line moves the
        // record away.
        d.recordRefusedCardWrite = [this](sync::RefusedCardWriteRecord r) {
            refusedWrites.push_back(r);
            utils::detach(keep(&buffer, std::move(r), &keptWrites), {});
        };
        d.moneyFailure = [](const network::MoneyFailure&) {};
        d.report = [this](obs::ObsEventDraft e) { rig.events.push_back(std::move(e)); };
        d.invalidate = [] {};
        d.errorToast = [this](QString m) { errors.push_back(m); };
        d.successToast = [this](QString m, int) { successes.push_back(m); };
        // Notes the question before answering with retryAnswer, so a test can check both that
        // staff were asked and what they were told.
        d.askRetryRecording = [this](QString m) {
            retryQuestions.push_back(m);
            return test::ready(retryAnswer);
        };
        d.openRetryDialog = [this](TerminalRetry texts, std::function<void()> again) {
            ++retryDialogs;
            EXPECT_EQ(texts.title, "Tip couldn't be adjusted");
            EXPECT_EQ(texts.retryLabel, "Retry Tip Adjustment");
            retry = std::move(again);
        };
        d.makeKey = [this] { return keys.at(nextKey++); };
        // Manual timers: a wait inside the attempt ends when the test advances the clock, not when
        // real time passes.
        d.timers = rig.timers.factory();
        return d;
    }

    // The record is a by-value parameter and so lives in the coroutine's frame until it is stored.
    // The counter is raised after the await, so a store that throws is not counted and the wait in
    // keptRefusedWrites() fails.
    static QCoro::Task<> keep(sync::SyncBufferService* buffer, sync::RefusedCardWriteRecord record, int* kept) {
        co_await buffer->recordRefusedCardWrite(std::move(record));
        ++*kept;
    }
    // Waits until as many writes are stored as were handed over and then reads the buffer. Without
    // the wait, the read could come before the detached store and find too few rows.
    std::vector<sync::RefusedCardWrite> keptRefusedWrites() {
        EXPECT_TRUE(test::waitUntil([&] { return keptWrites == static_cast<int>(refusedWrites.size()); }));
        return test::waitFor(buffer.refusedCardWrites());
    }

    // Takes the action by value so that the function object lives as long as the coroutine it
    // started. True comes back after the action has ended, not when it begins.
    static QCoro::Task<bool> granted(std::function<QCoro::Task<>()> action) {
        co_await action();
        co_return true;
    }

    // Today's open card sales whose tip may change.
    CardTransactionDto adjustableSale() {
        CardTransactionsResult open;
        try {
            open = test::waitFor(repository->fetchOpenBatch(QString()));
        } catch (const network::ApiError& e) {
            // Status 0 in the message stands for an error that came without any reply.
            ADD_FAILURE() << "the open batch: " << (e.reply ? e.reply->status : 0) << " "
                          << (e.reply ? e.reply->body : std::string());
            return {};
        }
        // Takes the first row that meets all the conditions under which a tip may change. The
        // tests change single fields of such a row to reach one refusal at a time.
        for (const auto& row : open.transactions)
            if (row.isReversableSale() && row.tipAdjustable && !row.tipBlockedByDepositRefund && !row.settled)
                return row;
        ADD_FAILURE() << "the demonstration store has no open card sale whose tip may change";
        return {};
    }
    // The column holds dollars, so the value is rounded before the cast, which cuts decimals off.
    // A tip of 0.29 times 100 is 28.999999999999996 in floating point and would become 28 cents
    // without ROUND.
    std::int64_t ticketTipCents(std::int64_t ticketId) {
        return rig.count("SELECT CAST(ROUND(tip * 100) AS INTEGER) FROM tickets WHERE id = ?", {ticketId});
    }
    // Counts the audit entries for tip changes of this ticket. The store may bring entries of its
    // own, so the tests compare with a count taken before the attempt.
    std::int64_t tipChanges(std::int64_t ticketId) {
        return rig.count("SELECT COUNT(*) FROM audit_log WHERE entity_type = 'ticket' AND entity_id = ? AND "
                         "action = 'tip_adjust'",
                         {ticketId});
    }
    // Failure reasons in the order they were reported, over all attempts of the rig. An event
    // without a reason gives an empty string instead of being dropped, so the number of failures
    // stays visible.
    std::vector<std::string> reasons() const {
        std::vector<std::string> out;
        for (const auto& e : rig.events)
            if (e.type == "card_terminal_failure")
                out.push_back(e.context.value("reason", std::string()));
        return out;
    }
};

// A sale without a tip counts as a default Money, so the tests can add cents to it either way.
Money currentTip(const CardTransactionDto& row) {
    return row.effectiveTip.value_or(Money());
}

} // namespace

// The sale's amount already includes its old tip, so the card amount rises by the difference. For
// example, a sale of 50.00 with a tip of 5.00 in it gets a new tip of 7.50 and goes to the
// terminal as 52.50.
TEST(CardTipAdjust, ATipChangesItsTicketUnderTheKeyOfItsPreview) {
    TipRig t;
    const auto sale = t.adjustableSale();
    // adjustableSale() returns an empty row when it finds nothing, and the test ends here before
    // the ticket id is used.
    ASSERT_TRUE(sale.ticketId);
    const std::int64_t before = t.ticketTipCents(*sale.ticketId);
    const Money newTip = currentTip(sale) + Money::fromCents(250);
    EXPECT_TRUE(test::waitFor(runCardTipAdjust(t.deps(), sale, newTip)));
    EXPECT_EQ(t.ticketTipCents(*sale.ticketId), before + 250) << "the ticket carries the new tip";
    ASSERT_EQ(t.terminalCalls.size(), 1u);
    EXPECT_EQ(t.terminalCalls[0].tip, newTip);
    EXPECT_EQ(t.terminalCalls[0].cardAmount, sale.amount + Money::fromCents(250)) << "base plus the new tip";
    ASSERT_EQ(t.transport->previews().size(), 1u);
    ASSERT_EQ(t.transport->records().size(), 1u);
    // The same key travels in two places: in the preview's body as replayKey, and in the record's
    // Idempotency-Key header.
    EXPECT_EQ(t.transport->previews()[0].body.value("replayKey", std::string()), "tip-key-1");
    EXPECT_EQ(t.transport->records()[0].idempotencyKey, "tip-key-1") << "the preview and the record share the key";
    const auto body = t.transport->records()[0].body;
    EXPECT_EQ(body["newTipCents"], newTip.cents());
    EXPECT_EQ(body["cardAdjust"]["merchantOrderNo"], sale.merchantOrderNo->toStdString());
    EXPECT_EQ(body["cardAdjust"]["transport"], "lan");
    EXPECT_EQ(t.successes, std::vector<QString>{"Tip adjusted"});
}

// Three attempts on the same row. The first two must leave the ticket untouched, which is why the
// third can still use the row as it was read at the start.
TEST(CardTipAdjust, NothingToChangeOrAChangedTotalSendsNothingToTheTerminal) {
    TipRig t;
    const auto sale = t.adjustableSale();
    const std::int64_t changes = t.tipChanges(*sale.ticketId);
    // An unchanged tip counts as done, not as a failure, so the result is true although nothing
    // was recorded.
    EXPECT_TRUE(test::waitFor(runCardTipAdjust(t.deps(), sale, currentTip(sale))))
        << "the same tip again: nothing to change";
    EXPECT_TRUE(t.terminalCalls.empty());
    EXPECT_TRUE(t.transport->records().empty());

    const Money newTip = currentTip(sale) + Money::fromCents(100);
    const Money newTotal = sale.amount + Money::fromCents(100);
    // The fourth argument is the total staff saw. With a sale of 50.00 and 1.00 more tip, the
    // attempt works out 51.00 and is given 50.99, so one cent is enough to stop it.
    EXPECT_FALSE(test::waitFor(runCardTipAdjust(t.deps(), sale, newTip, newTotal - Money::fromCents(1))))
        << "a total 1 cent off what staff confirmed";
    EXPECT_TRUE(t.terminalCalls.empty()) << "stops before the terminal";
    EXPECT_EQ(t.reasons(), std::vector<std::string>{"amount_changed"});
    ASSERT_EQ(t.errors.size(), 1u);
    EXPECT_TRUE(t.errors[0].startsWith("The card amount changed since you confirmed."));

    // Same row and same tip as before with the right total, which shows that the total alone
    // stopped the previous attempt. One more audit entry in all proves that the first two attempts
    // wrote none.
    EXPECT_TRUE(test::waitFor(runCardTipAdjust(t.deps(), sale, newTip, newTotal))) << "the total staff confirmed";
    EXPECT_EQ(t.terminalCalls.size(), 1u);
    EXPECT_EQ(t.tipChanges(*sale.ticketId), changes + 1);
}

// The terminal has already approved when the record is refused, so the card and the ticket
// disagree. The test follows the refused write from the attempt's callback into the device's
// database and checks that staff are told.
TEST(CardTipAdjust, ARefusedRecordAfterApprovalIsKeptOnceAsARefusedCardWrite) {
    TipRig t;
    const auto sale = t.adjustableSale();
    const std::int64_t before = t.ticketTipCents(*sale.ticketId);
    network::ApiReply refusal;
    refusal.status = 409;
    refusal.body = R"({"error":"deposit_refund_in_progress"})";
    t.transport->refuseRecord = refusal;
    const Money newTip = currentTip(sale) + Money::fromCents(300);
    EXPECT_FALSE(test::waitFor(runCardTipAdjust(t.deps(), sale, newTip)));
    EXPECT_EQ(t.terminalCalls.size(), 1u);
    // Must hold before the reference below is taken. That reference points into the vector, so it
    // must not be read after a later attempt could add to it.
    ASSERT_EQ(t.refusedWrites.size(), 1u);
    const auto& write = t.refusedWrites[0];
    EXPECT_EQ(write.method, "POST");
    EXPECT_EQ(write.path, "/api/tickets/" + std::to_string(*sale.ticketId) + "/adjust-tip");
    EXPECT_EQ(write.idempotencyKey, "tip-key-1");
    EXPECT_EQ(write.status, 409);
    EXPECT_EQ(write.errorCode, "deposit_refund_in_progress");
    EXPECT_EQ(write.body["newTipCents"], newTip.cents());
    // The staff id from signedInStaff goes into the body along with the terminal's response code,
    // so the kept write tells who made the change and that the terminal approved it.
    EXPECT_EQ(write.body["actorStaffId"], 1);
    EXPECT_EQ(write.body["cardAdjust"]["responseCode"], "00");
    const auto kept = t.keptRefusedWrites();
    ASSERT_EQ(kept.size(), 1u) << "the device's write buffer keeps it once";
    EXPECT_EQ(kept[0].idempotencyKey, "tip-key-1");
    EXPECT_EQ(kept[0].kind(), sync::RefusedCardWriteKind::tipAdjust);
    EXPECT_EQ(kept[0].ticketId(), sale.ticketId);
    EXPECT_EQ(kept[0].status, 409);
    EXPECT_EQ(kept[0].error, "deposit_refund_in_progress");
    EXPECT_EQ(t.reasons(), std::vector<std::string>{"deposit_refund_in_progress"});
    EXPECT_EQ(t.rig.events.back().context.value("moneyRisk", false), true);
    ASSERT_EQ(t.errors.size(), 1u);
    EXPECT_TRUE(t.errors[0].startsWith("The terminal took the new tip, but a deposit refund"));
    EXPECT_TRUE(t.retryQuestions.empty()) << "a refusal is no lost answer";
    EXPECT_EQ(t.ticketTipCents(*sale.ticketId), before);

    // A server failure is not a refusal of the write: nothing is kept, staff are told to call support.
    refusal.status = 503;
    refusal.body = R"({"error":"unavailable"})";
    // refuseRecord holds its own copy of the reply, so the new status and body take effect through
    // this assignment.
    t.transport->refuseRecord = refusal;
    // The refused record changed nothing on the ticket, so the same row and tip start a full
    // second attempt. The counts of one below are still those of the first attempt.
    EXPECT_FALSE(test::waitFor(runCardTipAdjust(t.deps(), sale, newTip)));
    EXPECT_EQ(t.refusedWrites.size(), 1u);
    EXPECT_EQ(t.keptRefusedWrites().size(), 1u);
    EXPECT_EQ(t.reasons().back(), "record_failed");
    EXPECT_EQ(t.errors.back(), "Tip adjusted on the terminal but recording failed — contact support.");
}

// The first record is carried out by the primary and its answer is lost, so the attempt cannot
// know whether the tip was stored. The shared key lets it send the record again without a second
// change: two records arrive, and the audit log grows by one.
TEST(CardTipAdjust, ALostAnswerAfterApprovalIsSentAgainUnderTheSameKey) {
    TipRig t;
    const auto sale = t.adjustableSale();
    const std::int64_t before = t.ticketTipCents(*sale.ticketId);
    const std::int64_t changes = t.tipChanges(*sale.ticketId);
    t.transport->loseRecordAnswers = 1;
    const Money newTip = currentTip(sale) + Money::fromCents(400);
    EXPECT_TRUE(test::waitFor(runCardTipAdjust(t.deps(), sale, newTip)));
    ASSERT_EQ(t.retryQuestions.size(), 1u) << "staff are asked before it is sent again";
    EXPECT_TRUE(t.retryQuestions[0].startsWith("The terminal took the new tip"));
    const auto records = t.transport->records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].idempotencyKey, "tip-key-1");
    EXPECT_EQ(records[1].idempotencyKey, "tip-key-1") << "the retry goes under the attempt's key";
    EXPECT_EQ(t.ticketTipCents(*sale.ticketId), before + 400);
    EXPECT_EQ(t.tipChanges(*sale.ticketId), changes + 1) << "the tip changed once";
    EXPECT_EQ(t.terminalCalls.size(), 1u) << "the terminal is not asked again";
    EXPECT_EQ(t.successes, std::vector<QString>{"Tip adjusted"});
    EXPECT_TRUE(t.refusedWrites.empty());

    // Declined: the attempt ends as a failed record, with money at risk and nothing kept as refused.
    t.transport->loseRecordAnswers = 1;
    t.retryAnswer = false;
    // This record also reaches the primary before its answer is lost. With the retry declined, the
    // attempt does not learn the result, so it must report money at risk and not a plain failure.
    EXPECT_FALSE(test::waitFor(runCardTipAdjust(t.deps(), sale, newTip + Money::fromCents(100))));
    // One question from the first half of the test and one from this half.
    EXPECT_EQ(t.retryQuestions.size(), 2u);
    EXPECT_EQ(t.reasons(), std::vector<std::string>{"record_failed"});
    EXPECT_EQ(t.rig.events.back().context.value("moneyRisk", false), true);
    EXPECT_EQ(t.errors.back(), "Tip adjusted on the terminal but recording failed — contact support.");
    EXPECT_TRUE(t.refusedWrites.empty());
}

// Three terminal outcomes in one rig: declined, then approved through the kept retry, then
// unknown. Counters carry over from one to the next.
TEST(CardTipAdjust, ADeclineOffersARetryAndAnUnknownOutcomeSaysCheckThePortal) {
    TipRig t;
    const auto sale = t.adjustableSale();
    const std::int64_t changes = t.tipChanges(*sale.ticketId);
    t.outcome = terminal::PaymentOutcome::declined;
    EXPECT_FALSE(test::waitFor(runCardTipAdjust(t.deps(), sale, currentTip(sale) + Money::fromCents(100))));
    EXPECT_EQ(t.retryDialogs, 1);
    EXPECT_EQ(t.privilegeAsks, 1);
    // Its retry is a new attempt: the PIN is asked again and a new key goes with a new preview.
    t.outcome = terminal::PaymentOutcome::approved;
    ASSERT_TRUE(t.retry);
    // The retry returns nothing to wait for, so the test polls for its effects.
    t.retry();
    ASSERT_TRUE(test::waitUntil([&] { return t.transport->records().size() == 1; }));
    EXPECT_EQ(t.privilegeAsks, 2);
    EXPECT_EQ(t.transport->previews().back().body.value("replayKey", std::string()), "tip-key-2");
    EXPECT_EQ(t.transport->records().back().idempotencyKey, "tip-key-2");
    // The toast is awaited as well, because the record counts as seen when it is sent, before the
    // primary has answered. Reading the audit log right after the first wait could be too early.
    ASSERT_TRUE(test::waitUntil([&] { return t.successes.size() == 1; }));
    EXPECT_EQ(t.tipChanges(*sale.ticketId), changes + 1);
    t.outcome = terminal::PaymentOutcome::unknown;
    EXPECT_FALSE(test::waitFor(runCardTipAdjust(t.deps(), sale, currentTip(sale) + Money::fromCents(200))));
    // Still the one dialog from the decline. With an unknown outcome the terminal may have taken
    // the tip, so no immediate retry is offered.
    EXPECT_EQ(t.retryDialogs, 1);
    // The outer parentheses are needed, since the macro would otherwise split its arguments at the
    // comma inside the braces.
    EXPECT_EQ(t.reasons(), (std::vector<std::string>{"declined", "unconfirmed"}));
    ASSERT_EQ(t.errors.size(), 1u);
    EXPECT_TRUE(t.errors[0].startsWith("Tip adjustment unconfirmed"));
    EXPECT_EQ(t.transport->records().size(), 1u) << "nothing is recorded without an approval";
    EXPECT_EQ(t.tipChanges(*sale.ticketId), changes + 1);
}

// Each refusal is checked on its own copy of a sale that could otherwise take the tip, so the
// changed field is the reason for it.
TEST(CardTipAdjust, RowsThatCannotTakeATipStopBeforeThePrimary) {
    TipRig t;
    auto sale = t.adjustableSale();
    auto split = sale;
    split.tipAdjustable = false;
    EXPECT_FALSE(test::waitFor(runCardTipAdjust(t.deps(), split, currentTip(sale) + Money::fromCents(1))));
    auto blocked = sale;
    blocked.tipBlockedByDepositRefund = true;
    EXPECT_FALSE(test::waitFor(runCardTipAdjust(t.deps(), blocked, currentTip(sale) + Money::fromCents(1))));
    EXPECT_EQ(t.reasons(), (std::vector<std::string>{"not_adjustable", "deposit_refund_in_progress"}));
    // Checked before the case without a terminal, so it speaks for the two blocked rows alone.
    EXPECT_TRUE(t.transport->seen.empty());
    auto deps = t.deps();
    deps.hasTerminal = [] { return false; };
    EXPECT_FALSE(test::waitFor(runCardTipAdjust(deps, sale, currentTip(sale) + Money::fromCents(1))));
    EXPECT_EQ(t.reasons().back(), "no_terminal");
    EXPECT_TRUE(t.errors.back().startsWith("No terminal configured"));
    EXPECT_TRUE(t.terminalCalls.empty());
}

// Lets a test start an attempt without waiting for it. The pointer is written when the attempt
// ends, so an empty optional means it is still running. Deps and row are taken by value because
// they must outlive the caller's statement.
QCoro::Task<> adjustInto(CardTipAdjustDeps deps, CardTransactionDto row, Money tip, std::optional<bool>* answer) {
    const bool adjusted = co_await runCardTipAdjust(std::move(deps), std::move(row), tip);
    *answer = adjusted;
}

TEST(CardTipAdjust, AnUnansweredAllowedCheckLetsTheAttemptGoOnAfterFiveSeconds) {
    TipRig t;
    const auto sale = t.adjustableSale();
    // Holds back the allowed check alone. The preview, the record and the other requests go
    // through as usual.
    t.held->hold = [](const network::ApiRequest& r) { return r.path.find("/tip-adjust-allowed") != std::string::npos; };
    std::optional<bool> answer;
    // Started detached, because a blocking wait here would keep the test from moving the manual
    // clock that the attempt depends on.
    utils::detach(adjustInto(t.deps(), sale, currentTip(sale) + Money::fromCents(100), &answer), {});
    ASSERT_TRUE(test::waitUntil([&] { return t.held->waiting() == 1; }));
    t.rig.timers.advance(std::chrono::milliseconds(4999));
    // Pending work gets its turn before the check, so a preview sent too early would show up here.
    // The last millisecond below completes the five seconds.
    ASSERT_TRUE(test::drainEvents());
    EXPECT_TRUE(t.transport->previews().empty()) << "the check still has time";
    t.rig.timers.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer) << "the confirming preview decides";
    EXPECT_EQ(t.transport->previews().size(), 1u);
    EXPECT_EQ(t.terminalCalls.size(), 1u);
    // New requests are let through first, then the held check. Its late answer arrives while the
    // rig still exists, and draining lets the waiting coroutine finish before the rig is
    // destroyed.
    t.held->hold = {};
    t.held->release();
    ASSERT_TRUE(test::drainEvents());
}

TEST(CardTipAdjust, PreviewRefusalTexts) {
    // No rig is built here, so the language that the expected texts depend on is set directly.
    setActiveLanguage(AppLanguage::English);
    // Wraps a primary's reply in an exception pointer, the form in which cardTipPreviewRefusalText
    // receives a failed preview.
    const auto refused = [](int status, std::string body) {
        network::ApiReply reply;
        reply.status = status;
        reply.body = std::move(body);
        return std::make_exception_ptr(
            network::ApiError(network::ApiErrorKind::badResponse, network::ApiRequest{}, reply, "refused"));
    };
    struct Case {
        const char* name;
        std::exception_ptr error;
        const char* textStart; // none: no refusal text
    };
    // Status and error code decide together. A 404 without a code is answered with the advice to
    // update the main device, while one with an unknown code gets no text. The code "settled"
    // gives a text with 409 and none with 500.
    const Case cases[] = {
        {"incomplete", std::make_exception_ptr(TipPreviewIncomplete()), "Update the main device"},
        {"404 without code", refused(404, "Not found"), "Update the main device"},
        {"404 no card sale", refused(404, R"({"error":"no_card_sale"})"), "The main device can't find"},
        {"404 other", refused(404, R"({"error":"gone"})"), nullptr},
        {"409 settled", refused(409, R"({"error":"settled"})"), "This card sale is already settled"},
        {"409 merged", refused(409, R"({"error":"ticket_merged"})"), "This order was voided or merged"},
        {"409 no card ref", refused(409, R"({"error":"no_card_ref"})"), nullptr},
        {"500", refused(500, R"({"error":"settled"})"), nullptr},
        {"time-out", std::make_exception_ptr(network::ApiError(network::ApiErrorKind::receiveTimeout,
                                                               network::ApiRequest{}, std::nullopt, "late")),
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = cardTipPreviewRefusalText(c.error);
        // Stops the test at the first case where a text is present though none is expected, or the
        // other way round. The trace names that case.
        ASSERT_EQ(text.has_value(), c.textStart != nullptr);
        if (text) {
            EXPECT_TRUE(text->startsWith(QString::fromUtf8(c.textStart))) << text->toStdString();
        }
    }
}
