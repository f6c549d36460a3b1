#pragma once

// The stand-in cloud in a test: on a free port of 127.0.0.1, its state in a temporary directory
// (or one the test keeps, to start it again over the same state), answering on its own thread.
// Tests script its answers, read the requests it received and make stores through it.

#include "standin_cloud/frame/standin_server.h"
#include "standin_cloud/standin_modules.h"

#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::test {

class StandinCloud {
public:
    struct Options {
        std::optional<std::string> dataDirectory;   // a temporary directory when none
        bool demo = false;
        // The modules to mount; the program's list when none.
        std::vector<std::unique_ptr<standin::StandinModule>> modules;
        bool programModules = true;
    };

    StandinCloud() : StandinCloud(Options{}) {}
    explicit StandinCloud(Options options) {
        if (!options.dataDirectory)
            temp_ = std::make_unique<QTemporaryDir>();
        standin::StandinOptions o;
        o.dataDirectory = options.dataDirectory ? *options.dataDirectory : temp_->path().toStdString();
        o.port = 0;
        o.demo = options.demo;
        o.console = [lines = lines_](const std::string& line) {
            std::lock_guard lock(lines->mutex);
            lines->lines.push_back(line);
        };
        auto modules = options.programModules ? standin::standinModules()
                                              : std::vector<std::unique_ptr<standin::StandinModule>>{};
        for (auto& m : options.modules)
            modules.push_back(std::move(m));
        server_ = std::make_unique<standin::StandinServer>(std::move(o), std::move(modules));
        server_->start();
    }
    ~StandinCloud() {
        if (server_) {
            server_->clearScripts();
            server_->stop();
        }
    }

    std::string url() const { return server_->baseUrl(); }
    std::uint16_t port() const { return server_->port(); }
    std::string statePath() const { return server_->statePath(); }
    standin::StandinServer& server() { return *server_; }
    void stop() { server_->stop(); }

    // A scripted answer: (method, route pattern) answered `status` with `body`, `times` times
    // (none: always).
    void script(standin::ScriptedAnswer answer) { server_->addScript(std::move(answer)); }
    void script(std::string method, std::string path, int status, std::string body = "{}",
                std::optional<int> times = 1) {
        standin::ScriptedAnswer a;
        a.method = std::move(method);
        a.path = std::move(path);
        a.status = status;
        a.body = std::move(body);
        a.headers.emplace_back("Content-Type", "application/json");
        a.times = times;
        script(std::move(a));
    }
    std::size_t clearScripts() { return server_->clearScripts(); }

    std::vector<standin::RequestRecord> requests(std::int64_t after = 0) { return server_->requests(after); }
    std::vector<standin::RequestRecord> requestsTo(const std::string& method, const std::string& path) {
        std::vector<standin::RequestRecord> out;
        for (auto& r : requests())
            if (r.method == method && standin::pathMatches(path, r.path))
                out.push_back(std::move(r));
        return out;
    }

    struct Store {
        std::string storeId;
        std::string storeCode;
        std::string deviceId;
        std::string deviceToken;
    };
    Store createStore(const std::string& name = "Test Salon", std::optional<std::string> storeId = std::nullopt) {
        Store made;
        server_->onStateThread([&](standin::StandinContext& c) {
            const auto store = c.createStore(name, storeId, false);
            const auto device = c.addDevice(store.id, std::nullopt);
            made = Store{store.id, store.code, device.deviceId, device.deviceToken};
        });
        return made;
    }
    // The stand-in's clock from now on (none: the system's again).
    void setClock(std::optional<std::chrono::system_clock::time_point> at) {
        server_->onStateThread([at](standin::StandinContext& c) { c.setClock(at); });
    }
    std::vector<std::string> consoleLines() const {
        std::lock_guard lock(lines_->mutex);
        return lines_->lines;
    }

private:
    struct Lines {
        mutable std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::unique_ptr<QTemporaryDir> temp_;
    std::shared_ptr<Lines> lines_ = std::make_shared<Lines>();
    std::unique_ptr<standin::StandinServer> server_;
};

} // namespace glimmerpad::test
