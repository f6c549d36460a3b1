#pragma once

// Redeeming a certificate on a service line: the check with every refusal, staging and clearing it on
// an open ticket's line, serials repeated in one request, the draw at checkout and the give-back when
// the drawing line goes. Staging is no status: the open ticket holds a staged certificate, which stays
// "unused" until its checkout draws it. Every call runs inside the caller's transaction.

#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/database/tables/vouchers_table.h"
#include "core/sales/ticket_vouchers.h"
#include "core/utils/money.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::stored_value {

using network::VoucherRefusal;

// The certificate the serial names, when it may be staged on a line of that service (on the line
// `lineId`, when given); else throws VoucherRefusal (400 "invalid_voucher_code", 404 "not_found",
// 409 "voucher_not_found", "voucher_not_redeemable", "voucher_service_mismatch", "voucher_in_use" with
// the holding ticket, "voucher_line_locked").
db::Voucher checkVoucherForLine(db::AppDatabase& db, const nlohmann::json& serial, std::int64_t serviceId,
                                std::optional<std::int64_t> lineId = std::nullopt);

// The open ticket's line that holds each certificate staged (its lowest such line); lines that once
// drew their certificate hold nothing.
struct OpenVoucherHolder {
    db::TicketService line;
    db::Ticket ticket;
};
std::map<std::int64_t, OpenVoucherHolder> openVoucherHolders(db::AppDatabase& db,
                                                              const std::vector<std::int64_t>& voucherIds,
                                                              std::optional<std::int64_t> exceptLineId = std::nullopt);

// The lines that ever drew their current certificate on their ticket (reversals do not count).
std::set<std::int64_t> everDrawnVoucherLineIds(db::AppDatabase& db, const std::vector<db::TicketService>& lines);
// The lines with more "redeem" than "redeem_reversal" entries, of certificates or of packages.
std::set<std::int64_t> drawnVoucherLineIds(db::AppDatabase& db, const std::vector<std::int64_t>& lineIds);
std::set<std::int64_t> drawnPackageLineIds(db::AppDatabase& db, const std::vector<std::int64_t>& lineIds);

void stageVoucherOnLine(db::AppDatabase& db, std::optional<std::int64_t> actorStaffId, std::int64_t lineId,
                        const QDateTime& now, const nlohmann::json& serial, std::int64_t ticketId);
void clearLineRedemption(db::AppDatabase& db, std::optional<std::int64_t> actorStaffId, std::int64_t lineId,
                         const QDateTime& now);

// For each position whose canonical serial occurred earlier in the list: 409 "voucher_in_use".
std::map<std::size_t, VoucherRefusal> repeatedVoucherSerials(const std::vector<nlohmann::json>& serials);

// Why a staged certificate may not be drawn now; none when it may.
std::optional<std::string> voucherDrawRefusal(db::AppDatabase& db, const db::TicketService& line,
                                              const std::optional<db::Voucher>& voucher);

// The staged certificates a quote would see refused at checkout.
struct StagedVoucherIssue {
    std::optional<std::string> code;
    std::string error;
    std::int64_t ticketLineId = 0;
};
std::vector<StagedVoucherIssue> stagedVoucherIssues(db::AppDatabase& db, const std::vector<std::int64_t>& lineIds,
                                                    std::optional<std::int64_t> ticketId);

// Draws the certificates staged on the ticket's lines; each line's value (the redemption base, else
// the price) by line id. Throws VoucherRefusal (409).
std::map<std::int64_t, Money> drawVouchersInCheckout(db::AppDatabase& db, std::optional<std::int64_t> staffId,
                                                     const db::DateTime& now, std::int64_t sessionId,
                                                     std::int64_t ticketId);
// Gives back the certificate the line drew, when it holds one drawn. Throws VoucherRefusal (409
// "voucher_restore_state_mismatch") when the certificate is no longer redeemed on that line.
void restoreRedeemedVoucherLine(db::AppDatabase& db, std::optional<std::int64_t> staffId, const db::DateTime& now,
                                std::optional<std::int64_t> sessionId, std::int64_t ticketId, std::int64_t lineId);

// The certificate service the ticket routes, the checkout and the reversals are given.
std::shared_ptr<network::TicketVoucherService> storedVoucherService();

} // namespace glimmerpad::stored_value
