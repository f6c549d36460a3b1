#pragma once

// The JSON of a ticket whose stored total differs from its lines, as the till's reconciliation
// answers it: fine amounts as dollars with their fraction of a cent.

#include "core/models/report_json.h"
#include "core/reports/revenue_calc.h"

namespace glimmerpad::reports {

OrderedJson toJson(const TicketTotalMismatch& v);

} // namespace glimmerpad::reports
