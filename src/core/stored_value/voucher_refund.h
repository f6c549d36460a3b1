#pragma once

// Refunding one unused certificate on its own: whether it may be (every refusal, in order), how much
// goes back (price, tax and its share of the sale's surcharge or cash discount, in cents), and over
// which of the sale's tenders. Writes nothing.

#include "core/database/tables/tickets_table.h"
#include "core/database/tables/vouchers_table.h"
#include "core/utils/money.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::stored_value {

// One tender's share of a refund: `real` moves, of which `adjustment` pays back the tender's
// surcharge or cash discount and `amount` its base.
struct VoucherRefundLeg {
    std::string method;
    Money real;
    Money amount;
    Money adjustment;
};

struct VoucherRefundAllowed {
    db::Voucher voucher;
    db::Ticket saleTicket;
    Money amount;
    std::vector<VoucherRefundLeg> legs;
};

struct VoucherRefundRefused {
    std::string code;
    std::optional<std::int64_t> ticketId;
    std::optional<std::int64_t> orderNumber;
    // {"error"} and, when it names a ticket, "ticketId" and "orderNumber".
    nlohmann::ordered_json toJson() const;
};

using VoucherRefundCheck = std::variant<VoucherRefundAllowed, VoucherRefundRefused>;

// `canWriteSession`: whether a money write could find or open a cash session now.
VoucherRefundCheck assessVoucherRefund(db::AppDatabase& db, const std::function<bool()>& canWriteSession,
                                       std::int64_t voucherId);

// What refunding the certificate gives back, in cents, and its share of the sale's adjustment.
std::int64_t voucherRefundCents(db::AppDatabase& db, const db::Ticket& saleTicket, const db::Voucher& voucher);
std::int64_t voucherAdjustmentShareCents(db::AppDatabase& db, const db::Ticket& saleTicket, const db::Voucher& voucher);
Money certificateRefundAmount(db::AppDatabase& db, const db::Ticket& saleTicket, const db::Voucher& voucher);

// The `real` of the legs of that method, added up.
Money voucherRefundTotalBy(const std::vector<VoucherRefundLeg>& legs, const std::string& method);

} // namespace glimmerpad::stored_value
