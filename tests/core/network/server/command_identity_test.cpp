/*
 * Checks two helpers around commands: the hash that tells whether two requests are the same
 * command, and the wrapper that asks for a sync after a handler succeeds. The sync half runs a
 * plain and an awaited handler through the same statuses, as synced() takes both kinds.
 */
#include "core/network/server/command_identity.h"
#include "core/network/http/async_route.h"
#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace glimmerpad::network;

TEST(CommandIdentity, HashIgnoresKeyOrderButNotNumberForm) {
    const auto h = [](const char* body) { return commandHash("POST", "/api/tickets/5/lines", commandInput(body)); };
    EXPECT_EQ(h(R"({"b":1,"a":2})"), h(R"({"a":2,"b":1})"));
    EXPECT_NE(h(R"({"a":2.0})"), h(R"({"a":2})"));
    // A list hashes like no body at all, and broken JSON like an empty object, so unusable input
    // still gets a hash.
    EXPECT_EQ(h("[1,2]"), h(""));
    EXPECT_EQ(h("{not json"), h("{}"));
    EXPECT_EQ(h("").size(), 64u);
    EXPECT_NE(commandHash("PATCH", "/api/tickets/5/lines", {}), h(""));
}

TEST(CommandIdentity, SyncedCallsSyncNowOnlyAfterSuccess) {
    int syncs = 0;
    // Both handlers read this by reference, so changing it later turns their 201 into a 409.
    int status = 201;
    const Handler now = synced([&](HttpRequest&) { return HttpResponse::error(status, "x"); }, [&] { ++syncs; });
    const AsyncHandler later = synced(
        [&](HttpRequest&) -> QCoro::Task<HttpResponse> {
            return glimmerpad::test::ready<HttpResponse>(HttpResponse::error(status, "x"));
        },
        [&] { ++syncs; });
    HttpRequest req;
    EXPECT_EQ(now(req).status, 201);
    EXPECT_EQ(glimmerpad::test::waitFor(later(req)).status, 201);
    EXPECT_EQ(syncs, 2);
    status = 409;
    EXPECT_EQ(now(req).status, 409);
    EXPECT_EQ(glimmerpad::test::waitFor(later(req)).status, 409);
    EXPECT_EQ(syncs, 2) << "a refusal asks for no sync";
}
