#include "core/cloud/cloud_http.h"

#include <QCoro/QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace glimmerpad::network {

bool isAcceptedCloudEndpoint(const std::string& address) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

CloudHttpClient::CloudHttpClient() = default;
CloudHttpClient::~CloudHttpClient() = default;

QCoro::Task<CloudAnswer> CloudHttpClient::send(CloudCall call) {
    CloudAnswer answer;
    if (!isAcceptedCloudEndpoint(call.url)) {
        answer.failure = CloudAnswer::Failure::refusedAddress;
        co_return answer;
    }
    if (!manager_)
        manager_ = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request{QUrl(QString::fromStdString(call.url))};
    for (const auto& [name, value] : call.headers.items())
        request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(call.idleLimit.count()));

    QNetworkReply* reply =
        call.method == "GET" ? manager_->get(request)
                             : manager_->sendCustomRequest(request, QByteArray::fromStdString(call.method), call.body);
    auto overdue = std::make_shared<bool>(false);
    if (call.overallLimit) {
        QTimer::singleShot(*call.overallLimit, reply, [reply, overdue] {
            if (reply->isRunning()) {
                *overdue = true;
                reply->abort();
            }
        });
    }
    co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply, [](QNetworkReply* r) { r->deleteLater(); });

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        const auto error = reply->error();
        answer.failure =
            *overdue || error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError
                ? CloudAnswer::Failure::timeout
                : CloudAnswer::Failure::transport;
        co_return answer;
    }
    answer.status = status.toInt();
    for (const auto& pair : reply->rawHeaderPairs())
        answer.headers.set(pair.first.toStdString(), pair.second.toStdString());
    answer.body = reply->readAll().toStdString();
    co_return answer;
}

std::string cloudBodyExcerpt(const std::string& body) {
    const QString text = QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size()));
    if (text.size() <= 500)
        return text.toStdString();
    return text.left(500).toStdString() + "\u2026";
}

} // namespace glimmerpad::network
