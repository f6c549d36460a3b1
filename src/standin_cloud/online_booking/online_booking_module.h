#pragma once

// The stand-in's booking outbox of each store: the booking intents its booking page would queue for
// the store's primary, served in pages of 50 in seq order after a cursor (GET /v1/booking/outbox),
// acknowledged up to a seq (POST /v1/booking/outbox/ack) and the store's refusals of bookings
// recorded (POST /v1/booking/reject); all of them take a device token of the store. Intents are
// queued by the inspection route, by the other modules (a deposit's change) and by the
// demonstration day's script.

#include "standin_cloud/frame/standin_module.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace glimmerpad::standin {

class OnlineBookingModule final : public StandinModule {
public:
    static constexpr std::int64_t kPageSize = 50;

    std::string name() const override { return "online_booking"; }
    void createTables(StateDb& db) override;
    void mount(network::Router& router, StandinContext& context) override;
    void mountInspection(network::Router& router, StandinContext& context) override;
    // The demonstration day's online bookings, queued once a day for tomorrow: one that confirms
    // itself with a held deposit, one from a verified phone (waiting when the store holds it twice), and a
    // party of seven that no team of the store can serve at once.
    void startDemonstration(const StoreRow& demo, StandinContext& context) override;

    // The day the demonstration's script runs for ("yyyy-MM-dd", local), and the id of its n-th booking.
    static std::string demonstrationDay(StandinContext& context);
    static std::string demonstrationBookingId(const std::string& day, int n);

    // Queues one intent for the store; its seq (one above the store's highest).
    static std::int64_t queueIntent(StandinContext& context, const std::string& storeId, const std::string& intent,
                                    const std::string& bookingId, const nlohmann::ordered_json& payload);
    // The highest seq the store's primary acknowledged (0: none).
    static std::int64_t acknowledged(StandinContext& context, const std::string& storeId);
};

} // namespace glimmerpad::standin
