#include "core/push/push_register_client.h"

#include "core/cloud/cloud_http.h"

#include <nlohmann/json.hpp>

namespace glimmerpad::push {

namespace {

// The platform name the cloud files the token under.
constexpr const char* kPushPlatform = "windows";

// The answer's body as an object; any other body counts as an empty one.
nlohmann::json bodyObject(const std::string& body) {
    if (body.empty())
        return nlohmann::json::object();
    nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json::object();
}

} // namespace

QCoro::Task<PushRegisterResult> PushRegisterClient::registerToken(PushRegistration registration) {
    network::CloudCall call;
    call.method = "POST";
    call.url = network::cloudUrl(registration.endpoint, "/v1/push/register");
    call.bearer = registration.deviceToken;
    call.headers.set("Content-Type", "application/json");
    const nlohmann::json body{{"storeId", registration.storeId},
                              {"deviceId", registration.deviceId},
                              {"fcmToken", registration.pushToken},
                              {"platform", kPushPlatform}};
    call.body = QByteArray::fromStdString(body.dump());
    network::ApiRequest described;
    described.method = "POST";
    described.path = "/v1/push/register";
    const network::ApiReply reply = co_await http_->exchange(std::move(call), std::move(described));
    if (reply.status >= 500)
        throw std::runtime_error("push registration answered " + std::to_string(reply.status));
    PushRegisterResult result;
    if (reply.status == 401) {
        result.unauthorized = true;
    } else if (reply.status == 400) {
        result.badRequest = true;
    } else if (reply.status == 200) {
        const nlohmann::json answer = bodyObject(reply.body);
        const auto ok = answer.find("ok");
        result.registered = ok != answer.end() && ok->is_boolean() && ok->get<bool>();
    }
    co_return result;
}

} // namespace glimmerpad::push
