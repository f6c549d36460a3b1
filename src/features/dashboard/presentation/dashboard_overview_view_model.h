#pragma once

// The dashboard at "/dashboard": the day's key figures ("Today's Pulse") with when they were made,
// the desk's three most frequent starts, and who is busy, free or on leave. The figures read again
// when a write names one of their sources (the skeleton shows meanwhile) or when staff ask (the
// figures stay meanwhile); the "last updated" text moves on every minute by itself.

#include "features/data_import/presentation/import_dialog_host_model.h"
#include "core/device/change_listeners.h"
#include "core/models/permission.h"
#include "features/appointment/presentation/appointment_module.h"
#include "features/dashboard/data/dashboard_kpi.h"
#include "features/dashboard/presentation/live_service_view_model.h"
#include "features/dashboard/presentation/turn_sheet_view_model.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::router {
class StaffSessionGate;
}
namespace glimmerpad::settings {
class StoreSettingWatch;
}

namespace glimmerpad::dashboard {

struct DashboardOverviewPorts {
    static constexpr bool checkedPorts = true;
    std::shared_ptr<const ScreenServices> screen;
    // The key figures' reads, and the failure streak the program keeps across visits.
    DashboardKpiSources kpiSources;
    std::shared_ptr<KpiFailureStreak> streak;
    // The staff strip's statuses (the same read the occupancy figure folds).
    std::function<QCoro::Task<std::vector<checkin::StaffStatusEntry>>()> staffStatus;
    // Whether appointments are on, and what tells when that changes.
    std::function<bool()> appointmentsEnabled;
    QPointer<settings::StoreSettingWatch> appointmentsSetting;
    // The signed-in staff member's rights; the staff section follows them live.
    router::StaffSessionGate* session = nullptr;
    std::function<void(const QString& route, const QVariant& argument)> go;
    // The appointment book, asking for the right first when the staff member lacks it.
    std::function<void()> openAppointments;
    std::function<void()> resetCartForNewSale;
    std::shared_ptr<appointment::ShowBookingModal> bookingModal;
    // The live service section's reads and openers.
    LiveServicePorts live;
    // The turn sheet's and the staff day dialog's reads, writes and openers.
    TurnSheetPorts turnSheet;
    // Makes the host that opens the data import's dialog over the screen.
    std::function<QObject*(QObject* parent)> makeImportHost;
};

class DashboardOverviewViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    Q_PROPERTY(int pulseState READ pulseState NOTIFY pulseChanged)
    Q_PROPERTY(QVariantList kpiCards READ kpiCards NOTIFY pulseChanged)
    Q_PROPERTY(QString updatedText READ updatedText NOTIFY updatedTextChanged)
    Q_PROPERTY(bool appointmentsEnabled READ appointmentsEnabled NOTIFY settingsChanged)
    Q_PROPERTY(bool showStaffStatus READ showStaffStatus NOTIFY settingsChanged)
    Q_PROPERTY(int staffState READ staffState NOTIFY staffChanged)
    Q_PROPERTY(QVariantList staffPills READ staffPills NOTIFY staffChanged)
    Q_PROPERTY(glimmerpad::dashboard::LiveServiceViewModel* liveService READ liveService CONSTANT)
    // The data import's dialog host (none without one).
    Q_PROPERTY(glimmerpad::dataimport::ImportDialogHostModel* importHost READ importHost CONSTANT)

public:
    // What the pulse section shows.
    enum PulseState { Skeleton = 0, Figures = 1, Failed = 2 };
    Q_ENUM(PulseState)
    enum StaffState { StaffLoading = 0, StaffEmpty = 1, StaffPills = 2 };
    Q_ENUM(StaffState)

    explicit DashboardOverviewViewModel(DashboardOverviewPorts ports, QObject* parent = nullptr);
    ~DashboardOverviewViewModel() override;

    int pulseState() const;
    QVariantList kpiCards() const;
    QString updatedText() const;
    bool appointmentsEnabled() const;
    bool showStaffStatus() const;
    int staffState() const;
    QVariantList staffPills() const;
    LiveServiceViewModel* liveService() const { return live_; }
    dataimport::ImportDialogHostModel* importHost() const { return importHost_; }

    // The refresh and retry controls: the figures on screen stay until the new ones come.
    Q_INVOKABLE void refresh();
    // A tap on a figure's card: "arrived" opens the appointment book, "newClients" the customers.
    Q_INVOKABLE void tapKpi(const QString& key);
    Q_INVOKABLE void quickSale();
    Q_INVOKABLE void newAppointment();
    Q_INVOKABLE void walkIn();
    // The whole turn sheet, and one staff member's day.
    Q_INVOKABLE void openTurnSheet();
    Q_INVOKABLE void openStaffDay(qint64 staffId);
    // The sheet the last open made (for the tests); none before.
    TurnSheetViewModel* lastTurnSheet() const { return lastSheet_; }

    const std::optional<DashboardKpiSnapshot>& snapshot() const { return kpis_->value(); }
    QueryOf<DashboardKpiSnapshot>* kpiQuery() const { return kpis_; }
    Query* staffQuery() const { return staff_; }

signals:
    void pulseChanged();
    void updatedTextChanged();
    void settingsChanged();
    void staffChanged();

private:
    // A source changed: the skeleton shows until the new figures come.
    void reloadFromSources();
    void openBooking(appointment::BookingMode mode, const QString& standIn);
    void showSheet(std::optional<staff::StaffDto> staff, const char* file);

    DashboardOverviewPorts ports_;
    QueryOf<DashboardKpiSnapshot>* kpis_;
    QueryOf<std::vector<checkin::StaffStatusEntry>>* staff_;
    LiveServiceViewModel* live_ = nullptr;
    dataimport::ImportDialogHostModel* importHost_ = nullptr;
    QPointer<TurnSheetViewModel> lastSheet_;
    // The load under way ends when a newer one starts or the screen goes.
    std::shared_ptr<bool> superseded_;
    bool keepFigures_ = false;
    std::unique_ptr<utils::Timer> minuteTimer_;
    device::Subscription sessionWatch_;
};

} // namespace glimmerpad::dashboard
