#pragma once

// A primary on an in-memory store with the staff routes of the handler registry, the seeded system
// roles and time-off types, and two devices of the store (the front desk and a second device) that
// each hold a LAN session.

#include "core/database/app_database.h"
#include "core/database/ops/first_run_defaults.h"
#include "core/database/tables/roles_table.h"
#include "core/database/tables/staff_table.h"
#include "core/staff/staff_records.h"
#include "core/network/server/pin_attempt_limiter.h"
#include "core/network/server_fixture.h"
#include "wait.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace glimmerpad::test {

struct StaffReply {
    int status = 0;
    network::Headers headers;
    std::string body;
    nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
    std::string error() const {
        const auto j = json();
        return j.is_object() && j.contains("error") && j["error"].is_string() ? j["error"].get<std::string>() : "";
    }
};

inline constexpr const char* kFrontDesk = "dev-primary";
inline constexpr const char* kSecondDevice = "dev-secondary";

struct StaffStore {
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(false);
    PrimaryFixture fx;
    std::shared_ptr<network::Pipeline> pipeline;
    network::PinAttemptLimiter pins{fx.clock.clock()};
    std::map<std::string, std::string> lanTokens;
    int syncs = 0;
    // Every reply of the test, for checks over all of them.
    std::vector<StaffReply> replies;

    // `configure` may change the server's dependencies (a cloud check, no sync callback ...).
    explicit StaffStore(std::function<void(network::ServerDeps&)> configure = {}) {
        fx.database = db.get();
        db::seedDefaultRolesIfEmpty(*db);
        db::seedDefaultTimeOffTypesIfEmpty(*db);
        network::ServerDeps deps = fx.deps();
        deps.syncNow = [this] { ++syncs; };
        deps.pinAttempts = &pins;
        if (configure)
            configure(deps);
        pipeline = network::buildPipeline(deps, fx.routes());
        lanTokens[kFrontDesk] = fx.sessionFor(kFrontDesk).token;
        lanTokens[kSecondDevice] = fx.sessionFor(kSecondDevice).token;
    }

    std::int64_t roleId(const std::string& name) {
        return db->roles().selectOne(db::Where("name = ?", {name}))->id;
    }

    std::int64_t addStaff(const std::string& name, const std::string& pin, std::optional<std::string> role,
                          bool active = true) {
        auto row = db::StaffCompanion::insert(name, network::hashPin(pin));
        row.roleId = role ? db::Value<std::int64_t>(roleId(*role)) : db::Value<std::int64_t>::null();
        row.isActive = active;
        row.createdAt = db::DateTime::now();
        return db->staff().insert(row);
    }

    StaffReply call(const std::string& method, const std::string& path, const std::string& body = {},
                    const std::string& actionToken = {}, const std::string& device = kSecondDevice,
                    std::vector<std::pair<std::string, std::string>> headers = {}) {
        network::HttpRequest req;
        req.method = method;
        const auto q = path.find('?');
        req.path = path.substr(0, q);
        if (q != std::string::npos)
            req.query = path.substr(q + 1);
        req.body = body;
        req.remoteAddress = "127.0.0.1";
        req.headers.set("Authorization", "Bearer " + lanTokens.at(device));
        if (!actionToken.empty())
            req.headers.set("X-Action-Token", actionToken);
        for (auto& [k, v] : headers)
            req.headers.set(k, v);
        const network::HttpResponse r = test::waitFor(pipeline->handle(req));
        replies.push_back({r.status, r.headers, r.body});
        return replies.back();
    }

    StaffReply signIn(const std::string& pin, const std::string& device = kSecondDevice) {
        return call("POST", "/api/staff/auth", nlohmann::json{{"pin", pin}}.dump(), {}, device);
    }
    // A sign-in token of the staff member with that PIN.
    std::string tokenFor(const std::string& pin, const std::string& device = kSecondDevice) {
        const StaffReply r = signIn(pin, device);
        EXPECT_EQ(r.status, 200) << r.body;
        return r.json().value("actionToken", "");
    }

    std::int64_t count(const std::string& sql) { return std::get<std::int64_t>(*db->selectValue(sql)); }

    // Sets the primary's clock (and so "now" of the routes) to a local date and time.
    void setLocalNow(const QDateTime& local) {
        *fx.clock.now = std::chrono::system_clock::time_point(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
    }
};

} // namespace glimmerpad::test
