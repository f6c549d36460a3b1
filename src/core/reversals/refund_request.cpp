/*
 * Splits the request text into the members a refund reads; a missing kind, target or amount
 * becomes "line", "original" or zero, and the whole body stays in the result beside them.
 */
#include "core/reversals/refund_request.h"

#include "core/sales/request_readers.h"

namespace glimmerpad::network {

RefundRequest readRefundRequest(const std::string& text) {
    RefundRequest out(reversalRequestBody(text));
    const JsonBody& body = out.body;
    out.kind = body.optionalText("kind").value_or("line");
    out.target = body.optionalText("target").value_or("original");
    out.reason = body.optionalText("reason");
    out.amount = body.optionalMoney("amount", "invalid_amount").value_or(Money::zero());
    out.lines = readRefundRequestLines(body);
    out.cardReversal = readTerminalReversal(body, "cardReversal");
    return out;
}

} // namespace glimmerpad::network
