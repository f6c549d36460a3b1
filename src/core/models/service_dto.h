#pragma once

#include "core/models/extra_times.h"
#include "core/models/json_read.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::models {

// A service of the catalogue as GET /api/services lists it: what the catalogue screens, the desk's
// pickers and the booking screens read of it. "id", "name", "price" and "categoryId" are required;
// every other member may be missing or null and then reads as its default. A member of the wrong
// kind fails the read (JsonDecodeError), optional ones too.
struct ServiceDto {
    std::int64_t id = 0;
    QString name;
    std::optional<QString> nameAlt;
    Money price;                     // the amount entered at sale time for an open-priced service
    std::int64_t categoryId = 0;
    std::optional<QString> categoryName;
    std::optional<QString> categoryNameAlt;
    std::int64_t estimatedMinutes = 45; // the base duration
    // A second duration the primary keeps; its base duration only when estimatedMinutes is below 1.
    // Never sent by the device.
    std::int64_t durationMinutes = 0;
    double defaultCommissionRate = 0.4; // a fraction: 0.4 is 40 %
    QString commissionType = QStringLiteral("percent"); // "percent", "flat", "tens"
    std::optional<Money> commissionFlat;
    bool isActive = true; // only an explicit false hides a service
    std::int64_t sortOrder = 0;
    std::vector<ExtraTimeSegment> extraTimes;
    QString priceType = QStringLiteral("fixed"); // "fixed" or "open"
    bool bookingDepositRequired = false;          // online bookings of it take a deposit
    std::optional<QString> bookingDepositMode;    // "percent" or "fixed"
    // A whole percent (1 to 100) in percent mode, cents in fixed mode; any number truncated.
    std::optional<std::int64_t> bookingDepositValue;
    bool addOnAutoPrompt = false; // selling it offers its add-ons at once

    static ServiceDto fromJson(JsonView object);
};

// One extra-time segment as JSON: {"kind", "durationMinutes"}. The kind is one of the wire names,
// compared exactly; any other fails the read.
ExtraTimeSegment extraTimeSegmentFromJson(JsonView object);
Json extraTimeSegmentJson(const ExtraTimeSegment& segment);

// The services of a GET /api/services reply, in the primary's order. Throws JsonDecodeError for
// anything but a list of service records.
std::vector<ServiceDto> decodeServiceList(const std::string& body);

} // namespace glimmerpad::models
