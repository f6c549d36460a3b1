#pragma once

// What the package routes share: the JSON of a package and of a ledger row, and the one place where
// their refusals become answers.

#include "core/database/tables/customer_package_transactions_table.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/network/http/server_errors.h"
#include "core/reversals/card_reversal_holds.h"
#include "core/reversals/refund_conflict.h"
#include "core/utils/money.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace glimmerpad::network {

// A value or JSON null.
inline nlohmann::ordered_json packageJsonOf(const std::optional<std::int64_t>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}
inline nlohmann::ordered_json packageJsonOf(const std::optional<Money>& v) {
    return v ? nlohmann::ordered_json(v->dollars()) : nlohmann::ordered_json(nullptr);
}
inline nlohmann::ordered_json packageJsonOf(const std::optional<std::string>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

// The 21 members of a package, its sale tax among them.
nlohmann::ordered_json customerPackageJson(const db::CustomerPackage& package, Money saleTax);
// The 15 members of a ledger row.
nlohmann::ordered_json packageLedgerJson(const db::CustomerPackageTransaction& row);

// A conflict (409) carries the fixed text some codes have; anything else is {"error": code}.
HttpResponse packageRefusal(int status, const std::string& code);

// guarded(), with the reversal refusals: a conflict by its code and text, another device's card
// reversal hold with the hold.
template <class F>
HttpResponse packageGuarded(HttpRequest& request, F&& body) {
    return guarded(request, [&]() -> HttpResponse {
        try {
            return body();
        } catch (const RefundConflictException& e) {
            return refundConflictResponse(e.code());
        } catch (const CardReversalInProgressException& e) {
            return e.toResponse();
        }
    });
}

} // namespace glimmerpad::network

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// One audit row of a package write, stamped with the device of the request.
struct PackageAudit {
    std::string action;
    std::int64_t packageId = 0;
    std::optional<std::int64_t> actor;
    nlohmann::ordered_json before;
    nlohmann::ordered_json after;
    std::optional<std::string> reason;
    db::DateTime at;
    std::string deviceId;
};
void writePackageAudit(db::AppDatabase& db, const PackageAudit& audit);

// The reason of a body, trimmed; none when absent, null or only blanks.
std::optional<std::string> trimmedReason(const class JsonBody& body);

} // namespace glimmerpad::network
