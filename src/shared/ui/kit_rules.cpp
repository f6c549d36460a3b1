/*
 * Answers small questions for the shared controls, such as which deposit statuses get a badge and
 * which month the date range picker opens on, through static functions that need no instance.
 */
#include "shared/ui/kit_rules.h"

#include "core/utils/money_format.h"

#include <QDateTime>
#include <QSet>

namespace glimmerpad {

bool KitRules::depositStatusBadgeShows(const QString& status) {
    // Built on the first call and kept. An empty or unlisted status gets no badge.
    static const QSet<QString> shown = {
        QStringLiteral("held"), QStringLiteral("captured"), QStringLiteral("capture_failed"), QStringLiteral("voided"),
        QStringLiteral("refunding"), QStringLiteral("refunded"), QStringLiteral("refund_failed"), QStringLiteral("retained"),
        QStringLiteral("credited"), QStringLiteral("refunded_externally"),
    };
    return shown.contains(status);
}

QColor KitRules::productPickerAccent(bool dark) { return dark ? QColor(0xC9A96E) : QColor(0x7066E0); }

QColor KitRules::productPickerName(bool dark) { return dark ? QColor(0xF0EAE0) : QColor(0x111111); }

QString KitRules::moneyFieldPrefix() {
    return utils::moneyFieldPrefix();
}

KitRules::DateRangePickerStart KitRules::dateRangePickerStart(
    const QDate& today, const QDate& firstSelectable, const std::optional<std::pair<QDateTime, QDateTime>>& initial) {
    DateRangePickerStart s;
    if (initial) {
        s.start = initial->first.date();
        s.end = initial->second.date();
        s.leftMonth = QDate(s.start->year(), s.start->month(), 1);
        return s;
    }
    const QDate thisMonth(today.year(), today.month(), 1);
    // For 15 January 2025 this gives December 2024; a first selectable date of 10 January 2025
    // then moves it up to January. Comparing the first days of months keeps the day itself out of
    // the decision.
    s.leftMonth = thisMonth.addMonths(-1);
    if (firstSelectable.isValid()) {
        const QDate firstMonth(firstSelectable.year(), firstSelectable.month(), 1);
        if (firstMonth > s.leftMonth)
            s.leftMonth = firstMonth;
    }
    return s;
}

} // namespace glimmerpad
