#pragma once

// The small rules the report sections share: how a key figure moved against its comparison period,
// the compact money text of the key-figure tiles and the report money text.

#include "core/models/report_types.h"

#include <QString>
#include <QVariantList>

#include <vector>

namespace glimmerpad::reporting {

enum class DeltaKind { up, down, flat, unavailable };

struct DeltaResult {
    DeltaKind kind = DeltaKind::unavailable;
    double ratio = 0; // the size of the change as a fraction of the comparison value, never negative
    bool operator==(const DeltaResult&) const = default;
};

// Nothing to compare against (a comparison of 0) is unavailable; equal figures are flat; otherwise
// the sign of (current - previous) / previous decides, with no dead band.
DeltaResult classifyDelta(double current, double previous);

// "▲ 12.3%", "▼ 50.0%", or "—" for flat and unavailable.
QString deltaText(const DeltaResult& delta);
// "up", "down", "flat" or "unavailable", as the QML tiles read it.
QString deltaKindName(DeltaKind kind);

// $1.23M, $12.3M, $12.3K, $1,235, -$1,500: the thresholds apply to the unrounded value.
QString formatKpiCurrency(double value);

// $1,234.50 and -$12.00, whatever the language.
QString formatReportMoney(double dollars);
// A minus before the money text of a negative amount, the money text otherwise.
QString signedReportMoney(double dollars);

// The rows ResourceTable shows, in the given order: name, type as stored, capacity, booked minutes,
// bookings, the utilisation as "37.5%" and its pill's fill (0.6 of the share, the share held to 0..1).
QVariantList resourceTableRows(const std::vector<reports::ResourceUtilizationRow>& rows);

} // namespace glimmerpad::reporting
