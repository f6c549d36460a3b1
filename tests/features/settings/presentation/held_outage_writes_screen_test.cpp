// The writes held from the outage, over the demonstration store's primary replaying its own write
// buffer: the primary refuses the rows made before its data changed ("mutation_context_changed"),
// the page lists them, applying one makes the sale, discarding one drops it after a confirmation,
// and both wait for the privilege to switch the device's role.

#include "core/database/app_database.h"
#include "core/sync/sync_buffer_service.h"
#include "core/utils/date_time_text.h"
#include "features/settings/presentation/held_outage_writes_view_model.h"
#include "features/staff/presentation/privilege_elevation.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::settings;

namespace held_writes_test {

// Plays the PIN prompt: a grant when the PIN is accepted, no value when it is refused.
QCoro::Task<std::optional<staff::PrivilegeGrant>> elevation(bool granted) {
    if (granted)
        co_return staff::PrivilegeGrant();
    co_return std::nullopt;
}

// Takes its arguments by value, so the coroutine keeps its own copies. The callables are locals of
// the lambda that calls it, and references to them would dangle once that lambda has returned the
// task.
QCoro::Task<> privileged(bool held, staff::PrivilegeElevation elevate, staff::ElevatedAction action) {
    co_await staff::runElevated(held, std::move(elevate), Permission::switchDeviceRole, std::move(action));
}

// A ticket's creation as the device's buffer kept it, with a note long enough for the body's JSON
// text to have `bodyLength` characters.
std::string ticketCreation(std::size_t bodyLength) {
    nlohmann::json body = {{"services", nlohmann::json::array()}};
    // 0 asks for the bare body without a note.
    if (bodyLength > 0) {
        body["notes"] = "";
        // Measured with an empty note already in place, so the key, its quotes and the indentation
        // are counted. The bare text has 35 characters, so a length of 601 takes a note of 566. A
        // non-zero length under 35 would wrap around in the subtraction.
        const std::size_t bare = body.dump(2).size();
        body["notes"] = std::string(bodyLength - bare, 'n');
        EXPECT_EQ(body.dump(2).size(), bodyLength);
    }
    nlohmann::json op = {{"method", "POST"}, {"path", "/api/tickets"}, {"queryParameters", nlohmann::json::object()}};
    // The operation is stored as compact text; the length set above is that of the body indented
    // by two, which is the form the page shows.
    op["body"] = body;
    return op.dump();
}

// A real sync buffer whose client is the store's own primary, so a replay, an apply and a discard
// change the same database the test counts in. Members are destroyed from the last to the first:
// the window, then the view-model, then the buffer it calls, and the rig with the database at the
// end.
struct HeldPage {
    test::ScreenRig rig;
    std::unique_ptr<sync::SyncBufferService> buffer;
    // Before the window, which goes first.
    std::unique_ptr<HeldOutageWritesViewModel> vm;
    test::QmlHarness harness{QSize(1280, 800)};
    KitDialogs dialogs{[this] { return harness.root(); }};
    // Whether the user has the privilege already. Only when this is false does `pinGranted`
    // decide, and `pinAsks` counts how often the PIN was asked for.
    bool held = true;
    bool pinGranted = false;
    int pinAsks = 0;
    // The path of each row the buffer reports as rejected, in the order of the reports.
    std::vector<std::string> discardsFiled;

    HeldPage() {
        harness.toast().attachHost();
        sync::SyncBufferServiceDeps d;
        d.database = rig.demo().db.get();
        d.apiClient = [c = rig.client] { return c; };
        d.pingClients = [c = rig.client](const std::string&) { return c; };
        d.onRowRejected = [this](const network::BufferedRowRejection& r) { discardsFiled.push_back(r.path); };
        // Long enough that no periodic pass runs during a test, so rows move only when the test
        // says so.
        d.tickInterval = std::chrono::hours(1);
        buffer = std::make_unique<sync::SyncBufferService>(std::move(d));
    }
    // In the destructor because a failed ASSERT leaves the test early, and the active language
    // would otherwise leak into the next one.
    ~HeldPage() { setActiveLanguage(AppLanguage::English); }

    db::AppDatabase& store() { return *rig.demo().db; }
    // Writes a row straight into the buffer's table, as if it had been kept earlier, and returns
    // the id by which the page applies or discards it.
    std::int64_t keep(const std::string& operation, std::int64_t createdAt, const std::string& key) {
        auto row = db::SyncBufferCompanion::insert(operation, db::DateTime::fromSecsSinceEpoch(createdAt));
        row.idempotencyKey = key;
        // Not the store's present epoch, which is what lets the primary recognise the row as made
        // before its data changed.
        row.originalEpoch = std::string("epoch-before-the-restore");
        return store().syncBuffer().insert(row);
    }
    std::int64_t tickets() { return rig.count("SELECT COUNT(*) FROM tickets"); }
    // Counts only rows set aside for review, not those still waiting to be sent.
    std::int64_t heldRows() { return rig.count("SELECT COUNT(*) FROM sync_buffer WHERE state = 'held_review'"); }

    // Builds the view-model over the buffer and shows the screen once its list is read. A failed
    // ASSERT in here ends this method only, so the test itself would go on.
    void open() {
        HeldOutageWritesViewModel::Deps d;
        d.services = rig.services();
        d.services.dialogs = &dialogs;
        d.services.toast = &harness.toast();
        // A plain pointer is enough for the lambdas: the buffer is declared before the view-model
        // and so outlives it.
        sync::SyncBufferService* service = buffer.get();
        d.held = [service] { return service->heldForReview(); };
        d.apply = [service](std::int64_t id) { return service->applyHeld(id); };
        d.discard = [service](std::int64_t id) { return service->discardHeld(id); };
        d.withSwitchDeviceRole = [this](std::function<QCoro::Task<>()> action) {
            // Applying and discarding don't use the grant itself, so it is dropped here to fit the
            // action's signature.
            staff::ElevatedAction granted = [action](staff::PrivilegeGrant) { return action(); };
            // Called only when the privilege isn't held; it also checks that the right privilege
            // is asked for.
            staff::PrivilegeElevation elevate = [this](Permission p, QString) {
                EXPECT_EQ(p, Permission::switchDeviceRole);
                ++pinAsks;
                return elevation(pinGranted);
            };
            return privileged(held, elevate, std::move(granted));
        };
        vm = std::make_unique<HeldOutageWritesViewModel>(std::move(d));
        ASSERT_TRUE(harness.load(QStringLiteral("features/settings/presentation/HeldOutageWritesScreen.qml"),
                                 {{"vm", QVariant::fromValue(vm.get())}, {"pageRouter", QVariant::fromValue<QObject*>(nullptr)}}));
        settle();
    }
    void settle() {
        // The query must finish before the frame is awaited, or that frame could still show the
        // list without its tiles.
        ASSERT_TRUE(test::waitUntil([&] { return !vm->heldQuery()->loading(); }));
        ASSERT_TRUE(harness.waitForFrame());
    }
    QQuickItem* shown(const QString& name) { return test::findVisibleItem(harness.view().contentItem(), name); }
    // Collects the visible tiles by walking the item tree, parents before children, and returns
    // them in that order.
    std::vector<QQuickItem*> tiles() {
        std::vector<QQuickItem*> out;
        // A named std::function, because the lambda has to call itself.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->isVisible() && item->objectName() == QLatin1String("heldWriteTile"))
                out.push_back(item);
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(harness.view().contentItem());
        return out;
    }
    QString textOf(QQuickItem* tile, const char* name) {
        QQuickItem* item = test::findVisibleItem(tile, QString::fromLatin1(name));
        // A hidden or missing item gives an empty string, so a comparison with a real text fails
        // instead of crashing.
        return item ? item->property("text").toString() : QString();
    }
};

} // namespace held_writes_test

using namespace held_writes_test;

// Takes two rows through the whole life of a held write: refused on replay, listed, one applied
// and one discarded. After each step the ticket and row counts show what reached the database.
TEST(HeldOutageWritesScreen, ApplyAndDiscardTheWritesThePrimaryRefusedAfterItsDataChanged) {
    HeldPage page;
    const std::int64_t before = page.tickets();
    const std::int64_t first = page.keep(ticketCreation(0), 1'700'000'000, "held-first");
    // Ten minutes after the first, which fixes the order of the tiles, and one character over the
    // 600 the page shows.
    const std::int64_t second = page.keep(ticketCreation(601), 1'700'000'600, "held-second");
    // Both rows are sent to the store's own primary; the refusal makes no ticket and keeps the
    // rows, now in the held state.
    test::waitFor(page.buffer->replayIntoSelf());
    ASSERT_EQ(page.heldRows(), 2) << "the primary refused both as made before its data changed";
    EXPECT_EQ(page.tickets(), before);

    page.open();
    std::vector<QQuickItem*> tiles = page.tiles();
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(page.textOf(tiles[0], "heldWriteTitle"), QStringLiteral("POST /api/tickets"));
    const QDateTime firstAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    // The expected text is built from the same local date and time, so the test holds in any time
    // zone.
    EXPECT_EQ(page.textOf(tiles[0], "heldWriteWhen"),
              dateTimeText(firstAt, DateTimePattern::WeekdayDate, AppLanguage::English) + QLatin1Char(' ')
                  + timeText(firstAt.time(), AppLanguage::English));
    EXPECT_EQ(page.textOf(tiles[0], "heldWriteBody"), QStringLiteral("{\n  \"services\": []\n}"));
    const QString whole = QString::fromStdString(nlohmann::json::parse(ticketCreation(601))["body"].dump(2));
    ASSERT_EQ(whole.size(), 601);
    EXPECT_EQ(page.textOf(tiles[1], "heldWriteBody"), whole.left(600) + QStringLiteral("…"))
        << "600 characters of the body and the ellipsis";
    page.harness.shotEveryScript(QStringLiteral("held_outage_writes"));

    // Without the privilege and with the PIN refused, nothing is sent.
    page.held = false;
    // Run directly instead of by a click, so the refused attempt has surely ended when the counts
    // are read.
    test::waitFor(page.vm->runApply(first));
    EXPECT_EQ(page.pinAsks, 1);
    EXPECT_EQ(page.tickets(), before);
    EXPECT_EQ(page.heldRows(), 2);

    // A manager's PIN applies it in the store's present data: the sale is made and the row goes.
    page.pinGranted = true;
    // Both tiles have such a button, and the first visible one belongs to the older row.
    page.harness.click(page.shown(QStringLiteral("heldWriteApply")));
    ASSERT_TRUE(test::waitUntil([&] { return page.tiles().size() == 1; }));
    // One refused PIN and one accepted: a grant is asked for anew with each action, and a refusal
    // is not remembered.
    EXPECT_EQ(page.pinAsks, 2);
    EXPECT_EQ(page.harness.toast().message(), QStringLiteral("Applied"));
    EXPECT_EQ(page.tickets(), before + 1);
    EXPECT_EQ(page.heldRows(), 1);

    // The one left asks before it is discarded; kept when the question is cancelled.
    page.held = true;
    page.harness.click(page.shown(QStringLiteral("heldWriteDiscard")));
    ASSERT_TRUE(test::waitUntil([&] { return page.shown(QStringLiteral("settingsConfirmConfirm")) != nullptr; }));
    EXPECT_EQ(page.shown(QStringLiteral("settingsConfirmTitle"))->property("text").toString(),
              QStringLiteral("Discard this record?"));
    EXPECT_EQ(page.shown(QStringLiteral("settingsConfirmMessage"))->property("text").toString(),
              QStringLiteral("It will be permanently lost."));
    page.harness.shot(QStringLiteral("held_outage_writes_discard_en_light"));
    page.harness.click(page.shown(QStringLiteral("settingsConfirmCancel")));
    // Waits until the question has closed, so that its answer has been taken before the row is
    // counted.
    ASSERT_TRUE(test::waitUntil([&] { return page.shown(QStringLiteral("settingsConfirmConfirm")) == nullptr; }));
    EXPECT_EQ(page.heldRows(), 1);

    page.harness.click(page.shown(QStringLiteral("heldWriteDiscard")));
    ASSERT_TRUE(test::waitUntil([&] { return page.shown(QStringLiteral("settingsConfirmConfirm")) != nullptr; }));
    page.harness.click(page.shown(QStringLiteral("settingsConfirmConfirm")));
    ASSERT_TRUE(test::waitUntil([&] { return page.shown(QStringLiteral("heldWritesEmpty")) != nullptr; }));
    EXPECT_EQ(page.heldRows(), 0);
    EXPECT_EQ(page.tickets(), before + 1) << "a discarded write makes nothing";
    // Only the confirmed discard is reported. The applied row and the cancelled question add
    // nothing, and the id shows that it was the second row that went.
    EXPECT_EQ(page.discardsFiled, std::vector<std::string>{"held_review:" + std::to_string(second)});
    EXPECT_TRUE(test::visibleText(page.harness.root()).contains(QStringLiteral("Nothing to review")));
    page.harness.shotEveryScript(QStringLiteral("held_outage_writes_empty"));

    // A row no longer held answers "not_found", and the list is read again.
    test::waitFor(page.vm->runApply(first));
    EXPECT_EQ(page.harness.toast().message(), QStringLiteral("Couldn't apply: not_found"));
    setActiveLanguage(AppLanguage::TraditionalChinese);
    // The sentence follows the active language, while the reason code after it stays as the
    // primary or buffer gave it.
    test::waitFor(page.vm->runApply(first));
    EXPECT_EQ(page.harness.toast().message(), QStringLiteral("套用失敗：not_found"));
}

TEST(HeldOutageWritesScreen, ABodyIsShownWholeUpTo600CharactersAndCutAfter) {
    struct Case {
        std::size_t length;
        qsizetype shown;
        bool cut;
    };
    // At 601 the cut text is 600 characters plus the ellipsis, so it is as long as the whole body;
    // only `cut` tells the two apart.
    const Case cases[] = {{30, 30, false}, {600, 600, false}, {601, 601, true}, {2000, 601, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        nlohmann::json body = {{"n", ""}};
        // The size is taken while "n" is still empty: the frame around it has 13 characters, so a
        // length of 30 needs 17 letters.
        body["n"] = std::string(c.length - body.dump(2).size(), 'x');
        const QString text = heldWriteBodyText(body);
        EXPECT_EQ(text.size(), c.shown);
        EXPECT_EQ(text.endsWith(QStringLiteral("…")), c.cut);
        EXPECT_EQ(text.left(20), QString::fromStdString(body.dump(2)).left(20));
    }
    // Counted in characters, never cutting one: a body of 601 characters beyond the 16-bit range.
    nlohmann::json wide = {{"n", ""}};
    const std::size_t bare = QString::fromStdString(wide.dump(2)).toUcs4().size();
    std::string note;
    // Each one is a single character but two UTF-16 units. With the frame's 13, 588 of them make
    // 601 characters in 1189 units, so a cut counted in units would come far too early.
    for (std::size_t i = 0; i < 601 - bare; ++i)
        note += "\U0001F485";
    wide["n"] = note;
    const QList<uint> all = QString::fromStdString(wide.dump(2)).toUcs4();
    ASSERT_EQ(all.size(), 601);
    const QString text = heldWriteBodyText(wide);
    // The first 600 whole characters, so no pair is split before the ellipsis.
    EXPECT_EQ(text, QString::fromUcs4(reinterpret_cast<const char32_t*>(all.constData()), 600) + QStringLiteral("…"));
}

// Covers the two rows that lack something to show: one with no body, made by hand without a
// database, and one whose stored text is not JSON.
TEST(HeldOutageWritesScreen, AWriteWithoutABodyAndAnUnreadableRow) {
    sync::HeldOutageWrite bare;
    bare.id = 4;
    bare.method = "DELETE";
    bare.path = "/api/tickets/9/services/3";
    bare.createdAt = db::DateTime::fromSecsSinceEpoch(1'700'000'000);
    const HeldWriteCard card = heldWriteCard(bare, AppLanguage::SimplifiedChinese);
    EXPECT_EQ(card.title, QStringLiteral("DELETE /api/tickets/9/services/3"));
    EXPECT_TRUE(card.body.isEmpty()) << "no body, no body text";
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    EXPECT_EQ(card.when, dateTimeText(at, DateTimePattern::WeekdayDate, AppLanguage::SimplifiedChinese) + QLatin1Char(' ')
                             + timeText(at.time(), AppLanguage::SimplifiedChinese));

    HeldPage page;
    const std::int64_t broken = page.keep("{not json", 1'700'000'000, "held-broken");
    // Set to held directly, so the case depends on no replay.
    page.store().execute("UPDATE sync_buffer SET state = 'held_review' WHERE id = " + std::to_string(broken));
    page.open();
    const std::vector<QQuickItem*> tiles = page.tiles();
    ASSERT_EQ(tiles.size(), 1u);
    // Method and path can't be read from the broken text, so a question mark stands for each and
    // no body is shown.
    EXPECT_EQ(page.textOf(tiles[0], "heldWriteTitle"), QStringLiteral("? ?"));
    EXPECT_EQ(test::findVisibleItem(tiles[0], QStringLiteral("heldWriteBody")), nullptr);
    // The privilege is held by default, so the click reaches the buffer without a PIN.
    page.harness.click(page.shown(QStringLiteral("heldWriteApply")));
    ASSERT_TRUE(test::waitUntil([&] { return page.harness.toast().message().contains(QStringLiteral("malformed")); }));
    EXPECT_EQ(page.harness.toast().message(), QStringLiteral("Couldn't apply: malformed_buffered_row"));
    EXPECT_EQ(page.tiles().size(), 1u) << "a failed apply leaves the row listed";
}
