#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::obs {
class ObsCaptureSwitch;
class ObsLogger;
class ObsScreenContext;
} // namespace glimmerpad::obs

namespace glimmerpad::network {
class SessionSafety;
} // namespace glimmerpad::network

namespace glimmerpad::router {
class AppRouter;
class DialogHost;
} // namespace glimmerpad::router

namespace glimmerpad::capture {

// A "nav" breadcrumb for every move of the router to another page (another route pattern; another
// record on the same page is no move), and the page's English name for the screen context whatever
// the capture switch says.
class ObsRouteLogger : public QObject {
    Q_OBJECT
public:
    ObsRouteLogger(router::AppRouter& router, std::shared_ptr<obs::ObsLogger> logger, obs::ObsScreenContext& screens,
                   const obs::ObsCaptureSwitch* captureSwitch, QObject* parent = nullptr);

private:
    void onChange();

    router::AppRouter& router_;
    std::shared_ptr<obs::ObsLogger> logger_;
    obs::ObsScreenContext& screens_;
    const obs::ObsCaptureSwitch* switch_;
    std::optional<std::string> lastPattern_;
};

// A "dialog" breadcrumb when a dialog of the root layer opens and when it closes, by its name.
// While a dialog is open the staff session does not lock for idleness, whatever the switch says.
class ObsDialogLogger : public QObject {
    Q_OBJECT
public:
    ObsDialogLogger(router::DialogHost& host, std::shared_ptr<obs::ObsLogger> logger,
                    const obs::ObsCaptureSwitch* captureSwitch, network::SessionSafety* safety = nullptr,
                    QObject* parent = nullptr);

private:
    void onOpened(QObject* dialog);
    void onClosed(QObject* dialog);

    std::shared_ptr<obs::ObsLogger> logger_;
    const obs::ObsCaptureSwitch* switch_;
    network::SessionSafety* safety_;
};

} // namespace glimmerpad::capture
