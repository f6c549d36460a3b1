/*
 * Answers shared questions about certificates: which one a serial stands for now, what its JSON
 * looks like, which lines and totals a ticket has, and which were redeemed or refunded. The
 * functions keep no state and only read, so they can be called in any order. Missing money stays
 * visible as null in JSON but counts as zero in the totals.
 */
#include "core/stored_value/voucher_lines.h"

#include "core/database/app_database.h"
#include "core/network/server/local_time_text.h"
#include "core/utils/json_sink.h"

#include <charconv>

namespace glimmerpad::stored_value {

namespace {

using ojson = nlohmann::ordered_json;

ojson voucherLinesOptionalMoney(const std::optional<Money>& money) {
    return money ? ojson(money->dollars()) : ojson(nullptr);
}

} // namespace

std::optional<db::Voucher> liveVoucherByCode(db::AppDatabase& db, const std::string& code) {
    // Void certificates are passed over, so the serial of one can be sold again. If several live
    // rows share a serial, the lowest id wins.
    return db.vouchers().selectOne(db::Where("code = ? AND status <> 'void'", {code}), "ORDER BY id LIMIT 1");
}

ojson voucherToJson(const db::Voucher& v) {
    utils::JsonDomSink w;
    // The 18 matches the members writeVoucherMembers writes, redeemedAt included, and changes with
    // them.
    w.beginObject(18);
    writeVoucherMembers(w, v);
    w.endObject();
    return w.take();
}

ojson voucherPublicJson(const db::Voucher& v) {
    // Listed by hand instead of through writeVoucherMembers, so a member added to the full form
    // does not appear here by itself.
    return ojson{{"id", v.id},
                 {"code", v.code},
                 {"status", v.status},
                 {"packageId", v.packageId},
                 {"serviceId", v.serviceId},
                 {"name", v.name},
                 {"redemptionBase", voucherLinesOptionalMoney(v.redemptionBase)},
                 {"price", v.price.dollars()},
                 {"tax", v.tax.dollars()},
                 {"taxExempt", v.taxExempt},
                 {"ticketId", v.ticketId},
                 {"soldAt", network::isoLocalText(v.soldAt)}};
}

std::vector<db::TicketVoucher> voucherLinesOf(db::AppDatabase& db, std::int64_t ticketId) {
    return db.ticketVouchers().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id");
}

bool saleHasRedeemedVoucher(db::AppDatabase& db, std::int64_t ticketId) {
    return db.vouchers().countWhere(db::Where("ticket_id = ? AND status = 'redeemed'", {ticketId})) > 0;
}

std::set<std::int64_t> refundedVoucherIds(db::AppDatabase& db, const std::vector<std::int64_t>& voucherIds) {
    std::set<std::int64_t> out;
    // Bound in batches: a report may ask about thousands.
    constexpr std::size_t kBatch = 500;
    // 1200 ids make three reads of 500, 500 and 200; no ids make none.
    for (std::size_t start = 0; start < voucherIds.size(); start += kBatch) {
        const std::size_t end = std::min(voucherIds.size(), start + kBatch);
        std::string marks;
        std::vector<db::SqlValue> binds;
        for (std::size_t i = start; i < end; ++i) {
            marks += marks.empty() ? "?" : ", ?";
            binds.emplace_back(voucherIds[i]);
        }
        for (const auto& row : db.select("SELECT DISTINCT voucher_id FROM voucher_transactions WHERE type = 'refund' "
                                         "AND voucher_id IN (" + marks + ")",
                                         binds))
            out.insert(std::get<std::int64_t>(row.at(0)));
    }
    return out;
}

VoucherSaleTotals voucherSaleTotals(db::AppDatabase& db, std::int64_t ticketId) {
    VoucherSaleTotals out;
    for (const auto& line : voucherLinesOf(db, ticketId)) {
        out.price += line.price;
        out.tax += line.tax.value_or(Money());
    }
    return out;
}

Money taxablePrepaidSubtotal(const std::vector<db::TicketPackage>& packages, const std::vector<db::TicketVoucher>& vouchers) {
    // Presence of a tax decides, not its size: a line taxed at 0.00 still adds its price.
    Money out;
    for (const auto& p : packages)
        if (p.tax)
            out += p.price;
    for (const auto& v : vouchers)
        if (v.tax)
            out += v.price;
    return out;
}

std::optional<std::int64_t> voucherPathId(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so "12a" is caught by the end test. A
    // number too large for 64 bits sets ec.
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

} // namespace glimmerpad::stored_value
