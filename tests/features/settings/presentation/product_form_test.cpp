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

#include <gtest/gtest.h>

using namespace glimmerpad;
using settings::ProductDto;
using settings::ProductFormViewModel;

namespace {

QQuickItem* productFormItem(QQuickItem* item, const QString& name) {
    if (!item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = productFormItem(child, name))
            return found;
    return nullptr;
}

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
    auto kept = edit.values();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->categoryId, 12) << "a deactivated category stays unless another is chosen";
    edit.setCostPrice("");
    edit.setSku("  ");
    edit.setNameAlt("");
    kept = edit.values();
    EXPECT_EQ(kept->costPrice, std::nullopt) << "an emptied cost price clears it";
    EXPECT_EQ(kept->sku, std::nullopt);
    EXPECT_EQ(kept->nameAlt, std::nullopt);
    edit.setPriceType("open");
    EXPECT_EQ(edit.price(), "") << "an open price empties the field";
    EXPECT_EQ(edit.values()->price.cents(), 0) << "and saves 0 although a price was stored";
    edit.setPriceType("fixed");
    EXPECT_FALSE(edit.values()) << "back to fixed, the price must be typed again";

    ProductDto open = storedProduct();
    open.priceType = "open";
    EXPECT_EQ(ProductFormViewModel(open, 4, services, nullptr, "en", std::nullopt, {}).price(), "");

    struct Case {
        const char* price;
        const char* stock;
        std::optional<std::int64_t> cents; // none: refused
        std::int64_t savedStock;
    };
    const Case cases[] = {{"", "0", std::nullopt, 0}, {".", "0", std::nullopt, 0},   {"5.", "", 500, 0},
                          {".5", "12", 50, 12},     {"12.345", "0", 1234, 0},      {"abc", "0", std::nullopt, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        toast.dismissImmediate();
        ProductFormViewModel add(std::nullopt, 4, services, nullptr, "", std::nullopt, {});
        EXPECT_EQ(add.title(), "Add Product");
        EXPECT_EQ(add.nameLabel(), "Name (en)");
        EXPECT_EQ(add.stock(), "0");
        add.setName(" Conditioner ");
        add.setPrice(c.price);
        add.setStock(c.stock);
        const auto v = add.values();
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

TEST(ProductForm, AProductAddedFromItsListIsStoredAndADuplicateSkuKeepsTheFormOpen) {
    test::ScreenRig rig;
    test::signInAsMenuManager(rig);
    AppToast toast(nullptr);
    toast.attachHost();
    QPointer<QQuickItem> overlay;
    KitDialogs kit([&] { return overlay.data(); });
    const auto client = rig.client;
    settings::CatalogueQueries queries({[client] { return client; }, &rig.bus, {}});
    ScreenServices services = rig.services();
    services.dialogs = &kit;
    services.toast = &toast;
    settings::CategoryItemsViewModel::Deps deps;
    deps.services = services;
    deps.queries = &queries;
    deps.categoryId = rig.count("SELECT id FROM categories WHERE name = 'Retail'");
    deps.openProductForm = [services, q = &queries](settings::CategoryItemsViewModel::ProductFormRequest r, QObject* owner) {
        return settings::showProductFormPage(services, q, "en", std::string("zh"), std::move(r.product), r.categoryId, owner);
    };
    settings::CategoryItemsViewModel vm(std::move(deps));
    // After the view-model: the screen goes first.
    test::QmlHarness harness(QSize(1180, 820));
    ASSERT_TRUE(harness.load("features/settings/presentation/CategoryItemsScreen.qml", {{"vm", QVariant::fromValue(&vm)}}));
    overlay = harness.root();
    ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == "rows"; }));
    const auto item = [&](const QString& name) { return productFormItem(harness.view().contentItem(), name); };

    harness.click(item("itemsAdd"));
    ASSERT_TRUE(test::waitUntil([&] { return item("productFormSave") != nullptr; }));
    auto* form = vm.findChild<ProductFormViewModel*>();
    ASSERT_TRUE(form);
    harness.shot("product_form_new");
    form->setName("Scalp Serum");
    form->setPrice("24.5");
    form->setSku("SH-500"); // the shampoo's
    form->setStock("6");
    harness.click(item("productFormSave"));
    ASSERT_TRUE(test::waitUntil([&] { return !toast.message().isEmpty(); }));
    EXPECT_EQ(toast.message(), "Another active product already uses this SKU. Change its SKU or disable it first.");
    EXPECT_TRUE(item("productFormSave")) << "the form stays open with its values";
    EXPECT_EQ(rig.count("SELECT COUNT(*) FROM products WHERE name = 'Scalp Serum'"), 0);

    const int toasts = toast.serial();
    form->setSku("SS-030");
    harness.click(item("productFormSave"));
    ASSERT_TRUE(test::waitUntil([&] { return item("productFormSave") == nullptr; }));
    EXPECT_EQ(rig.count("SELECT COUNT(*) FROM products WHERE name = 'Scalp Serum' AND sku = 'SS-030' AND stock = 6 "
                        "AND price = 24.5"),
              1);
    ASSERT_TRUE(test::waitUntil([&] {
        for (const QVariant& r : vm.rows())
            if (r.toMap()["name"] == "Scalp Serum")
                return true;
        return false;
    })) << "the list reads again";
    EXPECT_EQ(toast.serial(), toasts) << "a product save shows no toast";
}
