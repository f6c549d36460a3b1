#pragma once

#include "core/database/tables/store_settings_table.h"
#include "core/network/http/router.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

// The store settings row as every device reads it: one JSON object with a revision tag, so that a
// poll with If-None-Match is answered 304 until the row or the store's mutation epoch changes; and
// partial changes to it, which need `accessSettings` and nudge the cloud sync.
class StoreSettingsHandler {
public:
    explicit StoreSettingsHandler(const RouteDeps& deps);
    void mount(Router& router);

    // The reply object of GET and PATCH, members in the order devices read them.
    nlohmann::ordered_json toJson(const db::StoreSetting& row);
    // The quoted revision tag of the row.
    std::string etag(const db::StoreSetting& row);

private:
    HttpResponse get(HttpRequest& request);
    HttpResponse patch(HttpRequest& request);
    // 403 (401 without a token) unless the request may change each member the body names.
    void requireKeyPermissions(HttpRequest& request, const nlohmann::json& body);
    HttpResponse reply(const db::StoreSetting& row);
    // Before onboarding completes no staff member can sign in, so the new-store wizard of the
    // server's own device writes the profile, time zone and service flow without a token. Any
    // other device, and this one once the store is onboarded, needs the permissions.
    bool ownSetupWrite(const HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    std::function<void()> syncNow_;
    std::function<db::DateTime()> now_;
    std::string deviceId_;
};

// Whether an If-None-Match header names the tag: any comma-separated entry, trimmed and without
// one leading "W/", equal to it. "*" names nothing.
bool ifNoneMatchNames(const std::string& header, const std::string& tag);

// The first member of a store settings body whose value a reader of the row could not use (a
// cut-off time that is not HH:MM, opening hours or holidays that do not parse); none when all are
// well-formed.
std::optional<std::string> malformedStoreSetting(const db::StoreSettingsCompanion& patch);

// The app_settings keys that devices may read and write one by one. Hidden, and refused on write:
// the server's own records (card reversal holds, replay approvals, deposit refund proofs and
// intents, the store's mutation epoch), the store's cloud link (endpoint, token, store id and code),
// the onboarding flag and the sync cursors, which only their own flows write (the cloud identity and
// the onboarding flag through the cloud link routes, from this device alone). The route needs no staff
// token (onboarding writes through it before any staff exists), so this list is all that keeps a
// paired device away from those records.
bool isReservedAppSetting(const std::string& key);

class SettingsHandler {
public:
    explicit SettingsHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse getAll(HttpRequest& request);
    HttpResponse set(HttpRequest& request);

    db::AppDatabase& db_;
};

// Adds a range of whole closed days to the store's holidays. Needs `accessSettings`.
class HolidayHandler {
public:
    explicit HolidayHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse batch(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    std::function<void()> syncNow_;
    std::shared_ptr<obs::ObsLogger> logger_;
    std::function<db::DateTime()> now_;
};

} // namespace glimmerpad::network
