/*
 * Puts a small, consistent set of gift certificates on tickets that are already in the database.
 * seedDemoCertificatesIfEmpty collects plain cash sales from the gap start on, sells a certificate
 * on four of them, refunds one, redeems another on a later sale, and sells a fifth on a voided
 * ticket. Each step writes the certificate row and its journal entry together with the ticket
 * figures they affect. The helpers compute new figures from the Ticket they are handed, not from
 * the database, so callers must pass a row whose figures are still current.
 */
#include "core/database/demo/demo_random.h"
#include "core/database/demo/demo_seeds.h"
#include "core/database/demo/demo_support.h"

#include "core/database/tables/business_sessions_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/refunds_table.h"
#include "core/database/tables/service_packages_table.h"
#include "core/database/tables/ticket_customers_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/ticket_vouchers_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/database/tables/voucher_transactions_table.h"
#include "core/database/tables/vouchers_table.h"
#include "core/pricing/commission_calc.h"

#include <set>

namespace glimmerpad::db {

using namespace demo;

namespace {

// A completed ticket whose figures a certificate may change without touching a discount, surcharge,
// refund or card journal: paid once, in cash, inside a session.
bool isPlainCashSale(AppDatabase& db, const Ticket& ticket) {
    // shiftCashTicketTotal dereferences the session id, so a ticket without a session must not get
    // through. A package subtotal that is merely present, even at zero, rules the ticket out,
    // because sellCertificate would add to it.
    if (!ticket.sessionId || ticket.surcharge.isPositive() || ticket.discountAmount || ticket.packageSubtotal)
        return false;
    if (db.refunds().countWhere(Where("order_id = ?", {ticket.id})) > 0)
        return false;
    const auto payments = db.payments().select(Where("ticket_id = ?", {ticket.id}));
    // Exactly one payment row is required because shiftCashTicketTotal moves the whole change onto
    // a single payment.
    return payments.size() == 1 && payments[0].method == "cash";
}

// Moves a cash ticket's total by `delta` and with it its one payment, its customer's spend and its
// session's close-out figures (the count keeps its variance, as the drawer held the money).
void shiftCashTicketTotal(AppDatabase& db, const Ticket& ticket, Money delta) {
    // The new total comes from the ticket in memory. A row read before an earlier change of its
    // total would overwrite that change.
    TicketsCompanion figures;
    figures.total = ticket.total + delta;
    db.tickets().update(figures, Where("id = ?", {ticket.id}));
    const auto payment = db.payments().selectOne(Where("ticket_id = ?", {ticket.id}));
    PaymentsCompanion paid;
    paid.amount = payment->amount + delta;
    db.payments().update(paid, Where("id = ?", {payment->id}));
    // Each linked customer gets the full delta, not a share of it. Links without a customer id are
    // passed over.
    for (const auto& link : db.ticketCustomers().select(Where("ticket_id = ?", {ticket.id}))) {
        if (!link.customerId)
            continue;
        const auto customer = db.customers().selectOne(Where("id = ?", {*link.customerId}));
        CustomersCompanion spend;
        spend.totalSpend = customer->totalSpend + delta;
        db.customers().update(spend, Where("id = ?", {customer->id}));
    }
    const auto session = db.businessSessions().selectOne(Where("id = ?", {*ticket.sessionId}));
    BusinessSessionsCompanion close;
    // The close-out figures are optional, and one that was never set stays unset instead of
    // starting from the delta. Expected and counted cash move by the same amount: 500.00 expected
    // and 498.00 counted become 554.00 and 552.00 for a delta of 54.00, still 2.00 short.
    if (session->grossSales)
        close.grossSales = *session->grossSales + delta;
    if (session->netSales)
        close.netSales = *session->netSales + delta;
    if (session->expectedCash)
        close.expectedCash = *session->expectedCash + delta;
    if (session->countedCash)
        close.countedCash = *session->countedCash + delta;
    if (session->grossSales || session->expectedCash)
        db.businessSessions().update(close, Where("id = ?", {session->id}));
}

struct SoldCertificate {
    std::int64_t voucherId;
    // What the ticket's total grew by, so it includes tax and is more than the certificate's list
    // price.
    Money price;
};

// Writes a certificate line on the ticket and the certificate its checkout issued, "unused", with the
// ticket's prepaid figures raised by its price and tax. Returns the certificate and what the ticket grew by.
SoldCertificate sellCertificate(AppDatabase& db, const Ticket& ticket, const DateTime& at,
                                const ServicePackage& definition, const std::string& code,
                                std::optional<std::int64_t> sellerId) {
    const Money price = definition.price;
    // Tax is 8 percent of the price: a 50.00 certificate carries 4.00, and the returned amount is
    // 54.00.
    const Money tax = price.mulDiv(8, 100);
    auto line = TicketVouchersCompanion::insert(ticket.id, definition.id, code, price);
    line.serviceId = definition.serviceId;
    line.name = definition.name;
    line.redemptionBase = Value<Money>(definition.redemptionBase);
    line.saleCommissionRate = Value<double>(definition.saleCommissionRate);
    line.saleCommissionType = definition.saleCommissionType;
    line.saleCommissionFlat = Value<Money>(definition.saleCommissionFlat);
    line.tax = tax;
    line.sellerStaffId = Value<std::int64_t>(sellerId);
    // The line goes in first because the certificate row stores its id. The journal entry further
    // down needs the certificate's id in the same way.
    const std::int64_t lineId = db.ticketVouchers().insert(line);

    // The service id is dereferenced without a check, so the definition must have one. The query
    // in seedDemoCertificatesIfEmpty selects only such definitions.
    auto voucher = VouchersCompanion::insert(code, definition.id, *definition.serviceId, definition.name, price, tax,
                                             ticket.id, lineId, at);
    voucher.redemptionBase = Value<Money>(definition.redemptionBase);
    voucher.sellerStaffId = Value<std::int64_t>(sellerId);
    voucher.saleCommissionRate = Value<double>(definition.saleCommissionRate);
    voucher.saleCommissionType = definition.saleCommissionType;
    voucher.saleCommissionFlat = Value<Money>(definition.saleCommissionFlat);
    // A definition without a flat amount or rate counts as zero here, while the copied terms above
    // keep the missing value as missing.
    voucher.saleCommissionAmount = pricing::earnedPackageSaleCommission(
        definition.saleCommissionType, definition.saleCommissionFlat.value_or(Money()), price,
        definition.saleCommissionRate.value_or(0));
    voucher.status = std::string("unused");
    voucher.sessionId = Value<std::int64_t>(ticket.sessionId);
    voucher.updatedAt = at;
    const std::int64_t voucherId = db.vouchers().insert(voucher);

    auto sale = VoucherTransactionsCompanion::insert(voucherId, "sale", at);
    sale.ticketId = ticket.id;
    sale.staffId = Value<std::int64_t>(sellerId);
    sale.sessionId = Value<std::int64_t>(ticket.sessionId);
    db.voucherTransactions().insert(sale);

    // Only the prepaid figures change here. The ticket's total is left to the caller, since a paid
    // ticket must also move its payment and session, and the voided one does not go through that
    // step.
    TicketsCompanion prepaid;
    prepaid.packageSubtotal = ticket.packageSubtotal.value_or(Money()) + price;
    prepaid.packageTax = ticket.packageTax.value_or(Money()) + tax;
    db.tickets().update(prepaid, Where("id = ?", {ticket.id}));
    return {voucherId, price + tax};
}

// When the ticket was paid: its checkout.
DateTime paidAtOf(AppDatabase& db, const Ticket& ticket) {
    // Taking the first payment by id picks one row even when a ticket has several, as after
    // refundCertificate adds its negative one. The ticket must have at least one payment.
    return db.payments().selectOne(Where("ticket_id = ?", {ticket.id}), "ORDER BY id LIMIT 1")->paidAt;
}

// The certificate draws a later ticket's line of its service: the line is paid by it (price zero, the
// price kept as its pre-redemption price) and the ticket's services and tax fall with it.
void redeemCertificate(AppDatabase& db, std::int64_t voucherId, const Ticket& ticket, const TicketService& line) {
    TicketServicesCompanion drawn;
    drawn.price = Money();
    drawn.preRedeemPrice = line.price;
    drawn.voucherId = voucherId;
    db.ticketServices().update(drawn, Where("id = ?", {line.id}));

    const Money subtotal = ticket.subtotal - line.price;
    const Money net = subtotal + ticket.productsSubtotal.value_or(Money());
    // Tax is worked out again on what remains, products included, not reduced by the line's own
    // share. With services of 60.00, no products and tax of 4.80, drawing a 45.00 line leaves
    // 15.00 and tax of 1.20.
    const Money tax = net.mulDiv(8, 100);
    TicketsCompanion figures;
    figures.subtotal = subtotal;
    figures.tax = tax;
    db.tickets().update(figures, Where("id = ?", {ticket.id}));
    // The ticket in memory still holds the old figures, so the differences come out negative: in
    // the example above, -45.00 and -3.60 lower the total, payment, customer spend and session by
    // 48.60.
    shiftCashTicketTotal(db, ticket, (subtotal - ticket.subtotal) + (tax - ticket.tax));

    VouchersCompanion redeemed;
    redeemed.status = std::string("redeemed");
    redeemed.redeemedTicketServiceId = line.id;
    // The certificate counts as redeemed when the later ticket was paid. The shift above changed
    // that payment's amount but not its time.
    const DateTime at = paidAtOf(db, ticket);
    redeemed.redeemedAt = at;
    redeemed.updatedAt = at;
    db.vouchers().update(redeemed, Where("id = ?", {voucherId}));
    auto entry = VoucherTransactionsCompanion::insert(voucherId, "redeem", at);
    entry.ticketId = ticket.id;
    entry.ticketServiceId = line.id;
    entry.sessionId = Value<std::int64_t>(ticket.sessionId);
    db.voucherTransactions().insert(entry);
}

// The whole certificate is paid back in cash in its sale's session, an hour after the sale was paid.
void refundCertificate(AppDatabase& db, std::int64_t voucherId, const Ticket& ticket, Money amount,
                       std::optional<std::int64_t> actor) {
    const DateTime at = stored(localTime(paidAtOf(db, ticket)).addSecs(3600));
    VouchersCompanion change;
    change.status = std::string("void");
    change.updatedAt = at;
    db.vouchers().update(change, Where("id = ?", {voucherId}));
    auto entry = VoucherTransactionsCompanion::insert(voucherId, "refund", at);
    entry.ticketId = ticket.id;
    entry.staffId = Value<std::int64_t>(actor);
    entry.sessionId = Value<std::int64_t>(ticket.sessionId);
    entry.note = std::string("Gift not wanted");
    db.voucherTransactions().insert(entry);
    // The amount is stored positive on the refund and negative on the payment below, so the
    // ticket's payments add up to what was kept.
    auto refund = RefundsCompanion::insert(ticket.id, "voucher", "original", "cash", amount, at);
    refund.reason = std::string("Gift not wanted");
    refund.actorStaffId = Value<std::int64_t>(actor);
    refund.sessionId = Value<std::int64_t>(ticket.sessionId);
    db.refunds().insert(refund);
    auto payment = PaymentsCompanion::insert(ticket.id, "cash", -amount, at);
    payment.sessionId = Value<std::int64_t>(ticket.sessionId);
    db.payments().insert(payment);
}

} // namespace

void seedDemoCertificatesIfEmpty(AppDatabase& db, DemoRandom& random, const QDateTime& gapStart) {
    // A single certificate of whatever origin stops the seed. The later returns for missing
    // definitions or too few sales come before anything is written, so a following run can try
    // again.
    if (db.vouchers().countWhere(Where::all()) > 0)
        return;
    const auto definitions =
        db.servicePackages().select(Where("is_certificate = 1 AND is_active = 1 AND service_id IS NOT NULL"), "ORDER BY id");
    if (definitions.empty())
        return;
    std::vector<Ticket> sales;
    // Oldest first, so that positions in the list below stand for points in time.
    for (auto& ticket : db.tickets().select(Where("status = 'completed' AND created_at >= ?", {sqlTime(gapStart)}),
                                            "ORDER BY created_at, id"))
        if (isPlainCashSale(db, ticket))
            sales.push_back(std::move(ticket));
    // With fewer than eight sales the step below would be zero and all four certificates would
    // land on the same ticket.
    if (sales.size() < 8)
        return;
    const auto staff = db.staff().selectAll("ORDER BY id");
    auto seller = [&]() -> std::optional<std::int64_t> {
        if (staff.empty())
            return std::nullopt;
        return random.pick(staff).id;
    };
    std::set<std::string> codes;
    auto newCode = [&] {
        std::string code;
        // A code drawn twice is drawn again. Remembering this run's codes is enough, as the table
        // was empty at the start.
        do
            code = "GIFT-" + std::to_string(random.uniform(10000, 99999));
        while (!codes.insert(code).second);
        return code;
    };
    const ServicePackage& first = definitions.front();
    // With a single definition both names refer to it, and every certificate is of the same kind.
    const ServicePackage& second = definitions.size() > 1 ? definitions[1] : definitions.front();

    // Sold in the first weeks and spread over the days: two kept unused, one refunded the same day.
    const std::size_t step = sales.size() / 8;
    // The positions are distinct and stay within the list: 20 sales give a step of 2 and positions
    // 0, 2, 4 and 10. The last lies at most five eighths of the way in, which leaves later sales
    // for the redemption.
    const std::size_t soldAt[] = {0, step, 2 * step, 5 * step};
    std::vector<SoldCertificate> sold;
    std::vector<Ticket> soldOn;
    for (std::size_t i = 0; i < std::size(soldAt); ++i) {
        Ticket ticket = *db.tickets().selectOne(Where("id = ?", {sales[soldAt[i]].id}));
        const SoldCertificate certificate =
            sellCertificate(db, ticket, paidAtOf(db, ticket), i % 2 ? second : first, newCode(), seller());
        // The ticket read before the sale is still good here, because sellCertificate leaves its
        // total alone. It is read again below so that soldOn holds the raised figures.
        shiftCashTicketTotal(db, ticket, certificate.price);
        sold.push_back(certificate);
        soldOn.push_back(*db.tickets().selectOne(Where("id = ?", {ticket.id})));
    }
    // The amount includes tax, so the customer gets back everything the certificate added to the
    // ticket.
    refundCertificate(db, sold[1].voucherId, soldOn[1], sold[1].price, seller());

    // The first certificate draws a line of its service on a later plain cash sale.
    const std::set<std::int64_t> used{soldOn[0].id, soldOn[1].id, soldOn[2].id, soldOn[3].id};
    bool redeemed = false;
    for (const auto& candidate : sales) {
        // Tickets that sold a certificate are left out, and the sale must have been created after
        // the first certificate was paid for, so it is never redeemed before it was bought.
        if (redeemed || used.count(candidate.id) || !(candidate.createdAt > paidAtOf(db, soldOn[0])))
            continue;
        // At most one line comes back, and it must not already be paid by a certificate or a
        // customer's package. If no later sale has such a line, the first certificate simply stays
        // unused.
        for (const auto& line : db.ticketServices().select(
                 Where("ticket_id = ? AND service_id = ? AND voucher_id IS NULL AND customer_package_id IS NULL",
                       {candidate.id, *first.serviceId}),
                 "ORDER BY id LIMIT 1")) {
            const Ticket ticket = *db.tickets().selectOne(Where("id = ?", {candidate.id}));
            redeemCertificate(db, sold[0].voucherId, ticket, line);
            redeemed = true;
        }
    }

    // A voided ticket had sold one: its void made the certificate void with it.
    const auto voided = db.tickets().selectOne(
        Where("status = 'voided' AND created_at >= ? AND package_subtotal IS NULL", {sqlTime(gapStart)}),
        "ORDER BY created_at, id LIMIT 1");
    if (!voided)
        return;
    // The sale is dated by the ticket's creation, as this query does not check that a payment
    // exists.
    const SoldCertificate certificate = sellCertificate(db, *voided, voided->createdAt, second, newCode(), seller());
    TicketsCompanion figures;
    // The total is raised directly because shiftCashTicketTotal would dereference a payment and a
    // session that nothing here guarantees.
    figures.total = voided->total + certificate.price;
    db.tickets().update(figures, Where("id = ?", {voided->id}));
    // The ticket's last update stands for the time of the void, so the journal shows a sale at
    // creation and a void at that later change.
    const DateTime at = voided->updatedAt;
    VouchersCompanion change;
    change.status = std::string("void");
    change.updatedAt = at;
    db.vouchers().update(change, Where("id = ?", {certificate.voucherId}));
    auto entry = VoucherTransactionsCompanion::insert(certificate.voucherId, "void", at);
    entry.ticketId = voided->id;
    entry.sessionId = Value<std::int64_t>(voided->sessionId);
    db.voucherTransactions().insert(entry);
}

} // namespace glimmerpad::db
