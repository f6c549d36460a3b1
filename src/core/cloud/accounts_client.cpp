#include "core/cloud/accounts_client.h"

#include "core/models/json_read.h"
#include "core/network/http/api_error.h"

#include <QByteArray>
#include <QUrl>

#include <algorithm>

namespace glimmerpad::network {

using nlohmann::ordered_json;
using models::JsonDecodeError;

namespace {

// The store id comes from a cloud reply: one path segment, whatever it holds.
std::string pathSegment(const std::string& value) {
    return QUrl::toPercentEncoding(QString::fromStdString(value)).toStdString();
}

[[noreturn]] void missingText(const char* record, const char* key) {
    throw JsonDecodeError(std::string(record) + "." + key, "missing or not a String");
}

// A required text member: present and text, else the record's format error.
std::string requiredText(const ordered_json& object, const char* record, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        missingText(record, key);
    return it->get<std::string>();
}

// Absent, null or text; any other kind is a type error.
std::optional<std::string> optionalText(const ordered_json& object, const char* record, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw JsonDecodeError(std::string(record) + "." + key, "must be a String");
    return it->get<std::string>();
}

// Absent or null give the fallback; a value of another kind than the fallback's is a type error.
std::string textOr(const ordered_json& object, const char* record, const char* key, const char* fallback) {
    return optionalText(object, record, key).value_or(fallback);
}

bool boolOr(const ordered_json& object, const char* record, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return false;
    if (!it->is_boolean())
        throw JsonDecodeError(std::string(record) + "." + key, "must be a bool");
    return it->get<bool>();
}

std::vector<std::string> textList(const ordered_json& object, const char* record, const char* key) {
    std::vector<std::string> out;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return out;
    if (!it->is_array())
        throw JsonDecodeError(std::string(record) + "." + key, "must be a List");
    for (const auto& item : *it) {
        if (!item.is_string())
            throw JsonDecodeError(std::string(record) + "." + key, "must hold Strings only");
        out.push_back(item.get<std::string>());
    }
    return out;
}

const ordered_json& objectElement(const ordered_json& item, const char* record) {
    if (!item.is_object())
        throw JsonDecodeError(record, "must be an object");
    return item;
}

StoreSummary readStore(const ordered_json& item) {
    const ordered_json& o = objectElement(item, "StoreSummary");
    StoreSummary s;
    s.storeId = requiredText(o, "StoreSummary", "storeId");
    s.storeCode = requiredText(o, "StoreSummary", "storeCode");
    s.name = textOr(o, "StoreSummary", "name", "");
    s.active = boolOr(o, "StoreSummary", "active");
    s.organizationId = optionalText(o, "StoreSummary", "organizationId");
    s.role = optionalText(o, "StoreSummary", "role");
    optionalText(o, "StoreSummary", "plan");
    optionalText(o, "StoreSummary", "accessVia");
    return s;
}

OrgSummary readOrg(const ordered_json& item) {
    const ordered_json& o = objectElement(item, "OrgSummary");
    OrgSummary g;
    g.organizationId = requiredText(o, "OrgSummary", "organizationId");
    g.name = optionalText(o, "OrgSummary", "name");
    g.displayName = optionalText(o, "OrgSummary", "displayName");
    g.role = textOr(o, "OrgSummary", "role", "");
    g.isOwner = boolOr(o, "OrgSummary", "isOwner");
    g.storeIds = textList(o, "OrgSummary", "storeIds");
    g.roleKey = optionalText(o, "OrgSummary", "roleKey");
    g.permissions = textList(o, "OrgSummary", "permissions");
    return g;
}

// The body of an answer the operation takes: an object, a text holding one, or nothing (an empty
// object). A text that is not a JSON object ends the call.
ordered_json takenBody(const ApiReply& reply) {
    if (reply.body.empty())
        return ordered_json::object();
    ordered_json parsed = ordered_json::parse(reply.body, nullptr, false);
    if (parsed.is_string() && !parsed.get<std::string>().empty())
        parsed = ordered_json::parse(parsed.get<std::string>(), nullptr, false);
    if (!parsed.is_object())
        throw JsonDecodeError("", "the answer is not a JSON object");
    return parsed;
}

// The answer's "error" code when its body is an object holding a text there.
std::optional<std::string> errorCodeOf(const ApiReply& reply) {
    const ordered_json parsed = ordered_json::parse(reply.body, nullptr, false);
    if (!parsed.is_object())
        return std::nullopt;
    const auto it = parsed.find("error");
    if (it == parsed.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

ordered_json textOrNull(const std::optional<std::string>& value) {
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

// Bodies are made outside the coroutines: GCC 12 refuses braced lists of literals in a coroutine frame.
ordered_json emailBody(const std::string& email) { return ordered_json{{"email", email}}; }
ordered_json otpBody(const std::string& email, const std::string& code) {
    return ordered_json{{"email", email}, {"code", code}};
}
ordered_json refreshBody(const std::string& token) { return ordered_json{{"refresh", token}}; }
ordered_json bindBody(const std::string& storeId, const std::string& deviceId, const std::string& publicKey) {
    return ordered_json{{"storeId", storeId}, {"deviceId", deviceId}, {"publicKey", publicKey}};
}
ordered_json transferBody(const std::string& storeId, const std::string& deviceToken) {
    return ordered_json{{"storeId", storeId}, {"deviceToken", deviceToken}};
}
ordered_json certBody(const std::string& fingerprint) { return ordered_json{{"certFingerprint", fingerprint}}; }

} // namespace

bool OrgSummary::canCreateStores() const {
    if (!roleKey)
        return role == "owner" || role == "hq_admin";
    return isOwner || std::find(permissions.begin(), permissions.end(), "stores.create") != permissions.end();
}

std::vector<StoreSummary> MeResult::bindableStores() const {
    std::vector<StoreSummary> out;
    for (const auto& s : stores)
        if (s.canBindDevice())
            out.push_back(s);
    return out;
}

MeResult AccountsClient::readMe(const ordered_json& body) {
    MeResult me;
    me.userId = requiredText(body, "MeResult", "userId");
    optionalText(body, "MeResult", "email");
    optionalText(body, "MeResult", "status");
    if (const auto stores = body.find("stores"); stores != body.end() && !stores->is_null()) {
        if (!stores->is_array())
            throw JsonDecodeError("MeResult.stores", "must be a List");
        for (const auto& item : *stores)
            me.stores.push_back(readStore(item));
    }
    if (const auto orgs = body.find("organizations"); orgs != body.end() && orgs->is_array()) {
        std::vector<OrgSummary> list;
        for (const auto& item : *orgs)
            list.push_back(readOrg(item));
        me.organizations = std::move(list);
    }
    return me;
}

RosterResult AccountsClient::readRoster(const ordered_json& body) {
    const auto version = body.find("rosterVersion");
    if (version == body.end() || !version->is_number())
        throw JsonDecodeError("RosterResult.rosterVersion", "missing or not a number");
    const auto primary = body.find("primary");
    if (primary == body.end() || !primary->is_object())
        throw JsonDecodeError("RosterResult.primary", "missing or not an object");
    requiredText(*primary, "RosterPrimary", "deviceId");
    optionalText(*primary, "RosterPrimary", "certFingerprint");
    if (const auto devices = body.find("devices"); devices != body.end() && !devices->is_null()) {
        if (!devices->is_array())
            throw JsonDecodeError("RosterResult.devices", "must be a List");
        for (const auto& item : *devices) {
            const ordered_json& d = objectElement(item, "RosterDevice");
            requiredText(d, "RosterDevice", "deviceId");
            requiredText(d, "RosterDevice", "publicKey");
        }
    }
    // A primary that has not published its certificate yet pins nothing.
    nlohmann::json plain = body;
    if (!plain["primary"].contains("certFingerprint") || plain["primary"]["certFingerprint"].is_null())
        plain["primary"]["certFingerprint"] = "";
    return RosterResult::fromJson(plain);
}

ordered_json AccountsClient::onboardBody(const OnboardRequest& r) {
    return ordered_json{{"nonce", r.nonce},
                        {"deviceId", r.deviceId},
                        {"publicKey", r.publicKey},
                        {"name", textOrNull(r.name)},
                        {"contactEmail", textOrNull(r.contactEmail)},
                        {"contactPhone", textOrNull(r.contactPhone)},
                        {"address", textOrNull(r.address)},
                        {"businessType", "salon"},
                        {"timezone", textOrNull(r.timezone)},
                        {"currency", "USD"},
                        {"appVersion", kAccountsAppVersion},
                        {"platform", "windows"},
                        {"model", textOrNull(r.model)}};
}

ordered_json AccountsClient::createStoreBody(const CreateStoreRequest& r) {
    ordered_json body{{"name", r.name},
                      {"businessType", "salon"},
                      {"timezone", textOrNull(r.timezone)},
                      {"currency", "USD"},
                      {"address", textOrNull(r.address)},
                      {"contactEmail", textOrNull(r.contactEmail)},
                      {"contactPhone", textOrNull(r.contactPhone)},
                      {"deviceId", r.deviceId},
                      {"publicKey", r.publicKey},
                      {"nonce", r.nonce}};
    if (r.organizationId)
        body["organizationId"] = *r.organizationId;
    if (r.createNewOrganization)
        body["createNewOrganization"] = true;
    return body;
}

ordered_json AccountsClient::enrollBody(const EnrollRequest& r) {
    return ordered_json{{"storeId", r.storeId},       {"deviceId", r.deviceId},
                        {"publicKey", r.publicKey},   {"name", r.name},
                        {"platform", "windows"},      {"model", textOrNull(r.model)},
                        {"appVersion", kAccountsAppVersion}, {"role", "secondary"}};
}

ordered_json AccountsClient::heartbeatBody(const HeartbeatRequest& r) {
    ordered_json body{{"storeId", r.storeId}, {"appVersion", kAccountsAppVersion}};
    if (r.metrics)
        body["metrics"] = *r.metrics;
    if (r.liveDeviceIds)
        body["liveDeviceIds"] = *r.liveDeviceIds;
    return body;
}

QCoro::Task<ApiReply> AccountsClient::send(std::string method, std::string path, std::optional<ordered_json> body,
                                           std::optional<std::string> bearer, std::string endpoint) {
    ApiRequest described;
    described.method = method;
    described.path = cloudUrl(endpoint, path);
    CloudCall call;
    call.method = method;
    call.url = cloudUrl(std::move(endpoint), path);
    call.bearer = std::move(bearer);
    call.headers.set("Accept", "application/json");
    if (body) {
        call.headers.set("Content-Type", "application/json");
        call.body = QByteArray::fromStdString(body->dump());
    }
    call.connectLimit = limits_.connect;
    call.idleLimit = limits_.transfer;
    CloudHttpClient http(trust_, interceptor_);
    const ApiReply answer = co_await http.exchange(std::move(call), described);
    if (answer.status >= 500 || answer.status <= 0) {
        ApiError failure(ApiErrorKind::badResponse, described, answer, "HTTP " + std::to_string(answer.status));
        throw failure;
    }
    co_return answer;
}

QCoro::Task<MeResult> AccountsClient::me(std::string accessToken, std::string endpoint) {
    const ApiReply answer = co_await send("GET", "/v1/me", std::nullopt, accessToken, endpoint);
    if (answer.status == 401)
        throw UnauthorizedException();
    if (answer.status != 200)
        throw AccountsException("me failed", answer.status);
    const ordered_json body = takenBody(answer);
    co_return readMe(body);
}

QCoro::Task<> AccountsClient::login(std::string email, std::string endpoint) {
    const ApiReply answer = co_await send("POST", "/v1/auth/login", emailBody(email), std::nullopt, endpoint);
    if (answer.status >= 400)
        throw AccountsException("login failed", answer.status);
}

QCoro::Task<std::optional<SessionTokens>> AccountsClient::verifyOtp(std::string email, std::string code,
                                                                    std::string endpoint) {
    const ApiReply answer =
        co_await send("POST", "/v1/auth/verify-otp", otpBody(email, code), std::nullopt, endpoint);
    if (answer.status == 401)
        co_return std::nullopt;
    if (answer.status != 200)
        throw AccountsException("verify-otp failed", answer.status);
    const ordered_json body = takenBody(answer);
    SessionTokens tokens;
    tokens.access = requiredText(body, "SessionTokens", "access");
    tokens.refresh = requiredText(body, "SessionTokens", "refresh");
    co_return tokens;
}

QCoro::Task<std::optional<RefreshResult>> AccountsClient::refresh(std::string refreshToken, std::string endpoint) {
    const ApiReply answer =
        co_await send("POST", "/v1/auth/refresh", refreshBody(refreshToken), std::nullopt, endpoint);
    if (answer.status == 401)
        co_return std::nullopt;
    if (answer.status != 200)
        throw AccountsException("refresh failed", answer.status);
    const ordered_json body = takenBody(answer);
    const auto access = body.find("access");
    if (access == body.end() || access->is_null())
        co_return std::nullopt;
    RefreshResult result;
    result.access = requiredText(body, "RefreshResult", "access");
    result.refresh = optionalText(body, "RefreshResult", "refresh");
    co_return result;
}

QCoro::Task<RegisterOutcome> AccountsClient::registerCredentials(std::string email, std::string deviceToken,
                                                                 std::string endpoint) {
    const ApiReply answer =
        co_await send("POST", "/v1/auth/register-credentials", emailBody(email), deviceToken, endpoint);
    if (answer.status == 202)
        co_return RegisterOutcome::sent;
    if (answer.status == 401)
        co_return RegisterOutcome::badDeviceToken;
    if (answer.status == 409)
        co_return RegisterOutcome::emailConflict;
    throw AccountsException("register-credentials failed", answer.status);
}

QCoro::Task<OnboardResult> AccountsClient::onboard(OnboardRequest request, std::string endpoint) {
    const ApiReply answer = co_await send("POST", "/v1/onboard", onboardBody(request), std::nullopt, endpoint);
    if (answer.status != 200)
        throw AccountsException("onboard failed", answer.status);
    const ordered_json body = takenBody(answer);
    OnboardResult result;
    result.userId = requiredText(body, "OnboardResult", "userId");
    result.storeId = requiredText(body, "OnboardResult", "storeId");
    result.storeCode = requiredText(body, "OnboardResult", "storeCode");
    result.deviceToken = requiredText(body, "OnboardResult", "deviceToken");
    co_return result;
}

QCoro::Task<CreatedStore> AccountsClient::createStore(CreateStoreRequest request, std::string accessToken,
                                                      std::string endpoint) {
    const ApiReply answer =
        co_await send("POST", "/v1/stores/create", createStoreBody(request), accessToken, endpoint);
    if (answer.status == 401)
        throw UnauthorizedException();
    if (answer.status != 200) {
        const std::optional<std::string> code = errorCodeOf(answer);
        if (answer.status == 400 && code == "ambiguous_organization")
            throw AmbiguousOrganizationException(400);
        if (answer.status == 403 && code == "not_a_member_of_organization")
            throw NotAMemberOfOrganizationException();
        if (answer.status == 409 && code == "organization_owner_not_registered")
            throw OrganizationOwnerNotRegisteredException();
        throw AccountsException("create store failed", answer.status);
    }
    const ordered_json body = takenBody(answer);
    CreatedStore result;
    result.storeId = requiredText(body, "CreatedStore", "storeId");
    result.storeCode = requiredText(body, "CreatedStore", "storeCode");
    result.deviceToken = requiredText(body, "CreatedStore", "deviceToken");
    co_return result;
}

QCoro::Task<std::optional<std::string>> AccountsClient::bindDevice(std::string storeId, std::string deviceId,
                                                                   std::string publicKey, std::string accessToken,
                                                                   std::string endpoint) {
    const ApiReply answer = co_await send("POST", "/v1/stores/bind-device", bindBody(storeId, deviceId, publicKey),
                                          accessToken, endpoint);
    if (answer.status == 401)
        throw UnauthorizedException();
    if (answer.status == 403)
        co_return std::nullopt;
    if (answer.status != 200)
        throw AccountsException("bind-device failed", answer.status);
    const ordered_json body = takenBody(answer);
    co_return optionalText(body, "BindDevice", "deviceToken");
}

QCoro::Task<std::optional<std::string>> AccountsClient::enrollDevice(EnrollRequest request, std::string accessToken,
                                                                     std::string endpoint) {
    const ApiReply answer = co_await send("POST", "/v1/stores/devices", enrollBody(request), accessToken, endpoint);
    if (answer.status == 401)
        throw UnauthorizedException();
    if (answer.status == 403)
        co_return std::nullopt;
    if (answer.status != 200)
        throw AccountsException("enroll failed", answer.status);
    const ordered_json body = takenBody(answer);
    co_return optionalText(body, "EnrollDevice", "deviceToken");
}

QCoro::Task<bool> AccountsClient::transferStore(std::string storeId, std::string deviceToken, std::string accessToken,
                                                std::string endpoint) {
    const ApiReply answer =
        co_await send("POST", "/v1/stores/transfer", transferBody(storeId, deviceToken), accessToken, endpoint);
    if (answer.status == 200)
        co_return true;
    if (answer.status == 401)
        throw UnauthorizedException();
    if (answer.status == 403)
        co_return false;
    if (answer.status == 409 && errorCodeOf(answer) == "ambiguous_organization")
        throw AmbiguousOrganizationException(409);
    throw AccountsException("transfer failed", answer.status);
}

QCoro::Task<RosterResult> AccountsClient::getRoster(std::string storeId, std::string deviceToken, std::string endpoint) {
    const ApiReply answer =
        co_await send("GET", "/v1/stores/" + pathSegment(storeId) + "/devices", std::nullopt, deviceToken, endpoint);
    if (answer.status == 401)
        throw UnauthorizedException();
    if (answer.status != 200)
        throw AccountsException("roster failed", answer.status);
    const ordered_json body = takenBody(answer);
    co_return readRoster(body);
}

QCoro::Task<HeartbeatResult> AccountsClient::heartbeat(HeartbeatRequest request, std::string deviceToken,
                                                       std::string endpoint) {
    const ApiReply answer = co_await send("POST", "/v1/heartbeat", heartbeatBody(request), deviceToken, endpoint);
    HeartbeatResult result;
    result.ok = answer.status == 200;
    co_return result;
}

QCoro::Task<bool> AccountsClient::claimPrimaryCert(std::string certFingerprint, std::string deviceToken,
                                                   std::string endpoint, std::string storeId) {
    const ApiReply answer = co_await send("POST", "/v1/stores/" + pathSegment(storeId) + "/primary-cert", certBody(certFingerprint),
                                          deviceToken, endpoint);
    if (answer.status == 401)
        throw UnauthorizedException();
    if (answer.status != 200)
        throw AccountsException("primary-cert failed", answer.status);
    co_return true;
}

} // namespace glimmerpad::network
