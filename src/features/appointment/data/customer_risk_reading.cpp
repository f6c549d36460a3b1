/*
 * Turns a risk reply into the value the app works with, checking that it is an object before
 * reading a field.
 */
#include "features/appointment/data/customer_risk_reading.h"

namespace glimmerpad::appointment {

network::CustomerRisk customerRiskFromJson(models::JsonView object) {
    namespace js = models::json;
    js::requireObject(object, "risk");
    network::CustomerRisk risk;
    risk.noShowCount = js::optInteger(object, "noShowCount").value_or(0);
    risk.lateCancelCount = js::optInteger(object, "lateCancelCount").value_or(0);
    const QString level = js::optText(object, "riskLevel").value_or(QString());
    // The comparison is case-sensitive, so "High" ends up as low.
    risk.level = level == QLatin1String("high")     ? network::RiskLevel::high
                 : level == QLatin1String("medium") ? network::RiskLevel::medium
                                                    : network::RiskLevel::low;
    return risk;
}

} // namespace glimmerpad::appointment
