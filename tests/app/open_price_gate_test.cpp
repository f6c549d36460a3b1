/*
 * Drives the open-price gate's view model through a fake caller and checks which lines get
 * written, how often staff are prompted and what the gate answers. The view model calls the
 * caller's prompt for an amount and then its write for each line of the action; the write asks for
 * approval through a run object shared by the lines of that action. The caller records keys,
 * amounts and tokens, which the tests compare with the rows the view model shows. Writes finish at
 * once unless a hold is set, and then they wait for its signal. A last test checks the free
 * functions that decide which lines need an amount at all.
 */
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/open_price_gate.h"
#include "wait.h"

#include <QCoro/QCoroSignal>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>

using namespace glimmerpad;

namespace {

// Holds the writes until the test releases them. A signal of our own: awaiting QTimer::timeout
// through qCoro binds a reference to its private-signal tag, which is undefined behaviour.
class OpenPriceHold : public QObject {
    Q_OBJECT
signals:
    void released();
};

// The caller's side of the gate: a keypad that answers a fixed amount and a write callback that
// asks for approval through the run (as the cart and the ticket panel do) and can fail a line.
struct OpenPriceCaller {
    // The keypad's answer, $40.00 by default. An empty value plays a keypad that was cancelled.
    std::optional<Money> typed = Money::fromCents(4000);
    int prompts = 0;
    std::set<int> failingKeys;
    // Grows together with tokensSent, one entry per line that was really written. A line that is
    // refused or fails is in neither.
    std::vector<std::pair<int, Money>> written;
    std::vector<std::optional<std::string>> tokensSent;
    int privilegePrompts = 0;
    bool holdsPermission = false;
    OpenPriceHold* holdWrites = nullptr; // while set, each write waits for its release

    // The lambda captures this, so the caller must be declared before the view model that keeps
    // the callback.
    OpenPriceGateViewModel::Prompt prompt() {
        return [this](QString) -> QCoro::Task<std::optional<Money>> {
            ++prompts;
            return test::ready<std::optional<Money>>(typed);
        };
    }
    // The lambda is no coroutine itself; it only starts writeLine. A coroutine's parameters are
    // copied into its frame but a lambda's captures are not, so passing self as a parameter keeps
    // a suspended write independent of the lambda's lifetime.
    OpenPriceGateViewModel::Write write() {
        return
            [this](OpenPriceGateLine line, Money amount, std::shared_ptr<OpenPriceWriteRun> run) -> QCoro::Task<bool> {
                return writeLine(this, std::move(line), amount, std::move(run));
            };
    }
    // The caller outlives every write the test starts.
    static QCoro::Task<bool> writeLine(OpenPriceCaller* self, OpenPriceGateLine line, Money amount,
                                       std::shared_ptr<OpenPriceWriteRun> run) {
        // Lives in the coroutine frame, so it stays valid while the approval is awaited.
        OpenPriceApproval approval;
        approval.holdsOverridePrice = [self] { return self->holdsPermission; };
        approval.askOverridePrice = [self]() -> QCoro::Task<bool> {
            ++self->privilegePrompts;
            return test::ready<bool>(true);
        };
        approval.takeHeldToken = [] { return std::optional<std::string>("elevation-token"); };
        // The run is what carries an approval from one line to the next: the first line asks, and
        // later lines of the same action pass without a second prompt.
        const bool approved = co_await approveOpenPriceWrite(run, approval);
        if (!approved)
            co_return false;
        // The hold comes after the approval and before the result is recorded, so a held write is
        // already approved but not yet in written.
        if (self->holdWrites)
            co_await qCoro(self->holdWrites, &OpenPriceHold::released);
        if (self->failingKeys.count(line.lineKey))
            co_return false;
        self->written.emplace_back(line.lineKey, amount);
        // Read from the run after the approval. It stays empty when the staff member holds the
        // permission, since no token was needed.
        self->tokensSent.push_back(run->actionToken);
        co_return true;
    }
};

// Wraps the signal in a task, so that test::waitFor can run the event loop until the release.
QCoro::Task<bool> openPriceReleased(OpenPriceHold* hold) {
    co_await qCoro(hold, &OpenPriceHold::released);
    co_return true;
}

QVariantMap openPriceRow(const OpenPriceGateViewModel& vm, int i) {
    return vm.rows().at(i).toMap();
}

// All three share service 7 and have no amount, so they form one undecided group. Keys count from
// 1 but rows from 0: key 2 is row 1.
std::vector<OpenPriceGateLine> threeManicures() {
    return {{1, QStringLiteral("Gel manicure"), 7, std::nullopt},
            {2, QStringLiteral("Gel manicure"), 7, std::nullopt},
            {3, QStringLiteral("Gel manicure"), 7, std::nullopt}};
}

} // namespace

// The tests compare displayed texts, and the active language is global state that other tests
// change.
class OpenPriceGate : public ::testing::Test {
protected:
    void SetUp() override { setActiveLanguage(AppLanguage::English); }
};

TEST_F(OpenPriceGate, GroupWriteAsksOnceAndStopsAtTheFirstFailedLine) {
    OpenPriceCaller caller;
    caller.failingKeys = {2};
    OpenPriceGateViewModel vm(threeManicures(), caller.write(), caller.prompt());
    EXPECT_EQ(openPriceRow(vm, 0).value("groupText").toString(), QStringLiteral("Same amount for all 3"));
    // The group offer stands on one row only, the first undecided one of the group.
    EXPECT_EQ(openPriceRow(vm, 1).value("groupKind").toString(), QString());

    test::waitFor(vm.write(vm.undecidedGroupOf(0), std::nullopt));

    EXPECT_EQ(caller.prompts, 1) << "one keypad for the whole group";
    EXPECT_EQ(caller.privilegePrompts, 1) << "one manager approval for the whole group";
    EXPECT_EQ(caller.written, (std::vector<std::pair<int, Money>>{{1, Money::fromCents(4000)}}));
    EXPECT_TRUE(openPriceRow(vm, 0).value("decided").toBool());
    EXPECT_EQ(openPriceRow(vm, 0).value("amountText").toString(), QStringLiteral("$40.00"));
    EXPECT_FALSE(openPriceRow(vm, 1).value("decided").toBool());
    EXPECT_FALSE(openPriceRow(vm, 2).value("decided").toBool());
    // The first undecided row now offers the last amount to the rest of its group.
    EXPECT_EQ(openPriceRow(vm, 1).value("groupKind").toString(), QStringLiteral("applyLast"));
    EXPECT_EQ(openPriceRow(vm, 1).value("groupText").toString(), QStringLiteral("Apply $40.00 to the other 2"));
    EXPECT_FALSE(vm.busy());
    // The failure ends the busy state, but two rows without an amount still block the payment.
    EXPECT_FALSE(vm.canContinue());
}

TEST_F(OpenPriceGate, GroupWriteSucceedsAndEnablesContinue) {
    OpenPriceCaller caller;
    OpenPriceGateViewModel vm(threeManicures(), caller.write(), caller.prompt());
    QVariant answer;
    QObject::connect(&vm, &OpenPriceGateViewModel::finished, [&](const QVariant& v) { answer = v; });
    // No wait is needed: the keypad, the approval and the writes all answer at once, so the whole
    // action is done when the call returns.
    vm.applyToGroup(0);
    EXPECT_EQ(caller.written.size(), 3u);
    EXPECT_EQ(caller.prompts, 1);
    EXPECT_EQ(caller.privilegePrompts, 1);
    for (const auto& token : caller.tokensSent)
        EXPECT_EQ(token, std::optional<std::string>("elevation-token"))
            << "every write of the action carries the approval's token";
    ASSERT_TRUE(vm.canContinue());
    vm.continueToPayment();
    EXPECT_EQ(answer, QVariant(true));
}

TEST_F(OpenPriceGate, StaffWithThePermissionIsNeverAskedAndSendsNoToken) {
    OpenPriceCaller caller;
    caller.holdsPermission = true;
    OpenPriceGateViewModel vm(threeManicures(), caller.write(), caller.prompt());
    test::waitFor(vm.write(vm.undecidedGroupOf(0), std::nullopt));
    EXPECT_EQ(caller.privilegePrompts, 0);
    EXPECT_EQ(caller.tokensSent, (std::vector<std::optional<std::string>>(3, std::nullopt)));
}

TEST_F(OpenPriceGate, KnownAmountOfAGroupIsAppliedWithoutTheKeypad) {
    OpenPriceCaller caller;
    OpenPriceGateViewModel vm({{1, QStringLiteral("Color"), 3, Money::fromCents(4000)},
                               {2, QStringLiteral("Color"), 3, std::nullopt},
                               {3, QStringLiteral("Cut"), 4, std::nullopt}},
                              caller.write(), caller.prompt());
    EXPECT_EQ(openPriceRow(vm, 1).value("groupText").toString(), QStringLiteral("Apply $40.00 to the other 1"));
    EXPECT_EQ(openPriceRow(vm, 2).value("groupKind").toString(), QString())
        << "a single line of another service is not grouped";
    vm.applyToGroup(1);
    EXPECT_EQ(caller.prompts, 0);
    EXPECT_EQ(caller.written, (std::vector<std::pair<int, Money>>{{2, Money::fromCents(4000)}}));
}

TEST_F(OpenPriceGate, KeepZeroDecidesWithoutWritingAndCancelledKeypadChangesNothing) {
    OpenPriceCaller caller;
    // With no amount typed the keypad still counts as a prompt, but the row stays undecided.
    caller.typed.reset();
    OpenPriceGateViewModel vm(threeManicures(), caller.write(), caller.prompt());
    vm.enter(0);
    EXPECT_EQ(caller.prompts, 1);
    EXPECT_FALSE(openPriceRow(vm, 0).value("decided").toBool());
    for (int i = 0; i < 3; ++i)
        vm.keepZero(i);
    EXPECT_TRUE(caller.written.empty());
    EXPECT_TRUE(vm.canContinue());
    EXPECT_EQ(openPriceRow(vm, 2).value("amountText").toString(), QStringLiteral("$0.00"));
}

TEST_F(OpenPriceGate, WhileAWriteRunsNothingElseStartsAndClosingStopsTheAction) {
    OpenPriceCaller caller;
    OpenPriceHold hold;
    caller.holdWrites = &hold;
    OpenPriceGateViewModel vm(threeManicures(), caller.write(), caller.prompt());
    QVariantList answers;
    QObject::connect(&vm, &OpenPriceGateViewModel::finished, [&](const QVariant& v) { answers << v; });
    // Returns with the first line's write suspended on the hold, which is why the gate is busy.
    vm.applyToGroup(0);
    ASSERT_TRUE(vm.busy());
    vm.cancel();
    vm.keepZero(1);
    vm.enter(2);
    EXPECT_TRUE(answers.isEmpty()) << "Cancel is disabled while a write runs";
    EXPECT_EQ(caller.prompts, 1);
    vm.dismiss(); // a tap outside closes it meanwhile
    ASSERT_EQ(answers.size(), 1);
    // An invalid QVariant means closed without an answer, as opposed to true from
    // continueToPayment.
    EXPECT_FALSE(answers.front().isValid());
    // A signal is not stored for later listeners. The zero timer fires only once waitFor runs the
    // event loop, when both the write and the test's own task are already listening.
    QTimer::singleShot(0, &hold, [&hold] { emit hold.released(); });
    test::waitFor(openPriceReleased(&hold));
    EXPECT_EQ(caller.written.size(), 1u) << "the running write completes, no further line is written";
}

TEST(OpenPriceRules, WhichLinesNeedADecision) {
    struct Case {
        const char* type;
        double price;
        bool explicitly;
        bool redeemed;
        bool needs;
    };
    // The limit is half a cent on either side of zero: 0.004 and -0.004 count as zero and need a
    // decision, 0.005 does not. The type is matched with its case, so "Open" is not open, and a
    // price that is not a number asks for nothing.
    const Case cases[] = {
        {"open", 0.004, false, false, true},  {"open", 0.005, false, false, false},
        {"open", -0.004, false, false, true}, {"open", 0.0, true, false, false},
        {"open", 0.0, false, true, false},    {"Open", 0.0, false, false, false},
        {"fixed", 0.0, false, false, false},  {"open", std::nan(""), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.price));
        EXPECT_EQ(needsOpenPriceDecision(QString::fromLatin1(c.type), c.price, c.explicitly, c.redeemed), c.needs);
    }
    // With no lines there is nothing left to decide, so an empty list counts as decided.
    EXPECT_TRUE(allOpenPriceLinesDecided({}));
    EXPECT_FALSE(
        allOpenPriceLinesDecided({{1, QStringLiteral("a"), 1, Money::fromCents(1000)}, {2, QStringLiteral("b"), 1, std::nullopt}}));
}

#include "open_price_gate_test.moc"
