/*
 * Books money going back on a ticket from legs whose amounts are already set. A first pass adds
 * the legs up and stops before any write when the sum is not positive; a second writes a refund
 * and its payment per leg, with card journal rows where they apply. The customer's spend is
 * lowered last, once, by the whole sum.
 */
#include "core/reversals/money_back_rows.h"

#include "core/database/app_database.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/refunds_table.h"
#include "core/sales/customer_spend_reversal.h"

namespace glimmerpad::network {

bool recordMoneyBackRows(db::AppDatabase& db, const MoneyBackRows& in) {
    Money total;
    for (const GrossUpLeg& leg : *in.legs)
        total += leg.billSpaceAmount + leg.adjustment;
    if (!total.isPositive())
        return false;
    // One terminal result is one journal row, however many card legs the money took.
    bool cardJournaled = false;
    for (const GrossUpLeg& leg : *in.legs) {
        const Money real = leg.billSpaceAmount + leg.adjustment;
        if (real.isZero())
            continue;
        // A deposit ticket's cash leg is booked under the payout's own method, so `payout` must be
        // set whenever `depositPaid` is.
        const bool toPayout = in.depositPaid && leg.method == "cash";
        const std::string method = toPayout ? in.payout->method : leg.method;
        auto refund = db::RefundsCompanion::insert(in.ticketId, in.kind, "original", method, real, in.time);
        refund.actorStaffId = in.actorStaffId;
        refund.sessionId = in.sessionId;
        if (in.deviceId)
            refund.deviceId = *in.deviceId;
        db.refunds().insert(refund);
        // The refund holds the whole sum, the payment its negated parts: 100.00 with a 3.00
        // adjustment gives a refund of 103.00 and a payment of −100.00 with −3.00.
        auto payment = db::PaymentsCompanion::insert(in.ticketId, method, -leg.billSpaceAmount, in.time);
        payment.adjustment = -leg.adjustment;
        payment.sessionId = in.sessionId;
        const std::int64_t paymentId = db.payments().insert(payment);
        if (toPayout)
            insertPayoutCardRow(db, *in.payout, in.time, paymentId, in.ticketId, real);
        else if (leg.method == "credit_card" && in.cardReversal && *in.cardReversal && !cardJournaled) {
            insertCardReversalRow(db, **in.cardReversal, in.time, in.ticketId, "refund");
            cardJournaled = true;
        }
    }
    reverseCustomerSpend(db, in.customerId, in.time, in.ticketId, total);
    return true;
}

} // namespace glimmerpad::network
