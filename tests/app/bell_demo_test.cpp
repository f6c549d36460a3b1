// The bell of the running program on the demonstration store: a notice raised on the store thread
// appears as a toast over the dashboard and raises the bell's badge; a tap on the toast marks it
// read on the primary and the badge falls back.

#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/notifications/notification_service.h"
#include "demo_program_fixture.h"
#include "shared/l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

// Gives an empty string while no badge is visible, so a comparison with a number simply fails and
// the caller's wait goes on polling.
QString badgeOf(test::DemoProgram& program) {
    QQuickItem* badge = test::findVisibleItem(program.harness.root(), QStringLiteral("notificationBadge"));
    return badge ? test::visibleText(badge) : QString();
}

} // namespace

TEST(BellDemoStore, ANoticeRaisedOnTheStoreThreadToastsOverTheDashboardAndATapMarksItRead) {
    setActiveLanguage(AppLanguage::English);
    test::BootEnvironment env;
    test::DemoProgram program(env);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.signIn("2468"));
    ASSERT_TRUE(program.at("/dashboard"));
    db::AppDatabase& store = *program.shell.root()->database();
    // Counts in the store itself, not from what the bell shows: the query is handed to the store
    // through `run` and the test waits up to 10 s for the answer. COUNT(*) yields a row even when
    // nothing is unread, so the result can be dereferenced.
    const auto unread = [&store] {
        return test::waitFor(store.run([](db::AppDatabase& s) {
            return std::get<std::int64_t>(*s.selectValue("SELECT COUNT(*) FROM app_notifications WHERE is_read = 0"));
        }), 10000);
    };
    // The later checks are relative to this count, so the seed may hold any positive number of
    // unread notices: with 3, the badge has to read 3, then 4, then 3 again.
    const std::int64_t before = unread();
    ASSERT_GT(before, 0) << "the demonstration store has unread notices";
    // The badge has to show the old count before the new notice is raised; otherwise a later rise
    // could not be told from the bell's first reading.
    ASSERT_TRUE(test::waitUntil([&] { return badgeOf(program) == QString::number(before); }, 15000)) << badgeOf(program).toStdString();
    EXPECT_EQ(test::findVisibleItem(program.harness.root(), QStringLiteral("notificationToastTitle")), nullptr)
        << "what was there at sign-in is not announced";

    ASSERT_TRUE(test::waitFor(store.run([](db::AppDatabase& s) {
        notifications::NotificationService(s).notifyUnbookedCardCharge(
            "Card sale of $12.00 is not on any bill. Review it under Credit Card.", 9001, "demo-bell-test");
        return true;
    }), 10000));
    QQuickItem* toast = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        toast = test::findVisibleItem(program.harness.root(), QStringLiteral("notificationToastTitle"));
        return toast != nullptr;
    }, 15000)) << "at once, without the 20 s poll";
    EXPECT_EQ(test::visibleText(toast), QStringLiteral("Card charged, not booked"));
    EXPECT_TRUE(test::waitUntil([&] { return badgeOf(program) == QString::number(before + 1); }, 10000));

    // The title is only a label inside the toast, so the walk goes up its parents to the card. The
    // dash in the prefix matters: "notificationToastTitle" does not match it. Without a match the
    // walk ends on null.
    QQuickItem* card = toast->parentItem();
    while (card && !card->objectName().startsWith(QStringLiteral("notificationToast-")))
        card = card->parentItem();
    ASSERT_TRUE(card);
    program.harness.click(card, QPointF(card->width() / 3, card->height() / 2));
    // The store and the badge are checked separately, as a badge that fell on its own would not
    // prove the notice was marked read.
    EXPECT_TRUE(test::waitUntil([&] { return unread() == before; }, 10000)) << "marked read on the primary";
    EXPECT_TRUE(test::waitUntil([&] { return badgeOf(program) == QString::number(before); }, 10000));
    EXPECT_TRUE(test::waitUntil([&] {
        return program.shell.router()->location().startsWith(QStringLiteral("/card-transactions"));
    })) << "the notice opens what it points at: " << program.shell.router()->location().toStdString();

    // The notice opened the unbooked charges over the screen: staff close them before leaving.
    QQuickItem* close = program.item(QStringLiteral("unbookedClose"));
    ASSERT_TRUE(close) << "the unbooked charges it points at";
    program.harness.click(close);
    // Either outcome counts as closed: the button is gone, or it still exists but is hidden.
    EXPECT_TRUE(test::waitUntil([&] {
        QQuickItem* left = program.harness.findItem(QStringLiteral("unbookedClose"));
        return !left || !left->isVisible();
    }));
    EXPECT_TRUE(program.harness.waitForFrame());
}
