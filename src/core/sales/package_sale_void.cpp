/*
 * Works out whether a ticket's package sale can be voided and how much money that may return. The
 * checks run in order and the first that fails ends the work: ticket status, packages sold, use of
 * any package, closed session, and only then the amount. A blocked result keeps its package list,
 * so it still counts as sold and its state reports the error.
 */
#include "core/sales/package_sale_void.h"

#include "core/database/app_database.h"
#include "core/database/tables/customer_package_transactions_table.h"
#include "core/database/tables/ticket_packages_table.h"
#include "core/database/tables/vouchers_table.h"
#include "core/sales/sale_session.h"

#include <algorithm>

namespace glimmerpad::network {


std::optional<std::string> PackageSaleVoid::dtoState() const {
    if (!sold())
        return std::nullopt;
    return error.value_or("ok");
}

const PackageSaleVoid& PackageSaleVoid::empty() {
    static const PackageSaleVoid value;
    return value;
}

PackageSaleVoid assessPackageSaleVoid(db::AppDatabase& db, const db::Ticket& ticket) {
    // Such a ticket is treated as if it had sold nothing, so its state is absent rather than "ok"
    // or an error.
    if (ticket.status == "voided" || ticket.status == "merged")
        return PackageSaleVoid::empty();
    PackageSaleVoid out;
    out.packages = db.customerPackages().select(db::Where("ticket_id = ?", {ticket.id}), "ORDER BY id");
    if (out.packages.empty())
        return PackageSaleVoid::empty();

    // Any movement beyond the purchase (a redemption, an adjustment, a refund...) means it was used.
    for (const auto& p : out.packages) {
        // One row of another type is enough, so the query stops at the first.
        const bool used =
            p.status != "active" ||
            db.customerPackageTransactions()
                .selectOne(db::Where("customer_package_id = ? AND type <> 'purchase'", {p.id}), "LIMIT 1")
                .has_value();
        if (used) {
            out.error = "package_used";
            return out;
        }
    }
    if (isSessionClosed(db, saleSessionIdFor(db, ticket.id))) {
        out.error = "package_void_late";
        return out;
    }

    std::int64_t packageLines = 0;
    for (const auto& line : db.ticketPackages().select(db::Where("ticket_id = ?", {ticket.id})))
        packageLines += (line.price + line.tax.value_or(Money())).cents();
    std::int64_t vouchers = 0;
    for (const auto& v : db.vouchers().select(db::Where("ticket_id = ?", {ticket.id})))
        vouchers += (v.price + v.tax).cents();
    const std::int64_t ticketMoney =
        (ticket.packageSubtotal.value_or(Money()) + ticket.packageTax.value_or(Money())).cents() - vouchers;
    // The lower figure wins and never drops below zero. With lines of 108.00, ticket package money
    // of 150.00 and vouchers of 50.00, the ticket side leaves 100.00, so 100.00 is refundable.
    out.refundableCents = std::max<std::int64_t>(0, std::min(packageLines, ticketMoney));
    return out;
}

} // namespace glimmerpad::network
