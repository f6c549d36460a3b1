#pragma once

// The stand-in's merchant requests of each store: what its back office and booking page would relay
// to the store's primary (GET /v1/booking/merchant-requests, the pending ones) and the results the
// primary reports (POST /v1/booking/merchant-requests/<id>/result, taken once); both take a device
// token of the store. Requests are queued by the inspection route and by the demonstration day's
// script.

#include "standin_cloud/frame/standin_module.h"

#include <nlohmann/json.hpp>

#include <string>

namespace glimmerpad::standin {

class MerchantRequestsModule final : public StandinModule {
public:
    std::string name() const override { return "merchant_requests"; }
    void createTables(StateDb& db) override;
    void mount(network::Router& router, StandinContext& context) override;
    void mountInspection(network::Router& router, StandinContext& context) override;
    // Once a day: a merchant's new booking for tomorrow morning, made in the back office.
    void startDemonstration(const StoreRow& demo, StandinContext& context) override;

    // Queues one request for the store ("requestId" made when the item has none); its id.
    static std::string queueRequest(StandinContext& context, const std::string& storeId, nlohmann::ordered_json item);
};

} // namespace glimmerpad::standin
