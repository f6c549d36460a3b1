#pragma once

// The demonstration store's link to the stand-in cloud on this machine. At start-up, while the store
// is the demonstration store, holds no device token and the cloud address is plain http to this
// machine, it onboards with the demonstration nonce and this device's id and keeps the device token
// it is given. Without an answer it says so once in the log and tries again at the next start.

#include "core/cloud/cloud_http.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::storage {
class SecureCredentialStore;
}

namespace glimmerpad::network {

enum class DemoCloudLinkOutcome { linked, notAsked, noAnswer, refused };

class DemoCloudLinker {
public:
    DemoCloudLinker(db::AppDatabase& database, storage::SecureCredentialStore& secrets, std::string deviceId,
                    std::string cloudAddress);

    // Whether the address is one the demonstration store links to: plain http to this machine.
    static bool isLoopbackHttp(const std::string& address);

    QCoro::Task<DemoCloudLinkOutcome> link();
    // After this, a link under way stops at its next step and keeps nothing.
    void cancel() { *alive_ = false; }

private:
    db::AppDatabase& database_;
    storage::SecureCredentialStore& secrets_;
    std::string deviceId_;
    std::string cloudAddress_;
    CloudHttpClient http_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::network
