/*
 * Checks the warning shown when a service needs a resource that is already busy. The source is
 * asked for the service's busy resources, resourceBusyNotice turns them into one notice or none,
 * and warnIfResourceBusy hands that notice to a callback if the screen is still shown. The first
 * tests use a fake source; the later ones send requests through an in-process transport, once to a
 * primary with a filled database and once to a router without routes.
 */
#include "features/front_desk/data/resource_busy_warning.h"

#include "core/network/client/api_client.h"
#include "core/network/store_fixture.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::checkin {
namespace {

// Answers with busy unless failure is set, which takes precedence. The function is a coroutine, so
// the exception travels in the task and reaches the caller when it is awaited, as a network error
// would.
struct FakeAvailability : ResourceAvailabilitySource {
    std::vector<BusyResource> busy;
    std::exception_ptr failure;
    std::vector<std::int64_t> asked;
    QCoro::Task<std::vector<BusyResource>> fetchBusyResources(std::int64_t serviceId) override {
        asked.push_back(serviceId);
        if (failure)
            std::rethrow_exception(failure);
        co_return busy;
    }
};

TEST(ResourceBusyWarning, NamesTheBusyResourcesAndSaysWhetherTheyAreInUse) {
    struct Case {
        const char* name;
        std::vector<BusyResource> busy;
        std::optional<QString> names;
        bool onlyBooked;
    };
    // onlyBooked holds only if every busy resource is merely booked ahead; one in use among them
    // turns it off, though both names are still listed. An empty list gives no notice at all, not
    // one with empty names.
    const Case cases[] = {
        {"nothing busy", {}, std::nullopt, false},
        {"booked ahead only", {{"Room 1", true}, {"Chair 2", true}}, QStringLiteral("Room 1, Chair 2"), true},
        {"one in use among booked", {{"Room 1", true}, {"Chair 2", false}}, QStringLiteral("Room 1, Chair 2"), false},
        {"in use", {{"Pedicure chair", false}}, QStringLiteral("Pedicure chair"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto notice = resourceBusyNotice(c.busy);
        ASSERT_EQ(notice.has_value(), c.names.has_value());
        if (notice) {
            EXPECT_EQ(notice->names, *c.names);
            EXPECT_EQ(notice->onlyBooked, c.onlyBooked);
        }
    }
}

TEST(ResourceBusyWarning, WarnsOnlyWhileShownAndPassesFailuresOn) {
    FakeAvailability source;
    source.busy = {{"Room 1", false}};
    std::vector<QString> warned;
    const auto warn = [&](const ResourceBusyNotice& n) { warned.push_back(n.names); };

    test::waitFor(warnIfResourceBusy(source, 7, [] { return true; }, warn));
    EXPECT_EQ(source.asked, std::vector<std::int64_t>{7});
    EXPECT_EQ(warned, std::vector<QString>{QStringLiteral("Room 1")});

    // The count stays at one although the source still reports Room 1 as busy, so it is the false
    // predicate that holds the warning back.
    test::waitFor(warnIfResourceBusy(source, 7, [] { return false; }, warn));
    EXPECT_EQ(warned.size(), 1u) << "a screen that went away gets no toast";

    source.failure = std::make_exception_ptr(std::runtime_error("lost"));
    EXPECT_THROW(test::waitFor(warnIfResourceBusy(source, 7, {}, warn)), std::runtime_error)
        << "any other failure fails the start";
    EXPECT_EQ(warned.size(), 1u);
}

TEST(ResourceBusyWarning, ThePrimaryNamesTheResourcesInUseForTheService) {
    test::StoreFixture primary;
    auto& db = *primary.db;
    db.execute("INSERT INTO categories (name, type) VALUES ('Nails', 'service')");
    db.execute("INSERT INTO services (name, price, category_id, estimated_minutes) VALUES ('Gel', 40, 1, 45)");
    // The capacities make the difference: one line in service fills the chair (1 of 1) but not the
    // lamp (1 of 3), although the service is linked to both.
    db.execute("INSERT INTO resources (name, type, capacity, created_at) VALUES ('Pedicure chair', 'chair', 1, 0), "
               "('Lamp', 'equipment', 3, 0)");
    // The literal ids rely on each row being the first or second of its table, so the order of the
    // inserts matters.
    db.execute("INSERT INTO service_resources (service_id, resource_id) VALUES (1, 1), (1, 2)");
    db.execute("INSERT INTO tickets (status) VALUES ('in_service')");
    db.execute("INSERT INTO ticket_services (ticket_id, service_id, service_name, price, status) "
               "VALUES (1, 1, 'Gel', 40, 'in_service')");
    network::Headers headers;
    // The request goes through the primary's own pipeline and carries its LAN token, as a client's
    // request would.
    headers.set("Authorization", "Bearer " + primary.lanToken);
    auto client = std::make_shared<network::ApiClient>(
        std::make_shared<network::InProcessTransport>(primary.pipeline, primary.fx.cert.fingerprint), headers);
    ResourceClientAvailability source(std::make_shared<resources::ResourceRepository>([client] { return client; }));

    const auto busy = test::waitFor(source.fetchBusyResources(1));
    ASSERT_EQ(busy.size(), 1u) << "the lamp takes three at once";
    EXPECT_EQ(busy[0].name, QStringLiteral("Pedicure chair"));
    EXPECT_FALSE(busy[0].hasAppointment);
    const auto notice = resourceBusyNotice(busy);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->names, QStringLiteral("Pedicure chair"));
    EXPECT_TRUE(test::waitFor(source.fetchBusyResources(2)).empty()) << "a service that needs no resource";
}

// The router is empty, so the request finds no route. That must end as no warning and no
// exception, unlike the runtime_error above, which is passed on to the caller.
TEST(ResourceBusyWarning, APrimaryWithoutTheAvailabilityRouteWarnsOfNothing) {
    auto pipeline = std::make_shared<network::Pipeline>(std::vector<network::Middleware>{},
                                                        std::make_shared<network::Router>());
    auto client = std::make_shared<network::ApiClient>(std::make_shared<network::InProcessTransport>(pipeline, "sha256:x"));
    ResourceClientAvailability source(std::make_shared<resources::ResourceRepository>([client] { return client; }));
    int warned = 0;
    EXPECT_NO_THROW(test::waitFor(warnIfResourceBusy(source, 7, {}, [&](const ResourceBusyNotice&) { ++warned; })));
    EXPECT_EQ(warned, 0);
}

} // namespace
} // namespace glimmerpad::checkin
