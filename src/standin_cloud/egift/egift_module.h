#pragma once

#include "standin_cloud/frame/standin_module.h"

namespace glimmerpad::standin {

// The cloud's e-gift cards of each store: balances, deductions and their reversals under
// /v1/bff/pos/gift-cards/ (the store is the one of the Device-Token), each operation kept by its
// operation key so that a repeated request answers the first reply and moves nothing. Inspection:
// GET /standin/egift/<store> (cards, balances, operations) and POST /standin/egift/<store>/cards
// {"number", "balanceMinor", "status"?, "silentFirstDeduction"?}.
class EgiftModule final : public StandinModule {
public:
    std::string name() const override { return "egift"; }
    void createTables(StateDb& db) override;
    void mount(network::Router& router, StandinContext& context) override;
    void mountInspection(network::Router& router, StandinContext& context) override;
    // The demonstration store's cards: $100, $25, one linked to a customer account ("merged") and
    // one whose first deduction is taken but never answered; and the deduction of the demonstration
    // store's e-gift payment (core/utils/demo_egift.h), taken from the $100 card.
    void startDemonstration(const StoreRow& demo, StandinContext& context) override;
};

// The demonstration cards' numbers, as staff type them.
inline constexpr const char* kDemoEgiftCard100 = "6000 1000 0000 0100";
inline constexpr const char* kDemoEgiftCard25 = "6000 1000 0000 0025";
inline constexpr const char* kDemoEgiftCardMerged = "6000 1000 0000 0404";
inline constexpr const char* kDemoEgiftCardSilent = "6000 1000 0000 0777";

} // namespace glimmerpad::standin
