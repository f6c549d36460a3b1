#include "core/sales/customer_spend_reversal.h"

#include "core/database/app_database.h"
#include "core/database/tables/tickets_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/ticket_customers_table.h"
#include "core/sales/stored_discount_share.h"
#include "core/sales/ticket_vouchers.h"
#include "core/sales/sale_session.h"
#include "core/pricing/commission_calc.h"
#include "core/pricing/money_rounding.h"
#include "core/utils/cents_math.h"
#include "core/utils/commission_discount_alloc.h"

#include <algorithm>

namespace glimmerpad::network {

namespace {


// Product line id → units returned in exchanges of the ticket.
std::map<std::int64_t, std::int64_t> spendReturnedUnits(db::AppDatabase& db, std::int64_t ticketId) {
    std::map<std::int64_t, std::int64_t> out;
    for (const auto& row : db.select("SELECT el.source_id, COALESCE(SUM(el.quantity), 0) FROM exchange_lines el "
                                     "JOIN exchanges e ON e.id = el.exchange_id WHERE e.order_id = ? "
                                     "AND el.direction = 'return' AND el.source_type = 'product' GROUP BY el.source_id",
                                     {ticketId})) {
        const auto* id = std::get_if<std::int64_t>(&row[0]);
        const auto* qty = std::get_if<std::int64_t>(&row[1]);
        if (id && qty)
            out[*id] = *qty;
    }
    return out;
}

} // namespace

double ticketSpendBase(db::AppDatabase& db, std::int64_t ticketId) {
    const auto ticket = db.tickets().selectOne(db::Where("id = ?", {ticketId}));
    const double discount = ticket ? ticket->discountAmount.value_or(0.0) : 0.0;
    const auto services = db.ticketServices().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id");
    const auto products = db.ticketProducts().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id");

    double servicesTotal = 0;
    double redeemed = 0;
    for (const auto& s : services) {
        servicesTotal += s.price;
        if (s.customerPackageId || s.voucherId)
            redeemed += s.preRedeemPrice.value_or(0.0);
    }
    const auto returned = spendReturnedUnits(db, ticketId);
    auto liveUnits = [&](const db::TicketProduct& p) {
        const auto it = returned.find(p.id);
        return p.quantity - (it == returned.end() ? 0 : it->second);
    };
    double productsTotal = 0;
    for (const auto& p : products)
        if (const auto u = liveUnits(p); u >= 1)
            productsTotal += p.price * static_cast<double>(u);

    if (hasStoredDiscountShares(services, products)) {
        std::int64_t sum = 0;
        for (const auto& s : services)
            sum += pricing::cents(s.price) - pricing::cents(*s.discountShare);
        for (const auto& p : products) {
            const auto u = liveUnits(p);
            if (u < 1)
                continue;
            const std::int64_t q = p.quantity;
            const std::int64_t m =
                q == 0 ? 0 : utils::mulDivCents(std::min(std::max<std::int64_t>(u, 0), q), pricing::cents(*p.discountShare), q);
            sum += pricing::cents(p.price * static_cast<double>(u)) - m;
        }
        sum += pricing::cents(redeemed);
        return pricing::dollars(sum);
    }

    if (discount > 0) {
        const double productsPart =
            productsTotal <= 0
                ? 0.0
                : std::min(utils::legacyAllocateCommissionDiscount({productsTotal}, discount, servicesTotal).at(0),
                           productsTotal);
        servicesTotal = std::max(0.0, servicesTotal - (discount - productsPart));
        productsTotal = std::max(0.0, productsTotal - productsPart);
    }
    return pricing::round2(servicesTotal + productsTotal + redeemed);
}

double spendShare(double refundAmount, double refundedBefore, double spendBase, double cap) {
    const std::int64_t capCents = pricing::cents(cap);
    if (capCents < 1)
        return 0.0;
    const std::int64_t before = std::clamp<std::int64_t>(pricing::cents(refundedBefore), 0, capCents);
    const std::int64_t now = std::clamp<std::int64_t>(pricing::cents(refundAmount), 0, capCents);
    return pricing::dollars(pricing::telescopedReversalCents(pricing::cents(spendBase), before + now, before, capCents));
}

VoucherSpendLines::VoucherSpendLines(double coveredTotal, std::map<std::int64_t, double> liveLines)
    : coveredTotal_(coveredTotal), liveLines_(std::move(liveLines)) {}

double VoucherSpendLines::cashBase(double amount) const {
    const std::int64_t above = pricing::cents(amount) - pricing::cents(coveredTotal_);
    return above > 0 ? pricing::dollars(above) : 0.0;
}

std::int64_t VoucherSpendLines::points(std::int64_t points, double amount, double earnRate) {
    const std::int64_t earned = amount > 0 && earnRate > 0 ? static_cast<std::int64_t>(std::llround(amount * earnRate)) : 0;
    return std::min(points, earned);
}

double VoucherSpendLines::liveTotal() const {
    std::int64_t sum = 0;
    for (const auto& [id, price] : liveLines_)
        sum += pricing::cents(price);
    return pricing::dollars(sum);
}

double VoucherSpendLines::liveOf(const std::vector<std::int64_t>& lineIds) const {
    std::int64_t sum = 0;
    for (const auto id : lineIds)
        if (const auto it = liveLines_.find(id); it != liveLines_.end())
            sum += pricing::cents(it->second);
    return pricing::dollars(sum);
}

VoucherSpendLines voucherSpendLines(db::AppDatabase& db, std::int64_t ticketId) {
    const auto lines =
        db.ticketServices().select(db::Where("ticket_id = ? AND voucher_id IS NOT NULL", {ticketId}), "ORDER BY id");
    if (lines.empty())
        return {};
    std::int64_t covered = 0;
    std::map<std::int64_t, double> live;
    for (const auto& line : lines) {
        const double price = line.preRedeemPrice.value_or(0.0);
        covered += pricing::cents(price);
        if (voucherDrawnOnLine(db, line.id))
            live[line.id] = price;
    }
    return VoucherSpendLines(pricing::dollars(covered), std::move(live));
}

double reverseCustomerSpend(db::AppDatabase& db, std::optional<std::int64_t> customerId, const db::DateTime& time,
                            std::int64_t ticketId, double amount) {
    if (!customerId || !(amount > 0))
        return 0.0;
    const double x = std::min(amount, ticketSpendBase(db, ticketId));
    if (!Money::fromDollarsChecked(x).isPositive())
        return 0.0;
    const auto customer = db.customers().selectOne(db::Where("id = ?", {*customerId}));
    if (!customer)
        return 0.0;
    const double newTotal = std::max(0.0, pricing::round2(customer->totalSpend - x));
    db::CustomersCompanion update;
    update.totalSpend = newTotal;
    update.version = customer->version + 1;
    update.updatedAt = time;
    update.syncedToCloud = false;
    db.customers().update(update, db::Where("id = ?", {*customerId}));
    return pricing::round2(customer->totalSpend - newTotal);
}

std::optional<std::int64_t> primaryCustomerOfTicket(db::AppDatabase& db, std::int64_t ticketId) {
    for (const auto& row : db.ticketCustomers().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id"))
        if (row.customerId)
            return row.customerId;
    return std::nullopt;
}

} // namespace glimmerpad::network
