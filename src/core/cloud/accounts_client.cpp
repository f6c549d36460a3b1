#include "core/cloud/accounts_client.h"

#include "core/network/http/api_error.h"

#include <QCoro/QCoroNetworkReply>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <memory>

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
    while (!endpoint.empty() && endpoint.back() == '/')
        endpoint.pop_back();
    const QUrl url(QString::fromStdString(endpoint + path));
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        throw ApiError(ApiErrorKind::unknown, described, std::nullopt, "the cloud address is not an https address");

    QNetworkRequest request(url);
    if (bearer)
        request.setRawHeader("Authorization", QByteArray::fromStdString("Bearer " + *bearer));
    request.setRawHeader("Accept", "application/json");
    if (body)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(limits.transfer.count()));

    // Deleted later: the reply's finished signal may still be on the stack when the call resumes.
    std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager*)> manager(
        new QNetworkAccessManager, [](QNetworkAccessManager* m) { m->deleteLater(); });
    QNetworkReply* reply =
        body ? manager->post(request, QByteArray::fromStdString(body->dump())) : manager->get(request);
    const std::optional<std::string> extra = trust.extraCertificateFingerprint;
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply, extra](const QList<QSslError>& errors) {
        if (!extra)
            return;
        const QSslCertificate peer = reply->sslConfiguration().peerCertificate();
        const std::string fp =
            peer.isNull() ? std::string() : "sha256:" + peer.digest(QCryptographicHash::Sha256).toHex().toStdString();
        if (!fp.empty() && fp == *extra)
            reply->ignoreSslErrors(errors);
    });
    auto connected = std::make_shared<bool>(false);
    auto connectTimedOut = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::encrypted, reply, [connected] { *connected = true; });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [connected] { *connected = true; });
    QTimer::singleShot(limits.connect, reply, [reply, connected, connectTimedOut] {
        if (!*connected && reply->isRunning()) {
            *connectTimedOut = true;
            reply->abort();
        }
    });
    co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply, [](QNetworkReply* r) { r->deleteLater(); });

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        if (*connectTimedOut)
            throw ApiError(ApiErrorKind::connectionTimeout, described, std::nullopt, "connect time-out");
        switch (reply->error()) {
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError:
            throw ApiError(ApiErrorKind::receiveTimeout, described, std::nullopt, "time-out");
        case QNetworkReply::SslHandshakeFailedError:
            throw ApiError(ApiErrorKind::badCertificate, described, std::nullopt, "TLS handshake failed");
        default:
            throw ApiError(ApiErrorKind::connectionError, described, std::nullopt, "connection error");
        }
    }
    ApiReply answer;
    answer.status = status.toInt();
    answer.body = reply->readAll().toStdString();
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
