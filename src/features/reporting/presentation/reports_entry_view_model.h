#pragma once

#include "features/reporting/data/cloud_reports_repository.h"
#include "features/reporting/presentation/cloud_reports_controller.h"
#include "features/reporting/presentation/reports_screen_view_model.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::reporting {

// What the reports entry asks of the store cloud's dashboard: the two gates, the dashboard's origin,
// the store's report mode. This program shows the native reports only: both gates are off, the
// mode is false without a request and nothing is ever asked again.
class CloudReportsPort {
public:
    virtual ~CloudReportsPort() = default;
    virtual bool webViewEnabled() const = 0;
    virtual bool platformSupported() const = 0;
    // Empty while the origin is not known.
    virtual QString dashboardOrigin() const = 0;
    // Whether the store's reports are the cloud dashboard; a failure raises.
    virtual QCoro::Task<bool> mode() = 0;
    // The same question asked again in the background; any failure counts as false.
    virtual QCoro::Task<bool> recheck() = 0;
};

// The gates of this build and the dashboard origin of this machine: with both gates on and an origin,
// the mode is the primary's answer ("/api/reports/cloud-mode"); otherwise false with no request.
class CloudReportsGates final : public CloudReportsPort {
public:
    struct Gates {
        bool webViewEnabled = false;
        bool platformSupported = false;
        std::optional<utils::DashboardOrigin> origin;
    };
    CloudReportsGates(Gates gates, std::function<std::shared_ptr<CloudReportsRepository>()> repository);
    bool webViewEnabled() const override { return gates_.webViewEnabled; }
    bool platformSupported() const override { return gates_.platformSupported; }
    QString dashboardOrigin() const override;
    QCoro::Task<bool> mode() override;
    QCoro::Task<bool> recheck() override;

private:
    bool offered() const { return gates_.webViewEnabled && gates_.platformSupported && gates_.origin.has_value(); }
    Gates gates_;
    std::function<std::shared_ptr<CloudReportsRepository>()> repository_;
};

// Both gates fixed off: the native reports, with no request.
class NativeReportsOnly final : public CloudReportsPort {
public:
    bool webViewEnabled() const override { return false; }
    bool platformSupported() const override { return false; }
    QString dashboardOrigin() const override { return {}; }
    QCoro::Task<bool> mode() override;
    QCoro::Task<bool> recheck() override;
};

struct ReportsEntryPorts {
    static constexpr bool checkedPorts = true;
    ScreenServices screen;
    std::shared_ptr<CloudReportsPort> cloud;
    // Makes the native reports screen's view-model, opened at the section (empty: the top).
    std::function<ReportsScreenViewModel*(const QString& section, QObject* parent)> nativeScreen;
    // Makes the cloud dashboard's controller (none: the dashboard cannot show here).
    std::function<CloudReportsController*(QObject* parent)> cloudScreen;
    // Whether something covers the reports: a route above them or an open dialog.
    std::function<bool()> covered;
};

// The screen behind "/reports": decides once per visit between the cloud dashboard and the native
// reports, shows a progress indicator meanwhile, and while the native reports show asks again in
// the background (after 5 s, then every 15 s) whether the dashboard has come, switching only when
// nothing covers the reports.
class ReportsEntryViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reporting module")
    // "deciding", "native" or "cloud".
    Q_PROPERTY(QString mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(glimmerpad::reporting::ReportsScreenViewModel* native READ native NOTIFY modeChanged)
    Q_PROPERTY(QString initialSection READ initialSection CONSTANT)
    Q_PROPERTY(glimmerpad::reporting::CloudReportsController* cloud READ cloud NOTIFY modeChanged)

public:
    // `section` is the route's "section" value; a name that is no section opens the top.
    ReportsEntryViewModel(ReportsEntryPorts ports, const QString& section, QObject* parent = nullptr);
    ~ReportsEntryViewModel() override;

    QString mode() const;
    ReportsScreenViewModel* native() const { return native_; }
    CloudReportsController* cloud() const { return cloud_; }
    QString initialSection() const { return section_; }
    // Whether a background check is waiting.
    bool recheckPending() const;

signals:
    void modeChanged();

private:
    enum class Decision { unknown, native, cloud };
    QCoro::Task<> decide();
    void decided(bool cloud);
    void reportModeFailure(std::exception_ptr failure);
    void ensureRecheck();
    void scheduleRecheck(std::chrono::milliseconds delay);
    QCoro::Task<> recheck();

    ReportsEntryPorts ports_;
    QString section_;
    Decision decision_ = Decision::unknown;
    ReportsScreenViewModel* native_ = nullptr;
    CloudReportsController* cloud_ = nullptr;
    std::unique_ptr<utils::Timer> recheckTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::reporting
