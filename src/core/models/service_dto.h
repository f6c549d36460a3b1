#pragma once

#include "core/models/extra_times.h"
#include "core/models/json_read.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::models {

// A service of the catalogue as GET /api/services lists it: what the catalogue screens and the
// ticket's pickers read of it.
struct ServiceDto {
    std::int64_t id = 0;
    QString name;
    std::optional<QString> nameAlt;
    Money price;
    std::int64_t categoryId = 0;
    std::optional<QString> categoryName;
    std::int64_t estimatedMinutes = 0;
    bool isActive = true;
    QString priceType = QStringLiteral("fixed"); // "fixed" or "open"
    bool addOnAutoPrompt = false;
    double defaultCommissionRate = 0; // a fraction: 0.4 is 40 %
    QString commissionType = QStringLiteral("percent"); // "percent" when none is sent, "flat", "tens"
    std::optional<Money> commissionFlat;
    std::vector<ExtraTimeSegment> extraTimes;

    static ServiceDto fromJson(const Json& object);
};

// The services of a GET /api/services reply, in the primary's order. Throws JsonDecodeError for
// anything but a list of service records.
std::vector<ServiceDto> decodeServiceList(const std::string& body);

} // namespace glimmerpad::models
