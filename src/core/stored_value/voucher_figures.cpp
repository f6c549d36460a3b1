/*
 * Reads certificate figures for the reports from the vouchers, voucher_transactions and refunds
 * tables. Sales are picked by ticket id through figuresSoldOn, while redemptions and refunds are
 * picked by the time or session of their entries, so the two sides of a range may concern
 * different certificates. StoredCertificateFigures passes the reports interface on to the free
 * functions below it, and storedCertificateFigures hands out one shared instance. Nothing is kept
 * between calls.
 */
#include "core/stored_value/voucher_figures.h"

#include "core/database/app_database.h"
#include "core/reports/fine_money.h"
#include "core/stored_value/voucher_issue.h"

#include <nlohmann/json.hpp>

#include <map>

namespace glimmerpad::stored_value {

namespace {

// The ids as one bound JSON array: a year of tickets is one read.
db::SqlValue figuresIdList(const std::vector<std::int64_t>& ids) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto id : ids)
        list.push_back(id);
    // Ids 7 and 9 become the text "[7,9]", which json_each turns back into rows, so the SQL keeps
    // a single parameter however long the list is.
    return db::SqlValue(list.dump());
}

// Filters on the ticket alone, so certificates of any status count as sold, void ones too. An id
// listed twice does not repeat its rows, since IN only tests membership.
std::vector<db::Voucher> figuresSoldOn(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds) {
    if (ticketIds.empty())
        return {};
    return db.vouchers().select(db::Where("ticket_id IN (SELECT value FROM json_each(?))", {figuresIdList(ticketIds)}),
                                "ORDER BY id");
}

class StoredCertificateFigures final : public reports::CertificateFigures {
public:
    reports::CertificateRangeFigures rangeFigures(db::AppDatabase& db, const reports::ReportWindow& window,
                                                  const std::vector<std::int64_t>& ticketIds) const override {
        return voucherRangeFigures(db, window, ticketIds);
    }
    reports::CertificatesSold soldOn(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds) const override {
        const auto sold = figuresSoldOn(db, ticketIds);
        return reports::CertificatesSold{static_cast<std::int64_t>(sold.size()), voucherPriceSum(sold)};
    }
    std::int64_t redeemedCount(db::AppDatabase& db, std::int64_t sessionId) const override {
        // With both bounds empty the session is the only filter, so the count spans the session
        // whatever the dates.
        return voucherRedeemedCount(db, std::nullopt, sessionId, std::nullopt);
    }
    std::vector<reports::StaffPackageLine> saleCommissionLines(db::AppDatabase& db,
                                                               const std::vector<std::int64_t>& ticketIds) const override {
        return voucherSaleCommissionLines(db, ticketIds);
    }
};

} // namespace

Money voucherPriceSum(const std::vector<db::Voucher>& vouchers) {
    Money sum;
    for (const auto& v : vouchers)
        sum += v.price;
    return sum;
}

std::int64_t voucherRedeemedCount(db::AppDatabase& db, std::optional<db::DateTime> from,
                                  std::optional<std::int64_t> sessionId, std::optional<db::DateTime> toExclusive) {
    // Three redemptions and one reversal give 3 - 1 = 2. SUM over no rows is NULL, which COALESCE
    // turns into 0.
    std::string sql = "SELECT COALESCE(SUM(CASE x.type WHEN 'redeem' THEN 1 ELSE -1 END), 0) FROM voucher_transactions x "
                      "JOIN vouchers v ON v.id = x.voucher_id WHERE x.type IN ('redeem', 'redeem_reversal')";
    std::vector<db::SqlValue> binds;
    // Each condition is added together with its binds, because the question marks are matched by
    // position.
    if (sessionId) {
        sql += " AND x.session_id = ?";
        binds.emplace_back(*sessionId);
    }
    // A lone bound is ignored: the range applies only when both ends are given.
    if (from && toExclusive) {
        sql += " AND x.created_at >= ? AND x.created_at < ?";
        binds.emplace_back(from->storedSeconds());
        binds.emplace_back(toExclusive->storedSeconds());
    }
    const auto value = db.selectValue(sql, binds);
    return value && std::holds_alternative<std::int64_t>(*value) ? std::get<std::int64_t>(*value) : 0;
}

Money voucherSaleCommission(const db::Voucher& v) {
    // Tests presence, not size, so a stored commission of zero is kept and not worked out again.
    if (v.saleCommissionAmount)
        return *v.saleCommissionAmount;
    return certificateSaleCommission(v.saleCommissionType, v.saleCommissionFlat, v.price, v.saleCommissionRate);
}

std::vector<reports::StaffPackageLine> voucherSaleCommissionLines(db::AppDatabase& db,
                                                                  const std::vector<std::int64_t>& ticketIds) {
    std::vector<reports::StaffPackageLine> out;
    if (ticketIds.empty())
        return out;
    // This first read decides which certificates get a line; the second one below supplies their
    // full rows. The LEFT JOIN keeps a certificate whose staff row is gone, with a null name.
    std::map<std::int64_t, std::pair<std::optional<std::string>, std::optional<std::int64_t>>> names; // voucher → staff name, order no.
    for (const auto& row : db.select("SELECT v.id, s.name, t.order_number FROM vouchers v JOIN tickets t ON t.id = "
                                     "v.ticket_id LEFT JOIN staff s ON s.id = v.seller_staff_id WHERE v.ticket_id IN "
                                     "(SELECT value FROM json_each(?)) AND v.seller_staff_id IS NOT NULL AND "
                                     "t.status = 'completed'",
                                     {figuresIdList(ticketIds)})) {
        names[std::get<std::int64_t>(row.at(0))] = {
            std::holds_alternative<std::string>(row.at(1)) ? std::optional(std::get<std::string>(row.at(1)))
                                                           : std::nullopt,
            std::holds_alternative<std::int64_t>(row.at(2)) ? std::optional(std::get<std::int64_t>(row.at(2)))
                                                            : std::nullopt};
    }
    for (const auto& v : figuresSoldOn(db, ticketIds)) {
        // A certificate missing from names has no seller, or its ticket is not completed. Passing
        // this test is what allows sellerStaffId to be dereferenced below.
        const auto named = names.find(v.id);
        if (named == names.end())
            continue;
        reports::StaffPackageLine line;
        line.ticketId = v.ticketId;
        line.staffId = *v.sellerStaffId;
        // Seller 12 without a name is shown as "#12".
        line.staffName = named->second.first.value_or("#" + std::to_string(*v.sellerStaffId));
        line.packageName = v.name;
        line.amount = reports::FineMoney::of(v.price);
        // The fallbacks for rate, type and flat amount are those of certificateSaleCommission, so
        // the terms shown agree with a commission worked out from them.
        line.commissionRate = v.saleCommissionRate.value_or(0);
        line.commissionType = v.saleCommissionType.value_or("percent");
        line.commissionFlat = reports::FineMoney::of(v.saleCommissionFlat.value_or(Money()));
        line.commissionAmount = reports::FineMoney::of(voucherSaleCommission(v));
        line.saleDate = v.soldAt.msSinceEpoch();
        line.orderNumber = named->second.second;
        out.push_back(std::move(line));
    }
    return out;
}

reports::CertificateRangeFigures voucherRangeFigures(db::AppDatabase& db, const reports::ReportWindow& window,
                                                     const std::vector<std::int64_t>& ticketIds) {
    reports::CertificateRangeFigures out;
    const auto sold = figuresSoldOn(db, ticketIds);
    out.soldCount = static_cast<std::int64_t>(sold.size());
    out.soldAmount = voucherPriceSum(sold);
    out.redeemedCount = voucherRedeemedCount(db, window.from, std::nullopt, window.toExclusive);
    // Counts refund entries, whereas the amount below is summed from the refunds table, so the two
    // are read independently.
    const auto refunded = db.selectValue("SELECT COUNT(*) FROM voucher_transactions WHERE type = 'refund' AND "
                                         "created_at >= ? AND created_at < ?",
                                         {window.fromSeconds(), window.toSeconds()});
    out.refundedCount = refunded && std::holds_alternative<std::int64_t>(*refunded) ? std::get<std::int64_t>(*refunded) : 0;
    for (const auto& row : db.select("SELECT amount FROM refunds WHERE kind = 'voucher' AND created_at >= ? AND "
                                     "created_at < ?",
                                     {window.fromSeconds(), window.toSeconds()}))
        out.refundedAmount += db::moneyOrZero(row.at(0));
    return out;
}

const reports::CertificateFigures& storedCertificateFigures() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The class has no fields, which lets them share it.
    static const StoredCertificateFigures figures;
    return figures;
}

} // namespace glimmerpad::stored_value
