#pragma once

// The real terminal parts the selection builds: the cloud payments client over the store's signing
// key in the secure credential store, the terminal hub and Dejavoo terminals on the store network.

#include "core/terminal/cloud_payment_client.h"
#include "core/terminal/terminal_config.h"

#include <functional>
#include <memory>
#include <string>

namespace glimmerpad::storage {
class SecureCredentialStore;
}

namespace glimmerpad::terminal {

struct TerminalEndpoints {
    std::string cloudBaseUrl;   // a setting: the vendor's cloud payments endpoint
    int hubPort = kHubPort;
    int dejavooPort = kDejavooPort;
};

// `secrets` must outlive the factories. The merchant number comes from the primary's card journal.
TerminalFactories makeTerminalFactories(TerminalEndpoints endpoints, storage::SecureCredentialStore& secrets,
                                        std::function<QCoro::Task<std::optional<std::string>>()> merchantNoLookup,
                                        std::shared_ptr<obs::ObsLogger> logger,
                                        std::function<bool()> tourSandboxRunning);

} // namespace glimmerpad::terminal
