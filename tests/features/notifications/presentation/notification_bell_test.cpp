// The bell, the toasts and the drawer over a primary the test drives by hand.

#include "app/theme/theme_controller.h"
#include "core/utils/detach.h"
#include "features/notifications/presentation/notifications_view_model.h"
#include "manual_timers.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "ready_task.h"
#include "temp_dir.h"
#include "wait.h"

#include <QFile>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using notifications::NotificationCenter;
using notifications::NotificationDto;
using notifications::NotificationHistory;
using notifications::NotificationPage;
using notifications::NotificationsViewModel;

// Holds the notices in memory. BellRig's operations and bellPage all work on this one object, so a
// test changes it directly and the change shows at the next poll or page request.
struct BellStore {
    std::vector<NotificationDto> notices; // newest first, read and unread
    // Only bellPage looks at this flag. The unread fetch and the mark-read calls keep answering
    // while it is set.
    bool failPages = false;
    // Ids in the order markRead was called. Marking all as read adds nothing here, so a test can
    // tell a single notice being read from a sweep.
    std::vector<std::int64_t> markedRead;

    std::vector<NotificationDto> unread() const {
        std::vector<NotificationDto> out;
        for (const auto& n : notices)
            if (!n.isRead)
                out.push_back(n);
        return out;
    }
    // Call it with rising ids. Each notice goes to the front, which keeps the list newest first,
    // and bellPage pages by comparing ids, so an id out of order would be skipped or repeated
    // across pages.
    void add(std::int64_t id, const char* type, std::optional<std::int64_t> relatedId = std::nullopt,
             const char* body = nullptr) {
        NotificationDto n;
        n.id = id;
        n.type = QString::fromLatin1(type);
        n.title = QStringLiteral("Stored");
        n.relatedId = relatedId;
        if (body)
            n.body = QString::fromUtf8(body);
        // Each id lies one minute after the one before it: id 1 is at 15:08 and id 12 at 15:19.
        // Local time keeps the hour shown the same in whatever time zone the test runs.
        n.createdAt = QDateTime(QDate(2026, 1, 5), QTime(15, 7), Qt::LocalTime).addSecs(60 * id);
        notices.insert(notices.begin(), n);
    }
};

// Serves one page of the history, read notices included. The parameters are taken by value so that
// the coroutine owns them, and the throw happens inside it, so the failure reaches whoever awaits
// the task, not the code that makes the call.
QCoro::Task<NotificationPage> bellPage(std::shared_ptr<BellStore> store, std::optional<NotificationDto> after, int limit) {
    if (store->failPages)
        throw std::runtime_error("no answer");
    NotificationPage page;
    for (const auto& n : store->notices) {
        // The last notice already taken is the cursor and is itself left out. With ids 12 to 1 and
        // a cursor of 3, the page holds 2 and 1.
        if (after && n.id >= after->id)
            continue;
        // Checked before the push, so hasMore is set only when a further notice really exists. Of
        // 12 notices with a limit of 10, ids 12 to 3 fill the page and id 2 sets the flag; exactly
        // 10 left would leave it false.
        if (static_cast<int>(page.items.size()) == limit) {
            page.hasMore = true;
            break;
        }
        page.items.push_back(n);
    }
    co_return page;
}

// Joins the store, the notification classes and a QML window. The order of the members matters
// because they are destroyed from the bottom up: the window goes before the view model it binds
// to, the view model before the centre and history it was built on, and the centre before its
// timers.
struct BellRig {
    std::shared_ptr<BellStore> store = std::make_shared<BellStore>();
    ManualTimers timers;
    std::vector<std::pair<QString, QVariant>> went;
    std::vector<std::int64_t> appointmentsOpened;
    std::unique_ptr<NotificationCenter> centre;
    std::unique_ptr<NotificationHistory> history;
    std::unique_ptr<NotificationsViewModel> vm;
    TempDir dir;
    QmlHarness harness{QSize(1280, 800)};

    BellRig() {
        NotificationCenter::Operations ops;
        // The operations capture the shared pointer by value, so a task or callback that outlives
        // the rig's own member still has a store to work on.
        const auto s = store;
        ops.fetch = [s] { return ready(s->unread()); };
        // The call is recorded before the search, so an id that matches no notice, or a second
        // call for the same id, still shows up in markedRead.
        ops.markRead = [s](std::int64_t id) {
            s->markedRead.push_back(id);
            for (auto& n : s->notices)
                if (n.id == id)
                    n.isRead = true;
            return ready();
        };
        ops.markAllRead = [s] {
            for (auto& n : s->notices)
                n.isRead = true;
            return ready();
        };
        ops.clearAll = [s] {
            s->notices.clear();
            return ready();
        };
        centre = std::make_unique<NotificationCenter>(std::move(ops), timers.factory());
        history = std::make_unique<NotificationHistory>(
            [s](std::optional<NotificationDto> after, int limit) { return bellPage(s, std::move(after), limit); }, nullptr);
        // The ports write down where a tap would lead and open nothing. They capture this, which
        // holds because the view model that owns them is destroyed before the vectors they write
        // to.
        notifications::NotificationTargetPorts ports;
        ports.go = [this](const QString& location, const QVariant& value) { went.emplace_back(location, value); };
        ports.appointment = [this](std::int64_t id, std::optional<QString>, std::optional<QString>) {
            appointmentsOpened.push_back(id);
            return ready();
        };
        vm = std::make_unique<NotificationsViewModel>(*centre, *history, std::move(ports), nullptr);
    }

    // Writes a small QML frame to the temporary directory and loads it with the view model as its
    // required property. False means that the file could not be opened or the harness did not load
    // it, so tests assert on the result before they look for items.
    bool load() {
        const QString path = dir.path() + "/BellFrame.qml";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // The toasts and the drawer come after the top bar and fill the window, so they are drawn
        // over the bell when they show.
        file.write(R"(import QtQuick
import Glimmerpad
Rectangle {
    id: frame
    required property NotificationsViewModel vm
    color: Theme.pageBackground
    Rectangle {
        width: parent.width
        height: Ui.h(72)
        color: Theme.pageBackground
        NotificationBell { anchors.right: parent.right; anchors.rightMargin: Ui.w(24); anchors.verticalCenter: parent.verticalCenter; vm: frame.vm }
    }
    NotificationToastHost { anchors.fill: parent; vm: frame.vm }
    NotificationDrawer { anchors.fill: parent; vm: frame.vm }
}
)");
        // Closing flushes the buffered text; the engine could otherwise read an incomplete file.
        file.close();
        return harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(vm.get())}});
    }
    // Moves the manual clock on by one poll period, so the centre reads the unread notices again
    // without the test waiting in real time.
    void poll() { timers.advance(NotificationCenter::kPollPeriod); }
    // Finds visible items only. A null result therefore means hidden as well as absent, which is
    // what the tests check after something has left.
    QQuickItem* item(const QString& name) { return findVisibleItem(harness.view().contentItem(), name); }
    // The drawer has slid in all the way.
    bool drawerIn() {
        QQuickItem* panel = harness.findItem(QStringLiteral("notificationDrawerPanel"));
        // 1280 is the width given to the harness above, and the two must agree. A panel 400 wide,
        // for example, has arrived when its x is 880.
        return waitUntil([&] { return panel->isVisible() && panel->x() == 1280 - panel->width(); });
    }
    // No visible badge gives a null string. Qt compares that as equal to an empty one, so the case
    // for 0 unread can expect "".
    QString badge() {
        QQuickItem* b = item(QStringLiteral("notificationBadge"));
        return b ? visibleText(b) : QString();
    }
};

TEST(NotificationBell, TheBadgeReadsTheUnreadCount) {
    BellRig rig;
    ASSERT_TRUE(rig.load());
    EXPECT_EQ(rig.badge(), QString()) << "no badge at 0";
    struct Case {
        int count;
        const char* badge;
    };
    // The order takes one rig from a plain count to the capped form and back to no badge, so the
    // last case also shows that an existing badge disappears.
    for (const Case c : {Case{99, "99"}, Case{150, "99+"}, Case{0, ""}}) {
        // Emptying the list first lets the ids start at 1 again and keeps the count exact. For 0
        // the loop adds nothing and the poll reads an empty list.
        rig.store->notices.clear();
        for (int id = 1; id <= c.count; ++id)
            rig.store->add(id, "booking_request");
        rig.poll();
        ASSERT_TRUE(rig.harness.waitForFrame());
        EXPECT_EQ(rig.badge(), QString::fromLatin1(c.badge)) << c.count;
        if (c.count == 150)
            rig.harness.shotEveryLook(QStringLiteral("notification_bell_badge"));
    }
}

TEST(NotificationBell, FourNewNoticesLeaveThreeToastsAndATapOpensItsTicket) {
    BellRig rig;
    ASSERT_TRUE(rig.load());
    ASSERT_TRUE(rig.harness.waitForFrame()); // the first read: nothing there yet
    // The related ids differ from the notice ids, so the checks after the tap can tell which of
    // the two was passed on.
    rig.store->add(1, "booking_cancelled", 70, "Online Guest \u00b7 Jan 5, 2026 3:07 PM \u00b7 3 guests");
    rig.store->add(2, "merchant_appointment_created", 71, "Chloe Tan \u00b7 Jan 6, 2026 10:00 AM");
    rig.store->add(3, "egift_attention", 31, "An e-gift return failed. Pay it back in cash from the ticket.");
    rig.store->add(4, "unbooked_card_charge", 5, "Card sale of $40.00 is not on any bill. Review it under Credit Card.");
    rig.poll();
    // The unread list is read newest first, so notice 1 is the last of the four to be shown. Once
    // its toast is up, the other three have had their turn and the next check needs no wait.
    ASSERT_TRUE(waitUntil([&] { return rig.item(QStringLiteral("notificationToast-1")) != nullptr; }));
    EXPECT_EQ(rig.item(QStringLiteral("notificationToast-4")), nullptr) << "the first shown made room for the fourth";
    QQuickItem* top = rig.item(QStringLiteral("notificationToast-3"));
    QQuickItem* middle = rig.item(QStringLiteral("notificationToast-2"));
    QQuickItem* bottom = rig.item(QStringLiteral("notificationToast-1"));
    ASSERT_TRUE(top && middle && bottom);
    // The toasts stand in the order they were shown, the latest at the bottom: 3, 2, 1 from top to
    // bottom.
    EXPECT_LT(top->y(), middle->y());
    EXPECT_LT(middle->y(), bottom->y());
    // The stored body says "e-gift", so finding "E-Gift" shows that the toast does not simply
    // repeat the stored text.
    EXPECT_TRUE(visibleText(top).contains(QStringLiteral("An E-Gift return failed.")));
    // The pictures below must not catch the toast halfway through fading in.
    EXPECT_TRUE(waitUntil([&] { return top->opacity() == 1.0; }));
    rig.harness.look(QStringLiteral("notification_toasts_en_light"), AppLanguage::English, false);
    rig.harness.look(QStringLiteral("notification_toasts_zh_Hant_light"), AppLanguage::TraditionalChinese, false);
    rig.harness.look(QStringLiteral("notification_toasts_en_dark"), AppLanguage::English, true);
    // Puts the language and theme back to English and light after the dark picture.
    rig.harness.look(QStringLiteral("toasts_reset"), AppLanguage::English, false);

    rig.harness.click(top, QPointF(top->width() / 3, top->height() / 2));
    // The toast's leaving is awaited first; the recorded effects of the tap are read after it.
    ASSERT_TRUE(waitUntil([&] { return rig.item(QStringLiteral("notificationToast-3")) == nullptr; }));
    ASSERT_EQ(rig.went.size(), 1u);
    EXPECT_EQ(rig.went[0].first, QStringLiteral("/tickets"));
    // 31 is the related id of notice 3, the value the tickets page is opened with.
    EXPECT_EQ(rig.went[0].second.toLongLong(), 31);
    EXPECT_EQ(rig.store->markedRead, std::vector<std::int64_t>{3});
    // Four unread less the one tapped. No poll has run since the tap, so the count fell without a
    // new fetch.
    EXPECT_EQ(rig.badge(), QStringLiteral("3"));
}

// A swipe up sends a toast away at once, unread and without opening anything; a shorter drag
// springs back and leaves it up; its close button sends it away after its leave animation.
TEST(NotificationBell, ASwipeUpOrTheCloseButtonSendsAToastAwayUnread) {
    BellRig rig;
    ASSERT_TRUE(rig.load());
    ASSERT_TRUE(rig.harness.waitForFrame());
    rig.store->add(1, "merchant_appointment_created", 71, "Chloe Tan \u00b7 Jan 6, 2026 10:00 AM");
    rig.store->add(2, "egift_attention", 31, "An e-gift return failed. Pay it back in cash from the ticket.");
    rig.poll();
    ASSERT_TRUE(waitUntil([&] { return rig.item(QStringLiteral("notificationToast-2")) != nullptr; }));
    QQuickItem* toast = rig.item(QStringLiteral("notificationToast-2"));
    // The drags start from the toast's position on the screen, so it has to be fully shown before
    // they are measured.
    ASSERT_TRUE(waitUntil([&] { return toast->opacity() == 1.0; }));
    QQuickWindow* window = &rig.harness.view();
    // Presses inside the item and moves up in four equal steps, so a drag of 40 passes through 10,
    // 20, 30 and 40 before the release. The start point is worked out once, so the toast moving
    // under the pointer does not bend the path.
    const auto drag = [window](QQuickItem* item, qreal up) {
        const QPoint from = item->mapToScene(QPointF(item->width() / 3, item->height() / 2)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(window, from - QPoint(0, int(up * step / 4)));
        QTest::mouseRelease(window, Qt::LeftButton, {}, from - QPoint(0, int(up)));
    };

    // A fifth of the height is too short to dismiss and six tenths, used below, is enough. For a
    // toast 80 high that is 16 against 48.
    drag(toast, toast->height() / 5);
    ASSERT_TRUE(rig.harness.waitForFrame());
    EXPECT_TRUE(rig.item(QStringLiteral("notificationToast-2"))) << "a short drag leaves it up";
    EXPECT_EQ(toast->property("dragOffset").toReal(), 0.0) << "and springs back";

    drag(toast, toast->height() * 0.6);
    ASSERT_TRUE(waitUntil([&] { return rig.item(QStringLiteral("notificationToast-2")) == nullptr; }));
    // The swipe also presses and releases on the toast, so these two checks show that it is not
    // taken for a tap.
    EXPECT_TRUE(rig.went.empty()) << "a swipe opens nothing";
    EXPECT_TRUE(rig.store->markedRead.empty()) << "a swipe marks nothing read";

    QQuickItem* other = rig.item(QStringLiteral("notificationToast-1"));
    ASSERT_TRUE(other);
    // Searched inside this toast, because the name belongs to the button and not to one particular
    // notice.
    QQuickItem* close = findVisibleItem(other, QStringLiteral("notificationToastClose"));
    ASSERT_TRUE(close);
    rig.harness.click(close);
    // Read straight after the click, while the toast still exists; the wait that follows covers
    // its removal.
    EXPECT_TRUE(other->property("leaving").toBool()) << "it leaves with its animation";
    ASSERT_TRUE(waitUntil([&] { return rig.item(QStringLiteral("notificationToast-1")) == nullptr; }));
    EXPECT_TRUE(rig.went.empty());
    EXPECT_TRUE(rig.store->markedRead.empty());
    EXPECT_EQ(rig.badge(), QStringLiteral("2")) << "both stay unread";
}

TEST(NotificationBell, TheDrawerPagesTheHistoryAndATapOpensItsTarget) {
    BellRig rig;
    ASSERT_TRUE(rig.load());
    // Set before the bell is clicked, because opening the drawer is what asks for the first page.
    rig.store->failPages = true;
    rig.harness.click(rig.item(QStringLiteral("notificationBell")));
    ASSERT_TRUE(waitUntil([&] { return rig.vm->historyFailed(); }));
    ASSERT_TRUE(rig.drawerIn());
    EXPECT_TRUE(visibleText(rig.item(QStringLiteral("notificationDrawerPanel"))).contains("Couldn't load notifications"));
    rig.harness.look(QStringLiteral("notification_drawer_failed_en_light"), AppLanguage::English, false);
    rig.harness.click(rig.item(QStringLiteral("notificationDrawerClose")));
    // The drawer must be closed before the bell is clicked again, so that the click opens it and
    // starts a fresh read.
    ASSERT_TRUE(waitUntil([&] { return !rig.vm->drawerOpen(); }));

    rig.store->failPages = false;
    rig.harness.click(rig.item(QStringLiteral("notificationBell")));
    // The store holds no notices yet, so this read succeeds with an empty page and the drawer
    // shows its empty text in place of the failure.
    ASSERT_TRUE(waitUntil([&] { return !rig.vm->historyLoading(); }));
    ASSERT_TRUE(rig.drawerIn());
    EXPECT_TRUE(visibleText(rig.item(QStringLiteral("notificationDrawerPanel"))).contains("No notifications yet"));
    rig.harness.look(QStringLiteral("notification_drawer_empty_zh_Hant_light"), AppLanguage::TraditionalChinese, false);
    rig.harness.look(QStringLiteral("drawer_reset"), AppLanguage::English, false);
    QQuickItem* barrier = rig.item(QStringLiteral("notificationDrawerBarrier"));
    ASSERT_TRUE(barrier);
    // The panel rests against the right edge, so a point near the left edge lands on the barrier.
    rig.harness.click(barrier, QPointF(100, 400));
    ASSERT_TRUE(waitUntil([&] { return !rig.vm->drawerOpen(); }));

    // Related ids run from 91 to 102. Only notice 12 is an appointment cancellation, which makes
    // it the one whose tap is followed at the end.
    for (int id = 1; id <= 12; ++id)
        rig.store->add(id, id == 12 ? "customer_appointment_cancelled" : "booking_request", 90 + id,
                       "Online Guest \u00b7 Jan 5, 2026 3:07 PM \u00b7 2 guests");
    rig.store->notices.back().isRead = true; // the oldest was read
    rig.harness.click(rig.item(QStringLiteral("notificationBell")));
    // The first page holds ids 12 to 3. Notices 2 and 1 are left for the second, so more is on
    // offer.
    ASSERT_TRUE(waitUntil([&] { return rig.vm->history().size() == 10; }));
    EXPECT_TRUE(rig.vm->historyHasMore());
    ASSERT_TRUE(waitUntil([&] { return rig.item(QStringLiteral("notificationRow-12")) != nullptr; }));
    EXPECT_TRUE(findVisibleItem(rig.item(QStringLiteral("notificationRow-12")), QStringLiteral("notification_unread_dot")));
    ASSERT_TRUE(rig.drawerIn());
    rig.harness.shotEveryLook(QStringLiteral("notification_drawer_loaded"));

    // The list's end, under its last row: "Load more", "Retry" after a failed page, nothing after the last.
    QQuickItem* list = rig.item(QStringLiteral("notificationDrawerList"));
    ASSERT_TRUE(list);
    // Scrolls to the end, lets a frame pass so the list can lay out what is there, and looks the
    // button up afresh. Null means nothing is offered. It is called again after each change
    // instead of keeping an old pointer, which the list may have replaced.
    const auto loadMoreAtTheEnd = [&]() -> QQuickItem* {
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        rig.harness.waitForFrame();
        return findVisibleItem(list, QStringLiteral("notificationLoadMore"));
    };
    QQuickItem* more = loadMoreAtTheEnd();
    ASSERT_TRUE(more) << "more pages are offered at the list's end";
    EXPECT_EQ(visibleText(more), QStringLiteral("Load more"));
    rig.harness.look(QStringLiteral("notification_drawer_load_more_en_light"), AppLanguage::English, false);
    // The language and theme are switched before the lookup, so the text check sees the new
    // language; the picture then uses the same look.
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    rig.harness.theme().setDark(true);
    more = loadMoreAtTheEnd();
    ASSERT_TRUE(more);
    EXPECT_EQ(visibleText(more), QString::fromUtf8("加载更多"));
    rig.harness.look(QStringLiteral("notification_drawer_load_more_zh_Hans_dark"), AppLanguage::SimplifiedChinese, true);
    // The later checks compare English text, so the language is restored before them.
    setActiveLanguage(AppLanguage::English);
    rig.harness.theme().setDark(false);
    more = loadMoreAtTheEnd();
    ASSERT_TRUE(more);
    // The button is already on screen; setting the flag now makes only the next page fail, with
    // the first one kept.
    rig.store->failPages = true;
    rig.harness.click(more);
    ASSERT_TRUE(waitUntil([&] { return rig.vm->historyFailed(); }));
    // The retry button has the same item name as "Load more", so only its text tells the two
    // states apart.
    more = loadMoreAtTheEnd();
    ASSERT_TRUE(more);
    EXPECT_EQ(visibleText(more), QStringLiteral("Retry"));
    EXPECT_EQ(rig.vm->history().size(), 10) << "the rows shown stay";
    rig.store->failPages = false;
    rig.harness.click(more);
    // The retry continues after id 3 and brings 2 and 1, which makes 10 + 2 = 12 rows. Both
    // conditions are awaited so that the end of the list is checked in its final state.
    ASSERT_TRUE(waitUntil([&] { return rig.vm->history().size() == 12 && !rig.vm->historyHasMore(); }));
    EXPECT_EQ(loadMoreAtTheEnd(), nullptr) << "nothing more after the last page";
    // Row 12 is the first row and lies far from the end. It has to be scrolled back into view
    // before it can be found and clicked.
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    rig.harness.waitForFrame();

    rig.harness.click(rig.item(QStringLiteral("notificationRow-12")));
    ASSERT_TRUE(waitUntil([&] { return !rig.vm->drawerOpen(); }));
    // 102 is 90 + 12, the related id. This kind of notice goes through the appointment port and
    // not through a page location.
    EXPECT_EQ(rig.appointmentsOpened, std::vector<std::int64_t>{102});
    EXPECT_EQ(rig.store->markedRead, std::vector<std::int64_t>{12});
    // The front row is notice 12. Its flag changed in the rows already loaded.
    EXPECT_TRUE(rig.vm->history().front().toMap().value(QStringLiteral("read")).toBool()) << "read at once, no reload";
}

} // namespace
} // namespace glimmerpad::test
