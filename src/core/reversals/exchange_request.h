#pragma once

// What a device asks of a product exchange, read member by member. A member of the wrong type is 400
// with its path (a returned quantity's with "invalid_quantity"); the lines, the target and the tender
// are judged by the exchange's rules.

#include "core/network/http/json_body.h"
#include "core/reversals/exchange_settlement.h"
#include "core/reversals/reversal_steps.h"

#include <optional>
#include <string>

namespace glimmerpad::network {

// A card terminal's result of the card sale that collected an exchange's difference.
struct ExchangeCardSale {
    Money amount; // 0 when not sent
    // The terminal's fields as text (a number as its JSON text); none when not sent.
    std::optional<std::string> merchantOrderNo, transType, transNo, merchantNo, transStatus, authCode, refNo,
        cardLast4, cardBrand, payScenario, responseCode, transport, terminalIp;
};

struct ExchangeRequest {
    explicit ExchangeRequest(JsonBody whole) : body(std::move(whole)) {}

    ExchangeLines lines;
    std::string netTarget = "original";
    std::optional<std::string> collectMethod;
    std::optional<std::string> reason;
    std::optional<ExchangeCardSale> card;
    std::optional<TerminalReversal> cardReversal;
    // The whole body, for the payout choice it may carry.
    JsonBody body;
};

// An empty body reads as {}. The lines are read first: RefundConflictException "empty_exchange" when
// either list is missing or empty.
ExchangeRequest readExchangeRequest(const std::string& text);

} // namespace glimmerpad::network
