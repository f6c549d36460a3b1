/*
 * Turns report rows and figures into the order and text that the staff, operations and customer
 * sections show. Each sort takes its rows by value, orders that copy and returns it, so a caller
 * that wants to keep its own order loses nothing. The remaining functions are plain rules without
 * state and can be called in any order. Staff rows are ranked through the same two total functions
 * that callers can use for display, so order and figure agree.
 */
#include "features/reporting/presentation/report_section_rules.h"

#include <algorithm>
#include <cmath>

namespace glimmerpad::reporting {

Money staffTotalSales(const reports::StaffEarningsRow& r) { return r.revenue + r.productRevenue + r.packageRevenue; }

Money staffTotalCommission(const reports::StaffEarningsRow& r) {
    return r.commission + r.productCommission + r.packageCommission;
}

std::vector<reports::StaffEarningsRow> sortStaffEarningsRows(std::vector<reports::StaffEarningsRow> rows,
                                                             const QString& key) {
    const auto measure = [&key](const reports::StaffEarningsRow& r) {
        if (key == u"sales")
            return staffTotalSales(r);
        if (key == u"commission")
            return staffTotalCommission(r);
        return r.total;
    };
    // The chosen amount decides first, then the name, then the id. With key "sales", revenue 100
    // plus products 20 ranks above revenue 110 alone, since 120 is more than 110.
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        const Money ma = measure(a);
        const Money mb = measure(b);
        if (ma != mb)
            return ma > mb;
        if (a.staffName != b.staffName)
            return QString::fromStdString(a.staffName) < QString::fromStdString(b.staffName); // code units, no collation
        return a.staffId < b.staffId;
    });
    return rows;
}

std::vector<reports::AttendanceRow> sortAttendanceRows(std::vector<reports::AttendanceRow> rows, const QString& key) {
    if (key == u"name")
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return QString::fromStdString(a.staffName) < QString::fromStdString(b.staffName);
        });
    else
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a.totalMinutes > b.totalMinutes; });
    return rows;
}

QString formatWorkedHours(AppLanguage language, std::int64_t minutes) {
    const QString h = QString::number(minutes / 60);
    const QString m = QString::number(minutes % 60);
    return tr3(language, h + QStringLiteral("h ") + m + u'm', h + QStringLiteral(" 時 ") + m + QStringLiteral(" 分"),
               h + QStringLiteral(" 时 ") + m + QStringLiteral(" 分"));
}

QString staffShareSuffix(double ratio) {
    // The negated comparison also sends a NaN ratio to the empty text, so it never reaches
    // llround. A ratio of 0.5 passes and becomes 50%.
    if (!(ratio < 0.9995))
        return {};
    return QStringLiteral("  \u00D7") + QString::number(std::llround(ratio * 100.0)) + u'%';
}

QString reportInitial(const QString& name) {
    const QString trimmed = name.trimmed();
    // Reading the first code unit below needs at least one, so a blank name has to leave here.
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // A character outside the basic plane is two code units.
    const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(length).toUpper();
}

QString salesRowMarker(bool inclAdjustments, std::int64_t quantity) {
    // A negative quantity gets no marker even with adjustments on; with them on, 0 gives "orphan"
    // and 3 gives "adjusted".
    if (!inclAdjustments || quantity < 0)
        return {};
    return quantity == 0 ? QStringLiteral("orphan") : QStringLiteral("adjusted");
}

std::vector<reports::CustomerTopRow> sortCustomerRows(std::vector<reports::CustomerTopRow> rows, const QString& column,
                                                      bool ascending) {
    if (column == u"spend") {
        std::stable_sort(rows.begin(), rows.end(), [ascending](const reports::CustomerTopRow& a, const reports::CustomerTopRow& b) {
            return ascending ? a.spend < b.spend : a.spend > b.spend;
        });
    } else if (column == u"lastVisit") {
        std::stable_sort(rows.begin(), rows.end(), [ascending](const reports::CustomerTopRow& a, const reports::CustomerTopRow& b) {
            // The direction plays no part here: a row with a visit goes before one without. Two
            // rows without a visit compare false both ways, so the stable sort leaves them in the
            // order received.
            if (!a.lastVisitAt || !b.lastVisitAt)
                return a.lastVisitAt.has_value() && !b.lastVisitAt.has_value();
            return ascending ? *a.lastVisitAt < *b.lastVisitAt : *a.lastVisitAt > *b.lastVisitAt;
        });
    }
    return rows;
}

} // namespace glimmerpad::reporting
