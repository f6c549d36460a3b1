#pragma once

// What a package or certificate definition must hold before it is stored: the members of a
// definition body, read and typed, and the one rule over them.

#include "core/utils/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {

// A definition body as sent; absent and null members are none.
struct PackageDefinitionInput {
    std::optional<std::string> name;
    std::optional<std::string> nameAlt;
    std::optional<std::string> type; // "sessions" when none
    std::optional<Money> price;
    std::optional<std::int64_t> serviceId;
    std::vector<std::int64_t> categoryIds;
    std::optional<bool> allowProducts;
    std::optional<std::int64_t> totalSessions;
    std::optional<Money> faceValue;
    std::optional<std::int64_t> dailyLimit;
    std::optional<std::int64_t> weeklyLimit;
    std::optional<std::int64_t> validDays;
    std::optional<Money> redemptionBase;
    std::optional<double> saleCommissionRate;
    std::optional<std::string> saleCommissionType;
    std::optional<Money> saleCommissionFlat;
    std::optional<bool> isActive;
    std::optional<std::int64_t> sortOrder;
    std::optional<bool> isCertificate;
};

// The type as stored: trimmed, "sessions" when none was sent.
std::string packageDefinitionType(const PackageDefinitionInput& input);

// Whether the definition may be stored: a name, a price above zero, what its type needs (sessions: at
// least one; value: a face value above zero and a price not above it, to the cent; period: a
// redemption base above zero, at least one valid day, and any daily or weekly limit at least one),
// bound to one service or to categories but never both, and one session of one service when it is a
// certificate.
bool isValidPackageDefinition(const PackageDefinitionInput& input, bool certificate);

} // namespace glimmerpad::network
