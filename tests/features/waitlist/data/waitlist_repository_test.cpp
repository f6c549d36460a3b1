// The waitlist client over the primary in process.

#include "features/waitlist/data/waitlist_repository.h"

#include "core/network/client/api_client.h"
#include "core/network/store_fixture.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::waitlist {
namespace {

TEST(WaitlistClient, ListsOffersAndRemovesOverThePrimary) {
    test::StoreFixture primary;
    auto& db = *primary.db;
    db.execute("INSERT INTO customers (name) VALUES ('Chloe'), ('Dan')");
    // The second row leaves out staff and date, and neither row gives a status, so "waiting" below
    // comes from the store's default.
    db.execute("INSERT INTO waitlist (customer_id, preferred_staff_ids, preferred_date_start, created_at) "
               "VALUES (1, '[3]', 1741770000, 1741000000), (2, '[]', NULL, 1741000100)");
    network::Headers headers;
    headers.set("Authorization", "Bearer " + primary.lanToken);
    // Requests go straight to the primary's pipeline in this process, with the LAN token in the
    // header.
    auto client = std::make_shared<network::ApiClient>(
        std::make_shared<network::InProcessTransport>(primary.pipeline, primary.fx.cert.fingerprint), headers);
    WaitlistRepository repo([client] { return client; });

    const auto all = test::waitFor(repo.fetchAll());
    ASSERT_EQ(all.size(), 2u);
    // Rows are checked by position; customer 1 was also created 100 seconds before customer 2.
    EXPECT_EQ(all[0].customerId, 1);
    EXPECT_EQ(all[0].preferredStaffIds, std::vector<std::int64_t>{3});
    EXPECT_EQ(all[0].preferredDateStart->toSecsSinceEpoch(), 1741770000);
    EXPECT_EQ(all[0].createdAt.toSecsSinceEpoch(), 1741000000);
    EXPECT_EQ(all[1].status, QStringLiteral("waiting"));

    // The argument is the waitlist row's id, not the customer's. In this new store both rows
    // happen to have equal ids.
    test::waitFor(repo.offer(2));
    const auto offered = test::waitFor(repo.fetchAll(QStringLiteral("offered")));
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].id, 2);
    EXPECT_TRUE(offered[0].offeredAt.has_value());
    test::waitFor(repo.cancel(1));
    // Cancelling keeps the row and changes its status, so it can still be fetched by that status.
    EXPECT_EQ(test::waitFor(repo.fetchAll(QStringLiteral("cancelled"))).size(), 1u);
    EXPECT_THROW(test::waitFor(repo.offer(99)), network::ApiError) << "404 for an id without a row";
}

} // namespace
} // namespace glimmerpad::waitlist
