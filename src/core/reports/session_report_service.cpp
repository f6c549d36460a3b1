/*
 * Builds the figures of one cash session from its tickets, payments, tip changes and cash
 * movements. classify decides which tickets belong to the session, and the report, the summary and
 * the total check all start from it. The report then joins two views: revenue from the session's
 * own tickets, and payment and drawer figures from the payments booked in the session. Expected
 * cash is derived from the payment breakdown, so that has to be computed first. The public methods
 * run inside figured, which covers the reads as well as the sums.
 */
#include "core/reports/session_report_service.h"

#include "core/database/app_database.h"
#include "core/database/tables/business_sessions_table.h"
#include "core/database/tables/cash_movements_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/refunds_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/database/tables/tip_adjustments_table.h"
#include "core/reports/adjustment_loaders.h"
#include "core/reports/figures_out_of_range.h"
#include "core/reports/report_reads.h"
#include "core/reports/staff_lines.h"
#include "core/sales/sale_session.h"

#include <stdexcept>

namespace glimmerpad::reports {

namespace {

TicketFinancials sessionFinancials(const db::Ticket& t) {
    TicketFinancials f;
    f.subtotal = fine(t.subtotal);
    f.discountAmount = fine(t.discountAmount);
    f.productsSubtotal = fine(t.productsSubtotal);
    f.tax = fine(t.tax);
    f.surcharge = fine(t.surcharge);
    f.cashDiscount = fine(t.cashDiscount);
    f.tip = fine(t.tip);
    f.total = fine(t.total);
    f.giftCardSubtotal = fine(t.giftCardSubtotal);
    f.packageSubtotal = fine(t.packageSubtotal);
    f.packageTax = fine(t.packageTax);
    // Points stay in a session's collected total: its drawer and card figures include them.
    return f;
}

// The tip changes booked in the session, less those a reopen booked in it took back with the card
// money. A reopen sets the ticket's tip to none and voids the card sale whole, the changed tip with
// it; the ticket itself counts in the session of its sale, so without this the changed tip would
// stay in the collected total of a session whose payment lines have already given it back.
FineMoney sessionTipChanges(db::AppDatabase& db, std::int64_t sessionId) {
    // A change of +5.00 booked in session 1 on a ticket reopened in session 2 gives +5.00 for
    // session 1 and −5.00 for session 2. When both are booked in the same session they cancel to
    // 0.
    FineMoney sum;
    for (const auto& a : db.tipAdjustments().select(db::Where("session_id = ?", {sessionId})))
        sum += fine(a.delta);
    const auto reopens = db.refunds().select(db::Where("kind = 'reopen' AND session_id = ?", {sessionId}), "ORDER BY id");
    if (reopens.empty())
        return sum;
    std::vector<std::int64_t> ticketIds;
    for (const auto& r : reopens)
        ticketIds.push_back(r.orderId);
    // Both reads go by ticket and not by session, since the tip change or the previous reopen may
    // have been booked in another session.
    const auto changes = selectByIds(db.tipAdjustments(), "ticket_id", ticketIds);
    const auto earlierReopens = selectByIds(db.refunds(), "order_id", ticketIds);
    for (const auto& reopen : reopens) {
        // The changes since the ticket's previous reopen, if any: those were taken back by that one.
        std::optional<db::DateTime> previous;
        // Keeps the latest of the ticket's earlier reopens. The id tells which reopens came before
        // this one, and their time then bounds the changes below.
        for (const auto& r : earlierReopens)
            if (r.kind == "reopen" && r.orderId == reopen.orderId && r.id < reopen.id && (!previous || r.createdAt > *previous))
                previous = r.createdAt;
        // The window excludes the previous reopen's time and includes this one's, so successive
        // reopens do not take back the same change twice. With changes of 5.00 at 10:00 and 3.00
        // at 12:00 and reopens at 11:00 and 13:00, the first reopen takes back 5.00 and the second
        // 3.00.
        for (const auto& a : changes)
            if (a.ticketId == reopen.orderId && a.createdAt <= reopen.createdAt && (!previous || a.createdAt > *previous))
                sum -= fine(a.delta);
    }
    return sum;
}

} // namespace

SessionReportService::SessionTickets SessionReportService::classify(std::int64_t sessionId) {
    // The inner query finds tickets with a payment of zero or more in this session, so a ticket
    // that only had money given back here is not considered. The outer query loads all payments of
    // those tickets, whatever their session, because the earliest one decides where a ticket
    // belongs.
    const auto payments = db_.payments().select(
        db::Where("ticket_id IN (SELECT ticket_id FROM payments WHERE session_id = ? AND amount >= 0)", {sessionId}),
        "ORDER BY id");
    std::map<std::int64_t, std::vector<db::Payment>> byTicket;
    for (const auto& p : payments)
        byTicket[p.ticketId].push_back(p);
    std::vector<std::int64_t> kept;
    for (const auto& [ticketId, list] : byTicket) {
        const db::Payment* earliest = network::earliestPaymentOf(list);
        // A ticket first paid in an earlier session and paid further in this one is left to the
        // earlier session, which keeps its revenue from counting in both.
        if (earliest && earliest->sessionId == std::optional<std::int64_t>(sessionId))
            kept.push_back(ticketId);
    }
    SessionTickets out;
    for (auto& t : selectByIds(db_.tickets(), "id", kept)) {
        // Voided tickets are kept by id because computeReport has to leave out their payments.
        // Merged tickets go into neither list.
        if (t.status == "voided")
            out.voided.insert(t.id);
        if (t.status != "voided" && t.status != "merged")
            out.live.push_back(std::move(t));
    }
    return out;
}

SessionZReport SessionReportService::compute(std::int64_t sessionId, std::optional<Money> countedCash) {
    return figured([&] { return computeReport(sessionId, countedCash); });
}

SessionZReport SessionReportService::computeReport(std::int64_t sessionId, std::optional<Money> countedCash) {
    const auto session = db_.businessSessions().selectOne(db::Where("id = ?", {sessionId}));
    if (!session)
        throw std::runtime_error("no business session with that id");
    // Payments go by the session they were booked in, while tickets go by their earliest payment.
    // A payment listed here can therefore belong to a ticket whose revenue counts in another
    // session.
    const auto payments = db_.payments().select(db::Where("session_id = ?", {sessionId}), "ORDER BY id");
    const SessionTickets tickets = classify(sessionId);
    const EventScope scope = EventScope::session(sessionId);

    std::vector<TicketFinancials> financials;
    std::vector<std::int64_t> liveIds;
    for (const auto& t : tickets.live) {
        financials.push_back(sessionFinancials(t));
        liveIds.push_back(t.id);
    }
    RevenueExtras extras;
    extras.packageRedeemedRevenue = loadPackageRedeemedRevenue(db_, scope);
    extras.voucherRedeemedRevenue = loadVoucherRedeemedRevenue(db_, scope);
    extras.tipAdjustmentsInPeriod = sessionTipChanges(db_, sessionId);

    SessionZReport z;
    z.sessionId = session->id;
    z.status = session->status;
    z.businessDate = session->businessDate;
    z.openedAt = session->openedAt.msSinceEpoch();
    if (session->closedAt)
        z.closedAt = session->closedAt->msSinceEpoch();
    z.revenue = computeRevenueSummary(financials, loadRefundExchangeAdjustments(db_, scope), extras);

    std::vector<PaymentRecord> records;
    // Drops the payments of voided tickets that classify assigned to this session. Amount and
    // adjustment make one leg, so 50.00 adjusted by −5.00 counts as 45.00.
    for (const auto& p : payments)
        if (!tickets.voided.count(p.ticketId))
            records.push_back({p.method, fine(p.amount) + fine(p.adjustment)});
    z.paymentMethods = computePaymentBreakdown(records);
    z.staffEarnings = computeStaffEarnings(sessionStaffInputs(db_, sessionId, tickets.live, outside_));

    // Certificates sold are looked up through the live tickets, those redeemed through the session
    // itself.
    const CertificatesSold sold = outside_.certificates->soldOn(db_, liveIds);
    z.vouchersSoldCount = sold.count;
    z.vouchersSoldAmount = sold.amount;
    z.vouchersRedeemedCount = outside_.certificates->redeemedCount(db_, sessionId);

    // Stays zero when the breakdown has no cash row.
    Money cashNet;
    for (const auto& row : z.paymentMethods)
        if (row.method == "cash")
            cashNet = row.netAmount;
    FineMoney paidIn, paidOut;
    for (const auto& m : db_.cashMovements().select(db::Where("session_id = ?", {sessionId}))) {
        if (m.type == "pay_in")
            paidIn += fine(m.amount);
        else if (m.type == "pay_out")
            paidOut += fine(m.amount);
    }
    if (session->startingFloat)
        z.startingFloat = fine(*session->startingFloat).toMoney();
    // A float of 200.00, net cash of 350.50, 20.00 paid in and 45.00 paid out give 525.50. If
    // 520.00 is then counted, the variance is −5.50: negative means the drawer holds less than
    // expected.
    z.expectedCash = (fine(session->startingFloat) + FineMoney::of(cashNet) + paidIn - paidOut).toMoney();
    z.countedCash = countedCash;
    if (countedCash)
        z.cashVariance = *countedCash - z.expectedCash;
    z.cashPaidIn = paidIn.toMoney();
    z.cashPaidOut = paidOut.toMoney();
    z.unbooked = outside_.unbookedCards->openTotals(db_);

    std::vector<std::int64_t> staffIds;
    for (const auto& id : {session->openedByStaffId, session->closedByStaffId})
        if (id)
            staffIds.push_back(*id);
    const auto names = staffNamesOf(db_, staffIds);
    // Gives none both for an absent id and for an id that has no entry in the names read above.
    auto nameOf = [&](const std::optional<std::int64_t>& id) -> std::optional<std::string> {
        if (!id)
            return std::nullopt;
        const auto it = names.find(*id);
        return it == names.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    z.openedByName = nameOf(session->openedByStaffId);
    z.closedByName = nameOf(session->closedByStaffId);
    z.notes = session->notes;
    return z;
}

SessionReportService::Summary SessionReportService::computeSummary(std::int64_t sessionId) {
    return figured([&] {
        const SessionTickets tickets = classify(sessionId);
        std::vector<TicketFinancials> financials;
        for (const auto& t : tickets.live)
            financials.push_back(sessionFinancials(t));
        // No extras are passed, so redemptions and tip changes count as 0 here, unlike in the full
        // report.
        const RevenueSummary revenue =
            computeRevenueSummary(financials, loadRefundExchangeAdjustments(db_, EventScope::session(sessionId)));
        return Summary{revenue.netRevenue, revenue.ticketCount};
    });
}

std::vector<TicketTotalMismatch> SessionReportService::reconcileTicketTotals(std::int64_t sessionId) {
    return figured([&] {
        std::vector<TicketTotalCheckInput> inputs;
        // The values are matched to TicketTotalCheckInput by position. Most of them share one
        // type, so a swapped pair would still compile and make the check compare the wrong parts.
        for (const auto& t : classify(sessionId).live)
            inputs.push_back({t.id, t.orderNumber, fine(t.subtotal), fine(t.productsSubtotal), fine(t.giftCardSubtotal),
                              fine(t.packageSubtotal), fine(t.packageTax), fine(t.tax), fine(t.surcharge), fine(t.tip),
                              fine(t.total), fine(t.pointsValue)});
        return findTicketTotalMismatches(inputs);
    });
}

} // namespace glimmerpad::reports
