#pragma once

// Issuing the certificates a ticket sells, at its checkout: one "unused" certificate per voucher line
// with the seller's commission fixed, and the checks a quote runs before the customer pays.

#include "core/database/tables/ticket_vouchers_table.h"
#include "core/sales/ticket_vouchers.h"
#include "core/utils/money.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
class DateTime;
}

namespace glimmerpad::stored_value {

// Why the line cannot become a certificate: 409 "voucher_definition_invalid" (no service or name) or
// "voucher_code_taken" naming the ticket that sold the live certificate of its serial.
std::optional<network::VoucherRefusal> voucherSaleLineRefusal(db::AppDatabase& db, const db::TicketVoucher& line);

// Issues every voucher line of the ticket, in line order; throws the first refusal (a serial twice on
// the ticket is refused at its second line, naming the ticket itself).
void issueVouchersInCheckout(db::AppDatabase& db, const db::DateTime& now, std::int64_t sessionId, bool taxExempt,
                             std::int64_t ticketId);

// A line a quote found that its checkout would refuse.
struct VoucherSaleIssue {
    std::string code;
    network::VoucherRefusal refusal;
    std::optional<std::int64_t> ticketVoucherId;
};
// Of a saved ticket's lines (not compared with one another).
std::vector<VoucherSaleIssue> voucherSaleIssues(db::AppDatabase& db, std::int64_t ticketId);
// Of a cart: its written lines, then the serials of its new lines in cart order.
std::vector<VoucherSaleIssue> cartVoucherSaleIssues(db::AppDatabase& db, const std::vector<std::string>& newCodes,
                                                    const std::vector<db::TicketVoucher>& openRows);

// Adds to a saved ticket's quote "voucherSaleIssues" (its lines the checkout would refuse to issue)
// and "voucherIssues" (its staged certificates the checkout could not draw), each only when not empty.
void addCertificateQuoteIssues(db::AppDatabase& db, std::int64_t ticketId, nlohmann::ordered_json& reply);

// The seller's commission of one sale: "flat" is the flat amount, anything else the rate of the price.
Money certificateSaleCommission(const std::optional<std::string>& type, std::optional<Money> flat, Money price,
                                std::optional<double> rate);

} // namespace glimmerpad::stored_value
