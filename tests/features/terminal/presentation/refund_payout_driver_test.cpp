// Refund payouts: the card way writes its record before the terminal moves money and removes it only
// once the primary booked the payout; how the primary's answers are read; what a manager settles.

#include "core/device/device_preferences.h"
#include "core/network/http/api_error.h"
#include "features/terminal/presentation/refund_payout_driver.h"
#include "features/terminal/presentation/refund_payout_step.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::terminal;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// An error with a reply: the primary was reached and said no. The status and the error code in the
// body are what the driver judges by, so both can be set; with an empty body just the status is
// left.
network::ApiError answer(int status, std::string body = {}) {
    network::ApiReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return network::ApiError(network::ApiErrorKind::badResponse, {}, reply, "status " + std::to_string(status));
}

// An error without a reply. The primary may or may not have booked the payout, so the driver has
// to try again under the same key instead of treating this as a refusal.
network::ApiError noAnswer(network::ApiErrorKind kind = network::ApiErrorKind::connectionError) {
    return network::ApiError(kind, {}, std::nullopt, "no answer");
}

// Approves, declines or leaves unknown every refund to any card; a lookup answers the same.
struct PayoutTerminal : PaymentTerminal {
    // Read at each call, so a test can set it after the rig is built. Refund and lookup share it:
    // with unknown, the lookup after an unknown refund does not settle the matter either.
    PaymentOutcome outcome = PaymentOutcome::approved;
    std::vector<std::string> calls;
    // The shared body of all the operations. It logs the operation and the order number, for
    // example "ur UR12T…" for a refund and "qur UR12T…" for its lookup, so a test can prove that
    // the card was refunded once. Card details are filled in for an approval alone, since the
    // driver builds its proof from them.
    PaymentResult r(std::string op, std::string mon) {
        calls.push_back(op + " " + mon);
        PaymentResult x;
        x.outcome = outcome;
        x.merchantOrderNo = std::move(mon);
        if (outcome == PaymentOutcome::approved) {
            x.transNo = "TN9";
            x.authCode = "A1";
            x.cardLast4 = "4242";
            x.cardBrand = "VISA";
        }
        return x;
    }
    QCoro::Task<PaymentResult> sale(PaymentSaleRequest q) override { co_return r("sale", q.merchantOrderNo); }
    QCoro::Task<PaymentResult> unreferencedRefund(UnreferencedRefundRequest q) override { co_return r("ur", q.merchantOrderNo); }
    QCoro::Task<PaymentResult> queryUnreferencedRefund(std::string m) override { co_return r("qur", m); }
    QCoro::Task<PaymentResult> voidTxn(PaymentReversalRequest q) override { co_return r("void", q.merchantOrderNo); }
    QCoro::Task<PaymentResult> refund(PaymentReversalRequest q) override { co_return r("refund", q.merchantOrderNo); }
    QCoro::Task<PaymentResult> tipAdjust(PaymentTipAdjustRequest q) override { co_return r("tip", q.merchantOrderNo); }
    QCoro::Task<PaymentResult> query(std::string m) override { co_return r("query", m); }
    QCoro::Task<PaymentResult> queryReversal(ReversalQuery q) override { co_return r("qrev", q.merchantOrderNo); }
    QCoro::Task<PaymentResult> batchClose() override { co_return r("batch", "batch"); }
};

struct PayoutHolds : CardReversalHolds {
    // Acquire and release go into one list, so a test checks their order and their keys together.
    // A lone "acquire K1" means that the hold was kept.
    std::vector<std::string> calls;
    QCoro::Task<> acquire(HoldRequest r) override {
        calls.push_back("acquire " + r.key.toStdString());
        co_return;
    }
    QCoro::Task<> release(QString key, std::int64_t) override {
        calls.push_back("release " + key.toStdString());
        co_return;
    }
};

// What one commit carried, copied when it was made, so that a later retry can be compared with the
// first try. The expected staff id argument of commit() is not kept.
struct PayoutCommit {
    std::string op;
    std::int64_t ticketId;
    Json body;
    std::string key;
    std::optional<std::string> token;
};

// Answers each commit with the next scripted failure, then success.
struct PayoutCommits : RefundPayoutCommits {
    std::vector<PayoutCommit> sent;
    // The entry at index i belongs to commit i + 1 and is expected to throw. Commits past the end
    // of the list succeed, so three failures let the fourth go through.
    std::vector<std::function<void()>> failures;
    QCoro::Task<> commit(std::string op, std::int64_t ticketId, std::optional<std::int64_t>, Json body, std::string key,
                         std::optional<std::string> token) override {
        // Recorded before the failure is thrown, so failed tries count in sent as well. That order
        // also makes size() - 1 the index of this commit's own failure.
        sent.push_back({op, ticketId, body, key, token});
        if (sent.size() <= failures.size())
            failures[sent.size() - 1]();
        co_return;
    }
};

struct PayoutStaffFake : PayoutStaff {
    // By default the caller holds both permissions that the refund tests need, so no PIN is asked
    // for. Tests about elevation empty or replace this set.
    std::set<Permission> held{Permission::settleCardBatch, Permission::refundOrder};
    std::optional<std::string> token = "T-caller";
    bool grant = false;
    std::vector<Permission> asked;
    bool can(Permission p) const override { return held.count(p) > 0; }
    // The signed-in person is 7 and the last elevated one is 9. The ids differ so that a test can
    // tell which of the two was written down as the deciding manager.
    std::optional<std::int64_t> staffId() const override { return 7; }
    // The token can be taken once: taking it leaves nothing behind, so a run that ends without
    // using it has to put it back.
    std::optional<std::string> takeToken() override { return std::exchange(token, std::nullopt); }
    // Fills an empty slot only. A token granted in the meantime is newer and must not be
    // overwritten by the one being returned.
    void restoreToken(const std::string& t) override {
        if (!token)
            token = t;
    }
    std::optional<std::int64_t> lastElevatedStaffId() const override { return 9; }
    // A granted PIN leaves a fresh token, as an elevation does; a refused one changes nothing but
    // the list of questions asked.
    QCoro::Task<bool> askPrivilege(Permission p) override {
        asked.push_back(p);
        if (grant)
            token = "T-elevated";
        co_return grant;
    }
};

// Recovery notices end at once, so a card run that wants to show one does not block the test.
struct PayoutPrompts : RecoveryPrompter {
    bool mounted() const override { return true; }
    QCoro::Task<void> show(RecoveryMode, PendingSale) override { co_return; }
};

// One object plays both the payout's user interface and the host of the terminal dialog.
// terminalHost() returns shared_from_this(), which requires that a shared_ptr already owns the
// object; the rig creates it with make_shared.
struct PayoutUi : RefundPayoutUi, TerminalDialogHost, std::enable_shared_from_this<PayoutUi> {
    bool isMounted = true;
    std::vector<std::string> errors, successes, alerts, declinedAsked, gates;
    DeclinedChoice declined = DeclinedChoice::cancel;
    bool recordNow = true;
    // What the cashier or manager presses in the gate.
    std::function<void(PayoutGateViewModel&)> onGate = [](PayoutGateViewModel& g) { g.decideLater(); };
    // Confirms the preselected way unless a test replaces it, so a test that does not care about
    // the dialog gets straight to the payout.
    std::function<void(RefundPayoutDialogViewModel&)> onPayoutDialog = [](RefundPayoutDialogViewModel& d) { d.confirm(); };
    std::vector<std::string> dialogsShown;

    bool mounted() const override { return isMounted; }
    void errorToast(const QString& t) override { errors.push_back(t.toStdString()); }
    void successToast(const QString& t) override { successes.push_back(t.toStdString()); }
    QCoro::Task<> alert(QString t) override {
        alerts.push_back(t.toStdString());
        co_return;
    }
    // The text is stored with a mark for whether a retry was offered, so one string shows both.
    // The reply is whatever the test put in declined beforehand.
    QCoro::Task<DeclinedChoice> askDeclined(QString t, bool offerRetry) override {
        declinedAsked.push_back(t.toStdString() + (offerRetry ? " [retry]" : " [no retry]"));
        co_return declined;
    }
    QCoro::Task<bool> askRecordNow(QString) override { co_return recordNow; }
    QCoro::Task<> showGate(PayoutGateViewModel& g) override {
        // Logged before anyone decides, so it holds what the manager saw at first. "[no receive]"
        // is added when the received choice is disabled.
        gates.push_back(g.title().toStdString() + ": " + g.body().toStdString() + (g.canReceive() ? "" : " [no receive]"));
        onGate(g);
        // A decision may first ask for a manager and so arrive after onGate has returned. The
        // short sleeps let the event loop run in between. An onGate that decides nothing keeps
        // this loop, and the test, waiting.
        while (!g.answer())
            co_await QCoro::sleepFor(1ms);
    }
    QCoro::Task<> showPayoutDialog(RefundPayoutDialogViewModel& d) override {
        // The effective way is noted before the test's handler acts, so the list shows what each
        // dialog started with, not what was picked in it.
        dialogsShown.push_back(d.choice()->effective().toStdString());
        onPayoutDialog(d);
        co_return;
    }
    std::shared_ptr<TerminalDialogHost> terminalHost() override { return shared_from_this(); }
    // Sets both dwell times to zero, so the terminal dialog does not hold up the run once there is
    // a result.
    void open(TerminalOperationViewModel& vm) override { vm.setDwell(0ms, 0ms); }
    void close(TerminalOperationViewModel&) override {}
    std::shared_ptr<RecoveryPrompter> recoveryPrompter() override { return std::make_shared<PayoutPrompts>(); }
};

// Builds a preview in which the lists agree with the flags: card adds credit_card to methods and
// sets cardAvailable, and each custom tender goes into both methods and customMethods. For
// example, previewOf(2500, true, {"custom:Venmo"}) offers cash, card and Venmo for $25.00.
RefundPayoutPreview previewOf(std::int64_t cents, bool card = true, QStringList custom = {}) {
    RefundPayoutPreview p;
    p.moneyTotal = Money::fromCents(cents);
    p.methods = card ? QStringList{"cash", "credit_card"} : QStringList{"cash"};
    p.cardAvailable = card;
    p.customMethods = custom;
    for (const QString& c : custom)
        p.methods << c;
    return p;
}

// A whole payout setup over one set of in-memory preferences. The markers, the records and the
// terminal configuration all live in prefs, which is declared first because the initialisers of
// both stores use it. The tests steer a run through the fakes and read the result from what those
// collected.
struct PayoutRig {
    device::InMemoryDevicePreferences prefs;
    std::shared_ptr<PayoutTerminal> terminal = std::make_shared<PayoutTerminal>();
    std::shared_ptr<PendingSaleStore> markers = std::make_shared<PendingSaleStore>(prefs);
    std::shared_ptr<PendingRefundPayoutStore> records = std::make_shared<PendingRefundPayoutStore>(prefs);
    std::shared_ptr<PayoutHolds> holds = std::make_shared<PayoutHolds>();
    std::shared_ptr<PayoutCommits> commits = std::make_shared<PayoutCommits>();
    std::shared_ptr<PayoutStaffFake> staff = std::make_shared<PayoutStaffFake>();
    std::shared_ptr<PayoutUi> ui = std::make_shared<PayoutUi>();
    std::vector<std::string> clearedHolds;
    int keys = 0;
    RefundPayoutPreview preview = previewOf(2500);
    std::shared_ptr<RefundPayoutDriver> driver;

    PayoutRig() {
        setActiveLanguage(AppLanguage::English);
        // A Dejavoo terminal on the local network, so card refunds go to a terminal by default.
        // The address is not contacted, because the factory below returns the fake.
        TerminalConfig::write(prefs, {TerminalTransport::lan, "10.0.0.8", TerminalBrand::dejavoo});
        auto selector = std::make_shared<TerminalSelector>(
            prefs, TerminalFactories{{}, {}, {}, {}, [this](const std::string&) { return terminal; }, [] { return false; }});
        // The clock stands still and the two time limits are five seconds, so order numbers do not
        // depend on when the test runs.
        auto ops = std::make_shared<TerminalOperations>(TerminalOperationServices{
            selector, markers, nullptr, nullptr, [] { return std::int64_t{1700000000000}; }, 5000ms, 5000ms});
        RefundPayoutServices s;
        s.records = records;
        s.markers = markers;
        s.commits = commits;
        s.reversals = std::make_shared<CardReversalDriver>(ops, holds);
        s.holds = holds;
        // Clears a hold by ticket instead of by key, for the case where the record that held the
        // key cannot be read. It logs into its own list, so it is not confused with a release
        // through holds.
        s.clearHold = [this](std::int64_t ticketId, QString) -> QCoro::Task<> {
            clearedHolds.push_back(std::to_string(ticketId));
            return test::ready();
        };
        s.staff = staff;
        // This and the two functions below ask the selector at the time of the call, so a test can
        // rewrite the configuration after the rig is built.
        s.terminalConfigured = [selector] { return selector->config().transport != TerminalTransport::none; };
        s.transportName = [selector] { return std::string(transportName(selector->config().transport)); };
        s.dejavooTerminalIp = [selector] { return selector->dejavooTerminalIp(); };
        // Two waits between tries make three tries in all: the first one, another after 1 ms and a
        // last one after 2 ms.
        s.retryDelays = {1ms, 2ms};
        // This fixed time shows up in the order numbers made for a manager's settlement, such as
        // UR12M1700000000000 for ticket 12.
        s.clock = [] { return QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC); };
        // Keys are counted per rig, so the first one made in a test is K1. Finding K1 again on a
        // later commit shows that the driver reused the key and did not make a second.
        s.newKey = [this] { return "K" + std::to_string(++keys); };
        driver = std::make_shared<RefundPayoutDriver>(std::move(s));
    }

    // A payout for ticket 12. The amount stands for what the dialog showed, and the preview is
    // fetched again by the driver, so a test sets the two apart to act out a total that changed in
    // between.
    RefundPayoutOp op(std::int64_t amountCents = 2500, std::string kind = "refund") {
        RefundPayoutOp o;
        o.op = std::move(kind);
        o.ticketId = 12;
        o.amount = Money::fromCents(amountCents);
        // Reads the rig's preview when called, so a change made after the operation was built
        // still counts. It returns a finished task and does not suspend.
        o.fetchPreview = [this](std::string) -> QCoro::Task<std::optional<RefundPayoutPreview>> {
            return test::ready<std::optional<RefundPayoutPreview>>(preview);
        };
        // Puts the payout that the driver made under "refundPayout". The tests read the card
        // proof, the way and the manager's id from there.
        o.buildBody = [](const Json& payout) { return Json{{"amount", 25.0}, {"refundPayout", payout}}; };
        o.onError = [this](std::exception_ptr) { ui->errors.push_back("onError"); };
        return o;
    }
    // Starts a payout and runs the event loop until it ends, giving back how it ended. Tests that
    // need two payouts at the same time call the driver directly instead.
    RefundPayoutEnd drive(const char* method, RefundPayoutOp o) {
        return test::waitFor(driver->driveRefundPayout(ui, RefundPayoutMethod{QString::fromLatin1(method)}, std::move(o)));
    }
};

// The terminal approves in each of these cases, so the money is gone before the first commit. What
// differs is the primary's answer, and with it whether the record may be removed, whether another
// try makes sense and what the cashier is told.
TEST(RefundPayoutDriver, HowThePrimarysAnswerToAnApprovedCardRefundIsRead) {
    struct Case {
        const char* name;
        std::vector<std::function<void()>> failures;
        RefundPayoutEnd end;
        std::size_t commits;
        std::optional<std::string> lastRefusal;
        const char* alert;
    };
    // Two answers with the same status can mean opposite things: a 409 with
    // operation_already_applied says the payout is in the books, while a 409 with another code
    // refuses it. A 403 ends after one try like a refusal, but leaves no lastRefusal, since it may
    // be cured by someone with the right.
    const Case cases[] = {
        {"already applied counts as booked",
         {[] { throw answer(409, R"({"error":"operation_already_applied"})"); }}, RefundPayoutEnd::booked, 1, {}, ""},
        {"a 422 is a permanent refusal kept for a manager",
         {[] { throw answer(422, R"({"error":"refund_capacity_exceeded"})"); }}, RefundPayoutEnd::leftPending, 1,
         "refund_capacity_exceeded", "the main device refused to record it (refund_capacity_exceeded)"},
        {"a 4xx without a code keeps its status", {[] { throw answer(400, "oops"); }}, RefundPayoutEnd::leftPending, 1,
         "http_400", "(http_400)"},
        {"a 403 is not permanent", {[] { throw answer(403, R"({"error":"permission_denied"})"); }},
         RefundPayoutEnd::leftPending, 1, {}, "recording failed"},
        {"another 409 is a refusal", {[] { throw answer(409, R"({"error":"refund_conflict"})"); }},
         RefundPayoutEnd::leftPending, 1, "refund_conflict", "(refund_conflict)"},
        {"503 three times is tried three times",
         {[] { throw answer(503); }, [] { throw answer(503); }, [] { throw answer(503); }}, RefundPayoutEnd::leftPending, 3,
         {}, "recording failed"},
        {"no answer, then booked", {[] { throw noAnswer(); }}, RefundPayoutEnd::booked, 2, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PayoutRig rig;
        rig.commits->failures = c.failures;
        EXPECT_EQ(rig.drive("credit_card", rig.op()), c.end);
        ASSERT_EQ(rig.commits->sent.size(), c.commits);
        for (const PayoutCommit& sent : rig.commits->sent)
            EXPECT_EQ(sent.key, "K1") << "every try under the one key, which is also the hold's";
        // The first commit already carries the card details from the terminal, with manual false
        // because the terminal, not a manager, vouches for the refund. The rfind with position 0
        // tests for a prefix: UR12T, then a part not checked here.
        const Json card = rig.commits->sent[0].body["refundPayout"]["card"];
        EXPECT_EQ(card["cardLast4"], "4242");
        EXPECT_EQ(card["manual"], false);
        EXPECT_EQ(card["merchantOrderNo"].get<std::string>().rfind("UR12T", 0), 0u);
        EXPECT_EQ(rig.holds->calls, std::vector<std::string>{"acquire K1"}) << "money moved: the hold stays for the commit";
        EXPECT_FALSE(rig.markers->read()) << "the flow let its marker go once the approved record was saved";
        // A copy of what is stored for ticket 12. It is gone once the payout is booked; in the
        // other cases it must still hold the approved refund, because it is the proof for
        // recording it later.
        const auto record = rig.records->peek(12);
        if (c.end == RefundPayoutEnd::booked) {
            EXPECT_FALSE(rig.records->exists(12));
            EXPECT_EQ(rig.ui->successes, std::vector<std::string>{"Refunded $25.00 to card ••4242"});
            EXPECT_TRUE(rig.ui->alerts.empty());
        } else {
            ASSERT_TRUE(record);
            EXPECT_TRUE(record->approved());
            EXPECT_EQ(record->lastRefusal, c.lastRefusal);
            // One alert, whatever the reason. It has to warn against refunding again, since the
            // card already has its money although the primary has no payout.
            ASSERT_EQ(rig.ui->alerts.size(), 1u);
            EXPECT_NE(rig.ui->alerts[0].find(c.alert), std::string::npos) << rig.ui->alerts[0];
            EXPECT_NE(rig.ui->alerts[0].find("Do not refund again"), std::string::npos);
        }
        EXPECT_EQ(rig.terminal->calls.size(), 1u) << "the card was refunded once";
    }
}

TEST(RefundPayoutDriver, AnApprovedRefundLeftUnbookedIsRecordedLaterUnderTheSameKey) {
    PayoutRig rig;
    // Uses up the three tries of the first run. The list then has no entry left, so the fourth
    // commit, made by the later recording, succeeds.
    rig.commits->failures = {[] { throw answer(503); }, [] { throw answer(503); }, [] { throw answer(503); }};
    ASSERT_EQ(rig.drive("credit_card", rig.op()), RefundPayoutEnd::leftPending);
    EXPECT_EQ(rig.driver->payoutCardStateOf(12, rig.preview), RefundPayoutCardState::pending);
    // Even another way of paying is turned down here: the card has been refunded, so cash on top
    // would pay the guest twice. The refusal comes before any commit, which is why the count below
    // is still 3.
    EXPECT_EQ(rig.drive("cash", rig.op()), RefundPayoutEnd::stay);
    EXPECT_EQ(rig.ui->errors.back(), "Finish the pending refund first.");
    EXPECT_EQ(rig.commits->sent.size(), 3u) << "a new payout of the ticket is refused while one is pending";

    // The record is in its approved stage, so this asks whether to record it now, which the fake
    // answers with yes, and then sends the stored body again. The terminal is not involved.
    EXPECT_TRUE(test::waitFor(rig.driver->finishPendingRefundPayout(rig.ui, 12)));
    ASSERT_EQ(rig.commits->sent.size(), 4u);
    EXPECT_EQ(rig.commits->sent.back().key, "K1");
    EXPECT_EQ(rig.commits->sent.back().body, rig.commits->sent.front().body) << "the same proof, not a new refund";
    EXPECT_FALSE(rig.records->exists(12));
    EXPECT_EQ(rig.ui->successes.back(), "Card refund recorded.");
    EXPECT_EQ(rig.terminal->calls.size(), 1u);
}

// A code means that trying again is pointless and a manager has to look at it; nullopt means that
// the same request may yet succeed.
TEST(PermanentRefusalCode, OnlyAnAnswerThatWillNotChangeIsPermanent) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::optional<std::string> code;
    };
    // The 401, 403, 408 and 429 rows are client errors that can pass: a new sign-in, another
    // person, a quicker answer or a pause may cure them. They give nullopt even when the body has
    // a code. A 404 without a body still gives one, made from the status: http_404.
    const Case cases[] = {
        {"422 with a code", std::make_exception_ptr(answer(422, R"({"error":"refund_capacity_exceeded"})")),
         "refund_capacity_exceeded"},
        {"404 without a body", std::make_exception_ptr(answer(404)), "http_404"},
        {"401", std::make_exception_ptr(answer(401, R"({"error":"x"})")), std::nullopt},
        {"403", std::make_exception_ptr(answer(403, R"({"error":"x"})")), std::nullopt},
        {"408", std::make_exception_ptr(answer(408)), std::nullopt},
        {"429", std::make_exception_ptr(answer(429)), std::nullopt},
        {"500", std::make_exception_ptr(answer(500, R"({"error":"x"})")), std::nullopt},
        {"no answer", std::make_exception_ptr(noAnswer()), std::nullopt},
        {"another error", std::make_exception_ptr(std::runtime_error("x")), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(permanentRefusalCode(c.error), c.code);
    }
}

// A manager says that the guest got the money, but there is no approval from the terminal. The
// order number sent along may come from a marker only if kind and ticket both fit this payout;
// otherwise another operation's number would be booked as proof of this refund.
TEST(RefundPayoutDriver, AManagersSettlementCarriesOnlyThisPayoutsOrderNumber) {
    struct Case {
        const char* name;
        const char* markerKind;
        std::int64_t markerTicket;
        std::string expectedMon;
    };
    // Each row breaks the match in a different way, by kind, by ticket or by both. Those three
    // expect a number made up from the ticket and the fixed clock, UR + 12 + M + 1700000000000.
    const Case cases[] = {
        {"the refund payout marker of the ticket", kPendingKindRefundPayout, 12, "UR12T55"},
        {"a sale marker of another ticket", kPendingKindSale, 99, "UR12M1700000000000"},
        {"a sale marker of the same ticket", kPendingKindSale, 12, "UR12M1700000000000"},
        {"a refund payout marker of another ticket", kPendingKindRefundPayout, 99, "UR12M1700000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PayoutRig rig;
        // A record without an approved stage, as it is left when the terminal's answer never
        // became known. Its key K0 cannot come from the rig's counter, so finding it on the commit
        // shows that the record's own key was used.
        PendingRefundPayout planned;
        planned.op = "refund";
        planned.ticketId = 12;
        planned.idempotencyKey = "K0";
        planned.amountCents = 2500;
        planned.body = Json{{"refundPayout", {{"method", "credit_card"}, {"amount", 25.0}}}};
        planned.savedAt = QDateTime::currentDateTimeUtc();
        rig.records->save(planned);
        // Wrapped in std::string so that the characters are compared; two const char pointers
        // would be compared by address. The result is UR12T55 or UR99T55 for a payout marker, and
        // SP12T1 or SP99T1 for a sale marker.
        const std::string markerMon = c.markerKind == std::string(kPendingKindRefundPayout)
                                          ? "UR" + std::to_string(c.markerTicket) + "T55"
                                          : "SP" + std::to_string(c.markerTicket) + "T1";
        rig.markers->mark(2500, c.markerKind, markerMon, std::nullopt, c.markerTicket);
        rig.ui->onGate = [](PayoutGateViewModel& g) { g.decideReceived(); };

        EXPECT_TRUE(test::waitFor(rig.driver->finishPendingRefundPayout(rig.ui, 12)));
        ASSERT_EQ(rig.commits->sent.size(), 1u);
        const Json payout = rig.commits->sent[0].body["refundPayout"];
        EXPECT_EQ(payout["card"]["merchantOrderNo"], c.expectedMon);
        // Manual marks the proof as a person's word and not the terminal's. It goes together with
        // managerStaffId, which is 7 here because the signed-in person holds the permission and no
        // elevation is needed.
        EXPECT_EQ(payout["card"]["manual"], true);
        EXPECT_EQ(payout["managerStaffId"], 7) << "the signed-in manager decided";
        EXPECT_EQ(rig.commits->sent[0].key, "K0");
        EXPECT_EQ(rig.ui->successes.back(), "Recorded as confirmed by a manager.");
        // The marker stays unless kind and ticket both match, the same condition that decided the
        // order number above. A marker of another operation is still needed for its own recovery.
        EXPECT_EQ(rig.markers->read().has_value(), c.markerKind != std::string(kPendingKindRefundPayout) || c.markerTicket != 12)
            << "only this payout's own marker goes";
    }
}

// The refund may have gone through, so neither paying again nor giving up is allowed by the
// program alone. The run leaves the record, marker and hold in place, and the second half shows
// how a manager's decision ends that state.
TEST(RefundPayoutDriver, AnUnknownRefundKeepsItsRecordUntilAManagerDecides) {
    PayoutRig rig;
    // Applies to the refund and to the lookup that follows, so the run cannot find out what
    // happened and has to open the gate.
    rig.terminal->outcome = PaymentOutcome::unknown;
    EXPECT_EQ(rig.drive("credit_card", rig.op()), RefundPayoutEnd::leftPending);
    ASSERT_EQ(rig.terminal->calls.size(), 2u);
    EXPECT_EQ(rig.terminal->calls[1].rfind("qur UR12T", 0), 0u) << "one lookup, never a second refund";
    const auto record = rig.records->peek(12);
    ASSERT_TRUE(record);
    // The stage is still planned, because nothing was approved, yet the record already has the
    // order number. Without it nobody could look the refund up later.
    EXPECT_EQ(record->stage, "planned");
    ASSERT_TRUE(record->mon);
    EXPECT_EQ(record->mon->rfind("UR12T", 0), 0u);
    // The default gate handler decides later, so the run ends as leftPending with everything kept
    // and nothing sent to the primary.
    ASSERT_EQ(rig.ui->gates.size(), 1u);
    EXPECT_NE(rig.ui->gates[0].find("Card refund not confirmed: The card refund of $25.00 could not be confirmed"),
              std::string::npos);
    EXPECT_TRUE(rig.commits->sent.empty());

    // A manager: the guest did not receive it. The record, the marker and the hold all go.
    rig.ui->onGate = [](PayoutGateViewModel& g) { g.decideNotReceived(); };
    EXPECT_TRUE(test::waitFor(rig.driver->finishPendingRefundPayout(rig.ui, 12)));
    EXPECT_FALSE(rig.records->exists(12));
    EXPECT_FALSE(rig.markers->read());
    // The release uses the key from the record and happens after the manager's decision, not at
    // the end of the first run: the list holds a single release after the acquire.
    EXPECT_EQ(rig.holds->calls, (std::vector<std::string>{"acquire K1", "release K1"}));
    EXPECT_EQ(rig.ui->successes.back(), "Cleared. You can choose how to refund again.");
}

// In these cases no card money moves: the payout is stopped, made in cash, just recorded, or
// declined. So no record may be left behind, and a token that was not used goes back to the
// caller.
TEST(RefundPayoutDriver, PlainPayoutsAndRefusalsBeforeMoneyMoves) {
    {
        SCOPED_TRACE("the amount changed since the dialog opened");
        PayoutRig rig;
        // The primary's total is now $24.50 while the cashier agreed to $25.00. The driver
        // compares the two before it commits anything and sends the cashier back to the dialog.
        rig.preview = previewOf(2450);
        EXPECT_EQ(rig.drive("cash", rig.op(2500)), RefundPayoutEnd::stay);
        EXPECT_EQ(rig.ui->errors, std::vector<std::string>{"The refund amount changed. Check it and try again."});
        EXPECT_TRUE(rig.commits->sent.empty());
        EXPECT_EQ(rig.staff->token, "T-caller") << "the caller's elevation is put back";
    }
    {
        SCOPED_TRACE("a custom tender the store deactivated");
        PayoutRig rig;
        // The fresh preview offers Venmo and the request names Zelle, as when a tender is switched
        // off while the dialog is open. The message shows the name without its "custom:" prefix.
        rig.preview = previewOf(2500, true, {"custom:Venmo"});
        EXPECT_EQ(rig.drive("custom:Zelle", rig.op()), RefundPayoutEnd::stay);
        EXPECT_EQ(rig.ui->errors, std::vector<std::string>{"Zelle is no longer available for this order. Reopen the refund."});
    }
    {
        SCOPED_TRACE("cash books with the caller's token");
        PayoutRig rig;
        EXPECT_EQ(rig.drive("cash", rig.op()), RefundPayoutEnd::booked);
        ASSERT_EQ(rig.commits->sent.size(), 1u);
        // For cash the body names just the way. There is no amount and no card proof, and so
        // nothing that would have to outlive a failed commit in a record.
        EXPECT_EQ(rig.commits->sent[0].body["refundPayout"], (Json{{"method", "cash"}}));
        EXPECT_EQ(rig.commits->sent[0].token, "T-caller");
        EXPECT_FALSE(rig.records->exists(12)) << "cash writes no record";
    }
    {
        SCOPED_TRACE("card on a device without a terminal is recorded only");
        PayoutRig rig;
        // Rewrites the configuration after the rig has set up a terminal. It takes effect because
        // the driver asks the selector during the run.
        TerminalConfig::write(rig.prefs, {TerminalTransport::none, "", TerminalBrand::codepay});
        EXPECT_EQ(rig.drive("credit_card", rig.op()), RefundPayoutEnd::booked);
        ASSERT_EQ(rig.commits->sent.size(), 1u);
        // bookOnly tells the primary that no terminal took part, and the amount is given because
        // there is no card result. The toast says so too, so that nobody believes that money went
        // back to the card.
        EXPECT_EQ(rig.commits->sent[0].body["refundPayout"],
                  (Json{{"method", "credit_card"}, {"amount", 25.0}, {"bookOnly", true}}));
        EXPECT_EQ(rig.ui->successes, std::vector<std::string>{"Recorded as a card refund. No terminal was used."});
        EXPECT_TRUE(rig.terminal->calls.empty());
        EXPECT_FALSE(rig.records->exists(12));
    }
    {
        SCOPED_TRACE("a declined refund switched to cash");
        PayoutRig rig;
        rig.terminal->outcome = PaymentOutcome::declined;
        rig.ui->declined = DeclinedChoice::switchToCash;
        // The driver does not pay the cash out itself; it returns switchToCash and leaves the next
        // step to its caller. That is why record, marker and hold must be gone and the token
        // restored: the cash payout starts as a new run.
        EXPECT_EQ(rig.drive("credit_card", rig.op()), RefundPayoutEnd::switchToCash);
        ASSERT_EQ(rig.ui->declinedAsked.size(), 1u);
        EXPECT_NE(rig.ui->declinedAsked[0].find("[retry]"), std::string::npos);
        EXPECT_FALSE(rig.records->exists(12));
        EXPECT_FALSE(rig.markers->read());
        EXPECT_EQ(rig.holds->calls, (std::vector<std::string>{"acquire K1", "release K1"})) << "nothing moved: hold back";
        EXPECT_EQ(rig.staff->token, "T-caller");
    }
}

namespace {
// The flag and the rig are the test's own, which waits for the run to end.
QCoro::Task<std::optional<RefundPayoutPreview>> previewOnceReleased(bool* release, PayoutRig* rig) {
    // The pointers are copied into the coroutine's frame, so they stay valid while it sleeps, as
    // long as the flag and the rig themselves exist.
    while (!*release)
        co_await QCoro::sleepFor(1ms);
    co_return rig->preview;
}
} // namespace

TEST(RefundPayoutDriver, OnePayoutPerTicketAtATime) {
    PayoutRig rig;
    // The first run waits in its preview until the second has been refused.
    bool release = false;
    RefundPayoutOp slow = rig.op();
    // Not a coroutine itself: it passes the addresses on and returns the task. If the lambda did
    // the waiting, its captures would be read through the lambda object, which may be gone by the
    // time the wait ends.
    slow.fetchPreview = [&](std::string) -> QCoro::Task<std::optional<RefundPayoutPreview>> {
        return previewOnceReleased(&release, &rig);
    };
    // A QCoro task starts running when it is called, up to its first wait. So this run has already
    // claimed ticket 12, and is sleeping in its preview, when the second call is made.
    auto first = rig.driver->driveRefundPayout(rig.ui, RefundPayoutMethod{"cash"}, slow);
    EXPECT_EQ(rig.drive("cash", rig.op()), RefundPayoutEnd::stay);
    EXPECT_EQ(rig.ui->errors, std::vector<std::string>{"A refund of this order is already in progress."});
    // The flag is set after the second run was refused, which proves that the refusal came from
    // the first run being open and not from a finished payout.
    release = true;
    EXPECT_EQ(test::waitFor(std::move(first)), RefundPayoutEnd::booked);
    EXPECT_EQ(rig.drive("cash", rig.op()), RefundPayoutEnd::booked) << "free again once the first ended";
}

TEST(RefundPayoutDriver, AnUnreadableRecordIsSettledWithoutAnAmount) {
    PayoutRig rig;
    // Written past the store, straight under the key that it uses for ticket 12. The content
    // cannot be parsed, so the amount, the idempotency key and the body are all lost.
    rig.prefs.set("refund_payout_pending_12", "{not json");
    rig.markers->mark(2500, kPendingKindRefundPayout, "UR12T5", std::nullopt, 12);
    // A record that cannot be read still counts as pending. Treating it as absent would open the
    // way to a second card refund.
    EXPECT_EQ(rig.driver->payoutCardStateOf(12, rig.preview), RefundPayoutCardState::pending);
    rig.ui->onGate = [](PayoutGateViewModel& g) {
        g.decideReceived();  // disabled: nothing to book
        // The first call has no effect, so the answer is the one given here. Clearing is possible
        // without the lost content, but booking is not, because there is no body to send.
        g.decideNotReceived();
    };
    EXPECT_TRUE(test::waitFor(rig.driver->finishPendingRefundPayout(rig.ui, 12)));
    ASSERT_EQ(rig.ui->gates.size(), 1u);
    EXPECT_NE(rig.ui->gates[0].find("The card refund of — could not be confirmed"), std::string::npos);
    EXPECT_NE(rig.ui->gates[0].find("[no receive]"), std::string::npos);
    EXPECT_FALSE(rig.records->exists(12));
    EXPECT_FALSE(rig.markers->read());
    EXPECT_EQ(rig.clearedHolds, std::vector<std::string>{"12"}) << "no key to release by: the ticket's hold is cleared";
    EXPECT_TRUE(rig.commits->sent.empty());
}

// Follows one gate through a refused PIN and a granted one, and then looks at a gate where
// received is not offered. Deciding alone gives no answer: the manager check has to succeed first.
TEST(PayoutGate, TheManagerDecidesOrTheGateStaysOpen) {
    setActiveLanguage(AppLanguage::English);
    auto staff = std::make_shared<PayoutStaffFake>();
    // Without permissions the signed-in person cannot decide alone, so requirePayoutManager has to
    // ask for a PIN. The fake refuses it until grant is set.
    staff->held.clear();
    PayoutGateViewModel gate("$25.00", "UR12T5", [staff] { return requirePayoutManager(staff); }, true, std::nullopt);
    gate.decideReceived();
    // Busy lasts as long as the manager check. Waiting for its end, and not for an answer, is
    // needed here because a refused PIN gives none.
    EXPECT_TRUE(test::detail::runEventsUntil([&] { return !gate.busy(); }, 2000));
    EXPECT_FALSE(gate.answer()) << "a cancelled PIN leaves the gate open";
    EXPECT_EQ(staff->asked, std::vector<Permission>{Permission::settleCardBatch});

    staff->grant = true;
    gate.decideReceived();
    EXPECT_TRUE(test::detail::runEventsUntil([&] { return gate.answer().has_value(); }, 2000));
    EXPECT_EQ(gate.answer()->choice, PayoutGateChoice::received);
    EXPECT_EQ(gate.answer()->managerId, 9) << "the elevated manager";
    EXPECT_FALSE(staff->token) << "the elevation's token is not kept for a later request";

    PayoutGateViewModel refused("$25.00", "UR12T5", {}, false, std::string("refund_capacity_exceeded"));
    EXPECT_EQ(refused.title(), "Finish pending refund");
    EXPECT_TRUE(refused.body().contains("refused to record it (refund_capacity_exceeded, order UR12T5)"));
    refused.decideReceived();
    EXPECT_FALSE(refused.answer()) << "received is not offered without a record";
    // Putting the decision off needs no manager: the answer is there at once and its managerId is
    // 0, although this gate was built with an empty manager callback.
    refused.decideLater();
    EXPECT_EQ(refused.answer()->choice, PayoutGateChoice::later);
    EXPECT_EQ(refused.answer()->managerId, 0);
}

TEST(RefundPayoutStep, ThePayoutDialogNeverAnswersAWayTheStateForbids) {
    PayoutRig rig;
    // Pending forbids the card, and cash is preselected. The preview still lists credit_card as
    // available, so it is the state that has to keep it out of the answer.
    RefundPayoutDialogViewModel dialog("Refund Package", "Refund", rig.preview, RefundPayoutCardState::pending,
                                       RefundPayoutMethod{"cash"}, false);
    EXPECT_EQ(dialog.amountText(), "Refund $25.00");
    // Tries both ways of setting the choice. Whichever is used, confirm() has to answer with a way
    // that the state allows, which leaves cash.
    dialog.choice()->pick("credit_card");
    dialog.choice()->setChosen("credit_card");
    dialog.confirm();
    ASSERT_TRUE(dialog.answer());
    EXPECT_EQ(dialog.answer()->method, "cash");
}

TEST(RefundPayoutStep, AFailedCardRefundSwitchedToCashAsksAgainWithCash) {
    PayoutRig rig;
    rig.terminal->outcome = PaymentOutcome::declined;
    rig.ui->declined = DeclinedChoice::switchToCash;
    int round = 0;
    // The first dialog is confirmed with the card, which the terminal declines; the cashier then
    // switches to cash and a second dialog opens. Cancelling that one ends the loop, and without
    // the counter the test would confirm again and pay out the cash.
    rig.ui->onPayoutDialog = [&](RefundPayoutDialogViewModel& d) {
        if (++round == 1)
            d.confirm();
        else
            d.cancel();
    };
    auto confirm = []() -> QCoro::Task<bool> { co_return true; };
    auto r = test::waitFor(askAndDriveRefundPayout(rig.driver, rig.ui, confirm, "Refund", false, rig.op(), rig.preview,
                                                   "Refund Package"));
    EXPECT_FALSE(r);
    // The second dialog starts with cash, not with the card that just failed. The empty result
    // above shows that cancelling it leaves no payout to report.
    EXPECT_EQ(rig.ui->dialogsShown, (std::vector<std::string>{"credit_card", "cash"}));

    PayoutRig no;
    auto refuse = []() -> QCoro::Task<bool> { co_return false; };
    EXPECT_FALSE(test::waitFor(
        askAndDriveRefundPayout(no.driver, no.ui, refuse, "Refund", false, no.op(), no.preview, "Refund Package")));
    EXPECT_TRUE(no.commits->sent.empty()) << "a confirmation that says no pays nothing out";

    PayoutRig yes;
    auto r2 = test::waitFor(askAndDriveRefundPayout(yes.driver, yes.ui, confirm, "Refund", false, yes.op(), yes.preview, "Refund Package"));
    ASSERT_TRUE(r2);
    EXPECT_EQ(r2->end, RefundPayoutEnd::booked);
    // The result names the way that was used as well as how the run ended, because the cashier may
    // have switched ways since the first dialog.
    EXPECT_EQ(r2->method.method, "credit_card");
}

} // namespace

namespace {

// The approved refund is recorded by a separate action, perhaps by another person, so the right to
// the original operation is checked again. The operation here is a void, which makes voidTicket
// the permission in question and not refundOrder.
TEST(RefundPayoutDriver, RecordingAnApprovedRefundLaterNeedsTheOpsPermission) {
    struct Case {
        const char* name;
        bool holdsPermission;
        bool pinGranted;
        bool recordNow;
        bool finished;
        std::optional<std::string> token;
    };
    // In the last row the cashier closes the question whether to record now. Nothing is sent then,
    // even though the permission is held, and the record stays for another time.
    const Case cases[] = {
        {"held: recorded without an elevation", true, false, true, true, std::nullopt},
        {"PIN granted: recorded with its token", false, true, true, true, "T-elevated"},
        {"PIN refused: nothing sent", false, false, true, false, std::nullopt},
        {"closed: nothing sent", true, false, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PayoutRig rig;
        PendingRefundPayout approved;
        approved.op = "void";
        approved.ticketId = 12;
        approved.idempotencyKey = "K0";
        approved.amountCents = 2500;
        // The approved stage leads to the question whether to record now; a planned record would
        // open the manager's gate instead.
        approved.stage = "approved";
        approved.mon = "UR12T9";
        approved.body = Json{{"refundPayout", {{"method", "credit_card"}, {"card", {{"merchantOrderNo", "UR12T9"}}}}}};
        approved.savedAt = QDateTime::currentDateTimeUtc();
        rig.records->save(approved);
        // No token from an earlier elevation is left, so a token on the commit can only come from
        // the PIN granted in this case. With the permission held, the commit goes out without one.
        rig.staff->token.reset();
        rig.staff->held = c.holdsPermission ? std::set<Permission>{Permission::voidTicket} : std::set<Permission>{};
        rig.staff->grant = c.pinGranted;
        rig.ui->recordNow = c.recordNow;

        EXPECT_EQ(test::waitFor(rig.driver->finishPendingRefundPayout(rig.ui, 12)), c.finished);
        // The record goes exactly when the payout was recorded. In the other cases it has to stay,
        // since it holds the key and the proof for the next attempt.
        EXPECT_EQ(rig.records->exists(12), !c.finished);
        if (c.finished) {
            ASSERT_EQ(rig.commits->sent.size(), 1u);
            EXPECT_EQ(rig.commits->sent[0].op, "void");
            EXPECT_EQ(rig.commits->sent[0].key, "K0");
            EXPECT_EQ(rig.commits->sent[0].token, c.token);
        } else {
            EXPECT_TRUE(rig.commits->sent.empty());
        }
        // Checked where a PIN was needed and the cashier chose to record: it was asked for once,
        // with the permission that belongs to the void.
        if (!c.holdsPermission && c.recordNow) {
            EXPECT_EQ(rig.staff->asked, std::vector<Permission>{Permission::voidTicket});
        }
        EXPECT_TRUE(rig.terminal->calls.empty()) << "the card is never refunded again";
    }
}

} // namespace
