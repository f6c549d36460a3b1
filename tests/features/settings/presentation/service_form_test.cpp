// The service form: its checks and the values it saves, the save's steps in order with a retry
// that updates the service the first attempt created, the words for each refusal, the add-on
// picker's rules, and a new service added over the demonstration store that the sale's catalogue
// then offers with its add-on.

#include "features/settings/presentation/product_form_view_model.h"
#include "app/theme/theme_controller.h"
#include "../data/catalogue_fixture.h"
#include "features/cart/data/api_cart_quote_source.h"
#include "features/cart/data/cart_add_ons.h"
#include "features/cart/data/check_in_repository.h"
#include "features/cart/data/cart_notifier.h"
#include "features/cart/data/cart_ticket_writer.h"
#include "features/cart/presentation/cart_panel_view_model.h"
#include "features/resources/data/resource_queries.h"
#include "features/sales/presentation/catalogue_panel_screen.h"
#include "features/sales/presentation/catalogue_panel_view_model.h"
#include "features/settings/data/catalogue_queries.h"
#include "features/settings/presentation/add_on_picker_view_model.h"
#include "features/settings/presentation/category_items_view_model.h"
#include "features/settings/presentation/service_form_view_model.h"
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
using namespace glimmerpad::checkin;
using settings::ServiceFormValues;
using settings::ServiceFormViewModel;

namespace {

// Searches depth first and returns the first match in child order. An item that is not visible
// ends the search of its whole branch, so nullptr means "not on the screen" as well as "not
// there"; the tests use it to wait for a page to close. The item passed in must not be null, as it
// is read at once.
QQuickItem* serviceFormItem(QQuickItem* item, const QString& name) {
    if (!item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = serviceFormItem(child, name))
            return found;
    return nullptr;
}

// Category 3 is the one every scripted form opens with. The two services are the smallest set with
// an add-on: Gel (8) can carry Nail Art (7), as the links answer in ScriptedForm says.
const char* kCategories = R"([{"id":3,"name":"Nail","type":"service","sortOrder":0,"isActive":true}])";
const char* kServices = R"([{"id":7,"name":"Nail Art","price":20,"categoryId":3},)"
                        R"({"id":8,"name":"Gel","price":40,"categoryId":3,"addOnAutoPrompt":true}])";

// The form over a scripted primary, saving through the list's save flow.
struct ScriptedForm {
    // Keeps every request it gets in "seen", which is what the order and body checks read.
    std::shared_ptr<test::CatalogueScriptedPrimary> primary = test::CatalogueScriptedPrimary::make();
    data::DomainBus bus;
    AppToast toast{nullptr};
    // Declared before the flow and the form because both hold a bare pointer to it: members are
    // destroyed in reverse order, so the queries go after the two that use them.
    std::unique_ptr<settings::CatalogueQueries> queries;
    // One flow serves all saves of a form, so what a failed attempt has already done is still
    // known to the next one.
    std::shared_ptr<settings::ServiceSaveFlow> flow;
    std::unique_ptr<ServiceFormViewModel> vm;
    // The drafts handed to the report callback. A test counts them to tell a refusal that is filed
    // from one that is just shown to the user.
    std::vector<obs::ObsEventDraft> filed;
    bool finished = false;

    // Sets the answers of a primary where the reads and the service's own writes succeed. A test
    // overrides one by answering the same route again: before open() for a read, before save() for
    // a write. The PUT routes are not scripted here, and saves that reach them still succeed.
    ScriptedForm() {
        toast.attachHost();
        primary->answer("GET /api/categories", 200, kCategories);
        primary->answer("GET /api/services", 200, kServices);
        // Service 8 has the single add-on 7, so an opened Gel form ends with the add-on list {7}.
        primary->answer("GET /api/service-add-ons", 200, R"([{"serviceId":8,"addOnServiceId":7,"sortOrder":0}])");
        primary->answer("POST /api/services", 200, R"({"id":50,"name":"Toe Art","price":30,"categoryId":3})");
        primary->answer("PATCH /api/services/50", 200, "{}");
        primary->answer("PATCH /api/services/8", 200, "{}");
    }
    // Builds queries, flow and form in that order, since each needs the one before. No service
    // means a new one. The second language's name belongs to the form only when altLocale is
    // given. Answers for the reads must be in place before the call, because it starts them.
    void open(std::optional<models::ServiceDto> service, const std::string& commissionMode = "service_rate",
              std::optional<std::string> altLocale = std::nullopt) {
        auto client = primary->client();
        queries = std::make_unique<settings::CatalogueQueries>(
            settings::CatalogueQueries::Deps{[client] { return client; }, &bus, {}});
        ServiceFormViewModel::Deps deps;
        deps.services.client = [client] { return client; };
        deps.services.bus = &bus;
        deps.services.toast = &toast;
        deps.services.report = [this](obs::ObsEventDraft d) { filed.push_back(std::move(d)); };
        deps.queries = queries.get();
        deps.commissionMode = [commissionMode] { return commissionMode; };
        deps.altLocale = altLocale;
        // Taken out before the service is moved into the form below; the flow needs the id to tell
        // an update from a creation, and empty means nothing is stored yet.
        std::optional<std::int64_t> id;
        if (service)
            id = service->id;
        // Copies deps.services, so it has to come before deps is moved into the form.
        flow = std::make_shared<settings::ServiceSaveFlow>(deps.services, queries.get(), id);
        // The callback holds a shared pointer of its own, so the flow lives as long as the form
        // can still start a save.
        auto f = flow;
        vm = std::make_unique<ServiceFormViewModel>(std::move(service), 3, std::move(deps), [f](ServiceFormValues v) {
            return settings::ServiceSaveFlow::run(f, std::move(v));
        });
        QObject::connect(vm.get(), &ServiceFormViewModel::finished, [this] { finished = true; });
        // Waits until the links read has ended, whether well or badly; a test of the failed read
        // passes here too. The form may take the add-ons over a little later, so tests that need
        // them wait for addOnIds() as well.
        ASSERT_TRUE(test::waitUntil([&] { return !queries->serviceAddOnLinks().loading(); }));
    }
    // The requests that change something, as "METHOD path" in the order they were sent. Reads are
    // left out because their number and timing are not part of the save.
    QStringList writes() const {
        QStringList out;
        for (const auto& r : primary->seen)
            if (r.method != "GET")
                out << QString::fromStdString(r.method + " " + r.path);
        return out;
    }
    bool save() {
        // Forgets earlier requests first, so writes() and seen.front() speak of this attempt
        // alone. Without it a retry's list would begin with the steps of the attempt that failed.
        primary->seen.clear();
        return test::waitFor(vm->submit());
    }
};

// The service with id 8 as kServices has it, price 4000 cents for 40. The rate and the prompt flag
// are set so that tests can see them shown, kept or left out.
models::ServiceDto gel() {
    models::ServiceDto s;
    s.id = 8;
    s.name = "Gel";
    s.price = Money::fromCents(4000);
    s.categoryId = 3;
    s.defaultCommissionRate = 0.07;
    s.addOnAutoPrompt = true;
    return s;
}

} // namespace

TEST(ServiceForm, StartsFromTheServiceAndChecksTheFieldsInOrder) {
    ScriptedForm f;
    models::ServiceDto s = gel();
    // A zero estimate does not count as a duration: the form falls back to durationMinutes and
    // shows 30.
    s.estimatedMinutes = 0;
    s.durationMinutes = 30;
    s.extraTimes = {{models::ExtraTimeKind::blocked, 10}, {models::ExtraTimeKind::processing, 20}};
    f.open(s);
    EXPECT_EQ(f.vm->title(), "Edit Service");
    EXPECT_EQ(f.vm->minutes(), "30");
    // In doubles 0.07 * 100 is 7.000000000000001, so the exact text "7" also shows that the
    // percent is rounded before it is written into the field.
    EXPECT_EQ(f.vm->commissionPercent(), "7") << "0.07 shows 7";
    EXPECT_EQ(f.vm->price(), "40.00");
    ASSERT_EQ(f.vm->extras().size(), 2);
    EXPECT_EQ(f.vm->extras()[0].toMap()["kind"], "blocked");
    EXPECT_EQ(f.vm->addOnIds(), std::vector<std::int64_t>({7})) << "its add-ons from the links read";

    // One try at saving a new service. A message means values() must refuse with that toast; an
    // empty one means it must accept, and then the rate is compared.
    struct Case {
        const char* name;
        const char* minutes;
        const char* type;
        const char* percent;
        const char* message; // empty: saved values
        double rate;
    };
    // The first row breaks two rules, no name and 3 minutes, and the duration is the one reported,
    // so that check comes first. Empty minutes count as a missing field, not as too short. 5 is
    // the lowest duration accepted. An empty percent is refused for type "percent" but not for
    // "tens", which saves rate 0; 12.5 percent is saved as 0.125.
    const Case cases[] = {
        {"", "3", "percent", "40", "Duration must be at least 5 minutes", 0},
        {"Toe Art", "", "percent", "40", "Please fill in all required fields", 0},
        {"Toe Art", "5", "percent", "", "Please fill in all required fields", 0},
        {"Toe Art", "5", "tens", "", "", 0},
        {"Toe Art", "60", "percent", "12.5", "", 0.125},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // A new form for each row, so neither a toast nor a typed field of the row before can make
        // this one pass.
        ScriptedForm add;
        add.open(std::nullopt);
        // What a new service starts with, before the row's values replace it: 45 minutes and 40
        // percent.
        EXPECT_EQ(add.vm->minutes(), "45");
        EXPECT_EQ(add.vm->commissionPercent(), "40");
        add.vm->setName(c.name);
        add.vm->setPrice("30");
        add.vm->setMinutes(c.minutes);
        add.vm->setCommissionType(c.type);
        add.vm->setCommissionPercent(c.percent);
        // Checks and collects without sending anything. On a refusal it returns no value and puts
        // the reason in the toast.
        const auto v = add.vm->values();
        if (*c.message) {
            EXPECT_FALSE(v);
            EXPECT_EQ(add.toast.message(), c.message);
        } else {
            ASSERT_TRUE(v);
            EXPECT_DOUBLE_EQ(v->defaultCommissionRate, c.rate);
            EXPECT_EQ(v->addOnServiceIds, std::vector<std::int64_t>()) << "a new service knows its add-ons";
        }
    }
    // The commission hidden: an empty percent saves rate 0 without a word.
    ScriptedForm hidden;
    // With commission mode "staff_rate" the form has no commission field to fill, so the empty
    // percent that was refused above must not block the save here.
    hidden.open(std::nullopt, "staff_rate");
    hidden.vm->setName("Toe Art");
    hidden.vm->setPrice("30");
    hidden.vm->setCommissionPercent("");
    ASSERT_TRUE(hidden.vm->values());
    EXPECT_DOUBLE_EQ(hidden.vm->values()->defaultCommissionRate, 0);
    // Open price: 0 with an empty field; extra time of no minutes is left out; days off send nothing.
    hidden.vm->setPriceType("open");
    // Two extras with their starting length. The first is then set to 0 minutes and dropped from
    // the values, so one is left, with the 15 minutes it started with.
    hidden.vm->addExtra();
    hidden.vm->addExtra();
    hidden.vm->setExtraMinutes(0, "0");
    // The preset's name is worked out from the enabled days, not remembered: with day 6 added, the
    // days match no preset and the name becomes empty.
    hidden.vm->applyPreset("weekdays");
    EXPECT_EQ(hidden.vm->preset(), "weekdays");
    hidden.vm->setDayEnabled(6, true);
    EXPECT_EQ(hidden.vm->preset(), "");
    const auto v = hidden.vm->values();
    EXPECT_EQ(v->price.cents(), 0);
    ASSERT_EQ(v->extraTimes.size(), 1u);
    EXPECT_EQ(v->extraTimes[0].durationMinutes, 15);
    // Five days from the preset and day 6 make six rows. A day that is off has no row at all, and
    // the first row starts at 9 * 60 = 540 minutes after midnight.
    EXPECT_EQ(v->availabilityRows.size(), 6u);
    EXPECT_EQ(v->availabilityRows[0].startMinute, 9 * 60);
}

TEST(ServiceForm, AnEditedServiceCountsAsUnchangedOnceItsOwnReadsFilledIt) {
    ScriptedForm f;
    f.open(gel());
    // The baseline that unsaved() compares with has to take in the add-ons read from the primary,
    // so the test waits for them before it asks.
    ASSERT_TRUE(test::waitUntil([&] { return f.vm->addOnIds() == std::vector<std::int64_t>{7}; }));
    EXPECT_FALSE(f.vm->unsaved()) << "its add-ons read in, nothing typed";
    // unsaved() compares values and is not a flag set by typing: the name changed and typed back
    // counts as unchanged again.
    f.vm->setName("Gel Polish");
    EXPECT_TRUE(f.vm->unsaved());
    f.vm->setName("Gel");
    EXPECT_FALSE(f.vm->unsaved()) << "typed back as it was";
    // Takes a position in the list, not a service id; position 0 is service 7 here.
    f.vm->removeAddOn(0);
    EXPECT_TRUE(f.vm->unsaved());
}

// A second-language name emptied on the form is cleared; where the form does not show it, it stays.
TEST(ServiceForm, AnEmptiedSecondLanguageNameIsClearedAndAHiddenOneKept) {
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        ScriptedForm f;
        models::ServiceDto service = gel();
        service.nameAlt = QStringLiteral("凝膠");
        // The locale is the only difference between the two runs. The service has a stored second
        // name in both, and both empty it on the model below.
        f.open(service, "service_rate", shown ? std::optional<std::string>("zh") : std::nullopt);
        ASSERT_TRUE(test::waitUntil([&] { return f.vm->addOnIds() == std::vector<std::int64_t>{7}; }));
        f.vm->setNameAlt(QString());
        ASSERT_TRUE(f.save());
        // save() cleared the list, so the front is the first request of this save, the update of
        // the service itself.
        ASSERT_FALSE(f.primary->seen.empty());
        ASSERT_TRUE(f.primary->seen.front().body);
        const auto& body = *f.primary->seen.front().body;
        if (shown) {
            ASSERT_TRUE(body.contains("nameAlt"));
            // An explicit null tells the primary to clear the name. An absent key, as in the
            // hidden case, leaves the stored name as it is, so a user who never saw the field
            // cannot wipe it.
            EXPECT_TRUE(body["nameAlt"].is_null());
        } else {
            EXPECT_FALSE(body.contains("nameAlt"));
        }
    }
}

TEST(ServiceForm, AnEditedServiceWhoseAddOnsNeverLoadedLeavesThemAlone) {
    ScriptedForm f;
    // Both failures are set before open(), which starts the reads.
    f.primary->answer("GET /api/service-add-ons", 500, R"({"error":"internal"})");
    f.primary->answer("GET /api/categories", 500, R"({"error":"internal"})");
    f.open(gel());
    // open() waited for the links alone; the category read ends on its own time.
    ASSERT_TRUE(test::waitUntil([&] { return f.vm->categoryState() == "error"; }));
    EXPECT_FALSE(f.vm->categoryError().isEmpty()) << "the category list says why it is missing";
    EXPECT_EQ(f.vm->addOnState(), "failed");
    EXPECT_FALSE(f.vm->canAddAddOns());
    const auto v = f.vm->values();
    ASSERT_TRUE(v);
    // No value here means "not known", unlike the empty list of a new service, which means "none".
    // Sending an empty list after a failed read would remove the add-ons the service has.
    EXPECT_FALSE(v->addOnServiceIds);
    EXPECT_FALSE(v->addOnAutoPrompt);
    ASSERT_TRUE(f.save());
    // The add-on request is missing from the steps, while hours and resources are saved as usual:
    // one failed read does not stop the rest of the form from being saved.
    EXPECT_EQ(f.writes(), QStringList({"PATCH /api/services/8", "PUT /api/service-availability/replace",
                                       "PUT /api/services/8/resources"}));
    ASSERT_TRUE(f.primary->seen.front().body);
    // The service passed in has the prompt on, yet the update does not mention it, so the stored
    // setting stays as it is.
    EXPECT_FALSE(f.primary->seen.front().body->contains("addOnAutoPrompt"));
}

TEST(ServiceForm, SavesInOrderAndARetryAfterAFailedStepUpdatesTheServiceItCreated) {
    ScriptedForm f;
    f.open(std::nullopt);
    f.vm->setName("Toe Art");
    f.vm->setPrice("30");
    f.vm->setAddOnIds({7});
    // Fails the second of the four steps, after the service has been created as number 50.
    f.primary->answer("PUT /api/service-availability/replace", 500, R"({"error":"internal"})");
    EXPECT_FALSE(f.save());
    EXPECT_FALSE(f.finished) << "the form stays open";
    // The save stops at the failed step: neither resources nor add-ons are sent.
    EXPECT_EQ(f.writes(), QStringList({"POST /api/services", "PUT /api/service-availability/replace"}));
    EXPECT_EQ(f.toast.message(), "Something went wrong. Please try again.");
    EXPECT_EQ(f.filed.size(), 1u);

    f.primary->answer("PUT /api/service-availability/replace", 200, "{}");
    ASSERT_TRUE(f.save());
    EXPECT_TRUE(f.finished);
    // The flow kept the id 50 from the first answer, so the retry begins with PATCH instead of
    // POST and then goes through all the remaining steps, including the one that failed. A second
    // POST would leave two services named Toe Art.
    EXPECT_EQ(f.writes(), QStringList({"PATCH /api/services/50", "PUT /api/service-availability/replace",
                                       "PUT /api/services/50/resources", "PUT /api/services/50/add-ons"}))
        << "the service is created once";

    // An edited service whose add-ons are as stored sends no add-on request; a new order does.
    ScriptedForm edit;
    edit.open(gel());
    ASSERT_TRUE(edit.save());
    EXPECT_FALSE(edit.writes().contains("PUT /api/services/8/add-ons"));
    // Makes the list differ from the stored {7}. The second save on the same form clears the
    // recorded requests first, so the add-on request found below belongs to this save.
    edit.vm->setAddOnIds({7, 8});
    edit.vm->moveAddOn(1, -1);
    ASSERT_TRUE(edit.save());
    EXPECT_TRUE(edit.writes().contains("PUT /api/services/8/add-ons"));
}

// Runs the same edit against one refused route at a time and compares the toast, the number of
// filed reports and that the form stays open.
TEST(ServiceForm, EachRefusalShowsItsWords) {
    struct Case {
        const char* route;
        int status;
        const char* body;
        const char* message;
        bool filed;
    };
    // The add-on rows fail after the service was updated, hence "Service saved, but". An error
    // code without words of its own, such as add_on_elsewhere, gets the general message. The
    // deposit row is refused at the first step; it is the user's to correct and is not filed.
    const Case cases[] = {
        {"PUT /api/services/8/add-ons", 404, "Not Found", "Update the main device first, then try again.", true},
        {"PUT /api/services/8/add-ons", 400, R"({"error":"add_on_too_many"})",
         "Service saved, but its add-ons were not: a service can have at most 10 add-ons.", true},
        {"PUT /api/services/8/add-ons", 400, R"({"error":"add_on_self"})",
         "Service saved, but its add-ons were not: a service can't be its own add-on.", true},
        {"PUT /api/services/8/add-ons", 400, R"({"error":"add_on_elsewhere"})", "Something went wrong. Please try again.", true},
        {"PATCH /api/services/8", 400, R"({"error":"deposit_service_unpriced","field":"bookingDepositRequired"})",
         "This service doesn't have a fixed price, so it can't require a deposit. Set a fixed price or turn the deposit off.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        ScriptedForm f;
        f.open(gel());
        // Empties the list so that it differs from the stored {7}. With an unchanged list no
        // add-on request is sent, and the add-on rows would never meet their refusal.
        f.vm->setAddOnIds({});
        f.primary->answer(c.route, c.status, c.body);
        EXPECT_FALSE(f.save());
        EXPECT_EQ(f.toast.message(), c.message);
        EXPECT_EQ(f.filed.size(), c.filed ? 1u : 0u);
        EXPECT_FALSE(f.finished);
    }
}

TEST(AddOnPicker, OffersOnlyActiveFixedPricedOtherServicesAndStopsAtTen) {
    auto primary = test::CatalogueScriptedPrimary::make();
    // Hair has no service at all, which the chip and the empty list at the end rely on.
    primary->answer("GET /api/categories", 200,
                    R"([{"id":3,"name":"Nail","type":"service","sortOrder":0,"isActive":true},)"
                    R"({"id":4,"name":"Hair","type":"service","sortOrder":1,"isActive":true}])");
    // Three services that must not be offered, each for one reason: the edited service itself, an
    // open price, and one no longer active.
    std::string services = R"([{"id":1,"name":"Self","price":10,"categoryId":3},)"
                           R"({"id":2,"name":"Open","price":0,"priceType":"open","categoryId":3},)"
                           R"({"id":3,"name":"Retired","price":10,"categoryId":3,"isActive":false})";
    // Adds ids 10 to 20, eleven services that may be offered: one more than a service can have as
    // add-ons.
    for (int i = 10; i < 21; ++i)
        services += R"(,{"id":)" + std::to_string(i) + R"(,"name":"Art )" + std::to_string(i) + R"(","price":5,"categoryId":3})";
    services += "]";
    primary->answer("GET /api/services", 200, services);
    auto client = primary->client();
    data::DomainBus bus;
    settings::CatalogueQueries queries({[client] { return client; }, &bus, {}});
    // Opened for service 1 with ten already picked: 2, which the list does not offer, and 10 to
    // 18. The limit is therefore reached before the first tap.
    settings::AddOnPickerViewModel picker(&queries, 1, {2, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    ASSERT_TRUE(test::waitUntil([&] { return picker.listState() == "rows"; }));
    QStringList names;
    for (const QVariant& r : picker.rows())
        names << r.toMap()["name"].toString();
    EXPECT_FALSE(names.contains("Self"));
    EXPECT_FALSE(names.contains("Open"));
    EXPECT_FALSE(names.contains("Retired"));
    EXPECT_EQ(names.size(), 11);
    // Two chips: "All" and Nail. Hair gets none because choosing it would show an empty list.
    EXPECT_EQ(picker.chips().size(), 2) << "All, and only the category with candidates";

    // An eleventh pick is refused: the list stays at ten and the limit notice shows.
    picker.toggle(20);
    EXPECT_TRUE(picker.limitShown()) << "ten picked, the open-priced one among them";
    EXPECT_EQ(picker.picked().size(), 10u);
    // Taking 10 out leaves nine and hides the notice, so 20 can then be added, at the end of the
    // order.
    picker.toggle(10);
    EXPECT_FALSE(picker.limitShown());
    picker.toggle(20);
    EXPECT_EQ(picker.picked().back(), 20);
    EXPECT_EQ(picker.picked().front(), 2) << "an id the list does not show stays picked";
    // The query is trimmed and ignores case: "art 2" is found in "Art 20" alone, as the other
    // names run from Art 10 to Art 19.
    picker.setQuery("  art 2 ");
    EXPECT_EQ(picker.rows().size(), 1);
    // Spaces alone filter nothing, so the empty list below comes from category 4 and not from the
    // query.
    picker.setQuery("   ");
    picker.setCategoryId(4);
    EXPECT_EQ(picker.listState(), "empty");
}

TEST(ServiceForm, ANewServiceWithItsHoursResourceAndAddOnIsStoredAndOfferedAtTheSale) {
    test::ScreenRig rig;
    test::signInAsMenuManager(rig);
    AppToast toast(nullptr);
    toast.attachHost();
    QPointer<QQuickItem> overlay;
    // Asks for the overlay item each time instead of keeping one, because no window exists yet.
    // The test points it at the settings page first and at the Sales screen later. The QPointer
    // becomes null if its item is destroyed.
    KitDialogs kit([&] { return overlay.data(); });
    const auto client = rig.client;
    settings::CatalogueQueries queries({[client] { return client; }, &rig.bus, {}});
    resources::ResourceQueries resourceQueries(std::make_shared<resources::ResourceRepository>([client] { return client; }),
                                               &rig.bus);
    ScreenServices services = rig.services();
    services.dialogs = &kit;
    services.toast = &toast;
    settings::CategoryItemsViewModel::Deps deps;
    deps.services = services;
    deps.queries = &queries;
    deps.categoryId = rig.count("SELECT id FROM categories WHERE name = 'Nail'");
    // The services are copied into the callback, but the two query objects are held by bare
    // pointer; both are declared before the list's model and so outlive it.
    deps.openServiceForm = [services, q = &queries, r = &resourceQueries](std::optional<models::ServiceDto> s,
                                                                         std::int64_t categoryId, QObject* owner) {
        ServiceFormViewModel::Deps form;
        form.services = services;
        form.queries = q;
        form.resources = r;
        form.primaryLocale = "en";
        form.altLocale = std::string("zh");
        return settings::showServiceFormPage(std::move(form), std::move(s), categoryId, owner);
    };
    settings::CategoryItemsViewModel vm(std::move(deps));
    test::QmlHarness harness(QSize(1180, 1400));
    ASSERT_TRUE(harness.load("features/settings/presentation/CategoryItemsScreen.qml", {{"vm", QVariant::fromValue(&vm)}}));
    // Set before the first tap, since the form and the picker are opened through the dialogs,
    // which ask for this item.
    overlay = harness.root();
    ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == "rows"; }));
    // Looks the item up anew on each call; items come and go as pages open and close, so a pointer
    // kept from before could be dangling.
    const auto item = [&](const QString& name) { return serviceFormItem(harness.view().contentItem(), name); };

    harness.click(item("itemsAdd"));
    ASSERT_TRUE(test::waitUntil([&] { return item("serviceFormSave") != nullptr; }));
    // The form's model hangs below the list's model, which was passed as its owner, so it can be
    // found there without a handle from the callback.
    auto* form = vm.findChild<ServiceFormViewModel*>();
    ASSERT_TRUE(form);
    const std::int64_t station = rig.count("SELECT id FROM resources WHERE name = 'Nail Station 1'");
    const std::int64_t nailArt = rig.count("SELECT id FROM services WHERE name = 'Nail Art'");
    // The resource rows appear after their own read. Waiting for them makes the next check cover
    // that read too: filling in the page must not count as a change.
    ASSERT_TRUE(test::waitUntil([&] { return item("serviceFormResource_" + QString::number(station)) != nullptr; }));
    EXPECT_FALSE(form->unsaved()) << "the page as it opened";
    form->setName("Toe Art");
    EXPECT_TRUE(form->unsaved());
    form->setNameAlt("趾甲彩繪");
    form->setAddOnAutoPrompt(true);
    form->setPrice("35");
    // The days get no hours of their own, so the stored rows checked below show the default ones.
    for (int day = 2; day <= 6; ++day)
        form->setDayEnabled(day, true);
    harness.click(item("serviceFormResource_" + QString::number(station)));
    ASSERT_TRUE(form->canAddAddOns());
    ASSERT_TRUE(item("serviceFormAddAddOn"));
    // Below the window's edge: what its tap runs.
    form->pickAddOns();
    ASSERT_TRUE(test::waitUntil([&] { return item("addOnPickerRow_" + QString::number(nailArt)) != nullptr; }));
    harness.shot("service_form_add_on_picker");
    auto* picker = form->findChild<settings::AddOnPickerViewModel*>();
    ASSERT_TRUE(picker);
    picker->setQuery("nail art");
    // Lets the list lay itself out for the query, so that the click lands where the row now is.
    QCoreApplication::processEvents();
    harness.click(item("addOnPickerRow_" + QString::number(nailArt)));
    ASSERT_TRUE(item("addOnPickerDone"));
    harness.click(item("addOnPickerDone"));
    ASSERT_TRUE(test::waitUntil([&] { return form->addOnIds() == std::vector<std::int64_t>({nailArt}); }));
    QCoreApplication::processEvents();
    harness.shot("service_form_new");
    ASSERT_TRUE(item("serviceFormSave"));
    harness.click(item("serviceFormSave"));
    // The page closes after a successful save, so the missing button marks its end; the rows are
    // not read from the store before that.
    ASSERT_TRUE(test::waitUntil([&] { return item("serviceFormSave") == nullptr; }));
    EXPECT_EQ(toast.message(), "Service saved");

    const std::int64_t id = rig.count("SELECT id FROM services WHERE name = 'Toe Art' AND name_alt = '趾甲彩繪' AND price = 35");
    ASSERT_GT(id, 0);
    EXPECT_EQ(rig.count("SELECT COUNT(*) FROM services WHERE name = 'Toe Art'"), 1);
    // Days 2 to 6 give five rows from 540 to 1080, which is 9:00 to 18:00. The count without
    // conditions that follows shows that no other day was stored.
    EXPECT_EQ(rig.count("SELECT COUNT(*) FROM service_availability WHERE service_id = ? AND weekday BETWEEN 2 AND 6 "
                        "AND start_minute = 540 AND end_minute = 1080",
                        {id}),
              5);
    EXPECT_EQ(rig.count("SELECT COUNT(*) FROM service_availability WHERE service_id = ?", {id}), 5);
    EXPECT_EQ(rig.count("SELECT resource_id FROM service_resources WHERE service_id = ?", {id}), station);
    EXPECT_EQ(rig.count("SELECT add_on_service_id FROM service_add_ons WHERE service_id = ?", {id}), nailArt);

    // The sale's catalogue, read as the Sales screen reads it, offers the service and its add-on.
    settings::CatalogueQueries sale({[client] { return client; }, &rig.bus, {}});
    const auto offered = test::waitFor(sale.activeServices().get());
    EXPECT_TRUE(std::any_of(offered.begin(), offered.end(), [&](const models::ServiceDto& s) { return s.id == id; }));
    const auto addOns = test::waitFor(sale.resolveAddOns(id));
    ASSERT_EQ(addOns.size(), 1u);
    EXPECT_EQ(addOns[0].name, "Nail Art");
    // The list page was never reopened: it has to pick up the new service by itself after the
    // save.
    ASSERT_TRUE(test::waitUntil([&] {
        for (const QVariant& r : vm.rows())
            if (r.toMap()["name"] == "Toe Art")
                return true;
        return false;
    })) << "the list reads again";

    // At the sale itself: the Sales screen shows the new service; a tap on it asks for its add-on,
    // and both go into the cart.
    const ClientSource source = [client] { return client; };
    CartNotifier cart(CartNotifier::Ports{std::make_shared<ApiCartQuoteSource>(source),
                                          [] { return std::optional<std::int64_t>(); }, {},
                                          [] { return network::newIdempotencyKey(); }});
    CheckInRepository checkIn(source);
    ApiCartTicketPort tickets(source);
    UnavailableCertificates certificates;
    CartTicketWriter writer(CartTicketWriter::Deps{&cart, &checkIn, &tickets, &certificates, nullptr});
    CartPanelViewModel::Deps panelDeps;
    panelDeps.cart = &cart;
    panelDeps.writer = &writer;
    // No ticket to append to, so the cart stands on its own and the setter has nothing to keep.
    panelDeps.appendToTicketId = [] { return std::optional<std::int64_t>(); };
    panelDeps.setAppendToTicketId = [](std::optional<std::int64_t>) {};
    panelDeps.newKey = [] { return network::newIdempotencyKey(); };
    CartPanelViewModel cartPanel(std::move(panelDeps));
    CartAddOns addOnLinks(&sale);
    CataloguePanelPorts salePorts;
    salePorts.services = std::make_shared<ScreenServices>(services);
    salePorts.cart = &cart;
    salePorts.cartPanel = &cartPanel;
    salePorts.addOns = &addOnLinks;
    // Made without a parent, so the unique_ptr is its only owner. It is declared after the ports'
    // objects and is destroyed before them.
    std::unique_ptr<CataloguePanelViewModel> catalogue(makeCataloguePanelViewModel(salePorts, nullptr));
    test::QmlHarness sales;
    ASSERT_TRUE(sales.load(QStringLiteral("features/sales/presentation/SalesScreen.qml"),
                           {{"catalogue", QVariant::fromValue(catalogue.get())}, {"cart", QVariant::fromValue(&cartPanel)}}));
    // From here the dialogs must open over the Sales window; left on the settings page, the add-on
    // question would not be found under this window's root.
    overlay = sales.root();
    ASSERT_TRUE(test::waitUntil([&] { return catalogue->contentState() == CataloguePanelViewModel::Cards; }));
    catalogue->setSearch("Toe");
    QQuickItem* saleRoot = sales.view().contentItem();
    const QString cardName = QStringLiteral("catalogueCard-service-%1").arg(id);
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(saleRoot, cardName) != nullptr; }));
    EXPECT_TRUE(test::visibleText(test::findVisibleItem(saleRoot, cardName)).contains("Toe Art"));
    sales.click(test::findVisibleItem(saleRoot, cardName));
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(saleRoot, "addOnRow-0") != nullptr; }));
    EXPECT_TRUE(test::visibleText(test::findVisibleItem(saleRoot, "addOnRow-0")).contains("Nail Art"));
    sales.click(test::findVisibleItem(saleRoot, "addOnRow-0"));
    sales.click(test::findVisibleItem(saleRoot, "addOnSelectMain"));
    // Two lines alone are not enough: the cart must also have finished its work before its content
    // is read and the shot taken.
    ASSERT_TRUE(test::waitUntil([&] { return cart.state()->items.size() == 2 && !cart.busy(); }));
    QStringList inCart;
    for (const CartItem& line : cart.state()->items)
        inCart << (line.service ? line.service->name : QString());
    // The order matters: the main service comes first and its add-on after it.
    EXPECT_EQ(inCart, QStringList({"Toe Art", "Nail Art"}));
    sales.shot("sales_screen_new_service_in_cart");
}

// Takes the pictures in four variants, two themes by two languages, each with a service form and a
// product form. On the way it checks the layout and texts that need the real page: the deposit
// chips, the commission segments and the extra-time menu.
TEST(ServiceForm, ShotsOfTheServiceAndProductFormsInLightAndDarkInEnglishAndChinese) {
    for (const bool dark : {false, true}) {
        for (const auto language : {AppLanguage::English, AppLanguage::TraditionalChinese}) {
            // Each variant starts with a store of its own and signs in again, so nothing carries
            // over from the one before.
            test::ScreenRig rig;
            test::signInAsMenuManager(rig);
            setActiveLanguage(language);
            const QString suffix = QString("%1_%2").arg(dark ? "dark" : "light", language == AppLanguage::English ? "en" : "zh");
            AppToast toast(nullptr);
            toast.attachHost();
            QPointer<QQuickItem> overlay;
            KitDialogs kit([&] { return overlay.data(); });
            const auto client = rig.client;
            settings::CatalogueQueries queries({[client] { return client; }, &rig.bus, {}});
            resources::ResourceQueries resourceQueries(
                std::make_shared<resources::ResourceRepository>([client] { return client; }), &rig.bus);
            ScreenServices services = rig.services();
            services.dialogs = &kit;
            services.toast = &toast;
            for (const char* category : {"Nail", "Retail"}) {
                settings::CategoryItemsViewModel::Deps deps;
                deps.services = services;
                deps.queries = &queries;
                deps.categoryId = rig.count("SELECT id FROM categories WHERE name = ?", {std::string(category)});
                deps.altLocale = [] { return std::optional<std::string>("zh"); };
                deps.commissionMode = [] { return std::string("service_rate"); };
                deps.openServiceForm = [services, q = &queries, r = &resourceQueries](std::optional<models::ServiceDto> s,
                                                                                     std::int64_t id, QObject* owner) {
                    ServiceFormViewModel::Deps form;
                    form.services = services;
                    form.queries = q;
                    form.resources = r;
                    form.primaryLocale = "en";
                    form.altLocale = std::string("zh");
                    form.commissionMode = [] { return std::string("service_rate"); };
                    form.depositsOn = [] { return true; };
                    return settings::showServiceFormPage(std::move(form), std::move(s), id, owner);
                };
                deps.openProductForm = [services, q = &queries](settings::CategoryItemsViewModel::ProductFormRequest r,
                                                                QObject* owner) {
                    return settings::showProductFormPage(services, q, "en", std::string("zh"), std::move(r.product),
                                                         r.categoryId, owner);
                };
                settings::CategoryItemsViewModel vm(std::move(deps));
                // Much taller than a real window, so that the long form fits into one picture.
                test::QmlHarness harness(QSize(1180, 2600));
                harness.theme().setDark(dark);
                ASSERT_TRUE(harness.load("features/settings/presentation/CategoryItemsScreen.qml",
                                         {{"vm", QVariant::fromValue(&vm)}}));
                overlay = harness.root();
                ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == "rows"; }));
                const qint64 first = vm.rows()[0].toMap()["id"].toLongLong();
                // Opens the first row for editing through the model; which form comes up depends
                // on whether the category holds services or products.
                vm.edit(first);
                const QString save = QString(category) == "Nail" ? "serviceFormSave" : "productFormSave";
                ASSERT_TRUE(test::waitUntil([&] { return serviceFormItem(harness.view().contentItem(), save) != nullptr; }));
                // Finds nothing for the product form, which skips the steps that only the service
                // form has.
                if (auto* form = vm.findChild<ServiceFormViewModel*>()) {
                    // Waits for the add-ons before the form is changed, so the picture shows them
                    // loaded. The extra, the hours and the deposit set below unfold the parts that
                    // are otherwise closed.
                    ASSERT_TRUE(test::waitUntil([&] { return form->addOnState() == "rows"; }));
                    form->addExtra();
                    form->applyPreset("weekdays");
                    form->deposit()->setOverride(true);
                    form->deposit()->setMode(QString("percent"));
                }
                QCoreApplication::processEvents();
                if (QString(category) == "Nail") {
                    // The deposit card lays its chips out below its switches.
                    const auto below = [&] {
                        QQuickItem* chips = serviceFormItem(harness.view().contentItem(), "depositOverrideMode");
                        QQuickItem* row = serviceFormItem(harness.view().contentItem(), "depositOverrideSwitch");
                        // Both positions are taken in scene coordinates because the two items may
                        // have different parents. A missing item gives false, so the wait goes on
                        // until both are there and laid out.
                        return chips && row && chips->mapToScene(QPointF(0, 0)).y() > row->mapToScene(QPointF(0, 0)).y();
                    };
                    EXPECT_TRUE(test::waitUntil(below));
                }
                harness.waitForFrame();
                harness.shot(QString("%1_form_edit_%2").arg(QString(category) == "Nail" ? "service" : "product", suffix));
                if (auto* form = vm.findChild<ServiceFormViewModel*>()) {
                    form->pickAddOns();
                    ASSERT_TRUE(test::waitUntil([&] { return serviceFormItem(harness.view().contentItem(), "addOnPickerDone") != nullptr; }));
                    auto* picker = form->findChild<settings::AddOnPickerViewModel*>();
                    ASSERT_TRUE(picker);
                    ASSERT_TRUE(test::waitUntil([&] { return picker->listState() == "rows"; }));
                    harness.shot("service_form_add_on_picker_" + suffix);
                    harness.click(serviceFormItem(harness.view().contentItem(), "addOnPickerCancel"));
                    // The picker must be gone before the next tap, or the click would meet it
                    // instead of the form below.
                    ASSERT_TRUE(test::waitUntil([&] { return serviceFormItem(harness.view().contentItem(), "addOnPickerDone") == nullptr; }));
                    // The commission type's segments: a tap on Flat shows the flat field in place of the percent.
                    QQuickItem* root = harness.view().contentItem();
                    harness.click(serviceFormItem(root, "segment-flat"));
                    EXPECT_EQ(form->commissionType(), "flat");
                    ASSERT_TRUE(test::waitUntil([&] { return serviceFormItem(root, "serviceFormFlat") != nullptr; }));
                    // Not found means not visible here: the percent field may still exist, but the
                    // user no longer sees it.
                    EXPECT_EQ(serviceFormItem(root, "serviceFormPercent"), nullptr);
                    // Each kind of extra time is offered with what it means for the staff member.
                    harness.click(serviceFormItem(root, "serviceFormExtraKind_0"));
                    // The last of the three entries; once it is there, the loop below can read all
                    // of them without meeting a null item.
                    ASSERT_TRUE(test::waitUntil([&] { return serviceFormItem(root, "glassDropdownEntry_2") != nullptr; }));
                    QStringList details;
                    for (int i = 0; i < 3; ++i)
                        details << serviceFormItem(serviceFormItem(root, QString("glassDropdownEntry_%1").arg(i)), "kitMenuRowDetail")
                                       ->property("text").toString();
                    // English compares all three explanations in order; Chinese checks the first,
                    // enough to see that the text follows the language.
                    if (language == AppLanguage::English)
                        EXPECT_EQ(details, QStringList({"Cleanup · staff busy · customer gone", "Color setting · perm · staff free",
                                                        "After-care · staff returns"}));
                    else
                        EXPECT_EQ(details.first(), "清潔・員工占用・客戶離場");
                    harness.waitForFrame();
                    harness.shot("service_form_extra_kinds_" + suffix);
                }
            }
        }
    }
    // The active language is shared by the whole process, so it is put back for the tests that run
    // after this one.
    setActiveLanguage(AppLanguage::English);
}
