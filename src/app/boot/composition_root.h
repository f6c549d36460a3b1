#pragma once

#include "app/boot/app_context.h"
#include "app/boot/boot_database.h"
#include "app/boot/boot_role.h"
#include "app/boot/late_slot.h"
#include "core/device/change_listeners.h"
#include "core/cloud/accounts_client.h"
#include "core/network/server/local_server.h"
#include "core/utils/timer.h"
#include "shared/models/permission.h"

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad {
class HostBridge;
class KitDialogs;
}
namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::data {
class DomainBus;
}
namespace glimmerpad::device {
class DevicePreferences;
class DeviceRoleNotifier;
class PrimaryAddressProvider;
}
namespace glimmerpad::storage {
class SecureCredentialStore;
}
namespace glimmerpad::notifications {
class BellChanges;
}
namespace glimmerpad::obs {
class RemoteLogRequestStore;
class ObsServices;
class ObsLogger;
class SecondaryLogRelayKeeper;
}
namespace glimmerpad::network {
class ActionTokenService;
class AccountsClient;
class ApiClient;
class ApiServerHost;
class AuthorizationRecovery;
class DeviceCertService;
class DeviceKeypair;
class LanAuthService;
class MoneyFailureNotifier;
class NetworkProviders;
class PrimaryConnectionMonitor;
class RosterStore;
class PrimaryLocator;
class SessionSafety;
}
namespace glimmerpad::sync {
class SyncBufferService;
class SecondaryRosterRefresher;
class SecondaryPresencePinger;
class UnbookedCardReporter;
}
namespace glimmerpad::terminal {
class PendingSaleStore;
}
namespace glimmerpad::printing {
class PrinterConfigProvider;
class ReceiptServiceProvider;
class UsbPrinterPlugin;
}
namespace glimmerpad::router {
class AppRouter;
class DialogHost;
class LogoutScreenGuard;
class OnboardingState;
class PrivilegePrompt;
class RouteElevationBinding;
class StaffSessionGate;
}
namespace glimmerpad::scaffold {
class MainScaffoldModel;
}
namespace glimmerpad::staff {
class StaffScheduleCache;
class PrivilegeDialogViewModel;
class OwnerPinResetService;
class StaffAuthRepository;
class StaffSessionModel;
class StaffSessionService;
}
namespace glimmerpad::platform {
class ExitProgramService;
}

namespace glimmerpad::boot {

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
    // The staff session as the router sees it; the signed-out state when none is given.
    router::StaffSessionGate* staffSession = nullptr;
    // The PIN prompt; one that refuses when none is given.
    router::PrivilegePrompt* privilegePrompt = nullptr;
    // Which cloud certificates the account calls accept besides the system's: a test's fake cloud
    // on 127.0.0.1. The program leaves it empty.
    network::CloudTlsTrust cloudTrust;

    // The port and bind address from GLIMMERPAD_API_PORT and GLIMMERPAD_API_BIND.
    static RootEnvironment fromProcess(HostBridge& bridge);
};

// The composition root: runs the start-up sequence once, builds every long-lived object of the
// program in one fixed order, wires them to each other (through late-bound slots where an early
// object needs a later one), starts what the device's role calls for and fills the container the
// screens read from. Everything it builds lives as long as it does.
class CompositionRoot : public QObject {
    Q_OBJECT

public:
    explicit CompositionRoot(RootEnvironment environment, QObject* parent = nullptr);
    ~CompositionRoot() override;

    // The sequence up to the root screen. False when the store database could not be opened
    // (bootError() says why: nothing else was built); throws on any later failure, which ends
    // start-up at that step.
    QCoro::Task<bool> start();
    std::exception_ptr bootError() const { return bootError_; }

    RoleStart roleStart() const { return roleStart_; }
    // The objects built so far, by name, in the order they were built.
    const QStringList& builtObjects() const { return built_; }
    AppContext& context() { return context_; }
    // Milliseconds from the start of start() to the end of each step, for the start-up timing log.
    const std::vector<std::pair<QString, qint64>>& stepTimes() const { return stepTimes_; }

    db::AppDatabase* database() const { return database_.get(); }
    device::DevicePreferences* preferences() const { return prefs_.get(); }
    network::ApiServerHost* serverHost() const { return serverHost_.get(); }
    network::NetworkProviders* networkProviders() const { return providers_.get(); }
    obs::ObsServices* observability() const { return obs_.get(); }
    std::shared_ptr<obs::ObsLogger> logger() const;
    router::AppRouter* router() const { return router_.get(); }
    router::DialogHost* dialogs() const { return dialogs_.get(); }
    // Opens the shared dialogs of the kit on the dialog host's overlay.
    KitDialogs* kitDialogs() const { return kitDialogs_.get(); }
    router::StaffSessionGate* staffSession() const { return staff_; }
    router::OnboardingState* onboarding() const { return onboarding_.get(); }
    scaffold::MainScaffoldModel* scaffold() const { return scaffold_.get(); }
    platform::ExitProgramService* exitService() const { return exit_.get(); }
    data::DomainBus* domainBus() const { return domainBus_.get(); }
    std::optional<std::string> localeSetting() const { return localeSetting_; }
    network::AuthorizationRecovery* authorizationRecovery() const { return recovery_.get(); }
    // The device's staff session (none when the environment brought its own gate).
    staff::StaffSessionService* staffSessionService() const { return clientStaff_.get(); }
    staff::StaffSessionModel* staffSessionModel() const { return staffModel_.get(); }

    // The server's request for a forced cloud push, as the server calls it (from its own thread):
    // "starting" until the sync worker exists.
    SyncNowOutcome syncNow();
    // Called on this thread after every committed change of the primary's bells; the notification
    // centre gives it once.
    void onBellsChanged(std::function<void()> nudge) { bellsChangedSlot_.fill(std::move(nudge)); }
    // The prompts a successful PIN sign-in runs, in this order, before the staff member works: the
    // card terminal's recovery of an operation left pending, then the welcome tour's offer. Each
    // subsystem gives its own once; until then it does nothing.
    // Throws std::logic_error when given twice.
    void onPendingSaleRecoveryPrompt(std::function<QCoro::Task<>()> prompt);
    void onWelcomeTourPrompt(std::function<QCoro::Task<>()> prompt);
    // Stops the primary's background work (the exit step "stop-background").
    QCoro::Task<> stopPrimaryBackground();

    // Stops every worker and the server and cancels the requests in flight, keeping every object:
    // a cancelled request still finishes through the objects it was sent with, on a later turn of
    // the event loop. The destructor starts with it.
    void shutdown();

private:
    void built(const char* name);
    void mark(const char* step);
    void readServerSettings();
    void buildIdentity();
    void buildObservability();
    void buildServer();
    void buildContainer();
    void buildClients();
    void buildLanWorkers();
    void buildPrinting();
    void buildScreens();
    void startRole();
    void fillPinScreenHooks();
    // The owner PIN reset's cloud and primary calls, over the current primary.
    std::shared_ptr<staff::OwnerPinResetService> ownerPinResetService();
    QCoro::Task<std::optional<std::string>> recoveryPrompt(bool reauthenticate, std::optional<Permission> permission);
    void registerReviver();
    void reportWarning(std::string type, std::string message, nlohmann::ordered_json context, std::exception_ptr error);

    RootEnvironment env_;
    QString dataDirectory_;
    RoleStart roleStart_ = RoleStart::primary;
    std::exception_ptr bootError_;
    QStringList built_;
    AppContext context_;
    qint64 startedAt_ = 0;
    std::vector<std::pair<QString, qint64>> stepTimes_;
    std::optional<std::string> localeSetting_;

    // The late-bound slots.
    LateSlot<SyncNowOutcome()> syncNowSlot_;
    LateSlot<std::shared_ptr<network::ApiClient>()> lanClientSlot_;
    // The notification centre reads the bells again when told; it fills this once it exists.
    LateSlot<void()> bellsChangedSlot_;
    // Not LateSlots: a prompt is a coroutine, and the function that started it must outlive it, so
    // the sign-in keeps its own copy while it awaits.
    std::function<QCoro::Task<>()> pendingSaleRecoveryPrompt_;
    std::function<QCoro::Task<>()> welcomeTourPrompt_;

    std::shared_ptr<device::DevicePreferences> prefs_;
    std::unique_ptr<db::AppDatabase> database_;
    std::string deviceId_, deviceModel_, certFingerprint_;
    std::unique_ptr<router::OnboardingState> onboarding_;
    std::unique_ptr<device::DeviceRoleNotifier> roles_;
    std::unique_ptr<device::PrimaryAddressProvider> primaryAddress_;
    std::unique_ptr<storage::SecureCredentialStore> secrets_;
    std::unique_ptr<network::RosterStore> roster_;
    std::unique_ptr<network::DeviceCertService> certs_;
    std::unique_ptr<network::DeviceKeypair> keypair_;
    std::unique_ptr<network::LanAuthService> lanAuth_;
    std::unique_ptr<network::ActionTokenService> actionTokens_;
    std::unique_ptr<obs::ObsServices> obs_;
    std::unique_ptr<obs::RemoteLogRequestStore> remoteLogs_;
    std::unique_ptr<network::ApiServerHost> serverHost_;
    std::unique_ptr<notifications::BellChanges> bellChanges_;
    std::unique_ptr<data::DomainBus> domainBus_;
    std::unique_ptr<staff::StaffScheduleCache> scheduleCache_;
    std::shared_ptr<staff::StaffAuthRepository> staffAuth_;
    std::unique_ptr<staff::StaffSessionService> clientStaff_;
    std::unique_ptr<staff::PrivilegeDialogViewModel> privilegeDialog_;
    std::unique_ptr<staff::StaffSessionModel> staffModel_;
    std::function<std::shared_ptr<network::PrimaryLocator>()> locatorFactory_;
    std::unique_ptr<network::SessionSafety> safety_;
    std::unique_ptr<network::AuthorizationRecovery> recovery_;
    std::unique_ptr<network::NetworkProviders> providers_;
    std::shared_ptr<network::AccountsClient> accounts_;
    std::unique_ptr<network::PrimaryConnectionMonitor> linkWatch_;
    std::unique_ptr<network::MoneyFailureNotifier> moneyFailures_;
    std::unique_ptr<obs::SecondaryLogRelayKeeper> logRelay_;
    std::unique_ptr<sync::SecondaryRosterRefresher> rosterRefresher_;
    std::unique_ptr<sync::SecondaryPresencePinger> presencePinger_;
    std::shared_ptr<sync::SyncBufferService> syncBuffer_;
    std::shared_ptr<terminal::PendingSaleStore> pendingSales_;
    std::shared_ptr<sync::UnbookedCardReporter> unbookedReporter_;
    std::unique_ptr<printing::PrinterConfigProvider> printerConfig_;
    std::unique_ptr<printing::UsbPrinterPlugin> usbPrinters_;
    std::unique_ptr<printing::ReceiptServiceProvider> receipts_;
    std::unique_ptr<platform::ExitProgramService> exit_;
    std::unique_ptr<network::LocalServerReviver> reviver_;
    std::unique_ptr<router::StaffSessionGate> ownStaff_;
    router::StaffSessionGate* staff_ = nullptr;
    std::unique_ptr<router::PrivilegePrompt> ownPrompt_;
    router::PrivilegePrompt* prompt_ = nullptr;
    std::unique_ptr<router::DialogHost> dialogs_;
    std::unique_ptr<KitDialogs> kitDialogs_;
    std::unique_ptr<router::AppRouter> router_;
    std::unique_ptr<router::RouteElevationBinding> elevationScope_;
    std::unique_ptr<router::LogoutScreenGuard> logoutGuard_;
    std::unique_ptr<scaffold::MainScaffoldModel> scaffold_;
    device::Subscription signOutWatch_;
    device::Subscription linkRoleWatch_;
    bool wasSignedIn_ = false;
    bool shutDown_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::boot
