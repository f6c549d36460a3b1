#pragma once

#include <QString>

#include <optional>

namespace glimmerpad::utils {

// The commission settings chosen for one line.
struct ResolvedCommission {
    QString type; // "percent", "flat" or "tens"
    double rate = 0;
    double flat = 0; // dollars
    bool operator==(const ResolvedCommission&) const = default;
};

// The service's settings when the mode is "service_rate", the staff member's otherwise.
ResolvedCommission resolveLineCommission(const QString& mode, std::optional<double> serviceFlat,
                                         const std::optional<QString>& serviceType, std::optional<double> staffFlat,
                                         const std::optional<QString>& staffType, double serviceRate,
                                         double staffRate);

// One dollar per whole ten dollars of the base.
double tensCommission(double base);

// The tens commission of a line for one staff member's share, rounded to the cent.
double tensLineCommission(double base, double ratio);

} // namespace glimmerpad::utils
