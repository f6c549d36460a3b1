/*
 * Covers the two halves of a walk-in check-in: building the service lines from the catalogue and
 * the selection, and submitting them under an idempotency key. The submit tests run against a
 * store whose transport can lose an answer after the request was applied, and count rows in the
 * tickets table to see what really happened. The key is kept while the outcome is unknown, and is
 * replaced when the selection changes.
 */
#include "features/check_in/data/walk_in_check_in.h"

#include "features/cart/data/cart_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::checkin {
namespace {

using test::CartStore;

WalkInService walkInService(std::int64_t id, const char* name, std::int64_t cents, std::int64_t category = 0) {
    WalkInService s;
    s.id = id;
    s.name = QString::fromUtf8(name);
    s.price = Money::fromCents(cents);
    s.categoryId = category;
    return s;
}

// Cents become decimal prices, 4000 to 40.0, while service 2 is sent at 0.0 because package 77
// pays for it. Staff and package keys are left out of the JSON when unset.
TEST(WalkInCheckIn, SendsCatalogueOrderWithPackageLinesAtZero) {
    const std::vector<WalkInService> catalogue = {walkInService(1, "Cut", 4000), walkInService(2, "Colour", 9000),
                                                  walkInService(3, "Blow-dry", 2500)};
    WalkInSelection s;
    s.customerId = 5;
    s.picked = {3, 1, 2}; // picked out of catalogue order
    s.staffByService = {{1, 11}};
    s.packageByService = {{2, 77}};
    const auto sent = walkInServiceSelections(catalogue, s);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].toJson().dump(), R"({"serviceId":1,"serviceName":"Cut","price":40.0,"staffId":11})");
    EXPECT_EQ(sent[1].toJson().dump(), R"({"serviceId":2,"serviceName":"Colour","price":0.0,"customerPackageId":77})");
    EXPECT_EQ(sent[2].toJson().dump(), R"({"serviceId":3,"serviceName":"Blow-dry","price":25.0})");
}

struct WalkInStore : CartStore {
    int keys = 0;
    // The counter gives each new sale a distinct key, walk-in-key-1 and then walk-in-key-2, so a
    // reused key shows up as an equal string. The lambda captures this, so the store must not be
    // moved.
    WalkInSubmitter submitter{checkIn, [this] { return "walk-in-key-" + std::to_string(++keys); }};
    std::vector<WalkInService> catalogue() const {
        return {walkInService(cutId, "Cut", 4000, categoryId)};
    }
    std::int64_t tickets() { return integer("SELECT COUNT(*) FROM tickets"); }
    WalkInResult submit(WalkInSelection s) { return test::waitFor(submitter.submit(catalogue(), std::move(s))); }
};

TEST(WalkInCheckIn, RetryAfterALostAnswerLeavesOneTicket) {
    WalkInStore store;
    WalkInSelection s;
    s.customerId = store.customerId;
    s.picked = {store.cutId};
    int lost = 1;
    store.transport->loseAnswer = [&](const network::ApiRequest& r) {
        // The path and method are tested first, so other requests do not use up the count. With
        // lost at 1, the first ticket POST loses its answer and later ones get through.
        return r.path == "/api/tickets" && r.method == "POST" && lost-- > 0;
    };

    const WalkInResult first = store.submit(s);
    EXPECT_EQ(first.outcome, WalkInOutcome::outcomeUnknown) << "a time-out is no failure to retry blindly";
    EXPECT_EQ(store.tickets(), 1) << "the primary applied the lost request";
    ASSERT_TRUE(store.submitter.pendingKey().has_value());

    // submit takes its selection by value, so s is unchanged and the retry matches the pending
    // sale.
    const WalkInResult retry = store.submit(s);
    ASSERT_EQ(retry.outcome, WalkInOutcome::created);
    EXPECT_EQ(store.tickets(), 1) << "the retry replays the first request";
    EXPECT_EQ(retry.ticket->id, store.integer("SELECT MAX(id) FROM tickets"));
    EXPECT_EQ(store.transport->requests[0].headers.get("Idempotency-Key"),
              store.transport->requests[1].headers.get("Idempotency-Key"));
    EXPECT_FALSE(store.submitter.pendingKey().has_value()) << "a success ends the key";

    // A new sale after the success is a new ticket.
    EXPECT_EQ(store.submit(s).outcome, WalkInOutcome::created);
    EXPECT_EQ(store.tickets(), 2);
}

TEST(WalkInCheckIn, AChangedSelectionTakesANewKey) {
    WalkInStore store;
    WalkInSelection s;
    s.picked = {store.cutId};
    // Every ticket answer is lost, so neither submit can end its key with a success.
    store.transport->loseAnswer = [](const network::ApiRequest& r) { return r.path == "/api/tickets"; };
    EXPECT_EQ(store.submit(s).outcome, WalkInOutcome::outcomeUnknown);
    const auto firstKey = store.submitter.pendingKey();
    s.customerId = store.customerId; // from the guest to a customer: another sale
    EXPECT_EQ(store.submit(s).outcome, WalkInOutcome::outcomeUnknown);
    EXPECT_NE(store.submitter.pendingKey(), firstKey);
    // Both requests were applied under different keys, so each left its own ticket.
    EXPECT_EQ(store.tickets(), 2);
}

} // namespace
} // namespace glimmerpad::checkin
