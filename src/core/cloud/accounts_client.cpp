#include "core/cloud/accounts_client.h"

#include "core/network/http/api_error.h"

#include <QByteArray>

namespace glimmerpad::network {

using nlohmann::json;

namespace {

std::optional<std::string> optText(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw std::invalid_argument(std::string(key) + " is not a text");
    return it->get<std::string>();
}

std::string text(const json& object, const char* key) {
    auto value = optText(object, key);
    if (!value)
        throw std::invalid_argument(std::string(key) + " is missing");
    return *value;
}

MeResult readMe(const json& body) {
    if (!body.is_object())
        throw std::invalid_argument("the account is not an object");
    MeResult me;
    me.userId = text(body, "userId");
    me.email = optText(body, "email");
    me.status = optText(body, "status");
    if (auto stores = body.find("stores"); stores != body.end() && stores->is_array()) {
        for (const auto& item : *stores) {
            if (!item.is_object())
                throw std::invalid_argument("a store is not an object");
            StoreSummary s;
            s.storeId = text(item, "storeId");
            s.storeCode = text(item, "storeCode");
            s.name = optText(item, "name");
            s.organizationId = optText(item, "organizationId");
            s.role = optText(item, "role");
            if (auto active = item.find("active"); active != item.end() && active->is_boolean())
                s.active = active->get<bool>();
            me.stores.push_back(std::move(s));
        }
    }
    return me;
}

QCoro::Task<ApiReply> accountsExchange(CloudTlsTrust trust, AccountsClient::Limits limits, std::string method,
                                       std::string path, std::optional<json> body, std::optional<std::string> bearer,
                                       std::string endpoint) {
    ApiRequest described;
    described.method = method;
    described.path = path;
    CloudCall call;
    call.method = method;
    call.url = cloudUrl(std::move(endpoint), path);
    call.bearer = std::move(bearer);
    call.headers.set("Accept", "application/json");
    if (body) {
        call.headers.set("Content-Type", "application/json");
        call.body = QByteArray::fromStdString(body->dump());
    }
    call.connectLimit = limits.connect;
    call.idleLimit = limits.transfer;
    CloudHttpClient http(std::move(trust));
    const ApiReply answer = co_await http.exchange(std::move(call), std::move(described));
    co_return answer;
}

// Bodies are made outside the coroutines: GCC 12 refuses braced lists of literals in a coroutine frame.
json accountsLoginBody(const std::string& email) {
    return json{{"email", email}};
}
json accountsOtpBody(const std::string& email, const std::string& code) {
    return json{{"email", email}, {"code", code}};
}

} // namespace

QCoro::Task<MeResult> AccountsClient::me(std::string accessToken, std::string endpoint) {
    ApiRequest described;
    described.method = "GET";
    described.path = "/v1/me";
    const ApiReply answer =
        co_await accountsExchange(trust_, limits_, "GET", "/v1/me", std::nullopt, accessToken, endpoint);
    if (answer.status >= 500)
        throw ApiError(ApiErrorKind::badResponse, described, answer, "HTTP " + std::to_string(answer.status));
    if (answer.status == 401)
        throw UnauthorizedException();
    if (answer.status != 200)
        throw AccountsException("me failed", answer.status);
    try {
        co_return readMe(json::parse(answer.body));
    } catch (const std::exception& e) {
        throw ApiError(ApiErrorKind::badResponse, described, answer, std::string("unreadable account: ") + e.what());
    }
}

QCoro::Task<> AccountsClient::login(std::string email, std::string endpoint) {
    const ApiReply answer = co_await accountsExchange(trust_, limits_, "POST", "/v1/auth/login",
                                                      accountsLoginBody(email), std::nullopt, endpoint);
    if (answer.status >= 500) {
        ApiRequest described;
        described.method = "POST";
        described.path = "/v1/auth/login";
        throw ApiError(ApiErrorKind::badResponse, described, answer, "HTTP " + std::to_string(answer.status));
    }
    if (answer.status >= 400)
        throw AccountsException("login failed", answer.status);
}

QCoro::Task<std::optional<std::string>> AccountsClient::verifyOtp(std::string email, std::string code,
                                                                  std::string endpoint) {
    ApiRequest described;
    described.method = "POST";
    described.path = "/v1/auth/verify-otp";
    const ApiReply answer = co_await accountsExchange(trust_, limits_, "POST", "/v1/auth/verify-otp",
                                                      accountsOtpBody(email, code), std::nullopt, endpoint);
    if (answer.status >= 500)
        throw ApiError(ApiErrorKind::badResponse, described, answer, "HTTP " + std::to_string(answer.status));
    if (answer.status == 401)
        co_return std::nullopt;
    if (answer.status != 200)
        throw AccountsException("verify failed", answer.status);
    const json parsed = json::parse(answer.body, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("access") || !parsed["access"].is_string())
        throw ApiError(ApiErrorKind::badResponse, described, answer, "the verification answer carries no token");
    co_return parsed["access"].get<std::string>();
}

} // namespace glimmerpad::network
