/*
 * Serves the routes that read and write the store's cloud identity and its onboarding mark, all
 * kept as app settings in the database. mount wraps each handler in guarded, and the two writing
 * handlers call requireOwnDevice before they parse or store anything, while the reading one has no
 * such check.
 */
#include "core/cloud_link/cloud_link_routes.h"

#include "core/database/app_database.h"
#include "core/database/ops/app_settings_store.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/route_deps.h"
#include "core/network/server/route_support.h"

#include <nlohmann/json.hpp>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

db::TextSetting storeCodeSetting() {
    return {"store_code"};
}

db::FlagSetting onboardingCompleteSetting() {
    return {"onboarding_complete"};
}

// A member that must hold a non-empty text.
std::string requiredNonEmpty(const JsonBody& body, const std::string& key) {
    std::string value = body.requiredText(key);
    // An empty string counts as not given, so {"storeId": ""} goes to refuse under its own key.
    if (value.empty())
        body.refuse(key);
    return value;
}

} // namespace

CloudLinkHandler::CloudLinkHandler(const RouteDeps& deps) : db_(*deps.database), deviceId_(deps.deviceId) {}

void CloudLinkHandler::mount(Router& r) {
    // The routes capture this, so the handler must live as long as the router can call them.
    r.get("/api/cloud/identity", [this](HttpRequest& q) { return guarded(q, [&] { return identity(q); }); });
    r.put("/api/cloud/identity", [this](HttpRequest& q) { return guarded(q, [&] { return setIdentity(q); }); });
    r.post("/api/onboarding/complete",
           [this](HttpRequest& q) { return guarded(q, [&] { return completeOnboarding(q); }); });
}

void CloudLinkHandler::requireOwnDevice(const HttpRequest& request) const {
    const std::string* device = request.contextValue<std::string>("lanDeviceId");
    // An empty own id matches nobody: without that test a session with an empty device id would
    // equal it and pass.
    if (deviceId_.empty() || !device || *device != deviceId_)
        throw HttpError(403, "own_device_only");
}

HttpResponse CloudLinkHandler::identity(HttpRequest&) {
    const db::AppSettingsStore settings(db_);
    const auto storeId = settings.get(db::settings::storeId());
    const auto storeCode = settings.get(storeCodeSetting());
    return HttpResponse::json(200, {{"storeId", nullable(storeId)}, {"storeCode", nullable(storeCode)}});
}

HttpResponse CloudLinkHandler::setIdentity(HttpRequest& q) {
    requireOwnDevice(q);
    const JsonBody body = JsonBody::parseObject(q.body);
    // Both members are read before the transaction opens, so a bad storeCode is found while
    // storeId is still unwritten.
    const std::string storeId = requiredNonEmpty(body, "storeId");
    const std::string storeCode = requiredNonEmpty(body, "storeCode");
    // One transaction keeps the pair together: if the second set throws, the new id does not stay
    // beside the old code.
    db_.transaction([&] {
        db::AppSettingsStore settings(db_);
        settings.set(db::settings::storeId(), storeId);
        settings.set(storeCodeSetting(), storeCode);
    });
    return okReply();
}

HttpResponse CloudLinkHandler::completeOnboarding(HttpRequest& q) {
    requireOwnDevice(q);
    db::AppSettingsStore(db_).set(onboardingCompleteSetting(), true);
    return okReply();
}

} // namespace glimmerpad::network
