// The menu's photo import: the start view over the scan allowance, and over the demonstration
// store's primary with its demonstration cloud three photos scanned (one that is no image), the
// review edited, and the chosen items imported once into the menu and the desk.

#include "../data/catalogue_fixture.h"
#include "core/catalogue/catalog_fixture.h"
#include "core/cloud/cloud_bridge_clients.h"
#include "core/data/changed_domains_interceptor.h"
#include "core/data/domain_bus.h"
#include "core/admin/demo_sales.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "features/cart/data/front_desk_repository.h"
#include "features/sales/presentation/catalogue_panel_view_model.h"
#include "features/settings/data/catalogue_queries.h"
#include "features/settings/presentation/menu_ai_import_view_model.h"
#include "held_transport.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/file_dialogs.h"
#include "qml_warnings.h"
#include "temp_dir.h"
#include "wait.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

using namespace glimmerpad;
using namespace glimmerpad::settings;

namespace {

// Writes the bytes as given, so a test can pair a file ending with content that does not match it.
// The file is closed on return, before anyone reads the path.
QString writeMenuPhoto(test::TempDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.file(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Encodes a plain white picture in memory. The format decides the bytes' real type, whatever name
// the file gets later.
QByteArray encodedMenuPhoto(const char* format, QSize size = QSize(40, 30)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QQuickItem* importItem(test::QmlHarness& h, const QString& name) {
    return test::findVisibleItem(h.view().contentItem(), name);
}

// Scrolls the screen's view so that the item is in the window.
void revealImportItem(QQuickItem* item) {
    // Climbs from the item to the nearest ancestor that scrolls; a null item leaves the loop at
    // once.
    for (QQuickItem* p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        auto* content = p->property("contentItem").value<QQuickItem*>();
        // Both properties are needed to recognise a scrolling view: a Qt Quick control has a
        // contentItem too, but no contentY.
        if (!content || !p->property("contentY").isValid())
            continue;
        const QPointF at = item->mapToItem(content, QPointF(0, 0));
        // Leaves 40 pixels above the item and does not scroll past the top: an item at 300 gives
        // 260, one at 25 gives 0.
        p->setProperty("contentY", std::max(0.0, at.y() - 40));
        return;
    }
}

// Keeps what each request sent: the media type of every scan, the routes asked.
struct RecordingTransport : network::HttpTransport {
    // Must be set before the first request, as send() forwards to it without a check.
    std::shared_ptr<network::HttpTransport> inner;
    std::vector<std::string> routes;
    std::vector<std::string> mediaTypes;
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // The local copy sits in the coroutine's frame and keeps the next transport alive until
        // the reply has come.
        const auto next = inner;
        // Noted before the request is passed on, so a request that fails counts as well.
        routes.push_back(request.method + " " + request.path);
        if (request.path == "/api/menu-scan" && request.body)
            mediaTypes.push_back(request.body->value("mediaType", ""));
        co_return co_await next->send(request);
    }
    // The route must be written exactly as recorded, method, space and path, as in "GET
    // /api/categories".
    int count(const std::string& route) const { return static_cast<int>(std::count(routes.begin(), routes.end(), route)); }
};

} // namespace

TEST(MenuAiImportScreen, TheStartViewShowsTheAllowanceAndAUsedUpOneDisablesBothButtons) {
    // One answer of the status route and what the start view makes of it. An empty quota or
    // failure means that no such text is shown.
    struct Case {
        const char* name;
        int status;
        const char* body;
        const char* quota;
        const char* failure;
        bool enabled;
    };
    // Only a remaining count of 0 disables the buttons. A limit of 100000 counts as unlimited and
    // hides the line, and of the two refusals only the one staff can act on gets a text; both
    // leave the buttons enabled.
    const Case cases[] = {
        {"used up", 200, R"({"used": 3, "remaining": 0, "limit": 3})", "3 / 3 scans used", "", false},
        {"unlimited", 200, R"({"used": 12, "remaining": 99988, "limit": 100000})", "", "", true},
        {"not onboarded", 409, R"({"code": "not_onboarded"})", "",
         "Please finish cloud account setup on the primary device first", true},
        {"refused otherwise", 403, R"({"code": "store_forbidden"})", "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto primary = test::CatalogueScriptedPrimary::make();
        primary->answer("GET /api/menu-scan/status", c.status, c.body);
        AppLocalizations catalogue(nullptr);
        MenuAiImportViewModel::Deps deps;
        // The lambda holds its own share of the scripted primary, so it lives as long as the view
        // model can ask for a client.
        deps.services.client = [p = primary] { return p->client(); };
        deps.services.localizations = &catalogue;
        MenuAiImportViewModel vm(std::move(deps));
        // Created after the view model, so it is destroyed first and the QML never outlives the
        // object it is bound to.
        test::QmlHarness harness(QSize(1180, 820));
        ASSERT_TRUE(harness.load("features/settings/presentation/MenuAiImportScreen.qml", {{"vm", QVariant::fromValue(&vm)}}));
        ASSERT_TRUE(harness.waitForFrame());
        EXPECT_EQ(vm.view(), "start");
        EXPECT_EQ(vm.quotaText(), c.quota);
        EXPECT_EQ(vm.failureText(), c.failure);
        for (const char* button : {"menuImportTakePhoto", "menuImportChoosePhotos"}) {
            QQuickItem* item = importItem(harness, button);
            // Stops here when the button is not found, since the next line dereferences it.
            ASSERT_TRUE(item) << button;
            EXPECT_EQ(item->isEnabled(), c.enabled) << button;
        }
        if (std::string(c.name) == "used up")
            harness.shotEveryScript(QStringLiteral("menu-import-start-used-up"));
    }
}

// "Choose photos" opens the photo picker on a machine set up with its dialog; where the dialog cannot
// load it says so and the screen stays on its start view.
TEST(MenuAiImportScreen, ChoosePhotosOpensThePickerOrSaysWhyItCannot) {
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "set up" : "without the dialog's modules");
        // An optional, so the warning is expected only in the round without the modules. It lives
        // to the end of the round and so covers the loading of the screen as well as the click.
        std::optional<test::ExpectQmlWarning> refusal;
        if (!installed) {
            // Set before the screen is loaded, so that the screen meets the missing module from
            // the start.
            ui::setFileDialogModulesForTesting({QStringLiteral("Glimmerpad.NoSuchDialogModule")});
            refusal.emplace(QStringLiteral("the file dialogs cannot load"));
        }
        auto primary = test::CatalogueScriptedPrimary::make();
        primary->answer("GET /api/menu-scan/status", 200, R"({"used": 1, "remaining": 19, "limit": 20})");
        AppLocalizations catalogue(nullptr);
        MenuAiImportViewModel::Deps deps;
        deps.services.client = [p = primary] { return p->client(); };
        deps.services.localizations = &catalogue;
        MenuAiImportViewModel vm(std::move(deps));
        test::QmlHarness harness(QSize(1180, 820));
        harness.toast().attachHost();
        ASSERT_TRUE(harness.load("features/settings/presentation/MenuAiImportScreen.qml", {{"vm", QVariant::fromValue(&vm)}}));
        ASSERT_TRUE(harness.waitForFrame());
        QQuickItem* choose = importItem(harness, "menuImportChoosePhotos");
        ASSERT_TRUE(choose);
        // Waits until the status has arrived and the button is enabled; a click before that could
        // be ignored and prove nothing.
        ASSERT_TRUE(test::waitUntil([&] { return vm.quotaText() == "1 / 20 scans used" && choose->isEnabled(); }));
        harness.click(choose);
        // Looked up as a plain QObject rather than as a visible item, because it must be found in
        // both rounds, also when it never opens.
        QObject* picker = harness.find(QStringLiteral("menuImportPicker"));
        ASSERT_TRUE(picker);
        if (installed) {
            EXPECT_TRUE(test::waitUntil([&] { return picker->property("visible").toBool(); })) << "the picker opens";
            // Dismisses the picker without a choice, so the view must stay on "start" and no toast
            // may appear.
            QMetaObject::invokeMethod(picker, "reject");
            EXPECT_FALSE(harness.toast().showing());
        } else {
            EXPECT_FALSE(picker->property("visible").toBool());
            EXPECT_EQ(harness.toast().message(), ui::fileDialogUnavailableText());
            EXPECT_EQ(harness.toast().kind(), AppToast::Kind::Error);
        }
        EXPECT_EQ(vm.view(), "start");
        // The override is not tied to this test's objects, so it is emptied again for later rounds
        // and tests.
        ui::setFileDialogModulesForTesting({});
    }
}

TEST(MenuAiImportScreen, ScansPhotosOverTheDemonstrationCloudAndImportsTheChosenItemsOnce) {
    // The recogniser is plugged into the server's cloud bridge, so scans pass through the real
    // route and its allowance without any network.
    test::CatalogServer server([](network::ServerDeps& d) {
        network::CloudBridgeDeps cloud;
        cloud.demoMenuScan = std::make_shared<network::DemoMenuRecognizer>();
        d.cloudBridges = cloud;
    });
    test::TempDir dir;
    {
        // The inner scope closes the file, and so flushes it, before the seeding below reads it.
        QFile config(dir.file(QStringLiteral("first_run.json")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(R"({"defaultStaffPins": ["2468", "1357", "8642", "9753", "3141", "2718"]})");
    }
    // A fixed seed together with the fixed date and time below gives the same demonstration data
    // on each run.
    db::DemoRandom random(7);
    db::seedAllDemoData(*server.db, true,
                        db::DemoSeedInputs{QDateTime(QDate(2026, 3, 9), QTime(10, 0)), &random,
                                           dir.file(QStringLiteral("first_run.json")), network::seedDemoSalesIfMissing});
    auto recording = std::make_shared<RecordingTransport>();
    recording->inner = std::make_shared<network::InProcessTransport>(server.pipeline, server.fx.cert.fingerprint);
    // The layers from the outside in: the client, the holding transport, the recorder, then the
    // server's pipeline in the same process. Holding at the outer layer lets the test freeze the
    // screen at a chosen request.
    auto held = std::make_shared<test::HeldTransport>(recording);
    data::DomainBus bus;
    network::Headers headers;
    headers.set("Content-Type", "application/json");
    headers.set("Authorization", "Bearer " + server.lanToken);
    headers.set("X-Action-Token", server.settingsToken);
    auto client = std::make_shared<network::ApiClient>(held, headers);
    // The interceptor gets the same bus as the view model and, further down, the menu queries and
    // the desk, so all of them share one source of change notices.
    client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&bus));
    AppToast toast(nullptr);
    toast.attachHost();
    AppLocalizations catalogue(nullptr);
    std::vector<obs::ObsEventDraft> events;
    MenuAiImportViewModel::Deps deps;
    deps.services.localizations = &catalogue;
    deps.services.client = [client] { return client; };
    deps.services.bus = &bus;
    deps.services.toast = &toast;
    deps.services.report = [&events](obs::ObsEventDraft d) { events.push_back(std::move(d)); };
    // Stands in for the dialog and agrees at once. Its question must name the 4 items still ticked
    // when the import starts: 8 after the scan, less the 4 unticked in the review.
    deps.confirm = [](QString, QString question) {
        EXPECT_EQ(question, "Import 4 selected service(s)?");
        return test::ready(true);
    };
    MenuAiImportViewModel vm(std::move(deps));
    test::QmlHarness harness(QSize(1180, 820));
    ASSERT_TRUE(harness.load("features/settings/presentation/MenuAiImportScreen.qml", {{"vm", QVariant::fromValue(&vm)}}));
    ASSERT_TRUE(test::waitUntil([&] { return vm.quotaText() == "0 / 20 scans used"; }));
    harness.shotEveryLook(QStringLiteral("menu-import-start"));

    const QString jpeg = writeMenuPhoto(dir, "page1.jpg", encodedMenuPhoto("JPG"));
    const QString notAPhoto = writeMenuPhoto(dir, "page2.jpg", "this is no photograph");
    const QString png = writeMenuPhoto(dir, "page3.png", encodedMenuPhoto("PNG"));
    // Holds the scan requests so that the scanning view stands still long enough to be checked and
    // pictured.
    held->hold = [](const network::ApiRequest& r) { return r.path == "/api/menu-scan"; };
    vm.scanFiles({jpeg, notAPhoto, png});
    ASSERT_TRUE(test::waitUntil([&] { return held->waiting() == 1; }));
    EXPECT_EQ(vm.view(), "scanning");
    // No page has been answered yet, so the text starts from 0 and not from 1.
    EXPECT_EQ(vm.scanningText(), "Scanning page 0 of 3");
    harness.shotEveryLook(QStringLiteral("menu-import-scanning"));
    // The hold is lifted before the release, otherwise the scans of the remaining pages would be
    // caught by it in turn.
    held->hold = {};
    held->release();
    // Waits for the allowance too, as the new figure may arrive after the review opens. Two scans
    // are used for three photos.
    ASSERT_TRUE(test::waitUntil([&] { return vm.view() == "review" && vm.quota() && vm.quota()->used == 2; }));
    // One entry per photo in the order given. The text file goes out as JPEG, so content that is
    // not recognised does not stop the request.
    EXPECT_EQ(recording->mediaTypes, (std::vector<std::string>{"image/jpeg", "image/jpeg", "image/png"}));
    EXPECT_EQ(vm.foundText(), "Found 2 categories, 10 items") << "both pages' items under one Nails and one Spa";
    EXPECT_EQ(vm.partialText(), "1 page(s) failed to scan. Could not read this page — try retaking the photo");
    EXPECT_TRUE(events.empty()) << "a page the cloud could not read is shown, not reported";
    EXPECT_EQ(vm.selectedCount(), 8) << "the items without a price start unticked";

    // The review: the second page's items unticked, the unpriced one priced through its dialog.
    const auto& nails = vm.result()->categories[0];
    // The reference points into the view model's result and is read again after the dialog below,
    // so the edit has to change the item in place.
    ASSERT_EQ(nails.name, "Nails");
    ASSERT_EQ(nails.items.size(), 6u);
    // Each page gave three Nails and two Spa items, so the second page holds Nails 3 to 5 and Spa
    // 2 and 3. Nails 5 has no price and is unticked already, which leaves Nails 0 and 1 and Spa 0
    // and 1.
    vm.setSelected(0, 3, false);
    vm.setSelected(0, 4, false);
    vm.setSelected(1, 2, false);
    vm.setSelected(1, 3, false);
    EXPECT_EQ(vm.importLabel(), "Import (4)");
    ASSERT_TRUE(test::waitUntil([&] { return importItem(harness, "menuImportPartial") != nullptr; }));
    harness.shotEveryLook(QStringLiteral("menu-import-review"));
    harness.click(importItem(harness, "scanItemEdit_Nail Repair"));
    ASSERT_TRUE(test::waitUntil([&] { return importItem(harness, "scanItemDialogPrice") != nullptr; }));
    harness.shotEveryLook(QStringLiteral("menu-import-item-dialog"));
    // Sets the field's text directly. "7" must become the number 7.0 in the result and "7.00" in
    // the list.
    importItem(harness, "scanItemDialogPrice")->setProperty("text", "7");
    harness.click(importItem(harness, "scanItemDialogSave"));
    // The dialog's disappearance marks the save as done; the price is read only after that.
    ASSERT_TRUE(test::waitUntil([&] { return importItem(harness, "scanItemDialogPrice") == nullptr; }));
    EXPECT_EQ(nails.items[2]->price, 7.0);
    EXPECT_FALSE(nails.items[2]->selected) << "pricing an item does not tick it";
    EXPECT_EQ(vm.categories()[0].toMap()["items"].toList()[2].toMap()["subtitle"], "7.00");

    // A RIFF file too short to be WebP goes as JPEG; a scan whose every page fails keeps the result.
    vm.scanFiles({writeMenuPhoto(dir, "short.webp", QByteArray("RIFF\0\0\0\0WEB", 11))});
    // The view was "review" before this scan as well, so only the failure text tells that the scan
    // has ended.
    ASSERT_TRUE(test::waitUntil([&] { return vm.view() == "review" && !vm.failureText().isEmpty(); }));
    // The name ends in .webp but the type is still JPEG, which shows that the content decides and
    // not the file ending.
    EXPECT_EQ(recording->mediaTypes.back(), "image/jpeg");
    EXPECT_EQ(vm.failureText(), "Could not read this page — try retaking the photo");
    // The note about failed pages belongs to a scan that read at least one page; with none read,
    // the reason moves to the failure text and the old note goes.
    EXPECT_EQ(vm.partialText(), "");
    EXPECT_EQ(vm.selectedCount(), 4) << "the choices made stay";

    // The seeded store has services of its own, so the import is measured as a difference from
    // this count.
    const auto servicesBefore = std::get<std::int64_t>(*server.db->selectValue("SELECT COUNT(*) FROM services", {}));
    // Stops the import at its reading of the categories, so that it can be examined while it runs.
    held->hold = [](const network::ApiRequest& r) { return r.method == "GET" && r.path == "/api/categories"; };
    vm.startImport();
    ASSERT_TRUE(test::waitUntil([&] { return held->waiting() == 1; }));
    EXPECT_TRUE(vm.importing());
    EXPECT_FALSE(importItem(harness, "menuImportImport")->isEnabled()) << "the button ignores taps while it runs";
    // A second start while the first is held, and below a click on the disabled button: neither
    // may begin another import.
    vm.startImport();
    // The button may lie outside the window, where a click would not reach it and the check would
    // prove nothing. The frame afterwards lets the new scroll position take effect.
    revealImportItem(importItem(harness, "menuImportImport"));
    ASSERT_TRUE(harness.waitForFrame());
    harness.click(importItem(harness, "menuImportImport"));
    int closed = 0;
    // Connected before the release, so the signal cannot be missed.
    QObject::connect(&vm, &MenuAiImportViewModel::closeRequested, [&] { ++closed; });
    held->hold = {};
    held->release();
    ASSERT_TRUE(test::waitUntil([&] { return closed == 1; }));
    // Both extra attempts would have read the categories again, so a single read rules them out.
    EXPECT_EQ(recording->count("GET /api/categories"), 1) << "one import ran";
    // The toast's number is compared with the rows really added, not with the 4 items chosen: one
    // item can give several services, as Gel Manicure gives a Short and a Long one.
    const auto created = std::get<std::int64_t>(*server.db->selectValue("SELECT COUNT(*) FROM services", {})) - servicesBefore;
    EXPECT_EQ(toast.message(), QStringLiteral("Imported %1 service(s)").arg(created));
    for (const char* name : {"Classic Manicure", "Gel Manicure - Short", "Gel Manicure - Long", "Spa Pedicure", "Paraffin Add-on"}) {
        SCOPED_TRACE(name);
        // Exactly one row per name, active and in an active category. A second import, or the
        // unticked second page, would make it two.
        EXPECT_EQ(std::get<std::int64_t>(*server.db->selectValue(
                      "SELECT COUNT(*) FROM services s JOIN categories c ON c.id = s.category_id WHERE s.name = ? "
                      "AND s.is_active = 1 AND c.is_active = 1",
                      {std::string(name)})),
                  1);
    }

    // What the menu and the desk read now.
    CatalogueQueries menu({[client] { return client; }, &bus, {}});
    const auto menuWatch = menu.activeServices().watch();
    ASSERT_TRUE(test::waitUntil([&] {
        // The value is empty until the first read has finished, so it is tested before the list is
        // searched.
        const auto& v = menu.activeServices().value();
        return v && std::any_of(v->begin(), v->end(), [](const ServiceDto& s) { return s.name == "Spa Pedicure"; });
    }));
    checkin::CataloguePanelViewModel::Deps deskDeps;
    deskDeps.repository = std::make_shared<checkin::FrontDeskRepository>([client] { return client; });
    ScreenServices deskServices;
    deskServices.client = [client] { return client; };
    // The desk gets the same client and bus but its own set of services, as a separate screen
    // would.
    deskServices.bus = &bus;
    checkin::CataloguePanelViewModel desk(std::make_shared<ScreenServices>(deskServices), deskDeps);
    ASSERT_TRUE(test::waitUntil([&] {
        const auto shown = desk.filteredServices();
        return std::any_of(shown.begin(), shown.end(), [](const auto& s) { return s.name == "Gel Manicure - Long"; });
    }));

    vm.startOver();
    ASSERT_TRUE(test::waitUntil([&] { return vm.view() == "start"; }));
    // Starting over drops the result but not the allowance. Four photos were sent in all, and only
    // the two that could be read are counted.
    EXPECT_EQ(vm.quotaText(), "2 / 20 scans used") << "an unreadable page uses no scan";
}

TEST(MenuPhotoPicker, GivesLargePhotosAsJpegWithinTheBoundAndOthersAsTheyAre) {
    test::TempDir dir;
    // 800 by 600 is within the bound, so the very same bytes must come back, with no new encoding.
    const QByteArray small = encodedMenuPhoto("PNG", QSize(800, 600));
    EXPECT_EQ(menuPhotoBytes(writeMenuPhoto(dir, "small.png", small)), small);
    // The length is given because the literal contains zero bytes, at which a plain conversion
    // would stop after "RIFF". A WebP header takes 12 bytes; these 11 end one letter short of
    // "WEBP".
    const QByteArray riff("RIFF\0\0\0\0WEB", 11);
    EXPECT_EQ(menuPhotoBytes(QUrl::fromLocalFile(writeMenuPhoto(dir, "short.webp", riff)).toString()), riff)
        << "a file address as the picker gives it; bytes that are no image pass unchanged";
    const QByteArray large = menuPhotoBytes(writeMenuPhoto(dir, "large.png", encodedMenuPhoto("PNG", QSize(3000, 1500))));
    EXPECT_EQ(detectMediaType(large), "image/jpeg");
    // The longer side is brought down to 2576 and the other follows in proportion: 1500 * 2576 /
    // 3000 = 1288.
    EXPECT_EQ(QImage::fromData(large).size(), QSize(2576, 1288));
    // A file that cannot be read throws, so it cannot be mistaken for an empty photo.
    EXPECT_THROW(menuPhotoBytes(dir.file("missing.jpg")), std::runtime_error);
}

TEST(MenuAiImportScreen, WordsEachFailureAndReportsOnlyTheUnexpectedOnes) {
    auto primary = test::CatalogueScriptedPrimary::make();
    primary->answer("GET /api/menu-scan/status", 200, R"({"used": 0, "remaining": 20, "limit": 20})");
    test::TempDir dir;
    const QString photo = writeMenuPhoto(dir, "page.jpg", encodedMenuPhoto("JPG"));
    AppToast toast(nullptr);
    toast.attachHost();
    std::vector<obs::ObsEventDraft> events;
    MenuAiImportViewModel::Deps deps;
    deps.services.client = [p = primary] { return p->client(); };
    deps.services.toast = &toast;
    deps.services.report = [&events](obs::ObsEventDraft d) { events.push_back(std::move(d)); };
    // Agrees to any question, so the import at the end starts without a dialog.
    deps.confirm = [](QString, QString) { return test::ready(true); };
    MenuAiImportViewModel vm(std::move(deps));
    // Lets the first status read finish, so that it cannot mix with the scans that follow.
    ASSERT_TRUE(test::waitUntil([&] { return vm.quota().has_value(); }));

    // Each stage scripts a new answer for the same route; the view model and the toast are carried
    // through the whole test.
    primary->answer("POST /api/menu-scan", 409, R"({"code": "not_onboarded"})");
    vm.scanFiles({photo});
    // With no earlier result to fall back on, a failed scan returns to the start view and shows
    // its reason there.
    ASSERT_TRUE(test::waitUntil([&] { return vm.view() == "start" && !vm.failureText().isEmpty(); }));
    EXPECT_EQ(vm.failureText(), "Please finish cloud account setup on the primary device first");
    EXPECT_TRUE(events.empty());

    primary->answer("POST /api/menu-scan", 403, R"({"code": "store_forbidden"})");
    // Two photos make two refused pages, which is how the single report below can be told from one
    // per page.
    vm.scanFiles({photo, photo});
    ASSERT_TRUE(test::waitUntil([&] { return vm.view() == "start" && vm.failureText().startsWith("This store"); }));
    ASSERT_EQ(events.size(), 1u) << "one report per scan";
    EXPECT_EQ(events[0].context.value("reason", ""), "menu_scan_page_failed");
    EXPECT_EQ(events[0].context.value("kind", ""), "forbidden");
    EXPECT_EQ(events[0].message, "menu scan page failed (forbidden)");

    // Emptied between stages, so each stage counts its own reports from zero.
    events.clear();
    vm.pickFailed("camera_access_denied", true);
    // Checked without waiting, because pickFailed has done its work when it returns.
    EXPECT_EQ(vm.failureText(), "Something went wrong — please try again");
    EXPECT_TRUE(events.empty()) << "a refused permission is not reported";
    vm.pickFailed("no_camera_available", true);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].context.value("reason", ""), "menu_import_camera_failed");
    EXPECT_EQ(events[0].message, "menu import camera failed (PlatformException no_camera_available)");

    events.clear();
    // The item has a price, so it starts ticked and gives the import below something to do.
    primary->answer("POST /api/menu-scan", 200, R"({"categories": [{"name": "Brows", "items": [{"name": "Tint", "price": 15}]}]})");
    vm.scanFiles({photo});
    ASSERT_TRUE(test::waitUntil([&] { return vm.view() == "review"; }));
    EXPECT_EQ(vm.failureText(), "") << "a scan that succeeds clears the failure";
    // The import reads the categories before it creates anything, so a failure here must leave the
    // menu untouched; the last check confirms that no service was posted.
    primary->answer("GET /api/categories", 500, R"({"error": "internal"})");
    vm.startImport();
    // importing() is false before an import as well as after it, so the report is waited for too,
    // as proof that the attempt ran.
    ASSERT_TRUE(test::waitUntil([&] { return !vm.importing() && !events.empty(); }));
    EXPECT_EQ(events[0].context.value("reason", ""), "menu_import_failed");
    EXPECT_EQ(events[0].severity, obs::ObsSeverity::error);
    // Only the opening words are compared, as what follows depends on the error.
    EXPECT_TRUE(toast.message().startsWith("Import failed: ")) << toast.message().toStdString();
    EXPECT_EQ(vm.view(), "review") << "the result stays for another attempt";
    EXPECT_EQ(primary->count("POST /api/services"), 0);
}
