#pragma once

// The device's reading of the primary's customer risk reply (GET /api/customers/<id>/risk) onto the
// one risk value the primary's rule makes.

#include "core/customers/customer_risk.h"
#include "core/models/json_read.h"

namespace glimmerpad::appointment {

// Counts are integers (absent: 0); "riskLevel" "high" and "medium" give those levels, any other
// text or none gives low. A count that is no integer, a level that is no text, or a reply that is
// no object throws models::JsonDecodeError.
network::CustomerRisk customerRiskFromJson(models::JsonView object);

} // namespace glimmerpad::appointment
