/*
 * Sends one HTTP call through Qt's network stack and turns the outcome into an answer with a
 * status or a named failure. `send` does the work: it refuses an unaccepted address, builds the
 * request, arms the limits on the reply, waits, then sorts the result. The connect and overall
 * limits each abort the reply and set a shared flag, so that `send` can tell afterwards which
 * limit ended the call. `exchange` wraps `send` for callers that expect ApiError and shows the
 * interceptor the request before it goes and the outcome before the caller gets it.
 */
#include "core/cloud/cloud_http.h"

#include "core/network/client/api_client.h"

#include <QCoro/QCoroNetworkReply>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <atomic>

namespace glimmerpad::network {

namespace {

// Deleted later: a reply's finished signal may still be on the stack when its call resumes.
void deleteManagerLater(QNetworkAccessManager* manager) {
    if (manager)
        manager->deleteLater();
}

// Accepts the one extra certificate of the trust, by its fingerprint, where the system does not.
void trustExtraCertificate(QNetworkReply* reply, const CloudTlsTrust& trust) {
    // Copied, because the handler below runs later from the event loop and must not refer to the
    // caller's `trust`.
    const std::optional<std::string> extra = trust.extraCertificateFingerprint;
    if (!extra)
        return;
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply, extra](const QList<QSslError>& errors) {
        const QSslCertificate peer = reply->sslConfiguration().peerCertificate();
        // The digest comes in lower-case hex, so the configured value must be "sha256:" and 64
        // lower-case digits; upper case never matches. No peer certificate gives an empty text,
        // which the check below turns down whatever is configured.
        const std::string fp =
            peer.isNull() ? std::string() : "sha256:" + peer.digest(QCryptographicHash::Sha256).toHex().toStdString();
        if (!fp.empty() && fp == *extra)
            reply->ignoreSslErrors(errors);
    });
}

// Aborts the reply when the connection does not stand within the limit; the flag tells it did.
std::shared_ptr<bool> limitConnect(QNetworkReply* reply, std::chrono::milliseconds limit) {
    // Both flags are shared with the handlers, which run after this function has returned.
    auto started = std::make_shared<bool>(false);
    auto timedOut = std::make_shared<bool>(false);
    const auto mark = [started] { *started = true; };
    // Plain http never emits `encrypted`; there the answer's head or the first bytes sent show
    // that the connection stands.
    QObject::connect(reply, &QNetworkReply::encrypted, reply, mark);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, mark);
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [started](qint64 sent, qint64) {
        if (sent > 0)
            *started = true;
    });
    // With the reply as its context the timer is dropped when the reply is deleted, so the handler
    // never meets a dead pointer.
    QTimer::singleShot(limit, reply, [reply, started, timedOut] {
        if (!*started && reply->isRunning()) {
            *timedOut = true;
            reply->abort();
        }
    });
    return timedOut;
}

} // namespace

bool isAcceptedCloudEndpoint(const std::string& address) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    // User info is refused even over https, so an address cannot carry a name or password.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

CloudHttpClient::CloudHttpClient(CloudTlsTrust trust, std::shared_ptr<Interceptor> interceptor)
    : trust_(std::move(trust)), interceptor_(std::move(interceptor)), manager_(nullptr, deleteManagerLater) {}
CloudHttpClient::~CloudHttpClient() = default;

QCoro::Task<CloudAnswer> CloudHttpClient::send(CloudCall call) {
    CloudAnswer answer;
    if (!isAcceptedCloudEndpoint(call.url)) {
        answer.failure = CloudAnswer::Failure::refusedAddress;
        co_return answer;
    }
    // Made at the first call and not in the constructor, as a QNetworkAccessManager belongs to the
    // thread that creates it.
    if (!manager_)
        manager_.reset(new QNetworkAccessManager);
    QNetworkRequest request{QUrl(QString::fromStdString(call.url))};
    for (const auto& [name, value] : call.headers.items())
        request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    if (call.bearer)
        request.setRawHeader("Authorization", QByteArray::fromStdString("Bearer " + *call.bearer));
    // Cached credentials are left out, and a redirect is not followed: a 302 comes back as the
    // answer, so the bearer token never travels on to an address that was not checked above.
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(call.idleLimit.count()));

    // A GET drops `call.body`; any other method sends it, even when empty.
    QNetworkReply* reply =
        call.method == "GET" ? manager_->get(request)
                             : manager_->sendCustomRequest(request, QByteArray::fromStdString(call.method), call.body);
    trustExtraCertificate(reply, trust_);
    const std::shared_ptr<bool> connectTimedOut =
        call.connectLimit ? limitConnect(reply, *call.connectLimit) : std::make_shared<bool>(false);
    auto overdue = std::make_shared<bool>(false);
    if (call.overallLimit) {
        QTimer::singleShot(*call.overallLimit, reply, [reply, overdue] {
            if (reply->isRunning()) {
                *overdue = true;
                reply->abort();
            }
        });
    }
    // The wait has no limit of its own; the transfer timeout and the timers above end it by
    // aborting the reply, which finishes it.
    co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply, [](QNetworkReply* r) { r->deleteLater(); });

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The status decides, not the reply's error: Qt reports a 404 or 500 as an error too, yet for
    // this client those are answers.
    if (!status.isValid()) {
        const auto error = reply->error();
        // The flag is tested first because an abort by the connect timer also ends in
        // OperationCanceledError, which the next branch would take for a plain time-out. Qt's own
        // transfer timeout sets no flag and is known by its error code alone.
        if (*connectTimedOut)
            answer.failure = CloudAnswer::Failure::connectTimeout;
        else if (*overdue || error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError)
            answer.failure = CloudAnswer::Failure::timeout;
        else if (error == QNetworkReply::SslHandshakeFailedError)
            answer.failure = CloudAnswer::Failure::badCertificate;
        else
            answer.failure = CloudAnswer::Failure::transport;
        answer.failureText = reply->errorString().toStdString();
        co_return answer;
    }
    answer.status = status.toInt();
    for (const auto& pair : reply->rawHeaderPairs())
        answer.headers.set(pair.first.toStdString(), pair.second.toStdString());
    answer.body = reply->readAll().toStdString();
    co_return answer;
}

namespace {

// Names each watched exchange across every client, so that calls under way at once stay apart.
std::atomic<std::uint64_t> watchedSerials{0};

// The failure of a call without an answer, as the callers of exchange meet it.
ApiError cloudFailure(const CloudAnswer& answer, const ApiRequest& described) {
    switch (answer.failure) {
    case CloudAnswer::Failure::refusedAddress:
        return ApiError(ApiErrorKind::unknown, described, std::nullopt,
                        "the cloud address is neither https nor this machine's own");
    case CloudAnswer::Failure::connectTimeout:
        return ApiError(ApiErrorKind::connectionTimeout, described, std::nullopt, "connect time-out");
    case CloudAnswer::Failure::timeout:
        return ApiError(ApiErrorKind::receiveTimeout, described, std::nullopt, "time-out");
    case CloudAnswer::Failure::badCertificate:
        return ApiError(ApiErrorKind::badCertificate, described, std::nullopt, "TLS handshake failed");
    case CloudAnswer::Failure::transport:
    // `exchange` calls this only for a real failure, so `none` is listed just to complete the
    // switch.
    case CloudAnswer::Failure::none:
        break;
    }
    return ApiError(ApiErrorKind::connectionError, described, std::nullopt, "connection error: " + answer.failureText);
}

} // namespace

QCoro::Task<ApiReply> CloudHttpClient::exchange(CloudCall call, ApiRequest described) {
    std::shared_ptr<Interceptor> watcher = interceptor_;
    if (watcher) {
        // Set before `onRequest`, so that the request, its answer and its failure all carry the
        // same number.
        described.serial = ++watchedSerials;
        co_await watcher->onRequest(described);
    }
    const CloudAnswer answer = co_await send(std::move(call));
    if (answer.failure != CloudAnswer::Failure::none) {
        ApiError failure = cloudFailure(answer, described);
        if (watcher)
            co_await watcher->onError(failure);
        // Thrown only once the interceptor has finished with the failure, so the caller waits for
        // `onError` too.
        throw failure;
    }
    ApiReply reply;
    reply.status = answer.status;
    reply.headers = answer.headers;
    reply.body = answer.body;
    if (watcher)
        co_await watcher->onResponse(described, reply);
    co_return reply;
}

std::string cloudUrl(std::string endpoint, const std::string& path) {
    // "host//" with "/v1/x" gives "host/v1/x". The path must bring its own leading slash, and the
    // emptiness test keeps back() off an empty string when the endpoint is all slashes.
    while (!endpoint.empty() && endpoint.back() == '/')
        endpoint.pop_back();
    return endpoint + path;
}

std::string cloudBodyExcerpt(const std::string& body) {
    // Cut as UTF-16 text, not as bytes, so that the cut does not fall between the bytes of a
    // multi-byte UTF-8 character. A text of 500 units passes whole.
    const QString text = QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size()));
    if (text.size() <= 500)
        return text.toStdString();
    return text.left(500).toStdString() + "\u2026";
}

} // namespace glimmerpad::network
