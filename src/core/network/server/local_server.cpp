/*
 * Builds the middleware pipeline, serves it over HTTPS and replaces the listener when its port
 * stops answering. A request reaches the dispatch function made in start(), which posts it to the
 * store context; there the pipeline runs as a coroutine and hands its answer to the reply
 * callback. Whether the server is running is held in listener_ alone, so start(), stop(),
 * boundPort() and the restart all decide by it. The reviver knows only callbacks and drives a
 * restart when the application becomes active.
 */
#include "core/network/server/local_server.h"

#include "core/network/lan/lan_auth.h"
#include "core/network/server/changed_domains_stage.h"
#include "core/network/server/obs_request_middleware.h"
#include "core/network/server/session_takeover.h"

#include <QCoroNetwork>
#include <QCoroSignal>
#include <QDebug>
#include <QSslSocket>

namespace glimmerpad::network {

std::shared_ptr<Router> buildRouter(const ServerDeps& deps, const ExtraRoutes& extraRoutes) {
    auto router = std::make_shared<Router>();
    registerHandlers(*router, deps);
    for (const auto& mount : extraRoutes)
        mount(*router);
    return router;
}

std::shared_ptr<Pipeline> buildPipeline(const ServerDeps& deps, const ExtraRoutes& extraRoutes) {
    LanAuthService* lan = deps.lanAuth;
    // Both getters below capture a raw pointer and dereference it when called, so the two services
    // must be set by then and outlive the pipeline.
    ActionTokenService* tokens = deps.actionTokens;
    // Outermost: the reply of a request that failed after committing still names what it committed.
    std::vector<Middleware> stages{
        changedDomainsMiddleware(deps.database),
        deps.obsLogger ? obsRequestMiddleware(deps.obsLogger, deps.deviceId) : requestLogMiddleware(),
        corsMiddleware(),
        lanAuthMiddleware([lan]() -> LanAuthService& { return *lan; }),
        sessionTakeoverMiddleware([tokens]() -> ActionTokenService& { return *tokens; }),
    };
    return std::make_shared<Pipeline>(std::move(stages), buildRouter(deps, extraRoutes));
}

LocalServer::LocalServer(ServerDeps deps, ServerSettings settings, QObject* storeContext, ExtraRoutes extraRoutes)
    : deps_(std::move(deps)), extraRoutes_(std::move(extraRoutes)), settings_(std::move(settings)),
      storeContext_(storeContext) {}

LocalServer::~LocalServer() { stop(); }

void LocalServer::start() {
    if (listener_)
        return;
    std::shared_ptr<const Pipeline> pipeline = buildPipeline(deps_, extraRoutes_);
    // A QPointer reads null once its object has been destroyed, which is what lets the dispatch
    // answer 503 instead of posting.
    QPointer<QObject> target = storeContext_;
    Dispatch dispatch = [pipeline, target](HttpRequest request, std::function<void(HttpResponse)> reply) {
        if (!target) {
            reply(HttpResponse::error(503, "server_stopping"));
            return;
        }
        // Queued, so the calling thread returns at once and does not wait for the pipeline.
        QMetaObject::invokeMethod(
            target.data(),
            [pipeline, request = std::move(request), reply = std::move(reply)]() mutable {
                // The coroutine lambda captures nothing on purpose: parameters move into the
                // coroutine frame, while captures would die with the closure at the first
                // suspension.
                [](std::shared_ptr<const Pipeline> p, HttpRequest r,
                   std::function<void(HttpResponse)> done) -> QCoro::Task<> {
                    HttpResponse answer = co_await p->handle(r);
                    done(std::move(answer));
                }(pipeline, std::move(request), std::move(reply));
            },
            Qt::QueuedConnection);
    };
    // A route's own body limit wins over one the settings give for the same path.
    ServerLimits limits = settings_.limits;
    for (const auto& [path, bytes] : pipeline->router().bodyLimits())
        limits.routeBodyLimits[path] = bytes;
    auto listener = std::make_unique<HttpsListener>(limits, std::move(dispatch));
    listener->start(deps_.cert.certPem, deps_.cert.keyPem, settings_.bindAddress, settings_.port);
    // Assigned only after start() has returned: if binding throws, listener_ stays empty and a
    // later start() tries again.
    listener_ = std::move(listener);
}

void LocalServer::stop() {
    if (!listener_)
        return;
    listener_->stop();
    listener_.reset();
}

std::optional<std::uint16_t> LocalServer::boundPort() const {
    if (!listener_)
        return std::nullopt;
    return listener_->port();
}

QCoro::Task<bool> answersTls(std::uint16_t port) {
    QSslSocket socket;
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    // A refused connection or failed handshake never emits encrypted(), so it shows up as an empty
    // optional once the 3 s have passed.
    const auto encrypted = co_await qCoro(&socket, &QSslSocket::encrypted, std::chrono::milliseconds(3000));
    const bool ok = encrypted.has_value();
    socket.abort();
    co_return ok;
}

// False covers both "not serving" and "still answering". stop() has to come before start(), which
// returns at once while listener_ is set. An exception from rebinding reaches the awaiter and
// leaves the server stopped.
QCoro::Task<bool> LocalServer::restartIfUnresponsive(std::function<QCoro::Task<bool>(std::uint16_t)> probe) {
    if (!listener_)
        co_return false;
    const std::uint16_t port = listener_->port();
    bool answered = false;
    if (probe)
        answered = co_await probe(port);
    else
        answered = co_await answersTls(port);
    if (answered)
        co_return false;
    qDebug().noquote() << "LocalServer: port" << port << "stopped answering, rebinding";
    stop();
    start();
    co_return true;
}

// The task from revive() is dropped here; QCoro tasks start eagerly, so it carries on without an
// awaiter.
void LocalServerReviver::didChangeAppLifecycleState(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive)
        revive();
}

QCoro::Task<> LocalServerReviver::revive() {
    // Copies: the reviver lives for the program, but the task must not depend on it.
    auto restart = restart_;
    auto onRevived = onRevived_;
    auto onError = onError_;
    bool revived = false;
    // Kept until after the handler, so that both callbacks run under the second try and one that
    // throws is logged.
    std::exception_ptr failure;
    try {
        if (restart)
            revived = co_await restart();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        if (failure) {
            if (onError)
                onError(failure);
        } else if (revived && onRevived) {
            // Reached only when restart reported true; a port that still answered triggers no
            // callback.
            onRevived();
        }
    } catch (...) {
        qWarning() << "LocalServerReviver: a callback failed";
    }
}

} // namespace glimmerpad::network
