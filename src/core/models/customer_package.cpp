/*
 * Works out which of a customer's packages can take one more redemption in the current sale, and
 * reads packages and spend summaries from JSON. redeemablePackagesForCustomer drops unusable
 * packages, attaches a block reason to the rest and sorts them by expiry;
 * eligiblePackagesForService then narrows that result to unblocked packages covering one service.
 * Staged sessions are supplied by the caller and only read here, so the answers hold for the
 * staging passed in.
 */
#include "core/models/customer_package.h"

#include <algorithm>

namespace glimmerpad::models {

namespace {

int customerPackageStaged(const StagedSessions& staged, std::int64_t id) {
    // A package with nothing staged has no map entry and counts as 0. The map is const, so
    // operator[], which would insert an entry, is not available.
    const auto it = staged.find(id);
    return it == staged.end() ? 0 : it->second;
}

int customerPackageCount(models::JsonView object, const char* key) {
    return static_cast<int>(json::optWhole(object, key).value_or(0));
}

// Keeps a missing number apart from 0: packageBlockReason skips a limit that is unset, while a
// limit of 0 blocks at once. customerPackageCount can fold the two together because a missing
// redemption count means none.
std::optional<int> customerPackageOptCount(models::JsonView object, const char* key) {
    if (const auto v = json::optWhole(object, key))
        return static_cast<int>(*v);
    return std::nullopt;
}

// Soonest expiry first; packages that never expire keep their order at the end.
void customerPackageSortByExpiry(std::vector<RedeemableCard>& cards) {
    // Two cards without an expiry compare false both ways, so they count as equal, which keeps the
    // ordering valid for the sort. Being stable, it also keeps the incoming order of cards with
    // the same expiry.
    std::stable_sort(cards.begin(), cards.end(), [](const RedeemableCard& a, const RedeemableCard& b) {
        const auto& ea = a.package.expiresAt;
        const auto& eb = b.package.expiresAt;
        if (ea && eb)
            return *ea < *eb;
        return ea.has_value() && !eb.has_value();
    });
}

} // namespace

CustomerPackageDto CustomerPackageDto::fromJson(models::JsonView object) {
    json::requireObject(object, "customer package");
    CustomerPackageDto p;
    p.id = json::integer(object, "id");
    p.name = json::optText(object, "name").value_or(QString());
    p.type = json::optText(object, "type").value_or(QString());
    p.remainingSessions = customerPackageOptCount(object, "remainingSessions");
    p.dailyLimit = customerPackageOptCount(object, "dailyLimit");
    p.weeklyLimit = customerPackageOptCount(object, "weeklyLimit");
    p.redeemedToday = customerPackageCount(object, "redeemedToday");
    p.redeemedThisWeek = customerPackageCount(object, "redeemedThisWeek");
    p.status = json::optText(object, "status").value_or(QString());
    p.expiresAt = json::optDateTime(object, "expiresAt");
    p.serviceId = json::optInteger(object, "serviceId");
    // An absent list stays empty, which eligiblePackagesForService treats as covering any category
    // when no serviceId is set.
    if (const auto ids = json::member(object, "categoryIds")) {
        if (!ids->isList())
            json::fail("categoryIds", "must be a list");
        for (const models::JsonView id : ids->elements()) {
            if (!id.isInteger() || id.isUnsigned())
                json::fail("categoryIds", "must hold integers");
            p.categoryIds.push_back(id.asInt64());
        }
    }
    return p;
}

// Answers whether one more redemption fits, hence >= and not >. With a daily limit of 2, one
// redeemed today and one staged, 1 + 1 >= 2 blocks the next. The first limit hit is reported, so a
// package at both its daily and its session limit gives dailyLimit.
PackageBlockReason packageBlockReason(const CustomerPackageDto& p, int staged) {
    if (p.dailyLimit && staged + p.redeemedToday >= *p.dailyLimit)
        return PackageBlockReason::dailyLimit;
    if (p.weeklyLimit && staged + p.redeemedThisWeek >= *p.weeklyLimit)
        return PackageBlockReason::weeklyLimit;
    // Staged sessions are compared with the remaining count directly: 3 staged of 3 remaining
    // blocks. A package with 0 remaining gives this reason even with nothing staged.
    if (p.remainingSessions && staged >= *p.remainingSessions)
        return PackageBlockReason::sessionsCommitted;
    return PackageBlockReason::none;
}

bool packageUsable(const CustomerPackageDto& p, const QDateTime& now) {
    if (p.type == QLatin1String("value") || p.status != QLatin1String("active"))
        return false;
    // A package whose expiry equals now is already expired, because the comparison is strict.
    return !p.expiresAt || *p.expiresAt > now;
}

std::vector<RedeemableCard> redeemablePackagesForCustomer(const std::vector<CustomerPackageDto>& packages,
                                                          const StagedSessions& staged, const QDateTime& now) {
    std::vector<RedeemableCard> cards;
    for (const auto& p : packages) {
        if (packageUsable(p, now))
            cards.push_back({p, packageBlockReason(p, customerPackageStaged(staged, p.id))});
    }
    customerPackageSortByExpiry(cards);
    return cards;
}

std::vector<CustomerPackageDto> eligiblePackagesForService(std::optional<std::int64_t> categoryId,
                                                           const std::vector<CustomerPackageDto>& packages,
                                                           const StagedSessions& staged, std::int64_t serviceId,
                                                           const QDateTime& now) {
    std::vector<CustomerPackageDto> out;
    for (const auto& card : redeemablePackagesForCustomer(packages, staged, now)) {
        if (card.reason != PackageBlockReason::none)
            continue;
        const auto& p = card.package;
        // A serviceId decides alone and categoryIds are then ignored: a package for service 5 with
        // category 2 does not cover service 9 of category 2. Without one, an empty category list
        // covers everything, and a non-empty list needs a categoryId that appears in it.
        const bool covers =
            p.serviceId ? *p.serviceId == serviceId
                        : (p.categoryIds.empty() || (categoryId && std::find(p.categoryIds.begin(), p.categoryIds.end(),
                                                                             *categoryId) != p.categoryIds.end()));
        if (covers)
            out.push_back(p);
    }
    return out;
}

// Sums every package given, without looking at status, expiry or limits, so the caller chooses
// which ones count. One unlimited package ends the sum with nullopt; an empty list gives 0.
std::optional<int> redeemableSessionsAcross(const std::vector<CustomerPackageDto>& packages,
                                            const StagedSessions& staged) {
    int total = 0;
    for (const auto& p : packages) {
        if (!p.remainingSessions)
            return std::nullopt;
        total += *p.remainingSessions - customerPackageStaged(staged, p.id);
    }
    // The floor applies to the total, not to each package: 2 remaining with 3 staged plus 4
    // remaining with none staged gives -1 + 4 = 3.
    return std::max(total, 0);
}

// Absent name lists and an absent total become empty lists and zero, while visitDate and paidBy
// stay unset so their absence remains visible.
CustomerVisitDto CustomerVisitDto::fromJson(models::JsonView object) {
    CustomerVisitDto v;
    v.visitDate = json::optDateTime(object, "visitDate");
    v.serviceNames = json::optTextList(object, "serviceNames").value_or(QStringList());
    v.staffNames = json::optTextList(object, "staffNames").value_or(QStringList());
    v.totalAmount = json::optMoney(object, "totalAmount").value_or(Money::zero());
    v.isGuestVisit = json::flag(object, "isGuestVisit");
    v.paidBy = json::optText(object, "paidBy");
    return v;
}

CustomerSpendSummaryDto CustomerSpendSummaryDto::fromJson(models::JsonView object) {
    json::requireObject(object, "spend summary");
    CustomerSpendSummaryDto s;
    s.recentVisits = json::list<CustomerVisitDto>(object, "recentVisits");
    s.favoriteServices = json::optTextList(object, "favoriteServices").value_or(QStringList());
    s.favoriteStaff = json::optTextList(object, "favoriteStaff").value_or(QStringList());
    return s;
}

} // namespace glimmerpad::models
