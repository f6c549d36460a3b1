// The waitlist page over a primary in process: who shows, and an offer that turns a client offered.

#include "features/waitlist/presentation/waitlist_screen_view_model.h"
#include "qml_harness.h"
#include "screen_rig.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

std::int64_t waitlistSecs(int month, int day) {
    return QDateTime(QDate(2026, month, day), QTime(10, 0), Qt::LocalTime).toSecsSinceEpoch();
}

TEST(WaitlistScreen, ShowsWaitingAndOfferedClientsAndOffersASlot) {
    StoreFixture primary;
    auto& db = *primary.db;
    ScreenRig rig({.primary = [&] { return signedInPrimary(primary, primary.staffToken); }});
    auto services = std::make_shared<const ScreenServices>(rig.services());
    auto repository = std::make_shared<waitlist::WaitlistRepository>(services->client);
    QmlHarness harness(QSize(1280, 800));
    auto* vm = new waitlist::WaitlistScreenViewModel(services, repository, harness.view().contentItem());
    ASSERT_TRUE(harness.load(QStringLiteral("features/waitlist/presentation/WaitlistScreen.qml"),
                             {{"vm", QVariant::fromValue(vm)}}));
    ASSERT_TRUE(waitUntil([&] { return vm->loaded(); }));
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_TRUE(visibleText(harness.root()).contains(QStringLiteral("No clients on the waitlist")));

    db.execute("INSERT INTO customers (name) VALUES ('Chloe'), ('Dan'), ('Eve')");
    db.execute("INSERT INTO waitlist (customer_id, status, created_at) VALUES (1, 'waiting', ?), (2, 'offered', ?), "
               "(3, 'cancelled', ?), (3, 'waiting', ?)",
               {waitlistSecs(3, 7), waitlistSecs(3, 8), waitlistSecs(3, 9), waitlistSecs(11, 25)});
    vm->query()->reload();
    ASSERT_TRUE(waitUntil([&] { return vm->entries().size() == 3; }));
    ASSERT_TRUE(harness.waitForFrame());
    const QString shown = visibleText(harness.root());
    EXPECT_TRUE(shown.contains(QStringLiteral("Customer #1\nAdded 3/7"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Added 11/25")));
    EXPECT_EQ(findVisibleItem(harness.root(), QStringLiteral("waitlistEntry-3")), nullptr) << "a cancelled entry";
    EXPECT_TRUE(findVisibleItem(harness.root(), QStringLiteral("waitlistOffered-2")));
    harness.shotEveryLook(QStringLiteral("waitlist_screen"));

    harness.click(findVisibleItem(harness.root(), QStringLiteral("waitlistOffer-1")));
    ASSERT_TRUE(waitUntil([&] { return findVisibleItem(harness.root(), QStringLiteral("waitlistOffered-1")) != nullptr; }));
    EXPECT_EQ(std::get<std::string>(*db.selectValue("SELECT status FROM waitlist WHERE id = 1")), "offered");
    EXPECT_EQ(findVisibleItem(harness.root(), QStringLiteral("waitlistOffer-1")), nullptr);
}

} // namespace
} // namespace glimmerpad::test
