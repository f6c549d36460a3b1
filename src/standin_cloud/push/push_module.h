#pragma once

// The stand-in's push registrations: a store's primary registers its push token (POST
// /v1/push/register with the store's device token); the last token of each device is kept, and
// inspection lists them per store (GET /standin/push/<storeId>).

#include "standin_cloud/frame/standin_module.h"

namespace glimmerpad::standin {

class PushModule final : public StandinModule {
public:
    std::string name() const override { return "push"; }
    void createTables(StateDb& db) override;
    void mount(network::Router& router, StandinContext& context) override;
    void mountInspection(network::Router& router, StandinContext& context) override;
};

} // namespace glimmerpad::standin
