/*
 * Runs the customer alert chain through its real dialogs on a blank screen and answers them by
 * clicking. The fixture sets English, loads the screen and then creates the dialogs, which need
 * its content item and engine. The test hands the chain a blacklisted customer with an allergy,
 * confirms one dialog after the other and expects the chain to end with true. The lookups wait,
 * because a dialog appears some time after the step before it.
 */
#include "features/customers/presentation/customer_dialogs.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

using namespace glimmerpad;
using glimmerpad::test::QmlHarness;

namespace {

// An empty screen whose overlay the dialogs open on.
class CustomerDialogsScreen : public ::testing::Test {
protected:
    void SetUp() override {
        setActiveLanguage(AppLanguage::English);
        ASSERT_TRUE(harness.loadBlank());
        dialogs.emplace([this] { return harness.view().contentItem(); }, harness.view().engine());
    }
    // The item once the dialog shows it; null when it did not come in time.
    QQuickItem* find(const char* name) {
        QQuickItem* item = nullptr;
        test::waitUntil([&] { return (item = test::findVisibleItem(harness.view().contentItem(), QString::fromLatin1(name))) != nullptr; });
        return item;
    }
    template <class T> T settle(QCoro::Task<T> task) { return test::waitFor(std::move(task), 5000); }

    QmlHarness harness;
    std::optional<KitDialogs> dialogs;
};

} // namespace

TEST_F(CustomerDialogsScreen, AlertChainShowsTheRecordsAlerts) {
    models::CustomerUiModel ann;
    ann.id = 5;
    ann.name = "<b>Ann</b>";
    ann.isBlacklisted = true;
    ann.allergyNotes = {"Latex"};
    auto ports = CustomerDialogs(*dialogs).customerAlerts(
        [ann](std::int64_t) -> QCoro::Task<std::optional<models::CustomerUiModel>> {
            return test::ready<std::optional<models::CustomerUiModel>>(ann);
        });
    // The task starts at once and pauses at the first dialog, so it must be kept and awaited after
    // both clicks; awaiting it here would block them.
    auto chain = runCustomerAlertChain(5, ports);
    QQuickItem* body = find("customerAlertBody");
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->property("text").toString().startsWith("<b>Ann</b> is on the blacklist."));
    harness.click(find("customerAlertConfirm"));
    ASSERT_TRUE(find("customerAllergyTag"));
    harness.click(find("customerAlertConfirm"));
    EXPECT_TRUE(settle(std::move(chain)));
}
