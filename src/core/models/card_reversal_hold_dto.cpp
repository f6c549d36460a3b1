#include "core/models/card_reversal_hold_dto.h"

namespace glimmerpad::models {

CardReversalHoldDto CardReversalHoldDto::fromJson(const Json& object) {
    json::requireObject(object, "card reversal hold");
    CardReversalHoldDto h;
    h.ticketId = json::integer(object, "ticketId");
    h.purpose = json::optText(object, "purpose").value_or(QString());
    if (const Json* staff = json::member(object, "staffId"); staff && staff->is_number_integer())
        h.staffId = staff->get<std::int64_t>();
    h.staffName = json::optText(object, "staffName").value_or(QString());
    h.deviceId = json::optText(object, "deviceId").value_or(QString());
    if (const Json* at = json::member(object, "acquiredAt"); at && at->is_string())
        h.acquiredAt = parseIsoDateTime(at->get<std::string>());
    h.origMerchantOrderNo = json::optText(object, "origMerchantOrderNo").value_or(QString());
    h.amount = json::optMoney(object, "amount").value_or(Money::zero());
    h.stale = json::flag(object, "stale");
    return h;
}

} // namespace glimmerpad::models
