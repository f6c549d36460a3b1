/*
 * Runs a terminal built by the real factories against a fake hub and a fake cloud, to check
 * routing and request signing together. The signing key goes into the secure store and the LAN
 * settings into the preferences before the selector is asked for a terminal. One sale must then
 * arrive at the hub and one refund at the cloud.
 */
#include "core/terminal/terminal_factories.h"

#include "core/device/device_preferences.h"
#include "core/storage/secure_credential_store.h"
#include "fakes/fake_codepay_cloud.h"
#include "fakes/fake_codepay_hub.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::terminal {
namespace {

using Json = nlohmann::ordered_json;

// The configured LAN terminal: sales go to the hub at the configured address and port, refunds to
// the cloud, signed with the key kept in the secure credential store.
TEST(TerminalFactories, TheConfiguredTerminalReachesItsPeersWithTheStoredKey) {
    test::TestRsaKey key;
    test::FakeCodePayCloud cloud(key);
    // The reply must be queued before the refund is sent; it is the answer read as approved below.
    cloud.queue("/api/payments/refund", test::FakeHttpReply::json(200, R"({"code":"0","data":{"resp_code":"00"}})"));
    test::FakeCodePayHub hub([](const Json& e) {
        return test::FakeCodePayHub::Reply{{test::FakeCodePayHub::answer(e, "0", "ok", Json::object())}};
    });
    storage::InMemorySecureStore secrets;
    secrets.write(kCodePaySigningKeyCredential, key.pkcs8Base64());
    device::InMemoryDevicePreferences prefs;
    TerminalConfig::write(prefs, {TerminalTransport::lan, "127.0.0.1", TerminalBrand::codepay});
    auto merchant = []() -> QCoro::Task<std::optional<std::string>> {
        std::optional<std::string> m = "M-1";
        co_return m;
    };
    // The fakes' own address and port replace the real ones, so the traffic stays on this machine.
    TerminalSelector selector(prefs,
                              makeTerminalFactories({cloud.baseUrl().toStdString(), hub.port(), kDejavooPort}, secrets,
                                                    merchant, nullptr, [] { return false; }));
    auto terminal = selector.paymentTerminal();
    ASSERT_TRUE(terminal);
    EXPECT_TRUE(test::waitFor(terminal->sale({Money::fromCents(500), Money(), "SP1T1"})).approved());
    EXPECT_EQ(hub.envelopes().size(), 1u);
    PaymentReversalRequest refund{Money::fromCents(500), "RV1T2", "SP1T1", "T-1"};
    EXPECT_TRUE(test::waitFor(terminal->refund(refund)).approved());
    ASSERT_EQ(cloud.requests().size(), 1u);
    // Checked against the same key pair whose private half was stored above.
    EXPECT_TRUE(cloud.signaturesValid().at(0));

    // Without the credential nothing is sent.
    secrets.remove(kCodePaySigningKeyCredential);
    EXPECT_THROW(test::waitFor(terminal->refund(refund)), PaymentTerminalException);
    EXPECT_EQ(cloud.requests().size(), 1u);
}

} // namespace
} // namespace glimmerpad::terminal
