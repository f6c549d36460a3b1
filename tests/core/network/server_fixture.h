#pragma once

#include "core/database/app_database.h"
#include "core/device/device_preferences.h"
#include "core/network/server/action_tokens.h"
#include "core/network/crypto/crypto.h"
#include "core/network/lan/device_identity.h"
#include "core/network/lan/lan_auth.h"
#include "core/network/server/local_server.h"
#include "core/network/http/server_errors.h"
#include "core/storage/secure_credential_store.h"
#include "device_keys.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>

namespace glimmerpad::test {

// One device's identity: its secure store, key pair and (for a primary) certificate. The keys are
// this process's cached ones for the device id: every fixture naming the same device shares them.
struct DeviceIdentity {
    explicit DeviceIdentity(std::string deviceId) : id(std::move(deviceId)) { useCachedLanKey(secrets, id); }
    std::string id;
    storage::InMemorySecureStore secrets;
    network::DeviceKeypair keypair{secrets};
    network::DeviceCertService certs{secrets};
    std::string publicKey() { return keypair.loadOrCreate().publicKeyBase64; }
    // The certificate this device serves.
    network::DeviceCert cert() {
        useCachedCertificate(secrets, id);
        return certs.ensureCert();
    }
};

// A settable clock for expiry tests.
struct FakeClock {
    std::shared_ptr<std::chrono::system_clock::time_point> now =
        std::make_shared<std::chrono::system_clock::time_point>(std::chrono::system_clock::now());
    network::Clock clock() const {
        auto p = now;
        return [p] { return *p; };
    }
    void advance(std::chrono::seconds s) { *now += s; }
};

// A request as a paired secondary sends it: `target` may carry a query after "?"; an empty action
// token sends none.
inline network::HttpRequest lanRequest(const std::string& method, const std::string& target, const std::string& body,
                                       const std::string& lanToken, const std::string& actionToken,
                                       const std::map<std::string, std::string>& headers = {}) {
    network::HttpRequest req;
    req.method = method;
    const auto q = target.find('?');
    req.path = target.substr(0, q);
    if (q != std::string::npos)
        req.query = target.substr(q + 1);
    req.body = body;
    req.headers.set("Authorization", "Bearer " + lanToken);
    if (!actionToken.empty())
        req.headers.set("X-Action-Token", actionToken);
    for (const auto& [k, v] : headers)
        req.headers.set(k, v);
    return req;
}

// A primary device with its roster (primary + one secondary), LAN auth, action tokens and
// the server's dependencies; its handlers come from the one registry, plus two probe routes and any
// `extraMounts` of the test. `serve()` starts the TLS server on 127.0.0.1 with an ephemeral port and
// runs the pipeline on its own store thread.
struct PrimaryFixture {
    DeviceIdentity primary;
    DeviceIdentity secondary{"dev-secondary"};
    network::DeviceCert cert = primary.cert();
    device::InMemoryDevicePreferences prefs;
    network::RosterStore roster{prefs};
    FakeClock clock;
    network::LanAuthService lanAuth{primary.keypair, roster, cert.fingerprint, clock.clock()};
    network::ActionTokenService tokens{clock.clock()};
    std::atomic<int> handlerCalls{0};
    std::vector<std::function<void(network::Router&)>> extraMounts;
    db::AppDatabase* database = nullptr;   // when set, /health reads it
    std::optional<network::CloudBridgeDeps> cloudBridges; // when set (with a database), the cloud bridge routes

    // A second primary in one test takes an id of its own, and with it keys of its own.
    explicit PrimaryFixture(std::string primaryId = "dev-primary") : primary(std::move(primaryId)) {
        network::RosterResult r;
        r.rosterVersion = 3;
        r.primary = network::RosterPrimary{primary.id, cert.fingerprint};
        r.devices.push_back({primary.id, primary.publicKey(), "Front desk", "primary", nullptr});
        r.devices.push_back({secondary.id, secondary.publicKey(), "Room 2", "secondary", nullptr});
        roster.save(r);
    }

    network::ServerDeps deps() {
        network::ServerDeps d;
        d.database = database;
        d.cloudBridges = cloudBridges;
        d.actionTokens = &tokens;
        d.lanAuth = &lanAuth;
        d.roster = &roster;
        d.deviceId = primary.id;
        d.cert = cert;
        d.clock = clock.clock();
        if (!database) {
            d.health.storeId = [] { return std::optional<std::string>(); };
            d.health.mutationEpoch = [](const std::string& store) { return "epoch-of-" + store; };
        }
        return d;
    }

    network::ExtraRoutes routes() {
        network::ExtraRoutes routes;
        routes.push_back([this](network::Router& r) {
            r.post("/api/echo", [this](network::HttpRequest& q) {
                ++handlerCalls;
                return network::HttpResponse::json(200, {{"length", q.body.size()}});
            });
            r.get("/api/guarded", [this](network::HttpRequest& q) {
                return network::guarded(q, [&] {
                    ++handlerCalls;
                    const long long staff = network::requirePermission(q, network::Permission::accessReports, tokens);
                    return network::HttpResponse::json(200, {{"staffId", staff}});
                });
            });
        });
        for (auto& m : extraMounts)
            routes.push_back(m);
        return routes;
    }

    std::shared_ptr<network::Pipeline> pipeline() { return network::buildPipeline(deps(), routes()); }

    // Real TLS serving
    QThread storeThread;
    QObject* storeContext = nullptr;
    std::unique_ptr<network::LocalServer> server;

    std::uint16_t serve(network::ServerLimits limits = {}, std::string bindAddress = "127.0.0.1") {
        storeContext = new QObject;
        storeContext->moveToThread(&storeThread);
        QObject::connect(&storeThread, &QThread::finished, storeContext, &QObject::deleteLater);
        QObject::connect(&storeThread, &QThread::finished, &storeThread, &network::releaseThreadCryptoState,
                         Qt::DirectConnection);
        storeThread.start();
        network::ServerSettings settings;
        settings.bindAddress = bindAddress;
        settings.port = 0;
        settings.limits = limits;
        server = std::make_unique<network::LocalServer>(deps(), settings, storeContext, routes());
        server->start();
        return *server->boundPort();
    }

    ~PrimaryFixture() {
        server.reset();
        storeThread.quit();
        storeThread.wait();
    }

    network::LanSession sessionFor(const std::string& deviceId) { return lanAuth.mintSession(deviceId); }
};

} // namespace glimmerpad::test
