// Deactivating and activating a menu item over the demonstration store: the confirmation's words,
// the refusals staff can act on, the general text with its one report, and the catalogue read again
// only after a write that went through.

#include "../data/catalogue_fixture.h"
#include "features/settings/data/catalogue_repositories.h"
#include "features/settings/presentation/item_activation.h"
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
using settings::MenuItemKind;

namespace {

// An empty coroutine: its task finishes without sending anything, so it stands for a write that
// succeeds at once and needs no store.
QCoro::Task<> activationDone() {
    co_return;
}

// Depth-first search in child order that returns the first visible match. A hidden item cuts off
// its whole subtree, so a dialog that is loaded but not shown is not found.
QQuickItem* activationVisibleItem(QQuickItem* item, const QString& name) {
    if (!item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = activationVisibleItem(child, name))
            return found;
    return nullptr;
}

// The kit's dialogs on a blank window, its toasts, and how often the catalogue was announced.
struct ActivationDesk {
    test::QmlHarness harness;
    // A QPointer turns null when the root item is destroyed, so the kit's getter then yields null
    // instead of a dangling pointer. It is declared before the kit, whose lambda reads it on each
    // call.
    QPointer<QQuickItem> overlay;
    KitDialogs kit{[this] { return overlay.data(); }};
    AppToast toast{nullptr};
    int catalogueAnnounced = 0;

    // Uses EXPECT because gtest's ASSERT macros return from the function and do not compile in a
    // constructor.
    ActivationDesk() {
        EXPECT_TRUE(harness.loadBlank());
        overlay = harness.root();
        toast.attachHost();
    }
    // Works on its own copy: the dialogs and toast become the desk's and the timers are emptied,
    // while the client, bus and report stay those of the caller. A test can therefore check both
    // the desk's toast and the caller's reports.
    ScreenServices over(ScreenServices s) {
        s.dialogs = &kit;
        s.toast = &toast;
        s.timers = {};
        return s;
    }
    // Counts only announcements of the catalogue domain. The tests compare the count with zero, or
    // with a value taken just before the step they examine.
    void watch(data::DomainBus& bus) {
        bus.subscribe(QStringLiteral("test/catalogue"), {models::DataDomain::catalogue}, &harness.view(),
                      [this] { ++catalogueAnnounced; });
    }
    // Gives an empty string for an item that is not on screen as well as for an empty text, so
    // waiting for a non-empty result also waits for the dialog to open.
    QString visibleText(const char* name) {
        QQuickItem* item = activationVisibleItem(harness.view().contentItem(), QString::fromLatin1(name));
        return item ? item->property("text").toString() : QString();
    }
    // Runs the flow and answers its confirmation with the button named.
    void run(QCoro::Task<> flow, const char* button) {
        // The flow has already started when it is handed in, since a QCoro task runs up to its
        // first suspension on creation. The confirm button tells that the dialog is up, also when
        // the cancel button is the one to be clicked.
        ASSERT_TRUE(test::waitUntil(
            [&] { return activationVisibleItem(harness.view().contentItem(), "settingsConfirmConfirm") != nullptr; }));
        harness.click(activationVisibleItem(harness.view().contentItem(), QString::fromLatin1(button)));
        // The flow is awaited only after the click: it cannot end while its question is open, so
        // waiting first would time out.
        test::waitFor(std::move(flow));
    }
};

// The table name is joined into the SQL because a name of a table cannot be bound as a parameter;
// the row's name is bound. The count helper serves here to read a single number, the id.
std::int64_t idOf(test::ScreenRig& rig, const char* table, const char* name) {
    return rig.count(std::string("SELECT id FROM ") + table + " WHERE name = ?", {std::string(name)});
}

} // namespace

TEST(ItemActivation, AsksInTheItemsWordsAndCancellingSendsNothing) {
    test::ScreenRig rig;
    ActivationDesk desk;
    desk.watch(rig.bus);
    bool called = false;
    // The flow is kept in a variable so that the title and message can be read while the dialog is
    // still open; run() then answers it.
    auto flow = settings::confirmAndSetItemActive(
        desk.over(rig.services()), false,
        [&called] {
            called = true;
            return activationDone();
        },
        QStringLiteral("Gel Manicure"), MenuItemKind::service);
    ASSERT_TRUE(test::waitUntil([&] { return !desk.visibleText("settingsConfirmTitle").isEmpty(); }));
    EXPECT_EQ(desk.visibleText("settingsConfirmTitle"), "Disable Service");
    EXPECT_EQ(desk.visibleText("settingsConfirmMessage"),
              "Disable \"Gel Manicure\"?\nIt will no longer appear in the service list.");
    desk.run(std::move(flow), "settingsConfirmCancel");
    // The flag is set only inside the action, so false shows that the write was not even started.
    EXPECT_FALSE(called);
    EXPECT_TRUE(desk.toast.message().isEmpty());
    EXPECT_EQ(desk.catalogueAnnounced, 0);

    // The second half runs the enabling flow in another language, with a product, so that
    // direction, kind and language all differ from the first half.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    auto enable = settings::confirmAndSetItemActive(
        desk.over(rig.services()), true, [] { return activationDone(); }, QStringLiteral("洗髮精"),
        MenuItemKind::product);
    // Waits for the exact title, not for any title: both dialogs use the same object names, and a
    // first dialog still closing would satisfy a looser check.
    ASSERT_TRUE(test::waitUntil([&] { return desk.visibleText("settingsConfirmTitle") == "啟用商品"; }));
    EXPECT_EQ(desk.visibleText("settingsConfirmMessage"), "確定要啟用「洗髮精」？\n啟用後會重新出現在商品清單中。");
    desk.run(std::move(enable), "settingsConfirmConfirm");
    EXPECT_EQ(desk.toast.message(), "品項已啟用");
    // The language is set without reference to any object of this test, so it is put back for the
    // tests that follow.
    setActiveLanguage(AppLanguage::English);
}

TEST(ItemActivation, RefusalsOfThePrimaryReadInTheirOwnWordsAndFileNothing) {
    test::ScreenRig rig;
    test::signInAsMenuManager(rig);
    ActivationDesk desk;
    desk.watch(rig.bus);
    const auto client = rig.client;
    settings::ProductRepository products([client] { return client; });
    settings::ServiceRepository services([client] { return client; });

    // Another active product takes the SKU of a disabled one.
    const std::int64_t shampoo = idOf(rig, "products", "Shampoo 500ml");
    // The order matters: the shampoo is disabled before the copy is created, so the copy can take
    // SH-500 while no active product holds it. Activating the shampoo afterwards is what collides.
    test::waitFor(products.deactivate(shampoo));
    settings::ProductCreate copy;
    copy.name = QStringLiteral("Shampoo Refill");
    // Borrows the shampoo's own category, so the new product points at one that exists.
    copy.categoryId = rig.count("SELECT category_id FROM products WHERE id = ?", {shampoo});
    copy.price = Money::fromCents(2000);
    copy.sku = QStringLiteral("SH-500");
    test::waitFor(products.create(copy));
    // Read after the setup writes, so the comparison below covers the refused activation alone.
    const int before = desk.catalogueAnnounced;
    desk.run(settings::confirmAndSetItemActive(
                 desk.over(rig.services()), true, [&] { return products.activate(shampoo); },
                 QStringLiteral("Shampoo 500ml"), MenuItemKind::product),
             "settingsConfirmConfirm");
    EXPECT_EQ(desk.toast.message(), "Another active product already uses this SKU. Change its SKU or disable it first.");
    // Reads the row straight from the database, so the check does not depend on what the
    // repository or the screen believes.
    EXPECT_EQ(rig.count("SELECT is_active FROM products WHERE id = ?", {shampoo}), 0);
    EXPECT_EQ(desk.catalogueAnnounced, before) << "a refused write reads nothing again";
    EXPECT_TRUE(rig.events.empty());

    // The store's deposit rule names one service only (switched on by someone who may change it).
    const std::int64_t gel = idOf(rig, "services", "Gel Manicure");
    // Clears the mark on every service first, so that after the next request Gel Manicure is the
    // only one marked, which is the condition for the refusal.
    rig.demo().db->execute("UPDATE services SET booking_deposit_required = 0");
    test::waitFor(rig.client->send(network::ApiClient::make("PATCH", "/api/services/" + std::to_string(gel),
                                                            nlohmann::ordered_json{{"bookingDepositRequired", true}})));
    network::ApiRequest depositRule = network::ApiClient::make(
        "PATCH", "/api/store-settings",
        nlohmann::ordered_json{{"bookingDepositEnabled", true},
                               {"bookingDepositMode", "fixed"},
                               {"bookingDepositValue", 2000},
                               {"bookingDepositServicesScope", "selected"}});
    // Changing the deposit rule takes a token with both permissions. It is set on this one
    // request, so the client used by the flow keeps the menu manager's rights.
    depositRule.headers.set(
        "X-Action-Token",
        rig.demo()
            .fx.tokens.mint({Permission::accessSettings, Permission::manageAppointmentModule}, true, 1, std::chrono::hours(1))
            .token);
    // Awaited before the flow starts, so the rule is in force when the deactivation is judged.
    test::waitFor(rig.client->send(std::move(depositRule)));
    desk.run(settings::confirmAndSetItemActive(
                 desk.over(rig.services()), false, [&] { return services.deactivate(gel); },
                 QStringLiteral("Gel Manicure"), MenuItemKind::service),
             "settingsConfirmConfirm");
    EXPECT_EQ(desk.toast.message(), "The store rule is set to Selected services and this is the last one marked. "
                                    "Choose All services in Appointment settings first, or mark another service.");
    EXPECT_EQ(rig.count("SELECT is_active FROM services WHERE id = ?", {gel}), 1);
    EXPECT_TRUE(rig.events.empty());

    // A write that goes through reads the catalogue again, also when the screen has gone.
    bool mounted = true;
    const std::int64_t nailArt = idOf(rig, "services", "Nail Art");
    const int beforeDisable = desk.catalogueAnnounced;
    desk.run(settings::confirmAndSetItemActive(
                 desk.over(rig.services()), false,
                 [&] {
                     // Goes false after the confirmation was answered and before the write is
                     // sent, which is the moment a user might leave the screen with the request
                     // under way.
                     mounted = false;
                     return services.deactivate(nailArt);
                 },
                 QStringLiteral("Nail Art"), MenuItemKind::service, [&] { return mounted; }),
             "settingsConfirmConfirm");
    EXPECT_EQ(rig.count("SELECT is_active FROM services WHERE id = ?", {nailArt}), 0);
    // Asks only for more than before, so the test does not fix how many announcements one write
    // causes.
    EXPECT_GT(desk.catalogueAnnounced, beforeDisable) << "a write that went through reads the catalogue again";
    // The same toast has shown the refusals above and may still hold their text, so the check is
    // that the success words are absent, not that it is empty.
    EXPECT_NE(desk.toast.message(), "Item disabled") << "the screen has gone: no toast";
}

TEST(ItemActivation, ABareNotFoundMeansAnOlderPrimaryOnlyWhenActivatingAService) {
    // One scripted 404 and its expected outcome: the text shown to staff, and whether exactly one
    // report is filed.
    struct Case {
        const char* name;
        MenuItemKind kind;
        bool active;
        std::string body;
        const char* shown;
        bool filed;
    };
    // The first row meets all three conditions: a service, an activation and a plain-text body.
    // Each later row changes one of them, the direction, the body or the kind, and must fall back
    // to the general text with a report.
    const Case cases[] = {
        {"activating a service", MenuItemKind::service, true, "Not Found", "Update the main device first, then try again.", false},
        {"deactivating a service", MenuItemKind::service, false, "Not Found", "Couldn't update the item. Please try again.", true},
        {"a named not-found", MenuItemKind::service, true, R"({"error":"not_found"})", "Couldn't update the item. Please try again.", true},
        {"activating a product", MenuItemKind::product, true, "Not Found", "Couldn't update the item. Please try again.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto primary = test::CatalogueScriptedPrimary::make();
        // The two directions use different methods and paths: activating posts to a sub-path,
        // deactivating deletes the service itself.
        const std::string route = c.active ? "POST /api/services/9/activate" : "DELETE /api/services/9";
        primary->answer(route, 404, c.body);
        // The product route is scripted in each round, though only the last row asks for it.
        primary->answer("PATCH /api/products/9/activate", 404, c.body);
        auto client = primary->client();
        std::vector<obs::ObsEventDraft> events;
        data::DomainBus bus;
        // Built by hand without the demonstration store, so the scripted answer is the only one
        // the flow can get; over() adds the dialogs and toast.
        ScreenServices s;
        s.client = [client] { return client; };
        s.bus = &bus;
        s.report = [&events](obs::ObsEventDraft d) { events.push_back(std::move(d)); };
        ActivationDesk desk;
        desk.watch(bus);
        desk.run(settings::confirmAndSetItemActive(
                     desk.over(s), c.active,
                     [&]() -> QCoro::Task<> {
                         if (c.kind == MenuItemKind::product)
                             return settings::ProductRepository(s.client).activate(9);
                         if (c.active)
                             return settings::ServiceRepository(s.client).activate(9);
                         return settings::ServiceRepository(s.client).deactivate(9);
                     },
                     QStringLiteral("Item"), c.kind),
                 "settingsConfirmConfirm");
        EXPECT_EQ(desk.toast.message(), QString::fromUtf8(c.shown));
        EXPECT_EQ(desk.catalogueAnnounced, 0);
        // An ASSERT, because the block below reads events[0].
        ASSERT_EQ(events.size(), c.filed ? 1u : 0u);
        if (c.filed) {
            EXPECT_EQ(events[0].severity, obs::ObsSeverity::warning);
            EXPECT_EQ(events[0].context["reason"], "menu_item_toggle");
            EXPECT_EQ(events[0].context["screen"], "settings");
            // Compares only the start, as the text after the comma is left open. For the second
            // row it is "menu item disable failed (service, ".
            EXPECT_TRUE(events[0].message.starts_with(std::string("menu item ") + (c.active ? "enable" : "disable") +
                                                      " failed (" + (c.kind == MenuItemKind::service ? "service" : "product") + ", "));
        }
    }
}
