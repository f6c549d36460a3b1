#pragma once

#include <QString>

#include <optional>
#include <string_view>

namespace glimmerpad::utils {

// The commission settings chosen for one line.
struct ResolvedCommission {
    QString type; // "percent", "flat" or "tens"
    double rate = 0;
    double flat = 0; // dollars
    bool operator==(const ResolvedCommission&) const = default;
};

// The rule of both forms below, on any text that compares with a C string.
template <class Text> bool commissionUsesService(const Text& mode) {
    return mode == "service_rate";
}
// The chosen side's type when it is "flat" or "tens", "percent" otherwise.
template <class Text> const char* commissionTypeOf(const std::optional<Text>& type) {
    if (type && *type == "flat")
        return "flat";
    if (type && *type == "tens")
        return "tens";
    return "percent";
}

// The service's settings when the mode is "service_rate", the staff member's otherwise.
ResolvedCommission resolveLineCommission(const QString& mode, std::optional<double> serviceFlat,
                                         const std::optional<QString>& serviceType, std::optional<double> staffFlat,
                                         const std::optional<QString>& staffType, double serviceRate,
                                         double staffRate);

// The same on the texts as the store keeps them, for replies that write thousands of lines: no
// text is converted to Qt's and back for each.
struct StoredCommission {
    const char* type; // "percent", "flat" or "tens"
    double rate = 0;
    double flat = 0;
};
StoredCommission resolveStoredLineCommission(std::string_view mode, std::optional<double> serviceFlat,
                                             std::optional<std::string_view> serviceType,
                                             std::optional<double> staffFlat, std::optional<std::string_view> staffType,
                                             double serviceRate, double staffRate);

// One dollar per whole ten dollars of the base.
double tensCommission(double base);

// The tens commission of a line for one staff member's share, rounded to the cent.
double tensLineCommission(double base, double ratio);

} // namespace glimmerpad::utils
