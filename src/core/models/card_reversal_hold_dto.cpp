#include "core/models/card_reversal_hold_dto.h"

namespace glimmerpad::models {

CardReversalHoldDto CardReversalHoldDto::fromJson(const Json& object) {
    json::requireObject(object, "card reversal hold");
    CardReversalHoldDto h;
    h.ticketId = json::integer(object, "ticketId");
    h.purpose = json::optText(object, "purpose").value_or(QString());
    h.staffId = json::optInteger(object, "staffId");
    h.staffName = json::optText(object, "staffName").value_or(QString());
    h.deviceId = json::optText(object, "deviceId").value_or(QString());
    // A text that does not parse is no time; a value of another kind fails the read.
    if (const auto at = json::optText(object, "acquiredAt"))
        h.acquiredAt = parseIsoDateTime(at->toStdString());
    h.origMerchantOrderNo = json::optText(object, "origMerchantOrderNo").value_or(QString());
    h.amount = json::optMoney(object, "amount").value_or(Money::zero());
    h.stale = json::flag(object, "stale");
    return h;
}

} // namespace glimmerpad::models
