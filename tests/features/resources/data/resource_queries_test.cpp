// The resource reads screens share, over the primary in process: watchers of one read share it, and
// a write whose reply names the resources domain reads every watched resource read once more.

#include "features/resources/data/resource_queries.h"

#include "core/data/changed_domains_interceptor.h"
#include "core/data/domain_bus.h"
#include "core/network/client/api_client.h"
#include "core/network/store_fixture.h"
#include "held_transport.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::resources {
namespace {

// Keeps the path of each request on its way to the primary.
class RecordingFront : public network::HttpTransport {
public:
    explicit RecordingFront(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}
    std::vector<std::string> sent; // "GET /api/resources"

    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // Noted before the request is passed on, so a request that later fails is still counted.
        sent.push_back(request.method + " " + request.path);
        // The local copy lives in the coroutine's frame and keeps the inner transport alive across
        // the suspension, even if this object is destroyed meanwhile.
        const auto inner = inner_;
        co_return co_await inner->send(request);
    }
    // Matches method and path exactly. Reads that share a path are counted together, as the active
    // list and the list of all resources are below.
    int count(const std::string& route) const { return static_cast<int>(std::count(sent.begin(), sent.end(), route)); }

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

struct ResourceQueriesRig {
    // Members are destroyed in reverse order, so the queries go first and the database and bus
    // last. The queries are built with a plain pointer to the bus, which is why the bus must stay
    // declared above them.
    test::StoreFixture primary;
    data::DomainBus bus;
    std::shared_ptr<RecordingFront> front;
    std::shared_ptr<test::HeldTransport> held;
    std::shared_ptr<network::ApiClient> client;
    std::shared_ptr<ResourceRepository> repo;
    std::unique_ptr<ResourceQueries> queries;

    ResourceQueriesRig() {
        auto& db = *primary.db;
        db.execute("INSERT INTO categories (name, type) VALUES ('Nails', 'service')");
        // The links below name rows by id, which relies on insertion order: Gel is service 1 and
        // Pedicure service 2.
        db.execute("INSERT INTO services (name, price, category_id, estimated_minutes) VALUES ('Gel', 40, 1, 45), "
                   "('Pedicure', 50, 1, 60)");
        // The lamp is inserted second but has the lower sort order, so a list that came back in id
        // order would fail the name checks.
        db.execute("INSERT INTO resources (name, type, capacity, sort_order, created_at) VALUES "
                   "('Pedicure chair', 'chair', 1, 2, 0), ('Lamp', 'equipment', 3, 1, 0)");
        // Gel needs the pedicure chair and Pedicure needs the lamp.
        db.execute("INSERT INTO service_resources (service_id, resource_id) VALUES (1, 1), (2, 2)");
        front = std::make_shared<RecordingFront>(
            std::make_shared<network::InProcessTransport>(primary.pipeline, primary.fx.cert.fingerprint));
        // The holding transport wraps the recording one, so a request goes from client to hold to
        // record to primary, and one still held has not been recorded yet.
        held = std::make_shared<test::HeldTransport>(front);
        network::Headers headers;
        headers.set("Authorization", "Bearer " + primary.lanToken);
        headers.set("X-Action-Token",
                    primary.fx.tokens.mint({Permission::accessSettings}, true, 7, std::chrono::hours(12)).token);
        client = std::make_shared<network::ApiClient>(held, headers);
        // Carries the domains named in a reply to the same bus the queries are given. Without it a
        // write through this client would not set off the repeated reads the tests wait for.
        client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&bus));
        repo = std::make_shared<ResourceRepository>([c = client] { return c; });
        queries = std::make_unique<ResourceQueries>(repo, &bus);
    }
    bool idle() const { return held->waiting() == 0; }
};

// The names in order, joined by ", ".
std::string namesOf(const ResourceList& list) {
    QStringList out;
    for (const auto& r : list)
        out.push_back(r.name);
    return out.join(QStringLiteral(", ")).toStdString();
}

TEST(ResourceQueries, TwoWatchersShareOneReadAndAResourceWriteReadsEveryWatchedReadOnceMore) {
    ResourceQueriesRig rig;
    auto& q = *rig.queries;
    const QString store = ResourceQueries::wholeStore();
    const QString gel = serviceResourcesKey(1);

    // Set before the first watch, so the reads are still under way when the second watchers
    // arrive. Only GET requests are held.
    rig.held->hold = [](const network::ApiRequest& r) { return r.method == "GET"; };
    int told = 0;
    auto first = q.resources().watch(store, [&] { ++told; });
    auto second = q.resources().watch(store);
    EXPECT_EQ(rig.held->waiting(), 1) << "the second watcher joins the read under way";
    auto gelFirst = q.serviceResources().watch(gel);
    auto gelSecond = q.serviceResources().watch(gel);
    auto links = q.serviceResourceMap().watch(store);
    auto all = q.allResources().watch(store);
    // Six watches make four reads: the active list, Gel's resources, the link map and the list of
    // all resources.
    EXPECT_EQ(rig.held->waiting(), 4);
    // Cleared before the release so that the reads repeated after the writes below are not held as
    // well.
    rig.held->hold = nullptr;
    rig.held->release();
    ASSERT_TRUE(test::waitUntil([&] {
        return q.resources().value(store) && q.serviceResources().value(gel) && q.serviceResourceMap().value(store) &&
               q.allResources().value(store);
    }));
    EXPECT_EQ(namesOf(*q.resources().value(store)), "Lamp, Pedicure chair");
    EXPECT_EQ(namesOf(*q.serviceResources().value(gel)), "Pedicure chair");
    EXPECT_EQ(*q.serviceResourceMap().value(store), (ServiceResourceMap{{1, {1}}, {2, {2}}}));
    EXPECT_EQ(rig.front->count("GET /api/resources"), 2) << "the active list once, all resources once";
    EXPECT_EQ(rig.front->count("GET /api/services/1/resources"), 1) << "one read for both watchers of a service";
    EXPECT_EQ(test::waitFor(q.resources().read(store)).size(), 2u);
    EXPECT_EQ(rig.front->count("GET /api/resources"), 2) << "a read of a watched list is the kept one";

    // A new room linked to the gel service: both writes' replies name the resources domain.
    const std::int64_t room = test::waitFor(rig.repo->create("Quiet room", "room", 1));
    // Waits for the repeated read to finish before the next write, so the two rounds of reads do
    // not overlap and the counts below stay exact.
    ASSERT_TRUE(test::waitUntil([&] { return q.resources().value(store)->size() == 3u && !q.resources().loading(store); }));
    // Passes the chair's id 1 along with the new room, since both are expected among Gel's
    // resources afterwards.
    test::waitFor(rig.repo->setServiceResources(1, {1, room}));
    ASSERT_TRUE(test::waitUntil([&] {
        return q.serviceResources().value(gel)->size() == 2u && q.serviceResourceMap().value(store)->at(1).size() == 2u;
    }));
    // The second write leaves the active list at three entries, so its size cannot show that the
    // repeated read is done; the loading flags can.
    ASSERT_TRUE(test::settle([&] { return !q.resources().loading(store) && !q.serviceResources().loading(gel); }));
    // A new resource takes the lowest sort order and so comes first.
    EXPECT_EQ(namesOf(*q.resources().value(store)), "Quiet room, Lamp, Pedicure chair");
    EXPECT_EQ(namesOf(*q.serviceResources().value(gel)), "Quiet room, Pedicure chair");
    // Two first reads plus two lists after each of two writes: 2 + 2 * 2 = 6.
    EXPECT_EQ(rig.front->count("GET /api/resources"), 6) << "both lists once after each write";
    // One first read, then one more after each of the two writes.
    EXPECT_EQ(rig.front->count("GET /api/services/1/resources"), 3);
    EXPECT_EQ(rig.front->count("GET /api/services/2/resources"), 0) << "a service nobody watches is not read";
    // Once for the first load and once after each write, though linking the room changed nothing
    // in this list.
    EXPECT_EQ(told, 3);

    // With its last watcher gone a read is dropped and a write no longer reads it.
    gelFirst.reset();
    gelSecond.reset();
    EXPECT_FALSE(q.serviceResources().isLive(gel));
    ResourceChanges bigger;
    bigger.capacity = 2;
    test::waitFor(rig.repo->update(room, bigger));
    // The new room sorts first, so index 0 is the updated one. Seeing its new capacity proves the
    // write has reached the watched reads before the count below is checked.
    ASSERT_TRUE(test::waitUntil([&] { return q.resources().value(store)->at(0).capacity == 2; }));
    ASSERT_TRUE(test::settle([&] { return !q.resources().loading(store); }));
    EXPECT_EQ(rig.front->count("GET /api/services/1/resources"), 3);
}

TEST(ResourceQueries, TheResourcesTicketsHoldAreReadAgainWhenTicketsChange) {
    ResourceQueriesRig rig;
    auto& q = *rig.queries;
    const QString store = ResourceQueries::wholeStore();
    auto inUse = q.activeTicketResourceIds().watch(store);
    auto active = q.resources().watch(store);
    // Both first reads must be in before the rows are inserted, or the empty set checked next
    // could already contain the ticket's resource.
    ASSERT_TRUE(test::waitUntil([&] { return q.activeTicketResourceIds().value(store) && q.resources().value(store); }));
    EXPECT_TRUE(q.activeTicketResourceIds().value(store)->empty());

    rig.primary.db->execute("INSERT INTO tickets (status) VALUES ('in_service')");
    // The resource is held through the ticket's service line: resource 1, the pedicure chair, is
    // the id expected in the set below.
    rig.primary.db->execute("INSERT INTO ticket_services (ticket_id, service_id, service_name, price, status, resource_id) "
                            "VALUES (1, 1, 'Gel', 40, 'in_service', 1)");
    // The rows went straight into the database, so no reply passed the interceptor to announce the
    // change, and the bus has to be told by hand.
    rig.bus.invalidateDomains({models::DataDomain::tickets});
    ASSERT_TRUE(test::waitUntil([&] { return !q.activeTicketResourceIds().value(store)->empty(); }));
    EXPECT_EQ(*q.activeTicketResourceIds().value(store), (ResourceIdSet{1}));
    ASSERT_TRUE(test::settle([&] { return !q.activeTicketResourceIds().loading(store); }));
    // The one read is from the first watch, so the tickets domain repeats only the ids in use.
    EXPECT_EQ(rig.front->count("GET /api/resources"), 1) << "a ticket change leaves the resource list alone";
}

TEST(ResourceQueries, AFailedReadIsKeptForItsWatchersAndAServiceKeyMustBeAnId) {
    ResourceQueriesRig rig;
    auto& q = *rig.queries;
    // Service keys are otherwise built from a numeric id by serviceResourcesKey; this one cannot
    // be read as a number.
    auto bad = q.serviceResources().watch(QStringLiteral("gel"));
    ASSERT_TRUE(test::waitUntil([&] { return q.serviceResources().failure(QStringLiteral("gel")) != nullptr; }));
    // The failure is kept on its own, with no value beside it, so a watcher can tell a failed read
    // from an empty list.
    EXPECT_FALSE(q.serviceResources().value(QStringLiteral("gel")));
    EXPECT_TRUE(rig.front->sent.empty()) << "nothing is asked of the primary for a key that is no service";

}

} // namespace
} // namespace glimmerpad::resources
