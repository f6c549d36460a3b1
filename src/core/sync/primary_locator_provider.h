#pragma once

#include "core/network/client/money_failure.h"
#include "core/network/lan/api_address.h"
#include "core/network/lan/device_identity.h"
#include "core/network/lan/primary_discovery.h"
#include "core/network/lan/roster_store.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::sync {

// What the own-address choice needs to know of one network interface.
struct InterfaceFacts {
    bool up = false;
    bool running = false;
    bool loopback = false;
    bool wireless = false;
    std::vector<std::string> ipv4;   // in the order the system lists them
};

// The first IPv4 address of an up, running, non-loopback wireless interface; else of any such
// interface; none when there is none.
std::optional<std::string> pickOwnIpv4(const std::vector<InterfaceFacts>& interfaces);
// This device's IPv4 address on the store network, from the system's interface list.
std::optional<std::string> deviceIpv4Address();

struct PrimaryLocatorInputs {
    std::string ownDeviceId;
    network::DeviceKeypair* keypair = nullptr;   // required
    network::RosterStore* roster = nullptr;      // required
    std::function<void(const network::ClientEvent&)> reportEvent;   // optional
    std::uint16_t apiPort = network::kDefaultApiPort;               // the configured port candidates serve on
    // Defaults: the system's interfaces, GET /health through an accept-any client on the API port
    // with 800 ms to connect and 2 s to receive, and the same kind of client for verifying a candidate.
    std::function<std::optional<std::string>()> ownAddress;
    network::HealthProbe probe;
    network::ClientSource candidateClients;
    int batchSize = 32;
};

// The locator that finds this store's primary on the own /24 network and proves it by the LAN
// handshake against the cached roster.
std::shared_ptr<network::PrimaryLocator> primaryLocatorProvider(PrimaryLocatorInputs inputs);

} // namespace glimmerpad::sync
