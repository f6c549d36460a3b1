/*
 * Checks the registry through which a tour finds the screen item a step points at, first on its
 * own and then fed by real QML. The waiting test drives a registry on manual timers, so the
 * eight-second limit passes without real delay, and a small coroutine hands each answer back to
 * the test body. The next test counts listener calls to show which adds and removals are
 * announced. The last one goes through the registry belonging to a QML engine, where an anchor
 * element enters, renames and withdraws its own entry.
 */
#include "manual_timers.h"
#include "qml_harness.h"
#include "shared/ui/tour_registry.h"
#include "wait.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

using namespace glimmerpad;
using namespace std::chrono_literals;
using glimmerpad::test::QmlHarness;

namespace {

// An empty entry alone is ambiguous, since it also stands for a wait that gave up; done tells an
// answer of "not found" from no answer yet.
struct Found {
    std::optional<AnchorEntry> entry;
    bool done = false;
};

// The coroutine holds its own share of the result, so writing to it stays valid whenever the wait
// ends. The entry is stored before done is set, so whoever sees done can read it.
QCoro::Task<> keep(QCoro::Task<std::optional<AnchorEntry>> task, std::shared_ptr<Found> into) {
    into->entry = co_await std::move(task);
    into->done = true;
}

} // namespace

TEST(TourRegistry, AnAnchorIsFoundAtOnceWhenItComesOrNotAtAllAfterEightSeconds) {
    struct Case {
        const char* name;
        std::optional<std::chrono::milliseconds> registeredAt;  // none: registered before the wait
        // Tells apart the two cases that have no registeredAt: there from the start, or never
        // there.
        bool never;
        std::chrono::milliseconds answeredAt;
        bool found;
    };
    const Case cases[] = {
        {"already there", std::nullopt, false, 0ms, true},
        {"registered at 3 s", 3000ms, false, 3000ms, true},
        {"never registered", std::nullopt, true, 8000ms, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ManualTimers timers;
        TourRegistry registry(timers.factory());
        QQuickItem card;
        registry.add({QStringLiteral("tickets.other"), nullptr, {}});
        if (!c.registeredAt && !c.never)
            registry.add({QStringLiteral("tickets.ticket_card"), &card, {}});
        auto found = std::make_shared<Found>();
        auto wait = keep(registry.awaitAnchor(QStringLiteral("tickets.ticket_card")), found);
        ASSERT_TRUE(test::drainEvents());
        if (c.registeredAt) {
            // Stops at 2999 ms and adds a different id: the registry changes, yet the wait must go
            // on. The last millisecond brings the clock to the 3000 ms expected below.
            timers.advance(*c.registeredAt - 1ms);
            registry.add({QStringLiteral("tickets.unrelated"), nullptr, {}});
            ASSERT_TRUE(test::drainEvents());
            EXPECT_FALSE(found->done) << "another anchor is not the one waited for";
            timers.advance(1ms);
            registry.add({QStringLiteral("tickets.ticket_card"), &card, {}});
        } else if (c.never) {
            timers.advance(7999ms);
            ASSERT_TRUE(test::drainEvents());
            EXPECT_FALSE(found->done) << "not before the limit";
            timers.advance(1ms);
        }
        ASSERT_TRUE(test::waitUntil([&] { return found->done; }));
        // The clock moves only by the advances above, so this is the exact moment of the answer: 0
        // for an anchor already there, 8000 (7999 + 1) for one that never comes.
        EXPECT_EQ(timers.now(), c.answeredAt);
        ASSERT_EQ(found->entry.has_value(), c.found);
        if (c.found) {
            EXPECT_EQ(found->entry->id, QStringLiteral("tickets.ticket_card"));
            EXPECT_EQ(found->entry->item, &card);
        }
        EXPECT_EQ(registry.listenerCount(), 0) << "the wait leaves no listener";
        EXPECT_EQ(timers.pending(), 0) << "nor a timer";
    }
}

TEST(TourRegistry, TheLatestRegistrationWinsAndAnyRemovalOfTheIdRemovesIt) {
    TourRegistry registry;
    QQuickItem first, second;
    int changes = 0;
    registry.addListener([&] { ++changes; });
    // A listener that leaves while it is told does not upset the others.
    TourRegistry::ListenerId once = 0;
    int onceCalls = 0;
    // Captured by reference because the id is known only once addListener returns; the first add
    // below is what runs the listener, and by then it is assigned.
    once = registry.addListener([&] {
        ++onceCalls;
        registry.removeListener(once);
    });

    registry.add({QStringLiteral("checkout.cash_button"), &first, {}});
    registry.add({QStringLiteral("checkout.cash_button"), &second, {}});
    ASSERT_TRUE(registry.find(QStringLiteral("checkout.cash_button")));
    EXPECT_EQ(registry.find(QStringLiteral("checkout.cash_button"))->item, &second);
    registry.remove(QStringLiteral("checkout.none"));
    EXPECT_EQ(changes, 2) << "removing an id that is not there changes nothing";
    // One removal is enough after two adds: the first item does not come back. The count goes to
    // 3, from two adds and this removal.
    registry.remove(QStringLiteral("checkout.cash_button"));
    EXPECT_FALSE(registry.find(QStringLiteral("checkout.cash_button")));
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(onceCalls, 1);
    EXPECT_EQ(registry.listenerCount(), 1);
}

TEST(TourRegistry, AScreensAnchorIsKnownToItsEngineWhileItIsOnScreenAndItsTapRuns) {
    QmlHarness harness(QSize(600, 400));
    ASSERT_TRUE(harness.loadBlank());
    QQmlEngine& engine = *harness.view().engine();
    TourRegistry* registry = TourRegistry::of(engine);
    ASSERT_NE(registry, nullptr);

    QQmlComponent component(&engine);
    component.setData(R"(import QtQuick
import Glimmerpad
TourAnchor {
    property int taps: 0
    anchorKey: "tickets.ticket_card"
    tap: function() { taps += 1 }
    Rectangle { width: 120; height: 40 }
})",
                      QUrl(QStringLiteral("qrc:/test/Anchor.qml")));
    // The test owns the anchor: setParentItem below sets only the visual parent, so the reset at
    // the end really destroys it.
    std::unique_ptr<QObject> anchor(component.create());
    ASSERT_TRUE(anchor) << component.errorString().toStdString();
    auto* item = qobject_cast<QQuickItem*>(anchor.get());
    item->setParentItem(harness.root());

    const auto entry = registry->find(QStringLiteral("tickets.ticket_card"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->item, item);
    // The anchor sets no width itself; 120 is that of the rectangle inside it.
    EXPECT_EQ(item->width(), 120);
    ASSERT_TRUE(entry->tap);
    entry->tap();
    EXPECT_EQ(anchor->property("taps").toInt(), 1);

    // A new key on a live anchor must move its entry, leaving nothing under the old id.
    anchor->setProperty("anchorKey", QStringLiteral("tickets.first_row"));
    EXPECT_FALSE(registry->find(QStringLiteral("tickets.ticket_card")));
    EXPECT_TRUE(registry->find(QStringLiteral("tickets.first_row")));

    anchor.reset();
    EXPECT_FALSE(registry->find(QStringLiteral("tickets.first_row"))) << "gone with its screen";
}
