#pragma once

// The store's own reference lists as the primary serves them: its payment methods for money taken
// outside the point of sale, and its appointment cancel and ticket void reasons.

#include "core/models/json_read.h"

#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

namespace glimmerpad::models {

// One payment method: every member is required with its type, else the read fails.
struct PaymentTypeDto {
    std::int64_t id = 0;
    QString name;
    std::int64_t sortOrder = 0;
    bool isActive = true;

    static PaymentTypeDto fromJson(JsonView object);
    bool operator==(const PaymentTypeDto&) const = default;
};

// One cancel or void reason: id and name required; a sort order, when present, must be an integer.
struct ReasonTypeDto {
    std::int64_t id = 0;
    QString name;

    static ReasonTypeDto fromJson(JsonView object);
    bool operator==(const ReasonTypeDto&) const = default;
};

// A reply body: an empty body is an empty list; anything but a list of valid objects fails.
std::vector<PaymentTypeDto> decodePaymentTypes(std::string_view body);
std::vector<ReasonTypeDto> decodeReasonTypes(std::string_view body);

// The names of the methods that are on, in list order: what the checkout offers.
QStringList activePaymentTypeNames(const std::vector<PaymentTypeDto>& types);

} // namespace glimmerpad::models
