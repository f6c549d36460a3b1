#pragma once

// The stand-in's online deposits of each store's bookings: listed newest first in pages
// (GET /v1/booking/deposits), refunded once per idempotency key (POST …/<id>/refund) and a failed
// refund tried again (POST …/<id>/retry-refund), all with a device token of the store. Every change
// of a deposit that belongs to a booking queues a "deposit_updated" intent in the store's booking
// outbox, as the booking page's deposits would.

#include "standin_cloud/frame/standin_module.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace glimmerpad::standin {

class DepositsModule final : public StandinModule {
public:
    std::string name() const override { return "deposits"; }
    void createTables(StateDb& db) override;
    void mount(network::Router& router, StandinContext& context) override;
    void mountInspection(network::Router& router, StandinContext& context) override;
    // Once a day: the held deposit of the day's self-confirming booking, and the capture of the
    // deposit of the demonstration's booked online appointment (demo-online-1001).
    void startDemonstration(const StoreRow& demo, StandinContext& context) override;

    // Creates the deposit or changes the members given ("bookingId", "kind", "status",
    // "amountCents", "refundedCents", "currency", "cardBrand", "cardLast4"); a change of status or
    // refund of a booking's deposit queues its "deposit_updated" intent. The deposit as listed.
    static nlohmann::ordered_json upsert(StandinContext& context, const std::string& storeId, const std::string& depositId,
                                         const nlohmann::json& changes);
};

} // namespace glimmerpad::standin
