// The catalogue's data layer against a scripted primary: what the readers accept, what the
// repositories send, the add-on links and booking windows, and the cached reads with the add-ons
// they resolve for a service.

#include "catalogue_fixture.h"
#include "core/data/changed_domains_interceptor.h"
#include "core/data/domain_bus.h"
#include "features/settings/data/catalogue_queries.h"
#include "manual_timers.h"
#include "wait.h"
#include "json_view_of.h"

#include <gtest/gtest.h>

#include <functional>

using namespace glimmerpad;
using namespace glimmerpad::settings;
using models::Json;

namespace {

// Members initialise in the order they are declared: the client is built on the scripted primary,
// and source then copies the client. Reordering them would copy a client that doesn't exist yet.
struct CatalogueRig {
    std::shared_ptr<test::CatalogueScriptedPrimary> primary = test::CatalogueScriptedPrimary::make();
    std::shared_ptr<network::ApiClient> client = primary->client();
    CatalogueClient source = [c = client] { return c; };
};

std::string bodyOf(const network::ApiRequest& r) { return r.body ? r.body->dump() : std::string("<none>"); }

TEST(CatalogueReaders, RequiredMembersAndWrongKinds) {
    // These are member lists without their braces, so a case can append more members before the
    // reader helpers add "{" and "}".
    const std::string service = R"("id":5,"name":"Cut","price":25,"categoryId":2)";
    const std::string product = R"("id":8,"name":"Oil","categoryId":3,"price":12.5)";
    const std::string category = R"("id":2,"name":"Hair","type":"service","sortOrder":0)";
    struct Case {
        const char* name;
        std::function<void()> read;
        bool reads;
    };
    // Each helper returns a closure that parses and reads when it is called, so nothing throws
    // while the table is being built. The text is captured by value because the concatenated
    // strings are temporaries.
    auto svc = [](const std::string& members) { return [members] { ServiceDto::fromJson(glimmerpad::test::jsonView(Json::parse("{" + members + "}"))); }; };
    auto prd = [](const std::string& members) { return [members] { ProductDto::fromJson(glimmerpad::test::jsonView(Json::parse("{" + members + "}"))); }; };
    auto cat = [](const std::string& members) { return [members] { CategoryDto::fromJson(glimmerpad::test::jsonView(Json::parse("{" + members + "}"))); }; };
    // Where a case must fail, the fragment is complete apart from the point its name gives. The
    // plain product and category lack isActive, so later cases append it to make sure that its
    // absence isn't what fails them.
    const Case cases[] = {
        {"a service without isActive", svc(service), true},
        {"a product without isActive", prd(product), false},
        {"a product with isActive", prd(product + R"(,"isActive":true)"), true},
        {"a category without isActive", cat(category), false},
        {"a category without sortOrder", cat(R"("id":2,"name":"Hair","type":"service","isActive":true)"), false},
        {"a category of another type", cat(category + R"(,"isActive":true,"type":"gift")"), false},
        {"stock 2.5", prd(product + R"(,"isActive":true,"stock":2.5)"), false},
        {"a price as text", svc(R"("id":5,"name":"Cut","price":"12","categoryId":2)"), false},
        {"a service without a price", svc(R"("id":5,"name":"Cut","categoryId":2)"), false},
        {"estimatedMinutes 45.5", svc(service + R"(,"estimatedMinutes":45.5)"), false},
        {"addOnAutoPrompt as text", svc(service + R"(,"addOnAutoPrompt":"yes")"), false},
        {"an extra time kind with a capital", svc(service + R"(,"extraTimes":[{"kind":"Processing","durationMinutes":5}])"), false},
        {"extraTimes null", svc(service + R"(,"extraTimes":null)"), true},
    };
    // Any exception counts as a rejection here; the type and wording of one of them are checked
    // further down.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reads)
            EXPECT_NO_THROW(c.read());
        else
            EXPECT_ANY_THROW(c.read());
    }

    // The service leaves out isActive, the minutes and the commission, so the checks below pin the
    // reader's defaults: active, 45 minutes, rate 0.4 and "percent". A deposit of 12.9 becomes 12,
    // not 13.
    const auto s = ServiceDto::fromJson(glimmerpad::test::jsonView(Json::parse("{" + service + R"(,"bookingDepositValue":12.9})")));
    EXPECT_TRUE(s.isActive);
    EXPECT_EQ(s.price, Money::fromCents(2500)) << "an integer price is dollars";
    EXPECT_EQ(s.estimatedMinutes, 45);
    EXPECT_DOUBLE_EQ(s.defaultCommissionRate, 0.4);
    EXPECT_EQ(s.commissionType, "percent");
    EXPECT_EQ(s.bookingDepositValue, 12) << "truncated toward zero";
    EXPECT_TRUE(s.extraTimes.empty());
    // An explicit null reads as no deposit at all, which differs from a deposit of 0.
    EXPECT_FALSE(ServiceDto::fromJson(glimmerpad::test::jsonView(Json::parse("{" + service + R"(,"bookingDepositValue":null})"))).bookingDepositValue);
    EXPECT_EQ(CategoryDto::fromJson(glimmerpad::test::jsonView(Json::parse("{" + category + R"(,"isActive":true})"))).itemCount, 0);
    // The table already requires this input to throw. This step pins the message, which has to
    // repeat the rejected kind with its capital.
    try {
        svc(service + R"(,"extraTimes":[{"kind":"Processing","durationMinutes":5}])")();
    } catch (const models::JsonDecodeError& e) {
        EXPECT_NE(std::string(e.what()).find("Unknown ExtraTimeKind: Processing"), std::string::npos) << e.what();
    }
    // Comparing the dumped text also fixes the member order, here and in the request bodies
    // checked below.
    EXPECT_EQ(models::extraTimeSegmentJson({models::ExtraTimeKind::processing, 20}).dump(),
              R"({"kind":"processing","durationMinutes":20})");
}

TEST(CatalogueRepositories, ListsSendTheirQueriesAndReadEmptyBodies) {
    CatalogueRig rig;
    CategoryRepository categories(rig.source);
    // The scripted reply stays in force until it is replaced, so all three list calls below read
    // the same empty body and differ in the query they send.
    rig.primary->answer("GET /api/categories", 200, "");
    EXPECT_TRUE(test::waitFor(categories.list()).empty()) << "an empty body is an empty list";
    // Without arguments no includeInactive is sent at all, rather than one set to "false". Query
    // values travel as text, hence "true" in quotes below.
    EXPECT_EQ(rig.primary->last().queryParameters.dump(), "{}");
    test::waitFor(categories.list(true));
    EXPECT_EQ(rig.primary->last().queryParameters.dump(), R"({"includeInactive":"true"})");
    test::waitFor(categories.listByType(CategoryType::service));
    EXPECT_EQ(rig.primary->last().queryParameters.dump(), R"({"type":"service"})");

    ProductRepository products(rig.source);
    rig.primary->answer("GET /api/products", 200,
                        R"([{"id":8,"name":"Oil","categoryId":3,"price":12.5,"isActive":true,"stock":4},{"id":9}])");
    // The first product is valid and the second has nothing but an id. The list read throws
    // instead of returning the one good row, and because the request went out before the reply was
    // read, its query can still be checked.
    EXPECT_ANY_THROW(test::waitFor(products.listByCategory(3, true))) << "one bad element fails the list";
    EXPECT_EQ(rig.primary->last().queryParameters.dump(), R"({"categoryId":"3","includeInactive":"true"})");
    ServiceRepository services(rig.source);
    rig.primary->answer("GET /api/services", 200, R"([{"id":5,"name":"Cut","price":25,"categoryId":2}])");
    EXPECT_EQ(test::waitFor(services.fetchByCategory(2)).at(0).name, "Cut");
    EXPECT_EQ(rig.primary->last().queryParameters.dump(), R"({"categoryId":"2"})");
}

TEST(CatalogueRepositories, WritesSendTheirRoutesAndBodies) {
    CatalogueRig rig;
    CategoryRepository categories(rig.source);
    ServiceRepository services(rig.source);
    ProductRepository products(rig.source);
    rig.primary->answer("POST /api/categories", 201, R"({"id":41})");
    // The reply holds nothing but the id, and create hands back that number, so no complete
    // category is needed in the answer.
    EXPECT_EQ(test::waitFor(categories.create("Nails", CategoryType::service)), 41);
    EXPECT_EQ(bodyOf(rig.primary->last()), R"({"name":"Nails","type":"service"})");

    // The call is stored as a function so that its request isn't sent until the loop reaches the
    // case; last() then belongs to that case.
    struct Case {
        const char* name;
        std::function<QCoro::Task<>()> call;
        const char* route;
        const char* body;
    };
    ServiceUpdate serviceUpdate;
    serviceUpdate.id = 7;
    serviceUpdate.name = "Cut";
    serviceUpdate.price = Money::fromCents(4550);
    serviceUpdate.categoryId = 2;
    // A FieldUpdate has three states: left out sends no member, null() sends an explicit null that
    // clears the value, and to() sends a new value. This update uses the last two, while its
    // untouched alternate name shows the first.
    serviceUpdate.commissionFlat = FieldUpdate<Money>::null();
    serviceUpdate.bookingDepositValue = FieldUpdate<std::int64_t>::to(20);
    ProductUpdate productUpdate;
    productUpdate.id = 8;
    productUpdate.name = "Oil";
    productUpdate.categoryId = 3;
    productUpdate.price = Money::fromCents(1250);
    productUpdate.sku = FieldUpdate<QString>::null();
    // The copy keeps every other field equal, so the two product cases differ in the sku, cleared
    // against left out, and in the alternate name.
    ProductUpdate productLeftOut = productUpdate;
    productLeftOut.sku = FieldUpdate<QString>::leftOut();
    productLeftOut.nameAlt = FieldUpdate<QString>::to("油");
    // Money goes out in dollars, so 4550 cents become 45.5. The service update also sends members
    // the test never set, such as 45 minutes and an empty extraTimes, while the category update
    // sends just what it was given. The verbs differ by kind: services deactivate with DELETE and
    // activate with POST, where the product and category cases use PATCH.
    const Case cases[] = {
        {"a category renamed only",
         [&] { return categories.update(4, QStringLiteral("Brows"), FieldUpdate<QString>::leftOut(), std::nullopt); },
         "PATCH /api/categories/4", R"({"name":"Brows"})"},
        {"a category's alternate name cleared",
         [&] { return categories.update(4, std::nullopt, FieldUpdate<QString>::null(), CategoryType::product); },
         "PATCH /api/categories/4", R"({"nameAlt":null,"type":"product"})"},
        {"a service update keeps its alternate name and clears its flat commission", [&] { return services.update(serviceUpdate); },
         "PATCH /api/services/7",
         R"({"name":"Cut","price":45.5,"categoryId":2,"estimatedMinutes":45,"defaultCommissionRate":0.4,)"
         R"("commissionType":"percent","commissionFlat":null,"extraTimes":[],"bookingDepositValue":20})"},
        {"a product's sku cleared", [&] { return products.update(productUpdate); }, "PATCH /api/products/8",
         R"({"name":"Oil","categoryId":3,"price":12.5,"sku":null})"},
        {"a product's sku left out", [&] { return products.update(productLeftOut); }, "PATCH /api/products/8",
         R"({"name":"Oil","nameAlt":"油","categoryId":3,"price":12.5})"},
        {"services deactivate with a DELETE", [&] { return services.deactivate(7); }, "DELETE /api/services/7", "<none>"},
        {"and activate with a POST", [&] { return services.activate(7); }, "POST /api/services/7/activate", "<none>"},
        {"products activate with a PATCH", [&] { return products.activate(8); }, "PATCH /api/products/8/activate", "<none>"},
        {"categories deactivate with a PATCH", [&] { return categories.deactivate(4); },
         "PATCH /api/categories/4/deactivate", "<none>"},
        {"an empty reorder", [&] { return products.reorder({}); }, "PATCH /api/products/reorder", "[]"},
        {"a reorder", [&] { return services.reorder({{5, 0}, {3, 1}}); }, "PATCH /api/services/reorder",
         R"([{"id":5,"sortOrder":0},{"id":3,"sortOrder":1}])"},
    };
    // None of these routes has a scripted reply, so each call gets the default 200 with "[]", and
    // the writes have to accept that body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::waitFor(c.call());
        EXPECT_EQ(rig.primary->last().method + " " + rig.primary->last().path, c.route);
        EXPECT_EQ(bodyOf(rig.primary->last()), c.body);
    }

    // The fields left unset still go out with their defaults. Compared with the update above, the
    // create body adds priceType, bookingDepositRequired and addOnAutoPrompt, and it has no
    // commissionFlat or bookingDepositValue.
    ServiceCreate created;
    created.name = "Gloss";
    created.price = Money::fromCents(3000);
    created.categoryId = 2;
    created.extraTimes = {{models::ExtraTimeKind::processing, 20}};
    rig.primary->answer("POST /api/services", 201, R"({"id":12,"name":"Gloss","price":30,"categoryId":2})");
    EXPECT_EQ(test::waitFor(services.create(created)).id, 12);
    EXPECT_EQ(bodyOf(rig.primary->last()),
              R"({"name":"Gloss","price":30.0,"categoryId":2,"estimatedMinutes":45,"defaultCommissionRate":0.4,)"
              R"("commissionType":"percent","extraTimes":[{"kind":"processing","durationMinutes":20}],)"
              R"("priceType":"fixed","bookingDepositRequired":false,"addOnAutoPrompt":false})");
    // The status is a success, yet create has to return an id, so a body without one raises a
    // decode error rather than yielding a made-up value.
    rig.primary->answer("POST /api/products", 201, R"({"ok":true})");
    EXPECT_THROW(test::waitFor(products.create(ProductCreate{})), models::JsonDecodeError) << "a reply without its id";
    rig.primary->answer("PATCH /api/categories/4", 409, R"({"error":"type_locked"})");
    try {
        // The call has to throw. If it returned, the next line would record the failure, since a
        // try block without an exception would otherwise pass silently.
        test::waitFor(categories.update(4, std::nullopt, FieldUpdate<QString>::leftOut(), CategoryType::product));
        ADD_FAILURE() << "a refusal reaches the caller";
    } catch (const network::ApiError& e) {
        EXPECT_EQ(e.errorCode(), "type_locked");
    }
}

TEST(ServiceAddOnRepository, LinksMissingRoutesAndRefusals) {
    CatalogueRig rig;
    ServiceAddOnRepository repo(rig.source);
    // The reply lists add-on 9 before 8, but their sortOrder values are 1 and 0, so the links of
    // service 5 must come out as 8, 9.
    rig.primary->answer("GET /api/service-add-ons", 200,
                        R"([{"serviceId":5,"addOnServiceId":9,"sortOrder":1},{"serviceId":5,"addOnServiceId":8,"sortOrder":0}])");
    const auto links = test::waitFor(repo.fetchAll());
    EXPECT_EQ(links.of(5), (std::vector<std::int64_t>{8, 9}));
    EXPECT_TRUE(links.of(6).empty());
    EXPECT_FALSE(links.noAddOnEndpoint);

    // The two 404 replies differ in their body alone. Plain text gives an empty set of links with
    // noAddOnEndpoint set, while a JSON error body is thrown as an ApiError.
    rig.primary->answer("GET /api/service-add-ons", 404, "Route not found");
    const auto marker = test::waitFor(repo.fetchAll());
    EXPECT_TRUE(marker.noAddOnEndpoint) << "a plain 404 is the primary's router";
    EXPECT_TRUE(marker.of(5).empty());
    rig.primary->answer("GET /api/service-add-ons", 404, R"({"error":"not_found"})");
    EXPECT_THROW(test::waitFor(repo.fetchAll()), network::ApiError) << "a JSON 404 is a failure";

    struct Case {
        const char* name;
        int status;
        const char* body;
        const char* outcome;
    };
    // Status and body decide together. The same add_on_self code is a ServiceAddOnRefused with
    // status 400 but a plain ApiError with 409, and a 400 without an error member is passed on as
    // well.
    const Case cases[] = {
        {"a refusal", 400, R"({"error":"add_on_self"})", "refused add_on_self"},
        {"a 400 without an error text", 400, R"({"message":"no"})", "passed on 400"},
        {"a conflict", 409, R"({"error":"add_on_self"})", "passed on 409"},
        {"a missing route", 404, "Not Found", "needs primary update"},
        {"an unknown service", 404, R"({"error":"service_not_found"})", "passed on 404"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.primary->answer("PUT /api/services/5/add-ons", c.status, c.body);
        std::string outcome;
        // Each outcome is turned into text so that one comparison covers the exception type and
        // its detail. A call that returns normally gives "none", which matches no case.
        try {
            test::waitFor(repo.replace(5, {9, 8}));
            outcome = "none";
        } catch (const ServiceAddOnRefused& e) {
            outcome = "refused " + e.code();
            EXPECT_STREQ(e.what(), "ServiceAddOnRefused(add_on_self)");
        } catch (const AddOnsNeedPrimaryUpdate&) {
            outcome = "needs primary update";
        } catch (const network::ApiError& e) {
            // A status of 0 stands for an ApiError that carries no reply.
            outcome = "passed on " + std::to_string(e.reply ? e.reply->status : 0);
        }
        EXPECT_EQ(outcome, c.outcome);
        // The ids go out in the order the caller gave, 9 before 8, and the request is the same
        // whatever the primary answers.
        EXPECT_EQ(bodyOf(rig.primary->last()), R"({"addOnServiceIds":[9,8]})");
    }
}

TEST(ServiceAvailabilityRepository, ReadsAndReplacesTheWindows) {
    CatalogueRig rig;
    ServiceAvailabilityRepository repo(rig.source);
    rig.primary->answer("GET /api/service-availability", 200,
                        R"([{"id":1,"serviceId":5,"weekday":1,"startMinute":540,"endMinute":720}])");
    // A row keeps the weekday, start and end; the id and serviceId of the reply are dropped.
    EXPECT_EQ(test::waitFor(repo.fetchForService(5)), (std::vector<booking::ServiceAvailabilityRow>{{1, 540, 720}}));
    EXPECT_EQ(rig.primary->last().queryParameters.dump(), R"({"serviceId":"5"})");
    rig.primary->answer("GET /api/service-availability", 200, "");
    EXPECT_TRUE(test::waitFor(repo.fetchForService(5)).empty());
    // The row has no endMinute. It is reported as a decode error, not skipped and not filled with
    // a default.
    rig.primary->answer("GET /api/service-availability", 200, R"([{"weekday":1,"startMinute":540}])");
    EXPECT_THROW(test::waitFor(repo.fetchForService(5)), models::JsonDecodeError);

    // An empty list is still sent as "rows":[]. The route names no service, so the body has to
    // carry the serviceId even when there are no rows.
    test::waitFor(repo.replace(5, {}));
    EXPECT_EQ(rig.primary->last().method + " " + rig.primary->last().path, "PUT /api/service-availability/replace");
    EXPECT_EQ(bodyOf(rig.primary->last()), R"({"serviceId":5,"rows":[]})");
    test::waitFor(repo.replace(5, {{2, 600, 660}}));
    EXPECT_EQ(bodyOf(rig.primary->last()), R"({"serviceId":5,"rows":[{"weekday":2,"startMinute":600,"endMinute":660}]})");
}

// The defaults build a service that passes every filter, so each caller states just the property
// that should exclude it.
ServiceDto pickableService(std::int64_t id, bool active = true, const char* priceType = "fixed") {
    ServiceDto s;
    s.id = id;
    s.name = QStringLiteral("S%1").arg(id);
    s.categoryId = 2;
    s.isActive = active;
    s.priceType = QString::fromLatin1(priceType);
    return s;
}

TEST(ServiceAddOns, OnlyPickableActiveFixedPricedOthersInLinkOrder) {
    ServiceAddOnLinks links;
    // The links put 9 before 8 while the pickable list puts 8 before 9, so the result 9, 8 shows
    // that the order comes from the links.
    links.byService[5] = {5, 12, 9, 10, 11, 8};
    const std::vector<ServiceDto> pickable{pickableService(8), pickableService(9), pickableService(5),
                                           pickableService(10, false), pickableService(11, true, "open")};
    std::vector<std::int64_t> ids;
    for (const auto& s : activeAddOnsFor(5, links, pickable))
        ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{9, 8})) << "not itself, 12 (not pickable), 10 (hidden) nor 11 (open)";
    EXPECT_TRUE(activeAddOnsFor(6, links, pickable).empty());
}

// Categories 2 (active) and 3; services 5 and 8 of category 2, 9 of 3; 5 offers 8 and 9.
struct QueriesRig : CatalogueRig {
    // The bus and the timers are declared before the queries, which take a pointer to the one and
    // a factory from the other. They are therefore built first and destroyed last.
    data::DomainBus bus;
    test::ManualTimers timers;
    CatalogueQueries queries{{source, &bus, timers.factory()}};
    QueriesRig() {
        // The interceptor connects replies to the bus: a write scripted with the changed domain
        // "catalogue" is what makes the loaded reads stale. Without it no test here would see a
        // reload after a write.
        client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&bus));
        // Replies are chosen by method and path, not by query, so this one answers every category
        // read, including those that don't ask for inactive ones. Leaving out category 3 is
        // therefore up to the queries.
        primary->answer("GET /api/categories", 200,
                        R"([{"id":2,"name":"Hair","type":"service","sortOrder":0,"isActive":true},)"
                        R"({"id":3,"name":"Old","type":"service","sortOrder":1,"isActive":false}])");
        primary->answer("GET /api/services", 200,
                        R"([{"id":5,"name":"Cut","price":25,"categoryId":2},{"id":8,"name":"Gloss","price":10,"categoryId":2},)"
                        R"({"id":9,"name":"Toner","price":10,"categoryId":3}])");
        primary->answer("GET /api/service-add-ons", 200,
                        R"([{"serviceId":5,"addOnServiceId":8,"sortOrder":0},{"serviceId":5,"addOnServiceId":9,"sortOrder":1}])");
    }
};

// Reduces services to their ids in the order given, so a comparison checks both which services
// there are and how they are ordered.
std::vector<std::int64_t> idsOf(const std::vector<ServiceDto>& services) {
    std::vector<std::int64_t> out;
    for (const auto& s : services)
        out.push_back(s.id);
    return out;
}

TEST(CatalogueQueries, AddOnsResolveFromTheOneLinksRead) {
    QueriesRig rig;
    // An empty optional means the add-ons are not known yet; an optional holding an empty list
    // means the service has none.
    EXPECT_FALSE(rig.queries.loadedAddOnsFor(5)) << "nothing loaded yet";
    // The returned handle keeps the pickable services watched for as long as it lives, so it stays
    // in a local until the test ends.
    auto desk = rig.queries.watchPickableServices(); // a screen with a service picker
    EXPECT_EQ(idsOf(test::waitFor(rig.queries.reloadAddOnsFor(5))), (std::vector<std::int64_t>{8}))
        << "9 is filed in an inactive category";
    ASSERT_TRUE(rig.queries.loadedAddOnsFor(5));
    EXPECT_EQ(idsOf(*rig.queries.loadedAddOnsFor(5)), (std::vector<std::int64_t>{8}));
    // Counting requests shows that the links came from the cache: the second reload below returns
    // the same add-ons and the count stays at 1.
    EXPECT_EQ(rig.primary->count("GET /api/service-add-ons"), 1);
    EXPECT_EQ(idsOf(test::waitFor(rig.queries.reloadAddOnsFor(5))), (std::vector<std::int64_t>{8}));
    EXPECT_EQ(rig.primary->count("GET /api/service-add-ons"), 1) << "read once while nothing changed";
    EXPECT_TRUE(rig.queries.loadedAddOnsFor(8)->empty()) << "a service without links has none";

    // A catalogue write: the links read again at their next use.
    rig.primary->answer("PUT /api/services/5/add-ons", 200, "{}", "catalogue");
    // The new reply links service 5 to itself. An empty result then comes from the self-link rule,
    // and the count of 2 proves that the links were really read again.
    rig.primary->answer("GET /api/service-add-ons", 200, R"([{"serviceId":5,"addOnServiceId":5,"sortOrder":0}])");
    // The reply to this PUT names the domain "catalogue", which travels through the interceptor
    // and the bus to the cached links. They are read again by the reload that follows, not by the
    // write itself.
    test::waitFor(rig.queries.serviceAddOnRepository().replace(5, {5}));
    EXPECT_TRUE(test::waitFor(rig.queries.reloadAddOnsFor(5)).empty()) << "a service is never its own add-on";
    EXPECT_EQ(rig.primary->count("GET /api/service-add-ons"), 2);
}

TEST(CatalogueQueries, AServiceWithoutLinksHasNoneWhileTheServicesStillLoad) {
    QueriesRig rig;
    // The links must be loaded before the hold is set, so that the services are the one thing
    // still missing.
    test::waitFor(rig.queries.serviceAddOnLinks().get());
    rig.primary->hold = [](const network::ApiRequest& r) { return r.path == "/api/services"; };
    auto watching = rig.queries.watchPickableServices();
    ASSERT_EQ(rig.primary->waiting(), 1);
    // Service 8 has no links, so its answer is an empty list without knowing any service. Service
    // 5 has links to 8 and 9, and those can't be resolved until the services arrive.
    ASSERT_TRUE(rig.queries.loadedAddOnsFor(8));
    EXPECT_TRUE(rig.queries.loadedAddOnsFor(8)->empty());
    EXPECT_FALSE(rig.queries.loadedAddOnsFor(5)) << "its add-ons wait for the services";
    rig.primary->release();
    ASSERT_TRUE(test::waitUntil([&] { return rig.queries.loadedAddOnsFor(5).has_value(); }));
    EXPECT_EQ(idsOf(*rig.queries.loadedAddOnsFor(5)), (std::vector<std::int64_t>{8}));
}

TEST(CatalogueQueries, ReloadingPastTheLimitGivesNoneAndOneFailure) {
    QueriesRig rig;
    // The links request is held, so the reload can end in no other way than by its time limit.
    rig.primary->hold = [](const network::ApiRequest& r) { return r.path == "/api/service-add-ons"; };
    int failures = 0;
    auto reload = rig.queries.reloadAddOnsFor(5, [&] { ++failures; });
    ASSERT_EQ(rig.primary->waiting(), 1);
    // The limit is 1500 ms: after 1499 ms nothing has been reported, and one more millisecond ends
    // the wait with an empty list and a single failure. The manual clock makes this boundary
    // exact.
    rig.timers.advance(std::chrono::milliseconds(1499));
    EXPECT_EQ(failures, 0);
    rig.timers.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(test::waitFor(std::move(reload)).empty());
    EXPECT_EQ(failures, 1);
    // The load goes on and keeps its links for the next call.
    rig.primary->hold = nullptr;
    // Resuming the held request delivers its reply after the caller has already given up. The
    // links are cached all the same, and the failure callback isn't called again.
    rig.primary->release();
    ASSERT_TRUE(test::waitUntil([&] { return rig.queries.serviceAddOnLinks().hasValue(); }));
    EXPECT_EQ(failures, 1);
    // The links are now cached, so this call succeeds within the limit and its own callback stays
    // unused; the count of 1 is still the earlier timeout.
    EXPECT_EQ(idsOf(test::waitFor(rig.queries.reloadAddOnsFor(5, [&] { ++failures; }))), (std::vector<std::int64_t>{8}));
    EXPECT_EQ(failures, 1);
}

TEST(CatalogueQueries, FailedLinksStayFailedUntilAskedAgain) {
    QueriesRig rig;
    rig.primary->fail("GET /api/service-add-ons", network::ApiErrorKind::connectionTimeout);
    int failures = 0;
    EXPECT_TRUE(test::waitFor(rig.queries.reloadAddOnsFor(5, [&] { ++failures; })).empty());
    EXPECT_EQ(failures, 1);
    // Five seconds is well past the 200, 400 and 800 ms waits that other reads use for their
    // retries, so a scheduled retry would have shown up as a second request.
    rig.timers.advance(std::chrono::seconds(5));
    EXPECT_EQ(rig.primary->count("GET /api/service-add-ons"), 1) << "the links are never retried by themselves";
    EXPECT_TRUE(rig.queries.serviceAddOnLinks().failed());

    rig.primary->answer("GET /api/service-add-ons", 404, "Route not found");
    // The new reply must be scripted before this call, because asking again sends the request. The
    // plain 404 then counts as a loaded value with its marker set, not as another failure.
    rig.queries.retryFailedAddOnLinks();
    ASSERT_TRUE(test::waitUntil([&] { return rig.queries.serviceAddOnLinks().hasValue(); }));
    EXPECT_TRUE(rig.queries.serviceAddOnLinks().value()->noAddOnEndpoint);
    EXPECT_TRUE(rig.queries.loadedAddOnsFor(5)->empty()) << "a primary without add-ons offers none";
}

TEST(CatalogueQueries, TransportFailuresAreRetriedThreeTimesRepliesNever) {
    QueriesRig rig;
    rig.primary->fail("GET /api/services", network::ApiErrorKind::receiveTimeout);
    auto watching = rig.queries.activeServices().watch();
    ASSERT_TRUE(test::waitUntil([&] { return rig.timers.pending() == 1; }));
    // The first request has already failed, so the loop fires the three retries, attempts 2 to 4,
    // and waits until each has reached the primary. After the fourth the read is failed.
    for (int attempt = 2; attempt <= 4; ++attempt) {
        rig.timers.fireNext();
        ASSERT_TRUE(test::waitUntil([&] { return rig.primary->count("GET /api/services") == attempt; }));
    }
    ASSERT_TRUE(test::waitUntil([&] { return rig.queries.activeServices().failed(); }));
    // The wait doubles with each retry: 200, 400, then 800 ms.
    EXPECT_EQ(rig.timers.starts(), (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(200),
                                                                           std::chrono::milliseconds(400),
                                                                           std::chrono::milliseconds(800)}));

    // A 500 is a failure that came with a reply, so the read fails at once and leaves no timer
    // pending.
    rig.primary->answer("GET /api/products", 500, R"({"error":"internal"})");
    auto products = rig.queries.activeProducts().watch();
    ASSERT_TRUE(test::waitUntil([&] { return rig.queries.activeProducts().failed(); }));
    EXPECT_EQ(rig.timers.pending(), 0) << "a reply is never retried";

    auto bad = rig.queries.servicesByCategory(QStringLiteral("x1")).watch();
    ASSERT_TRUE(test::waitUntil([&] { return rig.queries.servicesByCategory(QStringLiteral("x1")).failed(); }));
    // The 4 requests are those of the active services above. The key "x1" fails before anything is
    // sent, so the count hasn't moved.
    EXPECT_EQ(rig.primary->count("GET /api/services"), 4) << "a key that is no id sends nothing";
}

TEST(CatalogueQueries, ACatalogueWriteReadsEveryLoadedReadAgain) {
    QueriesRig rig;
    // The three handles keep their reads watched through the write. The read of all categories is
    // loaded once without a handle, to compare the two cases.
    auto services = rig.queries.servicesByCategory(QStringLiteral("2")).watch();
    auto products = rig.queries.allProductsByCategory(QStringLiteral("3")).watch();
    auto categories = rig.queries.categories().watch();
    ASSERT_TRUE(test::waitUntil([&] { return rig.queries.categories().hasValue() &&
                                             rig.queries.servicesByCategory(QStringLiteral("2")).hasValue() &&
                                             rig.queries.allProductsByCategory(QStringLiteral("3")).hasValue(); }));
    test::waitFor(rig.queries.allCategories().get()); // loaded, nobody watches
    const auto before = rig.primary->seen.size();

    rig.primary->answer("PATCH /api/categories/2", 200, "{}", "catalogue");
    test::waitFor(rig.queries.categoryRepository().update(2, QStringLiteral("Hair & Brows"),
                                                          FieldUpdate<QString>::leftOut(), std::nullopt));
    // The four new requests are the PATCH itself and one reload for each of the three watched
    // reads.
    ASSERT_TRUE(test::waitUntil([&] { return rig.primary->seen.size() == before + 4; }));
    // Two category reads came before the write, one watched and one not, and the reload of the
    // watched one makes 3. The unwatched read is marked stale and adds the fourth when it is next
    // asked for.
    EXPECT_EQ(rig.primary->count("GET /api/categories"), 3) << "the watched one again; the other at its next read";
    EXPECT_TRUE(rig.queries.allCategories().stale());
    test::waitFor(rig.queries.allCategories().get());
    EXPECT_EQ(rig.primary->count("GET /api/categories"), 4);
    EXPECT_EQ(rig.primary->last().queryParameters.dump(), R"({"includeInactive":"true"})");
}

TEST(CatalogueQueries, PickableServicesFallBackToEveryActiveServiceWithoutCategories) {
    QueriesRig rig;
    rig.primary->answer("GET /api/categories", 500, R"({"error":"internal"})");
    auto watching = rig.queries.watchPickableServices();
    ASSERT_TRUE(test::waitUntil([&] { return rig.queries.pickableServices().status == CatalogueReadBase::Status::ready; }));
    // Service 9 is filed in category 3, which the usual reply marks inactive. With the categories
    // failed that can't be known, so it is offered as well.
    EXPECT_EQ(idsOf(*rig.queries.pickableServices().value), (std::vector<std::int64_t>{5, 8, 9}));
    // Dropping the handle resets the picker's categories to idle, while the active services keep
    // their value for the next screen.
    watching.reset();
    EXPECT_EQ(rig.queries.pickerServiceCategories().status(), CatalogueReadBase::Status::idle)
        << "released with its last watcher";
    EXPECT_TRUE(rig.queries.activeServices().hasValue()) << "kept alive";
}

TEST(CatalogueQueries, PickableServicesAreActiveServicesOfActiveServiceCategories) {
    QueriesRig rig;
    // Each service covers one case: 5 passes, 6 is itself inactive, and 9 is active but filed in
    // inactive category 3.
    rig.primary->answer("GET /api/services", 200,
                        R"([{"id":5,"name":"Cut","price":25,"categoryId":2},)"
                        R"({"id":6,"name":"Old cut","price":25,"categoryId":2,"isActive":false},)"
                        R"({"id":9,"name":"Toner","price":10,"categoryId":3}])");
    rig.primary->fail("GET /api/categories", network::ApiErrorKind::receiveTimeout);
    auto watching = rig.queries.watchPickableServices();
    ASSERT_TRUE(test::waitUntil([&] { return rig.queries.pickerServiceCategories().failed(); }));
    rig.timers.advance(std::chrono::seconds(5));
    EXPECT_EQ(rig.primary->count("GET /api/categories"), 1) << "the picker's categories are never tried again by themselves";
    // The fallback drops the category check but not the service's own state, so 6 stays out while
    // 9 comes in.
    EXPECT_EQ(idsOf(*rig.queries.pickableServices().value), (std::vector<std::int64_t>{5, 9}))
        << "without categories, every active service";

    rig.primary->answer("GET /api/categories", 200,
                        R"([{"id":2,"name":"Hair","type":"service","sortOrder":0,"isActive":true},)"
                        R"({"id":3,"name":"Old","type":"service","sortOrder":1,"isActive":false}])");
    // The read is still watched, so invalidating it sends a new request straight away. With the
    // categories known, the pickable list shrinks from 5, 9 to 5 without the services being read
    // again.
    rig.queries.pickerServiceCategories().invalidate();
    ASSERT_TRUE(test::waitUntil([&] { return rig.queries.pickerServiceCategories().hasValue(); }));
    EXPECT_EQ(rig.primary->last().queryParameters.dump(), R"({"type":"service"})");
    EXPECT_EQ(idsOf(*rig.queries.pickableServices().value), (std::vector<std::int64_t>{5}))
        << "6 is deactivated, 9 filed in an inactive category";
}

} // namespace
