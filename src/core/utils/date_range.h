#pragma once

#include <QDateTime>
#include <QString>

namespace glimmerpad::utils::date_range {

// A from-to range of the reports and time screens; weeks run Sunday to Saturday. The factories hold dates
// at local midnight; the plain constructor keeps the instants as given.
class DateRange {
public:
    DateRange(QDateTime from, QDateTime to) : from_(std::move(from)), to_(std::move(to)) {}

    const QDateTime& from() const { return from_; }
    const QDateTime& to() const { return to_; }

    QString fromIso() const;
    QString toIso() const;
    QString key() const;   // fromIso|toIso: one cached result per range
    QString label() const; // MM/dd/yyyy – MM/dd/yyyy

    static DateRange today(const QDateTime& now = QDateTime::currentDateTime());
    static DateRange thisWeek(const QDateTime& now = QDateTime::currentDateTime());
    static DateRange thisMonth(const QDateTime& now = QDateTime::currentDateTime());
    static DateRange custom(const QDateTime& a, const QDateTime& b);

    bool operator==(const DateRange&) const = default;

private:
    QDateTime from_;
    QDateTime to_;
};

// The range of as many calendar days that ends the day before `from`.
DateRange previousPeriod(const DateRange& range);

} // namespace glimmerpad::utils::date_range
