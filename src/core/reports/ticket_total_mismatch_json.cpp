/*
 * Turns one ticket's mismatch figures into a JSON object whose members keep the order in which
 * they are listed.
 */
#include "core/reports/ticket_total_mismatch_json.h"

namespace glimmerpad::reports {

namespace {

OrderedJson rjFine(FineMoney m) {
    return m.dollars();
}
OrderedJson rjMoney(Money m) {
    return m.dollars();
}
// An empty optional becomes an explicit null, so the member stays in the object instead of
// vanishing. Both branches name OrderedJson because the conditional needs one common type.
template <class T> OrderedJson rjNullable(const std::optional<T>& v) {
    return v ? OrderedJson(*v) : OrderedJson(nullptr);
}

} // namespace

// expectedTotal is a Money while the other amounts are FineMoney, hence the two dollar helpers.
OrderedJson toJson(const TicketTotalMismatch& v) {
    return OrderedJson{{"ticketId", v.ticketId},
                       {"orderNumber", rjNullable(v.orderNumber)},
                       {"total", rjFine(v.total)},
                       {"expectedTotal", rjMoney(v.expectedTotal)},
                       {"subtotal", rjFine(v.subtotal)},
                       {"productsSubtotal", rjFine(v.productsSubtotal)},
                       {"giftCardSubtotal", rjFine(v.giftCardSubtotal)},
                       {"packageSubtotal", rjFine(v.packageSubtotal)},
                       {"packageTax", rjFine(v.packageTax)},
                       {"tax", rjFine(v.tax)},
                       {"surcharge", rjFine(v.surcharge)},
                       {"tip", rjFine(v.tip)},
                       {"pointsValue", rjFine(v.pointsValue)}};
}

} // namespace glimmerpad::reports
