// The stand-in's deposit refunds as a store's device calls them: an idempotency key that answers
// its first reply again, refusals too, 0 cents that keep a deposit waiting for a decision, and a
// retry of a failed refund that gives back the cents that refund asked for.

#include "standin_test_support.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::json;

// GoogleTest builds a new fixture for each test, so deposits and idempotency keys start empty. The
// cloud must be declared before the store, since members are initialised in that order and the
// store is created by the cloud.
struct StandinRefunds : ::testing::Test {
    StandinCloud cloud;
    StandinCloud::Store store = cloud.createStore();

    // Creates or changes a deposit through the inspection route, without a device token. A later
    // call may name just the fields to change: the tests set a status alone and still rely on the
    // amount given earlier.
    json inspect(const std::string& id, json body) {
        const auto answer = cloudCall("POST", cloud.url() + "/standin/deposits/" + store.storeId + "/" + id, body.dump());
        EXPECT_EQ(answer.status, 200) << answer.body;
        return jsonOf(answer);
    }
    // Returns the raw answer without checking its status, since several tests expect a refusal.
    network::CloudAnswer refund(const std::string& id, std::int64_t cents, const std::string& key) {
        const json body{{"storeId", store.storeId}, {"refundCents", cents}, {"idempotencyKey", key}};
        return cloudCall("POST", cloud.url() + "/v1/booking/deposits/" + id + "/refund", body.dump(), store.deviceToken);
    }
    network::CloudAnswer retry(const std::string& id) {
        const json body{{"storeId", store.storeId}};
        return cloudCall("POST", cloud.url() + "/v1/booking/deposits/" + id + "/retry-refund", body.dump(),
                         store.deviceToken);
    }
    // Reads the deposit back from the inspection list, so a test checks what was kept and not just
    // what a reply claimed. An unknown id gives a null value, which then fails the caller's
    // comparison.
    json held(const std::string& id) {
        const json shown = jsonOf(cloudCall("GET", cloud.url() + "/standin/deposits/" + store.storeId));
        for (const json& d : shown["deposits"])
            if (d["id"] == id)
                return d;
        return json();
    }
};

TEST_F(StandinRefunds, AKeyThatWasRefusedIsRefusedAgainAfterTheDepositBecameRefundable) {
    // A refund already under way is what makes the first request a conflict.
    inspect("dep-1", {{"amountCents", 2500}, {"status", "refunding"}});
    const auto first = refund("dep-1", 2500, "key-1");
    ASSERT_EQ(first.status, 409) << first.body;
    EXPECT_EQ(jsonOf(first)["error"], "refund_in_progress");
    EXPECT_FALSE(first.headers.has(standin::kKeepWritesHeader)) << "the frame's own mark stays inside";

    // The deposit can now be refunded, so a second 409 for key-1 can come only from the remembered
    // reply. The kept state must stay untouched as well.
    inspect("dep-1", {{"status", "retained"}});
    const auto again = refund("dep-1", 2500, "key-1");
    EXPECT_EQ(again.status, 409) << again.body;
    EXPECT_EQ(jsonOf(again), jsonOf(first));
    EXPECT_EQ(held("dep-1")["status"], "retained");
    EXPECT_EQ(held("dep-1")["refundedCents"], 0);

    // The same amount under a new key goes through, which shows that the key, and not the deposit,
    // held back the repeat.
    const auto fresh = refund("dep-1", 2500, "key-2");
    EXPECT_EQ(fresh.status, 200) << fresh.body;
    EXPECT_EQ(held("dep-1")["refundedCents"], 2500);
}

TEST_F(StandinRefunds, ZeroCentsKeepsOnlyADepositThatWaitsForTheStoresDecision) {
    inspect("dep-decide", {{"amountCents", 1800}, {"status", "decision_pending"}});
    const auto kept = refund("dep-decide", 0, "keep-1");
    ASSERT_EQ(kept.status, 200) << kept.body;
    EXPECT_EQ(jsonOf(kept)["status"], "retained");
    EXPECT_EQ(held("dep-decide")["status"], "retained");
    EXPECT_EQ(held("dep-decide")["refundedCents"], 0);

    // A captured deposit is not waiting for a decision, so 0 cents is an invalid amount there and
    // the status must not move.
    inspect("dep-charged", {{"amountCents", 1800}, {"status", "captured"}});
    const auto refused = refund("dep-charged", 0, "keep-2");
    EXPECT_EQ(refused.status, 409) << refused.body;
    EXPECT_EQ(jsonOf(refused)["error"], "invalid_amount");
    EXPECT_EQ(held("dep-charged")["status"], "captured");
}

TEST_F(StandinRefunds, ARetryGivesBackWhatTheFailedRefundAsked) {
    struct Case {
        const char* name;
        std::int64_t givenBefore;   // refunded before the refund that fails
        // Cents asked for by the refund that is made to fail.
        std::int64_t failed;
        std::int64_t after;         // refundedCents once the retry went through
    };
    // Both amounts stay below the 2500 held, so a retry that gave back everything left would be
    // caught. In the second case 500 + 1000 gives 1500, where refunding the whole rest would give
    // 2500.
    const std::vector<Case> cases{
        {"part of a whole deposit", 0, 1000, 1000},
        {"the rest after an earlier part", 500, 1000, 1500},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one cloud, so each needs its own deposit id. The idempotency keys are
        // built from it and therefore differ too.
        const std::string id = "dep-" + std::to_string(++n);
        inspect(id, {{"amountCents", 2500}, {"status", "retained"}});
        // Skipped for zero, because a refund of 0 cents is a request to keep the deposit and not
        // an empty refund.
        if (c.givenBefore > 0) {
            ASSERT_EQ(refund(id, c.givenBefore, id + "-first").status, 200);
        }
        // Set after the earlier part was refunded, so that only the next refund fails. That
        // failure still answers 200 and shows in the status field. The outcome is not reset before
        // the retry, which must go through regardless.
        inspect(id, {{"refundOutcome", "refund_failed"}});
        const auto failed = refund(id, c.failed, id + "-failing");
        ASSERT_EQ(failed.status, 200) << failed.body;
        EXPECT_EQ(jsonOf(failed)["status"], "refund_failed");
        const auto retried = retry(id);
        ASSERT_EQ(retried.status, 200) << retried.body;
        EXPECT_EQ(jsonOf(retried)["status"], "refunded");
        EXPECT_EQ(jsonOf(retried)["refundedCents"], c.after);
        EXPECT_EQ(held(id)["refundedCents"], c.after);
    }
}

} // namespace
} // namespace glimmerpad::test
