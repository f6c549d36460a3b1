#pragma once

#include "core/network/server/action_tokens.h"
#include "core/network/lan/device_identity.h"
#include "core/network/server/handlers/health_handler.h"
#include "core/network/server/https_listener.h"
#include "core/network/lan/lan_auth.h"
#include "core/network/http/pipeline.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::network {

struct ServerSettings {
    std::string bindAddress = "0.0.0.0";
    std::uint16_t port = 8080;
    ServerLimits limits;
};

// Everything one server instance is built over; no global state, so the guided tour can run a
// second store and server beside the real one.
struct ServerContext {
    db::AppDatabase* database = nullptr;   // /health reads it when no other sources are given
    DeviceCert cert;
    std::string deviceId;
    LanAuthService* lanAuth = nullptr;
    ActionTokenService* actionTokens = nullptr;
    RosterStore* roster = nullptr;
    HealthSources health;
    // Resource handlers, mounted in this order after /health and before the LAN routes.
    std::vector<std::function<void(Router&)>> mounts;
    // With an event logger the first stage observes every request (breadcrumbs, error events);
    // without one it writes a plain debug line.
    std::shared_ptr<obs::ObsLogger> obsLogger;
};

std::shared_ptr<Router> buildRouter(const ServerContext& context);
// Request observation (or plain request log), CORS, LAN authentication, session takeover, then the router.
std::shared_ptr<Pipeline> buildPipeline(const ServerContext& context);

// The primary's HTTPS server: the pipeline runs on the thread of `storeContext` (the store
// thread), the TLS transport on its own I/O threads.
class LocalServer {
public:
    LocalServer(ServerContext context, ServerSettings settings, QObject* storeContext);
    ~LocalServer();

    void start();   // throws when binding fails; does nothing while serving
    void stop();    // does nothing while not serving
    std::optional<std::uint16_t> boundPort() const;
    // True when the probe failed and the listener was rebuilt.
    QCoro::Task<bool> restartIfUnresponsive(std::function<QCoro::Task<bool>(std::uint16_t)> probe = {});

    const ServerContext& context() const { return context_; }

private:
    ServerContext context_;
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
