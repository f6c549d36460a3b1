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
    Money adjustableBase; // what the surcharge or cash discount rests on
    Money cashDiscount;
    Money productTax;
    Money serviceTax;
    Money surcharge;
    Money tax;   // service and product lines; package sales' tax stays apart
    Money total; // tip, surcharge and cash discount included
};

struct DisplaySummary {
    Money cashDiscount;
    Money discount;
    Money surcharge;
    Money tip;
};

struct DisplayFigures {
    Money amount;
    Money packageCredit;
    Money subtotal;
    DisplaySummary summary;
    Money summaryTax;
};

EffectiveTotals currentEffectiveTotals(const HydratedTicket& ticket);

// `current`: the effective totals already worked out for the same ticket; computed when null.
DisplayFigures displayFigures(const HydratedTicket& ticket, const EffectiveTotals* current = nullptr);

// The display amount of each ticket that exists, read and hydrated in one batch.
std::map<std::int64_t, Money> displayAmountsFor(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds);

// The subtotal shown for a completed or voided ticket.
Money finishedOrderSubtotal(const HydratedTicket& ticket);
// Sum over the product lines with units left of price × units left, each rounded to cents.
Money remainingProductsGross(const HydratedTicket& ticket);
// (unit price, units less those exchanged away) per product line, in line order.
std::vector<std::pair<Money, std::int64_t>> remainingProductLines(const HydratedTicket& ticket);

// Sum of the prices of the package and certificate sale lines that carry a recorded tax.
Money taxablePrepaidSubtotal(const HydratedTicket& ticket);

} // namespace glimmerpad::network
