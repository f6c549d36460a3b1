#pragma once

#include "core/network/router.h"

#include <functional>
#include <optional>
#include <string>

namespace glimmerpad::network {

// What /health reads from the store; each runs on the store thread.
struct HealthSources {
    std::function<std::optional<std::string>()> storeId;                                   // none when not linked
    std::function<std::string(const std::string& storeId)> mutationEpoch;                  // creates it on first use
    std::function<std::string(const std::string& storeId, const std::string& epoch)> settingsRevision;   // may throw
};

void mountHealth(Router& router, HealthSources sources, std::string deviceId);

} // namespace glimmerpad::network
