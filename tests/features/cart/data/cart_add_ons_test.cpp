// The cart's add-ons go through the catalogue's one links read: every place that offers add-ons
// shares it, and a catalogue write shows at the next tap.

#include "core/data/changed_domains_interceptor.h"
#include "core/data/domain_bus.h"
#include "features/cart/data/cart_add_ons.h"
#include "features/settings/data/catalogue_fixture.h"
#include "manual_timers.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::checkin {
namespace {

// Checks that CartAddOns objects over one CatalogueQueries share its read of the add-on links. A
// scripted primary answers and counts requests by method and path; ensureLinks() loads the links
// and addOnsFor() turns them into an offer, which offeredNames() reduces to names in the offered
// order. In the first test an interceptor passes the domains changed by a write to a bus that the
// catalogue listens on, which makes it read the links again. The second test has no bus and covers
// a read that fails.
std::vector<QString> offeredNames(const CartAddOns::Offer& offer) {
    std::vector<QString> out;
    for (const auto& a : offer.addOns)
        out.push_back(a.service.name);
    return out;
}

TEST(CartAddOns, EveryOfferReadsTheOneLinksReadAndACatalogueWriteShowsAtTheNextTap) {
    auto primary = test::CatalogueScriptedPrimary::make();
    auto client = primary->client();
    data::DomainBus bus;
    client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&bus));
    test::ManualTimers timers;
    settings::CatalogueQueries catalogue{{[client] { return client; }, &bus, timers.factory()}};
    primary->answer("GET /api/categories", 200, R"([{"id":2,"name":"Hair","type":"service","sortOrder":0,"isActive":true}])");
    primary->answer("GET /api/services", 200,
                    R"([{"id":5,"name":"Cut","price":25,"categoryId":2},{"id":8,"name":"Gloss","price":10,"categoryId":2,"nameAlt":"光"},)"
                    R"({"id":9,"name":"Mask","price":15,"categoryId":2}])");
    primary->answer("GET /api/service-add-ons", 200, R"([{"serviceId":5,"addOnServiceId":8,"sortOrder":0}])");

    CartAddOns desk(&catalogue);
    CartAddOns sales(&catalogue);
    ASSERT_TRUE(test::waitFor(desk.ensureLinks()));
    ASSERT_TRUE(test::waitFor(sales.ensureLinks()));
    EXPECT_TRUE(desk.hasLinks(5));
    // A link has a direction: service 5 offers 8, but 8 offers nothing.
    EXPECT_FALSE(sales.hasLinks(8));
    const auto first = test::waitFor(desk.addOnsFor(5));
    EXPECT_EQ(offeredNames(first), (std::vector<QString>{"Gloss"}));
    EXPECT_EQ(first.addOns.at(0).nameAlt, QStringLiteral("光"));
    // The primary sends 10 in whole units, which becomes 1000 cents.
    EXPECT_EQ(first.addOns.at(0).service.price, Money::fromCents(1000));
    EXPECT_EQ(offeredNames(test::waitFor(sales.addOnsFor(5))), (std::vector<QString>{"Gloss"}));
    EXPECT_EQ(primary->count("GET /api/service-add-ons"), 1) << "one read for every place that offers add-ons";

    // Another device's edit reaches this one as a catalogue write: the next tap offers the new list.
    primary->answer("PATCH /api/services/9", 200, "{}", "catalogue");
    primary->answer("GET /api/service-add-ons", 200,
                    R"([{"serviceId":5,"addOnServiceId":9,"sortOrder":0},{"serviceId":5,"addOnServiceId":8,"sortOrder":1}])");
    network::ApiRequest write = network::ApiClient::make("PATCH", "/api/services/9", models::Json::object());
    test::waitFor(client->send(write));
    // The count rises when the request goes out, before its answer is in. Waiting for the ready
    // status as well keeps the next offer from being checked against the old links.
    ASSERT_TRUE(test::waitUntil([&] {
        return primary->count("GET /api/service-add-ons") == 2 && catalogue.serviceAddOnLinks().status() ==
                                                                      settings::CatalogueReadBase::Status::ready;
    })) << "the links read again at once: the cart watches them";
    EXPECT_EQ(offeredNames(test::waitFor(desk.addOnsFor(5))), (std::vector<QString>{"Mask", "Gloss"}));
    // The offer came from the links just read again and caused no third request.
    EXPECT_EQ(primary->count("GET /api/service-add-ons"), 2);
}

TEST(CartAddOns, LinksThatCannotBeReadAreTriedAgainAtTheNextUse) {
    auto primary = test::CatalogueScriptedPrimary::make();
    auto client = primary->client();
    test::ManualTimers timers;
    settings::CatalogueQueries catalogue{{[client] { return client; }, nullptr, timers.factory()}};
    primary->fail("GET /api/service-add-ons", network::ApiErrorKind::connectionError);
    CartAddOns addOns(&catalogue);
    EXPECT_FALSE(test::waitFor(addOns.ensureLinks()));
    EXPECT_FALSE(addOns.linksLoaded());
    const auto failed = test::waitFor(addOns.addOnsFor(5));
    EXPECT_TRUE(failed.loadFailed) << "the add-on dialog says that loading failed";
    EXPECT_TRUE(failed.addOns.empty());
    primary->answer("GET /api/service-add-ons", 200, "[]");
    EXPECT_TRUE(test::waitFor(addOns.ensureLinks()));
    // The failed ensureLinks() made one read, addOnsFor() tried again and failed, and the second
    // ensureLinks() succeeded, which makes 3.
    EXPECT_EQ(primary->count("GET /api/service-add-ons"), 3);
    const auto none = test::waitFor(addOns.addOnsFor(5));
    // An empty list that was read is a valid answer and must not look like a failure.
    EXPECT_FALSE(none.loadFailed);
    EXPECT_TRUE(none.addOns.empty());
}

} // namespace
} // namespace glimmerpad::checkin
