#pragma once

// The appointment book's state: which view and range it shows, the status and staff filters, the
// staff columns with their schedules, the appointments of the range (re-read every 5 s while the
// day view shows, the previous and next ranges kept loaded), the calendar focus request, and the
// work started from it (the detail, status changes, new appointments). The header, the views and
// the legend are drawn from it in QML and report every tap back to it.

#include "core/booking/store_hours.h"
#include "core/utils/detach.h"
#include "core/utils/timer.h"
#include "features/appointment/data/appointment_queries.h"
#include "features/appointment/data/booking_request_queries.h"
#include "features/appointment/data/appt_item.h"
#include "features/appointment/data/calendar_staff.h"
#include "features/appointment/presentation/appointment_module.h"
#include "features/appointment/presentation/appt_day_view_model.h"
#include "features/appointment/presentation/month_view_model.h"
#include "features/appointment/presentation/week_view_model.h"
#include "features/staff/data/staff_dto.h"
#include "features/staff/data/staff_schedule_records.h"
#include "shared/boot/ports.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace glimmerpad::appointment {

// The range a view shows from `start` (a local midnight) as the appointment reads key it: a day, a
// week, or the month of `start`.
QString apptRangeKeyFor(CalView view, const QDate& start);
// The start of the range `delta` (−1 or +1) steps away.
QDate apptNeighbourStart(CalView view, const QDate& start, int delta);
// The items shown: all but cancelled ones without a status filter, else those of that status; with
// a staff filter, those with a line of a chosen staff member. Order kept.
std::vector<ApptItemPtr> apptFilterItems(const std::vector<ApptItemPtr>& items, const std::optional<QString>& statusFilter,
                                         const std::set<std::int64_t>& staffFilter);

// What the screen is given.
struct AppointmentScreenPorts {
    static constexpr bool checkedPorts = true;
    ScreenServices screen;
    AppointmentQueries* queries = nullptr;
    AppointmentFocusNotifier* focus = nullptr;
    // The active staff who provide services, in roster order.
    std::function<QCoro::Task<std::vector<staff::StaffDto>>()> roster;
    // The schedules of a bundle key ("1,2,3").
    std::function<QCoro::Task<std::vector<staff::StaffScheduleBundle>>(QString key)> schedules;
    // The staff clocked in now, with their clock-in (none when the clock cannot be read).
    std::function<QCoro::Task<std::map<std::int64_t, QDateTime>>()> clockedIn;
    std::function<QCoro::Task<booking::StoreHours>()> storeHours;
    // The store's slot interval (15, 30 or 60) and 24-hour setting as they stand; the screen reads
    // them again when told (settingsChanged).
    std::function<int()> slotMinutes;
    std::function<bool()> use24h;
    ShowBookingModal::Function openBooking;
    ShowApptDetail::Function openDetail;
    // The booking requests and customer reschedules waiting, counted for the header's inbox button.
    BookingRequestQueries* requests = nullptr;
    std::function<QCoro::Task<>()> openInbox;
};

class AppointmentScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The appointment screen's state comes from its route")
    // 0 day, 1 week, 2 month.
    Q_PROPERTY(int view READ view NOTIFY stateChanged)
    Q_PROPERTY(QDate anchor READ anchor NOTIFY stateChanged)
    Q_PROPERTY(QString dateLabel READ dateLabel NOTIFY stateChanged)
    // The wire status shown alone, or undefined for every status but cancelled.
    Q_PROPERTY(QVariant statusFilter READ statusFilterValue NOTIFY stateChanged)
    Q_PROPERTY(bool showResources READ showResources NOTIFY stateChanged)
    Q_PROPERTY(QVariantList selectedStaffIds READ selectedStaffIds NOTIFY stateChanged)
    // {id, name, initials} of every staff column, in order.
    Q_PROPERTY(QVariantList staffEntries READ staffEntries NOTIFY stateChanged)
    Q_PROPERTY(int pendingRequestCount READ pendingRequestCount NOTIFY stateChanged)
    // "view" (data of the range), "loading" (the skeleton) or "error" (errorText alone).
    Q_PROPERTY(QString body READ body NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool use24h READ use24h NOTIFY stateChanged)
    Q_PROPERTY(glimmerpad::appointment::ApptDayViewModel* dayView READ dayView CONSTANT)
    Q_PROPERTY(glimmerpad::appointment::ApptWeekViewModel* weekView READ weekView CONSTANT)
    Q_PROPERTY(glimmerpad::appointment::ApptMonthViewModel* monthView READ monthView CONSTANT)
    // Bumped when the body should fade in again (a view change, a jump, a picked date).
    Q_PROPERTY(int fadeSerial READ fadeSerial NOTIFY fadeRequested)

public:
    AppointmentScreenViewModel(AppointmentScreenPorts ports, std::optional<QDateTime> initialDate, QObject* parent = nullptr);
    ~AppointmentScreenViewModel() override;

    int view() const { return int(view_); }
    CalView calView() const { return view_; }
    QDate anchor() const { return anchor_; }
    QString dateLabel() const;
    QVariant statusFilterValue() const { return statusFilter_ ? QVariant(*statusFilter_) : QVariant(); }
    bool showResources() const { return showResources_; }
    QVariantList selectedStaffIds() const;
    QVariantList staffEntries() const;
    int pendingRequestCount() const { return pending_ ? pending_->count() : 0; }
    QString body() const;
    QString errorText() const { return errorText_; }
    bool use24h() const { return use24h_; }
    ApptDayViewModel* dayView() const { return dayView_; }
    ApptWeekViewModel* weekView() const { return weekView_; }
    ApptMonthViewModel* monthView() const { return monthView_; }
    int fadeSerial() const { return fadeSerial_; }

    // What the week and month views are drawn from: the filtered items of the shown range.
    const std::vector<ApptItemPtr>& filteredItems() const { return filtered_; }
    // The filtered items with the status filter alone (for the resource columns).
    const std::vector<ApptItemPtr>& statusFilteredItems() const { return statusFiltered_; }
    const std::vector<StaffColumn>& staffColumns() const { return columns_; }
    const booking::StoreHours& storeHours() const { return storeHours_; }
    int slotMinutes() const { return slotMinutes_; }
    std::set<std::int64_t> selectedStaff() const { return selected_; }
    QString rangeKey() const { return apptRangeKeyFor(view_, anchor_); }
    // The staff on shift on the day, or every column when nobody is, plus the orphaned staff and
    // those with appointments that day.
    std::set<std::int64_t> shiftSelectionFor(const QDate& day) const;

    // The header's taps.
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    Q_INVOKABLE void today();
    Q_INVOKABLE void switchView(int view);
    // A date chosen in the picker, or a day chosen in the week or month view.
    Q_INVOKABLE void pickDate(const QDate& date);
    Q_INVOKABLE void jumpToDay(const QDate& day);
    Q_INVOKABLE void toggleStaff(qint64 staffId);
    Q_INVOKABLE void chooseOnShift();
    Q_INVOKABLE void clearStaff();
    Q_INVOKABLE void toggleResources();
    // A wire status, or undefined/empty for all.
    Q_INVOKABLE void chooseStatus(const QVariant& status);
    Q_INVOKABLE void newAppointment();
    Q_INVOKABLE void openInbox();
    // The day, week or month picker of the shown view; a chosen date is shown.
    Q_INVOKABLE void showDatePicker();

    // The store settings the screen reads changed.
    void settingsChanged();
    // A status change from the appointment detail: the ticket id the change opened, if any. A
    // refused change is raised to the caller unchanged.
    QCoro::Task<std::optional<std::int64_t>> updateStatus(std::int64_t appointmentId, QString status,
                                                          std::optional<QString> cancelReason,
                                                          std::optional<std::int64_t> depositRefundCents);

signals:
    void stateChanged();
    void fadeRequested();

private:
    void watchRange();
    void onRangeSettled(const QString& key);
    void rebuild();
    void startRefresh();
    void stopRefresh();
    void onRefreshTick();
    void takeFocus(std::shared_ptr<const ApptFocusRequest> request);
    void onFocusChanged();
    void readSchedules();
    void restartFade();
    void showDetail(const ApptItemPtr& item, std::optional<std::int64_t> guestIndex);
    void newFromEmptyCell(std::int64_t staffId, const QDateTime& at);
    void newForStaff(std::int64_t staffId);
    void openBooking(BookingModalRequest request);
    QDate todayDate() const { return ports_.screen.now().date(); }
    utils::DetachedFailure failureFiler() const;

    static QCoro::Task<> pickAndShow(QPointer<AppointmentScreenViewModel> self, KitDialogs* dialogs);
    static QCoro::Task<> loadRoster(QPointer<AppointmentScreenViewModel> self);
    static QCoro::Task<> loadStoreHours(QPointer<AppointmentScreenViewModel> self);
    static QCoro::Task<> loadSchedules(QPointer<AppointmentScreenViewModel> self, QString key);

    AppointmentScreenPorts ports_;
    CalView view_ = CalView::day;
    QDate anchor_;
    std::optional<QString> statusFilter_;
    bool showResources_ = false;
    std::set<std::int64_t> selected_;
    std::optional<QDate> shiftAppliedDay_;
    // The staff whose bookings on the shown day the selection has already taken in.
    std::set<std::int64_t> bookedSeen_;
    std::vector<ApptItemPtr> items_;
    std::optional<QString> itemsKey_;
    std::vector<ApptItemPtr> filtered_;
    std::vector<ApptItemPtr> statusFiltered_;
    std::vector<StaffColumn> roster_;
    std::vector<StaffColumn> columns_;
    std::vector<std::int64_t> orphaned_;
    std::vector<staff::StaffScheduleBundle> bundles_;
    std::map<std::int64_t, QDateTime> clockedIn_;
    QString bundlesKey_;
    bool bundlesLoading_ = false;
    // The roster read answered (or failed, or there is none to read), and a schedule read of the
    // columns answered once: until both, the day view draws no columns, so none take taps or
    // move under a finger when the staff arrive.
    bool rosterAnswered_ = false;
    bool schedulesAnswered_ = false;
    bool staffSettled() const;
    booking::StoreHours storeHours_;
    int slotMinutes_ = 30;
    bool use24h_ = false;
    QString errorText_;
    std::unique_ptr<KeyedReadCache<AppointmentList>::Watch> watch_;
    std::unique_ptr<KeyedReadCache<AppointmentList>::Watch> previousWatch_;
    std::unique_ptr<KeyedReadCache<AppointmentList>::Watch> nextWatch_;
    std::unique_ptr<utils::Timer> refreshTimer_;
    std::shared_ptr<const ApptFocusRequest> focus_;
    PendingRequestCount* pending_ = nullptr;
    ApptDayViewModel* dayView_;
    ApptWeekViewModel* weekView_;
    ApptMonthViewModel* monthView_;
    int fadeSerial_ = 0;
    qint64 lastSilentErrorMs_ = -1;
};

} // namespace glimmerpad::appointment
