/*
 * Turns the text of a void or reopen call into one struct, keeping the body inside it so that
 * later steps can read members not picked out here.
 */
#include "core/reversals/void_request.h"

#include "core/reversals/void_rules.h"
#include "core/sales/request_readers.h"

#include <QString>

#include <stdexcept>

namespace glimmerpad::network {

VoidRequest readVoidRequest(const std::string& text) {
    VoidRequest out(readSaleBody(text, true, "invalid_body"));
    const JsonBody& body = out.body;
    if (body.has("reason") && body.json().at("reason").is_string())
        out.reason = QString::fromStdString(body.json().at("reason").get<std::string>()).trimmed().toStdString();
    out.cardReversal = readTerminalReversal(body, "cardReversal");
    try {
        if (body.has("depositDecision"))
            out.depositDecision = parseVoidDepositDecision(body.json().at("depositDecision"));
    } catch (const std::invalid_argument&) {
        // Errors from the body or the card reversal arise outside this try and go to the caller.
        out.depositDecisionInvalid = true;
    }
    return out;
}

} // namespace glimmerpad::network
