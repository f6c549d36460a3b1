#pragma once

#include "core/models/json_read.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace glimmerpad::models {

// A package a customer owns, as the local API lists it; only what the sale screens read.
struct CustomerPackageDto {
    std::int64_t id = 0;
    QString name;
    QString type; // "value" for a stored-value card, "period" for one used without a session count
    std::optional<int> remainingSessions; // none: unlimited
    std::optional<int> dailyLimit;
    std::optional<int> weeklyLimit;
    int redeemedToday = 0;
    int redeemedThisWeek = 0;
    QString status;                        // "active" when usable
    std::optional<QDateTime> expiresAt;    // none: never expires
    std::optional<std::int64_t> serviceId; // the one service it covers, when it names one
    std::vector<std::int64_t> categoryIds; // otherwise the categories it covers; empty: any

    static CustomerPackageDto fromJson(JsonView object);
};

// Why one more redemption of a package cannot go into this sale.
enum class PackageBlockReason { none, sessionsCommitted, dailyLimit, weeklyLimit };

// Sessions already staged in the sale, by customer package id.
using StagedSessions = std::map<std::int64_t, int>;

struct RedeemableCard {
    CustomerPackageDto package;
    PackageBlockReason reason = PackageBlockReason::none;
};

PackageBlockReason packageBlockReason(const CustomerPackageDto& package, int staged);

// Active, not expired at `now`, and not a stored-value card.
bool packageUsable(const CustomerPackageDto& package, const QDateTime& now);

// The usable packages, soonest expiry first (never-expiring last), each with its block reason.
std::vector<RedeemableCard> redeemablePackagesForCustomer(const std::vector<CustomerPackageDto>& packages,
                                                          const StagedSessions& staged,
                                                          const QDateTime& now = QDateTime::currentDateTime());

// The usable packages that cover the service and can take one more redemption, soonest expiry first.
std::vector<CustomerPackageDto> eligiblePackagesForService(std::optional<std::int64_t> categoryId,
                                                           const std::vector<CustomerPackageDto>& packages,
                                                           const StagedSessions& staged, std::int64_t serviceId,
                                                           const QDateTime& now = QDateTime::currentDateTime());

// Sessions left across the packages after what the sale stages, never below 0; none when any of
// them is unlimited.
std::optional<int> redeemableSessionsAcross(const std::vector<CustomerPackageDto>& packages,
                                            const StagedSessions& staged);

// A customer's spend summary: the recent visits are what the customer card shows.
struct CustomerVisitDto {
    std::optional<QDateTime> visitDate;
    QStringList serviceNames;
    QStringList staffNames{};
    Money totalAmount{};
    bool isGuestVisit = false;
    std::optional<QString> paidBy{}; // the payer of a guest visit
    static CustomerVisitDto fromJson(JsonView object);
};

struct CustomerSpendSummaryDto {
    std::vector<CustomerVisitDto> recentVisits; // in the order served
    QStringList favoriteServices;               // names, most often had first
    QStringList favoriteStaff;
    static CustomerSpendSummaryDto fromJson(JsonView object);
};

} // namespace glimmerpad::models
