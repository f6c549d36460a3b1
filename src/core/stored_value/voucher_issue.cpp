/*
 * Turns the voucher lines of a ticket into certificates at checkout and foretells, for a quote,
 * which lines would be refused. voucherSaleLineRefusal is the test both paths share, so they judge
 * a single line alike; the cart form also compares lines that are not issued yet. Issuing writes a
 * certificate and then its sale entry, line by line. No transaction is opened here, so a caller
 * wraps the issue in one if a refusal is to undo the lines before it.
 */
#include "core/stored_value/voucher_issue.h"

#include "core/database/app_database.h"
#include "core/database/tables/tickets_table.h"
#include "core/database/tables/voucher_transactions_table.h"
#include "core/database/tables/vouchers_table.h"
#include "core/pricing/commission_calc.h"
#include "core/stored_value/voucher_lines.h"
#include "core/stored_value/voucher_redeem.h"

#include <map>
#include <stdexcept>

namespace glimmerpad::stored_value {

namespace {

network::VoucherRefusal issueCodeTakenOn(db::AppDatabase& db, std::optional<std::int64_t> ticketId) {
    // A claim by an unsaved cart line has no ticket to name.
    if (!ticketId)
        return network::VoucherRefusal(409, "voucher_code_taken");
    const auto ticket = db.tickets().selectOne(db::Where("id = ?", {*ticketId}));
    return network::VoucherRefusal(409, "voucher_code_taken", ticketId, ticket ? ticket->orderNumber : std::nullopt);
}

} // namespace

// Fills in missing terms before the calculation: no type counts as "percent", no rate as 0 and no
// flat amount as zero.
Money certificateSaleCommission(const std::optional<std::string>& type, std::optional<Money> flat, Money price,
                                std::optional<double> rate) {
    return pricing::earnedPackageSaleCommission(type.value_or("percent"), flat.value_or(Money()), price,
                                                rate.value_or(0));
}

std::optional<network::VoucherRefusal> voucherSaleLineRefusal(db::AppDatabase& db, const db::TicketVoucher& line) {
    if (!line.serviceId || !line.name)
        return network::VoucherRefusal(409, "voucher_definition_invalid");
    if (const auto live = liveVoucherByCode(db, line.code))
        return issueCodeTakenOn(db, live->ticketId);
    return std::nullopt;
}

void issueVouchersInCheckout(db::AppDatabase& db, const db::DateTime& now, std::int64_t sessionId, bool taxExempt,
                             std::int64_t ticketId) {
    for (const auto& line : voucherLinesOf(db, ticketId)) {
        // Checked just before each insert, not for the whole ticket up front: if two lines carry
        // the same serial, the second finds the certificate the first has just written. The test
        // also guarantees the serviceId and name dereferenced below.
        if (auto refusal = voucherSaleLineRefusal(db, line))
            throw *refusal;
        // A missing tax means the steps of the checkout ran out of order, not that the line itself
        // is bad, hence a logic_error and no refusal.
        if (!line.tax)
            throw std::logic_error("ticket_vouchers " + std::to_string(line.id) + " issued before its tax");
        auto voucher = db::VouchersCompanion::insert(line.code, line.packageId, *line.serviceId, *line.name, line.price,
                                                     *line.tax, ticketId, line.id, now);
        voucher.redemptionBase = db::Value<Money>(line.redemptionBase);
        voucher.taxExempt = taxExempt;
        voucher.sellerStaffId = db::Value<std::int64_t>(line.sellerStaffId);
        voucher.saleCommissionRate = db::Value<double>(line.saleCommissionRate);
        voucher.saleCommissionType = db::Value<std::string>(line.saleCommissionType);
        voucher.saleCommissionFlat = db::Value<Money>(line.saleCommissionFlat);
        // Worked out once and stored, so voucherSaleCommission later returns this amount without
        // using the terms again.
        voucher.saleCommissionAmount = certificateSaleCommission(line.saleCommissionType, line.saleCommissionFlat,
                                                                 line.price, line.saleCommissionRate);
        voucher.presentedBy = db::Value<std::string>(line.presentedBy);
        voucher.recipientName = db::Value<std::string>(line.recipientName);
        voucher.recipientPhone = db::Value<std::string>(line.recipientPhone);
        voucher.status = std::string("unused");
        voucher.sessionId = sessionId;
        voucher.updatedAt = now;
        const std::int64_t voucherId = db.vouchers().insert(voucher);

        auto sale = db::VoucherTransactionsCompanion::insert(voucherId, "sale", now);
        sale.ticketId = ticketId;
        sale.staffId = db::Value<std::int64_t>(line.sellerStaffId);
        sale.sessionId = sessionId;
        db.voucherTransactions().insert(sale);
    }
}

// Fits a ticket not yet issued: after issuing, its own live certificates would be reported as
// taken.
std::vector<VoucherSaleIssue> voucherSaleIssues(db::AppDatabase& db, std::int64_t ticketId) {
    std::vector<VoucherSaleIssue> out;
    for (const auto& line : voucherLinesOf(db, ticketId))
        if (auto refusal = voucherSaleLineRefusal(db, line))
            out.push_back({line.code, std::move(*refusal), line.id});
    return out;
}

std::vector<VoucherSaleIssue> cartVoucherSaleIssues(db::AppDatabase& db, const std::vector<std::string>& newCodes,
                                                    const std::vector<db::TicketVoucher>& openRows) {
    std::vector<VoucherSaleIssue> out;
    std::map<std::string, std::optional<std::int64_t>> claimed; // serial → the ticket that claims it
    for (const auto& row : openRows) {
        // A refusal of the line itself takes precedence over a clash with another open row.
        auto refusal = voucherSaleLineRefusal(db, row);
        if (!refusal)
            if (const auto it = claimed.find(row.code); it != claimed.end())
                refusal = issueCodeTakenOn(db, it->second);
        // The latest row becomes the claimant, even one just refused: with the same unsold serial
        // on tickets 4, 5 and 6, the row of 5 names 4 and the row of 6 names 5.
        claimed[row.code] = row.ticketId;
        if (refusal)
            out.push_back({row.code, std::move(*refusal), row.id});
    }
    for (const auto& code : newCodes) {
        const auto live = liveVoucherByCode(db, code);
        const auto it = claimed.find(code);
        // A live certificate is named before an open row. When nothing is live, the condition
        // guarantees that the iterator points at a claim.
        if (live || it != claimed.end())
            out.push_back({code, issueCodeTakenOn(db, live ? std::optional(live->ticketId) : it->second), std::nullopt});
        // emplace leaves an existing claim alone. For new serials A and A with no other claim, the
        // first claims A without a ticket and the second is refused without naming one.
        claimed.emplace(code, std::nullopt);
    }
    return out;
}

void addCertificateQuoteIssues(db::AppDatabase& db, std::int64_t ticketId, nlohmann::ordered_json& reply) {
    nlohmann::ordered_json sale = nlohmann::ordered_json::array();
    for (const auto& issue : voucherSaleIssues(db, ticketId)) {
        nlohmann::ordered_json item{{"ticketVoucherId", issue.ticketVoucherId ? nlohmann::ordered_json(*issue.ticketVoucherId)
                                                                              : nlohmann::ordered_json(nullptr)},
                                    {"code", issue.code},
                                    {"error", issue.refusal.code}};
        // Both keys are left out when the refusal names no ticket; a named ticket without an order
        // number gives null.
        if (issue.refusal.ticketId) {
            item["ticketId"] = *issue.refusal.ticketId;
            item["orderNumber"] = issue.refusal.orderNumber ? nlohmann::ordered_json(*issue.refusal.orderNumber)
                                                            : nlohmann::ordered_json(nullptr);
        }
        sale.push_back(std::move(item));
    }
    if (!sale.empty())
        reply["voucherSaleIssues"] = std::move(sale);
    // The empty list of line ids makes stagedVoucherIssues go by the ticket alone.
    nlohmann::ordered_json staged = nlohmann::ordered_json::array();
    for (const auto& issue : stagedVoucherIssues(db, {}, ticketId))
        staged.push_back({{"ticketLineId", issue.ticketLineId},
                          {"code", issue.code ? nlohmann::ordered_json(*issue.code) : nlohmann::ordered_json(nullptr)},
                          {"error", issue.error}});
    if (!staged.empty())
        reply["voucherIssues"] = std::move(staged);
}

} // namespace glimmerpad::stored_value
