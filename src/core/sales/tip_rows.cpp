/*
 * Turns a ticket's stored lines into the weights its tip is split by, and stores the resulting
 * split. tipWeightLinesOf gathers one weight line per staff assignment or seller; the split itself
 * is computed elsewhere and comes back to writeTipAllocations as amounts per staff member.
 * ticketRowToMap is independent of both and renders a tickets row as JSON.
 */
#include "core/sales/tip_rows.h"

#include "core/database/app_database.h"
#include "core/database/tables/staff_assignments_table.h"
#include "core/database/tables/ticket_packages_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/database/tables/tip_allocations_table.h"
#include "core/database/tables/vouchers_table.h"
#include "core/utils/local_times.h"

#include <QDateTime>

#include <map>

namespace glimmerpad::network {

namespace {

using OJson = nlohmann::ordered_json;

std::string tipLocalIso(const db::DateTime& at) {
    return utils::LocalTimes::recent().isoText(at.msSinceEpoch());
}

// An absent value becomes JSON null, so its key still appears in the map.
template <class T> OJson tipOptional(const std::optional<T>& v) {
    return v ? OJson(*v) : OJson();
}

} // namespace

// Service lines come first, then products, then packages, each ordered by id, which keeps the
// result the same from call to call.
std::vector<pricing::TipWeightLine> tipWeightLinesOf(db::AppDatabase& db, std::int64_t ticketId) {
    std::vector<pricing::TipWeightLine> lines;
    const auto services = db.ticketServices().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id");
    std::vector<db::SqlValue> voucherIds;
    for (const auto& s : services)
        if (s.voucherId)
            voucherIds.emplace_back(*s.voucherId);
    std::map<std::int64_t, db::Voucher> vouchers;
    // Loads all vouchers of the ticket in one query, with one placeholder per id: three ids give
    // "?, ?, ?".
    if (!voucherIds.empty()) {
        std::string marks;
        for (std::size_t i = 0; i < voucherIds.size(); ++i)
            marks += i ? ", ?" : "?";
        for (auto& v : db.vouchers().select(db::Where("id IN (" + marks + ")", voucherIds)))
            vouchers.emplace(v.id, std::move(v));
    }
    for (const auto& s : services) {
        Money revenue = s.price;
        // A redeemed line's own price does not show what the work was worth, so the voucher's
        // value is used. With price 0, no redemptionBase and a voucher price of 80, the revenue is
        // 80. If the voucher row is not found, the price kept from before redemption stands in,
        // then the line price.
        if (s.voucherId) {
            if (auto it = vouchers.find(*s.voucherId); it != vouchers.end())
                revenue = it->second.redemptionBase.value_or(it->second.price);
            else
                revenue = s.preRedeemPrice.value_or(s.price);
        }
        // Each assignment carries the line's full revenue and its own ratio, not a product of the
        // two: two staff at 0.5 on an 80 line give two entries of 80 with 0.5 each. A line nobody
        // is assigned to adds nothing.
        for (const auto& a : db.staffAssignments().select(db::Where("ticket_service_id = ?", {s.id}), "ORDER BY id"))
            lines.push_back({a.staffId, revenue, a.ratio});
    }
    // The seller filter is also what makes dereferencing sellerStaffId valid. A product counts
    // price times quantity, so 3 at 12 weigh 36, all credited to the seller.
    for (const auto& p : db.ticketProducts().select(
             db::Where("ticket_id = ? AND seller_staff_id IS NOT NULL", {ticketId}), "ORDER BY id"))
        lines.push_back({*p.sellerStaffId, p.price.times(p.quantity), 1.0});
    for (const auto& p : db.ticketPackages().select(
             db::Where("ticket_id = ? AND seller_staff_id IS NOT NULL", {ticketId}), "ORDER BY id"))
        lines.push_back({*p.sellerStaffId, p.price, 1.0});
    return lines;
}

void writeTipAllocations(db::AppDatabase& db, const pricing::TipAllocations& allocations, std::int64_t createdAtMs,
                         std::int64_t sessionId, const std::string& source, std::int64_t ticketId) {
    for (const auto& [staffId, amount] : allocations) {
        // Staff whose share came to zero get no row, so a missing row means no tip from this
        // split.
        if (amount.isZero())
            continue;
        db.tipAllocations().insert(db::TipAllocationsCompanion::insert(ticketId, staffId, amount, source, sessionId,
                                                                       db::DateTime::fromMsSinceEpoch(createdAtMs)));
    }
}

// The JSON type keeps insertion order, so the order of these assignments is the order of keys in
// the output.
OJson ticketRowToMap(const db::Ticket& t) {
    OJson m;
    m["id"] = t.id;
    m["orderNumber"] = tipOptional(t.orderNumber);
    m["status"] = t.status;
    m["deviceId"] = t.deviceId;
    m["version"] = t.version;
    m["createdAt"] = tipLocalIso(t.createdAt);
    m["updatedAt"] = tipLocalIso(t.updatedAt);
    m["voidReason"] = tipOptional(t.voidReason);
    m["mergedIntoTicketId"] = tipOptional(t.mergedIntoTicketId);
    m["subtotal"] = t.subtotal;
    m["tax"] = t.tax;
    m["surcharge"] = t.surcharge;
    m["cashDiscount"] = t.cashDiscount;
    m["tip"] = t.tip;
    m["total"] = t.total;
    m["discountAmount"] = tipOptional(t.discountAmount);
    m["discountSource"] = tipOptional(t.discountSource);
    m["pointsEarned"] = tipOptional(t.pointsEarned);
    m["pointsRedeemed"] = tipOptional(t.pointsRedeemed);
    m["pointsValue"] = tipOptional(t.pointsValue);
    m["productsSubtotal"] = tipOptional(t.productsSubtotal);
    m["giftCardSubtotal"] = tipOptional(t.giftCardSubtotal);
    m["packageSubtotal"] = tipOptional(t.packageSubtotal);
    m["packageTax"] = tipOptional(t.packageTax);
    return m;
}

} // namespace glimmerpad::network
