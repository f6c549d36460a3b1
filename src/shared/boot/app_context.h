#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

// The container names no type of the application or of a feature: the keys of those live with the
// application (app/boot/providers.h). The kit's dialogs and screen services are forward declared.
namespace glimmerpad {
class KitDialogs;
struct ScreenServices;
}
namespace glimmerpad::data {
class DomainBus;
}
namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::dataimport {
class ImportService;
class PendingImportJobs;
}
namespace glimmerpad::device {
class DevicePreferences;
class DeviceRoleNotifier;
class NotificationSoundService;
class PrimaryAddressProvider;
}
namespace glimmerpad::network {
class AuthorizationRecovery;
class LanAuthService;
class MoneyFailureNotifier;
class NetworkProviders;
class PrimaryConnectionMonitor;
class AccountsClient;
class PrimaryLocator;
class RosterStore;
class SessionSafety;
struct CloudTlsTrust;
}
namespace glimmerpad::obs {
class ErrorEventUploader;
class ObsCaptureSwitch;
class ObsLogger;
class ObsMetrics;
class ObsPrimaryCapability;
}
namespace glimmerpad::printing {
class UsbPrinterPlugin;
class PrinterConfigProvider;
class ReceiptServiceProvider;
}
namespace glimmerpad::router {
class PrivilegePrompt;
class StaffSessionGate;
}
namespace glimmerpad::storage {
class SecureCredentialStore;
}
namespace glimmerpad::sync {
class UnbookedCardReporter;
class SyncBufferService;
class UnrecordedCardOpsChanges;
struct RefusedCardWriteRecord;
}
namespace glimmerpad::terminal {
class PendingSaleStore;
}

namespace glimmerpad::boot {

// A read of a provider that start-up did not override.
struct ProviderNotOverridden : std::logic_error {
    using std::logic_error::logic_error;
};

// A provider of the container: its name and, in the type, what it holds. Reads and overrides go
// through these, so a reader and the module that fills it agree on the type when they compile.
template <class T>
struct Provider {
    const char* name;
};

class ShellNavigation;

// Reads one of the store's app settings on the store thread: its text, none when it is not set.
using AppSettingReader = std::function<QCoro::Task<std::optional<std::string>>(std::string key)>;

// The container every screen reads its services from. The composition root's modules fill it
// once, in a fixed order, with what they built; the page host reads a screen's services from it;
// a test fills one with fakes. A read of a provider nobody overrode throws ProviderNotOverridden
// with the message that names it; readOr is for what may be absent by design.
class AppContext {
public:
    // Sets (or replaces) the provider's value.
    template <class T>
    void override(const Provider<T>& provider, T value) {
        if (!values_.count(provider.name))
            order_.push_back(provider.name);
        values_[provider.name] = std::move(value);
    }

    template <class T>
    T read(const Provider<T>& provider) const {
        const auto it = values_.find(provider.name);
        if (it == values_.end())
            throw ProviderNotOverridden(notOverriddenMessage(provider.name));
        return std::any_cast<T>(it->second);
    }

    // The provider's value, or the fallback while it is not overridden.
    template <class T>
    T readOr(const Provider<T>& provider, T fallback) const {
        return has(provider.name) ? read(provider) : std::move(fallback);
    }

    bool has(const std::string& provider) const { return values_.count(provider) != 0; }
    // The overridden providers in the order they were first set.
    QStringList overrides() const;

    // What a read of a provider without its override says.
    static std::string notOverriddenMessage(const std::string& provider);

private:
    std::map<std::string, std::any> values_;
    std::vector<std::string> order_;
};

// The providers start-up overrides, by the names the screens read them under (those that name a
// type of the application or of a feature are in app/boot/providers.h).
namespace providers {
inline constexpr Provider<device::DevicePreferences*> sharedPreferences{"sharedPreferencesProvider"};
inline constexpr Provider<device::NotificationSoundService*> notificationSoundService{"notificationSoundServiceProvider"};
inline constexpr Provider<db::AppDatabase*> database{"databaseProvider"};
inline constexpr Provider<std::string> deviceIdSync{"deviceIdSyncProvider"};
inline constexpr Provider<std::string> deviceModelSync{"deviceModelSyncProvider"};
inline constexpr Provider<std::string> primaryOwnCertFingerprint{"primaryOwnCertFingerprintProvider"};
inline constexpr Provider<std::function<void()>> cloudSyncRunOnce{"cloudSyncRunOnceProvider"};
inline constexpr Provider<std::function<bool()>> cloudSyncIsRunning{"cloudSyncIsRunningProvider"};
inline constexpr Provider<int> cloudSyncBacklog{"cloudSyncBacklogProvider"};
inline constexpr Provider<network::LanAuthService*> lanAuthService{"lanAuthServiceProvider"};
inline constexpr Provider<network::RosterStore*> rosterStore{"rosterStoreProvider"};
inline constexpr Provider<std::shared_ptr<obs::ObsLogger>> obsLogger{"obsLoggerProvider"};
inline constexpr Provider<obs::ObsCaptureSwitch*> obsCaptureSwitch{"obsCaptureSwitchProvider"};
inline constexpr Provider<obs::ObsPrimaryCapability*> obsPrimaryCapability{"obsPrimaryCapabilityProvider"};
inline constexpr Provider<obs::ObsMetrics*> obsMetrics{"obsMetricsProvider"};
inline constexpr Provider<obs::ErrorEventUploader*> errorEventUploader{"errorEventUploaderProvider"};
inline constexpr Provider<std::function<void()>> stopServing{"stopServingProvider"};
inline constexpr Provider<std::function<void()>> startServing{"startServingProvider"};
// True while a guided tour's sandbox runs: receipts print nothing and card payments go to the
// no-op terminal meanwhile.
inline constexpr Provider<std::function<bool()>> tourSandboxRunning{"tourSandboxRunningProvider"};
// Providers of subsystems not built yet; named so that their readers fail with the right message.
inline constexpr const char* cloudSyncStatus = "cloudSyncStatusProvider";
inline constexpr const char* cloudSyncWorker = "cloudSyncWorkerProvider";
inline constexpr const char* cloudSyncScheduler = "cloudSyncSchedulerProvider";
inline constexpr const char* pushService = "pushServiceProvider";
inline constexpr const char* heartbeatScheduler = "heartbeatSchedulerProvider";
inline constexpr const char* rosterService = "rosterServiceProvider";
inline constexpr const char* tourPrefs = "tourPrefsProvider";
inline constexpr const char* importService = "importServiceProvider";
inline constexpr const char* importPollNow = "importPollNowProvider";
// The data import: the one service that runs a job, one poll of the cloud for waiting jobs (start-up's
// worker; read through pollImportsNow), and the jobs the last poll found.
inline constexpr Provider<std::shared_ptr<dataimport::ImportService>> importServiceObject{importService};
inline constexpr Provider<std::function<QCoro::Task<>()>> importPollNowFunction{importPollNow};
inline constexpr Provider<dataimport::PendingImportJobs*> pendingImportJobs{"pendingImportJobsProvider"};

// The container's own providers.
inline constexpr Provider<device::DeviceRoleNotifier*> deviceRole{"deviceRoleProvider"};
inline constexpr Provider<device::PrimaryAddressProvider*> primaryDeviceIp{"primaryDeviceIpProvider"};
inline constexpr Provider<data::DomainBus*> domainBus{"domainBus"};
inline constexpr Provider<network::NetworkProviders*> networkProviders{"networkProviders"};
inline constexpr Provider<network::SessionSafety*> sessionSafety{"sessionSafetyProvider"};
inline constexpr Provider<network::AuthorizationRecovery*> authorizationRecovery{"authorizationRecoveryProvider"};
inline constexpr Provider<std::shared_ptr<sync::UnbookedCardReporter>> unbookedCardReporter{"unbookedCardReporterProvider"};
// Keeps a card write the primary refused for good in the device's write buffer, without waiting; once
// it is kept, the unbooked card charges are reported to the primary.
inline constexpr Provider<std::function<void(sync::RefusedCardWriteRecord)>> recordRefusedCardWrite{
    "recordRefusedCardWriteProvider"};
// The device's write buffer with its refused card writes, and the word that the unrecorded card
// operations changed (a report had charges accepted, a refused card write was kept).
inline constexpr Provider<std::shared_ptr<sync::SyncBufferService>> syncBufferService{"syncBufferServiceProvider"};
inline constexpr Provider<std::shared_ptr<sync::UnrecordedCardOpsChanges>> unrecordedCardOpsChanges{
    "unrecordedCardOpsChangesProvider"};
inline constexpr Provider<printing::PrinterConfigProvider*> printerConfig{"printerConfigProvider"};
inline constexpr Provider<printing::ReceiptServiceProvider*> receiptService{"receiptServiceProvider"};
// The platform's USB printer access (none attached where the platform has none).
inline constexpr Provider<printing::UsbPrinterPlugin*> usbPrinterPlugin{"usbPrinterPluginProvider"};
inline constexpr Provider<KitDialogs*> kitDialogs{"kitDialogsProvider"};
// The shell's interfaces as the features reach them: the router (through the navigation the shell
// publishes before it builds the router), the staff session as the router sees it, and the PIN prompt.
inline constexpr Provider<ShellNavigation*> shellNavigation{"shellNavigationProvider"};
inline constexpr Provider<router::StaffSessionGate*> staffSession{"staffSessionProvider"};
inline constexpr Provider<router::PrivilegePrompt*> privilegePrompt{"privilegePromptProvider"};
// The application data directory, and the cloud certificates the account calls accept besides the
// system's (a test's fake cloud).
inline constexpr Provider<QString> dataDirectory{"dataDirectoryProvider"};
inline constexpr Provider<network::CloudTlsTrust> cloudTrust{"cloudTrustProvider"};
// The one client of the cloud's account API, its traffic seen by the diagnostics.
inline constexpr Provider<std::shared_ptr<network::AccountsClient>> accountsClient{"accountsClientProvider"};
// The cloud address the account flows call (the store's on the primary, the built-in one elsewhere),
// and whether the device is on a network at all.
inline constexpr Provider<std::function<QCoro::Task<std::string>()>> cloudEndpoint{"cloudEndpointProvider"};
inline constexpr Provider<std::function<QCoro::Task<bool>()>> onlineCheck{"onlineCheckProvider"};
// The device's secrets, its card sale records (shared by the checkout and the card terminal), the
// notifier of money writes whose outcome is unknown, and the finder of this store's primary.
inline constexpr Provider<storage::SecureCredentialStore*> secureStore{"secureStoreProvider"};
inline constexpr Provider<std::shared_ptr<terminal::PendingSaleStore>> pendingSaleStore{"pendingSaleStoreProvider"};
inline constexpr Provider<network::MoneyFailureNotifier*> moneyFailures{"moneyFailuresProvider"};
// The watch on the link to the primary (the main scaffold's banner and the store settings freshness
// follow it), with the health summaries its probes read.
inline constexpr Provider<network::PrimaryConnectionMonitor*> primaryLink{"primaryLinkProvider"};
inline constexpr Provider<std::function<std::shared_ptr<network::PrimaryLocator>()>> primaryLocator{"primaryLocatorProvider"};
inline constexpr Provider<AppSettingReader> appSetting{"appSettingProvider"};
// The first-run reference rows of a new store (system roles, time-off types, void reasons,
// membership tiers), each written only into an empty table; on the store thread.
inline constexpr Provider<std::function<QCoro::Task<>()>> firstRunSeeds{"firstRunSeedsProvider"};
// Wipes what an aborted cloud restore left in this device's store; the wiped copy's store id, or
// none. Reports with the logger it is given (may be empty).
inline constexpr Provider<std::function<QCoro::Task<std::optional<std::string>>(std::shared_ptr<obs::ObsLogger>)>>
    restoreResidueCleaner{"restoreResidueCleanerProvider"};
// Publishes this device's certificate to the cloud as the store's primary certificate; true when
// the cloud took it (false without a store id, device token or cloud address).
inline constexpr Provider<std::function<QCoro::Task<bool>()>> publishPrimaryClaim{"publishPrimaryClaimProvider"};
// This device's public key (Base64 Ed25519), made on first use.
inline constexpr Provider<std::function<std::string()>> devicePublicKey{"devicePublicKeyProvider"};
// Marks this device's store onboarded for the router (the store's own flag is written by its route).
inline constexpr Provider<std::function<void()>> markOnboarded{"markOnboardedProvider"};
// Writes the time zone into this device's own store settings row.
inline constexpr Provider<std::function<QCoro::Task<>(std::string timezone)>> localStoreTimezone{
    "localStoreTimezoneProvider"};
// What the shell shows of the features above every screen and in its frame, as the plain objects
// the shell's QML binds: the staff session (the idle warning, the takeover notice, the privilege
// dialog), the top bar's shift badge, the cloud upload notice and the notice of a lost primary lease.
inline constexpr Provider<QObject*> shellStaffSession{"shellStaffSessionProvider"};
inline constexpr Provider<QObject*> shellShiftBadge{"shellShiftBadgeProvider"};
inline constexpr Provider<QObject*> shellCloudBanner{"shellCloudBannerProvider"};
inline constexpr Provider<QObject*> shellLeaseLostBanner{"shellLeaseLostBannerProvider"};
// What every screen's view-model is given.
inline constexpr Provider<std::shared_ptr<const ScreenServices>> screenServices{"screenServicesProvider"};
// The build environment and the version label of the settings screens.
inline constexpr Provider<std::string> appEnv{"appEnvProvider"};
inline constexpr Provider<bool> isProdBuild{"isProdBuildProvider"};
inline constexpr Provider<std::string> appVersionLabel{"appVersionLabelProvider"};
} // namespace providers

} // namespace glimmerpad::boot
