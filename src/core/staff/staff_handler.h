#pragma once

#include "core/network/http/router.h"
#include "core/network/http/clock.h"
#include "core/cloud/owner_cloud_check.h"
#include "core/staff/staff_records.h"

#include <QCoro/QCoroFwd>

#include <functional>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;
class PinAttemptLimiter;
struct RouteDeps;

// The staff resource of the primary: the staff list and its changes, PIN sign-in and elevation,
// session renewal and the owner's PIN reset through the cloud.
class StaffHandler {
public:
    StaffHandler(const RouteDeps& deps, PinAttemptLimiter& pinAttempts, OwnerCloudCheck ownerCloudCheck);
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
