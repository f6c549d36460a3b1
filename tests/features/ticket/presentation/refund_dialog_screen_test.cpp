// The refund dialog as drawn: what staff read in its main states, in every look.

#include "core/network/http/api_error.h"
#include "features/ticket/presentation/refund_dialog_view_model.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "temp_dir.h"
#include "wait.h"
#include "json_view_of.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::ticket;
using namespace std::chrono_literals;

namespace {

// Writes a small QML page that holds the dialog and opens it once the page is complete. The page
// is loaded by its path, so the caller's temporary directory must outlive the load. An empty path
// means the file could not be opened.
QString refundFrame(const test::TempDir& dir) {
    const QString path = dir.path() + "/RefundDialogFrame.qml";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("import QtQuick\nimport Glimmerpad\nRectangle {\n    id: frame\n"
               "    required property RefundDialogViewModel vm\n    color: Theme.pageBackground\n"
               "    RefundDialog { id: d; vm: frame.vm }\n    Component.onCompleted: Qt.callLater(d.open)\n}\n");
    // The file object is destroyed on return, which flushes and closes it before anyone loads the
    // page.
    return path;
}

// The amounts agree with each other: 45.00 + 20.00 + two oils at 15.00 make 95.00, which is both
// the refundable remainder and the sum of the two payments of 47.50.
models::TicketWithDetails refundScreenTicket() {
    models::TicketWithDetails t;
    t.ticket.id = 318;
    t.ticket.status = QStringLiteral("completed");
    t.ticket.refundableRemaining = Money::fromCents(9500);
    const std::pair<const char*, std::int64_t> services[] = {{"Gel manicure", 4500}, {"Brow shaping", 2000}};
    // The id is raised before each use, so the services get 41 and 42, the numbers the tests click
    // as refundService_41 and refundService_42.
    Id id = 40;
    for (const auto& [name, cents] : services) {
        models::TicketServiceDto s;
        s.id = ++id;
        s.serviceName = QString::fromUtf8(name);
        s.price = Money::fromCents(cents);
        t.services.push_back(s);
    }
    models::TicketProductLine p;
    p.id = 60;
    p.name = QStringLiteral("Cuticle oil");
    p.price = Money::fromCents(1500);
    p.quantity = 2;
    t.products.push_back(p);
    for (const char* m : {"credit_card", "cash"}) {
        models::PaymentDto pay;
        pay.method = QString::fromLatin1(m);
        pay.amount = Money::fromCents(4750);
        t.payments.push_back(pay);
    }
    return t;
}

// Supplies the dialog's ports for one screen test. The answer and the hold flag are shared
// pointers copied into the ports, but the catalogue is passed by address, so this object must
// outlive the view model built from it.
struct RefundScreen {
    // Looks at the flag every 20 ms and ends only once the test clears it. Taking the pointer by
    // value keeps the flag alive in the coroutine's frame while it is suspended.
    static QCoro::Task<terminal::RefundPayoutEnd> stayOnceLetGo(std::shared_ptr<bool> hold) {
        while (*hold)
            co_await QCoro::sleepFor(20ms);
        co_return terminal::RefundPayoutEnd::stay;
    }
    AppLocalizations catalogue{nullptr};
    std::shared_ptr<std::string> answer = std::make_shared<std::string>();
    std::shared_ptr<bool> holdPayout = std::make_shared<bool>(true);
    // A status of 200 answers previews from the stored JSON; any other status fails them with an
    // over_refund body under that status.
    RefundDialogInputs inputs(int status) {
        RefundDialogInputs in;
        in.ticket = refundScreenTicket();
        auto a = answer;
        in.preview = [a, status](RefundPreviewRequest r) -> QCoro::Task<ReversalPreviewResult> {
            if (status != 200) {
                network::ApiRequest req;
                return test::failed<ReversalPreviewResult>(std::make_exception_ptr(
                    network::ApiError(network::ApiErrorKind::badResponse, req,
                                      network::ApiReply{status, {}, R"({"error":"over_refund"})", {}}, "refused")));
            }
            (void)r;
            // The JSON is parsed when the preview is asked for, so a test must fill the answer
            // before it picks a line.
            return test::ready<ReversalPreviewResult>(
                ReversalPreviewResult::fromJson(glimmerpad::test::jsonView(nlohmann::ordered_json::parse(*a))));
        };
        auto hold = holdPayout;
        // This lambda is no coroutine itself: it passes its copy of the flag to the static one,
        // which therefore does not depend on the lambda's captures while it waits.
        in.payout = [hold](RefundResult, RefundPayoutMethod, Money) -> QCoro::Task<terminal::RefundPayoutEnd> {
            return stayOnceLetGo(hold);
        };
        in.cardState = [](const RefundPayoutPreview&) { return RefundPayoutCardState::available; };
        in.services.localizations = &catalogue;
        return in;
    }
};

QQuickItem* refundVisible(test::QmlHarness& h, const char* name) {
    return test::findVisibleItem(h.view().contentItem(), QString::fromLatin1(name));
}

} // namespace

// The active language is shared by the whole process, so it is set to English before any text is
// compared. Each block then builds its own ports, view model and window on the same page file.
TEST(RefundDialogScreen, PreviewBusyAndRefusedStates) {
    setActiveLanguage(AppLanguage::English);
    test::TempDir dir;
    const QString path = refundFrame(dir);
    {
        // The preview splits the 45.00 of service 41 into 25.00 to the card and 20.00 in cash. Its
        // payout part offers both methods, which makes the payout choice appear.
        RefundScreen s;
        *s.answer = R"({"refundAmount":45.0,"refundableRemaining":95.0,
            "allocations":[{"method":"credit_card","amount":25.0},{"method":"cash","amount":20.0}],
            "payout":{"moneyTotal":20.0,"methods":["cash","credit_card"],"cardAvailable":true}})";
        RefundDialogViewModel vm(s.inputs(200));
        test::QmlHarness harness(QSize(1280, 800));
        ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(&vm)}}));
        QObject* dialog = harness.find(QStringLiteral("refundDialog"));
        // The page opens the dialog through a deferred call, so the opened state has to be awaited
        // before any text is read or any button clicked.
        ASSERT_TRUE(dialog && test::detail::runEventsUntil([&] { return dialog->property("opened").toBool(); }, 3000));
        QString text = test::visibleText(harness.view().contentItem());
        EXPECT_TRUE(text.contains("Issue refund")) << text.toStdString();
        EXPECT_TRUE(text.contains("Remaining refundable: $95.00")) << text.toStdString();
        EXPECT_FALSE(refundVisible(harness, "refundConfirm")->isEnabled());

        harness.click(refundVisible(harness, "refundService_41"));
        // The click alone does not allow a confirm; the preview first has to be asked for and
        // answered.
        ASSERT_TRUE(test::detail::runEventsUntil([&] { return vm.canConfirm(); }, 3000));
        text = test::visibleText(harness.view().contentItem());
        EXPECT_TRUE(text.contains("Refund total: $45.00")) << text.toStdString();
        EXPECT_TRUE(text.contains("Refund breakdown")) << text.toStdString();
        EXPECT_TRUE(refundVisible(harness, "refundPayoutChoice"));

        // A live language switch re-words the open dialog.
        setActiveLanguage(AppLanguage::TraditionalChinese);
        EXPECT_TRUE(test::waitUntil([&] {
            return test::visibleText(harness.view().contentItem()).contains(QStringLiteral("辦理退款"));
        }));
        text = test::visibleText(harness.view().contentItem());
        EXPECT_TRUE(text.contains(QStringLiteral("辦理退款"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("退款總額"))) << text.toStdString();
        // Back to English before the pictures are taken, and because the second block compares
        // English text too.
        setActiveLanguage(AppLanguage::English);
        harness.shotEveryScript(QStringLiteral("refund_dialog_preview"));

        // The payout port is still held, so the dialog stays in its submitting state long enough
        // to check the locked cancel button and take the pictures.
        harness.click(refundVisible(harness, "refundConfirm"));
        ASSERT_TRUE(vm.submitting());
        EXPECT_FALSE(refundVisible(harness, "refundCancel")->isEnabled());
        EXPECT_TRUE(refundVisible(harness, "refundBusy"));
        harness.shotEveryLook(QStringLiteral("refund_dialog_busy"));
        *s.holdPayout = false;
        // Clearing the flag lets the payout end with stay, which must unlock the dialog without
        // closing it.
        test::detail::runEventsUntil([&] { return !vm.submitting(); }, 2000);
        EXPECT_TRUE(refundVisible(harness, "refundConfirm")->isEnabled()) << "a payout that stays leaves the dialog usable";
    }
    {
        // The answer stays empty here, as a refused preview never parses it.
        RefundScreen s;
        RefundDialogViewModel vm(s.inputs(409));
        test::QmlHarness harness(QSize(1280, 800));
        ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(&vm)}}));
        QObject* dialog = harness.find(QStringLiteral("refundDialog"));
        ASSERT_TRUE(dialog && test::detail::runEventsUntil([&] { return dialog->property("opened").toBool(); }, 3000));
        harness.click(refundVisible(harness, "refundService_42"));
        // The 409 body carries over_refund, which the dialog turns into a sentence for staff,
        // together with a retry button and a confirm that stays locked.
        ASSERT_TRUE(test::detail::runEventsUntil([&] { return !vm.problemText().isEmpty(); }, 3000));
        const QString text = test::visibleText(harness.view().contentItem());
        EXPECT_TRUE(text.contains("This is more than is left to refund on this order. Nothing was refunded.")) << text.toStdString();
        EXPECT_TRUE(refundVisible(harness, "refundPayoutPreviewRetry"));
        EXPECT_FALSE(refundVisible(harness, "refundConfirm")->isEnabled());
        harness.shotEveryScript(QStringLiteral("refund_dialog_refused"));
    }
}
