#pragma once

// The stand-in's device roster of each store: the enrolled devices with their public keys, a version
// that rises on every change, the primary's certificate claim (which makes the claiming device the
// store's primary: the lease the sync module reads) and the primary's heartbeats with their metrics.

#include "standin_cloud/frame/standin_module.h"

#include <optional>
#include <string>
#include <utility>

namespace glimmerpad::standin {

class RosterModule final : public StandinModule {
public:
    std::string name() const override { return "roster"; }
    void createTables(StateDb& db) override;
    void mount(network::Router& router, StandinContext& context) override;
    void mountInspection(network::Router& router, StandinContext& context) override;

    // Puts a device on the store's roster (or replaces its entry) and raises the version.
    static void recordDevice(StandinContext& context, const std::string& storeId, const std::string& deviceId,
                             const std::string& publicKey, const std::string& name, const std::string& role);
    // Takes a device off the store's roster; false when it was not on it.
    static bool removeDevice(StandinContext& context, const std::string& storeId, const std::string& deviceId);
    // The public key and name a device has on any store's roster.
    static std::optional<std::pair<std::string, std::string>> entryOf(StandinContext& context, const std::string& deviceId);
    static std::int64_t version(StandinContext& context, const std::string& storeId);
};

} // namespace glimmerpad::standin
