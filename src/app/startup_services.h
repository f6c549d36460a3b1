#pragma once

#include <QString>

#include <memory>

#include "core/device/device_role.h"
#include "core/network/lan/api_address.h"

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::storage {
class SecureCredentialStore;
}
namespace glimmerpad::obs {
class ObsServices;
class SecondaryLogRelayKeeper;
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
namespace glimmerpad::network {
class ApiServerHost;
class LocalServerReviver;
class NetworkProviders;
class SessionSafety;
class StaffSessionPort;
class AuthorizationRecovery;
class DeviceKeypair;
class RosterStore;
}
class QObject;

namespace glimmerpad {

// What the program starts before it shows anything: the store database and, on a primary, the
// local API server. The composition root takes this over as it grows; until then the host owns
// one of these for the life of the program.
class StartupServices {
public:
    StartupServices();
    ~StartupServices();

    // Opens the store (glimmerpad.db in the application data directory) and, on a primary (a
    // device that never chose a role is one), serves the local API over TLS. False, with the
    // reason in error(), when either cannot start; the program then runs without it.
    // The port and bind address come from GLIMMERPAD_API_PORT and GLIMMERPAD_API_BIND when set
    // (port 8080 on every IPv4 address otherwise); every device reaches its primary on that port.
    bool start();

    db::AppDatabase* database() const { return database_.get(); }
    network::ApiServerHost* apiServer() const { return apiServer_.get(); }
    // The program's API client and the other network providers; none when the store could not be
    // opened. On a primary the client talks to this device's own server.
    network::NetworkProviders* networkProviders() const { return providers_.get(); }
    device::DeviceRoleNotifier* deviceRoles() const { return roles_.get(); }
    device::PrimaryAddressProvider* primaryAddress() const { return primaryAddress_.get(); }
    const device::DeviceFacts& deviceFacts() const { return facts_; }
    // Event logger, counters and uploader; none when the store could not be opened.
    obs::ObsServices* observability() const { return obs_.get(); }
    sync::SyncBufferService* syncBufferService() const { return syncBuffer_.get(); }
    obs::SecondaryLogRelayKeeper* logRelay() const { return logRelay_.get(); }
    // This device's printer settings and the receipt printing that checkout, ticket, session and
    // report screens call.
    printing::PrinterConfigProvider* printerConfig() const { return printerConfig_.get(); }
    printing::ReceiptServiceProvider* receipts() const { return receipts_.get(); }
    const QString& error() const { return error_; }

private:
    void startObservability(const QString& dataDirectory);
    bool readApiPort();
    bool startServer(const QString& dataDirectory);
    void startClients();
    void startLanWorkers();
    void startPrinting();

    std::unique_ptr<db::AppDatabase> database_;
    std::unique_ptr<device::DevicePreferences> prefs_;
    std::unique_ptr<device::DeviceRoleNotifier> roles_;
    std::unique_ptr<device::PrimaryAddressProvider> primaryAddress_;
    device::DeviceFacts facts_;
    std::string deviceId_;
    std::uint16_t apiPort_ = network::kDefaultApiPort;
    std::unique_ptr<storage::SecureCredentialStore> secrets_;
    std::unique_ptr<obs::ObsServices> obs_;
    std::unique_ptr<network::ApiServerHost> apiServer_;
    // A device that does not serve keeps its own identity for the LAN handshake.
    std::unique_ptr<network::DeviceKeypair> keypair_;
    std::unique_ptr<network::RosterStore> roster_;
    std::unique_ptr<network::StaffSessionPort> staff_;
    std::unique_ptr<network::SessionSafety> safety_;
    std::unique_ptr<network::AuthorizationRecovery> recovery_;
    std::unique_ptr<network::NetworkProviders> providers_;
    std::unique_ptr<obs::SecondaryLogRelayKeeper> logRelay_;
    std::unique_ptr<sync::SecondaryRosterRefresher> rosterRefresher_;
    std::unique_ptr<sync::SecondaryPresencePinger> presencePinger_;
    std::shared_ptr<sync::SyncBufferService> syncBuffer_;
    std::shared_ptr<terminal::PendingSaleStore> pendingSales_;
    std::shared_ptr<sync::UnbookedCardReporter> unbookedReporter_;
    std::unique_ptr<printing::PrinterConfigProvider> printerConfig_;
    std::unique_ptr<printing::UsbPrinterPlugin> usbPrinters_;
    std::unique_ptr<printing::ReceiptServiceProvider> receipts_;
    std::unique_ptr<network::LocalServerReviver> reviver_;
    std::unique_ptr<QObject> lifecycle_;  // ties the reviver's connection to this object's life
    QString error_;
};

} // namespace glimmerpad
