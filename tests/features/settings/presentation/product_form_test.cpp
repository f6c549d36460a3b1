// The product form: what it starts with, what it saves and what it refuses; and over the
// demonstration store, a product added from its category's list, whose duplicate SKU keeps the
// form open with the words for it.

#include "../data/catalogue_fixture.h"
#include "features/settings/data/catalogue_queries.h"
#include "features/settings/presentation/category_items_view_model.h"
#include "features/settings/presentation/product_form_view_model.h"
#include "menu_desk.h"
#include "qml_harness.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace glimmerpad;
using settings::ProductDto;
using settings::ProductFormViewModel;

namespace {

// Depth-first search that returns the first match in child order. Null means that no item of that
// name is on show, and the tests below read it that way: a null productFormSave is their sign that
// the form has closed, and a null unsavedChangesMessage that no question is up.
QQuickItem* productFormItem(QQuickItem* item, const QString& name) {
    // An invisible item ends the search for its whole subtree, so a hidden page's controls are not
    // found even when they carry the wanted name.
    if (!item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = productFormItem(child, name))
            return found;
    return nullptr;
}

// The optional fields are filled so that a test can empty them and see them saved as absent.
// Category 12 differs from the 4 the tests pass as the form's own category, which shows which of
// the two ends up in the saved values.
ProductDto storedProduct() {
    ProductDto p;
    p.id = 7;
    p.name = "Shampoo";
    p.nameAlt = "洗髮精";
    p.categoryId = 12; // a category since deactivated
    p.price = Money::fromCents(2800);
    p.sku = "SH-1";
    p.stock = 4;
    p.costPrice = Money::fromCents(1250);
    p.trackInventory = true;
    return p;
}

} // namespace

TEST(ProductForm, StartsFromTheProductAndSavesWhatTheFieldsHold) {
    AppToast toast(nullptr);
    toast.attachHost();
    ScreenServices services;
    services.toast = &toast;

    ProductFormViewModel edit(storedProduct(), 4, services, nullptr, "en", std::string("zh"), {});
    EXPECT_EQ(edit.title(), "Edit Product");
    EXPECT_EQ(edit.price(), "28.00");
    EXPECT_EQ(edit.costPrice(), "12.50");
    EXPECT_EQ(edit.stock(), "4");
    EXPECT_EQ(edit.nameAltLabel(), "Name (zh) — optional");
    // values() returns an empty optional when it refuses the fields, so the result is asserted
    // before anything is read through it.
    auto kept = edit.values();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->categoryId, 12) << "a deactivated category stays unless another is chosen";
    edit.setCostPrice("");
    // A SKU of nothing but spaces counts as no SKU: it is saved as absent, not as two spaces.
    edit.setSku("  ");
    edit.setNameAlt("");
    kept = edit.values();
    EXPECT_EQ(kept->costPrice, std::nullopt) << "an emptied cost price clears it";
    EXPECT_EQ(kept->sku, std::nullopt);
    EXPECT_EQ(kept->nameAlt, std::nullopt);
    // The switch to an open price throws the typed text away and does not set it aside: 28.00
    // becomes an empty field that saves 0 cents, and the switch back to fixed leaves a required
    // price missing, so values() refuses.
    edit.setPriceType("open");
    EXPECT_EQ(edit.price(), "") << "an open price empties the field";
    EXPECT_EQ(edit.values()->price.cents(), 0) << "and saves 0 although a price was stored";
    edit.setPriceType("fixed");
    EXPECT_FALSE(edit.values()) << "back to fixed, the price must be typed again";

    // A product stored as open starts with an empty price field too, although this one still holds
    // 2800 cents.
    ProductDto open = storedProduct();
    open.priceType = "open";
    EXPECT_EQ(ProductFormViewModel(open, 4, services, nullptr, "en", std::nullopt, {}).price(), "");

    struct Case {
        const char* price;
        const char* stock;
        std::optional<std::int64_t> cents; // none: refused
        std::int64_t savedStock;
    };
    // A price needs at least one digit, so "." and "abc" are refused, while "5." gives 500 cents
    // and ".5" gives 50. A third decimal is dropped, not rounded: "12.345" saves 1234 cents.
    const Case cases[] = {{"", "0", std::nullopt, 0}, {".", "0", std::nullopt, 0},   {"5.", "", 500, 0},
                          {".5", "12", 50, 12},     {"12.345", "0", 1234, 0},      {"abc", "0", std::nullopt, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        // Each case starts with the previous case's toast dismissed, because the refused ones are
        // judged by the toast they raise.
        toast.dismissImmediate();
        // Without a product the form is in its add mode: the title changes, the stock starts at
        // "0" and the category passed here, 4, is the one saved.
        ProductFormViewModel add(std::nullopt, 4, services, nullptr, "", std::nullopt, {});
        EXPECT_EQ(add.title(), "Add Product");
        EXPECT_EQ(add.nameLabel(), "Name (en)");
        EXPECT_EQ(add.stock(), "0");
        add.setName(" Conditioner ");
        add.setPrice(c.price);
        add.setStock(c.stock);
        const auto v = add.values();
        // A refusal is turned into nullopt so that one comparison covers both outcomes: whether
        // the form accepted the price, and to how many cents.
        EXPECT_EQ(v ? std::optional<std::int64_t>(v->price.cents()) : std::nullopt, c.cents);
        if (v) {
            EXPECT_EQ(v->name, "Conditioner");
            EXPECT_EQ(v->stock, c.savedStock);
            EXPECT_EQ(v->categoryId, 4);
        } else {
            EXPECT_EQ(toast.message(), "Please fill in all required fields");
        }
    }
}

namespace {

// The Retail category's list over the demonstration store, whose add button opens the product form.
struct RetailItems {
    test::ScreenRig rig;
    AppToast toast{nullptr};
    // Null until the screen has loaded. The dialogs read it through the lambda at the time they
    // need it, which lets them be built before there is a root item.
    QPointer<QQuickItem> overlay;
    KitDialogs kit{[this] { return overlay.data(); }};
    // Declared before the view-model because that keeps a raw pointer to it; members are destroyed
    // in reverse order, so the queries go after their user.
    std::unique_ptr<settings::CatalogueQueries> queries;
    std::unique_ptr<settings::CategoryItemsViewModel> vm;
    std::unique_ptr<test::QmlHarness> harness;

    RetailItems() {
        // Signing in comes before the client is copied for the queries below, so they hold the
        // client as it is after the sign-in.
        test::signInAsMenuManager(rig);
        toast.attachHost();
        const auto client = rig.client;
        queries = std::make_unique<settings::CatalogueQueries>(
            settings::CatalogueQueries::Deps{[client] { return client; }, &rig.bus, {}});
        ScreenServices services = rig.services();
        services.dialogs = &kit;
        services.toast = &toast;
        settings::CategoryItemsViewModel::Deps deps;
        deps.services = services;
        deps.queries = queries.get();
        // The id is looked up by name, so the test does not depend on the order in which the
        // demonstration store was filled.
        deps.categoryId = rig.count("SELECT id FROM categories WHERE name = 'Retail'");
        // Stands where the app would open the form page. The services are copied into the lambda,
        // with the dialogs and the toast already set; whatever is changed in them later does not
        // reach the form.
        deps.openProductForm = [services, q = queries.get()](settings::CategoryItemsViewModel::ProductFormRequest r,
                                                             QObject* owner) {
            return settings::showProductFormPage(services, q, "en", std::string("zh"), std::move(r.product), r.categoryId,
                                                 owner);
        };
        vm = std::make_unique<settings::CategoryItemsViewModel>(std::move(deps));
        // After the view-model: the screen goes first.
        harness = std::make_unique<test::QmlHarness>(QSize(1180, 820));
        loaded = harness->load("features/settings/presentation/CategoryItemsScreen.qml", {{"vm", QVariant::fromValue(vm.get())}});
        // From here on the dialogs have an item to open over.
        overlay = harness->root();
        // The wait is skipped when the load failed. The outcome is kept in a flag, which each test
        // asserts before it touches the screen.
        loaded = loaded && test::waitUntil([&] { return vm->listState() == "rows"; });
    }
    // The window closes while the view-model, the dialogs and the toast it uses are all still
    // alive.
    ~RetailItems() { harness.reset(); }

    // This default is applied before the constructor's body runs, so it does not overwrite the
    // result stored there.
    bool loaded = false;
    // Searches from the window's content item, not from the loaded root, so that pages and dialogs
    // placed beside the root are found as well.
    QQuickItem* item(const QString& name) const { return productFormItem(harness->view().contentItem(), name); }
    // The add button's form, open, once an earlier one has gone.
    ProductFormViewModel* openNew() {
        // A closed form can leave the screen before its object is deleted. Without this wait
        // findChild below could hand back the old form. Both waits return null on a timeout, so
        // callers assert the result.
        if (!test::waitUntil([&] { return vm->findChildren<ProductFormViewModel*>().isEmpty(); }))
            return nullptr;
        harness->click(item("itemsAdd"));
        if (!test::waitUntil([&] { return item("productFormSave") != nullptr; }))
            return nullptr;
        return vm->findChild<ProductFormViewModel*>();
    }
};

} // namespace

TEST(ProductForm, AProductAddedFromItsListIsStoredAndADuplicateSkuKeepsTheFormOpen) {
    RetailItems items;
    ASSERT_TRUE(items.loaded);
    test::ScreenRig& rig = items.rig;
    AppToast& toast = items.toast;
    test::QmlHarness& harness = *items.harness;
    const auto item = [&](const QString& name) { return items.item(name); };
    auto* form = items.openNew();
    ASSERT_TRUE(form);
    harness.shot("product_form_new");
    form->setName("Scalp Serum");
    form->setPrice("24.5");
    form->setSku("SH-500"); // the shampoo's
    form->setStock("6");
    harness.click(item("productFormSave"));
    // The save finishes later than the click, so the test waits for the toast before it looks at
    // the form and the table.
    ASSERT_TRUE(test::waitUntil([&] { return !toast.message().isEmpty(); }));
    EXPECT_EQ(toast.message(), "Another active product already uses this SKU. Change its SKU or disable it first.");
    EXPECT_TRUE(item("productFormSave")) << "the form stays open with its values";
    EXPECT_EQ(rig.count("SELECT COUNT(*) FROM products WHERE name = 'Scalp Serum'"), 0);

    // The refusal's toast has already been counted here. An unchanged serial at the end shows that
    // the successful save raised none, which the message text alone could not tell.
    const int toasts = toast.serial();
    form->setSku("SS-030");
    harness.click(item("productFormSave"));
    ASSERT_TRUE(test::waitUntil([&] { return item("productFormSave") == nullptr; }));
    // Checks the typed text as stored values: "24.5" became the price 24.5 and "6" the stock 6.
    EXPECT_EQ(rig.count("SELECT COUNT(*) FROM products WHERE name = 'Scalp Serum' AND sku = 'SS-030' AND stock = 6 "
                        "AND price = 24.5"),
              1);
    // The row appears after the form has closed, once the list has been read again, so it is
    // polled for.
    ASSERT_TRUE(test::waitUntil([&] {
        for (const QVariant& r : items.vm->rows())
            if (r.toMap()["name"] == "Scalp Serum")
                return true;
        return false;
    })) << "the list reads again";
    EXPECT_EQ(toast.serial(), toasts) << "a product save shows no toast";
}

TEST(ProductForm, AFormWithChangesAsksBeforeItsBackArrowOrEscapeClosesIt) {
    setActiveLanguage(AppLanguage::English);
    RetailItems items;
    ASSERT_TRUE(items.loaded);
    const auto dialog = [&] { return items.item("unsavedChangesMessage"); };
    // The form's own back arrow, beside its save button.
    const auto back = [&] { return test::findVisibleItem(items.item("productFormSave")->parentItem()->parentItem(), "settingsBack"); };

    // Untouched, the back arrow closes the form at once.
    ASSERT_TRUE(items.openNew());
    // back() reads through the save button to its grandparent, so it may be called only while a
    // form is open.
    items.harness->click(back());
    ASSERT_TRUE(test::waitUntil([&] { return items.item("productFormSave") == nullptr; }));
    EXPECT_EQ(dialog(), nullptr);

    ProductFormViewModel* form = items.openNew();
    ASSERT_TRUE(form);
    form->setName("Curl Cream");
    form->setPrice("18");
    // Makes sure the form counts as changed; otherwise the back arrow would close it at once, as
    // above, and the wait for the dialog would time out.
    ASSERT_TRUE(form->unsaved());

    // The back arrow asks; Stay keeps the form with what was typed.
    items.harness->click(back());
    ASSERT_TRUE(test::waitUntil([&] { return dialog() != nullptr; }));
    items.harness->shot("product_form_unsaved_changes");
    items.harness->click(items.item("unsavedChangesStay"));
    ASSERT_TRUE(test::waitUntil([&] { return dialog() == nullptr; }));
    ASSERT_TRUE(items.item("productFormSave"));
    // Read through the same pointer as before: Stay keeps the form object itself and does not
    // build a new one from a draft.
    EXPECT_EQ(form->name(), "Curl Cream");

    // Escape asks too; Discard closes the form with nothing stored.
    QTest::keyClick(&items.harness->view(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return dialog() != nullptr; }));
    items.harness->click(items.item("unsavedChangesDiscard"));
    ASSERT_TRUE(test::waitUntil([&] { return items.item("productFormSave") == nullptr; }));
    EXPECT_EQ(items.rig.count("SELECT COUNT(*) FROM products WHERE name = 'Curl Cream'"), 0);

    // Save stores the product and closes the form.
    form = items.openNew();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->name(), "") << "a new form, the discarded draft gone";
    form->setName("Curl Cream");
    form->setPrice("18");
    items.harness->click(back());
    ASSERT_TRUE(test::waitUntil([&] { return dialog() != nullptr; }));
    items.harness->click(items.item("unsavedChangesSave"));
    ASSERT_TRUE(test::waitUntil([&] { return items.item("productFormSave") == nullptr; }));
    // One row with the typed price shows that the dialog's Save goes through a real save and does
    // not merely close the form.
    EXPECT_EQ(items.rig.count("SELECT COUNT(*) FROM products WHERE name = 'Curl Cream' AND price = 18"), 1);
}
