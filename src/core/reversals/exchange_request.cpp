/*
 * Turns the body text of an exchange request into an ExchangeRequest: the parsed body is stored in
 * the result first, and the exchange lines, net settlement, new card sale and terminal reversal
 * are then read from it.
 */
#include "core/reversals/exchange_request.h"

#include "core/reversals/reversal_plan.h"
#include "core/sales/request_readers.h"

namespace glimmerpad::network {

namespace {

// A missing amount becomes zero, while missing texts stay empty, so a caller cannot tell an
// omitted amount from a sent 0.
ExchangeCardSale exchangeReqCard(const JsonBody& card) {
    ExchangeCardSale out;
    out.amount = card.optionalMoney("amount").value_or(Money());
    out.merchantOrderNo = optionalTextForm(card, "merchantOrderNo");
    out.transType = optionalTextForm(card, "transType");
    out.transNo = optionalTextForm(card, "transNo");
    out.merchantNo = optionalTextForm(card, "merchantNo");
    out.transStatus = optionalTextForm(card, "transStatus");
    out.authCode = optionalTextForm(card, "authCode");
    out.refNo = optionalTextForm(card, "refNo");
    out.cardLast4 = optionalTextForm(card, "cardLast4");
    out.cardBrand = optionalTextForm(card, "cardBrand");
    out.payScenario = optionalTextForm(card, "payScenario");
    out.responseCode = optionalTextForm(card, "responseCode");
    out.transport = optionalTextForm(card, "transport");
    out.terminalIp = optionalTextForm(card, "terminalIp");
    return out;
}

} // namespace

ExchangeRequest readExchangeRequest(const std::string& text) {
    ExchangeRequest out(reversalRequestBody(text));
    // Refers to the body inside the result, so the fields below are read from the same object the
    // caller receives.
    const JsonBody& body = out.body;
    out.lines = parseExchangeLines(body);
    out.netTarget = body.optionalText("netTarget").value_or("original");
    out.collectMethod = body.optionalText("netCollectMethod");
    out.reason = body.optionalText("reason");
    // Without a card object, out.card keeps its initial state.
    if (const auto card = body.optionalObject("card"))
        out.card = exchangeReqCard(*card);
    out.cardReversal = readTerminalReversal(body, "cardReversal");
    return out;
}

} // namespace glimmerpad::network
