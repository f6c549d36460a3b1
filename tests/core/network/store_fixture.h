/*
 * Puts a primary over an in-memory database with one idempotent POST route, so that a test can
 * repeat a command and see from the run counter and the row counts what took effect. Requests go
 * straight to the pipeline and post() waits for the reply; the TLS server is not started. The
 * route resolves the command's identity first and then gives withIdempotency two callbacks, one
 * for permission and one for the write.
 */
#pragma once

#include "core/database/ops/mutation_epoch.h"
#include "core/database/tables/app_settings_table.h"
#include "core/database/tables/audit_log_table.h"
#include "core/database/tables/idempotency_keys_table.h"
#include "core/database/tables/store_settings_table.h"
#include "core/database/tables/sync_buffer_table.h"
#include "core/network/server/command_identity.h"
#include "core/network/server/idempotency_guard.h"
#include "server_fixture.h"
#include "wait.h"

namespace glimmerpad::test {

using namespace std::chrono_literals;
using json = nlohmann::json;
using namespace network;

inline constexpr Permission kEdit = Permission::editOrderItems;

// A primary on an in-memory store with one idempotent route: it writes an audit row and answers
// 201, or answers the status asked for in "failWith" after writing (so a rollback shows).
struct StoreFixture {
    // Declared before the fixture, which keeps a raw pointer to it, so that the database is
    // destroyed last.
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(false);
    test::PrimaryFixture fx;
    std::shared_ptr<Pipeline> pipeline;
    std::string lanToken;
    std::string staffToken;
    int runs = 0;

    StoreFixture() {
        fx.database = db.get();
        // The mount and the database pointer must be in place before fx.pipeline() below, which
        // reads both when it builds the routes.
        fx.extraMounts.push_back([this](Router& r) {
            r.post("/api/tickets/<id>/notes", [this](HttpRequest& q) {
                return guarded(q, [&] {
                    const std::string id = q.params.at(0);
                    // A post to /api/tickets/12/notes names the entity "ticket:12". From here on
                    // the handler works with cmd.request and no longer with q.
                    ResolvedCommand cmd = resolveCommandIdentity(*db, q, kEdit, {"ticket:" + id});
                    return withIdempotency(
                        *db, cmd.identity,
                        [&] { return std::optional<long long>(requirePermission(cmd.request, kEdit, fx.tokens)); },
                        [&] {
                            // Counts runs of the command, not requests: a reply given without
                            // entering this callback leaves it unchanged.
                            ++runs;
                            const json body = parseJsonObject(cmd.request.body);
                            const long long staff = requirePermission(cmd.request, kEdit, fx.tokens);
                            const auto auditId = writeAuditLog(*db, "ticket.note", staff, {{"text", body.value("text", "")}},
                                                               nlohmann::ordered_json::object(), std::stoll(id), "ticket",
                                                               std::nullopt, "dev-secondary");
                            if (body.contains("failWith"))
                                return HttpResponse::error(body["failWith"].get<int>(), "price_changed");
                            return HttpResponse::json(201, {{"auditId", auditId}, {"text", body.value("text", "")}});
                        });
                });
            });
        });
        pipeline = fx.pipeline();
        lanToken = fx.sessionFor("dev-secondary").token;
        staffToken = fx.tokens.mint({kEdit}, true, 7, 43200s).token;
    }

    // An empty key or an absent epoch leaves its header out, while an absent token falls back to
    // the staff token.
    HttpResponse post(const std::string& path, const json& body, const std::string& key,
                      std::optional<std::string> epoch = std::nullopt, std::optional<std::string> token = std::nullopt) {
        HttpRequest req;
        req.method = "POST";
        req.path = path;
        req.body = body.dump();
        req.headers.set("Authorization", "Bearer " + lanToken);
        req.headers.set("X-Action-Token", token.value_or(staffToken));
        if (!key.empty())
            req.headers.set("Idempotency-Key", key);
        if (epoch)
            req.headers.set("X-Mutation-Epoch", *epoch);
        return test::waitFor(pipeline->handle(req));
    }
    // COUNT(*) gives one integer row even for an empty table, so there is a value to dereference.
    // The name is placed in the statement as it stands.
    std::int64_t count(const std::string& table) {
        return std::get<std::int64_t>(*db->selectValue("SELECT COUNT(*) FROM " + table));
    }
    std::string epoch() { return db::currentMutationEpoch(*db, "local"); }
};

} // namespace glimmerpad::test
