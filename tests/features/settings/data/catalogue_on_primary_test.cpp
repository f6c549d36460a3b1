// The catalogue repositories and reads over the primary's own routes in process: what they send is
// what the primary stores, and its replies name the catalogue for the reads to read again.

#include "core/catalogue/catalog_fixture.h"
#include "core/data/changed_domains_interceptor.h"
#include "core/data/domain_bus.h"
#include "features/settings/data/catalogue_queries.h"
#include "manual_timers.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::settings;

namespace {

// Fields are built in the order they are declared. makeClient() reads transport and takes the
// address of bus, so both must stay above client, and client above source, which copies it.
struct CataloguePrimary : test::CatalogServer {
    std::shared_ptr<network::InProcessTransport> transport =
        std::make_shared<network::InProcessTransport>(pipeline, fx.cert.fingerprint);
    data::DomainBus bus;
    std::shared_ptr<network::ApiClient> client = makeClient();
    // The lambda keeps its own shared pointer, so each repository and query built from this source
    // talks through one client with the same headers and the same interceptor.
    CatalogueClient source = [c = client] { return c; };

    // The headers are fixed when the client is made, so its requests carry both the bearer token
    // and the action token. The interceptor holds a plain pointer to bus, and the second test
    // hands that same bus to its queries.
    std::shared_ptr<network::ApiClient> makeClient() {
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        headers.set("Authorization", "Bearer " + lanToken);
        headers.set("X-Action-Token", settingsToken);
        auto c = std::make_shared<network::ApiClient>(transport, headers);
        c->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&bus));
        return c;
    }
};

// The result points into the list and is null when no name matches. Keep the list in a local to
// read fields through it; a temporary list will do only for a null check within the same
// expression.
const ServiceDto* serviceNamed(const std::vector<ServiceDto>& list, const QString& name) {
    for (const auto& s : list)
        if (s.name == name)
            return &s;
    return nullptr;
}

TEST(CatalogueOnPrimary, WritesAreStoredAsSentAndClearedOnlyWhenSentAsNull) {
    CataloguePrimary p;
    CategoryRepository categories(p.source);
    ServiceRepository services(p.source);
    ProductRepository products(p.source);

    const auto hair = test::waitFor(categories.create("Hair", CategoryType::service));
    const auto retail = test::waitFor(categories.create("Retail", CategoryType::product, QStringLiteral("零售")));
    // The full set of optional fields is filled in here, so that the update below has something to
    // keep, to clear and to replace.
    ServiceCreate cut;
    cut.name = "Cut";
    cut.nameAlt = QStringLiteral("剪髮");
    cut.price = Money::fromCents(4550);
    cut.categoryId = hair;
    cut.commissionType = "flat";
    cut.commissionFlat = Money::fromCents(500);
    cut.extraTimes = {{models::ExtraTimeKind::processing, 15}};
    const ServiceDto created = test::waitFor(services.create(cut));
    EXPECT_EQ(created.name, "Cut");
    EXPECT_EQ(created.price, Money::fromCents(4550));
    EXPECT_EQ(created.extraTimes, cut.extraTimes);

    // nameAlt and extraTimes are both left unset here, yet they end differently: the unset
    // FieldUpdate keeps the stored name, while the plain list goes out empty and removes the
    // stored segment.
    ServiceUpdate edit;
    edit.id = created.id;
    edit.name = "Cut & Style";
    edit.price = Money::fromCents(5000);
    edit.categoryId = hair;
    edit.commissionType = "flat";
    // A FieldUpdate has three cases: left out, null and a value. Null has to be set explicitly,
    // because an untouched field means "keep".
    edit.commissionFlat = FieldUpdate<Money>::null();
    test::waitFor(services.update(edit));
    const auto listed = test::waitFor(services.getAll());
    // This points into listed, which later reads do not change. The checks on stored further down
    // therefore still describe the result of the first update, although a second one has run by
    // then.
    const ServiceDto* stored = serviceNamed(listed, "Cut & Style");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->nameAlt, QStringLiteral("剪髮")) << "an update that leaves it out keeps the alternate name";
    edit.nameAlt = FieldUpdate<QString>::null();
    test::waitFor(services.update(edit));
    const auto cleared = test::waitFor(services.getAll());
    ASSERT_TRUE(serviceNamed(cleared, "Cut & Style"));
    EXPECT_FALSE(serviceNamed(cleared, "Cut & Style")->nameAlt) << "one sent as null clears it";
    EXPECT_FALSE(stored->commissionFlat) << "sent as null: cleared";
    EXPECT_TRUE(stored->extraTimes.empty()) << "an empty list removes every segment";
    EXPECT_EQ(stored->categoryName, QStringLiteral("Hair"));

    ProductCreate oil;
    oil.name = "Oil";
    oil.categoryId = retail;
    oil.price = Money::fromCents(1200);
    oil.sku = QStringLiteral("OIL-1");
    oil.costPrice = Money::fromCents(400);
    oil.stock = 3;
    const auto oilId = test::waitFor(products.create(oil));
    // Cost price and stock are not set, so the checks below can tell a field that was left out
    // from the SKU, which is sent as null.
    ProductUpdate clearSku;
    clearSku.id = oilId;
    clearSku.name = "Oil";
    clearSku.categoryId = retail;
    clearSku.price = Money::fromCents(1200);
    clearSku.sku = FieldUpdate<QString>::null();
    test::waitFor(products.update(clearSku));
    const auto inRetail = test::waitFor(products.listByCategory(retail));
    ASSERT_EQ(inRetail.size(), 1u);
    EXPECT_FALSE(inRetail[0].sku) << "sent as null: cleared";
    EXPECT_EQ(inRetail[0].costPrice, Money::fromCents(400)) << "left out: kept";
    EXPECT_EQ(inRetail[0].stock, 3);

    // Deactivating hides the service and does not delete it: the plain read drops it, while
    // getAll(true) still returns it with isActive false.
    test::waitFor(services.deactivate(created.id));
    EXPECT_FALSE(serviceNamed(test::waitFor(services.getAll()), "Cut & Style"));
    const auto withHidden = test::waitFor(services.getAll(true));
    const ServiceDto* hidden = serviceNamed(withHidden, "Cut & Style");
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->isActive);
    test::waitFor(services.activate(created.id));
    EXPECT_TRUE(serviceNamed(test::waitFor(services.fetchByCategory(hair)), "Cut & Style"));
}

TEST(CatalogueOnPrimary, AddOnsWindowsAndTheReadsTheWritesRenew) {
    CataloguePrimary p;
    CategoryRepository categories(p.source);
    ServiceRepository services(p.source);
    const auto hair = test::waitFor(categories.create("Hair", CategoryType::service));
    ServiceCreate cut;
    cut.name = "Cut";
    cut.price = Money::fromCents(4000);
    cut.categoryId = hair;
    const auto cutId = test::waitFor(services.create(cut)).id;
    // The copy takes over price and category, so the two services differ by name only.
    ServiceCreate gloss = cut;
    gloss.name = "Gloss";
    const auto glossId = test::waitFor(services.create(gloss)).id;

    test::ManualTimers timers;
    // The queries listen on the bus that the client's interceptor was given. With a separate bus
    // the writes below would not reach them.
    CatalogueQueries queries{{p.source, &p.bus, timers.factory()}};
    auto watching = queries.watchPickableServices();
    // The links are read once while there are none, so the single add-on found after the write
    // cannot come from this first read.
    test::waitFor(queries.serviceAddOnLinks().get());
    EXPECT_TRUE(test::waitFor(queries.reloadAddOnsFor(cutId)).empty());

    test::waitFor(queries.serviceAddOnRepository().replace(cutId, {glossId}));
    const auto offered = test::waitFor(queries.reloadAddOnsFor(cutId));
    ASSERT_EQ(offered.size(), 1u) << "the primary's reply named the catalogue: the links read again";
    EXPECT_EQ(offered[0].name, "Gloss");
    // ADD_FAILURE runs only if the call returns normally. An exception of another type passes the
    // catch and fails the test as well.
    try {
        test::waitFor(queries.serviceAddOnRepository().replace(cutId, {cutId}));
        ADD_FAILURE() << "a service is refused as its own add-on";
    } catch (const ServiceAddOnRefused& e) {
        EXPECT_EQ(e.code(), "add_on_self");
    }

    test::waitFor(queries.serviceAvailabilityRepository().replace(glossId, {{1, 540, 720}, {3, 600, 660}}));
    const auto windows = test::waitFor(queries.serviceAvailability(glossId).get());
    EXPECT_EQ(windows, (std::vector<booking::ServiceAvailabilityRow>{{1, 540, 720}, {3, 600, 660}}));
    // 720 is the end of the window {1, 540, 720} and is refused, so a window's end does not belong
    // to the window.
    EXPECT_FALSE(booking::isSlotAllowedForService(windows, 720, 1));
    // replace() swaps the whole set, so an empty list removes both windows, and a service without
    // windows is not restricted.
    test::waitFor(queries.serviceAvailabilityRepository().replace(glossId, {}));
    EXPECT_TRUE(test::waitFor(queries.serviceAvailability(glossId).get()).empty()) << "bookable at any time again";
}

} // namespace
