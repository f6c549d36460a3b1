#pragma once

#include "core/network/http/router.h"

#include <string>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

struct RouteDeps;

// The store's link to its cloud store, written by the flows that make or bind the store on this
// device and read by every paired device:
// - GET /api/cloud/identity: {"storeId", "storeCode"}, each null when not set;
// - PUT /api/cloud/identity {"storeId", "storeCode"}: both non-empty texts, written together;
// - POST /api/onboarding/complete: marks the store's onboarding complete.
// The two writes are taken only from this device's own client (its LAN session names the server's
// own device id): any other paired device is answered 403 "own_device_only" and nothing is written.
// These keys are hidden from and refused by the plain app settings route.
class CloudLinkHandler {
public:
    explicit CloudLinkHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse identity(HttpRequest& request);
    HttpResponse setIdentity(HttpRequest& request);
    HttpResponse completeOnboarding(HttpRequest& request);
    // 403 "own_device_only" unless the request comes from the server's own device.
    void requireOwnDevice(const HttpRequest& request) const;

    db::AppDatabase& db_;
    std::string deviceId_;
};

} // namespace glimmerpad::network
