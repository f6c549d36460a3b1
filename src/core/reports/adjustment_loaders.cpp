/*
 * Loads the amounts that reports add to or take off sales: refunds and exchanges, the value of
 * redeemed packages and vouchers, and changes to tips. Most loaders pick their rows through an
 * EventScope over the creation time and session columns, while the tip loader takes ticket ids
 * instead. For refunds and exchanges the data runs from the headers to their lines, on to the
 * original ticket lines and then to the categories, each step supplying the ids for the next. The
 * package loader already includes the voucher sum, so adding the voucher loader's result to it
 * would count vouchers twice.
 */
#include "core/reports/adjustment_loaders.h"

#include "core/database/tables/customer_package_transactions_table.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/exchange_lines_table.h"
#include "core/database/tables/exchanges_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/refund_lines_table.h"
#include "core/database/tables/refunds_table.h"
#include "core/database/tables/services_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/tip_adjustments_table.h"

namespace glimmerpad::reports {

namespace {

// Gives none both for a missing key and for a key without an entry, so callers can pass the id of
// a line whose source was not found.
std::optional<std::int64_t> adjFound(const std::map<std::int64_t, std::int64_t>& map, std::optional<std::int64_t> key) {
    if (!key)
        return std::nullopt;
    const auto it = map.find(*key);
    return it == map.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
}

// The value of one redemption in cents: redeem entries add, reversals subtract, others nothing.
Money signedRedemption(const std::string& type, Money value) {
    if (type == "redeem")
        return value;
    if (type == "redeem_reversal")
        return -value;
    return {};
}

Money voucherRedemptions(db::AppDatabase& db, const EventScope& scope) {
    // The scope applies to the redemption entry and not to the voucher: one sold in March and
    // redeemed in May counts in May.
    const db::Where where = db::Where("vt.type IN ('redeem', 'redeem_reversal')") &&
                            scope.where("vt.created_at", "vt.session_id");
    Money sum;
    for (const auto& row : db.select("SELECT vt.type, v.redemption_base, v.price FROM voucher_transactions vt "
                                     "JOIN vouchers v ON v.id = vt.voucher_id" +
                                         where.clause() + " ORDER BY vt.id",
                                     where.binds())) {
        const auto base = sqlDollars(row[1]);
        // A stored redemption base wins, even when it is zero; the price is used only when the
        // base is NULL, and zero when both are. A voucher priced 50.00 with a base of 60.00 counts
        // as 60.00.
        const FineMoney value = fine(base ? *base : sqlDollars(row[2]).value_or(0.0));
        sum += signedRedemption(std::get<std::string>(row[0]), value.toMoney());
    }
    return sum;
}

} // namespace

// Amounts in raw query results can arrive as a real or as an integer, and both are read as
// dollars. Anything else, NULL included, gives none, and the caller decides what that means.
std::optional<double> sqlDollars(const db::SqlValue& value) {
    if (const auto* d = std::get_if<double>(&value))
        return *d;
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return static_cast<double>(*i);
    return std::nullopt;
}

RefundExchangeAdjustments loadRefundExchangeAdjustments(db::AppDatabase& db, const EventScope& scope) {
    const auto refunds = db.refunds().select(scope.where("created_at", "session_id"), "ORDER BY id");
    const auto exchanges = db.exchanges().select(scope.where("created_at", "session_id"), "ORDER BY id");

    RefundExchangeAdjustments out;
    std::vector<std::int64_t> takenRefunds, exchangeIds;
    for (const auto& r : refunds) {
        // Refunds of kind "reopen" are left out of the total, and because their ids are not kept,
        // their lines are never loaded either.
        if (r.kind == "reopen")
            continue;
        out.refundTotal += fine(r.amount);
        takenRefunds.push_back(r.id);
    }
    for (const auto& e : exchanges) {
        out.exchangeNet += fine(e.netAmount);
        exchangeIds.push_back(e.id);
    }
    const auto refundLines = selectByIds(db.refundLines(), "refund_id", takenRefunds);
    const auto exchangeLines = selectByIds(db.exchangeLines(), "exchange_id", exchangeIds);

    std::vector<std::int64_t> ticketServiceIds, ticketProductIds;
    // Every source type other than "service" is treated as a product, here and again when the
    // lines are built; the two places must agree or the lookup would search the wrong table.
    for (const auto& l : refundLines)
        (l.sourceType == "service" ? ticketServiceIds : ticketProductIds).push_back(l.sourceId);
    // Only returned goods point back to a ticket line. Added goods carry their product id
    // themselves and join the list further down.
    for (const auto& l : exchangeLines)
        if (l.direction == "return")
            ticketProductIds.push_back(l.sourceId);
    const auto ticketServices = mapByIds(db.ticketServices(), ticketServiceIds);
    const auto ticketProducts = mapByIds(db.ticketProducts(), ticketProductIds);

    std::vector<std::int64_t> serviceIds, productIds;
    for (const auto& [id, ts] : ticketServices)
        serviceIds.push_back(ts.serviceId);
    for (const auto& [id, tp] : ticketProducts)
        productIds.push_back(tp.productId);
    for (const auto& l : exchangeLines)
        if (l.direction != "return")
            productIds.push_back(l.productId);
    std::map<std::int64_t, std::int64_t> serviceCategory, productCategory;
    for (const auto& s : selectByIds(db.services(), "id", serviceIds))
        serviceCategory[s.id] = s.categoryId;
    for (const auto& p : selectByIds(db.products(), "id", productIds))
        productCategory[p.id] = p.categoryId;

    for (const auto& l : refundLines) {
        LineAdjustment a;
        a.kind = "refund_line";
        a.name = l.name;
        a.quantity = l.quantity;
        if (l.sourceType == "service") {
            a.lineType = "service";
            const auto ts = ticketServices.find(l.sourceId);
            if (ts != ticketServices.end()) {
                a.serviceId = ts->second.serviceId;
                // The amount comes from the price on the original ticket line, not from the sum
                // refunded: two units at 30.00 give -60.00 even if only 50.00 was paid back. The
                // refunded amount is used only when the ticket line is not found, and the line
                // then has no service id and so no category.
                a.amount = -fine(ts->second.price).times(l.quantity);
            } else {
                a.amount = -fine(l.amount);
            }
            a.categoryId = adjFound(serviceCategory, a.serviceId);
        } else {
            a.lineType = "product";
            const auto tp = ticketProducts.find(l.sourceId);
            if (tp != ticketProducts.end()) {
                a.productId = tp->second.productId;
                a.amount = -fine(tp->second.price).times(l.quantity);
            } else {
                a.amount = -fine(l.amount);
            }
            a.categoryId = adjFound(productCategory, a.productId);
        }
        out.lines.push_back(std::move(a));
    }
    for (const auto& l : exchangeLines) {
        LineAdjustment a;
        a.lineType = "product";
        a.name = l.name;
        a.quantity = l.quantity;
        if (l.direction == "return") {
            a.kind = "exchange_return";
            const auto tp = ticketProducts.find(l.sourceId);
            if (tp != ticketProducts.end()) {
                a.productId = tp->second.productId;
                a.amount = -fine(tp->second.price).times(l.quantity);
            } else {
                a.amount = -fine(l.amount);
            }
        } else {
            a.kind = "exchange_add";
            a.productId = l.productId;
            // Added goods are positive and returned ones negative, so the lines of an exchange sum
            // to its change in sales: returning 20.00 and taking 35.00 gives 15.00.
            a.amount = fine(l.amount);
        }
        a.categoryId = adjFound(productCategory, a.productId);
        out.lines.push_back(std::move(a));
    }
    return out;
}

Money loadPackageRedeemedRevenue(db::AppDatabase& db, const EventScope& scope) {
    const auto transactions = db.customerPackageTransactions().select(
        db::Where("type IN ('redeem', 'redeem_reversal')") && scope.where("created_at", "session_id"), "ORDER BY id");
    std::vector<std::int64_t> packageIds;
    for (const auto& t : transactions)
        packageIds.push_back(t.customerPackageId);
    const auto packages = mapByIds(db.customerPackages(), packageIds);
    Money sum;
    for (const auto& t : transactions) {
        const auto p = packages.find(t.customerPackageId);
        // Redemptions from packages of type "value" add nothing here, nor do those whose package
        // row is not found.
        if (p == packages.end() || p->second.type == "value")
            continue;
        // Stays zero for a "period" package without a redemption base, as it has no price per
        // session to derive.
        Money value;
        if (p->second.redemptionBase) {
            value = fine(*p->second.redemptionBase).toMoney();
        } else if (p->second.type != "period") {
            // A missing, zero or negative session count is taken as 1, which avoids dividing by
            // zero.
            const std::int64_t sessions = p->second.totalSessions.value_or(0) > 0 ? *p->second.totalSessions : 1;
            // Divides the paid amount by the sessions and rounds once, to whole cents with halves
            // away from zero: 100.00 over 3 sessions gives 33.33, and 100.05 over 2 gives 50.03.
            // The 128-bit divisor leaves room for the product of sessions and unit factor.
            value = Money::fromCents(utils::narrowCents(
                utils::divHalfAwayFromZero(fine(p->second.paidAmount).micros(), utils::Int128(sessions) * FineMoney::kPerCent)));
        }
        sum += signedRedemption(t.type, value);
    }
    return sum + voucherRedemptions(db, scope);
}

Money loadVoucherRedeemedRevenue(db::AppDatabase& db, const EventScope& scope) {
    return voucherRedemptions(db, scope);
}

// Sums every tip adjustment of the given tickets whenever it was made, as no time limit applies. A
// ticket without adjustments has no entry in the map, so callers must read absence as zero.
std::map<std::int64_t, FineMoney> cumulativeTipDelta(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds) {
    std::map<std::int64_t, FineMoney> out;
    forEachIdBatch("ticket_id", ticketIds, [&](const db::Where& batch) {
        selectEach(db, "SELECT ticket_id, delta FROM tip_adjustments" + batch.clause(), batch.binds(),
                   [&](const std::vector<db::SqlValue>& row) { out[std::get<std::int64_t>(row[0])] += fine(sqlDollars(row[1])); });
    });
    return out;
}

} // namespace glimmerpad::reports
