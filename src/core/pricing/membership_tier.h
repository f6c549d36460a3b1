#pragma once

// Membership tiers: a customer's tier follows from their total spend and gives a discount rate. The
// server never trusts a device's tier rate; it checks it against the customer's spend here.

#include "core/utils/money.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::pricing {

struct MembershipTierRow {
    std::int64_t id = 0;
    std::string name;
    Money minSpend;
    double discountRate = 0; // fraction of 1
    std::string colorHex;
    std::string iconName;

    // {"id", "name", "minSpend", "discountRate", "colorHex", "iconName"}, as customer and ticket replies
    // carry it.
    nlohmann::ordered_json toJson() const;
    // The same members into the object a sink of core/utils/json_sink.h has open.
    template <class W> void writeMembers(W& w) const {
        w.member("id", id);
        w.member("name", name);
        w.member("minSpend", minSpend);
        w.member("discountRate", discountRate);
        w.member("colorHex", colorHex);
        w.member("iconName", iconName);
    }
    bool operator==(const MembershipTierRow&) const = default;
};

// The three tiers a new store starts with: Silver, Gold and VIP.
std::vector<MembershipTierRow> defaultMembershipTierRows();
// The same as JSON objects, for the seeds.
nlohmann::ordered_json defaultMembershipTiers();

// The last tier, in ascending minimum spend, whose minimum the spend reaches; none when none does.
std::optional<MembershipTierRow> resolveMembershipTier(const std::vector<MembershipTierRow>& tiersByMinSpend,
                                                       Money totalSpend);
// The same tier in place, for a reply that names one for each of thousands of customers.
const MembershipTierRow* findMembershipTier(const std::vector<MembershipTierRow>& tiersByMinSpend, Money totalSpend);

// The tier rate the server accepts for a sale: none when none was asked (no tier discount at all); 0 for
// a sale without a customer; otherwise the customer's tier rate (0 without a tier), lowered to the rate
// asked when that is smaller, never below 0. A device may ask for less than the tier gives, never more.
std::optional<double> verifiedTierDiscountRate(const std::vector<MembershipTierRow>& tiersByMinSpend,
                                               std::optional<double> rateAsked,
                                               std::optional<Money> customerTotalSpend);

} // namespace glimmerpad::pricing
