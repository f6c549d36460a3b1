#include "core/network/client/accounts_client.h"

#include "core/network/client/api_client.h"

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

} // namespace

QCoro::Task<MeResult> AccountsClient::me(std::string accessToken, std::string endpoint) {
    ApiRequest described;
    described.method = "GET";
    described.path = "/v1/me";
    while (!endpoint.empty() && endpoint.back() == '/')
        endpoint.pop_back();
    const QUrl url(QString::fromStdString(endpoint + "/v1/me"));
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        throw ApiError(ApiErrorKind::unknown, described, std::nullopt, "the cloud address is not an https address");

    QNetworkRequest request(url);
    request.setRawHeader("Authorization", QByteArray::fromStdString("Bearer " + accessToken));
    request.setRawHeader("Accept", "application/json");
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(limits_.transfer.count()));

    // Deleted later: the reply's finished signal may still be on the stack when the call resumes.
    std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager*)> manager(
        new QNetworkAccessManager, [](QNetworkAccessManager* m) { m->deleteLater(); });
    QNetworkReply* reply = manager->get(request);
    const std::optional<std::string> extra = trust_.extraCertificateFingerprint;
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply, extra](const QList<QSslError>& errors) {
        if (!extra)
            return;
        const QSslCertificate peer = reply->sslConfiguration().peerCertificate();
        const std::string fp = peer.isNull() ? std::string()
                                             : "sha256:" + peer.digest(QCryptographicHash::Sha256).toHex().toStdString();
        if (!fp.empty() && fp == *extra)
            reply->ignoreSslErrors(errors);
    });
    auto connected = std::make_shared<bool>(false);
    auto connectTimedOut = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::encrypted, reply, [connected] { *connected = true; });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [connected] { *connected = true; });
    QTimer::singleShot(limits_.connect, reply, [reply, connected, connectTimedOut] {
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

} // namespace glimmerpad::network
