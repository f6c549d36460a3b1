#include "app/boot/app_shell.h"

#include "features/settings/data/settings_providers.h"

#include "app/boot/providers.h"
#include "app/boot/startup_clock.h"
#include "app/capture/tap_capture.h"
#include "shared/boot/staff_session_gate.h"
#include "app/theme/theme_controller.h"
#include "core/device/device_preferences.h"
#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"
#include "core/storage/app_paths.h"
#include "core/utils/timer.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/cloud_save_notices.h"
#include "features/tour/presentation/tour_runner.h"

#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QQuickWindow>

#include <cstdlib>
#include <exception>
#include <iostream>

Q_LOGGING_CATEGORY(lcShell, "glimmerpad.startup")

namespace glimmerpad::boot {

namespace {

// The logger of the running start-up, for failures nothing else catches.
std::weak_ptr<obs::ObsLogger>& crashLogger() {
    static std::weak_ptr<obs::ObsLogger> logger;
    return logger;
}

void fileCrash(const std::string& message) {
    if (auto logger = crashLogger().lock()) {
        obs::ObsEventDraft draft;
        draft.type = "crash";
        draft.severity = obs::ObsSeverity::fatal;
        draft.message = message;
        logger->reportError(std::move(draft));
        logger->flush();
    }
}

// An exception that reaches the top of the program is filed as a crash before the program ends.
void installGlobalErrorHooks(const std::shared_ptr<obs::ObsLogger>& logger, QQmlEngine* engine) {
    crashLogger() = logger;
    static bool terminateHooked = false;
    if (!terminateHooked) {
        terminateHooked = true;
        std::set_terminate([] {
            std::string message = "terminate called without an active exception";
            if (std::exception_ptr current = std::current_exception())
                message = obs::failureText(current);
            std::cerr << "Uncaught zone error: " << message << std::endl;
            fileCrash(message);
            std::abort();
        });
    }
    // Errors of the screens themselves (a failed binding, a missing property) are filed as errors.
    if (engine) {
        std::weak_ptr<obs::ObsLogger> weak = logger;
        QObject::connect(engine, &QQmlEngine::warnings, engine, [weak](const QList<QQmlError>& warnings) {
            auto l = weak.lock();
            if (!l)
                return;
            for (const QQmlError& w : warnings) {
                obs::ObsEventDraft draft;
                draft.type = "error";
                draft.severity = obs::ObsSeverity::error;
                draft.message = w.description().toStdString();
                draft.stack = w.toString().toStdString();
                l->reportError(std::move(draft));
            }
        });
    }
}

} // namespace

AppShell::AppShell(QObject* parent) : QObject(parent) {}

AppShell::~AppShell() {
    *alive_ = false;
    if (watched_)
        watched_->removeEventFilter(this);
}

std::unique_ptr<CompositionRoot> AppShell::takeRoot() {
    if (root_)
        root_->shutdown();
    return std::move(root_);
}

void AppShell::setHostBridge(HostBridge* bridge) {
    if (bridge_ == bridge)
        return;
    bridge_ = bridge;
    emit hostBridgeChanged();
    if (completed_ && autoStart_ && state_ == State::Booting && !root_)
        start();
}

void AppShell::setAutoStart(bool on) {
    if (autoStart_ == on)
        return;
    autoStart_ = on;
    emit autoStartChanged();
}

void AppShell::setEnvironment(std::function<RootEnvironment(HostBridge&)> environment) {
    environment_ = std::move(environment);
}

router::AppRouter* AppShell::router() const {
    return state_ == State::Running && root_ ? root_->router() : nullptr;
}

router::DialogHost* AppShell::dialogs() const {
    return state_ == State::Running && root_ ? root_->dialogs() : nullptr;
}

scaffold::MainScaffoldModel* AppShell::scaffold() const {
    return state_ == State::Running && root_ ? root_->scaffold() : nullptr;
}

QObject* AppShell::staff() const {
    return state_ == State::Running && root_ ? root_->staffSessionModel() : nullptr;
}

router::ScreenFactory* AppShell::screens() const {
    return state_ == State::Running && root_ ? root_->screenFactory() : nullptr;
}

QObject* AppShell::shiftBadge() const {
    return state_ == State::Running && root_ ? root_->shiftBadge() : nullptr;
}

QObject* AppShell::notifications() const {
    return state_ == State::Running && root_ ? root_->notifications() : nullptr;
}

tour::TourSandboxController* AppShell::tourSandbox() const {
    return state_ == State::Running && root_ ? root_->tourSandbox() : nullptr;
}

QObject* AppShell::tours() const {
    return state_ == State::Running && root_ ? root_->tours() : nullptr;
}

void AppShell::componentComplete() {
    completed_ = true;
    if (autoStart_ && bridge_)
        start();
}

namespace {
// The language's first read, or kLanguageWait, whichever comes first: a primary that does not
// answer holds the window back no longer, and its language still switches the program once read.
constexpr int kLanguageWaitMs = 1500;

// Settles the outcome from the event loop, never from inside the signal or the timer that told.
void settleLater(const settings::SharedOutcome& outcome) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [outcome] { outcome.finish(nullptr); }, Qt::QueuedConnection);
}

QCoro::Task<> firstLanguage(settings::LocaleNotifier* locale) {
    if (locale->status() != settings::LocaleNotifier::Status::loading)
        co_return;
    const settings::SharedOutcome first;
    QObject guard;
    QObject::connect(locale, &settings::LocaleNotifier::changed, &guard, [locale, first] {
        if (locale->status() != settings::LocaleNotifier::Status::loading)
            settleLater(first);
    });
    const std::unique_ptr<utils::Timer> limit = utils::makeEventLoopTimer();
    limit->start(std::chrono::milliseconds(kLanguageWaitMs), [first] { settleLater(first); });
    auto wait = first.wait();
    co_await wait;
    limit->stop();
}
} // namespace

void AppShell::setState(State state) {
    state_ = state;
    emit stateChanged();
}

void AppShell::retry() {
    if (state_ == State::Failed)
        start();
}

QCoro::Task<> AppShell::start() {
    if (starting_ || !bridge_)
        co_return;
    starting_ = true;
    const auto alive = alive_;
    // What a failed start built goes first: a Retry starts from nothing.
    root_.reset();
    databaseFailure_ = false;
    errorText_.clear();
    setState(State::Booting);

    // Once per process, before anything is drawn.
    if (!keyboardGuard_) {
        keyboardGuard_ = std::make_unique<platform::WindowsKeyboardGuard>(*bridge_);
        keyboardGuard_->start();
        emit hostBridgeChanged();
    }

    try {
        RootEnvironment env = environment_ ? environment_(*bridge_) : RootEnvironment::fromProcess(*bridge_);
        // The preferences store is the process's: the event logger and the workers read it for as
        // long as anything holds them, so a Retry reuses it rather than open it again.
        if (!prefs_) {
            const QString dir = env.dataDirectory.isEmpty() ? storage::appDataDirectory() : env.dataDirectory;
            prefs_ = env.preferences ? env.preferences(dir)
                                     : std::make_shared<device::FileDevicePreferences>(
                                           QDir(dir).filePath(QStringLiteral("device_prefs.ini")));
        }
        env.preferences = [prefs = prefs_](const QString&) { return prefs; };
        // The screens' toasts and texts are this engine's.
        if (QQmlEngine* engine = qmlEngine(this)) {
            env.toast = AppToast::of(*engine);
            env.localizations = AppLocalizations::of(*engine);
            env.cloudSaveNotices = CloudSaveNotices::of(*engine);
            env.tourRunner = tour::TourRunner::of(*engine);
        }
        root_ = std::make_unique<CompositionRoot>(std::move(env));
        const bool opened = co_await root_->start();
        if (!*alive)
            co_return;
        if (!opened) {
            fail(root_->bootError(), true);
        } else {
            installGlobalErrorHooks(root_->logger(), qmlEngine(this));
            // The store's language, as the primary has it; it switches the program again whenever
            // it changes. Without it the platform's languages decide.
            if (settings::LocaleNotifier* locale = root_->localeNotifier()) {
                co_await firstLanguage(locale);
                if (!*alive)
                    co_return;
                if (locale->status() != settings::LocaleNotifier::Status::data)
                    usePlatformLocales(QLocale::system().uiLanguages());
            }
            if (QQmlEngine* engine = qmlEngine(this))
                ThemeController::of(*engine)->setMode(resolveThemeMode(root_->themeModeState()));
            QStringList steps;
            for (const auto& [step, ms] : root_->stepTimes())
                steps << step + u' ' + QString::number(ms) + QStringLiteral(" ms");
            qCInfo(lcShell).noquote() << "[startup] start-up done:" << steps.join(QStringLiteral(", "));
            setState(State::Running);
            attachCapture();
            root_->router()->start();
        }
    } catch (...) {
        if (!*alive)
            co_return;
        const std::exception_ptr error = std::current_exception();
        // The error guard: once the logger exists the failure is also filed as a crash.
        const std::string text = obs::failureText(error);
        std::cerr << "Uncaught zone error: " << text << std::endl;
        if (root_ && root_->logger()) {
            obs::ObsEventDraft draft;
            draft.type = "crash";
            draft.severity = obs::ObsSeverity::fatal;
            draft.message = text;
            draft.error = error;
            root_->logger()->reportError(std::move(draft));
        }
        fail(error, false);
    }
    starting_ = false;
}

void AppShell::fail(std::exception_ptr error, bool database) {
    databaseFailure_ = database;
    errorText_ = QString::fromStdString(obs::failureText(error));
    // The language setting may be out of reach: the platform's languages decide.
    if (root_ && root_->localeSetting())
        setActiveLanguageTag(QString::fromStdString(*root_->localeSetting()));
    else
        usePlatformLocales(QLocale::system().uiLanguages());
    setState(State::Failed);
}

void AppShell::frameShown() {
    if (state_ != State::Running || firstFrameLogged_)
        return;
    firstFrameLogged_ = true;
    const std::optional<qint64> process = msSinceProcessStart();
    qCInfo(lcShell).noquote() << "[startup] first screen frame" << msSinceProgramLoad() << "ms after the program was loaded"
                              << (process ? QStringLiteral("(%1 ms after the process started)").arg(*process) : QString());
}

void AppShell::watchWindow(QQuickWindow* window) {
    if (watched_ == window)
        return;
    if (watched_)
        watched_->removeEventFilter(this);
    watched_ = window;
    if (window)
        window->installEventFilter(this);
    attachCapture();
}

void AppShell::attachCapture() {
    if (state_ != State::Running || !root_)
        return;
    if (capture::ObsTapCapture* taps = root_->context().readOr(providers::tapCapture, static_cast<capture::ObsTapCapture*>(nullptr)))
        taps->attach(watched_);
}

bool AppShell::eventFilter(QObject* watched, QEvent* event) {
    // Only a key going down or a pointer going down counts as activity: no repeats, moves or wheels.
    bool activity = false;
    switch (event->type()) {
    case QEvent::KeyPress:
        activity = !static_cast<QKeyEvent*>(event)->isAutoRepeat();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        activity = true;
        break;
    default:
        break;
    }
    if (activity && state_ == State::Running && root_ && root_->staffSession())
        root_->staffSession()->resetIdleTimer();
    return QObject::eventFilter(watched, event);
}

} // namespace glimmerpad::boot
