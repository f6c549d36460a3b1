#pragma once

// The week view's rows: seven day columns from the week's Sunday, the grid's first and last minute
// (the earliest opening and latest closing of the week an hour wider, widened to every appointment
// and its shortest block), the closed-hours bands of each day, each day's blocks laid out in lanes
// with their overflow, and where the current-time line runs when the week holds today. The screen
// hands it what it shows; taps go back to the screen through the callbacks.

#include "core/booking/store_hours.h"
#include "features/appointment/data/appt_item.h"
#include "features/appointment/data/calendar_layout.h"
#include "features/appointment/presentation/appt_day_view_model.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <utility>
#include <vector>

namespace glimmerpad::appointment {

// The first and last minute of day of a week grid over the days and the appointments it is given.
std::pair<int, int> apptWeekGridSpan(const std::vector<QDate>& days, const std::vector<ApptItemPtr>& items,
                                     const booking::StoreHours& hours);

class ApptWeekViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDate weekStart READ weekStart NOTIFY changed)
    // {date, weekday ("Sun"), dayNumber, today, closedTop (the top band's height), closedBottom (the
    // bottom band's top; the grid height without one)}, Sunday first.
    Q_PROPERTY(QVariantList days READ days NOTIFY changed)
    // Seven rows, one per day, updated in place: {blocks (an ApptRowsModel of {appointmentId, top,
    // blockHeight, leftFraction, widthFraction, people, services, timeText, status, conflict,
    // processingFraction, series, multiStaff, partySize, hasAlert, vip, depositStatus,
    // pendingReschedule, highlighted}), overflow: [{top, count}], hidden: [{appointmentId, time, name,
    // status, partySize, reschedule}], closedTop, closedBottom}. A new week or a refresh changes only
    // the rows that differ, so an unchanged block keeps its card.
    Q_PROPERTY(glimmerpad::appointment::ApptRowsModel* columns READ columns CONSTANT)
    Q_PROPERTY(int firstMinute READ firstMinute NOTIFY changed)
    Q_PROPERTY(int lastMinute READ lastMinute NOTIFY changed)
    Q_PROPERTY(double gridHeight READ gridHeight NOTIFY changed)
    // The current-time line's y in the grid, or -1 when the week does not hold today.
    Q_PROPERTY(double nowY READ nowY NOTIFY changed)
    Q_PROPERTY(QString nowText READ nowText NOTIFY changed)
    // {y, text, hour}: one label per slot on the time axis.
    Q_PROPERTY(QVariantList axisLabels READ axisLabels NOTIFY changed)
    Q_PROPERTY(int slotMinutes READ slotMinutes NOTIFY changed)
    Q_PROPERTY(bool use24h READ use24h NOTIFY changed)
    // Set when another week is shown; cleared once the grid has scrolled to the current time.
    Q_PROPERTY(bool scrollToNowPending READ scrollToNowPending NOTIFY changed)

public:
    using Open = std::function<void(const ApptItemPtr&)>;
    using JumpToDay = std::function<void(const QDate&)>;

    explicit ApptWeekViewModel(QObject* parent = nullptr);

    void setOnOpen(Open open) { onOpen_ = std::move(open); }
    void setOnJumpToDay(JumpToDay jump) { onJumpToDay_ = std::move(jump); }
    // The week from `weekStart`, the screen's filtered appointments, the store's hours (an empty,
    // unconfigured value while they load), the clock, and the store's slot and clock settings.
    void show(const QDate& weekStart, std::vector<ApptItemPtr> items, booking::StoreHours hours, const QDateTime& now,
              int slotMinutes, bool use24h);

    QDate weekStart() const { return weekStart_; }
    QVariantList days() const { return days_; }
    ApptRowsModel* columns() const { return columns_; }
    // The day's blocks as drawn.
    const ApptRowsModel& blocksOf(int day) const { return *blockModels_.at(std::size_t(day)); }
    int firstMinute() const { return first_; }
    int lastMinute() const { return last_; }
    double gridHeight() const { return (last_ - first_) * kCalendarPixelsPerMinute; }
    double nowY() const { return nowY_; }
    QString nowText() const { return nowText_; }
    QVariantList axisLabels() const { return axis_; }
    int slotMinutes() const { return slot_; }
    bool use24h() const { return use24h_; }
    bool scrollToNowPending() const { return scrollPending_ && nowY_ >= 0; }

    // The day's layout as it is drawn.
    const DayColumnLayout& layoutOf(int day) const { return layouts_.at(std::size_t(day)); }

    Q_INVOKABLE void openBlock(int day, int block);
    Q_INVOKABLE void openHidden(int day, int index);
    Q_INVOKABLE void jumpToDay(int day);
    Q_INVOKABLE void scrolledToNow();

signals:
    void changed();

private:
    QDate weekStart_;
    std::vector<DayColumnLayout> layouts_;
    QVariantList days_;
    ApptRowsModel* columns_;
    std::vector<ApptRowsModel*> blockModels_;
    QVariantList axis_;
    int first_ = 480;
    int last_ = 1320;
    double nowY_ = -1;
    QString nowText_;
    int slot_ = 30;
    bool use24h_ = false;
    bool scrollPending_ = true;
    Open onOpen_;
    JumpToDay onJumpToDay_;
};

} // namespace glimmerpad::appointment
