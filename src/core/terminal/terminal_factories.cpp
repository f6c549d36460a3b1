/*
 * Fills TerminalFactories with the callables that build the real vendor clients. The cloud client
 * is created at once and shared by later calls, while the hub, on-terminal and Dejavoo callables
 * build a new object each time they are invoked. Ports and logger are copied into the callables,
 * because the parameters are gone once the function returns.
 */
#include "core/terminal/terminal_factories.h"

#include "core/storage/secure_credential_store.h"
#include "core/terminal/dejavoo_payment_terminal.h"
#include "core/terminal/lan_payment_terminal.h"

namespace glimmerpad::terminal {

TerminalFactories makeTerminalFactories(TerminalEndpoints endpoints, storage::SecureCredentialStore& secrets,
                                        std::function<QCoro::Task<std::optional<std::string>>()> merchantNoLookup,
                                        std::shared_ptr<obs::ObsLogger> logger,
                                        std::function<bool()> tourSandboxRunning) {
    // One cloud client for the device; the key is read from the credential store on every call, so a
    // key provisioned later takes effect without a restart.
    CloudPaymentClientOptions cloudOptions;
    cloudOptions.baseUrl = endpoints.cloudBaseUrl;
    // Captures the store by reference, so this callable must not run after the store is destroyed.
    cloudOptions.signingKey = [&secrets] { return secrets.read(kCodePaySigningKeyCredential); };
    cloudOptions.merchantNoLookup = std::move(merchantNoLookup);
    cloudOptions.logger = logger;
    auto cloud = std::make_shared<CloudPaymentClient>(std::move(cloudOptions));

    TerminalFactories f;
    // Hands out the same client each time; the captured shared pointer keeps it alive.
    f.cloud = [cloud] { return cloud; };
    f.lanHub = [logger, port = endpoints.hubPort](const std::string& address) {
        LanPaymentTerminalOptions o;
        o.address = address;
        o.port = port;
        o.logger = logger;
        return std::make_shared<LanPaymentTerminal>(std::move(o));
    };
    f.onTerminal = [] { return std::make_shared<IntentPaymentTerminal>(); };
    f.onTerminalSupported = [] { return IntentPaymentTerminal::isSupported(); };
    f.dejavoo = [logger, port = endpoints.dejavooPort](const std::string& address) {
        DejavooOptions o;
        o.address = address;
        o.port = port;
        o.logger = logger;
        return std::make_shared<DejavooPaymentTerminal>(std::move(o));
    };
    // May be empty: TerminalSelector tests it before calling.
    f.tourSandboxRunning = std::move(tourSandboxRunning);
    return f;
}

} // namespace glimmerpad::terminal
