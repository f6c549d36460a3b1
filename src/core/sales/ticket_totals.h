#pragma once

// What a ticket amounts to now and what the screens show for it, worked out from its read model. A
// ticket's money columns stay as checkout wrote them; exchanges are replayed over them on every read.

#include "core/sales/ticket_hydration.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace glimmerpad::network {

struct EffectiveTotals {
    double adjustableBase = 0; // what the surcharge or cash discount rests on
    double cashDiscount = 0;
    double productTax = 0;
    double serviceTax = 0;
    double surcharge = 0;
    double tax = 0;   // service and product lines; package sales' tax stays apart
    double total = 0; // tip, surcharge and cash discount included
};

struct DisplaySummary {
    double cashDiscount = 0;
    double discount = 0;
    double surcharge = 0;
    double tip = 0;
};

struct DisplayFigures {
    double amount = 0;
    double packageCredit = 0;
    double subtotal = 0;
    DisplaySummary summary;
    double summaryTax = 0;
};

EffectiveTotals currentEffectiveTotals(const HydratedTicket& ticket);

// `current`: the effective totals already worked out for the same ticket; computed when null.
DisplayFigures displayFigures(const HydratedTicket& ticket, const EffectiveTotals* current = nullptr);

// The display amount of each ticket that exists, read and hydrated in one batch.
std::map<std::int64_t, double> displayAmountsFor(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds);

// The subtotal shown for a completed or voided ticket. Not rounded.
double finishedOrderSubtotal(const HydratedTicket& ticket);
// Sum over the product lines with units left of round2(price × units left); not rounded itself.
double remainingProductsGross(const HydratedTicket& ticket);
// (unit price, units less those exchanged away) per product line, in line order.
std::vector<std::pair<double, std::int64_t>> remainingProductLines(const HydratedTicket& ticket);

// Sum of the prices of the package and certificate sale lines that carry a recorded tax.
double taxablePrepaidSubtotal(const HydratedTicket& ticket);

} // namespace glimmerpad::network
