#include "core/network/server/command_identity.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad::network;

TEST(CommandIdentity, HashIgnoresKeyOrderButNotNumberForm) {
    const auto h = [](const char* body) { return commandHash("POST", "/api/tickets/5/lines", commandInput(body)); };
    EXPECT_EQ(h(R"({"b":1,"a":2})"), h(R"({"a":2,"b":1})"));
    EXPECT_NE(h(R"({"a":2.0})"), h(R"({"a":2})"));
    EXPECT_EQ(h("[1,2]"), h(""));
    EXPECT_EQ(h("{not json"), h("{}"));
    EXPECT_EQ(h("").size(), 64u);
    EXPECT_NE(commandHash("PATCH", "/api/tickets/5/lines", {}), h(""));
}

TEST(CommandIdentity, SyncedCallsSyncNowOnlyAfterSuccess) {
    int syncs = 0;
    int status = 201;
    AsyncHandler h = synced(Router::wrap([&](HttpRequest&) { return HttpResponse::error(status, "x"); }), [&] { ++syncs; });
    HttpRequest req;
    glimmerpad::test::waitFor(h(req));
    status = 409;
    glimmerpad::test::waitFor(h(req));
    EXPECT_EQ(syncs, 1);
}
