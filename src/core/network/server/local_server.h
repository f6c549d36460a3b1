#pragma once

#include "core/network/http/pipeline.h"
#include "core/network/lan/api_address.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/handler_registry.h"
#include "core/network/server/https_listener.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {

struct ServerSettings {
    std::string bindAddress = "0.0.0.0";
    std::uint16_t port = kDefaultApiPort;
    ServerLimits limits;
};

// Routes that tests and benchmarks add after the registry's handlers. The program adds none: every
// handler it serves is built by registerHandlers.
using ExtraRoutes = std::vector<std::function<void(Router&)>>;

// The handler registry's routes, then the extra ones.
std::shared_ptr<Router> buildRouter(const ServerDeps& deps, const ExtraRoutes& extraRoutes = {});
// Request observation (or plain request log), CORS, LAN authentication, session takeover, then the router.
std::shared_ptr<Pipeline> buildPipeline(const ServerDeps& deps, const ExtraRoutes& extraRoutes = {});

// The primary's HTTPS server: the pipeline runs on the thread of `storeContext` (the store
// thread), the TLS transport on its own I/O threads.
class LocalServer {
public:
    LocalServer(ServerDeps deps, ServerSettings settings, QObject* storeContext, ExtraRoutes extraRoutes = {});
    ~LocalServer();

    void start();   // throws when binding fails; does nothing while serving
    void stop();    // does nothing while not serving
    std::optional<std::uint16_t> boundPort() const;
    // True when the probe failed and the listener was rebuilt.
    QCoro::Task<bool> restartIfUnresponsive(std::function<QCoro::Task<bool>(std::uint16_t)> probe = {});

    const ServerDeps& deps() const { return deps_; }

private:
    ServerDeps deps_;
    ExtraRoutes extraRoutes_;
    ServerSettings settings_;
    QPointer<QObject> storeContext_;
    std::unique_ptr<HttpsListener> listener_;
};

// Rebinds the server's port when the program comes back to the foreground and the port no longer
// answers (the platform may have taken the socket while the program was in the background).
class LocalServerReviver {
public:
    LocalServerReviver(std::function<QCoro::Task<bool>()> restart, std::function<void()> onRevived,
                       std::function<void(std::exception_ptr)> onError)
        : restart_(std::move(restart)), onRevived_(std::move(onRevived)), onError_(std::move(onError)) {}

    // Connected to the application's state changes; only a return to the foreground revives.
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    // Never throws: a failed restart goes to the error callback.
    QCoro::Task<> revive();

private:
    std::function<QCoro::Task<bool>()> restart_;
    std::function<void()> onRevived_;
    std::function<void(std::exception_ptr)> onError_;
};

// Default probe: a TLS connection to 127.0.0.1:port that accepts any certificate.
QCoro::Task<bool> answersTls(std::uint16_t port);

} // namespace glimmerpad::network
