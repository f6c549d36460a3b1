#include "features/checkout/data/checkout_data_fixture.h"
#include "features/checkout/data/checkout_store_reads.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using namespace checkout;

struct Reads {
    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
    CheckoutStoreReads reads{fixedClient(std::make_shared<network::ApiClient>(transport))};
    void reply(int status, std::string body) {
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
    r.reply(404, "{}");
    EXPECT_FALSE(test::waitFor(r.reads.loyalty(12))) << "no such customer";
    r.reply(500, R"({"error":"internal"})");
    EXPECT_THROW(test::waitFor(r.reads.loyalty(12)), network::ApiError);
}

} // namespace
} // namespace glimmerpad::test
