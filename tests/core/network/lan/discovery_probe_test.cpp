#include "core/network/lan/primary_discovery.h"
#include "core/network/server_fixture.h"
#include "core/network/silent_host.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

using namespace glimmerpad;
using namespace std::chrono_literals;

namespace {

// The probe's limits end these waits (ProbeClientsCarryTheDiscoveryLimits checks them); a probe
// that ignored them would run into the 10 s wait. Only lower bounds are asserted: a loaded machine
// may take longer, never shorter.
struct Timed {
    std::optional<nlohmann::json> health;
    qint64 ms = 0;
};

Timed probe(const std::string& host, std::uint16_t port) {
    QElapsedTimer timer;
    timer.start();
    Timed t;
    t.health = test::waitFor(network::discoveryHealthProbe(port)(host), 10000);
    t.ms = timer.elapsed();
    return t;
}

} // namespace

TEST(DiscoveryProbe, GivesUpOnAHostThatNeverCompletesTheHandshake) {
    test::SilentHost host("127.0.0.37");
    ASSERT_TRUE(host.listening);
    const Timed t = probe("127.0.0.37", host.port());
    EXPECT_FALSE(t.health.has_value());
    EXPECT_GE(t.ms, 700) << "it waited for the connection";
}

TEST(DiscoveryProbe, GivesUpOnAHostThatNeverAnswersTheRequest) {
    test::DeviceIdentity device{"dev-mute"};
    const network::DeviceCert cert = device.cert();
    test::SilentHost host("127.0.0.38", &cert);
    ASSERT_TRUE(host.listening);
    const Timed t = probe("127.0.0.38", host.port());
    EXPECT_FALSE(t.health.has_value());
    // The host takes a connection as its own only once the handshake is done. A loaded machine
    // may not finish the handshake within the connect limit; then the probe gives up sooner.
    if (host.server->hasPendingConnections())
        EXPECT_GE(t.ms, 1800) << "connected, then waited for the reply";
    else
        EXPECT_GE(t.ms, 700) << "it waited for the connection";
}

TEST(DiscoveryProbe, ReadsTheHealthOfAServingPrimary) {
    test::PrimaryFixture fx;
    const auto port = fx.serve();
    const Timed t = probe("127.0.0.1", port);
    ASSERT_TRUE(t.health.has_value());
    EXPECT_EQ((*t.health)["role"], "primary");
    EXPECT_EQ((*t.health)["deviceId"], fx.deps().deviceId);
}

TEST(DiscoveryProbe, ProbeClientsCarryTheDiscoveryLimits) {
    auto client = network::discoveryProbeClient("127.0.0.40", network::kDefaultApiPort);
    EXPECT_EQ(client->limits().connect, 800ms);
    EXPECT_EQ(client->limits().receive, 2000ms);
}
