// The terminal operation dialog: what the cashier reads for each outcome, the ceiling that stops
// the wait while the operation goes on, and the dialog as drawn.

#include "core/observability/obs_test_logger.h"
#include "features/checkout/data/pending_answer.h"
#include "features/terminal/presentation/terminal_messages.h"
#include "features/terminal/presentation/terminal_operation_view_model.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "temp_dir.h"
#include "wait.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::terminal;
using State = TerminalOperationViewModel::State;
using namespace std::chrono_literals;

namespace {

// Leaves the failure flags, reason and message at their defaults, so each case sets just what it
// tests. The fixed order number also lets the ceiling test tell this result from one the view
// model made itself.
PaymentResult resultOf(PaymentOutcome outcome) {
    PaymentResult r;
    r.outcome = outcome;
    r.merchantOrderNo = "SP1T1";
    return r;
}

// The texts are functions rather than strings, so they are looked up on each read and follow a
// language switch made after the view model was built. tr3 takes English, Traditional and
// Simplified Chinese in that order.
TerminalOperationViewModel::Texts saleTexts() {
    return {[] { return tr3("Card Payment", "信用卡付款", "信用卡付款"); },
            [] { return tr3("Follow the prompts on the terminal", "請依終端機畫面操作", "请依终端机画面操作"); },
            [] {
                return tr3("Could not confirm — check the terminal before retrying", "無法確認 — 請先檢查終端機再重試",
                           "无法确认 — 请先检查终端机再重试");
            }};
}

} // namespace

// Several rules can match one result, so the rows pin which one wins. A cloud failure beats a lost
// connection, and a pending operation beats the general text for an unknown outcome.
TEST(TerminalMessages, FirstRuleThatApplies) {
    setActiveLanguage(AppLanguage::English);
    struct Case {
        const char* name;
        PaymentResult result;
        const char* text;
    };
    // Starts from a plain result and applies one change to it. The parameter is auto because each
    // row passes a lambda of its own type.
    auto with = [](PaymentOutcome o, auto change) {
        PaymentResult r = resultOf(o);
        change(r);
        return r;
    };
    const Case cases[] = {
        {"connection and cloud failure: the cloud text first",
         with(PaymentOutcome::declined, [](auto& r) { r.connectionFailed = true; r.cloudFailure = CloudFailure::clockSkew; }),
         "CodePay rejected the request: this device's clock is wrong. Fix the date and time, then retry"},
        {"pending operation", with(PaymentOutcome::unknown, [](auto& r) { r.failureReason = TerminalFailureReason::pendingOperation; }),
         "Another card operation is unfinished. Finish it first."},
        {"no local terminal", with(PaymentOutcome::declined, [](auto& r) { r.failureReason = TerminalFailureReason::noLocalTerminal; }),
         "This device's terminal setup cannot do a card refund. Switch to cash."},
        {"unknown", resultOf(PaymentOutcome::unknown), "Could not confirm — check the terminal before retrying"},
        {"connection", with(PaymentOutcome::declined, [](auto& r) { r.connectionFailed = true; }),
         "Unable to reach the card terminal — check its power and network connection"},
        {"message trimmed", with(PaymentOutcome::declined, [](auto& r) { r.message = "  Insufficient funds "; }),
         "Card declined: Insufficient funds"},
        {"blank message", with(PaymentOutcome::declined, [](auto& r) { r.message = "   "; }), "Card declined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(terminalFailureMessage(c.result), QString::fromUtf8(c.text));
    }
    // Without a cloud failure there is no text at all, rather than an empty one.
    EXPECT_FALSE(cloudFailureMessage(std::nullopt));
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(terminalFailureMessage(resultOf(PaymentOutcome::declined)), QStringLiteral("卡片遭拒"));
    // The active language outlives the test, so it is put back for the tests that follow.
    setActiveLanguage(AppLanguage::English);
}

TEST(TerminalOperationDialog, OutcomesAreShownForTheirTimeThenTheDialogCloses) {
    setActiveLanguage(AppLanguage::English);
    TerminalOperationViewModel vm(saleTexts(), 5000ms, false);
    // Short dwell times keep the test fast, and they must be set before run, which waits them out
    // before it finishes.
    vm.setDwell(60ms, 120ms);
    EXPECT_EQ(vm.state(), State::Running);
    EXPECT_EQ(vm.text(), "Follow the prompts on the terminal");
    bool finished = false;
    // Connected before run, because the signal has already fired by the time waitFor returns.
    QObject::connect(&vm, &TerminalOperationViewModel::finished, [&] { finished = true; });
    // This lambda may be a coroutine itself because it captures nothing; captures would live in
    // the closure and not in the coroutine frame.
    auto r = test::waitFor(vm.run([]() -> QCoro::Task<PaymentResult> { co_return resultOf(PaymentOutcome::approved); }));
    EXPECT_TRUE(r.approved());
    EXPECT_EQ(vm.state(), State::Approved);
    EXPECT_EQ(vm.text(), "Approved");
    EXPECT_TRUE(finished);

    // A tip adjustment closes at once unless the outcome stays unknown without a reason.
    TerminalOperationViewModel skip(saleTexts(), 5000ms, true);
    // With the last constructor argument true, an approval ends the run without a change of state,
    // so Running here means that the outcome was never displayed.
    skip.setDwell(60ms, 120ms);
    test::waitFor(skip.run([]() -> QCoro::Task<PaymentResult> { co_return resultOf(PaymentOutcome::approved); }));
    EXPECT_EQ(skip.state(), State::Running) << "nothing shown";
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    // vm was built and run in English, yet its title and text now come out in Chinese, since both
    // are looked up when read.
    EXPECT_EQ(vm.title(), QStringLiteral("信用卡付款")) << "the same text as the Traditional one";
    EXPECT_EQ(vm.text(), QStringLiteral("已核准"));
    setActiveLanguage(AppLanguage::English);
    TerminalOperationViewModel skipUnknown(saleTexts(), 5000ms, true);
    skipUnknown.setDwell(60ms, 120ms);
    // An unknown outcome without a reason is the exception to skipping: the cashier has to see it,
    // so the state does change.
    test::waitFor(skipUnknown.run([]() -> QCoro::Task<PaymentResult> { co_return resultOf(PaymentOutcome::unknown); }));
    EXPECT_EQ(skipUnknown.state(), State::Unknown);
}

namespace {
// The terminal answers when the test lets it, after the dialog gave up on it.
QCoro::Task<PaymentResult> approvedWhenLetThrough(std::shared_ptr<checkout::PendingAnswer<bool>> gate,
                                                  std::shared_ptr<bool> done) {
    // Both shared pointers are parameters by value, so the coroutine frame keeps them alive while
    // it is suspended, even after the caller has its answer.
    co_await gate;
    *done = true;
    // This approval arrives after run has returned, so the result the caller holds stays unknown.
    co_return resultOf(PaymentOutcome::approved);
}
} // namespace

TEST(TerminalOperationDialog, TheCeilingAnswersUnknownWhileTheOperationGoesOn) {
    test::ObsTestLogger log;
    // The ceiling is 150 ms and the gate stays closed until after run, so the ceiling is certain
    // to come first.
    TerminalOperationViewModel vm(saleTexts(), 150ms, false, log.logger);
    vm.setDwell(10ms, 10ms);
    bool gaveUp = false;
    vm.setOnGiveUp([&] { gaveUp = true; });
    auto operationDone = std::make_shared<bool>(false);
    auto terminalAnswers = std::make_shared<checkout::PendingAnswer<bool>>();
    // Not a coroutine but a plain lambda that hands its captures to one as arguments. The
    // operation resumes after run has ended, when the closure may be gone, and by then the frame
    // owns its own copies.
    auto slow = [terminalAnswers, operationDone]() -> QCoro::Task<PaymentResult> {
        return approvedWhenLetThrough(terminalAnswers, operationDone);
    };
    auto r = test::waitFor(vm.run(slow));
    // The message and the empty order number show that the view model made this result; one from
    // the operation would carry SP1T1.
    EXPECT_EQ(r.outcome, PaymentOutcome::unknown);
    EXPECT_EQ(r.message, "client_hard_ceiling_timeout");
    EXPECT_EQ(r.merchantOrderNo, "");
    EXPECT_TRUE(gaveUp);
    // Must be checked before the gate opens: at this point the caller has its answer while the
    // operation is still suspended.
    EXPECT_FALSE(*operationDone);
    // Opening the gate lets the operation resume, and draining the event loop gives it the chance
    // to run to its end before the flag is read.
    terminalAnswers->complete(true);
    ASSERT_TRUE(test::drainEvents());
    EXPECT_TRUE(*operationDone) << "the operation was not stopped";
    const auto events = log.events();
    // Read after the late approval, so a count of one also shows that the late answer logged
    // nothing more.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].dump().find("terminal op overlay: terminal_op_hard_ceiling_timeout"), std::string::npos);
}

TEST(TerminalOperationDialogScreen, EveryStateAsDrawn) {
    test::TempDir dir;
    const QString path = dir.path() + "/TerminalOperationFrame.qml";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The frame takes vm as a required property, so it has to be supplied at load. Qt.callLater
    // puts off the opening until control is back in the event loop.
    file.write(R"(import QtQuick
import Glimmerpad
Rectangle {
    id: frame
    required property TerminalOperationViewModel vm
    color: Theme.pageBackground
    TerminalOperationDialog { id: d; vm: frame.vm }
    Component.onCompleted: Qt.callLater(d.open)
}
)");
    // Closing writes out the buffered text, which must be on disk before the harness loads the
    // file.
    file.close();
    struct Shot {
        const char* name;
        // No result leaves the view model in its initial Running state.
        std::optional<PaymentResult> result;
        State state;
        const char* en;
        const char* zh;
    };
    PaymentResult noConnection = resultOf(PaymentOutcome::declined);
    noConnection.connectionFailed = true;
    PaymentResult declined = resultOf(PaymentOutcome::declined);
    declined.message = "Insufficient funds";
    // The last two columns are parts of what is drawn, matched with contains. The terminal's own
    // message is not translated, so "Insufficient funds" appears in the Chinese text as well.
    const Shot shots[] = {
        {"running", std::nullopt, State::Running, "Follow the prompts on the terminal", "請依終端機畫面操作"},
        {"approved", resultOf(PaymentOutcome::approved), State::Approved, "Approved", "已核准"},
        {"no_connection", noConnection, State::NoConnection, "Unable to reach the card terminal", "無法連接刷卡機"},
        {"declined", declined, State::Declined, "Card declined: Insufficient funds", "卡片遭拒：Insufficient funds"},
        {"unknown", resultOf(PaymentOutcome::unknown), State::Unknown, "Could not confirm", "無法確認"},
    };
    for (const auto language : {AppLanguage::English, AppLanguage::TraditionalChinese}) {
        setActiveLanguage(language);
        const bool en = language == AppLanguage::English;
        for (const auto& s : shots) {
            SCOPED_TRACE(std::string(s.name) + (en ? " en" : " zh"));
            // run is not called in this test; show sets the outcome directly, so neither the
            // ceiling nor a dwell time plays a part. vm is declared before the harness and so
            // outlives the scene that points to it.
            TerminalOperationViewModel vm(saleTexts(), 180000ms, false);
            if (s.result) {
                vm.show(*s.result);
            }
            test::QmlHarness harness(QSize(1280, 800));
            ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(&vm)}}));
            QObject* dialog = harness.find("terminalOperationDialog");
            ASSERT_NE(dialog, nullptr);
            // The opening is deferred, so the dialog is not open yet when loadUrl returns; the
            // events have to run before its texts are read.
            test::detail::runEventsUntil([&] { return dialog->property("opened").toBool(); }, 3000);
            EXPECT_EQ(vm.state(), s.state);
            const QString text = test::visibleText(harness.view().contentItem());
            EXPECT_TRUE(text.contains(en ? "Card Payment" : "信用卡付款")) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(en ? s.en : s.zh))) << text.toStdString();
            if (en) {
                harness.shotEveryLook(QStringLiteral("terminal_operation_%1").arg(s.name));
            }
        }
    }
    setActiveLanguage(AppLanguage::English);
}
