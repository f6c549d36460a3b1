#pragma once

#include <QDate>
#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace glimmerpad {

// Small rules of the shared controls that screens and tests ask directly.
class KitRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Whether an online deposit status gets a badge (exact, lower-case statuses only).
    Q_INVOKABLE static bool depositStatusBadgeShows(const QString& status);
    // The prefix of money entry fields: the currency symbol and a space.
    Q_INVOKABLE static QString moneyFieldPrefix();
    // The product picker row's colours follow the look it is given, not the theme around it: gold
    // and near-white for the dark look, violet and near-black for the light one.
    Q_INVOKABLE static QColor productPickerAccent(bool dark);
    Q_INVOKABLE static QColor productPickerName(bool dark);

    // Where the date range picker opens: with an initial range its dates are selected and the
    // left month is the start's; without one nothing is selected and the left month is the one
    // before today's, but never earlier than the first selectable date's month.
    struct DateRangePickerStart {
        QDate leftMonth;  // the first day of the month shown on the left
        std::optional<QDate> start;
        std::optional<QDate> end;
    };
    static DateRangePickerStart dateRangePickerStart(const QDate& today, const QDate& firstSelectable,
                                                     const std::optional<std::pair<QDateTime, QDateTime>>& initial);

    using QObject::QObject;
};

} // namespace glimmerpad
