// The category form over the demonstration store: the name is checked in the dialog, every write
// runs guarded, a refused type change shows its words with the dialog still open and the category
// unchanged, and the dialog closes only once the primary took the values.

#include "../data/catalogue_fixture.h"
#include "features/settings/presentation/category_form_view_model.h"
#include "features/settings/presentation/category_writes.h"
#include "qml_harness.h"
#include "menu_desk.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QPointer>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace glimmerpad;
using settings::CategoryFormValues;
using settings::CategoryFormViewModel;
using settings::CategoryType;

namespace {

// Stands in for a write that the primary accepted: it finishes at once with true, the answer on
// which the dialog closes.
QCoro::Task<bool> formTaken() {
    co_return true;
}

// Searches depth first through the visual children and returns the first match. A hidden item ends
// the search of its whole branch, so null means that nothing of that name can be seen.
QQuickItem* formVisibleItem(QQuickItem* item, const QString& name) {
    if (!item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = formVisibleItem(child, name))
            return found;
    return nullptr;
}

// A signed-in desk with a real store, a window for the dialog and a toast. Several lambdas hold
// its address, so it must stay where it was built.
struct CategoryDesk {
    test::ScreenRig rig;
    test::QmlHarness harness{QSize(900, 640)};
    QPointer<QQuickItem> overlay;
    // The overlay is still null when this is built. The lambda reads it at each call, so it finds
    // the root that the constructor body sets later, and null again if that item is destroyed.
    KitDialogs kit{[this] { return overlay.data(); }};
    AppToast toast{nullptr};
    int catalogueAnnounced = 0;

    // The blank page has to load first, since the overlay is its root item.
    CategoryDesk() {
        EXPECT_TRUE(harness.loadBlank());
        overlay = harness.root();
        toast.attachHost();
        test::signInAsMenuManager(rig);
        // Counts announcements on the catalogue domain, which lets a test tell a write that took
        // effect from one that was refused.
        rig.bus.subscribe(QStringLiteral("test/catalogue"), {models::DataDomain::catalogue}, &harness.view(),
                          [this] { ++catalogueAnnounced; });
    }
    // The rig's services with the dialogs and toast replaced by the desk's own. They are plain
    // pointers to members, so the result must not outlive the desk.
    ScreenServices services() {
        ScreenServices s = rig.services();
        s.dialogs = &kit;
        s.toast = &toast;
        s.timers = {};
        return s;
    }
    // Fills id, name and type from the store, where the type comparison yields 1 for a product and
    // 0 otherwise. The second name stays unset, and the name passed in must exist in the store.
    settings::CategoryDto category(const char* name) {
        settings::CategoryDto c;
        c.id = rig.count("SELECT id FROM categories WHERE name = ?", {std::string(name)});
        c.name = QString::fromUtf8(name);
        c.type = rig.count("SELECT type = 'product' FROM categories WHERE name = ?", {std::string(name)}) ? CategoryType::product
                                                                                                              : CategoryType::service;
        return c;
    }
    // Binds the kind and id now and leaves the values to the form, which supplies them on each
    // save. The services are copied into the closure, but the pointers in them still lead to the
    // desk.
    CategoryFormViewModel::Write write(settings::CategoryWrite kind, std::int64_t id) {
        const ScreenServices s = services();
        return [s, kind, id](CategoryFormValues values) {
            return settings::runCategoryWrite(s, kind, id, std::move(values), {});
        };
    }
    QQuickItem* item(const char* name) { return formVisibleItem(harness.view().contentItem(), QString::fromLatin1(name)); }
    // The Save button stands for the dialog: while it is visible, the dialog counts as open.
    bool showing() { return item("categoryFormSave") != nullptr; }
    void type(const char* field, const QString& text) {
        QQuickItem* input = nullptr;
        for (QObject* o : item(field)->findChildren<QObject*>())
            if (o->objectName() == u"glassFieldInput")
                input = qobject_cast<QQuickItem*>(o);
        ASSERT_NE(input, nullptr);
        // Setting the property from code does not emit `textEdited`, which Qt keeps for user
        // input. It is invoked by hand so that the form's handler runs as it would for typing.
        input->setProperty("text", text);
        QMetaObject::invokeMethod(input, "textEdited");
    }
};

} // namespace

TEST(CategoryFormDialog, ChecksTheNameAndHandsBackTrimmedValues) {
    CategoryDesk d;
    std::optional<CategoryFormValues> handed;
    // No category means a new one, with its type preset to product. The write only records what it
    // is handed, so this test checks the form and not the store.
    CategoryFormViewModel vm(std::nullopt, CategoryType::product, "", std::string("zh"),
                             [&handed](CategoryFormValues v) {
                                 handed = std::move(v);
                                 return formTaken();
                             });
    EXPECT_EQ(vm.title(), "Add Category");
    EXPECT_EQ(vm.nameLabel(), "Name (en)") << "an empty primary language reads en";
    EXPECT_EQ(vm.nameAltLabel(), "Name (zh) — optional");
    EXPECT_EQ(vm.typeName(), "product") << "the screen's filter presets the type";
    // The dialog works on a view model that lives on this stack, so it must be closed and its task
    // awaited before the test ends.
    auto shown = d.kit.showSettings(QUrl(QStringLiteral("qrc:/Glimmerpad/features/settings/presentation/CategoryFormDialog.qml")),
                                    {{QStringLiteral("vm"), QVariant::fromValue(&vm)}});
    ASSERT_TRUE(test::waitUntil([&] { return d.showing(); }));
    // Three spaces trim to nothing, so the save is refused in the dialog.
    d.type("categoryFormName", QStringLiteral("   "));
    d.harness.click(d.item("categoryFormSave"));
    EXPECT_EQ(vm.errorText(), "Please enter a name");
    EXPECT_TRUE(d.showing());
    d.type("categoryFormName", QStringLiteral("  Retail Plus "));
    EXPECT_TRUE(vm.errorText().isEmpty()) << "typing takes the error away";
    d.type("categoryFormNameAlt", QStringLiteral("   "));
    d.harness.click(d.item("categoryFormSave"));
    ASSERT_TRUE(test::waitUntil([&] { return !d.showing(); }));
    test::waitFor(std::move(shown));
    ASSERT_TRUE(handed.has_value());
    EXPECT_EQ(handed->name, "Retail Plus");
    EXPECT_FALSE(handed->nameAlt.has_value()) << "a second-language name of spaces is none";
    EXPECT_EQ(handed->type, CategoryType::product);

    // Without a second language only the name shows; an edited category keeps its second name.
    settings::CategoryDto nail = d.category("Nail");
    // The form below is given no second language, so it can't show this name. It must still hand
    // it back unchanged, or saving would wipe it.
    nail.nameAlt = QStringLiteral("美甲");
    CategoryFormViewModel edit(nail, std::nullopt, "en", std::nullopt, [&handed](CategoryFormValues v) {
        handed = std::move(v);
        return formTaken();
    });
    EXPECT_EQ(edit.title(), "Nail — Edit");
    EXPECT_FALSE(edit.showNameAlt());
    // Submits without a dialog and passes on the write's own result, true here.
    EXPECT_TRUE(test::waitFor(edit.submit()));
    EXPECT_EQ(handed->nameAlt, QStringLiteral("美甲"));
}

TEST(CategoryFormDialog, ARefusedTypeChangeKeepsTheDialogOpenAndTheCategoryAsItWas) {
    CategoryDesk d;
    const settings::CategoryDto nail = d.category("Nail");
    // Uses the real guarded write, so the refusal comes from the primary and not from a check in
    // the form.
    CategoryFormViewModel vm(nail, std::nullopt, "en", std::string("zh"), d.write(settings::CategoryWrite::update, nail.id));
    auto shown = d.kit.showSettings(QUrl(QStringLiteral("qrc:/Glimmerpad/features/settings/presentation/CategoryFormDialog.qml")),
                                    {{QStringLiteral("vm"), QVariant::fromValue(&vm)}});
    ASSERT_TRUE(test::waitUntil([&] { return d.showing(); }));
    d.harness.click(d.item("categoryFormProduct"));
    d.harness.click(d.item("categoryFormSave"));
    // The write runs asynchronously, so the toast is what tells that the answer has arrived.
    ASSERT_TRUE(test::waitUntil([&] { return !d.toast.message().isEmpty(); }));
    EXPECT_EQ(d.toast.message(), "This category already has items, so its type can't be changed.");
    EXPECT_TRUE(d.showing()) << "the dialog stays for a mended try";
    // Read from the table itself: the form still has product selected, which says nothing about
    // what was stored.
    EXPECT_EQ(d.rig.count("SELECT type = 'service' FROM categories WHERE id = ?", {nail.id}), 1);
    EXPECT_EQ(d.catalogueAnnounced, 0) << "nothing read again after a refusal";

    // Back to service first, otherwise the second save would be refused for the same reason as the
    // first.
    d.harness.click(d.item("categoryFormService"));
    d.type("categoryFormName", QStringLiteral("Nails"));
    // An empty text must reach the store as NULL, which the query below checks, and not as an
    // empty string.
    d.type("categoryFormNameAlt", QString());
    d.harness.click(d.item("categoryFormSave"));
    ASSERT_TRUE(test::waitUntil([&] { return !d.showing(); }));
    test::waitFor(std::move(shown));
    EXPECT_EQ(d.rig.count("SELECT COUNT(*) FROM categories WHERE id = ? AND name = 'Nails' AND name_alt IS NULL", {nail.id}), 1)
        << "an emptied second-language name is cleared";
    // Only asks for more than none, so the test does not depend on how many announcements one
    // write makes.
    EXPECT_GT(d.catalogueAnnounced, 0);
}

// Runs the write without a dialog against a scripted primary that answers 500 to each create.
TEST(CategoryFormDialog, AnyOtherFailureReadsTheGeneralTextInEveryLanguage) {
    auto primary = test::CatalogueScriptedPrimary::make();
    primary->answer("POST /api/categories", 500, R"({"error":"internal"})");
    auto client = primary->client();
    data::DomainBus bus;
    AppToast toast(nullptr);
    toast.attachHost();
    std::vector<obs::ObsEventDraft> events;
    ScreenServices s;
    s.client = [client] { return client; };
    s.bus = &bus;
    s.toast = &toast;
    s.report = [&events](obs::ObsEventDraft e) { events.push_back(std::move(e)); };
    const std::pair<AppLanguage, const char*> cases[] = {{AppLanguage::English, "Something went wrong. Please try again."},
                                                         {AppLanguage::TraditionalChinese, "發生錯誤，請再試一次。"},
                                                         {AppLanguage::SimplifiedChinese, "发生错误，请再试一次。"}};
    // The language is set before the write because the toast is worded when the failure arrives.
    for (const auto& [language, text] : cases) {
        setActiveLanguage(language);
        CategoryFormValues values;
        values.name = QStringLiteral("Spa");
        // False is the answer that keeps a form open. The id is 0 because a create has no category
        // yet.
        EXPECT_FALSE(test::waitFor(settings::runCategoryWrite(s, settings::CategoryWrite::create, 0, values, {})));
        EXPECT_EQ(toast.message(), QString::fromUtf8(text));
    }
    setActiveLanguage(AppLanguage::English);
    // One report for each of the three failed writes; the assert also guards the index on the next
    // line.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].context["reason"], "category_create");
}
