#pragma once

// The stand-in's online booking links: each store's public slug, which a device of the store reads
// (GET /v1/booking/slug) and inspection sets. The demonstration store holds the slug its data holds.

#include "standin_cloud/frame/standin_module.h"

namespace glimmerpad::standin {

class BookingLinkModule final : public StandinModule {
public:
    std::string name() const override { return "booking_link"; }
    void createTables(StateDb& db) override;
    void mount(network::Router& router, StandinContext& context) override;
    void mountInspection(network::Router& router, StandinContext& context) override;
    void startDemonstration(const StoreRow& demo, StandinContext& context) override;
};

} // namespace glimmerpad::standin
