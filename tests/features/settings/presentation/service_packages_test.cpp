// The package and gift certificate definitions: what the form sends for each type and what it
// refuses, the cards' summaries, and over the demonstration store a package added and switched off
// from its list, a refused save that keeps the form open, and the new package at the desk.

#include "../data/catalogue_fixture.h"
#include "features/cart/data/front_desk_repository.h"
#include "features/sales/presentation/catalogue_panel_view_model.h"
#include "features/settings/data/catalogue_queries.h"
#include "features/settings/presentation/service_package_form_view_model.h"
#include "features/settings/presentation/service_packages_view_model.h"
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

#include <algorithm>

using namespace glimmerpad;
using namespace glimmerpad::settings;
using models::Json;

namespace {

using Form = ServicePackageFormViewModel;

// An accepted form gives an empty string here, so comparing the result with "" asserts that
// evaluate() refused nothing.
QString packageRefusalOf(const Form& form) {
    const auto r = form.evaluate();
    return std::holds_alternative<QString>(r) ? std::get<QString>(r) : QString();
}

// A refused form gives a null Json instead of a body. The table rows that expect a refusal
// therefore list no expected members.
Json packageBodyOf(const Form& form) {
    const auto r = form.evaluate();
    return std::holds_alternative<Json>(r) ? std::get<Json>(r) : Json();
}

// The services are default-built and the save callback is empty, so a form made here is for
// setters, getters and evaluate(), not for saving. Without an initial definition it starts as a
// new package.
std::unique_ptr<Form> newPackageForm(bool certificate = false, std::optional<ServicePackageDto> initial = std::nullopt) {
    return std::make_unique<Form>(std::move(initial), certificate, ScreenServices(), nullptr, "en", std::nullopt,
                                  Form::Save());
}

// Sets a service and categories together, is inactive and has a sort order other than 0, so an
// edit test can see which values win, which are dropped and which are carried through untouched.
// The commission rate is a fraction: 0.125 stands for 12.5 percent.
ServicePackageDto storedPackageDefinition() {
    ServicePackageDto d;
    d.id = 12;
    d.name = "Brow Pass";
    d.type = "period";
    d.price = Money::fromCents(9000);
    d.validDays = 30;
    d.redemptionBase = Money::fromCents(1500);
    d.saleCommissionRate = 0.125;
    d.isActive = false;
    d.sortOrder = 4;
    d.serviceId = 8;
    d.categoryIds = {2, 3};
    return d;
}

// Keeps the chips in the order summaryChips() returns them, so the comparisons below check order
// and number as well as wording.
QStringList packageChipTexts(const ServicePackageDto& d) {
    QStringList out;
    for (const QVariant& chip : ServicePackagesViewModel::summaryChips(d))
        out << chip.toMap()["text"].toString();
    return out;
}

} // namespace

// Each row fills a fresh form through its setters and compares evaluate() with either a refusal
// text or a part of the body. No store or screen is involved.
TEST(ServicePackageForm, SendsOnlyTheFieldsOfItsTypeAndRefusesWhatIsMissing) {
    struct Case {
        const char* name;
        std::function<void(Form&)> fill;
        const char* refusal; // empty: accepted
        Json expected;       // members the body must hold
    };
    // Gives a row a name, a price and a type but none of the fields that belong to the type, so on
    // its own it is still refused for "sessions". The blanks around the name check trimming: the
    // body must hold "Facial x5".
    const auto base = [](const char* type) {
        return [type](Form& f) {
            f.setName(" Facial x5 ");
            f.setPrice("100");
            f.setType(type);
        };
    };
    // Runs the shared filling first and the row's own steps second, so a row can override what
    // base() set. Both functions are captured by value because the returned closure outlives this
    // call.
    const auto with = [](auto first, std::function<void(Form&)> then) {
        return [first, then](Form& f) {
            first(f);
            then(f);
        };
    };
    // Several rows type into fields of another type on purpose: the "sessions" row sets a face
    // value of 130 and a daily limit of 2, and both must be sent as null. The bounds are tested on
    // each side: at a price of 100 a face value of 99.99 is refused and 100 is accepted. A
    // percentage is sent as a fraction, 12.5 becoming 0.125, and one that cannot be read is sent
    // as null without refusing the form.
    const Case cases[] = {
        {"name checked first", [](Form& f) { f.setPrice("0"); }, "Please fill in all required fields", {}},
        {"price 0.00", [](Form& f) { f.setName("A"); f.setPrice("0.00"); }, "Price must be greater than 0.", {}},
        {"sessions missing", base("sessions"), "Please fill in all required fields", {}},
        {"sessions", with(base("sessions"), [](Form& f) { f.setSessions("5"); f.setFaceValue("130"); f.setDailyLimit("2"); }), "",
         {{"name", "Facial x5"}, {"type", "sessions"}, {"price", 100.0}, {"totalSessions", 5}, {"validDays", nullptr},
          {"redemptionBase", nullptr}, {"faceValue", nullptr}, {"allowProducts", false}, {"dailyLimit", nullptr},
          {"serviceId", nullptr}, {"categoryIds", Json::array()}, {"isActive", true}, {"sortOrder", 0}}},
        {"value below price", with(base("value"), [](Form& f) { f.setFaceValue("99.99"); }), "Face value must be at least the price", {}},
        {"value at price", with(base("value"), [](Form& f) { f.setFaceValue("100"); }), "", {{"faceValue", 100.0}}},
        {"value", with(base("value"), [](Form& f) { f.setFaceValue("120"); f.setAllowProducts(true); f.setSessions("4"); f.setRedemptionBase("9"); }), "",
         {{"faceValue", 120.0}, {"allowProducts", true}, {"totalSessions", nullptr}, {"redemptionBase", nullptr}}},
        {"value then sessions", with(base("value"), [](Form& f) { f.setFaceValue("120"); f.setAllowProducts(true); f.setType("sessions"); f.setSessions("2"); }), "",
         {{"faceValue", nullptr}, {"allowProducts", false}, {"totalSessions", 2}}},
        {"period weekly below daily", with(base("period"), [](Form& f) { f.setRedemptionBase("20"); f.setValidDays("30"); f.setDailyLimit("3"); f.setWeeklyLimit("2"); }),
         "Weekly limit cannot be less than the daily limit", {}},
        {"period daily 0", with(base("period"), [](Form& f) { f.setRedemptionBase("20"); f.setValidDays("30"); f.setDailyLimit("0"); }),
         "Please fill in all required fields", {}},
        {"period no base", with(base("period"), [](Form& f) { f.setValidDays("30"); }), "Please fill in all required fields", {}},
        {"period 0 days", with(base("period"), [](Form& f) { f.setRedemptionBase("20"); f.setValidDays("0"); }), "Please fill in all required fields", {}},
        {"period weekly only", with(base("period"), [](Form& f) { f.setRedemptionBase("20"); f.setValidDays("30"); f.setWeeklyLimit("2"); f.setSessions("3"); }), "",
         {{"redemptionBase", 20.0}, {"validDays", 30}, {"dailyLimit", nullptr}, {"weeklyLimit", 2}, {"totalSessions", nullptr}}},
        {"percent 12.5", with(base("sessions"), [](Form& f) { f.setSessions("1"); f.setCommissionPercent("12.5"); }), "",
         {{"saleCommissionType", "percent"}, {"saleCommissionRate", 0.125}, {"saleCommissionFlat", nullptr}}},
        {"percent unreadable", with(base("sessions"), [](Form& f) { f.setSessions("1"); f.setCommissionPercent("1.2.3"); }), "",
         {{"saleCommissionRate", nullptr}}},
        {"flat", with(base("sessions"), [](Form& f) { f.setSessions("1"); f.setCommissionPercent("5"); f.setCommissionType("flat"); f.setCommissionFlat("7.5"); }), "",
         {{"saleCommissionType", "flat"}, {"saleCommissionRate", nullptr}, {"saleCommissionFlat", 7.5}}},
        {"categories lost on leaving", with(base("sessions"), [](Form& f) {
             // The second toggle of 4 takes it out again, which leaves only 6 selected before the
             // scope changes.
             f.setSessions("1"); f.setScope("categories"); f.toggleCategory(4); f.toggleCategory(6); f.toggleCategory(4);
             // Going to "all" and back must give an empty list, not the earlier 6: leaving the
             // scope clears the selection. The form is still accepted with no category chosen.
             f.setScope("all"); f.setScope("categories"); }), "", {{"categoryIds", Json::array()}}},
        {"categories", with(base("sessions"), [](Form& f) { f.setSessions("1"); f.setScope("categories"); f.toggleCategory(4); f.toggleCategory(6); }), "",
         {{"categoryIds", Json::array({4, 6})}, {"serviceId", nullptr}}},
    };
    // A new form for each row keeps typed values and the chosen type from leaking into the next
    // one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = newPackageForm();
        c.fill(*form);
        EXPECT_EQ(packageRefusalOf(*form), QString::fromUtf8(c.refusal));
        const Json body = packageBodyOf(*form);
        // Only the listed members are compared, so a row may name just those it is about. An
        // absent key reads as "missing", which differs from null, so a row expecting nullptr
        // demands that the key is really sent.
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it)
            EXPECT_EQ(body.value(it.key(), Json("missing")), it.value()) << it.key();
        if (*c.refusal == '\0') {
            EXPECT_FALSE(body.contains("isCertificate")) << "a package body has no certificate flag";
        }
    }
}

// Setters clean what is typed, and the getters are read back to see the result. The second half
// opens stored definitions and checks what the form shows and sends for them.
TEST(ServicePackageForm, FiltersTypingShowsItsHintsAndStartsFromTheDefinition) {
    auto form = newPackageForm();
    // Extra decimals are cut off, not rounded: 12.345 becomes 12.34 and not 12.35.
    form->setPrice("12.345");
    EXPECT_EQ(form->price(), "12.34");
    // The price was 12.34 before this call, so reading "12" shows that the letter is dropped and
    // the rest taken, rather than the whole input being ignored.
    form->setPrice("12a");
    EXPECT_EQ(form->price(), "12");
    form->setSessions("3x");
    EXPECT_EQ(form->sessions(), "3");
    // The hint divides price by sessions: 100 over the 3 left from the line above gives 33.33.
    form->setPrice("100");
    EXPECT_EQ(form->redemptionHint(), "Auto: $33.33 / session");
    // With no session count there is nothing to divide by, and the hint must fall back to $0.00.
    form->setSessions("");
    EXPECT_EQ(form->redemptionHint(), "Auto: $0.00 / session");
    form->setType("value");
    // The bonus is face value less price, 120 - 100 = 20. At equality the text is empty and the
    // value is not yet flagged as below the price; 99.99 is.
    form->setFaceValue("120");
    EXPECT_EQ(form->bonusText(), "Bonus: $20.00");
    form->setFaceValue("100");
    EXPECT_EQ(form->bonusText(), "");
    EXPECT_FALSE(form->faceValueBelowPrice());
    form->setFaceValue("99.99");
    EXPECT_TRUE(form->faceValueBelowPrice());

    const auto edit = newPackageForm(false, storedPackageDefinition());
    EXPECT_EQ(edit->title(), "Edit Package");
    EXPECT_EQ(edit->scope(), "service") << "a service wins over categories";
    EXPECT_EQ(edit->commissionPercent(), "12.50");
    EXPECT_EQ(edit->redemptionBase(), "15.00");
    edit->setType("sessions");
    EXPECT_EQ(edit->type(), "period") << "the type is fixed once it exists";
    // The test never sets these through the form, so the active flag and sort order must come from
    // the stored definition; otherwise an edit would switch an inactive package on or move it. The
    // stored categories 2 and 3 are sent as an empty list because the scope is a single service.
    const Json kept = packageBodyOf(*edit);
    EXPECT_EQ(kept["isActive"], false);
    EXPECT_EQ(kept["sortOrder"], 4);
    EXPECT_EQ(kept["serviceId"], 8);
    EXPECT_EQ(kept["categoryIds"], Json::array());
    // A whole percentage is shown without decimals, 0.1 as "10", while 0.125 above shows as
    // "12.50".
    ServicePackageDto tenth = storedPackageDefinition();
    tenth.saleCommissionRate = 0.1;
    EXPECT_EQ(newPackageForm(false, tenth)->commissionPercent(), "10");

    // Takes away the session count, the service and the categories, so the values seen below come
    // from the certificate rules: one session, and service scope even with no service stored.
    ServicePackageDto certificate = storedPackageDefinition();
    certificate.isCertificate = true;
    certificate.type = "sessions";
    certificate.totalSessions.reset();
    certificate.serviceId.reset();
    certificate.categoryIds.clear();
    const auto cert = newPackageForm(true, certificate);
    EXPECT_EQ(cert->title(), "Edit Gift Certificate");
    EXPECT_EQ(cert->sessions(), "1");
    EXPECT_EQ(cert->scope(), "service");
    EXPECT_EQ(packageRefusalOf(*cert), "Choose the service this certificate is for.");
    // Choosing a service is the one thing that was missing: the same form is accepted straight
    // after.
    cert->setServiceIdValue(5);
    const Json certBody = packageBodyOf(*cert);
    EXPECT_EQ(certBody["isCertificate"], true);
    EXPECT_EQ(certBody["totalSessions"], 1);
    EXPECT_EQ(certBody["serviceId"], 5);
    EXPECT_EQ(certBody["validDays"], 30) << "the hidden validity of the stored certificate is kept";
}

TEST(ServicePackageCards, SummariseEachTypeInEachLanguage) {
    // The type is left at its default, and the expected chips show that it is summarised as a
    // sessions package.
    ServicePackageDto sessions;
    sessions.totalSessions = 10;
    ServicePackageDto valid = sessions;
    valid.validDays = 30;
    ServicePackageDto value;
    value.type = "value";
    value.price = Money::fromCents(10000);
    value.faceValue = Money::fromCents(12000);
    ServicePackageDto period;
    period.type = "period";
    period.validDays = 30;
    period.dailyLimit = 1;
    // Copied from a definition that does yield two chips, so the empty lists expected for it are
    // due to the certificate flag alone.
    ServicePackageDto certificate = valid;
    certificate.isCertificate = true;
    struct Case {
        const ServicePackageDto* definition;
        QStringList english;
        QStringList chinese;
    };
    // The Chinese value summary names the price before the credit, the reverse of the English one,
    // so the two amounts differ to reveal a swap.
    const Case cases[] = {
        {&sessions, {"10× sessions", "No expiry"}, {"10 次", "永不過期"}},
        {&valid, {"10× sessions", "30d valid"}, {"10 次", "效期 30 天"}},
        {&value, {"$120.00 credit for $100.00"}, {"售 $100.00 儲 $120.00"}},
        {&period, {"30-day pass", "1/day"}, {"30 天效期", "1/日"}},
        {&certificate, {}, {}},
    };
    // The active language is shared state that summaryChips() reads when called, so it is set
    // before each comparison.
    for (const auto& c : cases) {
        setActiveLanguage(AppLanguage::English);
        EXPECT_EQ(packageChipTexts(*c.definition), c.english);
        setActiveLanguage(AppLanguage::TraditionalChinese);
        EXPECT_EQ(packageChipTexts(*c.definition), c.chinese);
    }
    // Puts English back for the tests that run later in the same process, as they compare English
    // texts.
    setActiveLanguage(AppLanguage::English);
}

namespace {

// Scrolls the page's view so that the item is in the window.
void revealPackageItem(QQuickItem* item) {
    // Climbs to the nearest ancestor that has both a content item and a contentY, which is how a
    // Flickable or a view based on it shows itself. A null item makes the loop end at once and
    // nothing scrolls.
    for (QQuickItem* p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        auto* content = p->property("contentItem").value<QQuickItem*>();
        if (!content || !p->property("contentY").isValid())
            continue;
        // The position is taken in the content's own coordinates, so the current scroll offset
        // does not matter. The item lands 40 pixels below the top edge: y 300 scrolls to 260,
        // while y 20 would give -20 and is held at 0.
        const QPointF at = item->mapToItem(content, QPointF(0, 0));
        p->setProperty("contentY", std::max(0.0, at.y() - 40));
        return;
    }
}

// A list screen over the demonstration store, for packages or for certificates. Members are
// destroyed in reverse order, so the harness with its QML goes before the view model it shows, and
// the view model goes before the queries, toast, dialogs and rig it points to.
struct PackageListPage {
    test::ScreenRig rig;
    AppToast toast{nullptr};
    // Null until load() has a root item, and null again by itself once that item is destroyed.
    QPointer<QQuickItem> overlay;
    // The dialogs ask for the overlay through a function because no root item exists yet when this
    // member is built.
    KitDialogs kit{[this] { return overlay.data(); }};
    std::unique_ptr<CatalogueQueries> queries;
    std::unique_ptr<ServicePackagesViewModel> vm;
    test::QmlHarness harness{QSize(1180, 820)};
    // Collects each logged action with its text, so the tests can check what the view model
    // records after a save or a toggle.
    std::vector<std::pair<std::string, QString>> steps;
    std::shared_ptr<network::ApiClient> packageClient;

    explicit PackageListPage(bool certificates) {
        test::signInAsMenuManager(rig);
        toast.attachHost();
        // The queries hold on to this first client through their copy of the pointer. A later swap
        // of rig.client does not reach them, unlike the view model's services below.
        const auto client = rig.client;
        queries = std::make_unique<CatalogueQueries>(CatalogueQueries::Deps{[client] { return client; }, &rig.bus, {}});
        ServicePackagesViewModel::Deps deps;
        deps.services = rig.services();
        // Read at each request: a test swaps in a client that holds the package permission.
        deps.services.client = [this] { return rig.client; };
        deps.services.dialogs = &kit;
        deps.services.toast = &toast;
        deps.certificateMode = certificates;
        // Copied only after the client, dialogs and toast are set, so that the form works with the
        // same ones. As the client is a function, a form that is already open also picks up a
        // swapped client at its next request.
        const ScreenServices services = deps.services;
        CatalogueQueries* q = queries.get();
        // The queries are captured as a plain pointer; the page owns them and declares them before
        // the view model, so they outlive this callback.
        deps.openForm = [services, q](std::optional<ServicePackageDto> initial, bool certificate, Form::Save save,
                                      QObject* owner) {
            return showServicePackageFormPage(services, q, "en", std::nullopt, std::move(initial), certificate,
                                              std::move(save), owner);
        };
        deps.logStep = [this](std::string action, QString text) { steps.emplace_back(std::move(action), text); };
        vm = std::make_unique<ServicePackagesViewModel>(std::move(deps));
    }

    bool load() {
        const char* file = vm->certificateMode() ? "features/settings/presentation/GiftCertificatesScreen.qml"
                                                 : "features/settings/presentation/ServicePackagesScreen.qml";
        if (!harness.load(file, {{"vm", QVariant::fromValue(vm.get())}}))
            return false;
        // Must follow a successful load, since the root item comes from the loaded screen. Dialogs
        // opened later need it.
        overlay = harness.root();
        // The list is read asynchronously. Both "rows" and "empty" count as finished; any other
        // state runs into the timeout and makes load() return false.
        return test::waitUntil([&] { return vm->listState() == "rows" || vm->listState() == "empty"; });
    }
    // Finds visible items only and gives null otherwise, which is why the tests can take a missing
    // save button as a sign that the form is closed.
    QQuickItem* item(const QString& name) { return test::findVisibleItem(harness.view().contentItem(), name); }
    // Every card shows its whole name, and the cards' toggles stand in one column at the right.
    void expectWholeNamesAndAlignedToggles() {
        // Positions and truncation are known only after layout, so a frame has to be drawn before
        // they are read.
        ASSERT_TRUE(harness.waitForFrame());
        std::optional<double> toggleX;
        for (const QVariant& c : vm->cards()) {
            const QString name = c.toMap()["name"].toString();
            QQuickItem* text = item("packageName_" + name);
            ASSERT_TRUE(text) << name.toStdString();
            EXPECT_FALSE(text->property("truncated").toBool()) << name.toStdString() << " is cut short";
            QQuickItem* toggle = item("packageToggle_" + name);
            ASSERT_TRUE(toggle);
            // Maps the point at the toggle's full width, so right edges are compared. The first
            // card sets the reference and the others may differ by half a pixel.
            const double x = toggle->mapToScene(QPointF(toggle->width(), 0)).x();
            if (!toggleX)
                toggleX = x;
            EXPECT_NEAR(x, *toggleX, 0.5) << name.toStdString() << "'s toggle";
        }
    }
    // Connects a second client to the same demonstration store, with an action token that covers
    // settings and packages, and puts it in rig.client. Code that reads rig.client at each request
    // uses it from then on; code that copied the old pointer keeps the old client.
    void grantPackages() {
        using namespace std::chrono_literals;
        test::StoreFixture& primary = rig.demo();
        test::ScreenRigPrimary link{primary.pipeline, primary.fx.cert.fingerprint, {}};
        link.headers.set("Content-Type", "application/json");
        link.headers.set("Authorization", "Bearer " + primary.lanToken);
        link.headers.set("X-Action-Token",
                         primary.fx.tokens.mint({network::Permission::accessSettings, network::Permission::managePackages},
                                                true, 1, 43200s).token);
        rig.client = test::ScreenRig::connect(link, {});
        // The new client is tied to the same bus that the queries were given, so changes made
        // through it can be announced there.
        rig.client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&rig.bus));
    }
};

} // namespace

// Follows one package from a refused save, through a granted one, to the list and the desk, and
// then switches it off. The steps build on each other, so waits that later steps need are
// assertions that stop the test.
TEST(ServicePackagesScreen, ARefusedSaveKeepsTheFormAndASavedPackageShowsInTheListAndAtTheDesk) {
    PackageListPage page(false);
    ASSERT_TRUE(page.load());
    const auto before = page.rig.count("SELECT COUNT(*) FROM service_packages WHERE is_certificate = 0");
    EXPECT_EQ(page.vm->cards().size(), before) << "inactive definitions are listed too";
    page.expectWholeNamesAndAlignedToggles();
    page.harness.shotEveryLook(QStringLiteral("service-packages-list"));

    checkin::CataloguePanelViewModel::Deps deskDeps;
    // Captures the client as it is now, so the desk goes on reading through the first client after
    // grantPackages() swaps the page's.
    deskDeps.repository = std::make_shared<checkin::FrontDeskRepository>([c = page.rig.client] { return c; });
    checkin::CataloguePanelViewModel desk(std::make_shared<ScreenServices>(page.rig.services()), deskDeps);
    const auto deskSells = [&](const QString& name) {
        for (const auto& p : desk.filteredPackages())
            if (p.name == name)
                return true;
        return false;
    };
    // The desk must have finished its first read before the package exists; only then does finding
    // it later prove a second read.
    ASSERT_TRUE(test::waitUntil([&] { return desk.hasPackages(); }));

    page.harness.click(page.item("servicePackagesAdd"));
    ASSERT_TRUE(test::waitUntil([&] { return page.item("packageFormSave") != nullptr; }));
    // The form is given the view model as its owner, which makes it reachable as a child object.
    auto* form = page.vm->findChild<Form*>();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->unsaved()) << "the page as it opened";
    form->setName("5-Session Facial");
    EXPECT_TRUE(form->unsaved());
    form->setPrice("300");
    form->setType("value");
    // 290 is below the price of 300, so the picture shows the form with a value it would refuse.
    // The amount does not hinder the later save, because a sessions package sends no face value.
    form->setFaceValue("290");
    page.harness.shotEveryLook(QStringLiteral("service-package-form-value"));
    form->setType("period");
    page.harness.shotEveryLook(QStringLiteral("service-package-form-period"));
    form->setType("sessions");
    form->setSessions("5");
    page.harness.shotEveryLook(QStringLiteral("service-package-form-sessions"));
    // The form itself is valid here; the request fails because the client does not yet hold the
    // package permission.
    page.harness.click(page.item("packageFormSave"));
    ASSERT_TRUE(test::waitUntil([&] { return page.toast.message() == "Action failed. Please try again."; }));
    EXPECT_TRUE(page.item("packageFormSave")) << "a refused save keeps the form open";
    EXPECT_EQ(form->name(), "5-Session Facial");
    EXPECT_EQ(form->sessions(), "5");
    ASSERT_FALSE(page.rig.events.empty());
    EXPECT_EQ(page.rig.events.back().context.value("reason", ""), "save");
    // rfind with position 0 tests for a prefix, which leaves the error detail after the bracket
    // open.
    EXPECT_EQ(page.rig.events.back().message.rfind("service package: save failed (", 0), 0u) << page.rig.events.back().message;

    // The form stays open across the swap, so the second click sends the same typed values through
    // the new client.
    page.grantPackages();
    page.harness.click(page.item("packageFormSave"));
    ASSERT_TRUE(test::waitUntil([&] { return page.item("packageFormSave") == nullptr; }));
    EXPECT_EQ(page.toast.message(), "Package saved.");
    EXPECT_EQ(page.rig.count("SELECT COUNT(*) FROM service_packages WHERE name = '5-Session Facial' AND total_sessions = 5 "
                             "AND price = 300 AND is_active = 1 AND is_certificate = 0"),
              1);
    ASSERT_FALSE(page.steps.empty());
    EXPECT_EQ(page.steps.back(), std::make_pair(std::string("service_package_created"), QString("Created service package 5-Session Facial")));
    ASSERT_TRUE(test::waitUntil([&] { return page.item("packageCard_5-Session Facial") != nullptr; }));
    EXPECT_TRUE(page.item("packageChip_5× sessions"));
    ASSERT_TRUE(test::waitUntil([&] { return deskSells("5-Session Facial"); }))
        << "the desk reads the packages again";

    // The new card may lie outside the window, where a click would not reach it. The frame after
    // scrolling lets the toggle settle at its new position before the click is aimed.
    revealPackageItem(page.item("packageToggle_5-Session Facial"));
    ASSERT_TRUE(page.harness.waitForFrame());
    page.harness.click(page.item("packageToggle_5-Session Facial"));
    ASSERT_TRUE(test::waitUntil([&] { return page.item("settingsConfirmConfirm") != nullptr; }));
    EXPECT_EQ(test::visibleText(page.item("settingsConfirmTitle")), "Disable Package");
    EXPECT_EQ(test::visibleText(page.item("settingsConfirmMessage")),
              "Disable \"5-Session Facial\"?\nIt will no longer be sellable.");
    EXPECT_EQ(page.item("packageFormSave"), nullptr) << "the toggle does not open the card's form";
    page.harness.click(page.item("settingsConfirmConfirm"));
    // The inactive mark appears only after the confirmed change, so it is the signal to wait for
    // before reading the toast, the log and the database.
    ASSERT_TRUE(test::waitUntil([&] { return page.item("packageInactive_5-Session Facial") != nullptr; }));
    EXPECT_EQ(page.toast.message(), "Package status updated.");
    EXPECT_EQ(page.steps.back().first, "service_package_deactivated");
    EXPECT_EQ(page.steps.back().second, "Deactivated service package 5-Session Facial");
    EXPECT_EQ(page.rig.count("SELECT is_active FROM service_packages WHERE name = '5-Session Facial'"), 0);
    page.harness.shotEveryLook(QStringLiteral("service-packages-list-inactive"));
}

// Runs the certificate side of the same view model: bare cards, a form without a type choice, and
// a save that needs a service.
TEST(ServicePackagesScreen, TheCertificateListShowsNoChipsAndItsFormBindsOneService) {
    PackageListPage page(true);
    ASSERT_TRUE(page.load());
    EXPECT_EQ(page.vm->title(), "Gift Certificate");
    ASSERT_TRUE(page.item("packageCard_Haircut Gift Certificate"));
    EXPECT_EQ(test::visibleText(page.item("packageCard_Haircut Gift Certificate")), "Haircut Gift Certificate\n$35.00")
        << "a certificate's card has no summary chips";
    page.expectWholeNamesAndAlignedToggles();
    page.harness.shotEveryLook(QStringLiteral("gift-certificates-list"));
    // Granted before the first save, so the refusal below can come only from the form's own check
    // and not from a missing permission.
    page.grantPackages();
    page.harness.click(page.item("servicePackagesAdd"));
    ASSERT_TRUE(test::waitUntil([&] { return page.item("packageFormSave") != nullptr; }));
    auto* form = page.vm->findChild<Form*>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->title(), "Add Gift Certificate");
    EXPECT_EQ(page.item("packageFormType"), nullptr) << "a certificate's type is fixed";
    // The services arrive asynchronously, and the first entry is taken further down, so the list
    // has to be ready before that.
    ASSERT_TRUE(test::waitUntil([&] { return form->serviceState() == "ready"; }));
    form->setName("Pedicure Gift Certificate");
    form->setPrice("40");
    page.harness.click(page.item("packageFormSave"));
    ASSERT_TRUE(test::waitUntil([&] { return page.toast.message() == "Choose the service this certificate is for."; }));
    form->setServiceIdValue(form->serviceEntries().front().toMap()["value"].toDouble());
    page.harness.shotEveryLook(QStringLiteral("gift-certificate-form"));
    page.harness.click(page.item("packageFormSave"));
    ASSERT_TRUE(test::waitUntil([&] { return page.item("packageFormSave") == nullptr; }));
    EXPECT_EQ(page.toast.message(), "Gift Certificate saved.");
    // The test never enters a session count; the stored 1 comes from the form's rule for
    // certificates.
    EXPECT_EQ(page.rig.count("SELECT COUNT(*) FROM service_packages WHERE name = 'Pedicure Gift Certificate' "
                             "AND is_certificate = 1 AND total_sessions = 1 AND service_id IS NOT NULL"),
              1);
    ASSERT_FALSE(page.steps.empty());
    EXPECT_EQ(page.steps.back().second, "Created gift certificate Pedicure Gift Certificate");
}

// Uses a scripted primary in place of the demonstration store, so that the list can be empty and a
// later answer can be made to fail.
TEST(ServicePackagesScreen, AnEmptyListSaysSo) {
    auto primary = test::CatalogueScriptedPrimary::make();
    ServicePackagesViewModel::Deps deps;
    deps.services.client = [p = primary] { return p->client(); };
    // Declared before the harness so that it outlives the QML that is bound to it.
    ServicePackagesViewModel vm(std::move(deps));
    test::QmlHarness harness(QSize(1180, 820));
    ASSERT_TRUE(harness.load("features/settings/presentation/ServicePackagesScreen.qml", {{"vm", QVariant::fromValue(&vm)}}));
    ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == "empty"; }));
    EXPECT_TRUE(test::visibleText(harness.findItem("servicePackagesState")).contains("No service packages yet."));
    harness.shotEveryLook(QStringLiteral("service-packages-empty"));
    // Replaces the scripted answer before reload() asks again, so the second read fails after a
    // first one that succeeded.
    primary->answer("GET /api/service-packages", 500, R"({"error":"internal"})");
    vm.reload();
    // The list state was already "empty" and cannot show that the reload has ended; the error text
    // can, as it is set by the failure.
    ASSERT_TRUE(test::waitUntil([&] { return !vm.errorText().isEmpty(); }));
    EXPECT_EQ(vm.listState(), "empty") << "a failed reload keeps what was read";
}
