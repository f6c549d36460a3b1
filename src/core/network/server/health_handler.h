#pragma once

#include "core/network/http/router.h"

#include <functional>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// What /health reads from the store; each runs on the store thread.
struct HealthSources {
    std::function<std::optional<std::string>()> storeId;                                   // none when not linked
    std::function<std::string(const std::string& storeId)> mutationEpoch;                  // creates it on first use
    std::function<std::string(const std::string& storeId, const std::string& epoch)> settingsRevision;   // may throw
};

// The readers of the store database: the app setting "store_id", the store's mutation epoch and the
// store settings revision.
HealthSources databaseHealthSources(db::AppDatabase& db);

// GET /health: answered without a LAN session, so that devices can find and probe the primary.
class HealthHandler {
public:
    HealthHandler(HealthSources sources, std::string deviceId)
        : sources_(std::move(sources)), deviceId_(std::move(deviceId)) {}
    void mount(Router& router);

private:
    HttpResponse health(HttpRequest& request) const;

    HealthSources sources_;
    std::string deviceId_;
};

} // namespace glimmerpad::network
