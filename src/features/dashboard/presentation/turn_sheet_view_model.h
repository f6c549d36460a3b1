#pragma once

// The staff turn sheet of one day, as the full dialog (every staff member's column, the sort
// menu, header drops that save the store-wide order, the daily roll of the rotation) or as one
// staff member's day (that column's cells only). The shown day's sources read again every
// 10 seconds while the dialog is on top, and a sheet left on today moves on to the new today after
// midnight.

#include "features/appointment/presentation/appointment_module.h"
#include "features/dashboard/data/turn_sheet_day.h"
#include "features/dashboard/data/turn_sheet_saver.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::settings {
class StoreSettingWatch;
}

namespace glimmerpad::dashboard {

struct TurnSheetPorts {
    static constexpr bool checkedPorts = true;
    TurnSheetDaySources sources;
    // The stored turn sheet settings (the default while unknown), and what tells of a change.
    std::function<TurnSheetSettings()> settings;
    QPointer<settings::StoreSettingWatch> settingsSource;
    // The staff load unit in minutes; 0 while unknown.
    std::function<std::int64_t()> unitMinutes;
    std::function<QCoro::Task<>(std::string json)> write;
    std::shared_ptr<appointment::ShowBookingModal> bookingModal;
    // The appointment's detail; done when it closed.
    std::function<QCoro::Task<>(const appointment::AppointmentDto&)> openAppointment;
    // The ticket's detail dialog; completes when it closed.
    std::function<QCoro::Task<>(std::int64_t ticketId)> openTicket;
};

class TurnSheetViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dashboard makes it")
    Q_PROPERTY(int state READ state NOTIFY changed)
    Q_PROPERTY(QVariantList columns READ columns NOTIFY changed)
    Q_PROPERTY(QString dayLabel READ dayLabel NOTIFY changed)
    Q_PROPERTY(bool canReorder READ canReorder NOTIFY changed)
    Q_PROPERTY(bool canBook READ canBook NOTIFY changed)
    Q_PROPERTY(int sortMode READ sortMode NOTIFY changed)
    Q_PROPERTY(bool singleStaff READ singleStaff CONSTANT)
    Q_PROPERTY(QString staffName READ staffName CONSTANT)
    Q_PROPERTY(QString staffInitials READ staffInitials CONSTANT)
    Q_PROPERTY(bool onTop READ onTop WRITE setOnTop NOTIFY changed)

public:
    enum State { Loading = 0, Failed = 1, Ready = 2 };
    Q_ENUM(State)

    // `staff` set: that member's day only; nothing is saved then.
    TurnSheetViewModel(std::shared_ptr<const ScreenServices> screen, TurnSheetPorts ports,
                       std::optional<staff::StaffDto> staff = std::nullopt, QObject* parent = nullptr);
    ~TurnSheetViewModel() override;

    int state() const;
    QVariantList columns() const;
    QString dayLabel() const;
    bool canReorder() const;
    bool canBook() const;
    int sortMode() const;
    bool singleStaff() const { return staff_.has_value(); }
    QString staffName() const { return staff_ ? staff_->name : QString(); }
    QString staffInitials() const;
    bool onTop() const { return onTop_; }
    void setOnTop(bool onTop);

    QDate day() const { return day_; }
    const std::vector<TurnColumn>& ordered() const { return ordered_; }
    TurnSheetSaver& saver() { return *saver_; }

    Q_INVOKABLE void stepDay(int days);
    Q_INVOKABLE void showToday();
    // The kit's day picker on the shown day; the day picked is shown.
    Q_INVOKABLE void pickDay();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void selectSort(int mode);
    Q_INVOKABLE void reorder(qint64 moved, qint64 target);
    Q_INVOKABLE void tapHeader(qint64 staffId);
    Q_INVOKABLE void tapCell(qint64 staffId, int index);
    // The width of each of `count` columns in `available` units, between 112 and 176.
    Q_INVOKABLE double columnWidth(int count, double available) const;
    // The refresh tick (every 10 s).
    void tick();

signals:
    void changed();
    void toast(const QString& text, bool warning);

private:
    QDate today() const;
    void setDay(const QDate& day);
    // The days the sheet can show: two years either side of this year.
    bool dayAllowed(const QDate& day) const;
    void arrange();
    // While something this sheet opened covers it, its ticks wait.
    static QCoro::Task<> coveredWhile(QPointer<TurnSheetViewModel> self, QCoro::Task<> opened);
    static QCoro::Task<> pickAndShow(QPointer<TurnSheetViewModel> self, KitDialogs* dialogs);
    static QCoro::Task<> saveSort(QPointer<TurnSheetViewModel> self, TurnSheetPorts ports, TurnSortMode mode, QDate day,
                                  QDate today);

    std::shared_ptr<const ScreenServices> screen_;
    TurnSheetPorts ports_;
    std::optional<staff::StaffDto> staff_;
    QDate day_;
    QDate lastToday_;
    bool onTop_ = true;
    QueryOf<std::vector<TurnColumn>>* sheet_;
    std::vector<TurnColumn> ordered_;
    std::unique_ptr<TurnSheetSaver> saver_;
    std::unique_ptr<utils::Timer> refresh_;
};

// The width of each of `count` columns: eight and a half fill the width from nine on.
double turnSheetColumnWidth(int count, double available, double gap, double maximum, double minimum);
// "2:05 PM – ~3:00 PM" and its other forms.
QString turnCellTimeText(const TurnCell& cell);
// "1 service", "3 services", "1.5 services" (Chinese after the number).
QString turnLoadText(double load);

} // namespace glimmerpad::dashboard
