#pragma once

#include "app/boot/boot_database.h"
#include "app/boot/boot_role.h"
#include "app/theme/app_palette.h"
#include "core/cloud/accounts_client.h"
#include "core/network/server/local_server.h"
#include "core/utils/timer.h"
#include "features/reporting/presentation/reports_web_view_host.h"
#include "shared/boot/app_context.h"
#include "shared/boot/late_slot.h"
#include "shared/boot/root_objects.h"
#include "shared/boot/screen_needs.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad {
class AppLocalizations;
class AppToast;
class CloudSaveNotices;
class HostBridge;
class KitDialogs;
}
namespace glimmerpad::data {
class DomainBus;
}
namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::device {
class DevicePreferences;
}
namespace glimmerpad::network {
class ApiClient;
class ApiServerHost;
class AuthorizationRecovery;
class NetworkProviders;
}
namespace glimmerpad::obs {
class ObsLogger;
class ObsServices;
}
namespace glimmerpad::platform {
class ExitProgramService;
}
namespace glimmerpad::router {
class AppRouter;
class DialogHost;
class OnboardingState;
class PrivilegePrompt;
class ScreenFactory;
class StaffSessionGate;
}
namespace glimmerpad::scaffold {
class MainScaffoldModel;
}
namespace glimmerpad::settings {
class LocaleNotifier;
}
namespace glimmerpad::tour {
class TourRunner;
class TourSandboxPort;
}
namespace glimmerpad::staff {
class StaffSessionService;
}
namespace glimmerpad::tour {
class TourSandboxController;
}

namespace glimmerpad::boot {

class RootModule;
class DeviceModule;
class IdentityModule;
class NetworkModule;
class ObservabilityModule;
class PrintingModule;
class RouterModule;
class ServerModule;
class ShellModule;
class SignInModule;
class SyncModule;
class TourHostModule;

// What a forced cloud push asked for by the server came to.
enum class SyncNowOutcome {
    started,    // the sync worker took it
    starting,   // start-up has not built the sync worker yet: nothing ran
};

// What the process hands to start-up. Everything has a default: fromProcess() fills the ones the
// program's environment decides; tests replace what they need.
struct RootEnvironment {
    HostBridge* bridge = nullptr;                  // required
    QString dataDirectory;                         // the application data directory when empty
    // The device-local preferences; device_prefs.ini in the data directory when empty. They must
    // outlive the root: the event logger reads the role from them for as long as anything holds it.
    std::function<std::shared_ptr<device::DevicePreferences>(const QString& dataDirectory)> preferences;
    std::function<std::unique_ptr<storage::SecureCredentialStore>(const QString& dataDirectory)> secureStore;
    BootDatabaseHooks database;
    network::ServerSettings server;                // 8080 on every IPv4 address
    std::optional<QString> serverSettingsError;    // an unusable GLIMMERPAD_API_PORT, reported at start
    utils::TimerFactory timers;                    // the event loop's when empty
    std::function<void(int code)> endProcess;      // the event loop's exit when empty
    // The staff session as the router sees it; the device's own when none is given.
    router::StaffSessionGate* staffSession = nullptr;
    // The PIN prompt; the privilege dialog when none is given.
    router::PrivilegePrompt* privilegePrompt = nullptr;
    // Which cloud certificates the account calls accept besides the system's: a test's fake cloud
    // on 127.0.0.1. The program leaves it empty.
    network::CloudTlsTrust cloudTrust;
    // The web view hosts of the cloud report dashboard, where the program links a web engine; none:
    // the reports are the native ones.
    reporting::EmbeddedReportsHosts reportsWebHosts;
    // The program's built-in cloud address, GLIMMERPAD_CLOUD_URL (scripts/run.sh sets it to the
    // stand-in cloud on this machine); empty: no cloud unless the store links one of its own.
    std::string cloudAddress;
    // The kit objects of the engine the program shows in: the shell gives its engine's toast and
    // catalogue. None: no toast shows, and texts change language only when next read.
    QPointer<AppToast> toast;
    QPointer<AppLocalizations> localizations;
    // The engine's notices of saves on their way to the online booking page.
    QPointer<CloudSaveNotices> cloudSaveNotices;
    // The engine's tour runner, which its overlay shows; none: a tour ends as soon as it starts.
    QPointer<tour::TourRunner> tourRunner;
    // A stand-in for the program's own tour sandbox (tests); none: the program's own. It must
    // outlive the root.
    tour::TourSandboxPort* tourSandbox = nullptr;

    // The port and bind address from GLIMMERPAD_API_PORT and GLIMMERPAD_API_BIND, the cloud address
    // from GLIMMERPAD_CLOUD_URL.
    static RootEnvironment fromProcess(HostBridge& bridge);
};

// The composition root: runs the start-up sequence once and builds every long-lived object of the
// program through one list of modules in a fixed order: the device's own (device, identity,
// observability, server, sign-in, network, sync, printing, shell), then one module per feature, then
// the router. Each module builds its objects over what the modules before it published into the
// container, publishes what others read before the next one builds, and stops its workers; none is
// handed another module. Every object goes into one list in build order; teardown stops the modules
// in reverse order and then destroys the list in reverse order. Everything it builds lives as long
// as it does.
class CompositionRoot : public QObject {
    Q_OBJECT

public:
    explicit CompositionRoot(RootEnvironment environment, QObject* parent = nullptr);
    ~CompositionRoot() override;

    // The sequence up to the root screen. False when the store database could not be opened
    // (bootError() says why: nothing else was built); throws on any later failure, which ends
    // start-up at that step.
    QCoro::Task<bool> start();
    std::exception_ptr bootError() const;

    RoleStart roleStart() const { return roleStart_; }
    // The objects built so far, each by its own class's name, in the order they were built.
    QStringList builtObjects() const { return objects_.labels(); }
    AppContext& context() { return context_; }
    const ScreenNeedsRegistry& screenNeeds() const { return screenNeeds_; }
    // Milliseconds from the start of start() to the end of each step, for the start-up timing log.
    const std::vector<std::pair<QString, qint64>>& stepTimes() const { return stepTimes_; }

    db::AppDatabase* database() const;
    device::DevicePreferences* preferences() const;
    data::DomainBus* domainBus() const;
    network::ApiServerHost* serverHost() const;
    network::NetworkProviders* networkProviders() const;
    obs::ObsServices* observability() const;
    std::shared_ptr<obs::ObsLogger> logger() const;
    router::AppRouter* router() const;
    // The page host's maker of screens over this root's container.
    router::ScreenFactory* screenFactory() const;
    router::DialogHost* dialogs() const;
    // Opens the shared dialogs of the kit on the dialog host's overlay.
    KitDialogs* kitDialogs() const;
    router::StaffSessionGate* staffSession() const;
    router::OnboardingState* onboarding() const;
    scaffold::MainScaffoldModel* scaffold() const;
    platform::ExitProgramService* exitService() const;
    // The store's display language, read from the primary (the settings feature's).
    settings::LocaleNotifier* localeNotifier() const;
    // The program's theme mode as the settings feature gives it; loading while that feature is absent.
    ThemeModeState themeModeState() const;
    // The language setting as the store file held it at start-up: only for the boot-failure screen.
    std::optional<std::string> localeSetting() const;
    network::AuthorizationRecovery* authorizationRecovery() const;
    staff::StaffSessionService* staffSessionService() const;
    // What the shell shows of the features above every screen: the staff session (the idle warning,
    // the takeover notice, the privilege dialog) and the top bar's shift badge, as the features
    // published them.
    QObject* staffSessionModel() const;
    QObject* shiftBadge() const;
    // The bell, drawer and toasts of the main scaffold, as the notifications feature published them.
    QObject* notifications() const;
    // The guided tour's sandbox (on every device; it starts only on a primary).
    tour::TourSandboxController* tourSandbox() const;
    // The top bar's help button and its help centre, as the tour feature published them.
    QObject* tours() const;

    // The server's request for a forced cloud push, as the server calls it (from its own thread):
    // "starting" until the sync worker exists.
    SyncNowOutcome syncNow();
    // The prompts a successful PIN sign-in runs, in this order, before the staff member works: the
    // card terminal's recovery of an operation left pending, then the welcome tour's offer. Each
    // subsystem gives its own once; until then it does nothing.
    // Throws std::logic_error when given twice.
    void onPendingSaleRecoveryPrompt(std::function<QCoro::Task<>()> prompt);
    void onWelcomeTourPrompt(std::function<QCoro::Task<>()> prompt);
    // Stops the primary's background work (the exit step "stop-background").
    QCoro::Task<> stopPrimaryBackground();

    // Stops every module, last built first, keeping every object: a cancelled request still
    // finishes through the objects it was sent with, on a later turn of the event loop. The
    // destructor starts with it.
    void shutdown();

private:
    void mark(const char* step);
    template <class M>
    M& add();
    // A feature's module: built from the container, published, its screens registered.
    template <class M>
    M& addFeature();
    QCoro::Task<> afterSignIn();
    // Whether every feature has published: the shell's objects are read from then on.
    bool featuresBuilt() const;

    RootEnvironment env_;
    QString dataDirectory_;
    RoleStart roleStart_ = RoleStart::primary;
    AppContext context_;
    // The needs of the route table's screens, as the modules registered them.
    ScreenNeedsRegistry screenNeeds_;
    qint64 startedAt_ = 0;
    std::vector<std::pair<QString, qint64>> stepTimes_;

    // The late-bound slots.
    LateSlot<SyncNowOutcome()> syncNowSlot_;
    LateSlot<std::shared_ptr<network::ApiClient>()> clientSlot_;
    // Not LateSlots: a prompt is a coroutine, and the function that started it must outlive it, so
    // the sign-in keeps its own copy while it awaits.
    std::function<QCoro::Task<>()> pendingSaleRecoveryPrompt_;
    std::function<QCoro::Task<>()> welcomeTourPrompt_;

    // Declared before the modules: the objects go first, the modules that point at them after.
    std::vector<std::unique_ptr<RootModule>> modules_;
    RootObjects objects_;
    DeviceModule* device_ = nullptr;
    IdentityModule* identity_ = nullptr;
    ObservabilityModule* obs_ = nullptr;
    ServerModule* server_ = nullptr;
    SignInModule* signIn_ = nullptr;
    NetworkModule* network_ = nullptr;
    SyncModule* sync_ = nullptr;
    TourHostModule* tours_ = nullptr;
    PrintingModule* printing_ = nullptr;
    ShellModule* shell_ = nullptr;
    RouterModule* router_ = nullptr;
    bool shutDown_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::boot
