#pragma once

// A primary on an in-memory store, its handlers mounted through the one registry, driven through
// the whole pipeline as a secondary device would: LAN session, action token, JSON body.

#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/network/server/handler_registry.h"
#include "core/network/server_fixture.h"
#include "core/till/session_service.h"
#include "wait.h"

#include <QDateTime>

#include <functional>
#include <map>
#include <string>

namespace glimmerpad::test {

using namespace std::chrono_literals;

struct Reply {
    int status = 0;
    nlohmann::ordered_json body; // discarded when the body is not JSON; members in their order
    std::string raw;
    network::Headers headers;
};

struct CatalogServer {
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(false);
    PrimaryFixture fx;
    int syncs = 0;
    std::shared_ptr<network::Pipeline> pipeline;
    std::string lanToken;
    std::string settingsToken; // a manager: accessSettings and accessReports
    std::string cashierToken;  // a signed-in staff member without them

    explicit CatalogServer(const std::function<void(network::ServerDeps&)>& adjust = {}) { build(adjust); }
    // Over a store of the test's own (a store file in a directory, for what the primary keeps beside it).
    explicit CatalogServer(std::unique_ptr<db::AppDatabase> store,
                           const std::function<void(network::ServerDeps&)>& adjust = {})
        : db(std::move(store)) {
        build(adjust);
    }

    void build(const std::function<void(network::ServerDeps&)>& adjust) {
        fx.database = db.get();
        network::ServerDeps deps = fx.deps();
        deps.syncNow = [this] { ++syncs; };
        if (adjust)
            adjust(deps);
        pipeline = network::buildPipeline(deps, fx.routes());
        lanToken = fx.sessionFor("dev-secondary").token;
        settingsToken =
            fx.tokens.mint({network::Permission::accessSettings, network::Permission::accessReports}, true, 7, 43200s)
                .token;
        cashierToken = fx.tokens.mint({network::Permission::editOrderItems}, true, 8, 43200s).token;
    }

    // `target` may carry a query. An empty token sends no action token.
    Reply call(const std::string& method, const std::string& target, const std::string& body = {},
               std::optional<std::string> token = std::nullopt,
               const std::map<std::string, std::string>& headers = {}) {
        network::HttpRequest req = lanRequest(method, target, body, lanToken, token.value_or(settingsToken), headers);
        network::HttpResponse r = test::waitFor(pipeline->handle(req));
        return {r.status, nlohmann::ordered_json::parse(r.body, nullptr, false), r.body, r.headers};
    }
    Reply get(const std::string& target, std::optional<std::string> token = std::string()) {
        return call("GET", target, {}, std::move(token));
    }
    Reply send(const std::string& method, const std::string& target, const nlohmann::json& body,
               std::optional<std::string> token = std::nullopt) {
        return call(method, target, body.dump(), std::move(token));
    }

    std::int64_t integer(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        const auto v = db->selectValue(sql, binds);
        return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : -1;
    }
    std::optional<std::string> text(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        const auto v = db->selectValue(sql, binds);
        return v && std::holds_alternative<std::string>(*v) ? std::optional(std::get<std::string>(*v)) : std::nullopt;
    }
    std::int64_t count(const std::string& table) { return integer("SELECT COUNT(*) FROM " + table); }

    // The business day of the server's clock under the store's default cut-off. A fixture's open
    // session carries it: a money write closes an open session of an earlier day and opens its own.
    std::string businessDay() const {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(fx.clock.now->time_since_epoch()).count();
        return till::SessionService::businessDate(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime), "04:00");
    }
    // Without an open session, money writes are then refused with "no_open_session".
    void withoutAutomaticOpen() {
        db::readStoreSettings(*db);
        db->execute("UPDATE store_settings SET session_auto_open = 0");
    }

    std::int64_t category(const std::string& name, const std::string& type) {
        const Reply r = send("POST", "/api/categories", {{"name", name}, {"type", type}});
        return r.body.value("id", std::int64_t{-1});
    }
    std::int64_t service(std::int64_t categoryId, const std::string& name,
                         nlohmann::json extra = nlohmann::json::object()) {
        extra["categoryId"] = categoryId;
        extra["name"] = name;
        if (!extra.contains("price"))
            extra["price"] = 40;
        const Reply r = send("POST", "/api/services", extra);
        return r.body.value("id", std::int64_t{-1});
    }
};

// The member names of a JSON object, in order.
inline std::vector<std::string> keysOf(const nlohmann::ordered_json& object) {
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it)
        out.push_back(it.key());
    return out;
}

} // namespace glimmerpad::test
