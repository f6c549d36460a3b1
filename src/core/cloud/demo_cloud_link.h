#pragma once

// The demonstration store's link to the stand-in cloud on this machine. At start-up, while the store
// is the demonstration store, holds no device token and the cloud address is plain http to this
// machine, it registers by the same road as a new store's wizard (the registration it is given:
// the demonstration nonce, the identity through the store's own routes, the device token, then the
// claim of the primary certificate). Without success it says so once in the log and tries again at
// the next start.

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::storage {
class SecureCredentialStore;
}

namespace glimmerpad::network {

enum class DemoCloudLinkOutcome { linked, notAsked, notLinked };

class DemoCloudLinker {
public:
    // Registers the store with the cloud: none when it is registered, else the failure's code.
    using Registration = std::function<QCoro::Task<std::optional<std::string>>()>;

    DemoCloudLinker(db::AppDatabase& database, storage::SecureCredentialStore& secrets, std::string deviceId,
                    std::string cloudAddress, Registration registration);

    // Whether the address is one the demonstration store links to: plain http to this machine.
    static bool isLoopbackHttp(const std::string& address);

    QCoro::Task<DemoCloudLinkOutcome> link();
    // After this, a link under way stops at its next step.
    void cancel() { *alive_ = false; }

private:
    db::AppDatabase& database_;
    storage::SecureCredentialStore& secrets_;
    std::string deviceId_;
    std::string cloudAddress_;
    Registration registration_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::network
