/*
 * Checks a definition in one pass and stops at the first broken rule: the name and price come
 * first, then the fields the trimmed type calls for, then the limits that hold for every type.
 */
#include "core/packages/package_definition_rules.h"

#include "core/sales/package_rules.h"

#include <QString>

namespace glimmerpad::network {

namespace {

std::string trimmedDefinitionText(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

bool atLeastOne(const std::optional<std::int64_t>& value) {
    return value && *value >= 1;
}

} // namespace

std::string packageDefinitionType(const PackageDefinitionInput& input) {
    // Absent and blank differ here: no type becomes sessions, while a type of spaces trims to an
    // empty string, which isValidPackageDefinition turns down as unknown.
    return input.type ? trimmedDefinitionText(*input.type) : std::string("sessions");
}

bool isValidPackageDefinition(const PackageDefinitionInput& input, bool certificate) {
    if (!input.name || trimmedDefinitionText(*input.name).empty())
        return false;
    if (!input.price || input.price->cents() <= 0)
        return false;
    const std::string type = packageDefinitionType(input);
    if (type == "sessions") {
        if (!atLeastOne(input.totalSessions))
            return false;
    } else if (type == "value") {
        // The price may equal the face value: 100.00 for a value of 100.00 passes, 100.01 does
        // not.
        if (!input.faceValue || input.faceValue->cents() <= 0 || *input.price > *input.faceValue)
            return false;
    } else if (type == "period") {
        if (!input.redemptionBase || input.redemptionBase->cents() <= 0 || !atLeastOne(input.validDays))
            return false;
        if ((input.dailyLimit && *input.dailyLimit < 1) || (input.weeklyLimit && *input.weeklyLimit < 1))
            return false;
    } else {
        return false;
    }
    if (input.serviceId && !input.categoryIds.empty())
        return false;
    if (certificate && !hasCertificateShape(input.serviceId, input.totalSessions, type))
        return false;
    return true;
}

} // namespace glimmerpad::network
