/*
 * Checks what the checkout's store reads make of the primary's JSON: settings, custom tenders, a
 * customer's tier and loyalty, and the booking pull. Each case puts one canned HTTP answer on a
 * recording transport, runs the read through an ApiClient until it is done, then looks at the
 * parsed value and often at the request that was sent. An answer stays in force until the next one
 * replaces it, so it has to be set before the read it is meant for.
 */
#include "features/checkout/data/checkout_data_fixture.h"
#include "features/checkout/data/checkout_store_reads.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using namespace checkout;

// transport comes first because reads is built from it. The test keeps its own pointer to change
// the answer and to inspect the requests afterwards.
struct Reads {
    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
    CheckoutStoreReads reads{fixedClient(std::make_shared<network::ApiClient>(transport))};
    void reply(int status, std::string body) {
        // Status and body are captured by value, since the answer runs inside a later read, after
        // reply has returned.
        transport->answer = [status, body](const network::ApiRequest&) { return network::ApiReply{status, {}, body, {}}; };
    }
};

TEST(CheckoutStoreReads, SettingsAndTendersAsTheStoreHasThem) {
    Reads r;
    r.reply(200, R"({"discountPinThreshold":0.25,"loyaltyEnabled":true,"storeName":"x"})");
    auto s = test::waitFor(r.reads.storeSettings());
    EXPECT_EQ(s.discountPinThreshold, 0.25);
    EXPECT_TRUE(s.loyaltyEnabled);
    EXPECT_EQ(r.transport->requests.back().path, "/api/store-settings");
    // A null threshold counts as absent and a missing loyaltyEnabled reads as false. Neither the
    // 0.25 nor the true of the first answer may survive.
    r.reply(200, R"({"discountPinThreshold":null})");
    s = test::waitFor(r.reads.storeSettings());
    EXPECT_EQ(s.discountPinThreshold, 0.1) << "absent means the default";
    EXPECT_FALSE(s.loyaltyEnabled);

    // Only active types, in the store's order.
    r.reply(200, R"([{"id":3,"name":"Venmo","sortOrder":0,"isActive":true},
                     {"id":1,"name":"Check","sortOrder":1,"isActive":false},
                     {"id":2,"name":"Zelle","sortOrder":2,"isActive":true}])");
    EXPECT_EQ(test::waitFor(r.reads.customTenders()), QStringList({"Venmo", "Zelle"}));
    EXPECT_EQ(r.transport->requests.back().path, "/api/payment-types");
}

TEST(CheckoutStoreReads, TierAndLoyaltyOfACustomer) {
    Reads r;
    // A 200 with a null tier is a customer without a tier: an empty optional, not an error.
    r.reply(200, R"({"tier":null})");
    EXPECT_FALSE(test::waitFor(r.reads.customerTier(12)));
    EXPECT_EQ(r.transport->requests.back().path, "/api/customers/12/tier");
    r.reply(200, R"({"tier":{"id":4,"name":"Gold","minSpend":1000,"discountRate":0.1,"colorHex":"#D4AF37","iconName":"star"}})");
    const auto tier = test::waitFor(r.reads.customerTier(12));
    ASSERT_TRUE(tier);
    EXPECT_EQ(tier->name, "Gold");
    EXPECT_EQ(tier->discountRate, 0.1);

    r.reply(200, R"({"pointsBalance":340,"pointsBalanceValue":null})");
    auto points = test::waitFor(r.reads.loyalty(12));
    ASSERT_TRUE(points);
    EXPECT_EQ(points->pointsBalance, 340);
    EXPECT_FALSE(points->pointsBalanceValue) << "the points stay without a value";
    EXPECT_EQ(r.transport->requests.back().path, "/api/customers/12/loyalty");
    // A 404 gives an empty result, but a 500 has to reach the caller as an ApiError, or a failing
    // primary would look like a customer without loyalty.
    r.reply(404, "{}");
    EXPECT_FALSE(test::waitFor(r.reads.loyalty(12))) << "no such customer";
    r.reply(500, R"({"error":"internal"})");
    EXPECT_THROW(test::waitFor(r.reads.loyalty(12)), network::ApiError);
}

TEST(CheckoutStoreReads, TheBookingPullSaysWhetherThePrimaryReachedTheCloud) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool pulled;
    };
    // The one row that counts as pulled is a 200 with ok as a JSON boolean. The text "true", an
    // array and the refusals give false instead of an exception.
    const Case cases[] = {
        {"pulled", 200, R"({"ok":true})", true},
        {"ok as text is not ok", 200, R"({"ok":"true"})", false},
        {"not an object", 200, "[]", false},
        {"the cloud is offline", 502, R"({"code":"offline"})", false},
        {"the pull failed", 502, R"({"code":"failed"})", false},
        {"no such route on this primary", 404, R"({"error":"not_found"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reads r;
        r.reply(c.status, c.body);
        EXPECT_EQ(test::waitFor(r.reads.pullBookingOutbox()), c.pulled);
        const auto& sent = r.transport->requests.back();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.path, "/api/booking-outbox/pull");
        EXPECT_TRUE(sent.options.at("noEmergencyBuffer")) << "a pull held for later is worth nothing";
        EXPECT_EQ(sent.receiveTimeout, std::chrono::seconds(20));
    }
    // A time-out carries no reply at all, so there is no status to judge by; it too ends as false
    // and is not thrown.
    Reads lost;
    lost.transport->answer = [](const network::ApiRequest&) -> network::ApiReply {
        throw network::ApiError(network::ApiErrorKind::receiveTimeout, {}, std::nullopt, "receive time-out");
    };
    EXPECT_FALSE(test::waitFor(lost.reads.pullBookingOutbox())) << "no answer: not pulled";
}

} // namespace
} // namespace glimmerpad::test
