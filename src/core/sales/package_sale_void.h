#pragma once

// Whether the customer packages a ticket sold may be voided with it (nobody used them, and the sale's
// business session is still open), and how much of the ticket's package money a void may give back.
// Read-only; runs inside the caller's transaction or read.

#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/tickets_table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

struct PackageSaleVoid {
    std::vector<db::CustomerPackage> packages; // the packages the ticket sold, as read
    std::optional<std::string> error;          // "package_used", "package_void_late" or none
    std::int64_t refundableCents = 0;          // 0 whenever there is an error

    bool sold() const { return !packages.empty(); }
    // The ticket JSON's "packageSaleVoid": the error, "ok", or none when nothing was sold.
    std::optional<std::string> dtoState() const;

    static const PackageSaleVoid& empty();
};

PackageSaleVoid assessPackageSaleVoid(db::AppDatabase& db, const db::Ticket& ticket);

} // namespace glimmerpad::network
