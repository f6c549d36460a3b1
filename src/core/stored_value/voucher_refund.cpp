/*
 * Decides whether one certificate may be refunded and prices the refund. The assessment stops at
 * the first refusal that applies, and the checks on the certificate's own state come before its
 * sale ticket is loaded. Once allowed, the amount is price and tax plus a share of the sale's
 * adjustment, and it is then spread over the sale's tenders. The answer holds only for the moment
 * it is read, so the preview and the booking each ask for it anew.
 */
#include "core/stored_value/voucher_refund.h"

#include "core/database/app_database.h"
#include "core/pricing/refund_cap.h"
#include "core/reversals/refund_allocation.h"
#include "core/reversals/refund_tender_capacities.h"
#include "core/stored_value/voucher_lines.h"
#include "core/stored_value/voucher_redeem.h"
#include <algorithm>

#include <stdexcept>

namespace glimmerpad::stored_value {

namespace {

VoucherRefundRefused refundRefused(std::string code, std::optional<std::int64_t> ticketId = std::nullopt,
                                   std::optional<std::int64_t> orderNumber = std::nullopt) {
    return VoucherRefundRefused{std::move(code), ticketId, orderNumber};
}

std::int64_t refundWeightCents(Money price, const std::optional<Money>& tax) {
    return price.cents() + tax.value_or(Money()).cents();
}

// Matches "custom:" only at the start, so "custom:check" passes and "my custom:check" does not.
bool refundIsCashLikeLeg(const std::string& method) {
    return method == "cash" || method == "credit_card" || method.rfind("custom:", 0) == 0;
}

} // namespace

nlohmann::ordered_json VoucherRefundRefused::toJson() const {
    nlohmann::ordered_json out{{"error", code}};
    if (ticketId) {
        out["ticketId"] = *ticketId;
        // An order number the ticket lacks is sent as null, so both keys appear together or not at
        // all.
        out["orderNumber"] = orderNumber ? nlohmann::ordered_json(*orderNumber) : nlohmann::ordered_json(nullptr);
    }
    return out;
}

std::int64_t voucherAdjustmentShareCents(db::AppDatabase& db, const db::Ticket& sale, const db::Voucher& voucher) {
    const auto packages = db.ticketPackages().select(db::Where("ticket_id = ?", {sale.id}), "ORDER BY id");
    const auto vouchers = voucherLinesOf(db, sale.id);
    const Money adjustment =
        pricing::packageAdjustmentShare(sale.cashDiscount, sale.packageTax.value_or(Money()),
                                        sale.productsSubtotal.value_or(Money()), sale.subtotal, sale.surcharge,
                                        sale.tax, taxablePrepaidSubtotal(packages, vouchers));
    if (adjustment.isZero())
        return 0;
    // Packages come first in the running order, then certificates by line id; `before` gathers the
    // weight ahead of this one. Only lines with a tax carry weight.
    std::int64_t total = 0, before = 0, own = 0;
    for (const auto& p : packages)
        if (p.tax) {
            total += refundWeightCents(p.price, p.tax);
            before += refundWeightCents(p.price, p.tax);
        }
    for (const auto& v : vouchers) {
        if (!v.tax)
            continue;
        const std::int64_t weight = refundWeightCents(v.price, v.tax);
        total += weight;
        if (v.id < voucher.ticketVoucherId)
            before += weight;
        else if (v.id == voucher.ticketVoucherId)
            own = weight;
    }
    // No share for a certificate whose line is absent, untaxed or weightless; this also keeps a
    // zero total out of the division below.
    if (own == 0 || total == 0)
        return 0;
    // The share is the difference of two cumulative cuts, so rounding neither loses nor adds a
    // cent over all the lines. With an adjustment of 90 cents, 1000 of weight before, 1000 own and
    // 3000 in total, it is 60 - 30 = 30 cents.
    return adjustment.mulDiv(before + own, total).cents() - adjustment.mulDiv(before, total).cents();
}

std::int64_t voucherRefundCents(db::AppDatabase& db, const db::Ticket& sale, const db::Voucher& voucher) {
    return voucher.price.cents() + voucher.tax.cents() + voucherAdjustmentShareCents(db, sale, voucher);
}

Money certificateRefundAmount(db::AppDatabase& db, const db::Ticket& sale, const db::Voucher& voucher) {
    return Money::fromCents(voucherRefundCents(db, sale, voucher));
}

Money voucherRefundTotalBy(const std::vector<VoucherRefundLeg>& legs, const std::string& method) {
    Money sum;
    for (const auto& leg : legs)
        if (leg.method == method)
            sum += leg.real;
    return sum;
}

VoucherRefundCheck assessVoucherRefund(db::AppDatabase& db, const std::function<bool()>& canWriteSession,
                                       std::int64_t voucherId) {
    const auto voucher = db.vouchers().selectOne(db::Where("id = ?", {voucherId}));
    if (!voucher)
        return refundRefused("voucher_not_found");
    if (voucher->status == "redeemed")
        return refundRefused("certificate_redeemed");
    // Any other status, such as "void", ends here, so a refunded certificate is not refunded
    // twice.
    if (voucher->status != "unused")
        return refundRefused("certificate_not_refundable");
    // A staged certificate still reads "unused", so the status checks above let it through; this
    // lookup stops it and names the ticket holding it.
    const auto holders = openVoucherHolders(db, {voucher->id});
    if (const auto it = holders.find(voucher->id); it != holders.end())
        return refundRefused("voucher_in_use", it->second.ticket.id, it->second.ticket.orderNumber);
    if (network::ticketTookOnlineDeposit(db, voucher->ticketId))
        return refundRefused("certificate_refund_deposit_ticket");
    if (canWriteSession && !canWriteSession())
        return refundRefused("no_open_session");
    const auto sale = db.tickets().selectOne(db::Where("id = ?", {voucher->ticketId}));
    if (!sale)
        throw std::runtime_error("certificate " + std::to_string(voucher->id) + " names no sale ticket");
    // A pending deduction locks the sale just as a succeeded one does.
    if (db.selectValue("SELECT 1 FROM egift_deductions WHERE ticket_id = ? AND status IN ('pending', 'succeeded') "
                       "LIMIT 1",
                       {sale->id}))
        return refundRefused("egift_lock", sale->id, sale->orderNumber);

    const Money amount = certificateRefundAmount(db, *sale, *voucher);
    const auto capacities = network::cashLikeCapacitiesFor(db, sale->id);
    const auto allocations =
        network::allocateRefund(capacities, network::residualRefundMethodFor(db, sale->id), {}, amount);
    std::vector<VoucherRefundLeg> legs;
    for (const auto& allocation : allocations) {
        // One leg beyond the capacities, or on another kind of tender, refuses the whole refund;
        // no part of it is offered.
        if (allocation.residual || !refundIsCashLikeLeg(allocation.method))
            return refundRefused("refund_capacity_exceeded");
        const auto capacity = std::find_if(capacities.begin(), capacities.end(),
                                           [&](const auto& c) { return c.method == allocation.method; });
        const network::ReversalSplit split =
            capacity == capacities.end() ? network::ReversalSplit{} : network::splitReversal(*capacity, allocation.amount);
        // Positional: the whole leg, then its base, then its adjustment. Swapping the last two
        // would book the wrong figures in the payments row.
        legs.push_back({allocation.method, allocation.amount, split.amount, split.adjustment});
    }
    return VoucherRefundAllowed{*voucher, *sale, amount, std::move(legs)};
}

} // namespace glimmerpad::stored_value
