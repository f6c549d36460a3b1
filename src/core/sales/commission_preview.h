#pragma once

// What a sale still being assembled will earn each staff member, figured with the rules and the cent
// rounding of the checkout's commission snapshot, and the commission bases of redeemed lines that
// the checkout and the preview share.

#include "core/utils/money.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
struct CustomerPackage;
struct TicketService;
struct Voucher;
} // namespace glimmerpad::db

namespace glimmerpad::network {

struct CommissionServiceRow {
    std::optional<std::int64_t> customerPackageId;
    Money price;
    std::optional<std::int64_t> serviceId;
    std::optional<std::int64_t> staffId;
    std::optional<std::int64_t> ticketLineId;
    std::optional<std::int64_t> voucherId;
};

struct CommissionProductRow {
    std::vector<std::size_t> entries; // indices of the request's product lines folded into this row
    std::optional<std::int64_t> id;   // the stored line it stands for
    Money price;
    std::int64_t quantity = 0;
    std::optional<std::int64_t> sellerStaffId;
};

struct CommissionPackageLine {
    std::optional<std::int64_t> definitionId;
    Money price;
};

struct CommissionCertificateLine {
    std::optional<Money> flat;
    Money price;
    std::optional<double> rate;
    std::optional<std::string> type;
};

struct CommissionInputs {
    std::vector<CommissionCertificateLine> certificates;
    std::vector<CommissionPackageLine> packages;
    std::vector<std::int64_t> productQuantities; // one per request product line
    std::vector<CommissionProductRow> productRows;
    std::vector<CommissionServiceRow> services;
};

// {"services", "products", "packages"[, "certificates"]}. Store thread only.
nlohmann::ordered_json commissionPreview(db::AppDatabase& db, const CommissionInputs& inputs, Money effectiveDiscount);

// A redeemed package session is worth its recorded base, else the price paid per session (0 for a
// period package or one without sessions).
Money packageRedemptionCommissionBase(const db::CustomerPackage& card);
// A redeemed certificate is worth its recorded base, else its price.
Money voucherRedemptionCommissionBase(const db::Voucher& voucher);
// The base of a stored line paid by a package session or a certificate; none for any other line.
std::optional<Money> redeemedLineCommissionBase(db::AppDatabase& db, const db::TicketService& line);

} // namespace glimmerpad::network
