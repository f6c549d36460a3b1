// The void and the refund of one card sale from the card transactions screen, over the primary's
// whole pipeline in process and the card terminal feature's own driver with a fake terminal: what
// reaches the terminal, what the primary books, which hold stays, and what a stop at each point
// between the terminal's approval and the record leaves for the next attempt.

#include "core/device/device_preferences.h"
#include "core/network/client/api_client.h"
#include "core/observability/obs_test_logger.h"
#include "core/reversals/refund_fixture.h"
#include "core/terminal/pending_sale_store.h"
#include "core/utils/detach.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "features/card_transactions/presentation/card_reversal_panel.h"
#include "features/card_transactions/presentation/card_transaction_actions.h"
#include "features/card_transactions/presentation/card_reversal_wiring.h"
#include "features/checkout/presentation/ticket_refusal_messages.h"
#include "features/gift_cards/data/gift_card_refund_records.h"
#include "features/ticket/presentation/ticket_module.h"
#include "features/terminal/data/terminal_primary_repository.h"
#include "features/terminal/presentation/api_card_reversal_holds.h"
#include "features/terminal/presentation/card_reversal_driver.h"
#include "features/terminal/presentation/terminal_operations.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <deque>

using namespace glimmerpad;
using namespace glimmerpad::card_transactions;
using namespace std::chrono_literals;

namespace {

// The terminal: each void or refund takes the next outcome (approved when none are left), and a
// look-up of an earlier reversal answers as that one ended.
struct VoidRefundTerminal : terminal::PaymentTerminal {
    // Consumed from the front, one per reversal, so a test that queues a single decline sees its
    // second attempt approved.
    std::deque<terminal::PaymentOutcome> outcomes;
    // Holds the order number of the sale being reversed, not the reversal's own. It is filled
    // before the outcome is chosen, so a declined or unknown reversal counts here as well.
    std::vector<std::string> reversals;
    // Keyed by the reversal's own order number, unlike reversals. A second reversal under the same
    // number replaces the first one's outcome.
    std::map<std::string, terminal::PaymentOutcome> ended;
    // Builds the answer for the whole fake. The card details are the same whatever the outcome,
    // and anything but an approval carries "05", so a decline and an unknown differ only in the
    // outcome field.
    terminal::PaymentResult result(std::string mon, terminal::PaymentOutcome outcome) {
        terminal::PaymentResult x;
        x.outcome = outcome;
        x.merchantOrderNo = std::move(mon);
        x.authCode = std::string("A7");
        x.cardLast4 = std::string("4242");
        x.cardBrand = std::string("VISA");
        x.responseCode = std::string(outcome == terminal::PaymentOutcome::approved ? "00" : "05");
        return x;
    }
    // Shared by voidTxn and refund, which hand over a reference to their own parameter and return
    // the task at once. That holds because a QCoro::Task starts running immediately and this body
    // never suspends, so it has finished with q before the caller's parameter ends. A co_await
    // added here would need q taken by value.
    QCoro::Task<terminal::PaymentResult> reverse(const terminal::PaymentReversalRequest& q) {
        reversals.push_back(q.origMerchantOrderNo);
        terminal::PaymentOutcome o = terminal::PaymentOutcome::approved;
        if (!outcomes.empty()) {
            o = outcomes.front();
            outcomes.pop_front();
        }
        ended[q.merchantOrderNo] = o;
        co_return result(q.merchantOrderNo, o);
    }
    QCoro::Task<terminal::PaymentResult> sale(terminal::PaymentSaleRequest q) override {
        co_return result(q.merchantOrderNo, terminal::PaymentOutcome::approved);
    }
    QCoro::Task<terminal::PaymentResult> unreferencedRefund(terminal::UnreferencedRefundRequest q) override {
        co_return result(q.merchantOrderNo, terminal::PaymentOutcome::approved);
    }
    QCoro::Task<terminal::PaymentResult> queryUnreferencedRefund(std::string m) override {
        co_return result(m, terminal::PaymentOutcome::approved);
    }
    QCoro::Task<terminal::PaymentResult> voidTxn(terminal::PaymentReversalRequest q) override { return reverse(q); }
    QCoro::Task<terminal::PaymentResult> refund(terminal::PaymentReversalRequest q) override { return reverse(q); }
    QCoro::Task<terminal::PaymentResult> tipAdjust(terminal::PaymentTipAdjustRequest q) override {
        co_return result(q.merchantOrderNo, terminal::PaymentOutcome::approved);
    }
    QCoro::Task<terminal::PaymentResult> query(std::string m) override {
        co_return result(m, terminal::PaymentOutcome::approved);
    }
    // A reversal the terminal never ran answers unknown, not declined, so the caller cannot take a
    // missing one for a refusal. One that ran answers with its stored outcome and does not use up
    // a queued one.
    QCoro::Task<terminal::PaymentResult> queryReversal(terminal::ReversalQuery q) override {
        const auto it = ended.find(q.merchantOrderNo);
        co_return result(q.merchantOrderNo, it == ended.end() ? terminal::PaymentOutcome::unknown : it->second);
    }
    QCoro::Task<terminal::PaymentResult> batchClose() override {
        co_return result("batch", terminal::PaymentOutcome::approved);
    }
};

// Stands in for the recovery dialog: it reports itself as present and its show finishes at once,
// so a flow awaiting it carries on without any user input.
struct VoidRefundPrompts : terminal::RecoveryPrompter {
    bool mounted() const override { return true; }
    QCoro::Task<void> show(terminal::RecoveryMode, terminal::PendingSale) override { co_return; }
};

// A host with no real dialogs. It stays mounted, so the driver has a host to work with, and
// opening or closing has no effect. Each request for a prompter gets a new stateless one.
struct VoidRefundHost : terminal::TerminalDialogHost {
    bool mounted() const override { return true; }
    void open(terminal::TerminalOperationViewModel&) override {}
    void close(terminal::TerminalOperationViewModel&) override {}
    std::shared_ptr<terminal::RecoveryPrompter> recoveryPrompter() override {
        return std::make_shared<VoidRefundPrompts>();
    }
};

// In front of the primary: notes the reversal requests, answers previews or records in its place,
// or loses a record before or after the primary saw it.
class ReversalTransport : public network::HttpTransport {
public:
    explicit ReversalTransport(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}

    // One request as the client sent it, with the two headers that tie a hold to its record. Tests
    // compare them to show that the same key was used throughout.
    struct Seen {
        std::string method;
        std::string path;
        std::string holdKey;
        std::string idempotencyKey;
    };
    // In sending order and limited to paths under /api/tickets/. An empty list therefore means
    // that no ticket request went out, not that there was no traffic at all.
    std::vector<Seen> seen;
    // Stays set once given and answers each later preview, whereas recordReplies is used up one
    // reply at a time.
    std::optional<network::ApiReply> previewReply;
    // The next records: answered with these instead of the primary.
    std::deque<network::ApiReply> recordReplies;
    // The next records fail without an answer before they reach the primary.
    int dropRecords = 0;

    // The two requests that book a reversal: a refund posts to /refunds and a void to /reopen.
    // Previews and holds do not match, so dropped or canned records leave those steps working
    // against the primary.
    static bool isRecord(const network::ApiRequest& r) {
        return r.path.ends_with("/refunds") || r.path.ends_with("/reopen");
    }
    // Returns copies in sending order, so records[0] is the first try and records[1] its repeat.
    std::vector<Seen> of(const std::string& suffix) const {
        std::vector<Seen> out;
        for (const auto& s : seen)
            if (s.path.ends_with(suffix))
                out.push_back(s);
        return out;
    }

    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // The local copy keeps the inner transport alive in the coroutine frame while the call
        // below is awaited, even if this wrapper is released meanwhile.
        const auto inner = inner_;
        // Noted before any canned answer or drop, so a request that never reaches the primary is
        // still counted. The tests on repeated records rely on this.
        if (request.path.starts_with("/api/tickets/"))
            seen.push_back({request.method, request.path, request.headers.value("X-Card-Reversal-Hold"),
                            request.headers.value("Idempotency-Key")});
        if (previewReply && request.path.ends_with("/reversal-preview"))
            co_return *previewReply;
        // Checked ahead of recordReplies, so while drops remain a queued reply is left unused. The
        // throw carries no reply, which is how the caller sees an unreachable primary as opposed
        // to a refusal.
        if (isRecord(request) && dropRecords > 0) {
            --dropRecords;
            throw network::ApiError(network::ApiErrorKind::connectionError, request, std::nullopt, "unreachable");
        }
        if (isRecord(request) && !recordReplies.empty()) {
            network::ApiReply r = recordReplies.front();
            recordReplies.pop_front();
            co_return r;
        }
        co_return co_await inner->send(request);
    }
    void close() override { inner_->close(); }

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

network::ApiReply cannedReply(int status, std::string body) { return network::ApiReply{status, {}, std::move(body), {}}; }

// Everything one test needs: a primary with one card sale, the client in front of it, the fake
// terminal behind the real driver, and lists of what the flow showed or filed. Members are
// initialised in declaration order, and the lambdas made here capture this, so a rig has to stay
// where it was built.
struct ReversalRig {
    test::RefundRouteStore s;
    std::int64_t ticket = 0;
    std::int64_t saleRow = 0;
    // The initializer reads s, so s has to be declared above it. The token carries the refund,
    // void and card transaction permissions.
    std::string token = s.fx.tokens
                            .mint({network::Permission::refundOrder, network::Permission::voidTicket,
                                   network::Permission::accessCCtransaction},
                                  true, s.staffId, 43200s)
                            .token;
    // Set by the wrap callback in the constructor, not here, so it is null until the screen rig
    // has built its client.
    std::shared_ptr<ReversalTransport> transport;
    std::optional<test::ScreenRig> rig;
    std::shared_ptr<CardTransactionRepository> repository;
    device::InMemoryDevicePreferences prefs;
    // Built over prefs, which must be declared first. The driver gets this same store, so a test
    // reading it sees the marker the driver left or cleared.
    std::shared_ptr<terminal::PendingSaleStore> markers = std::make_shared<terminal::PendingSaleStore>(prefs);
    std::shared_ptr<VoidRefundTerminal> payment = std::make_shared<VoidRefundTerminal>();
    std::shared_ptr<terminal::CardReversalDriver> driver;
    std::shared_ptr<VoidRefundHost> host = std::make_shared<VoidRefundHost>();
    std::vector<QString> errors;
    std::vector<QString> successes;
    std::vector<QString> retryQuestions;
    // The answer given to each question about recording again. True lets the run go on trying,
    // while false ends it with the approval still unrecorded.
    bool retryAnswer = true;
    // Filled when the flow opens its retry dialog. Nothing runs until the test calls it, which
    // lets a test check the state between the failure and the second attempt.
    std::function<void()> retry;
    std::vector<sync::RefusedCardWriteRecord> refusedWrites;
    std::vector<obs::ObsEventDraft> events;
    int confirms = 0;
    int amountAsks = 0;
    // Counts the hold keys made. A flow that asked for a second key would get "hold-2", so seeing
    // "hold-1" on a later attempt proves that the key was reused.
    int keys = 0;

    // Writes a completed 40.00 ticket with one card payment and its sale row M-40, then connects
    // the flow to it. The settled flag decides which reversal the screen offers: the void tests
    // leave the sale unsettled and the refund tests settle it.
    explicit ReversalRig(bool settled = false) {
        ticket = s.rows.ticket("completed", {{"subtotal", 40.0}, {"total", 40.0}});
        const std::int64_t pay = s.rows.payment(ticket, "credit_card", 40);
        // The row links the ticket to its payment and carries the order number that sale() looks
        // up. Its terminal address matches the one configured below.
        saleRow = s.rows.insert("card_transactions", {{"ticket_id", ticket},
                                                      {"payment_id", pay},
                                                      {"merchant_order_no", std::string("M-40")},
                                                      {"trans_type", std::string("sale")},
                                                      {"amount", 40.0},
                                                      {"terminal_ip", std::string("10.0.0.8")},
                                                      {"trans_no", std::string("T-40")},
                                                      {"settled", std::int64_t{settled ? 1 : 0}},
                                                      {"created_at", std::int64_t{0}}});
        test::ScreenRigOptions options;
        options.primary = [this] { return test::signedInPrimary(s, token); };
        // Puts the recording transport between the client and the in-process primary, and keeps a
        // second pointer to it so that tests can change its answers during a run.
        options.wrap = [this](std::shared_ptr<network::InProcessTransport> primary) {
            transport = std::make_shared<ReversalTransport>(std::move(primary));
            return std::shared_ptr<network::HttpTransport>(transport);
        };
        // Has to come before the repositories below, which take their clients from the rig.
        rig.emplace(options);
        repository = std::make_shared<CardTransactionRepository>(rig->client);
        auto primary = std::make_shared<terminal::TerminalPrimaryRepository>(rig->services().client);
        terminal::TerminalConfig::write(prefs, {terminal::TerminalTransport::lan, "10.0.0.8", terminal::TerminalBrand::dejavoo});
        // The driver, selector and operations are the real ones; only the device is fake. The
        // factory ignores the address it is given and returns the shared payment object, so each
        // attempt in a test meets the same terminal with its memory of earlier reversals.
        driver = std::make_shared<terminal::CardReversalDriver>(
            std::make_shared<terminal::TerminalOperations>(terminal::TerminalOperationServices{
                std::make_shared<terminal::TerminalSelector>(
                    prefs, terminal::TerminalFactories{{}, {}, {}, {}, [this](const std::string&) { return payment; },
                                                       [] { return false; }}),
                markers, nullptr, nullptr, [] { return std::int64_t{1700000000000}; }, 5000ms, 5000ms}),
            std::make_shared<terminal::ApiCardReversalHolds>(primary));
    }

    // Builds a fresh set on each call, with the lasting state kept in the rig. Two calls therefore
    // act like two visits to the screen: they share prefs, markers, terminal and key counter, but
    // no object made here.
    CardReversalDeps deps() {
        CardReversalDeps d;
        d.repository = [this] { return repository; };
        d.signedInStaff = [this] { return std::optional<std::int64_t>(s.staffId); };
        d.withPrivilege = [](Permission, std::function<QCoro::Task<>()> action) { return granted(std::move(action)); };
        d.mounted = [] { return true; };
        d.terminal.hasTerminal = [] { return true; };
        d.terminal.transport = [] { return std::string("lan"); };
        d.terminal.reverse = [this](Money amount, QString key, std::string origMon, std::optional<std::string> ip,
                                    std::optional<std::string> transNo, QString purpose, std::int64_t ticketId,
                                    terminal::ReversalType type) {
            return held(driver, host, amount, std::move(key), std::move(origMon), std::move(ip), std::move(transNo),
                        std::move(purpose), ticketId, type);
        };
        d.terminal.clearKeptMarker = [this](const std::string& mon) { driver->clearKeptMarker(mon); };
        d.terminal.failureText = [](const terminal::PaymentResult&) { return QStringLiteral("Declined"); };
        // Reports nothing pending on this device. The gift card tests replace it with the real
        // check.
        d.localPending = [](std::int64_t) { return test::ready(std::optional<QString>()); };
        // A new object on each call, but over the same prefs. This is what lets a second refundIt
        // find the key of an unfinished first one and send "hold-1" again instead of making
        // "hold-2".
        d.attempts = std::make_shared<CardReversalAttemptKeys>(prefs);
        d.recordRefusedCardWrite = [this](sync::RefusedCardWriteRecord r) { refusedWrites.push_back(std::move(r)); };
        d.moneyFailure = [](const network::MoneyFailure&) {};
        d.report = [this](obs::ObsEventDraft e) { events.push_back(std::move(e)); };
        d.afterReversal = [] {};
        d.errorToast = [this](QString m) { errors.push_back(m); };
        d.successToast = [this](QString m, int) { successes.push_back(m); };
        // Counts the question and agrees to it at once, so voidIt passes straight through the
        // confirmation.
        d.confirm = [this](TransactionConfirm) {
            ++confirms;
            return test::ready(true);
        };
        d.askRetryRecording = [this](QString m) {
            retryQuestions.push_back(m);
            return test::ready(retryAnswer);
        };
        // Keeps the callback instead of running it, so a decline ends the first run and the test
        // decides when the second begins.
        d.openRetryDialog = [this](TerminalRetry, std::function<void()> again) { retry = std::move(again); };
        // Both refusal texts come from the real message functions, so the expected strings in the
        // tests check the wording that staff would see.
        d.refusals.preview = [](const std::exception_ptr& failure, const DeviceNameLookup&) {
            return ticket::refundPreviewRefusalMessage(failure);
        };
        d.refusals.record = [](const std::exception_ptr& failure) { return ticket::cardReversalRecordRefusal(failure); };
        d.makeHoldKey = [this] { return "hold-" + std::to_string(++keys); };
        // Short waits, so a record that is sent again after a failure does not slow the tests
        // down.
        d.commitDelays = {1ms, 1ms};
        return d;
    }

    // The action is taken by value so that it lives in this coroutine's frame until it has
    // finished. A reference to the caller's function could end while the action is still
    // suspended.
    static QCoro::Task<bool> granted(std::function<QCoro::Task<>()> action) {
        co_await action();
        co_return true;
    }

    // The terminal step as the card terminal feature runs it: the driver's hold and reversal, the
    // approval's marker kept for the record.
    static QCoro::Task<CardReversalStepResult> held(std::shared_ptr<terminal::CardReversalDriver> driver,
                                                    std::shared_ptr<VoidRefundHost> host, Money amount, QString key,
                                                    std::string origMon, std::optional<std::string> ip,
                                                    std::optional<std::string> transNo, QString purpose,
                                                    std::int64_t ticketId, terminal::ReversalType type) {
        // The driver and host arrive as shared pointers by value, so both outlive the terminal
        // step even if the deps that started it are gone.
        const terminal::HeldOperation op =
            co_await driver->runHeldTerminalReversal(host, amount, std::move(key), std::move(origMon), std::move(ip),
                                                     std::move(transNo), std::move(purpose), ticketId, type, true,
                                                     std::nullopt, true);
        // Passes on both halves: a refusal that stopped the operation, and the terminal's result.
        co_return CardReversalStepResult{op.refusal, op.result};
    }

    // Reads the row afresh through the client, so it also sends a request. Tests that inspect what
    // the flow sent take the row first and clear the transport afterwards.
    CardTransactionDto sale() {
        const std::optional<CardTransactionDto> row =
            test::waitFor(repository->saleForTicket(ticket, QStringLiteral("M-40")));
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning
        // void. A missing row therefore reports a failure and goes on with an empty one.
        EXPECT_TRUE(row.has_value()) << "the card journal names the ticket's card sale";
        CardTransactionDto sale = row.value_or(CardTransactionDto{});
        // As the journal's list reports it; the ticket's sale read leaves the verdict out.
        sale.fullyReversed = sale.fullyReversed.value_or(false);
        return sale;
    }

    // Runs the whole void from the confirmation on, unlike refundIt, which enters after the amount
    // has been chosen.
    bool voidIt() { return test::waitFor(confirmAndVoid(deps(), {}, {}, sale()), 10000); }
    // Skips the panel and its keypad and passes the one amount for both money arguments. The key
    // comes from the attempt store first, as a new attempt on the sale would get it, so a repeated
    // call can pick up an unfinished one.
    bool refundIt(Money amount) {
        const CardReversalDeps d = deps();
        const CardTransactionDto row = sale();
        const std::string key = cardReversalAttemptKey(d, row, terminal::ReversalType::refund);
        return test::waitFor(runCardReversal(d, key, row, terminal::ReversalType::refund, amount, amount), 10000);
    }

    // What the run showed and filed, for a failure's message.
    std::string said() const {
        std::string out;
        for (const auto& e : errors)
            out += "toast: " + e.toStdString() + "\n";
        for (const auto& e : events)
            out += "event: " + e.message + " " + e.context.dump() + "\n";
        return out;
    }

    // Counts the holds in the primary's own settings table, so it shows what the primary still
    // keeps and not what the client believes.
    int holds() { return s.count("app_settings WHERE key LIKE 'card_reversal_hold:%'"); }
    int cardRows(const std::string& type) { return s.count("card_transactions WHERE trans_type = '" + type + "'"); }
    std::optional<std::string> status() { return s.text("SELECT status FROM tickets WHERE id = " + std::to_string(ticket)); }
};

} // namespace

TEST(CardVoid, ASaleWithoutTheReversalVerdictSendsNothing) {
    ReversalRig r;
    CardTransactionDto row = r.sale();
    // Drops the read made by sale(), so whatever is listed afterwards came from the void itself.
    r.transport->seen.clear();
    // Has to follow sale(), which fills in a missing verdict with false. Without the reset the
    // void would go ahead.
    row.fullyReversed.reset();
    EXPECT_FALSE(test::waitFor(confirmAndVoid(r.deps(), {}, {}, row)));
    EXPECT_TRUE(r.transport->seen.empty());
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0], "Update the main device to void card sales here. It cannot check this void yet.");
}

TEST(CardVoid, AVoidReopensTheTicketOnceAndGivesTheHoldUp) {
    ReversalRig r;
    ASSERT_TRUE(r.voidIt()) << r.said();
    // One entry means the terminal was asked once, and it was asked about the original sale.
    EXPECT_EQ(r.payment->reversals, std::vector<std::string>{"M-40"});
    // The ticket started as completed, so ready shows that the primary really reopened it.
    EXPECT_EQ(r.status(), std::optional<std::string>("ready"));
    EXPECT_EQ(r.holds(), 0);
    EXPECT_FALSE(r.markers->read().has_value()) << "the booked void leaves no marker";
    const auto records = r.transport->of("/reopen");
    ASSERT_EQ(records.size(), 1u);
    // The first key the counter hands out. It travels both as the hold header and as the
    // idempotency key, so a repeated record is recognised as the same one.
    EXPECT_EQ(records[0].holdKey, "hold-1");
    EXPECT_EQ(records[0].idempotencyKey, "hold-1") << "the hold key is the record's idempotency key";
    EXPECT_EQ(r.successes, std::vector<QString>{"Done"});
}

TEST(CardVoid, ACardAmountThatMovedACentSinceTheConfirmationSendsNothingToTheTerminal) {
    ReversalRig r;
    const CardTransactionDto row = r.sale();
    // Calls the reversal directly, since confirmAndVoid would take the amount from the row. The
    // sale is 40.00, or 4000 cents, and 4001 is asked for, so a difference of one cent must be
    // enough to stop it.
    EXPECT_FALSE(test::waitFor(runCardReversal(r.deps(), "hold-x", row, terminal::ReversalType::voidTxn,
                                               Money::fromCents(4001), Money::fromCents(4001))));
    EXPECT_TRUE(r.payment->reversals.empty());
    // No hold is left behind either, so the sale is free for a new attempt with the right amount.
    EXPECT_EQ(r.holds(), 0);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_TRUE(r.errors[0].startsWith("The card amount changed since you confirmed."));
}

TEST(CardVoid, TheRetryAfterADeclineTakesTheSameHoldKey) {
    ReversalRig r;
    // Only the first attempt is declined. The queue is then empty, so the retry is approved.
    r.payment->outcomes = {terminal::PaymentOutcome::declined};
    EXPECT_FALSE(r.voidIt());
    EXPECT_EQ(r.holds(), 0) << "a decline gives the hold back";
    // Fatal on purpose: calling an empty std::function on the next line would throw.
    ASSERT_TRUE(r.retry);
    r.retry();
    // The callback returns nothing to await, so the test polls the primary until the ticket is
    // reopened.
    ASSERT_TRUE(test::waitUntil([&] { return r.status() == std::optional<std::string>("ready"); }, 10000));
    // One declined and one approved reversal. A decline moved no money, so asking the terminal
    // again is right here.
    EXPECT_EQ(r.payment->reversals.size(), 2u);
    const auto holdsTaken = r.transport->of("/card-reversal-hold");
    ASSERT_GE(holdsTaken.size(), 2u);
    // Covers the hold requests of both attempts. The retry must not make a new key, which would
    // show up as "hold-2".
    for (const auto& h : holdsTaken)
        EXPECT_EQ(h.holdKey, "hold-1");
    EXPECT_EQ(r.holds(), 0);
}

TEST(CardVoid, AnUnknownOutcomeKeepsTheHold) {
    ReversalRig r;
    r.payment->outcomes = {terminal::PaymentOutcome::unknown};
    EXPECT_FALSE(r.voidIt());
    // The opposite of a decline: the money may have moved, so the hold stays and keeps the sale
    // from being reversed again before the outcome is known.
    EXPECT_EQ(r.holds(), 1);
    EXPECT_TRUE(r.markers->read().has_value());
    // Without an approval nothing may be booked, so the ticket is not reopened.
    EXPECT_TRUE(r.transport->of("/reopen").empty());
    EXPECT_EQ(r.errors.back(), "Could not confirm — check the card processor's merchant portal before retrying");
}

TEST(CardRefund, PreviewRefusalsStopBeforeTheTerminal) {
    struct Case {
        const char* name;
        const char* preview;
        const char* text;
    };
    // All three ask for 10.00. In the first, 9.99 to the card and 0.01 to cash add up, but a cent
    // goes elsewhere. In the second only 9.99 is allocated, so a cent has no destination. In the
    // third the amounts agree, but the sale named is M-99 while the row is M-40.
    const Case cases[] = {
        {"a cent to cash", R"({"creditCardAmount":9.99,"refundAmount":10,"allocations":[{"method":"credit_card","amount":9.99},{"method":"cash","amount":0.01}]})",
         "Part or all of this refund goes back another way, not to this card. Refund it from the ticket screen instead. "
         "Nothing was changed."},
        {"a cent unallocated", R"({"creditCardAmount":9.99,"refundAmount":10,"allocations":[{"method":"credit_card","amount":9.99}]})",
         "The main device didn't say where all of this refund would go, so nothing was sent to the terminal. Refund it "
         "from the ticket screen instead. Nothing was changed."},
        {"another card's sale", R"({"creditCardAmount":10,"refundAmount":10,"cardSalesLeft":[],"cardReversalSale":{"merchantOrderNo":"M-99","remaining":10},"allocations":[{"method":"credit_card","amount":10}]})",
         "This card transaction no longer matches its order. Refresh the list and try again. Nothing was changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so neither toasts nor a kept attempt key carry over to the
        // next.
        ReversalRig r(true);
        r.transport->previewReply = cannedReply(200, c.preview);
        EXPECT_FALSE(r.refundIt(Money::fromCents(1000)));
        EXPECT_TRUE(r.payment->reversals.empty());
        ASSERT_EQ(r.errors.size(), 1u);
        EXPECT_EQ(r.errors[0], c.text);
    }
}

TEST(CardRefund, ACapUnderHalfACentOpensNoKeypadAndSaysWhetherAnythingWasRefunded) {
    struct Case {
        const char* name;
        std::int64_t refundedCents;
        const char* text;
    };
    // Both cases get the same cap from the primary. Only the amount already reversed, 12.00 or
    // nothing, decides which message appears.
    for (const Case& c : {Case{"partly refunded before", 1200, "Nothing left to refund on this transaction"},
                          Case{"nothing refunded, nothing refundable (a gift card sold)", 0,
                               "Nothing on this transaction can be refunded to the card"}}) {
        SCOPED_TRACE(c.name);
        ReversalRig r(true);
        // 0.004 is 0.4 of a cent and rounds to 0 cents, so there is nothing for a keypad to offer.
        r.transport->previewReply = cannedReply(200, R"({"maxCardRefund":0.004,"creditCardAmount":0})");
        CardReversalPanelPorts ports;
        ports.deps = [&r](std::function<bool()>) { return r.deps(); };
        ports.holds = [](Permission) { return true; };
        // Counts its calls, so the test can tell that the keypad never opened. An empty answer
        // stands for no amount chosen.
        ports.askAmount = [&r](QString, Money) {
            ++r.amountAsks;
            return test::ready(std::optional<Money>());
        };
        ports.errorToast = [&r](QString m) { r.errors.push_back(m); };
        CardReversalPanel panel(ports);
        auto sale = r.sale();
        // Set on the row before it is shown, because the panel works from the row it is given.
        sale.reversedAmount = Money::fromCents(c.refundedCents);
        panel.show(sale);
        ASSERT_EQ(panel.state(), "button");
        EXPECT_EQ(panel.label(), "Refund");
        // The settled sale is what makes the panel offer a refund instead of a void.
        EXPECT_FALSE(panel.isVoid());
        test::waitFor(panel.pressNow());
        EXPECT_EQ(r.amountAsks, 0);
        EXPECT_EQ(r.errors, std::vector<QString>{c.text});
        // The early stop must release the button too, or staff could not press it again.
        EXPECT_FALSE(panel.busy());
    }
}

// The cap is read as money is read everywhere: whole cents, halves away from zero. Half a cent is a
// cent the keypad offers.
TEST(CardRefund, TheKeypadOffersTheCapInWholeCents) {
    struct Case {
        // Kept as text and pasted into the JSON as it stands, so the parser sees exactly these
        // digits.
        const char* cap;
        std::int64_t capCents;
    };
    // 0.005 is 0.5 of a cent and becomes 1; 12.345 is 1234.5 cents and becomes 1235; 12.344 is
    // 1234.4 cents and becomes 1234.
    for (const Case c : {Case{"0.005", 1}, Case{"12.345", 1235}, Case{"12.344", 1234}}) {
        SCOPED_TRACE(c.cap);
        ReversalRig r(true);
        r.transport->previewReply =
            cannedReply(200, std::string(R"({"maxCardRefund":)") + c.cap + R"(,"creditCardAmount":0})");
        std::optional<Money> offered;
        CardReversalPanelPorts ports;
        ports.deps = [&r](std::function<bool()>) { return r.deps(); };
        ports.holds = [](Permission) { return true; };
        // Saves the offered cap and then answers with no amount, so the press ends there and no
        // refund starts.
        ports.askAmount = [&offered](QString, Money cap) {
            offered = cap;
            return test::ready(std::optional<Money>());
        };
        ports.errorToast = [&r](QString m) { r.errors.push_back(m); };
        CardReversalPanel panel(ports);
        panel.show(r.sale());
        test::waitFor(panel.pressNow());
        // Stops the case if the keypad was not opened, since the next line reads the optional.
        ASSERT_TRUE(offered);
        EXPECT_EQ(offered->cents(), c.capCents);
        EXPECT_TRUE(r.errors.empty());
        EXPECT_FALSE(panel.busy());
    }
}

// What each stop between the terminal's approval and the primary's record leaves, and what the next
// attempt on the sale then does.
TEST(CardRefund, AfterTheApprovalTheRecordIsNeverLost) {
    {
        SCOPED_TRACE("503 then OK under one key");
        ReversalRig r(true);
        // One canned failure. The repeat finds the queue empty and goes through to the primary,
        // which books it.
        r.transport->recordReplies = {cannedReply(503, R"({"error":"busy"})")};
        ASSERT_TRUE(r.refundIt(Money::fromCents(1250)));
        const auto records = r.transport->of("/refunds");
        // Both tries are listed, because the transport notes a request before answering it. Only
        // the second reached the primary, hence the single refund row below.
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].idempotencyKey, records[1].idempotencyKey);
        EXPECT_EQ(r.s.count("refunds"), 1);
        EXPECT_EQ(r.cardRows("refund"), 1);
        EXPECT_EQ(r.holds(), 0);
        EXPECT_FALSE(r.markers->read().has_value());
    }
    {
        SCOPED_TRACE("a refusal for good");
        ReversalRig r(true);
        // Unlike the 503, this answer will not change on a repeat, so the flow files the write
        // instead of sending it again.
        r.transport->recordReplies = {cannedReply(409, R"({"error":"card_reversal_not_one_sale"})")};
        EXPECT_FALSE(r.refundIt(Money::fromCents(1250)));
        ASSERT_EQ(r.refusedWrites.size(), 1u);
        EXPECT_EQ(r.refusedWrites[0].path, "/api/tickets/" + std::to_string(r.ticket) + "/refunds");
        // The filed write keeps the key of the original record, so it can still be matched to the
        // same reversal.
        EXPECT_EQ(r.refusedWrites[0].idempotencyKey, "hold-1");
        EXPECT_EQ(r.refusedWrites[0].errorCode, std::optional<std::string>("card_reversal_not_one_sale"));
        EXPECT_TRUE(r.refusedWrites[0].body.contains("cardReversal"));
        EXPECT_FALSE(r.markers->read().has_value()) << "the refused write now stands for the approval";
        // The terminal has approved but the primary holds no refund, so the filed write is what
        // remains of it.
        EXPECT_EQ(r.s.count("refunds"), 0);
        ASSERT_FALSE(r.errors.empty());
        EXPECT_TRUE(r.errors.back().startsWith("The card was reversed on the terminal, but the main device would not record it"))
            << r.said();
    }
    {
        SCOPED_TRACE("the flow dropped before the record");
        ReversalRig r(true);
        // Far more drops than the run makes tries, so no record gets through until the test sets
        // this back to zero.
        r.transport->dropRecords = 1000;
        // Declines the offer to try recording again, which ends the run with the approval
        // unbooked.
        r.retryAnswer = false;
        EXPECT_FALSE(r.refundIt(Money::fromCents(1250)));
        EXPECT_EQ(r.retryQuestions.size(), 1u);
        EXPECT_EQ(r.s.count("refunds"), 0);
        // The hold on the primary and the marker on the device both survive. Together they block a
        // second reversal and let the next attempt finish this one.
        EXPECT_EQ(r.holds(), 1);
        EXPECT_TRUE(r.markers->read().has_value());
        EXPECT_TRUE(r.refusedWrites.empty());

        // The next attempt on the sale takes the same hold and books the approval the marker keeps.
        r.transport->dropRecords = 0;
        r.retryAnswer = true;
        ASSERT_TRUE(r.refundIt(Money::fromCents(1250))) << r.said();
        // Counted over both runs. The second one books the earlier approval and sends no new
        // refund to the terminal, where an extra reversal would have made this 2.
        EXPECT_EQ(r.payment->reversals.size(), 1u) << "the terminal gave the money back once";
        EXPECT_EQ(r.s.count("refunds"), 1);
        EXPECT_EQ(r.cardRows("refund"), 1);
        EXPECT_EQ(r.holds(), 0);
        EXPECT_FALSE(r.markers->read().has_value());
        // Every try of both attempts went out under the one key.
        const auto records = r.transport->of("/refunds");
        // Includes the dropped tries of the first run as well as the one that was booked, so the
        // exact number depends on how often the flow repeats.
        ASSERT_GE(records.size(), 2u);
        for (const auto& record : records)
            EXPECT_EQ(record.idempotencyKey, "hold-1");
    }
}

// A gift card this ticket sold whose refund the terminal paid and the primary has not booked keeps
// the card sale's refund from starting; a record of another card does not. The check reads the
// ticket's gift card lines from the primary.
TEST(CardRefund, AnUnbookedGiftCardRefundOfTheTicketBlocksIt) {
    struct Case {
        const char* recordFor;
        bool blocked;
    };
    for (const Case& c : {Case{"GC-40", true}, Case{"GC-99", false}}) {
        SCOPED_TRACE(c.recordFor);
        ReversalRig r(true);
        // The ticket sold GC-40 for 20.00. The stored record matches it in the first case and
        // names a card this ticket never sold in the second.
        r.s.rows.insert("ticket_gift_cards", {{"ticket_id", r.ticket}, {"code", std::string("GC-40")}, {"amount", 20.0}});
        test::ObsTestLogger obs;
        auto store = std::make_shared<card_transactions::PendingCardRefundStore>(r.prefs, obs.logger, [] {});
        card_transactions::PendingCardRefund record;
        record.kind = card_transactions::CardRefundKind::giftCard;
        record.id = r.s.giftCard;
        record.idempotencyKey = "gc-refund-1";
        record.purchaseAmount = Money::fromCents(2000);
        record.savedAt = QDateTime::currentDateTime();
        // The record holds a hash of the code, not the code itself, so the check has to hash the
        // ticket's gift card codes to compare them.
        record.cardCodeHash = gift_cards::giftCardCodeHash(QString::fromLatin1(c.recordFor));
        store->save(record);
        auto cards = std::make_shared<gift_cards::GiftCardAdminRepository>([client = r.rig->client] { return client; });

        CardReversalDeps d = r.deps();
        CardSaleLocalRecords records;
        records.giftCardRefundPending = [store, cards, client = r.rig->client](std::int64_t ticketId) {
            return ticket::ticketGiftCardRefundPending(store, cards, [client] { return client; }, ticketId);
        };
        // Replaces the stub from deps() with the real check. This is also why the test does not
        // use refundIt, which builds its own deps with the stub still in place.
        d.localPending = [records](std::int64_t ticketId) { return cardSaleLocalPending(records, ticketId); };
        const CardTransactionDto row = r.sale();
        // Cleared after the row is read, so seen[0] below is the first request of the refund
        // itself.
        r.transport->seen.clear();
        const std::string key = cardReversalAttemptKey(d, row, terminal::ReversalType::refund);
        const bool refunded = test::waitFor(
            runCardReversal(d, key, row, terminal::ReversalType::refund, Money::fromCents(1250), Money::fromCents(1250)),
            10000);
        // Fatal, since the lines below index the first element.
        ASSERT_FALSE(r.transport->seen.empty());
        EXPECT_EQ(r.transport->seen[0].method, "GET") << "the ticket's gift card lines are read first";
        EXPECT_EQ(r.transport->seen[0].path, "/api/tickets/" + std::to_string(r.ticket));
        if (c.blocked) {
            EXPECT_FALSE(refunded);
            EXPECT_TRUE(r.payment->reversals.empty()) << "nothing reached the terminal";
            // The block comes before the preview, so the primary is not asked to work out a refund
            // that cannot start.
            EXPECT_TRUE(r.transport->of("/reversal-preview").empty());
            EXPECT_TRUE(r.transport->of("/refunds").empty());
            ASSERT_EQ(r.errors.size(), 1u) << r.said();
            EXPECT_EQ(r.errors[0], "A gift card sold with this card payment was refunded on the card terminal but not "
                                   "recorded yet. Press Refund on that gift card first to record it, then come back to "
                                   "this transaction.");
        } else {
            // The ticket was read here too, but GC-99 is not among its cards, so the refund runs
            // to its end.
            EXPECT_TRUE(refunded) << r.said();
            EXPECT_EQ(r.payment->reversals.size(), 1u);
            EXPECT_EQ(r.cardRows("refund"), 1);
        }
    }
}

// Without a stored record the ticket is not read at all.
TEST(CardRefund, NoGiftCardRefundRecordReadsNoTicket) {
    ReversalRig r(true);
    test::ObsTestLogger obs;
    // Nothing is saved in this store, which is the one difference in set-up that matters against
    // the test above.
    auto store = std::make_shared<card_transactions::PendingCardRefundStore>(r.prefs, obs.logger, [] {});
    auto cards = std::make_shared<gift_cards::GiftCardAdminRepository>([client = r.rig->client] { return client; });
    r.transport->seen.clear();
    CardSaleLocalRecords records;
    records.giftCardRefundPending = [store, cards, client = r.rig->client](std::int64_t ticketId) {
        return ticket::ticketGiftCardRefundPending(store, cards, [client] { return client; }, ticketId);
    };
    // An empty optional means that nothing blocks the sale. A pending record would give the
    // message to show.
    EXPECT_EQ(test::waitFor(cardSaleLocalPending(records, r.ticket)), std::nullopt);
    // With no record to compare, the check can answer from the device alone and spares the primary
    // a request on each ordinary refund.
    EXPECT_TRUE(r.transport->seen.empty());
}
