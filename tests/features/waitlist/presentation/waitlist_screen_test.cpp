// The waitlist page over a primary in process: who shows, and an offer that turns a client offered.

#include "features/waitlist/presentation/waitlist_screen_view_model.h"
#include "qml_harness.h"
#include "shared/ui/kit_dialogs.h"
#include "screen_rig.h"
#include "wait.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

// Ten in the morning local time, so the month and day given here are the ones the page prints.
std::int64_t waitlistSecs(int month, int day) {
    return QDateTime(QDate(2026, month, day), QTime(10, 0), Qt::LocalTime).toSecsSinceEpoch();
}

TEST(WaitlistScreen, ShowsWaitingAndOfferedClientsAndOffersASlot) {
    // Declared before the rig, whose lambda refers to it.
    StoreFixture primary;
    auto& db = *primary.db;
    ScreenRig rig({.primary = [&] { return signedInPrimary(primary, primary.staffToken); }});
    auto services = std::make_shared<const ScreenServices>(rig.services());
    auto repository = std::make_shared<waitlist::WaitlistRepository>(services->client);
    QmlHarness harness(QSize(1280, 800));
    auto* vm = new waitlist::WaitlistScreenViewModel(services, repository, harness.view().contentItem());
    ASSERT_TRUE(harness.load(QStringLiteral("features/waitlist/presentation/WaitlistScreen.qml"),
                             {{"vm", QVariant::fromValue(vm)}}));
    // A list that has not been read yet is empty too, so the test waits for loaded before it
    // trusts the empty text.
    ASSERT_TRUE(waitUntil([&] { return vm->loaded(); }));
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_TRUE(visibleText(harness.root()).contains(QStringLiteral("No clients on the waitlist")));

    db.execute("INSERT INTO customers (name) VALUES ('Chloe'), ('Dan'), ('Eve')");
    // The rows get ids 1 to 4. Eve has a cancelled entry, 3, and a waiting one, 4, so three
    // entries are expected and the missing one can be told from a missing customer.
    db.execute("INSERT INTO waitlist (customer_id, status, created_at) VALUES (1, 'waiting', ?), (2, 'offered', ?), "
               "(3, 'cancelled', ?), (3, 'waiting', ?)",
               {waitlistSecs(3, 7), waitlistSecs(3, 8), waitlistSecs(3, 9), waitlistSecs(11, 25)});
    // The rows were written straight to the database, so the view model is told to read again.
    vm->query()->reload();
    ASSERT_TRUE(waitUntil([&] { return vm->entries().size() == 3; }));
    ASSERT_TRUE(harness.waitForFrame());
    const QString shown = visibleText(harness.root());
    // The label uses the customer's id although the row belongs to Chloe. Month and day have no
    // leading zeros: 3/7, not 03/07.
    EXPECT_TRUE(shown.contains(QStringLiteral("Customer #1\nAdded 3/7"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Added 11/25")));
    EXPECT_EQ(findVisibleItem(harness.root(), QStringLiteral("waitlistEntry-3")), nullptr) << "a cancelled entry";
    EXPECT_TRUE(findVisibleItem(harness.root(), QStringLiteral("waitlistOffered-2")));
    harness.shotEveryLook(QStringLiteral("waitlist_screen"));

    harness.click(findVisibleItem(harness.root(), QStringLiteral("waitlistOffer-1")));
    // Waiting for the badge first means the offer has gone through the client and come back to the
    // page, so the stored status can then be read at once.
    ASSERT_TRUE(waitUntil([&] { return findVisibleItem(harness.root(), QStringLiteral("waitlistOffered-1")) != nullptr; }));
    EXPECT_EQ(std::get<std::string>(*db.selectValue("SELECT status FROM waitlist WHERE id = 1")), "offered");
    EXPECT_EQ(findVisibleItem(harness.root(), QStringLiteral("waitlistOffer-1")), nullptr);
}

} // namespace
} // namespace glimmerpad::test

namespace glimmerpad::test {
namespace {

// Asks for the same removal twice, cancelling it in Chinese and confirming it in English. The
// first answer must leave the row alone, or the second request would have nothing to remove.
TEST(WaitlistScreen, RemovingAsksWithTheSameTwoButtonsInEveryLanguage) {
    StoreFixture primary;
    primary.db->execute("INSERT INTO customers (name) VALUES ('Chloe')");
    primary.db->execute("INSERT INTO waitlist (customer_id, created_at) VALUES (1, 1741000000)");
    ScreenRig rig({.primary = [&] { return signedInPrimary(primary, primary.staffToken); }});
    QmlHarness harness(QSize(1280, 800));
    ASSERT_TRUE(harness.loadBlank());
    // A QPointer turns null when the root item is destroyed, so the dialogs are never handed a
    // dangling overlay.
    QPointer<QQuickItem> overlay = harness.root();
    KitDialogs kit{[&overlay] { return overlay.data(); }};
    // The services are copied so that dialogs can point to the local kit before the set is shared
    // as const. The kit has to outlive the view model that uses it.
    ScreenServices s = rig.services();
    s.dialogs = &kit;
    auto services = std::make_shared<const ScreenServices>(s);
    waitlist::WaitlistScreenViewModel vm(services, std::make_shared<waitlist::WaitlistRepository>(services->client));
    ASSERT_TRUE(waitUntil([&] { return vm.entries().size() == 1; }));
    // Reads without a WHERE, which works because the table holds a single row.
    const auto status = [&] { return std::get<std::string>(*primary.db->selectValue("SELECT status FROM waitlist")); };
    const auto button = [&](const char* name) { return findVisibleItem(harness.view().contentItem(), QString::fromLatin1(name)); };

    setActiveLanguage(AppLanguage::TraditionalChinese);
    vm.remove(1);
    ASSERT_TRUE(waitUntil([&] { return button("settingsConfirmConfirm") != nullptr; }));
    const QString asked = visibleText(harness.view().contentItem());
    // The question is translated, while both buttons keep their English words.
    EXPECT_TRUE(asked.contains(QString::fromUtf8("要將這位顧客移出候位名單嗎？")));
    EXPECT_TRUE(asked.contains(QStringLiteral("Remove")));
    EXPECT_TRUE(asked.contains(QStringLiteral("Cancel")));
    harness.shot(QStringLiteral("waitlist_remove_dialog_zh_Hant_light"));
    harness.click(button("settingsConfirmCancel"));
    ASSERT_TRUE(waitUntil([&] { return button("settingsConfirmConfirm") == nullptr; }));
    // The dialog closing does not prove that nothing follows it. Pending events run first, so a
    // removal started by mistake has a chance to reach the store before the status is read.
    EXPECT_TRUE(drainEvents());
    EXPECT_EQ(status(), "waiting") << "cancelled: nothing removed";

    setActiveLanguage(AppLanguage::English);
    vm.remove(1);
    ASSERT_TRUE(waitUntil([&] { return button("settingsConfirmConfirm") != nullptr; }));
    harness.click(button("settingsConfirmConfirm"));
    // A confirmed removal marks the row cancelled instead of deleting it, so the status can still
    // be read here.
    ASSERT_TRUE(waitUntil([&] { return status() == "cancelled"; }));
    ASSERT_TRUE(waitUntil([&] { return vm.entries().isEmpty(); })) << "the list reads again and leaves it out";
}

} // namespace
} // namespace glimmerpad::test
