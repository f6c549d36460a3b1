#pragma once

// The stand-in's store media and menu scan: it keeps each uploaded image as a file and answers its
// address, and answers any menu photo that is an image with the same small salon menu, for
// kBridgesScanAllowance scans per store.

#include "standin_cloud/frame/standin_module.h"

namespace glimmerpad::standin {

inline constexpr int kBridgesScanAllowance = 20;

class BridgesModule final : public StandinModule {
public:
    std::string name() const override { return "bridges"; }
    void createTables(StateDb& db) override;
    void mount(network::Router& router, StandinContext& context) override;
    void mountInspection(network::Router& router, StandinContext& context) override;

    // The menu every recognised photo gives.
    static nlohmann::ordered_json menu();
};

} // namespace glimmerpad::standin
