#pragma once

#include "core/network/http/router.h"
#include "core/network/lan/lan_auth.h"
#include "core/network/server/handlers/owner_cloud_check.h"
#include "core/network/server/handlers/staff_records.h"

#include <functional>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;
class PinAttemptLimiter;
struct ServerDeps;

// The staff resource of the primary: the staff list and its changes, PIN sign-in and elevation,
// session renewal and the owner's PIN reset through the cloud.
class StaffHandler {
public:
    explicit StaffHandler(const ServerDeps& deps, PinAttemptLimiter& pinAttempts);
    void mount(Router& router);

private:
    HttpResponse list(HttpRequest& request);
    HttpResponse create(HttpRequest& request);
    HttpResponse auth(HttpRequest& request);
    HttpResponse renewSession(HttpRequest& request);
    QCoro::Task<HttpResponse> ownerPinReset(HttpRequest& request);
    HttpResponse updateOrder(HttpRequest& request);
    HttpResponse update(HttpRequest& request);
    HttpResponse deactivate(HttpRequest& request);

    // Whether an active staff member other than `excludeStaffId` holds the PIN digest (one row read).
    bool pinInUse(const std::string& pinHash, std::optional<std::int64_t> excludeStaffId = std::nullopt);
    void replaceCategories(std::int64_t staffId, const std::vector<std::int64_t>& categoryIds, const std::string& deviceId);
    // Whether the staff member holds an owner role.
    bool isOwnerStaff(std::int64_t staffId);
    bool isOwnerRole(std::optional<std::int64_t> roleId);

    db::AppDatabase& db_;
    std::function<void()> syncNow_;
    ActionTokenService& tokens_;
    OwnerCloudCheck ownerCloudCheck_;
    PinAttemptLimiter& pinAttempts_;
    Clock clock_;
};

} // namespace glimmerpad::network
