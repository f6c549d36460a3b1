// The menu screen over the demonstration store: the subtitle and the cards, the filters and their
// states, the dialogs it opens, and reorder mode, whose rows move at once and whose order reaches
// the primary one save at a time, the last one shown winning.

#include "app/theme/theme_controller.h"
#include "../data/catalogue_fixture.h"
#include "features/settings/data/catalogue_queries.h"
#include "features/settings/presentation/menu_screen_view_model.h"
#include "held_transport.h"
#include "menu_desk.h"
#include "qml_harness.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace glimmerpad;
using settings::MenuScreenViewModel;

namespace {

// Searches depth first, parent before children, and returns the first match in child order. A
// hidden item ends its whole branch, so a null result means either that no such item exists or
// that it can't be seen; the tests rely on both readings. Opacity plays no part: a fully
// transparent item is still found.
QQuickItem* menuVisibleItem(QQuickItem* item, const QString& name) {
    if (!item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = menuVisibleItem(child, name))
            return found;
    return nullptr;
}

// The menu screen on a window of its own, over the demonstration store, as a manager.
struct MenuDesk {
    // Filled by the wrap callback while the constructor signs in, and shared with the client's
    // transport chain, so a test can hold and release requests of a client that is already
    // connected.
    std::shared_ptr<test::HeldTransport> held;
    // Declared ahead of the queries and the view-model, which keep pointers into it such as the
    // bus, so it is destroyed after them.
    test::ScreenRig rig;
    // The view-model gets this as a raw pointer, so it has to be declared before the view-model in
    // order to outlive it.
    std::unique_ptr<settings::CatalogueQueries> queries;
    AppToast toast{nullptr};
    // Null until the screen is loaded. The dialogs read it through a callback each time they need
    // it, so they can be built before there is a window.
    QPointer<QQuickItem> overlay;
    KitDialogs kit{[this] { return overlay.data(); }};
    // Before the window: the screen goes before its view-model.
    std::unique_ptr<MenuScreenViewModel> vm;
    test::QmlHarness harness{QSize(1180, 820)};
    std::optional<std::string> altLocale = std::string("zh");

    // With load set to false the screen is not opened, which lets a test add categories or change
    // the language and theme first and then call open() itself.
    explicit MenuDesk(bool load = true) {
        test::ScreenRigOptions options;
        // This has to be in place before the sign-in below, which connects the client with these
        // options. Each request of that client then passes through the held transport.
        options.wrap = [this](std::shared_ptr<network::InProcessTransport> inner) {
            held = std::make_shared<test::HeldTransport>(std::move(inner));
            return std::static_pointer_cast<network::HttpTransport>(held);
        };
        test::signInAsMenuManager(rig, options);
        toast.attachHost();
        if (load)
            open();
    }
    // The rig's services with this desk's own dialogs and toast put in, so a test can read the
    // messages the view-model shows.
    ScreenServices services() {
        ScreenServices s = rig.services();
        s.dialogs = &kit;
        s.toast = &toast;
        s.timers = {};
        return s;
    }
    // The order matters: the queries come first because the view-model points at them, then the
    // view-model because the QML needs it as a property, and the overlay last because the root
    // item exists only after loading. The ASSERT macros return from this function alone, not from
    // the test that called it, so tests check the list state again where it matters.
    void open() {
        // A copy taken at this moment: swapping the rig's client after open() would not change the
        // client the queries use.
        const auto client = rig.client;
        queries = std::make_unique<settings::CatalogueQueries>(
            settings::CatalogueQueries::Deps{[client] { return client; }, &rig.bus, {}});
        MenuScreenViewModel::Deps deps;
        deps.services = services();
        deps.queries = queries.get();
        deps.primaryLocale = [] { return std::string("en"); };
        // Read from the member on each call rather than fixed when the screen is opened.
        deps.altLocale = [this] { return altLocale; };
        vm = std::make_unique<MenuScreenViewModel>(std::move(deps));
        ASSERT_TRUE(harness.load("features/settings/presentation/MenuScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
        overlay = harness.root();
        // Any state other than loading ends the wait, a failed read included. The event pass that
        // follows gives the QML a chance to react to the rows before a test looks for cards.
        ASSERT_TRUE(test::waitUntil([&] { return vm->listState() != "loading"; }));
        QCoreApplication::processEvents();
    }
    // The names as the view-model lists them, with filters, order and active language applied. It
    // doesn't look at the cards themselves.
    QStringList names() const {
        QStringList out;
        for (const QVariant& r : vm->rows())
            out << r.toMap()["name"].toString();
        return out;
    }
    // Looks a row up by its displayed name, so the argument must be in the active language. With
    // no match the map is empty and a later lookup gives an invalid value, which fails a
    // comparison instead of crashing.
    QVariantMap row(const QString& name) const {
        for (const QVariant& r : vm->rows())
            if (r.toMap()["name"] == name)
                return r.toMap();
        return {};
    }
    // Reads the order straight from the primary's database, past the client and its queries. Each
    // turn fetches one name, at offset 0, 1, 2 and so on, until no text comes back. The id settles
    // ties between equal sort orders, so the result is stable.
    QStringList storedOrder() {
        QStringList out;
        for (std::int64_t i = 0;; ++i) {
            const auto v = rig.demo().db->selectValue(
                "SELECT name FROM categories WHERE is_active = 1 ORDER BY sort_order, id LIMIT 1 OFFSET ?", {i});
            if (!v || !std::holds_alternative<std::string>(*v))
                break;
            out << QString::fromStdString(std::get<std::string>(*v));
        }
        return out;
    }
    QQuickItem* item(const QString& name) { return menuVisibleItem(harness.view().contentItem(), name); }
    // A missing item and an item without text both give an empty string, so a comparison with an
    // empty string would not prove that the item is there.
    QString text(const QString& name) {
        QQuickItem* i = item(name);
        return i ? i->property("text").toString() : QString();
    }
    // Uses the rig's counting helper to read a single integer, here an id instead of a count. The
    // lookup goes by the stored name column, so it takes the English name even while the screen
    // shows Chinese.
    std::int64_t id(const char* name) {
        return rig.count("SELECT id FROM categories WHERE name = ?", {std::string(name)});
    }
};

} // namespace

TEST(MenuScreen, ShowsEveryCategoryWithItsCountsAndFiltersByTypeTextAndVisibility) {
    MenuDesk d;
    ASSERT_EQ(d.vm->listState(), "rows");
    // The expected numbers are queried rather than written down, so the demonstration data can
    // grow without breaking this test. The two joins below leave out items whose category is
    // disabled.
    const std::int64_t categories = d.rig.count("SELECT COUNT(*) FROM categories WHERE is_active = 1");
    const std::int64_t services = d.rig.count(
        "SELECT COUNT(*) FROM services s JOIN categories c ON c.id = s.category_id WHERE c.is_active = 1");
    const std::int64_t products = d.rig.count(
        "SELECT COUNT(*) FROM products p JOIN categories c ON c.id = p.category_id WHERE c.is_active = 1");
    EXPECT_EQ(d.vm->subtitle(), QString("%1 categories · %2 services · %3 products").arg(categories).arg(services).arg(products));
    EXPECT_EQ(d.names(), d.storedOrder()) << "the primary's order";
    const QVariantMap nail = d.row("Nail");
    EXPECT_EQ(nail["typeLabel"], "Service");
    EXPECT_EQ(nail["countText"], QString("%1 items").arg(d.rig.count(
                                     "SELECT COUNT(*) FROM services WHERE category_id = ?", {d.id("Nail")})));
    EXPECT_EQ(d.text("menuCategoryName_" + QString::number(d.id("Nail"))), "Nail");

    d.harness.click(d.item("menuTypeChip_product"));
    EXPECT_EQ(d.vm->typeFilter(), "product");
    EXPECT_EQ(d.names(), QStringList({"Retail", "Tools"}));
    // The product filter is still on, so this checks both filters together, and also that the
    // spaces around the query are trimmed.
    d.vm->setQuery("  工具 ");
    EXPECT_EQ(d.names(), QStringList({"Tools"})) << "the second-language name is searched too";
    d.vm->setQuery("zzz");
    EXPECT_EQ(d.vm->listState(), "noMatch");
    // One click has to reset both the type and the text, as the next three checks show.
    d.harness.click(d.item("menuClearFilters"));
    EXPECT_EQ(d.vm->typeFilter(), "all");
    EXPECT_EQ(d.vm->query(), "");
    EXPECT_EQ(d.names(), d.storedOrder());

    // Chinese shows the second-language names; a category with one item reads "1 個項目".
    setActiveLanguage(AppLanguage::TraditionalChinese);
    // Checked straight after the switch with no wait, so the rows must follow the active language
    // at once.
    EXPECT_TRUE(d.names().contains("美甲"));
    EXPECT_TRUE(d.vm->subtitle().endsWith(" 項產品"));
    // The wait further down looks for the name Tools. In Chinese that name would be missing from
    // the start, and the wait would pass without proving anything.
    setActiveLanguage(AppLanguage::English);

    // A disabled category leaves the list unless deactivated ones are shown.
    test::waitFor(settings::CategoryRepository([c = d.rig.client] { return c; }).deactivate(d.id("Tools")));
    // The test asks for no reload. The change went through the rig's client, whose interceptor was
    // given the same bus as the queries, and the list has to catch up from there.
    ASSERT_TRUE(test::waitUntil([&] { return !d.names().contains("Tools"); }));
    d.vm->setShowHidden(true);
    const QVariantMap tools = d.row("Tools");
    EXPECT_FALSE(tools["active"].toBool());
    // The row is already in the view-model; this pass lets the QML make its card before the card
    // is looked up.
    QCoreApplication::processEvents();
    EXPECT_TRUE(d.item("menuCategoryHidden_" + QString::number(d.id("Tools"))));
    // The button names the action it offers, so a disabled category shows Enable.
    EXPECT_EQ(d.item("menuCategoryToggle_" + QString::number(d.id("Tools")))->property("tooltip"), "Enable");
    d.vm->setShowHidden(false);
    d.vm->setTypeFilter("product");
    d.vm->setQuery("   ");
    EXPECT_EQ(d.names(), QStringList({"Retail"})) << "a query of spaces is no query";
}

TEST(MenuScreen, ALongMenuShowsItsFirstScreenOfCardsAtOnceAndTheRestJustAfter) {
    // Opened later on purpose: the extra categories must be stored before the screen first builds
    // its list.
    MenuDesk d(false);
    const auto client = d.rig.client;
    // Sixteen more categories exceed the twelve of the first screen by themselves, whatever the
    // demonstration store holds.
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(test::waitFor(settings::CategoryRepository([client] { return client; })
                                      .create(QStringLiteral("Extra %1").arg(i + 1), settings::CategoryType::service)));
    d.open();
    ASSERT_EQ(d.vm->listState(), "rows");
    const QVariantList rows = d.vm->rows();
    ASSERT_GT(rows.size(), 12);
    // Finds a card by the id of the row at that place, and gives null while the card has not been
    // made. The rows were copied once above, so the places stay fixed during the test.
    const auto cardOf = [&](int at) {
        return d.item("menuCategoryCard_" + QString::number(rows.at(at).toMap()["id"].toLongLong()));
    };
    EXPECT_TRUE(cardOf(0) && cardOf(11)) << "the first screen's cards come with the screen";
    // This must be checked before anything else runs the event loop, because the remaining cards
    // are made there. A wait or a frame placed above this line would make it fail.
    EXPECT_FALSE(cardOf(12)) << "the others are not made yet";
    ASSERT_TRUE(test::waitUntil([&] { return cardOf(int(rows.size()) - 1) != nullptr; })) << "the rest follows";
    // The positions compared below are settled by the layout, so a frame has to pass after the
    // last card appears.
    ASSERT_TRUE(d.harness.waitForFrame());
    // In one column, in the list's order, each card knowing its place for a drag.
    for (int at : {11, 12, int(rows.size()) - 1}) {
        // The places tested are the last card of the first batch, the first card of the rest, and
        // the very last card. Comparing each with the card before it covers the seam between the
        // two batches, 11 against 12.
        EXPECT_EQ(cardOf(at)->property("rowIndex").toInt(), at);
        EXPECT_LT(cardOf(at - 1)->y(), cardOf(at)->y());
    }
}

TEST(MenuScreen, DropsFasterThanTheRepliesEndWithTheStoredOrderAsShown) {
    MenuDesk d;
    d.vm->setShowHidden(true);
    // Both filters are set first so that entering reorder mode has something to clear. Places in a
    // filtered list would not match places in the full order.
    d.vm->setQuery("Hair");
    d.harness.click(d.item("menuReorderToggle"));
    ASSERT_TRUE(d.vm->reorderMode());
    EXPECT_EQ(d.vm->query(), "") << "reorder mode lists every active category";
    EXPECT_FALSE(d.vm->showHidden());
    EXPECT_TRUE(d.item("menuReorderHint"));
    EXPECT_FALSE(d.item("menuToolbar"));
    EXPECT_FALSE(d.item("menuAddCategory"));
    // Taken after the filters are cleared, so it is the full list of active categories.
    const QStringList start = d.names();
    ASSERT_GE(start.size(), 4);

    int reorders = 0;
    // Called with each request: it counts the order saves and holds them, while other requests,
    // such as reading the list, go through. It stays in force after a release, so the second save
    // is held as well.
    d.held->hold = [&reorders](const network::ApiRequest& r) {
        const bool reorder = r.method == "PATCH" && r.path == "/api/categories/reorder";
        reorders += reorder ? 1 : 0;
        return reorder;
    };
    // A move takes the row out and puts it back at the target place, just as QStringList::move
    // does, so the expected list can mirror it. With four rows A B C D, the three moves give B C D
    // A, then C B D A, then D C B A.
    d.vm->moveRow(0, start.size() - 1);
    QStringList shown = start;
    shown.move(0, start.size() - 1);
    EXPECT_EQ(d.names(), shown) << "the row moves at once";
    ASSERT_TRUE(test::waitUntil([&] { return d.held->waiting() == 1; }));
    d.vm->moveRow(0, 1);
    shown.move(0, 1);
    d.vm->moveRow(2, 0);
    shown.move(2, 0);
    EXPECT_EQ(d.names(), shown) << "each drop works on the order shown";
    // The first save is still held, so the two later drops must change only the list on screen and
    // wait their turn.
    EXPECT_EQ(reorders, 1) << "one order save in flight";

    d.held->release();
    ASSERT_TRUE(test::waitUntil([&] { return d.held->waiting() == 1; })) << "the latest order follows";
    // Three drops lead to two saves: the order after the second drop is never sent by itself,
    // because the third had replaced it before the first reply came.
    EXPECT_EQ(reorders, 2);
    d.held->release();
    // Waits for the save and for any reading of the list to finish, so the comparisons don't catch
    // a state halfway.
    ASSERT_TRUE(test::waitUntil([&] { return !d.vm->savingOrder() && !d.queries->allCategories().loading(); }));
    EXPECT_EQ(d.storedOrder(), shown);
    EXPECT_EQ(d.names(), shown);
    d.harness.click(d.item("menuReorderToggle"));
    ASSERT_TRUE(test::settle([&] { return !d.queries->allCategories().loading(); }));
    EXPECT_EQ(d.names(), shown) << "the list read again is in the order saved";
}

TEST(MenuScreen, ADraggedCardIsLiftedAndTheCardsItPassesMakeRoomUntilItIsDropped) {
    MenuDesk d;
    d.harness.click(d.item("menuReorderToggle"));
    ASSERT_TRUE(d.vm->reorderMode());
    QCoreApplication::processEvents();
    const QStringList start = d.names();
    ASSERT_GE(start.size(), 4);
    // The ids are looked up by name in the database. The temporary UTF-8 buffer lives until the
    // end of the full expression, long enough for the id helper to make its own string from it.
    QQuickItem* first = d.item("menuCategoryCard_" + QString::number(d.id(start[0].toUtf8().constData())));
    QQuickItem* second = d.item("menuCategoryCard_" + QString::number(d.id(start[1].toUtf8().constData())));
    QQuickItem* third = d.item("menuCategoryCard_" + QString::number(d.id(start[2].toUtf8().constData())));
    QQuickItem* fourth = d.item("menuCategoryCard_" + QString::number(d.id(start[3].toUtf8().constData())));
    QQuickItem* handle = d.item("menuCategoryDrag_" + QString::number(d.id(start[0].toUtf8().constData())));
    ASSERT_TRUE(first && second && third && fourth && handle);
    // Where a card is drawn against its place in the list.
    const auto moved = [](QQuickItem* card) { return card->property("roomShown").toReal(); };
    // The distance from one row to the next, card and gap together, measured before the press
    // while both cards rest in their places.
    const qreal step = second->y() - first->y();
    ASSERT_GT(step, 0);

    QQuickWindow* window = &d.harness.view();
    // The middle of the drag handle in scene coordinates, which the mouse events on the window
    // use.
    const QPoint grab = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, grab);
    // Two rows and a bit down: the first card rides under the finger, lifted; the two it passed
    // move up by one row each, the fourth stays.
    for (int dy = 10; dy <= int(step * 2.2); dy += 10)
        QTest::mouseMove(window, grab + QPoint(0, dy));
    // The loop's last offset, rounded down to a multiple of ten. With a step of 86, 2.2 steps make
    // 189 and the last move is at 180, still more than two full rows.
    const int dragged = int(step * 2.2) / 10 * 10;
    QCoreApplication::processEvents();
    EXPECT_NEAR(first->property("dragOffset").toReal(), dragged, 1.0);
    EXPECT_TRUE(first->property("lifted").toBool());
    EXPECT_GT(test::findVisibleItem(first, QStringLiteral("menuCardLift"))->opacity(), 0.99);
    // Negative means upwards: the passed cards fill the place the lifted one left. The tolerance
    // of one pixel allows for rounding.
    EXPECT_NEAR(moved(second), -step, 1.0);
    EXPECT_NEAR(moved(third), -step, 1.0);
    EXPECT_NEAR(moved(fourth), 0, 1.0);
    d.harness.shot(QStringLiteral("menu_screen_drag_light_en"));
    // Back up to one row below: only the second card keeps out of the way.
    QTest::mouseMove(window, grab + QPoint(0, int(step)));
    QCoreApplication::processEvents();
    // One row down, only the second card has been passed, so the third must have returned to its
    // own place.
    EXPECT_NEAR(moved(second), -step, 1.0);
    EXPECT_NEAR(moved(third), 0, 1.0);

    // The last move and the release share the same point, exactly two rows down, so the drop lands
    // on the third place: A B C D becomes B C A D.
    QTest::mouseMove(window, grab + QPoint(0, int(step * 2)));
    QTest::mouseRelease(window, Qt::LeftButton, {}, grab + QPoint(0, int(step * 2)));
    QCoreApplication::processEvents();
    QStringList shown = start;
    shown.move(0, 2);
    EXPECT_EQ(d.names(), shown) << "dropped two places down";
    ASSERT_TRUE(test::waitUntil([&] { return !d.vm->savingOrder(); }));
    for (int i = 0; i < 4; ++i) {
        // Looked up afresh by id in the new order, as the cards held from before the drop may have
        // been replaced.
        QQuickItem* card = d.item("menuCategoryCard_" + QString::number(d.id(shown[i].toUtf8().constData())));
        ASSERT_TRUE(card);
        EXPECT_FALSE(card->property("lifted").toBool());
        EXPECT_DOUBLE_EQ(moved(card), 0.0) << "no room is left open after the drop: " << i;
    }
}

TEST(MenuScreen, AFailedOrderSaveReadsTheListAgainAndSaysSo) {
    auto primary = test::CatalogueScriptedPrimary::make();
    // The script gives this same list to each read, so a read after the failed save brings back
    // the order from before the move.
    primary->answer("GET /api/categories", 200,
                    R"([{"id":2,"name":"Hair","type":"service","sortOrder":0,"isActive":true,"itemCount":2},)"
                    R"({"id":3,"name":"Nail","type":"service","sortOrder":1,"isActive":true,"itemCount":0},)"
                    R"({"id":4,"name":"Retail","type":"product","sortOrder":2,"isActive":true,"itemCount":1}])");
    primary->answer("PATCH /api/categories/reorder", 500, R"({"error":"internal"})");
    auto client = primary->client();
    data::DomainBus bus;
    settings::CatalogueQueries queries({[client] { return client; }, &bus, {}});
    AppToast toast(nullptr);
    toast.attachHost();
    MenuScreenViewModel::Deps deps;
    deps.services.client = [client] { return client; };
    deps.services.bus = &bus;
    deps.services.toast = &toast;
    deps.queries = &queries;
    MenuScreenViewModel vm(std::move(deps));
    ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == "rows"; }));
    // The subtitle adds up the item counts by type: 2 and 0 for the two service categories, 1 for
    // the product category.
    EXPECT_EQ(vm.subtitle(), "3 categories · 2 services · 1 products");
    EXPECT_EQ(vm.rows()[1].toMap()["countText"], "No items yet");
    vm.toggleReorder();
    // Noted before the move, so the first load is not mistaken for the read that follows the
    // failure.
    const int reads = primary->count("GET /api/categories");
    // On screen this gives Nail, Retail, Hair until the save fails.
    vm.moveRow(0, 2);
    ASSERT_TRUE(test::waitUntil([&] { return !vm.savingOrder() && primary->count("GET /api/categories") > reads; }));
    // The count can rise as soon as the request arrives, so the reply needs a wait of its own.
    ASSERT_TRUE(test::waitUntil([&] { return !queries.allCategories().loading(); }));
    EXPECT_EQ(toast.message(), "Something went wrong. Please try again.");
    QStringList names;
    for (const QVariant& r : vm.rows())
        names << r.toMap()["name"].toString();
    EXPECT_EQ(names, QStringList({"Hair", "Nail", "Retail"})) << "the stored order is shown again";
}

TEST(MenuScreen, ARefusedTypeChangeShowsWhyAndTheCardKeepsItsType) {
    MenuDesk d;
    const QString nail = QString::number(d.id("Nail"));
    d.harness.click(d.item("menuCategoryEdit_" + nail));
    // The form opens some time after the click, and its Save button serves as the sign that it is
    // there.
    ASSERT_TRUE(test::waitUntil([&] { return d.item("categoryFormSave") != nullptr; }));
    EXPECT_EQ(d.text("kitDialogTitle"), "Nail — Edit");
    d.harness.click(d.item("categoryFormProduct"));
    d.harness.click(d.item("categoryFormSave"));
    // The refusal is shown as a toast. This desk has shown none before, so any text at all means
    // the answer has come.
    ASSERT_TRUE(test::waitUntil([&] { return !d.toast.message().isEmpty(); }));
    EXPECT_EQ(d.toast.message(), "This category already has items, so its type can't be changed.");
    EXPECT_TRUE(d.item("categoryFormSave")) << "the dialog stays open";
    d.harness.click(d.item("categoryFormCancel"));
    ASSERT_TRUE(test::waitUntil([&] { return d.item("categoryFormSave") == nullptr; }));
    EXPECT_EQ(d.row("Nail")["typeLabel"], "Service");
    EXPECT_EQ(d.text("menuCategoryType_" + nail), "Service");

    // Creating with the product filter presets the product type.
    d.vm->setTypeFilter("product");
    d.harness.click(d.item("menuAddCategory"));
    ASSERT_TRUE(test::waitUntil([&] { return d.item("categoryFormSave") != nullptr; }));
    // The filter was set through the view-model, and the new form must pick it up without a click
    // on the type.
    EXPECT_TRUE(d.item("categoryFormProduct")->property("selected").toBool());
    d.harness.click(d.item("categoryFormCancel"));
    ASSERT_TRUE(test::waitUntil([&] { return d.item("categoryFormSave") == nullptr; }));
}

TEST(MenuScreen, ShotsInLightAndDarkInEnglishAndChinese) {
    for (const bool dark : {false, true}) {
        for (const auto language : {AppLanguage::English, AppLanguage::TraditionalChinese}) {
            // Opened only after the language and theme are set, so the screen is built with them
            // from the start. A new desk for each look also starts with an empty toast, which the
            // wait for the refusal message depends on.
            MenuDesk d(false);
            setActiveLanguage(language);
            d.harness.theme().setDark(dark);
            d.open();
            const QString name =
                QString("menu_screen_%1_%2").arg(dark ? "dark" : "light", language == AppLanguage::English ? "en" : "zh");
            d.vm->setShowHidden(true);
            QCoreApplication::processEvents();
            d.harness.shot(name);
            d.vm->toggleReorder();
            QCoreApplication::processEvents();
            d.harness.shot(name + "_reorder");
            d.vm->toggleReorder();
            d.harness.click(d.item("menuAddCategory"));
            ASSERT_TRUE(test::waitUntil([&] { return d.item("categoryFormSave") != nullptr; }));
            d.harness.shot(name + "_category_new");
            d.harness.click(d.item("categoryFormCancel"));
            ASSERT_TRUE(test::waitUntil([&] { return d.item("categoryFormSave") == nullptr; }));
            // The id comes from the stored English name, so this finds the card in the Chinese
            // runs too.
            d.harness.click(d.item("menuCategoryEdit_" + QString::number(d.id("Nail"))));
            ASSERT_TRUE(test::waitUntil([&] { return d.item("categoryFormSave") != nullptr; }));
            d.harness.shot(name + "_category_edit");
            d.harness.click(d.item("categoryFormProduct"));
            d.harness.click(d.item("categoryFormSave"));
            ASSERT_TRUE(test::waitUntil([&] { return !d.toast.message().isEmpty(); }));
            d.harness.shot(name + "_category_type_locked");
            d.harness.click(d.item("categoryFormCancel"));
            ASSERT_TRUE(test::waitUntil([&] { return d.item("categoryFormSave") == nullptr; }));
        }
    }
    // The empty and the failed list.
    setActiveLanguage(AppLanguage::English);
    // These states need a primary with no categories or a failing one, which the demonstration
    // store doesn't offer, so a scripted primary takes its place.
    for (const bool dark : {false, true}) {
        for (const auto language : {AppLanguage::English, AppLanguage::TraditionalChinese}) {
            setActiveLanguage(language);
            const QString suffix = QString("%1_%2").arg(dark ? "dark" : "light", language == AppLanguage::English ? "en" : "zh");
            for (const bool failing : {false, true}) {
                auto primary = test::CatalogueScriptedPrimary::make();
                if (failing)
                    primary->answer("GET /api/categories", 500, R"({"error":"internal"})");
                auto client = primary->client();
                data::DomainBus bus;
                settings::CatalogueQueries queries({[client] { return client; }, &bus, {}});
                MenuScreenViewModel::Deps deps;
                deps.services.client = [client] { return client; };
                deps.services.bus = &bus;
                deps.queries = &queries;
                MenuScreenViewModel vm(std::move(deps));
                // Made after the view-model, so the window and its screen are destroyed first.
                test::QmlHarness harness(QSize(1180, 820));
                harness.theme().setDark(dark);
                ASSERT_TRUE(harness.load("features/settings/presentation/MenuScreen.qml", {{"vm", QVariant::fromValue(&vm)}}));
                ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == (failing ? "error" : "empty"); }));
                QCoreApplication::processEvents();
                // The two states use different items: a failed read shows the list's state notice,
                // an empty menu its own panel.
                EXPECT_TRUE(menuVisibleItem(harness.view().contentItem(), failing ? "menuListState" : "menuEmptyState"));
                if (!failing) {
                    EXPECT_EQ(vm.subtitle(), language == AppLanguage::English ? "0 categories · 0 services · 0 products"
                                                                               : "0 個分類 · 0 項服務 · 0 項產品");
                }
                harness.shot(QString("menu_screen_%1_%2").arg(failing ? "error" : "empty", suffix));
            }
        }
    }
    // The active language is shared by the whole process, so it is put back for the tests that run
    // after this one.
    setActiveLanguage(AppLanguage::English);
}
