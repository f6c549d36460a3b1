#pragma once

// The store's prepaid definitions as every device reads and writes them over the primary's
// /api/service-packages routes: service packages (sessions, stored value, period pass) and gift
// certificates, which are packages of one session bound to one service and kept in the same table.
// No state, no cache and no handling of failures: every failure of the API client reaches the
// caller as it came.

#include "core/models/json_read.h"
#include "core/utils/money.h"
#include "features/settings/data/catalogue_repositories.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace glimmerpad::settings {

// One definition as the primary serves it; amounts in whole cents.
struct ServicePackageDto {
    std::int64_t id = 0;
    QString name;
    std::optional<QString> nameAlt;
    QString type = QStringLiteral("sessions"); // "sessions", "value" or "period"
    Money price;
    std::optional<std::int64_t> serviceId;
    std::vector<std::int64_t> categoryIds;
    std::optional<std::int64_t> totalSessions;
    std::optional<std::int64_t> validDays;
    std::optional<Money> redemptionBase;
    std::optional<double> saleCommissionRate; // a fraction: 0.05 for 5 %
    QString saleCommissionType = QStringLiteral("percent");
    std::optional<Money> saleCommissionFlat;
    bool isActive = true;
    std::int64_t sortOrder = 0;
    std::optional<Money> faceValue;
    bool allowProducts = false;
    std::optional<std::int64_t> dailyLimit;
    std::optional<std::int64_t> weeklyLimit;
    bool isCertificate = false;

    // Throws models::JsonDecodeError for a missing id, name or price and for any member of the
    // wrong type; absent or null optional members read as their defaults.
    static ServicePackageDto fromJson(models::JsonView json);
    // Every member, absent values as null, categoryIds as an array.
    models::Json toJson() const;
};

class ServicePackageAdminRepository {
public:
    explicit ServicePackageAdminRepository(CatalogueClient client) : client_(std::move(client)) {}

    // GET /api/service-packages: packages, or certificates (kind=certificate); inactive ones only
    // when asked. A definition of the other kind in the reply is dropped.
    QCoro::Task<std::vector<ServicePackageDto>> list(bool includeInactive, bool certificates = false);
    // The body as the package form made it; the new definition's id.
    QCoro::Task<std::int64_t> create(models::Json body);
    QCoro::Task<> update(std::int64_t id, models::Json body);
    // PATCH .../activate or .../deactivate, no body.
    QCoro::Task<> setActive(std::int64_t id, bool active);

private:
    CatalogueClient client_;
};

} // namespace glimmerpad::settings
