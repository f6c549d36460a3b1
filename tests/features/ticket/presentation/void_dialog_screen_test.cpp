// The void dialog as drawn: what staff read in its main states, and screenshots in every look.

#include "features/ticket/presentation/void_dialog_view_model.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "temp_dir.h"
#include "wait.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::ticket;

namespace {

// Writes a small QML page that hosts the dialog and returns its path, or an empty string when the
// file cannot be opened. The file lives in the given directory, so that directory must last until
// the page is loaded.
QString voidFrame(const test::TempDir& dir) {
    const QString path = dir.path() + "/VoidTicketDialogFrame.qml";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The view model is a required property, so it has to be passed in when the page is loaded.
    // Opening is put off with callLater until the component is complete, which is why the tests
    // wait for the opened state.
    file.write("import QtQuick\nimport Glimmerpad\nRectangle {\n    id: frame\n"
               "    required property VoidDialogViewModel vm\n    color: Theme.pageBackground\n"
               "    VoidTicketDialog { id: d; vm: frame.vm }\n    Component.onCompleted: Qt.callLater(d.open)\n}\n");
    return path;
}

// Stays pending while the flag is true, looking again every 20 ms, then answers false as a refused
// void does. The shared pointer is taken by value, so the flag lives as long as the waiting
// coroutine.
QCoro::Task<bool> refusedOnceLetGo(std::shared_ptr<bool> neverAnswer) {
    while (*neverAnswer)
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    co_return false;
}

VoidDialogInputs inputs(bool depositFails, std::shared_ptr<bool> neverAnswer, AppLocalizations& catalogue) {
    VoidDialogInputs in;
    // Only the address is handed over, so the catalogue must outlive the view model built from
    // these inputs.
    in.services.localizations = &catalogue;
    // This lambda is no coroutine itself: it passes a copy of the flag to one. The wait therefore
    // does not depend on the lambda's captures still being there.
    in.voidTicket = [neverAnswer](QString, std::optional<std::int64_t>) -> QCoro::Task<bool> {
        return refusedOnceLetGo(neverAnswer);
    };
    if (depositFails)
        in.depositLookup = []() -> QCoro::Task<std::optional<VoidDepositDecisionPreview>> {
            throw std::runtime_error("offline");
            // Never reached, but the keyword makes the lambda a coroutine. The error is then held
            // in the task and appears when it is awaited, instead of being thrown from the call.
            co_return std::nullopt;
        };
    in.giveBack = []() -> QCoro::Task<std::vector<models::CustomTotal>> {
        co_return std::vector<models::CustomTotal>{{Money::fromCents(1200), QStringLiteral("custom:Voucher book")}};
    };
    return in;
}

} // namespace

TEST(VoidDialogScreen, ReasonsGiveBackBusyAndDepositStates) {
    setActiveLanguage(AppLanguage::English);
    AppLocalizations catalogue(nullptr);
    test::TempDir dir;
    const QString path = voidFrame(dir);
    auto hold = std::make_shared<bool>(true);
    {
        VoidDialogViewModel vm(inputs(false, hold, catalogue));
        vm.start();
        // Declared after the view model so that it is destroyed first, and the page never outlives
        // the object it is bound to.
        test::QmlHarness harness(QSize(1280, 800));
        ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(&vm)}}));
        QObject* dialog = harness.find(QStringLiteral("voidTicketDialog"));
        ASSERT_TRUE(dialog && test::detail::runEventsUntil([&] { return dialog->property("opened").toBool(); }, 3000));
        // The give-back amounts come from an asynchronous read, so events are run until the line
        // exists. If it never comes, the text check below fails and prints what was on screen.
        test::detail::runEventsUntil([&] { return !vm.giveBackLines().isEmpty(); }, 1000);
        const QString text = test::visibleText(harness.view().contentItem());
        EXPECT_TRUE(text.contains("Customer cancelled")) << text.toStdString();
        EXPECT_TRUE(text.contains("Give back $12.00 by Voucher book.")) << text.toStdString();
        // A live language switch re-words the open dialog, its give-back line too.
        setActiveLanguage(AppLanguage::TraditionalChinese);
        // The result of the wait is not used. The text is read again afterwards, so a failure
        // shows the words actually drawn.
        test::waitUntil([&] { return test::visibleText(harness.view().contentItem()).contains(QStringLiteral("作廢工單")); });
        const QString chinese = test::visibleText(harness.view().contentItem());
        EXPECT_TRUE(chinese.contains(QStringLiteral("作廢工單"))) << chinese.toStdString();
        EXPECT_TRUE(chinese.contains(QStringLiteral("以 Voucher book 退還 $12.00"))) << chinese.toStdString();
        setActiveLanguage(AppLanguage::English);
        harness.shotEveryLook(QStringLiteral("void_dialog_preview"));

        // The flag is still true, so the void started here stays pending and the busy state holds
        // still for the checks and screenshots.
        harness.click(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("voidTicketConfirm")));
        ASSERT_TRUE(vm.submitting());
        EXPECT_FALSE(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("voidTicketCancel"))->isEnabled());
        EXPECT_TRUE(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("voidTicketBusy")));
        harness.shotEveryLook(QStringLiteral("void_dialog_busy"));
        *hold = false;
        // With the flag cleared the void is refused, and the wait lets it finish before the view
        // model is destroyed at the end of the block.
        test::detail::runEventsUntil([&] { return !vm.submitting(); }, 2000);
    }
    {
        // Here the deposit lookup throws. The confirm button must stay disabled, so no void starts
        // and the flag no longer matters.
        VoidDialogViewModel vm(inputs(true, hold, catalogue));
        vm.start();
        test::QmlHarness harness(QSize(1280, 800));
        ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(&vm)}}));
        QObject* dialog = harness.find(QStringLiteral("voidTicketDialog"));
        ASSERT_TRUE(dialog && test::detail::runEventsUntil([&] { return dialog->property("opened").toBool(); }, 3000));
        const QString text = test::visibleText(harness.view().contentItem());
        EXPECT_TRUE(text.contains("Couldn't check this booking's deposit")) << text.toStdString();
        EXPECT_FALSE(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("voidTicketConfirm"))->isEnabled());
        harness.shotEveryLook(QStringLiteral("void_dialog_deposit_failed"));
    }
}
