#pragma once

// The month view's rows: the weekday strip (muted on the weekdays the store's weekly hours close),
// and the month's days Sunday first in whole weeks (empty cells before the 1st and after the last
// day), each day with today, closed, its first three appointments as chips and the count of the
// rest. The screen hands it what it shows; taps go back to the screen through the callbacks.

#include "core/booking/store_hours.h"
#include "features/appointment/data/appt_item.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace glimmerpad::appointment {

class ApptMonthViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDate month READ month NOTIFY changed)
    // {label ("Sun"), closed}, Sunday first.
    Q_PROPERTY(QVariantList weekdays READ weekdays NOTIFY changed)
    // {empty} or {date, dayNumber, today, closed, chips: [{index, time, name, status, partySize,
    // reschedule}], hidden}; a multiple of seven.
    Q_PROPERTY(QVariantList cells READ cells NOTIFY changed)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY changed)
    Q_PROPERTY(bool use24h READ use24h NOTIFY changed)

public:
    using Open = std::function<void(const ApptItemPtr&)>;
    using JumpToDay = std::function<void(const QDate&)>;

    explicit ApptMonthViewModel(QObject* parent = nullptr);

    void setOnOpen(Open open) { onOpen_ = std::move(open); }
    void setOnJumpToDay(JumpToDay jump) { onJumpToDay_ = std::move(jump); }
    // The month of `monthDate`, the screen's filtered appointments, the store's hours, the clock's
    // today and the 24-hour setting.
    void show(const QDate& monthDate, std::vector<ApptItemPtr> items, booking::StoreHours hours, const QDate& today,
              bool use24h);

    QDate month() const { return month_; }
    QVariantList weekdays() const { return weekdays_; }
    QVariantList cells() const { return cells_; }
    int rowCount() const { return int(cells_.size()) / 7; }
    bool use24h() const { return use24h_; }

    // Every appointment of a cell's day, for its list: {index, time, name, status, partySize, reschedule}.
    Q_INVOKABLE QVariantList dayList(int cell) const;
    Q_INVOKABLE void open(int cell, int index);
    Q_INVOKABLE void jumpToDay(int cell);

signals:
    void changed();

private:
    QDate month_;
    bool use24h_ = false;
    std::vector<std::vector<ApptItemPtr>> itemsByCell_;
    std::vector<QDate> dates_;
    QVariantList weekdays_;
    QVariantList cells_;
    Open onOpen_;
    JumpToDay onJumpToDay_;
};

} // namespace glimmerpad::appointment
