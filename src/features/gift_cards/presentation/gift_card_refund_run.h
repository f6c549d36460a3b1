#pragma once

// One press of "Refund purchase" on a gift card, as its two halves share it: gift_card_refund_flow.cpp
// runs it over the card money-back run (what it says and reports, how it books),
// gift_card_refund_steps.cpp holds the card's own steps of a new refund (its preview, the payout the
// primary may offer, its confirmation, the card step's arguments).

#include "core/observability/obs_event.h"
#include "core/utils/money.h"
#include "features/card_transactions/presentation/card_refund_run.h"
#include "features/gift_cards/presentation/gift_card_refund_flow.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::gift_cards::gift_card_refund {

using Ports = GiftCardRefundPorts;
using PortsPtr = std::shared_ptr<const GiftCardRefundPorts>;
using OJson = nlohmann::ordered_json;

// What one booking sends and tells.
struct GcrBooking {
    bool bookOnly = false;
    std::optional<OJson> cardReversal;
    std::optional<Money> cashAmount;
    Money purchaseAmount;
    std::optional<std::int64_t> staffId;
    bool customLegs = false;
};


struct GcrRun {
    PortsPtr ports;
    GiftCardAdminDto card;
    GiftCardRefundPreview preview;
    std::optional<std::int64_t> staffId;
    card_transactions::CardRefundRunPtr refund;
};
using GcrRunPtr = std::shared_ptr<GcrRun>;

QString gcrMoney(Money m);
// "$" and two decimals, for a step's sentence.
QString gcrLogMoney(Money m);
bool gcrMounted(const Ports& p);
// "gift card: <reason> failed (<type>)" unless a message is given.
void gcrReport(const Ports& p, const std::string& reason, std::exception_ptr failure, std::int64_t id,
               obs::ObsSeverity severity = obs::ObsSeverity::warning, const std::optional<std::string>& message = std::nullopt,
               const OJson& extra = OJson::object());
void gcrLogStep(const Ports& p, const std::string& action, const QString& sentence, std::int64_t id,
                std::optional<Money> amount = std::nullopt, std::optional<bool> bookOnly = std::nullopt,
                const QString& reversalRef = QString());
void gcrToastError(const Ports& p, const QString& text);
// A step after the booking whose failure is only reported.
void gcrAfterBooked(const Ports& p, std::int64_t id, const char* label, const std::function<void()>& action);
// The booking under `key`.
card_transactions::CardRefundBooking gcrBooking(const PortsPtr& ports, std::int64_t id, std::string key, GcrBooking b);
// The card's own steps of a new refund.
card_transactions::CardRefundSteps gcrSteps(const GcrRunPtr& run);

} // namespace glimmerpad::gift_cards::gift_card_refund
