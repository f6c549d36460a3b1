#pragma once

// A primary played by the test for the settings data layer: it keeps one store settings object
// with a revision (answering If-None-Match with 304, and a PATCH with the whole new row) and a table
// of app settings, records every request, can hold requests until the test lets them go, and can
// fail them.

#include "core/network/client/api_client.h"
#include "core/observability/obs_event.h"
#include "features/settings/data/settings_repository.h"
#include "features/settings/data/store_settings_store.h"
#include "support/manual_timers.h"
#include "support/wait.h"

#include <coroutine>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace glimmerpad::test {

struct SettingsPrimary : network::HttpTransport {
    settings::Json row = settings::Json::object();
    int version = 1;
    bool withEtag = true;
    std::map<std::string, std::string> app;
    std::vector<network::ApiRequest> requests;
    // Requests that match wait until release().
    std::function<bool(const network::ApiRequest&)> hold;
    // Requests that match fail without a reply.
    std::function<bool(const network::ApiRequest&)> failing;
    // Replaces the answer for requests it answers (none: the fake's own).
    std::function<std::optional<network::ApiReply>(const network::ApiRequest&)> override;

    std::string revision() const { return "7:" + std::to_string(version); }
    int count(const std::string& method, const std::string& path) const {
        int n = 0;
        for (const auto& r : requests)
            n += (r.method == method && r.path == path) ? 1 : 0;
        return n;
    }
    int gets() const { return count("GET", "/api/store-settings"); }
    int waiting() const { return static_cast<int>(gate_->waiting.size()); }
    void release() {
        auto waiting = std::move(gate_->waiting);
        gate_->waiting.clear();
        for (auto h : waiting)
            h.resume();
    }
    // Another device changed the row.
    void changeElsewhere(const std::string& key, settings::Json value) {
        row[key] = std::move(value);
        ++version;
    }

    QCoro::Task<network::ApiReply> send(const network::ApiRequest& r) override {
        const network::ApiRequest request = r;
        requests.push_back(request);
        if (hold && hold(request)) {
            Wait wait{gate_};
            co_await wait;
        }
        if (failing && failing(request))
            throw network::ApiError(network::ApiErrorKind::connectionError, request, std::nullopt, "unreachable");
        co_return answer(request);
    }

private:
    struct Gate {
        std::vector<std::coroutine_handle<>> waiting;
    };
    struct Wait {
        std::shared_ptr<Gate> gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { gate->waiting.push_back(h); }
        void await_resume() const noexcept {}
    };

    // Kept by the primary for their own routes: hidden from and refused by the settings route.
    static bool ownFlowKey(const std::string& key) {
        return key == "store_id" || key == "store_code" || key == "onboarding_complete";
    }
    network::ApiReply rowReply(int status) const {
        network::ApiReply reply{status, {}, row.dump(), {}};
        if (withEtag)
            reply.headers.set("ETag", "\"" + revision() + "\"");
        return reply;
    }
    network::ApiReply answer(const network::ApiRequest& request) {
        if (override)
            if (auto reply = override(request))
                return *reply;
        if (request.path == "/api/store-settings" && request.method == "GET") {
            if (request.headers.value("If-None-Match") == "\"" + revision() + "\"") {
                network::ApiReply reply{304, {}, "", {}};
                reply.headers.set("ETag", "\"" + revision() + "\"");
                return reply;
            }
            return rowReply(200);
        }
        if (request.path == "/api/store-settings" && request.method == "PATCH") {
            for (auto it = request.body->begin(); it != request.body->end(); ++it)
                row[it.key()] = it.value();
            ++version;
            return rowReply(200);
        }
        if (request.path == "/api/settings" && request.method == "GET") {
            settings::Json out = settings::Json::object();
            for (const auto& [k, v] : app)
                if (!ownFlowKey(k))
                    out[k] = v;
            return network::ApiReply{200, {}, out.dump(), {}};
        }
        if (request.path == "/api/cloud/identity" && request.method == "GET") {
            const auto text = [this](const char* key) {
                const auto it = app.find(key);
                return it == app.end() || it->second.empty() ? settings::Json(nullptr) : settings::Json(it->second);
            };
            return network::ApiReply{200, {}, settings::Json{{"storeId", text("store_id")}, {"storeCode", text("store_code")}}.dump(), {}};
        }
        if (request.path == "/api/cloud/identity" && request.method == "PUT") {
            app["store_id"] = request.body->at("storeId").get<std::string>();
            app["store_code"] = request.body->at("storeCode").get<std::string>();
            return network::ApiReply{200, {}, R"({"ok":true})", {}};
        }
        if (request.path == "/api/onboarding/complete" && request.method == "POST") {
            app["onboarding_complete"] = "true";
            return network::ApiReply{200, {}, R"({"ok":true})", {}};
        }
        if (request.path.starts_with("/api/settings/") && ownFlowKey(request.path.substr(14)))
            return network::ApiReply{400, {}, R"({"error":"reserved_key"})", {}};
        if (request.path.starts_with("/api/settings/") && request.method == "PUT") {
            app[request.path.substr(14)] = request.body->at("value").get<std::string>();
            return network::ApiReply{200, {}, "{}", {}};
        }
        return network::ApiReply{404, {}, R"({"error":"not_found"})", {}};
    }

    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

// The repository and the store over the test's primary, with manual timers and the events filed.
struct SettingsRig {
    std::shared_ptr<SettingsPrimary> primary = std::make_shared<SettingsPrimary>();
    std::shared_ptr<network::ApiClient> client = std::make_shared<network::ApiClient>(primary);
    ManualTimers timers;
    std::vector<obs::ObsEventDraft> events;
    std::shared_ptr<settings::SettingsRepository> repo;
    std::unique_ptr<settings::StoreSettingsStore> store;

    SettingsRig() {
        repo = std::make_shared<settings::SettingsRepository>(client, [this] { return store.get(); });
        settings::StoreSettingsStore::Deps deps;
        deps.repository = [this] { return repo; };
        deps.report = [this](obs::ObsEventDraft d) { events.push_back(std::move(d)); };
        deps.timers = timers.factory();
        store = std::make_unique<settings::StoreSettingsStore>(std::move(deps));
    }
    // Builds the store and waits for its first load.
    void load() {
        store->build();
        ASSERT_TRUE(waitUntil([this] { return store->status() != settings::StoreSettingsStore::Status::loading; }));
    }
    // Lets every request in flight answer.
    void settleAll() { drainEvents(); }
};

} // namespace glimmerpad::test
