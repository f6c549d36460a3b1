#pragma once

// A store in a file of its own (durable commits, as on the desk) behind the whole server pipeline,
// with one paired device's session and an action token for one permission: what a benchmark needs to
// send requests as a device does. Fill `database`, then `start`.

#include "core/database/app_database.h"
#include "core/device/device_preferences.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/api_server.h"
#include "core/observability/obs_logger.h"

#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace glimmerpad::bench {

struct FileStoreServer {
    QTemporaryDir dir;
    db::AppDatabase database{{dir.filePath("glimmerpad.db"), false}};
    device::InMemoryDevicePreferences prefs;
    std::unique_ptr<network::ApiServerHost> host;
    std::shared_ptr<network::Pipeline> pipeline;
    std::string lan;
    std::string token;

    void start(Permission permission) {
        network::ApiServerOptions options;
        options.dataDirectory = dir.path();
        options.obsLogger = obs::ObsLogger::open(dir.path(), prefs, "dev-bench");
        host = std::make_unique<network::ApiServerHost>(database, options);
        auto deps = host->server().deps();
        pipeline = network::buildPipeline(deps);
        lan = host->lanAuth().mintSession("bench-device").token;
        token = deps.actionTokens->mint({permission}, true, 1, std::chrono::hours(12)).token;
    }
    network::HttpRequest request(const std::string& method, const std::string& path,
                                 const std::string& body = {}) const {
        network::HttpRequest r;
        r.method = method;
        r.path = path;
        r.body = body;
        r.headers.set("Authorization", "Bearer " + lan);
        r.headers.set("X-Action-Token", token);
        return r;
    }
    std::int64_t lastId() { return std::get<std::int64_t>(*database.selectValue("SELECT last_insert_rowid()")); }
};

} // namespace glimmerpad::bench
