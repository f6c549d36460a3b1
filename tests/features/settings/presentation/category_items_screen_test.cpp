// The items of one category: the subtitle with its price range or stock count, the search and the
// stock filter with their states, the category that is not there, and reorder mode over the
// demonstration store, whose rows move at once and whose order reaches the primary one save at a
// time.

#include "features/settings/data/catalogue_dtos.h"
#include "app/theme/theme_controller.h"
#include "../data/catalogue_fixture.h"
#include "features/settings/data/catalogue_queries.h"
#include "features/settings/presentation/category_items_view_model.h"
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

#include <gtest/gtest.h>

using namespace glimmerpad;
using settings::CategoryItemsViewModel;

namespace {

// Walks the tree depth first and returns the first match. A hidden item ends the search of its
// whole subtree, so a null result means either absent or not on show, and the EXPECT_FALSE checks
// below accept both. The item passed in must not be null.
QQuickItem* itemsVisibleItem(QQuickItem* item, const QString& name) {
    if (!item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = itemsVisibleItem(child, name))
            return found;
    return nullptr;
}

// Reads the names in the order the view model lists its rows, so a comparison with the result
// checks order and filtering together.
QStringList rowNames(const CategoryItemsViewModel& vm) {
    QStringList out;
    for (const QVariant& r : vm.rows())
        out << r.toMap()["name"].toString();
    return out;
}

// The list over a scripted primary.
struct ScriptedItems {
    std::shared_ptr<test::CatalogueScriptedPrimary> primary = test::CatalogueScriptedPrimary::make();
    // The queries and the view model are both given this bus's address, so it is declared before
    // them: members are destroyed in reverse order, and the bus must go last of the three.
    data::DomainBus bus;
    std::unique_ptr<settings::CatalogueQueries> queries;
    std::unique_ptr<CategoryItemsViewModel> vm;

    // Scripts just the two categories: 3 for services and 4 for products. A test adds the answer
    // for its services or products before it calls open(), which waits for the list to load. An id
    // that is not in this answer, such as 42, is the category that is not there.
    ScriptedItems() {
        primary->answer("GET /api/categories", 200,
                        R"([{"id":3,"name":"Nail","nameAlt":"美甲","type":"service","sortOrder":0,"isActive":true},)"
                        R"({"id":4,"name":"Retail","type":"product","sortOrder":1,"isActive":true}])");
    }
    // Builds the queries first, as the view model takes a raw pointer to them, then waits for the
    // load. The ASSERT inside ends this function alone; the calling test runs on after a timeout.
    void open(std::int64_t categoryId) {
        // The lambdas below each capture a copy of this local, as they are called after open() has
        // returned.
        auto client = primary->client();
        queries = std::make_unique<settings::CatalogueQueries>(
            settings::CatalogueQueries::Deps{[client] { return client; }, &bus, {}});
        CategoryItemsViewModel::Deps deps;
        deps.services.client = [client] { return client; };
        deps.services.bus = &bus;
        deps.queries = queries.get();
        deps.categoryId = categoryId;
        // With the alternative names said to be in Chinese, the title of category 3 can switch
        // from "Nail" to its nameAlt when the language does.
        deps.altLocale = [] { return std::optional<std::string>("zh"); };
        vm = std::make_unique<CategoryItemsViewModel>(std::move(deps));
        // Body and list have loading states of their own, so both must have left theirs before a
        // test reads rows or subtitle.
        ASSERT_TRUE(test::waitUntil([&] { return vm->body() != "loading" && vm->listState() != "loading"; }));
    }
};

// Ids count up from 10 while sort orders count down from 90, so the answer's order is the reverse
// of the stored order: the first service gets id 10 and order 90, the second id 11 and order 89.
// The list must hold at least one service, because the closing entry starts with a comma.
std::string servicesJson(const std::vector<std::pair<const char*, double>>& services) {
    std::string out = "[";
    int id = 10;
    for (const auto& [name, price] : services) {
        // The text starts as "[", so a length above 1 means an entry is already there and needs a
        // comma after it.
        if (out.size() > 1)
            out += ",";
        // std::to_string writes a double with six decimals, so 12.5 goes out as 12.500000; the
        // short form in the subtitle is therefore the view model's own formatting.
        out += R"({"id":)" + std::to_string(id) + R"(,"name":")" + name + R"(","price":)" + std::to_string(price) +
               R"(,"categoryId":3,"sortOrder":)" + std::to_string(100 - id) + "}";
        ++id;
    }
    // A service of category 7 at 500. If the list let it through, both the row count and the top
    // of the price range would be wrong.
    return out + R"(,{"id":99,"name":"Elsewhere","price":500,"categoryId":7}])";
}

} // namespace

TEST(CategoryItems, TheServiceSubtitleCountsTheServicesAndGivesTheirPriceRange) {
    struct Case {
        std::vector<std::pair<const char*, double>> services;
        const char* subtitle;
    };
    // Equal prices give one amount instead of a range, one service takes the singular, and a price
    // of 0 still counts as the low end. The subtitle drops trailing zeros, so 12.5 shows as $12.5
    // and 12.25 keeps both digits.
    const std::vector<Case> cases = {
        {{{"Gel", 45}, {"Art", 45}}, "2 services · $45"},
        {{{"Gel", 12.5}, {"Art", 80}}, "2 services · $12.5–$80"},
        {{{"Gel", 30}}, "1 service · $30"},
        {{{"Open", 0}, {"Gel", 12.25}, {"Art", 80}}, "3 services · $0–$80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subtitle);
        ScriptedItems s;
        s.primary->answer("GET /api/services", 200, servicesJson(c.services));
        s.open(3);
        ASSERT_EQ(s.vm->body(), "service");
        EXPECT_EQ(s.vm->subtitle(), c.subtitle);
        EXPECT_EQ(s.vm->rows().size(), static_cast<qsizetype>(c.services.size())) << "only the category's services";
    }
    // Chinese, and the services in their stored order.
    ScriptedItems s;
    // Gel is sent first with order 90 and Art second with order 89, so a list that kept the order
    // of the answer would fail the next check.
    s.primary->answer("GET /api/services", 200, servicesJson({{"Gel", 12.5}, {"Art", 80}}));
    s.open(3);
    EXPECT_EQ(rowNames(*s.vm), QStringList({"Art", "Gel"})) << "sorted by their sort order";
    // The texts must follow the language without another open(). The language is set outside the
    // view model and outlives it, so the test puts English back at its end for those that run
    // after it.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(s.vm->subtitle(), "2 項服務 · $12.5–$80");
    EXPECT_EQ(s.vm->title(), "美甲");
    setActiveLanguage(AppLanguage::English);
}

TEST(CategoryItems, ProductsAreFilteredByStockThenBySearchOverNameAndSku) {
    ScriptedItems s;
    // The stocks sit on the edges of the filters: 5 and 6 on either side of low, 0 and -1 both
    // out. The SKU is given, left out and empty in turn, so a missing key and an empty text are
    // both covered.
    s.primary->answer("GET /api/products", 200,
                      R"([{"id":1,"name":"Five","categoryId":4,"price":10,"stock":5,"isActive":true,"sku":"AB-5"},)"
                      R"({"id":2,"name":"Six","categoryId":4,"price":19.99,"stock":6,"isActive":true},)"
                      R"({"id":3,"name":"Zero","categoryId":4,"price":0.5,"stock":0,"isActive":true,"sku":""},)"
                      R"({"id":4,"name":"Minus","categoryId":4,"price":1200,"stock":-1,"isActive":true}])");
    s.open(4);
    ASSERT_EQ(s.vm->body(), "product");
    EXPECT_EQ(s.vm->subtitle(), "4 products · 2 in stock") << "in stock above 0 in the subtitle";
    struct Case {
        const char* filter;
        QStringList names;
    };
    // The inStock filter is narrower than the subtitle's count: Five is in stock there, but the
    // filter files it under low alone. "all" comes last because the checks after the loop index
    // all four rows.
    const Case cases[] = {{"low", {"Five"}}, {"inStock", {"Six"}}, {"out", {"Zero", "Minus"}},
                          {"all", {"Five", "Six", "Zero", "Minus"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        s.vm->setStockFilter(c.filter);
        EXPECT_EQ(rowNames(*s.vm), c.names);
    }
    const QVariantMap five = s.vm->rows()[0].toMap();
    EXPECT_EQ(five["stockText"], "Stock: 5");
    EXPECT_EQ(five["sku"], "AB-5");
    // Row prices are formatted differently from the subtitle's range: cents always take two
    // digits, so 0.5 becomes $0.50, while a whole amount has none and its thousands are grouped.
    EXPECT_EQ(s.vm->rows()[1].toMap()["price"], "$19.99");
    EXPECT_EQ(s.vm->rows()[2].toMap()["price"], "$0.50");
    EXPECT_EQ(s.vm->rows()[2].toMap()["sku"], "") << "an empty SKU shows no chip";
    EXPECT_EQ(s.vm->rows()[3].toMap()["price"], "$1,200");

    // The leading space and the lower case are deliberate: the query is trimmed and matched
    // without regard to case, so " ab-" finds AB-5.
    s.vm->setQuery(" ab-");
    EXPECT_EQ(rowNames(*s.vm), QStringList({"Five"})) << "the SKU is searched";
    // The filter leaves Zero and Minus, and neither matches the query still in place. The result
    // is noMatch, which is a different state from the empty category's.
    s.vm->setStockFilter("out");
    EXPECT_EQ(s.vm->listState(), "noMatch") << "both the filter and the search apply";
    // Switched on before the clearing, so that a clearFilters() that reset it as well would be
    // caught.
    s.vm->setShowHidden(true);
    s.vm->clearFilters();
    EXPECT_EQ(s.vm->stockFilter(), "all");
    EXPECT_EQ(s.vm->query(), "");
    EXPECT_TRUE(s.vm->showHidden()) << "clearing leaves show deactivated as it was";
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(s.vm->subtitle(), "4 项产品 · 2 项有库存");
    EXPECT_EQ(s.vm->rows()[0].toMap()["stockText"], "Stock: 5");
    setActiveLanguage(AppLanguage::English);
}

TEST(CategoryItems, ACategoryThatIsNotActiveIsNotFoundAndAnEmptyOneSaysSo) {
    ScriptedItems gone;
    // No category 42 is in the scripted answer, so the body ends in notFound without any answer
    // for services or products.
    gone.open(42);
    EXPECT_EQ(gone.vm->body(), "notFound");
    test::QmlHarness harness(QSize(1180, 820));
    ASSERT_TRUE(harness.load("features/settings/presentation/CategoryItemsScreen.qml",
                             {{"vm", QVariant::fromValue(gone.vm.get())}}));
    QCoreApplication::processEvents();
    QQuickItem* state = itemsVisibleItem(harness.root(), "itemsScreenState");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->property("shownTitle"), "Load failed: Category not found");
    // Without a category there is nothing to search or add to, so the toolbar and the add button
    // must be off the page along with the list.
    EXPECT_FALSE(itemsVisibleItem(harness.root(), "itemsToolbar"));
    EXPECT_FALSE(itemsVisibleItem(harness.root(), "itemsAdd"));

    ScriptedItems empty;
    // The category's one service is deactivated. The list counts as empty, not as a search without
    // a match, and the subtitle falls back to the bare type with no count or price.
    empty.primary->answer("GET /api/services", 200, R"([{"id":1,"name":"Gel","price":30,"categoryId":3,"isActive":false}])");
    empty.open(3);
    EXPECT_EQ(empty.vm->listState(), "empty");
    EXPECT_EQ(empty.vm->subtitle(), "Service") << "only active services count";
}

namespace {

// The list of the demonstration store's Retail category as a manager sees it, on a window.
struct RetailDesk {
    // Set by the wrap below while the manager signs in, so it can be used once the constructor has
    // run.
    std::shared_ptr<test::HeldTransport> held;
    test::ScreenRig rig;
    std::unique_ptr<settings::CatalogueQueries> queries;
    AppToast toast{nullptr};
    // Stays null until the page is loaded. The dialogs ask for it through the lambda at each use,
    // so they may be built before there is a page, and QPointer turns null again when the window
    // destroys the item.
    QPointer<QQuickItem> overlay;
    KitDialogs kit{[this] { return overlay.data(); }};
    std::unique_ptr<CategoryItemsViewModel> vm;
    // Declared after the view model so that the window is destroyed first and its bindings never
    // outlive the object they read.
    test::QmlHarness harness{QSize(1180, 820)};
    std::int64_t categoryId = 0;

    // Signs in over a transport that can hold requests back, builds the view model over the
    // demonstration store, loads the page and returns once there are rows. The checks are EXPECT
    // because gtest's fatal assertions cannot be used in a constructor.
    explicit RetailDesk(const char* category = "Retail") {
        test::ScreenRigOptions options;
        options.wrap = [this](std::shared_ptr<network::InProcessTransport> inner) {
            held = std::make_shared<test::HeldTransport>(std::move(inner));
            return std::static_pointer_cast<network::HttpTransport>(held);
        };
        test::signInAsMenuManager(rig, options);
        toast.attachHost();
        const auto client = rig.client;
        queries = std::make_unique<settings::CatalogueQueries>(
            settings::CatalogueQueries::Deps{[client] { return client; }, &rig.bus, {}});
        CategoryItemsViewModel::Deps deps;
        deps.services = rig.services();
        deps.services.dialogs = &kit;
        deps.services.toast = &toast;
        deps.services.timers = {};
        deps.queries = queries.get();
        // Reads a single integer, here the id, so the test does not depend on which ids the
        // demonstration data was given.
        categoryId = rig.count("SELECT id FROM categories WHERE name = ?", {std::string(category)});
        deps.categoryId = categoryId;
        deps.altLocale = [] { return std::optional<std::string>("zh"); };
        vm = std::make_unique<CategoryItemsViewModel>(std::move(deps));
        EXPECT_TRUE(harness.load("features/settings/presentation/CategoryItemsScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
        overlay = harness.root();
        EXPECT_TRUE(test::waitUntil([&] { return vm->listState() == "rows"; }));
        QCoreApplication::processEvents();
    }
    // Asks the database itself, past the queries and the view model, so it shows what was really
    // saved. It fetches one name per OFFSET until none comes back; ordering by id after sort_order
    // keeps the order fixed between those reads when two products share a sort order.
    QStringList storedOrder(const std::string& category) {
        QStringList out;
        for (std::int64_t i = 0;; ++i) {
            const auto v = rig.demo().db->selectValue(
                "SELECT p.name FROM products p JOIN categories c ON c.id = p.category_id WHERE c.name = ? AND "
                "p.is_active = 1 ORDER BY p.sort_order, p.id LIMIT 1 OFFSET ?",
                {category, i});
            if (!v || !std::holds_alternative<std::string>(*v))
                break;
            out << QString::fromStdString(std::get<std::string>(*v));
        }
        return out;
    }
    // Searches from the window's content item, which also reaches items that are not under the
    // page's root.
    QQuickItem* item(const QString& name) { return itemsVisibleItem(harness.view().contentItem(), name); }
};

} // namespace

TEST(CategoryItems, DropsFasterThanTheRepliesEndWithTheStoredOrderAsShown) {
    RetailDesk d;
    EXPECT_TRUE(d.item("itemsStockFilter"));
    // The hidden products and the low filter are switched on first so that entering reorder mode
    // has something to undo. An order saved from a partial or mixed list would not be the order of
    // the active products.
    d.vm->setShowHidden(true);
    ASSERT_TRUE(test::waitUntil([&] { return rowNames(*d.vm).contains("Travel Shampoo 100ml"); }));
    d.vm->setStockFilter("low");
    d.harness.click(d.item("itemsReorderToggle"));
    ASSERT_TRUE(d.vm->reorderMode());
    EXPECT_EQ(d.vm->stockFilter(), "all");
    EXPECT_FALSE(d.vm->showHidden());
    EXPECT_TRUE(d.item("itemsReorderHint"));
    EXPECT_FALSE(d.item("itemsAdd"));
    const QStringList start = rowNames(*d.vm);
    EXPECT_EQ(start, d.storedOrder("Retail")) << "every active product, in the stored order";
    ASSERT_GE(start.size(), 3);

    int reorders = 0;
    // Holds back the order saves alone and counts them; other requests pass, so the page can go on
    // loading.
    d.held->hold = [&reorders](const network::ApiRequest& r) {
        const bool reorder = r.method == "PATCH" && r.path == "/api/products/reorder";
        reorders += reorder ? 1 : 0;
        return reorder;
    };
    // The expected order is kept by making the same moves on a plain list. From A, B, C the three
    // moves give B, C, A, then C, B, A, then C, A, B.
    QStringList shown = start;
    d.vm->moveRow(0, 2);
    shown.move(0, 2);
    EXPECT_EQ(rowNames(*d.vm), shown) << "the row moves at once";
    // The first save must be on its way before the next moves, or they could be folded into it and
    // the test would not cover a save in flight.
    ASSERT_TRUE(test::waitUntil([&] { return d.held->waiting() == 1; }));
    d.vm->moveRow(1, 0);
    shown.move(1, 0);
    d.vm->moveRow(2, 1);
    shown.move(2, 1);
    EXPECT_EQ(rowNames(*d.vm), shown);
    EXPECT_EQ(reorders, 1) << "one order save in flight";
    d.held->release();
    ASSERT_TRUE(test::waitUntil([&] { return d.held->waiting() == 1; })) << "the latest order follows";
    d.held->release();
    ASSERT_TRUE(test::waitUntil([&] { return !d.vm->savingOrder(); }));
    ASSERT_TRUE(test::settle([&] { return !d.queries->productsByCategory(QString::number(d.categoryId)).loading(); }));
    // Three moves cost two saves: the first one's own, and one that carries the order left by the
    // other two.
    EXPECT_EQ(reorders, 2);
    EXPECT_EQ(d.storedOrder("Retail"), shown);
    d.harness.click(d.item("itemsReorderToggle"));
    ASSERT_TRUE(test::settle([&] { return rowNames(*d.vm) == shown; }));
}

// Takes three pictures per category, theme and language: the list with deactivated items, reorder
// mode, and a search without a match. A name reads like category_items_retail_reorder_dark_zh.
TEST(CategoryItems, ShotsInLightAndDarkInEnglishAndChinese) {
    for (const bool dark : {false, true}) {
        for (const auto language : {AppLanguage::English, AppLanguage::TraditionalChinese}) {
            setActiveLanguage(language);
            const QString suffix = QString("%1_%2").arg(dark ? "dark" : "light", language == AppLanguage::English ? "en" : "zh");
            for (const char* category : {"Retail", "Nail"}) {
                RetailDesk d(category);
                // Set again after the desk is built, so the pictures do not depend on the language
                // its set-up leaves active.
                setActiveLanguage(language);
                d.harness.theme().setDark(dark);
                d.vm->setShowHidden(true);
                ASSERT_TRUE(test::waitUntil([&] { return d.vm->listState() == "rows"; }));
                QCoreApplication::processEvents();
                d.harness.shot(QString("category_items_%1_%2").arg(QString(category).toLower(), suffix));
                d.vm->toggleReorder();
                QCoreApplication::processEvents();
                d.harness.shot(QString("category_items_%1_reorder_%2").arg(QString(category).toLower(), suffix));
                // Leaves reorder mode before the search, so the last picture shows the ordinary
                // list's state.
                d.vm->toggleReorder();
                d.vm->setQuery("zzz");
                QCoreApplication::processEvents();
                d.harness.shot(QString("category_items_%1_nomatch_%2").arg(QString(category).toLower(), suffix));
            }
        }
    }
    setActiveLanguage(AppLanguage::English);
}
