#pragma once

// The staff day view's rows: one column per visible staff member with its head's count, its
// shading (off shift, time off), its laid-out blocks and overflow badges, the grid's first and last
// minute and the column width, the time axis and the current-time line. Columns and their blocks are
// rows of list models that a new day's data updates in place: a refresh that brings the same
// appointments changes no row, so no card is made again. Taps go back to the screen through the
// callbacks; the view keeps only the focus highlight and whether it already scrolled for the day.

#include "core/booking/store_hours.h"
#include "core/utils/timer.h"
#include "features/appointment/data/appointment_queries.h"
#include "features/appointment/data/appt_item.h"
#include "features/appointment/data/calendar_layout.h"
#include "features/appointment/data/calendar_staff.h"
#include "features/staff/data/staff_schedule_records.h"

#include <QAbstractListModel>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace glimmerpad::appointment {

inline constexpr double kDayAxisWidth = 56.0;

// (available − the time axis) shared by up to five columns, else by 5.33 so that the next column
// peeks in; never under 160.
double apptDayColumnWidth(double availableWidth, int columns);
// The grid's first and last minute: the store's hours of the day an hour wider each way (09:00 to
// 21:00 when it has none), widened to every appointment counted at least 25 minutes long.
std::pair<int, int> apptDayGridSpan(const std::optional<booking::DayHours>& hours, const std::vector<ApptItemPtr>& items);
// The minute a tap at `y` in a staff column asks for, snapped to the nearest slot and kept inside
// the grid; none when a block's rows cover `y` (wherever across the column the tap is).
std::optional<int> apptEmptyCellMinute(double y, double height, int firstMinute, int slotMinutes,
                                       const std::vector<ApptBlockGeometry>& blocks);
// Off-shift runs then time-off spans of the day, as {top, height, timeOff (bool), colour} bands.
// A staff column's bands: the minutes off shift (with a schedule) or while the store is closed (by
// configured hours: a closed day is one band), then the member's time off.
// A member clocked in on the day (`clockedInAt`) works from then on, with or without a shift.
QVariantList apptStaffShading(const staff::StaffScheduleBundle* schedule, const booking::StoreHours& hours, const QDate& day,
                              int firstMinute, int lastMinute, const std::optional<QDateTime>& clockedInAt = std::nullopt);
// "no appts", "1 appt", "3 appts" in the active language.
QString apptCountText(int count);

// One list of rows that a new list replaces in place: equal rows stay, changed ones are updated,
// the tail is inserted or removed.
class ApptRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The calendar's rows come from its view-model")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    explicit ApptRowsModel(QList<QByteArray> roles, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void replace(std::vector<QVariantMap> rows);
    const QVariantMap& row(int i) const { return rows_.at(std::size_t(i)); }
    // Rows changed in place and rows inserted or removed since made, for the diagnostics and tests.
    int rowsChanged() const { return changed_; }
    int rowsMade() const { return made_; }

signals:
    void countChanged();

private:
    QList<QByteArray> roles_;
    std::vector<QVariantMap> rows_;
    int changed_ = 0;
    int made_ = 0;
};

// What the day view shows; the screen hands it over whenever something in it changed.
struct ApptDayInputs {
    QDate day;
    std::vector<ApptItemPtr> items; // filtered by status and staff
    std::set<std::int64_t> staffFilter;
    std::vector<StaffColumn> columns;
    std::map<std::int64_t, staff::StaffScheduleBundle> schedules;
    // The staff clocked in now, with their clock-in.
    std::map<std::int64_t, QDateTime> clockedIn;
    booking::StoreHours storeHours;
    std::set<std::int64_t> orphaned;
    int slotMinutes = 30;
    bool use24h = false;
    QDateTime now;
    std::shared_ptr<const ApptFocusRequest> focus;
};

class ApptDayViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The day view's rows come from the appointment screen")
    // {staffId, name, initials, first (the first word of the name), countText, orphaned, shading
    // [{top, height, timeOff, colour}], blocks (ApptRowsModel), overflow [{top, count}], hidden
    // [{appointmentId, time, people, status, partySize}]}.
    Q_PROPERTY(glimmerpad::appointment::ApptRowsModel* columns READ columns CONSTANT)
    Q_PROPERTY(double columnWidth READ columnWidth NOTIFY layoutChanged)
    Q_PROPERTY(int firstMinute READ firstMinute NOTIFY layoutChanged)
    Q_PROPERTY(int lastMinute READ lastMinute NOTIFY layoutChanged)
    Q_PROPERTY(double gridHeight READ gridHeight NOTIFY layoutChanged)
    Q_PROPERTY(double gridWidth READ gridWidth NOTIFY layoutChanged)
    // {y, hour (bool)} per slot line; the axis labels {top, text, hour} held inside the strip.
    Q_PROPERTY(QVariantList gridLines READ gridLines NOTIFY layoutChanged)
    Q_PROPERTY(QVariantList axisLabels READ axisLabels NOTIFY layoutChanged)
    // The current-time line's y in the grid, or -1 when the day is not today.
    Q_PROPERTY(double nowY READ nowY NOTIFY layoutChanged)
    Q_PROPERTY(QString nowText READ nowText NOTIFY layoutChanged)
    Q_PROPERTY(bool noStaff READ noStaff NOTIFY layoutChanged)
    // Set on a new day that is today, until the grid scrolled to the current time.
    Q_PROPERTY(bool scrollToNowPending READ scrollToNowPending NOTIFY layoutChanged)
    Q_PROPERTY(int slotMinutes READ slotMinutes NOTIFY layoutChanged)
    Q_PROPERTY(bool use24h READ use24h NOTIFY layoutChanged)

public:
    using OpenAppointment = std::function<void(const ApptItemPtr&, std::optional<std::int64_t> guestIndex)>;
    using EmptyCell = std::function<void(std::int64_t staffId, const QDateTime& at)>;
    using NewForStaff = std::function<void(std::int64_t staffId)>;

    explicit ApptDayViewModel(utils::TimerFactory timers, QObject* parent = nullptr);
    ~ApptDayViewModel() override;

    void setOnOpen(OpenAppointment open) { onOpen_ = std::move(open); }
    void setOnEmptyCell(EmptyCell tap) { onEmptyCell_ = std::move(tap); }
    void setOnNewForStaff(NewForStaff tap) { onNewForStaff_ = std::move(tap); }
    // Told once a focus request was taken over.
    void setOnFocusShown(std::function<void()> shown) { onFocusShown_ = std::move(shown); }

    void show(ApptDayInputs inputs);
    ApptRowsModel* columns() const { return columns_; }
    double columnWidth() const { return columnWidth_; }
    int firstMinute() const { return first_; }
    int lastMinute() const { return last_; }
    double gridHeight() const { return (last_ - first_) * kCalendarPixelsPerMinute; }
    double gridWidth() const { return columnWidth_ * double(visible_.size()); }
    QVariantList gridLines() const { return gridLines_; }
    QVariantList axisLabels() const { return axisLabels_; }
    double nowY() const { return nowY_; }
    QString nowText() const { return nowText_; }
    bool noStaff() const { return visible_.empty(); }
    bool scrollToNowPending() const { return !dayScrolled_ && nowY_ >= 0; }
    int slotMinutes() const { return inputs_.slotMinutes; }
    bool use24h() const { return inputs_.use24h; }
    // The highlighted request's appointment, if any.
    std::shared_ptr<const ApptFocusRequest> highlighted() const { return highlighted_; }
    const DayColumnLayout& layoutOf(int column) const { return layouts_.at(std::size_t(column)); }
    const std::vector<StaffColumn>& visibleStaff() const { return visible_; }

    // The width the view has (the axis included); the columns follow it.
    Q_INVOKABLE void setAvailableWidth(double width);
    Q_INVOKABLE void openBlock(int column, int block);
    Q_INVOKABLE void openHidden(int column, int index);
    // A tap on free time at `y` from the grid's top.
    Q_INVOKABLE void tapColumn(int column, double y);
    Q_INVOKABLE void newForStaff(int column);
    Q_INVOKABLE void scrolledToNow();

signals:
    void layoutChanged();
    // Scroll the grid so that `y` sits a quarter down and, when `columnLeft` >= 0, that column's
    // left edge is in view.
    void scrollToFocus(double y, double columnLeft);

private:
    void relayout();
    void takeFocus(const std::shared_ptr<const ApptFocusRequest>& request);
    void refreshHighlight();
    QVariantMap blockRow(const ApptBlockGeometry& block) const;
    std::vector<QVariantMap> blockRows(const DayColumnLayout& layout) const;

    utils::TimerFactory timers_;
    ApptDayInputs inputs_;
    double availableWidth_ = 0;
    std::vector<StaffColumn> visible_;
    std::vector<DayColumnLayout> layouts_;
    std::vector<ApptRowsModel*> blockModels_;
    ApptRowsModel* columns_;
    double columnWidth_ = 200;
    int first_ = 480;
    int last_ = 1320;
    QVariantList gridLines_;
    QVariantList axisLabels_;
    double nowY_ = -1;
    QString nowText_;
    QDate shownDay_;
    bool dayScrolled_ = false;
    std::shared_ptr<const ApptFocusRequest> lastFocus_;
    std::shared_ptr<const ApptFocusRequest> highlighted_;
    std::unique_ptr<utils::Timer> highlightTimer_;
    OpenAppointment onOpen_;
    EmptyCell onEmptyCell_;
    NewForStaff onNewForStaff_;
    std::function<void()> onFocusShown_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::appointment
