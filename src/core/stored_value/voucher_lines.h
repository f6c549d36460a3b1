#pragma once

// The shared rules of the store's gift certificates ("vouchers" in tables and on the wire): the live
// certificate of a serial, its two JSON forms, the voucher lines of a ticket and their totals, and the
// certificates of a sale that were redeemed or refunded. None opens a transaction: each reads inside
// the caller's.

#include "core/database/tables/ticket_packages_table.h"
#include "core/database/tables/ticket_vouchers_table.h"
#include "core/database/tables/vouchers_table.h"
#include "core/network/server/local_time_text.h"
#include "core/utils/money.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::stored_value {

// The certificate of the (already canonical) serial whose status is not "void"; compared exactly.
std::optional<db::Voucher> liveVoucherByCode(db::AppDatabase& db, const std::string& code);

// Every member of a certificate but its commission terms, its line and its session.
nlohmann::ordered_json voucherToJson(const db::Voucher& voucher);
// The same members, into the object open on either end of a JSON sink (utils/json_sink.h).
template <class Sink> void writeVoucherMembers(Sink& w, const db::Voucher& v) {
    w.member("id", v.id);
    w.member("code", v.code);
    w.member("packageId", v.packageId);
    w.member("serviceId", v.serviceId);
    w.member("name", v.name);
    w.member("redemptionBase", v.redemptionBase);
    w.member("price", v.price);
    w.member("tax", v.tax);
    w.member("taxExempt", v.taxExempt);
    w.member("ticketId", v.ticketId);
    w.member("sellerStaffId", v.sellerStaffId);
    w.member("presentedBy", v.presentedBy);
    w.member("recipientName", v.recipientName);
    w.member("recipientPhone", v.recipientPhone);
    w.member("status", v.status);
    w.member("redeemedTicketServiceId", v.redeemedTicketServiceId);
    w.key("redeemedAt");
    if (v.redeemedAt)
        w.value(network::isoLocalText(*v.redeemedAt));
    else
        w.value(nullptr);
    w.member("soldAt", network::isoLocalText(v.soldAt));
}
// What a lookup by serial may show: no seller, no recipient texts, no redemption.
nlohmann::ordered_json voucherPublicJson(const db::Voucher& voucher);

// The ticket's voucher lines, in ascending id.
std::vector<db::TicketVoucher> voucherLinesOf(db::AppDatabase& db, std::int64_t ticketId);
// A certificate sold on the ticket is "redeemed".
bool saleHasRedeemedVoucher(db::AppDatabase& db, std::int64_t ticketId);
// Those of the ids with a "refund" entry.
std::set<std::int64_t> refundedVoucherIds(db::AppDatabase& db, const std::vector<std::int64_t>& voucherIds);

// The prices and the taxes of the ticket's voucher lines, each sum in cents.
struct VoucherSaleTotals {
    Money price;
    Money tax;
};
VoucherSaleTotals voucherSaleTotals(db::AppDatabase& db, std::int64_t ticketId);

// The prices of the package and voucher lines whose tax is set.
Money taxablePrepaidSubtotal(const std::vector<db::TicketPackage>& packages, const std::vector<db::TicketVoucher>& vouchers);

// A whole number from a path segment (digits, an optional minus); none for anything else.
std::optional<std::int64_t> voucherPathId(const std::string& text);

} // namespace glimmerpad::stored_value
