/*
 * Picks the tier a customer's spend has reached and bounds a requested discount rate by it.
 * findMembershipTier does the scan, resolveMembershipTier copies what it finds, and
 * verifiedTierDiscountRate works on that copy. The default rows feed both the typed list and its
 * JSON form, so the two stay in step.
 */
#include "core/pricing/membership_tier.h"

#include "core/utils/json_sink.h"

#include <algorithm>

namespace glimmerpad::pricing {

nlohmann::ordered_json MembershipTierRow::toJson() const {
    utils::JsonDomSink w;
    w.beginObject(6);
    writeMembers(w);
    w.endObject();
    return w.take();
}

std::vector<MembershipTierRow> defaultMembershipTierRows() {
    return {
        {1, "Silver", Money::fromCents(20000), 0.05, "#A8B2C0", "star_outline"},
        {2, "Gold", Money::fromCents(50000), 0.1, "#C9A96E", "star_half"},
        {3, "VIP", Money::fromCents(120000), 0.15, "#B06060", "star"},
    };
}

nlohmann::ordered_json defaultMembershipTiers() {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& tier : defaultMembershipTierRows()) {
        out.push_back(tier.toJson());
    }
    return out;
}

std::optional<MembershipTierRow> resolveMembershipTier(const std::vector<MembershipTierRow>& tiersByMinSpend,
                                                       Money totalSpend) {
    const MembershipTierRow* found = findMembershipTier(tiersByMinSpend, totalSpend);
    return found ? std::optional(*found) : std::nullopt;
}

const MembershipTierRow* findMembershipTier(const std::vector<MembershipTierRow>& tiersByMinSpend, Money totalSpend) {
    const MembershipTierRow* found = nullptr;
    // A later match overwrites an earlier one, so the rows must ascend by minSpend: with the
    // default rows a spend of 600.00 passes Silver and ends on Gold. The returned pointer refers
    // into the caller's vector and is valid no longer than its elements.
    for (const auto& tier : tiersByMinSpend) {
        if (tier.minSpend <= totalSpend) {
            found = &tier;
        }
    }
    return found;
}

std::optional<double> verifiedTierDiscountRate(const std::vector<MembershipTierRow>& tiersByMinSpend,
                                               std::optional<double> rateAsked,
                                               std::optional<Money> customerTotalSpend) {
    if (!rateAsked) {
        return std::nullopt;
    }
    if (!customerTotalSpend) {
        return 0.0;
    }
    const auto tier = resolveMembershipTier(tiersByMinSpend, *customerTotalSpend);
    const double rate = std::min(tier ? tier->discountRate : 0.0, *rateAsked);
    // The minimum above lets a negative request through, so it is raised to 0 here.
    return rate < 0 ? 0.0 : rate;
}

} // namespace glimmerpad::pricing
