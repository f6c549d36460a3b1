/*
 * Runs a request through its interceptors and a transport, which takes it over TLS or straight
 * into a server pipeline. A transport throws ApiError when the exchange fails and otherwise
 * returns the reply with whatever status it has; the client then turns statuses it does not accept
 * into errors too. The interceptors see the request first, and later either the reply or the
 * error, in the order they were added. Each transport shares a closed flag with its running sends,
 * which look at it again after each wait and end as cancelled.
 */
#include "core/network/client/api_client.h"

#include "core/network/crypto/crypto.h"

#include <atomic>

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace glimmerpad::network {

// No default headers and no interceptors are set here, so the client itself adds no token to a
// probe. Connecting may take 3 seconds and each stretch of the reply 5.
std::shared_ptr<ApiClient> makeLanProbeClient() {
    return std::make_shared<ApiClient>(QtHttpTransport::acceptingAnyCertificate(""), Headers{}, kLanProbeLimits);
}

// Sixteen bytes are five groups of three and one byte over, so 5 * 4 + 4 = 24 characters. Make a
// key once per write and keep it through retries; a new key would make the retry look like another
// write.
std::string newIdempotencyKey() { return base64UrlEncode(randomBytes(16)); }

// Sets only these three fields; send() fills in the time-outs that are still unset and numbers the
// request.
ApiRequest ApiClient::make(std::string method, std::string path, std::optional<nlohmann::ordered_json> body) {
    ApiRequest r;
    r.method = std::move(method);
    r.path = std::move(path);
    r.body = std::move(body);
    return r;
}

QCoro::Task<ApiReply> ApiClient::send(ApiRequest request) {
    // Whoever replaces this client may drop it while the request is still running.
    const std::shared_ptr<ApiClient> keepAlive = weak_from_this().lock();
    // One counter for the whole process, so serials stay distinct across rebuilt clients;
    // SessionSafety tells writes apart by them. Counting starts at 1 because 0 means not yet
    // numbered, and a retry copied from a numbered request keeps its number.
    static std::atomic<std::uint64_t> serials(0);
    if (request.serial == 0)
        request.serial = ++serials;
    // Defaults only fill gaps: a header the caller has set wins.
    for (const auto& [k, v] : defaults_.items())
        if (!request.headers.has(k))
            request.headers.set(k, v);
    // The same holds for the limits. With no send limit in limits_ either, sendTimeout stays empty
    // and sending has no limit of its own.
    if (!request.connectTimeout)
        request.connectTimeout = limits_.connect;
    if (!request.receiveTimeout)
        request.receiveTimeout = limits_.receive;
    if (!request.sendTimeout)
        request.sendTimeout = limits_.send;
    // This runs before the try block, so an exception from onRequest goes straight to the caller
    // and no onError sees it.
    for (auto& i : interceptors_)
        co_await i->onRequest(request);

    // C++ forbids co_await inside a catch handler, so the outcome is stored here and the
    // interceptors are awaited after the try block. Exactly one of the two is set by then.
    std::optional<ApiReply> reply;
    std::optional<ApiError> error;
    try {
        ApiReply r = co_await transport_->send(request);
        // A conditional read takes 304 as its answer "unchanged" when it says so; every other
        // request raises it as any status outside 2xx.
        if ((r.status >= 200 && r.status < 300) || (r.status == 304 && request.flag("acceptNotModified")))
            reply = std::move(r);
        else
            error.emplace(ApiErrorKind::badResponse, request, std::move(r), "HTTP error reply");
    } catch (const ApiError& e) {
        error = e;
    }

    if (error) {
        // Each interceptor gets the error as the one before left it. A settled error comes from a
        // retry that already went through the whole client, so the rest must not react to it
        // again.
        for (auto& i : interceptors_) {
            if (error->settled)
                break;
            // A reply from here ends the request at once: later interceptors are skipped, and so
            // is the onResponse round below.
            std::optional<ApiReply> resolved = co_await i->onError(*error);
            if (resolved)
                co_return std::move(*resolved);
        }
        throw *error;
    }
    for (auto& i : interceptors_)
        co_await i->onResponse(request, *reply);
    co_return std::move(*reply);
}

// ---- Qt Network ----

QtHttpTransport::QtHttpTransport(std::string baseUrl, PinGetter pin)
    : baseUrl_(std::move(baseUrl)), pin_(std::move(pin)), manager_(std::make_shared<QNetworkAccessManager>()) {}

std::shared_ptr<QtHttpTransport> QtHttpTransport::acceptingAnyCertificate(std::string baseUrl) {
    auto t = std::make_shared<QtHttpTransport>(std::move(baseUrl), PinGetter());
    t->acceptAny_ = true;
    return t;
}

QtHttpTransport::~QtHttpTransport() = default;

namespace {
// The form is "sha256:" and 64 lower-case hex digits, 71 characters in all. Pins are compared as
// plain text, so they must be written the same way. No certificate gives an empty string, which
// the pin check refuses.
std::string fingerprintOf(const QSslCertificate& cert) {
    if (cert.isNull())
        return {};
    return "sha256:" + cert.digest(QCryptographicHash::Sha256).toHex().toStdString();
}
} // namespace

// The flag is set before the aborts because abort() finishes a reply, and the send waiting for it
// must already find the flag to report cancel instead of a network failure. A second call does
// nothing.
void QtHttpTransport::close() {
    if (*closed_)
        return;
    *closed_ = true;
    for (QNetworkReply* reply : manager_->findChildren<QNetworkReply*>())
        if (reply->isRunning())
            reply->abort();
}

// Starts the exchange, lets timers and signals watch its phases, waits for the reply to finish and
// then sorts the outcome into a reply or one kind of ApiError.
QCoro::Task<ApiReply> QtHttpTransport::send(const ApiRequest& request) {
    if (*closed_)
        throw ApiError(ApiErrorKind::cancel, request, std::nullopt, "client closed");
    // Asked for anew at each request, so a changed pin takes effect without rebuilding the
    // transport. With neither a pin nor acceptAny_, the certificate check below refuses the peer.
    std::optional<std::string> pin = acceptAny_ ? std::nullopt : (pin_ ? pin_() : std::nullopt);
    if (!acceptAny_ && pin != lastPin_) {
        // A pooled connection was checked against the old pin only.
        manager_->clearConnectionCache();
        lastPin_ = pin;
    }

    QUrl url(QString::fromStdString(baseUrl_ + request.path));
    if (request.queryParameters.is_object() && !request.queryParameters.empty()) {
        QUrlQuery q(url);
        // Items are added to a query already in the path. Strings go in bare and other values as
        // JSON text: {"q": "ring", "limit": 5} adds q=ring&limit=5, where dump() would have put
        // quotes around ring.
        for (auto it = request.queryParameters.begin(); it != request.queryParameters.end(); ++it)
            q.addQueryItem(QString::fromStdString(it.key()),
                           QString::fromStdString(it.value().is_string() ? it.value().get<std::string>() : it.value().dump()));
        url.setQuery(q);
    }
    QNetworkRequest req(url);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // With no CA to trust, a chain cannot verify by itself; the handshake raises sslErrors and the
    // handler below decides by the pin.
    ssl.setCaCertificates({});
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    req.setSslConfiguration(ssl);
    // Our bearer header is set per request; Qt must not swap in cached credentials after a 401.
    req.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // Needed only when a request did not come through ApiClient::send: 5 seconds to connect, 10
    // for each stretch of the reply.
    const ClientLimits fallback;
    const auto receiveLimit = request.receiveTimeout.value_or(fallback.receive);
    const auto connectLimit = request.connectTimeout.value_or(fallback.connect);
    const std::optional<std::chrono::milliseconds> sendLimit = request.sendTimeout;
    for (const auto& [k, v] : request.headers.items())
        req.setRawHeader(QByteArray::fromStdString(k), QByteArray::fromStdString(v));
    // rawBody wins over body; with neither, the payload is empty and the request counts as sent by
    // another signal below.
    QByteArray payload;
    if (request.rawBody)
        payload = QByteArray::fromStdString(*request.rawBody);
    else if (request.body)
        payload = QByteArray::fromStdString(request.body->dump());

    std::shared_ptr<QNetworkAccessManager> manager = manager_;   // outlives a swap while this request runs
    // The code after the wait uses this copy, not the member, so it does not depend on the
    // transport still being there.
    std::shared_ptr<bool> closed = closed_;
    QNetworkReply* reply = manager->sendCustomRequest(req, QByteArray::fromStdString(request.method), payload);
    auto refused = std::make_shared<bool>(false);
    // Without ignoreSslErrors Qt ends the handshake. The refused mark lets the code below report a
    // bad certificate whatever error Qt gives the reply.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply, pin, acceptAny = acceptAny_, refused](const QList<QSslError>& errors) {
        const std::string fp = fingerprintOf(reply->sslConfiguration().peerCertificate());
        if (acceptAny || (pin && !fp.empty() && fp == *pin))
            reply->ignoreSslErrors(errors);
        else
            *refused = true;
    });

    // Qt has one transfer time-out for the whole exchange; the three phases get a timer each:
    // connecting (until the TLS session is up, or the first byte goes out on a reused connection),
    // sending (until the request and its body are written), receiving (restarted by every
    // stretch of the reply). Without a send limit the receive limit bounds stalls while sending.
    struct Phases {
        // connected and sent only ever go from false to true. timedOut keeps the first limit that
        // ran out, and sending stays null without a send limit.
        bool connected = false;
        bool sent = false;
        std::optional<ApiErrorKind> timedOut;
        QTimer* sending = nullptr;
        QTimer* receiving = nullptr;
    };
    auto phases = std::make_shared<Phases>();
    // The kind is stored before abort(), since abort() finishes the reply and the waiting code
    // then reads it. Later time-outs change nothing.
    auto expire = [reply, phases](ApiErrorKind kind) {
        if (!reply->isRunning() || phases->timedOut)
            return;
        phases->timedOut = kind;
        reply->abort();
    };
    // The timers are children of the reply and are deleted with it.
    phases->receiving = new QTimer(reply);
    phases->receiving->setSingleShot(true);
    phases->receiving->setInterval(receiveLimit);
    QObject::connect(phases->receiving, &QTimer::timeout, reply, [expire] { expire(ApiErrorKind::receiveTimeout); });
    if (sendLimit) {
        phases->sending = new QTimer(reply);
        phases->sending->setSingleShot(true);
        phases->sending->setInterval(*sendLimit);
        QObject::connect(phases->sending, &QTimer::timeout, reply, [expire] { expire(ApiErrorKind::sendTimeout); });
    }
    // May be called by several signals; only the first call starts a timer. With a send limit of
    // 30 seconds and a connection after 1, sending must end by second 31.
    auto onConnected = [phases] {
        if (phases->connected)
            return;
        phases->connected = true;
        if (phases->sending)
            phases->sending->start();
        else
            phases->receiving->start();
    };
    // Being sent implies being connected, so a missed earlier signal is made up for here. From now
    // on the receive limit counts.
    auto onSent = [phases, onConnected] {
        onConnected();
        if (phases->sent)
            return;
        phases->sent = true;
        if (phases->sending)
            phases->sending->stop();
        phases->receiving->start();
    };
    // start() on a running timer begins its interval again, so a long reply may take any time as
    // long as no gap exceeds the limit.
    auto onReceiving = [phases, onSent] {
        onSent();
        phases->receiving->start();
    };
    QObject::connect(reply, &QNetworkReply::encrypted, reply, onConnected);
    // With a body, the request counts as sent once its last byte has been written out; Qt's
    // requestSent comes as soon as the body is queued, long before a slow peer has taken it.
    const qint64 bodySize = payload.size();
    // Progress restarts the receive timer only when there is no send limit; a send limit covers
    // the whole upload and is not extended. On a reused connection no handshake takes place, so
    // progress also marks the connection as up.
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                     [phases, onConnected, onSent, bodySize](qint64 done, qint64 total) {
                         onConnected();
                         if (bodySize > 0 && done > 0 && done >= total)
                             onSent();
                         else if (!phases->sending && done > 0)
                             phases->receiving->start();
                     });
    if (bodySize == 0)
        QObject::connect(reply, &QNetworkReply::requestSent, reply, onSent);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, onReceiving);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, onReceiving);
    // Tied to the reply, so it dies with it, and it does nothing once the connection is up.
    QTimer::singleShot(connectLimit, reply, [phases, expire] {
        if (!phases->connected)
            expire(ApiErrorKind::connectionTimeout);
    });

    // -1 switches off the time-out of the wait itself; the phase timers end it through abort().
    co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
    // From here each way out, throws included, frees the reply. deleteLater() is needed because
    // this code may be resumed from within the reply's own finished signal.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply, [](QNetworkReply* r) { r->deleteLater(); });

    // The order of the checks matters: close() and expired timers both end in abort() and look
    // alike in Qt's error code, so our own marks are read before it.
    if (*closed)
        throw ApiError(ApiErrorKind::cancel, request, std::nullopt, "client closed");
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const auto err = reply->error();
    if (*refused || err == QNetworkReply::SslHandshakeFailedError)
        throw ApiError(ApiErrorKind::badCertificate, request, std::nullopt, "TLS handshake failed: certificate not pinned");
    // Comes before the status check because a reply can stall after its headers: the status is
    // then valid but the body is cut short.
    if (phases->timedOut) {
        switch (*phases->timedOut) {
        case ApiErrorKind::connectionTimeout: throw ApiError(ApiErrorKind::connectionTimeout, request, std::nullopt, "connect time-out");
        case ApiErrorKind::sendTimeout: throw ApiError(ApiErrorKind::sendTimeout, request, std::nullopt, "send time-out");
        default: throw ApiError(ApiErrorKind::receiveTimeout, request, std::nullopt, "receive time-out");
        }
    }
    // Qt also reports statuses such as 404 as errors, but those have a status and pass on as
    // replies. Only an exchange without any status is sorted by error code.
    if (!statusAttr.isValid()) {
        switch (err) {
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError:
            throw ApiError(phases->connected ? ApiErrorKind::receiveTimeout : ApiErrorKind::connectionTimeout, request,
                           std::nullopt, "time-out");
        // These become connectionError, which EmergencyBufferInterceptor takes as an unreachable
        // primary; the unknown kind below does not count as that.
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::UnknownNetworkError:
            throw ApiError(ApiErrorKind::connectionError, request, std::nullopt, "connection error");
        default:
            throw ApiError(ApiErrorKind::unknown, request, std::nullopt, reply->errorString().toStdString());
        }
    }
    ApiReply out;
    out.status = statusAttr.toInt();
    for (const auto& pair : reply->rawHeaderPairs())
        out.headers.add(pair.first.toStdString(), pair.second.toStdString());
    out.body = reply->readAll().toStdString();
    out.peerFingerprint = fingerprintOf(reply->sslConfiguration().peerCertificate());
    co_return out;
}

// ---- in-process ----

QCoro::Task<ApiReply> InProcessTransport::send(const ApiRequest& request) {
    std::shared_ptr<bool> closed = closed_;
    if (*closed)
        throw ApiError(ApiErrorKind::cancel, request, std::nullopt, "client closed");
    // Injected failures count as calls too; requests refused by a closed transport do not.
    ++calls_;
    if (inject) {
        if (auto kind = inject(request))
            throw ApiError(*kind, request, std::nullopt, std::string("injected ") + apiErrorKindName(*kind));
    }
    // With a limit of 200 ms, a sending time of 300 waits 200 and fails, while 150 or exactly 200
    // waits that long and goes on. Without a limit the full time is waited.
    if (sendDuration) {
        const std::chrono::milliseconds sending = sendDuration(request);
        const bool tooSlow = request.sendTimeout && sending > *request.sendTimeout;
        const std::chrono::milliseconds waited = tooSlow ? *request.sendTimeout : sending;
        co_await QCoro::sleepFor(waited);
        if (*closed)
            throw ApiError(ApiErrorKind::cancel, request, std::nullopt, "client closed");
        if (tooSlow)
            throw ApiError(ApiErrorKind::sendTimeout, request, std::nullopt, "send time-out");
    }
    HttpRequest req;
    req.method = request.method;
    // "/a?b=1" splits into path "/a" and query "b=1". Without a question mark find() gives npos
    // and substr keeps the whole path.
    const size_t q = request.path.find('?');
    req.path = request.path.substr(0, q);
    if (q != std::string::npos)
        req.query = request.path.substr(q + 1);
    // The query parameters travel as the network transport sends them.
    if (request.queryParameters.is_object() && !request.queryParameters.empty()) {
        QUrlQuery query(QString::fromStdString(req.query));
        for (auto it = request.queryParameters.begin(); it != request.queryParameters.end(); ++it)
            query.addQueryItem(QString::fromStdString(it.key()),
                               QString::fromStdString(it.value().is_string() ? it.value().get<std::string>() : it.value().dump()));
        req.query = query.toString(QUrl::FullyEncoded).toStdString();
    }
    req.headers = request.headers;
    if (request.rawBody)
        req.body = *request.rawBody;
    else if (request.body)
        req.body = request.body->dump();
    req.remoteAddress = remote_;
    // The pipeline may take a while, so the closed flag is read again before its answer is used.
    HttpResponse r = co_await pipeline_->handle(req);
    if (*closed)
        throw ApiError(ApiErrorKind::cancel, request, std::nullopt, "client closed");
    ApiReply out;
    out.status = r.status;
    out.headers = r.headers;
    out.body = std::move(r.body);
    out.peerFingerprint = fingerprint_;
    co_return out;
}

} // namespace glimmerpad::network
