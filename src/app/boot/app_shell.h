#pragma once

#include "app/boot/composition_root.h"
#include "app/host_bridge.h"
#include "app/platform/windows_keyboard_guard.h"
#include "app/router/app_router.h"
#include "app/router/dialog_host.h"
#include "app/router/screen_factory.h"
#include "app/scaffold/main_scaffold_model.h"
#include "app/tour/tour_sandbox_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class QQuickWindow;

namespace glimmerpad::boot {

// The application module's entry: the root component makes one, and it runs start-up (the
// composition root) and tells the root what to show: nothing while booting, the boot-failure screen
// with its error and Retry when start-up failed, the application once it runs. Retry throws away
// what the failed start built and runs the whole start-up again.
class AppShell : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(glimmerpad::HostBridge* hostBridge READ hostBridge WRITE setHostBridge NOTIFY hostBridgeChanged)
    Q_PROPERTY(bool autoStart READ autoStart WRITE setAutoStart NOTIFY autoStartChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool databaseFailure READ databaseFailure NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(glimmerpad::router::AppRouter* router READ router NOTIFY stateChanged)
    Q_PROPERTY(glimmerpad::router::DialogHost* dialogs READ dialogs NOTIFY stateChanged)
    Q_PROPERTY(glimmerpad::scaffold::MainScaffoldModel* scaffold READ scaffold NOTIFY stateChanged)
    // The staff session as the overlays show it (the features' StaffSessionModel).
    Q_PROPERTY(QObject* staff READ staff NOTIFY stateChanged)
    Q_PROPERTY(glimmerpad::router::ScreenFactory* screens READ screens NOTIFY stateChanged)
    Q_PROPERTY(QObject* shiftBadge READ shiftBadge NOTIFY stateChanged)
    // The bell, drawer and toasts of the main scaffold (the features' NotificationsViewModel).
    Q_PROPERTY(QObject* notifications READ notifications NOTIFY stateChanged)
    Q_PROPERTY(QObject* tours READ tours NOTIFY stateChanged)
    Q_PROPERTY(glimmerpad::tour::TourSandboxController* tourSandbox READ tourSandbox NOTIFY stateChanged)
    Q_PROPERTY(glimmerpad::platform::WindowsKeyboardGuard* keyboardGuard READ keyboardGuard NOTIFY hostBridgeChanged)

public:
    enum class State { Booting, Failed, Running };
    Q_ENUM(State)

    explicit AppShell(QObject* parent = nullptr);
    ~AppShell() override;

    HostBridge* hostBridge() const { return bridge_; }
    void setHostBridge(HostBridge* bridge);
    bool autoStart() const { return autoStart_; }
    void setAutoStart(bool on);
    // Replaces the process's environment for the next start (tests).
    void setEnvironment(std::function<RootEnvironment(HostBridge&)> environment);

    State state() const { return state_; }
    bool databaseFailure() const { return databaseFailure_; }
    QString errorText() const { return errorText_; }
    CompositionRoot* root() const { return root_.get(); }
    // Hands over the root: the caller keeps it for as long as a request it sent may still finish.
    std::unique_ptr<CompositionRoot> takeRoot();
    router::AppRouter* router() const;
    router::DialogHost* dialogs() const;
    scaffold::MainScaffoldModel* scaffold() const;
    QObject* staff() const;
    router::ScreenFactory* screens() const;
    QObject* shiftBadge() const;
    QObject* notifications() const;
    QObject* tours() const;
    // The guided tour's sandbox, whose phase the tour-mode banner shows.
    tour::TourSandboxController* tourSandbox() const;
    platform::WindowsKeyboardGuard* keyboardGuard() const { return keyboardGuard_.get(); }

    // Runs start-up; completes when the shell is running or has failed.
    QCoro::Task<> start();
    Q_INVOKABLE void retry();

    // The root window drew a frame: the first one of a running shell goes to the timing log.
    Q_INVOKABLE void frameShown();
    // Watches the window for user activity (key-down, pointer-down), which keeps a staff session alive.
    Q_INVOKABLE void watchWindow(QQuickWindow* window);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void hostBridgeChanged();
    void autoStartChanged();
    void stateChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setState(State state);
    // Hands the window on show to the capture of taps and input, once the application runs.
    void attachCapture();
    void fail(std::exception_ptr error, bool database);

    QPointer<HostBridge> bridge_;
    bool autoStart_ = true;
    bool completed_ = false;
    std::function<RootEnvironment(HostBridge&)> environment_;
    std::shared_ptr<device::DevicePreferences> prefs_;
    std::unique_ptr<CompositionRoot> root_;
    std::unique_ptr<platform::WindowsKeyboardGuard> keyboardGuard_;
    State state_ = State::Booting;
    bool databaseFailure_ = false;
    QString errorText_;
    bool firstFrameLogged_ = false;
    bool starting_ = false;
    QPointer<QQuickWindow> watched_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::boot
