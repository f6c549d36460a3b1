/*
 * Runs the buffered-row replay service against in-memory databases and checks what it sends, what
 * it keeps and which callbacks it makes. Each test fills the `sync_buffer` table, builds a
 * dependency set from ServiceLog, gives the service an address with `start`, and then looks at the
 * recorded requests, the remaining rows and the log. Time is handled in two ways: a 20 ms interval
 * with `waitUntil` lets the timer do the work, while the default interval of one hour leaves each
 * `tick` to the test. The service holds pointers and references into the test's locals, so these
 * are declared before it and outlive it.
 */
#include "ready_task.h"
#include "sync_buffer_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::network;
using namespace glimmerpad::sync;
using test::bufferRow;
using test::noteOp;

namespace {
// A real primary, a client stack joined to it, and the ping board and log that feed the service.
// The lambdas made here capture `this`, so an instance must stay in place for as long as a service
// built from it lives.
struct Primary {
    test::StoreFixture store;
    test::ClientStack client{store};
    test::PingBoard pings;
    test::ServiceLog log;
    // Requests that went through the client's own transport. Pings use the transport PingBoard
    // creates, so they are recorded in `pings.pinged` and not here.
    std::vector<ApiRequest> seen;

    Primary() {
        pings.hosts["10.0.0.5"] = store.pipeline;
        // Returning nullopt injects no error, so the hook only records the request and lets it go
        // on to the primary.
        client.transport->inject = [this](const ApiRequest& r) -> std::optional<ApiErrorKind> {
            seen.push_back(r);
            return std::nullopt;
        };
    }
    // The log's interval is copied into the result here, so a test that wants a faster timer sets
    // `log.interval` before calling this.
    SyncBufferServiceDeps deps() {
        return log.deps(*client.localDb, [this] { return client.api; }, pings.source());
    }
    std::vector<db::SyncBufferData> rows() { return client.buffered(); }
};
} // namespace

// Follows one timer-driven pass from the ping to the end of the service, over three rows that
// differ in what they stored: key-1 has an epoch and an extra header, key-2 no epoch, key-3 an
// epoch only.
TEST(SyncBufferService, ReplaysOldestFirstWithTheStoredKeysEpochsAndReplayMarks) {
    Primary p;
    const std::string epoch = p.store.epoch();
    db::AppDatabase& local = *p.client.localDb;
    // Inserted out of order: created_at decides.
    bufferRow(local, noteOp("3", "third"), 3000, "key-3", epoch);
    // The extra text lands after `queryParameters`, which makes `headers` a further top-level
    // field of the stored operation. Its entry has to come back as a real request header on this
    // row and on no other.
    bufferRow(local, noteOp("1", "first", R"(,"headers":{"X-Card-Reversal-Hold":"hold-1"})"), 1000, "key-1", epoch);
    bufferRow(local, noteOp("2", "second"), 2000, "key-2");   // no epoch: the one the ping reported

    // With the client's remembered epoch cleared, the row without one cannot borrow a value left
    // over from setting up the stack.
    p.client.epochs.clear();
    p.log.interval = std::chrono::milliseconds(20);
    SyncBufferServiceDeps wired = p.deps();
    // The log's own callback only records the epoch. This one also passes it to the client's
    // cache, so that later requests can carry it.
    wired.onEpochSeen = [&](const std::string& e) {
        p.log.epochs.push_back(e);
        p.client.epochs.update(e);
    };
    SyncBufferService withCache(std::move(wired));
    withCache.start("10.0.0.5");
    // The reconnect callback marks the end of the pass. Everything below reads final state, so the
    // test stops here if it never comes.
    ASSERT_TRUE(test::waitUntil([&] { return p.log.reconnected == 1; }));

    std::vector<std::string> order;
    for (const auto& r : p.seen)
        if (r.path.ends_with("/notes"))
            order.push_back(r.path);
    EXPECT_EQ(order, (std::vector<std::string>{"/api/tickets/1/notes", "/api/tickets/2/notes", "/api/tickets/3/notes"}));
    std::vector<ApiRequest> notes;
    for (const auto& r : p.seen)
        if (r.path.ends_with("/notes"))
            notes.push_back(r);
    // Stops the test on a wrong count, because the lines below index three elements.
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].headers.value("Idempotency-Key"), "key-1");
    EXPECT_EQ(notes[0].headers.value("X-Mutation-Epoch"), epoch);
    EXPECT_EQ(notes[0].headers.value("X-Card-Reversal-Hold"), "hold-1");
    EXPECT_FALSE(notes[1].headers.has("X-Card-Reversal-Hold"));
    EXPECT_EQ(notes[1].headers.value("X-Mutation-Epoch"), epoch) << "taken from the last successful ping";
    // A single entry, because the first answered ping leads straight into a complete pass and no
    // second ping is needed.
    EXPECT_EQ(p.log.epochs, std::vector<std::string>{epoch});
    for (const auto& n : notes) {
        EXPECT_EQ(n.headers.value("X-Command-Replay"), "1");
        EXPECT_TRUE(n.flag("isReplay"));
    }

    EXPECT_TRUE(p.rows().empty()) << "accepted rows are deleted";
    // One audit entry for each note shows that the primary applied the three operations once each,
    // and the key lookups below show that it stored them under the buffered keys.
    EXPECT_EQ(p.store.count("audit_log"), 3);
    for (const char* key : {"key-1", "key-2", "key-3"})
        EXPECT_EQ(p.store.db->idempotencyKeys().countWhere(db::Where("key = ?", {std::string(key)})), 1) << key;
    EXPECT_FALSE(withCache.running()) << "a full pass after reconnecting ends the service";
    EXPECT_EQ(p.log.reconnected, 1);
    EXPECT_TRUE(p.log.rejected.empty());
}

// With no rows to send, an answered ping alone is enough to finish: the service reports the
// reconnect, stops running, and does not ping again.
TEST(SyncBufferService, EmptyBufferReconnectsAtTheFirstAnsweredPing) {
    Primary p;
    p.log.interval = std::chrono::milliseconds(20);
    SyncBufferService service(p.deps());
    service.start("10.0.0.5");
    EXPECT_TRUE(service.running());
    ASSERT_TRUE(test::waitUntil([&] { return p.log.reconnected == 1; }));
    EXPECT_FALSE(service.running());
    EXPECT_EQ(p.pings.pinged, std::vector<std::string>{"10.0.0.5"});
}

// Feeds one buffered payment and one scripted refusal per case through the service, and checks the
// row's fate and the report together. The outcome depends on the body, the status, the error code
// and the mode: the same card body is frozen on 422 `card_declined`, stays pending on 401, and is
// deleted on 409 `operation_already_applied`.
TEST(SyncBufferService, RefusalsAreSortedIntoRowStates) {
    const auto card = nlohmann::json::parse(R"({"card":{"merchantOrderNo":"M1","chargedAmount":12.5}})");
    const auto cardLeg = nlohmann::json::parse(R"({"payments":[{"method":"cash"},{"card":{"chargedAmount":3}}]})");
    const auto plain = nlohmann::json::parse(R"({"text":"hi"})");
    // Input and expected result of one refusal. An empty `state` means the row stays pending,
    // `reported` says whether the rejection callback fires, and `note` is the expected
    // `lastError`, where an empty text also stands for no value.
    struct Case {
        const char* name;
        bool selfMode;
        nlohmann::json body;
        int status;
        std::string error;
        std::optional<std::string> state;   // "deleted" when the row is gone
        bool uploaded;
        bool reported;
        std::string note;
    };
    // The two `mutation_context_changed` card cases show the effect of the mode: after a reconnect
    // the row becomes `card_refused`, is marked uploaded and is reported, while in self mode it
    // becomes `held_review`, stays un-uploaded and is not reported.
    const std::vector<Case> cases{
        {"card write refused for good is frozen", false, card, 422, "card_declined", "card_refused", true, true,
         R"({"status":422,"error":"card_declined","storeId":"store-9"})"},
        {"card leg without an error code", false, cardLeg, 400, "", "card_refused", true, true, R"({"status":400,"storeId":"store-9"})"},
        {"plain write refused stays pending", false, plain, 422, "price_changed", std::nullopt, false, true, ""},
        {"401 never freezes a card write", false, card, 401, "invalid_action_token", std::nullopt, false, true, ""},
        {"429 never freezes a card write", false, card, 429, "", std::nullopt, false, true, ""},
        {"already applied card write is dropped", false, card, 409, "operation_already_applied", "deleted", false, false, ""},
        {"already applied plain write stays", false, plain, 409, "operation_already_applied", std::nullopt, false, true, ""},
        {"changed context on reconnect, plain", false, plain, 409, "mutation_context_changed", std::nullopt, false, true, ""},
        {"changed context on reconnect, card", false, cardLeg, 409, "mutation_context_changed", "card_refused", true, true,
         R"({"status":409,"error":"mutation_context_changed","storeId":"store-9"})"},
        {"changed context in self mode is held", true, card, 409, "mutation_context_changed", "held_review", false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto local = db::AppDatabase::inMemory(false);
        // The note on a frozen row names the store, and this setting is where the expected
        // `store-9` comes from.
        local->execute("INSERT INTO app_settings (key, value) VALUES ('store_id', 'store-9')");
        // The method is stored in lower case on purpose: the report is expected to say `POST`, so
        // the name has to be normalised on the way.
        nlohmann::ordered_json op{{"method", "post"}, {"path", "/api/tickets/4/payments"},
                                  {"body", nlohmann::ordered_json::parse(c.body.dump())},
                                  {"queryParameters", nlohmann::ordered_json::object()}};
        // The row carries epoch `e-1` while the scripted health reply announces `e-2`, so the
        // stored context differs from the current one in every case.
        const auto id = bufferRow(*local, op.dump(), 100, "k-1", "e-1");

        // An empty error gives a reply without an `error` field, and the frozen row's note then
        // leaves that field out too, as in `{"status":400,"storeId":"store-9"}`.
        const ApiReply refusal = c.error.empty() ? test::jsonReply(c.status, nlohmann::json::object())
                                                 : test::jsonReply(c.status, {{"error", c.error}});
        test::ScriptedTransport primary;
        primary.script = [&](const ApiRequest& r) {
            return r.path == "/health" ? test::jsonReply(200, {{"mutationEpoch", "e-2"}}) : refusal;
        };
        // The transport lives on the stack, so the shared pointer gets a deleter that does
        // nothing. `primary` is declared before `api` and therefore outlives it.
        auto api = std::make_shared<ApiClient>(std::shared_ptr<HttpTransport>(&primary, [](HttpTransport*) {}));
        test::ServiceLog log;
        SyncBufferService service(log.deps(*local, [&] { return api; }, [&](const std::string&) { return api; }));
        // Self mode replays directly, without `start` and without a reconnect report. The other
        // branch needs an address first and then one tick, which pings and replays.
        if (c.selfMode) {
            test::waitFor(service.replayIntoSelf());
        } else {
            service.start("10.0.0.5");
            test::waitFor(service.tick());
        }
        // A refused row that stays pending still counts as handled, so the pass is complete and
        // the reconnect is reported. A 503 is different and ends the pass early, as the next test
        // shows.
        EXPECT_EQ(log.reconnected, c.selfMode ? 0 : 1) << "every row was handled";

        const auto row = local->syncBuffer().selectOne(db::Where("id = ?", {id}));
        // A missing state never equals the text `deleted`, so pending cases take the other branch
        // and compare against the stored null.
        if (c.state == "deleted") {
            EXPECT_FALSE(row);
        } else {
            ASSERT_TRUE(row);
            EXPECT_EQ(row->state, c.state);
            EXPECT_EQ(row->uploaded, c.uploaded);
            EXPECT_EQ(row->lastError.value_or(""), c.note);
        }
        ASSERT_EQ(log.rejected.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            const auto& r = log.rejected[0];
            EXPECT_EQ(r.method, "POST");
            EXPECT_EQ(r.path, "/api/tickets/4/payments");
            EXPECT_EQ(r.statusCode, c.status);
            EXPECT_EQ(r.idempotencyKey, "k-1");
            EXPECT_EQ(r.errorCode, c.error);
            // Compared as parsed JSON, so key order and spacing in the reported text do not
            // matter.
            EXPECT_EQ(nlohmann::json::parse(r.requestBody), c.body);
            EXPECT_EQ(r.replyBody, refusal.body);
        }
    }
}

// One pass over nine rows covers sendable, malformed, held, frozen, uploaded and failing ones.
// Timestamps rise with the inserts, so creation order and id order agree.
TEST(SyncBufferService, WhichRowsAreSentAndWhereAFailedPassStops) {
    auto local = db::AppDatabase::inMemory(false);
    const std::string op = R"({"method":"PATCH","path":"/api/x/%","body":null,"queryParameters":{}})";
    // Puts the number in place of the single `%`, so `opFor(3)` targets `/api/x/3`.
    auto opFor = [&](int n) {
        std::string s = op;
        s.replace(s.find('%'), 1, std::to_string(n));
        return s;
    };
    bufferRow(*local, opFor(1), 1, "k1");
    bufferRow(*local, "not json", 2, "k-bad");
    // Valid JSON, but `queryParameters` is an array instead of an object, so the row is malformed
    // even though its method and path can be read.
    bufferRow(*local, R"({"method":"POST","path":"/api/x/q","queryParameters":[]})", 3, "k-bad2");
    // `needs_review` does not hold a row back: `/api/x/2` is expected among the sent requests,
    // unlike the `held_review` row that follows.
    bufferRow(*local, opFor(2), 4, "k2", std::nullopt, std::string("needs_review"));
    bufferRow(*local, opFor(90), 5, "k90", std::nullopt, std::string("held_review"));
    bufferRow(*local, opFor(91), 6, "k91", std::nullopt, std::string("card_refused"), true);
    // No state at all, yet the uploaded mark alone keeps this row from being sent.
    bufferRow(*local, opFor(92), 7, "k92", std::nullopt, std::nullopt, true);
    bufferRow(*local, opFor(3), 8, "k3");
    bufferRow(*local, opFor(4), 9, "k4");

    test::ScriptedTransport primary;
    primary.script = [](const ApiRequest& r) {
        // Row 3 meets a server error, which ends the pass. Row 4 would get a 200 but must not be
        // tried, since it would overtake an older operation.
        if (r.path == "/api/x/3")
            return test::jsonReply(503, {{"error", "busy"}});
        return test::jsonReply(200, nlohmann::json::object());
    };
    auto api = std::make_shared<ApiClient>(std::shared_ptr<HttpTransport>(&primary, [](HttpTransport*) {}));
    test::ServiceLog log;
    SyncBufferService service(log.deps(*local, [&] { return api; }, [&](const std::string&) { return api; }));
    EXPECT_TRUE(test::waitFor(service.hasPending()));
    service.start("10.0.0.5");
    test::waitFor(service.tick());

    std::vector<std::string> sent;
    for (const auto& r : primary.sent)
        sent.push_back(r.method + " " + r.path);
    EXPECT_EQ(sent, (std::vector<std::string>{"GET /health", "PATCH /api/x/1", "PATCH /api/x/2", "PATCH /api/x/3"}))
        << "held, frozen and uploaded rows are skipped; nothing after the server error";
    EXPECT_EQ(log.reconnected, 0);
    EXPECT_TRUE(service.running()) << "the next tick tries again";

    // Malformed rows never reach the primary, hence status 0. They are reported and passed over
    // without ending the pass: row 2 comes after both and is still sent.
    ASSERT_EQ(log.rejected.size(), 2u);
    EXPECT_EQ(log.rejected[0].method, "UNKNOWN");
    EXPECT_EQ(log.rejected[0].path, "unparseable-row:2");
    EXPECT_EQ(log.rejected[0].statusCode, 0);
    EXPECT_EQ(log.rejected[0].errorCode, "malformed_buffered_row");
    EXPECT_EQ(log.rejected[0].requestBody, "not json");
    EXPECT_EQ(log.rejected[0].idempotencyKey, "k-bad");
    EXPECT_EQ(log.rejected[1].method, "POST") << "named as far as it could be read";
    EXPECT_EQ(log.rejected[1].path, "/api/x/q");

    std::vector<std::string> left;
    for (const auto& r : local->syncBuffer().selectAll("ORDER BY id"))
        left.push_back(r.idempotencyKey.value_or(""));
    // Only k1 and k2 were accepted and removed. The malformed rows, the failed k3 and the untried
    // k4 stay beside the three skipped ones.
    EXPECT_EQ(left, (std::vector<std::string>{"k-bad", "k-bad2", "k90", "k91", "k92", "k3", "k4"}));
    EXPECT_TRUE(test::waitFor(service.hasPending()));

    // Removes the rows that still count as pending, which leaves k90, k91 and k92.
    local->execute("DELETE FROM sync_buffer WHERE idempotency_key IN ('k-bad', 'k-bad2', 'k3', 'k4')");
    EXPECT_FALSE(test::waitFor(service.hasPending())) << "held, frozen and uploaded rows are not pending";
}

// `start` cleans the table by request path before anything is replayed. Of six rows, four match a
// listed path and go, and two near misses stay.
TEST(SyncBufferService, StartDeletesRowsThatMayNeverBeReplayed) {
    auto local = db::AppDatabase::inMemory(false);
    for (const char* path : {"/api/staff/auth", "/api/staff/owner-pin-reset", "/api/reports/web-launch"})
        bufferRow(*local, std::string(R"({"method":"POST","path":")") + path + R"(","body":{},"queryParameters":{}})", 1,
                  std::string("gone") + path);
    // Being frozen and uploaded does not protect a row on one of these paths.
    bufferRow(*local, R"({"method":"POST","path":"/api/staff/auth","body":{}})", 1, "gone-frozen", std::nullopt,
              std::string("card_refused"), true);
    // This path begins with `/api/staff/auth` but is a different one, so a prefix match would
    // delete it wrongly. The next row has the listed path only in its body text, which must not
    // count either.
    bufferRow(*local, R"({"method":"POST","path":"/api/staff/authorize","body":{},"queryParameters":{}})", 1, "kept-1");
    bufferRow(*local, R"({"method":"POST","path":"/api/tickets/1/notes","body":{"text":"/api/staff/auth"},"queryParameters":{}})",
              1, "kept-2");
    test::ServiceLog log;
    log.interval = std::chrono::milliseconds(20);
    // Without an answered ping no replay starts, so rows can disappear only through the cleaning.
    test::PingBoard pings;   // nobody answers
    SyncBufferService service(log.deps(*local, [] { return std::shared_ptr<ApiClient>(); }, pings.source()));
    service.start("10.0.0.5");
    // `start` does not hand back the cleaning as something to await, so the test polls the row
    // count until it drops to two.
    ASSERT_TRUE(test::waitUntil([&] { return local->syncBuffer().countWhere(db::Where::all()) == 2; }));
    std::vector<std::string> left;
    for (const auto& r : local->syncBuffer().selectAll("ORDER BY id"))
        left.push_back(r.idempotencyKey.value_or(""));
    EXPECT_EQ(left, (std::vector<std::string>{"kept-1", "kept-2"}));
}

// Counts failed pings by hand. Ticks 1 and 2 search for nothing, tick 3 searches and finds nobody,
// 4 and 5 are quiet again, and tick 6 searches a second time and gets the new address.
TEST(SyncBufferService, ThreeFailedPingsSearchForThePrimaryAndContinueAtItsNewAddress) {
    Primary p;
    // Both addresses lead to the same primary, and only the old one is marked down, as if the
    // machine had changed its address.
    p.pings.hosts["10.0.0.9"] = p.store.pipeline;
    p.pings.down.insert("10.0.0.5");
    bufferRow(*p.client.localDb, noteOp("1", "moved"), 1, "key-m", p.store.epoch());
    SyncBufferService service(p.deps());
    service.start("10.0.0.5");

    // Nobody found: three more failures before the next search.
    for (int i = 0; i < 2; ++i)
        test::waitFor(service.tick());
    EXPECT_EQ(p.log.locateCalls, 0);
    test::waitFor(service.tick());
    EXPECT_EQ(p.log.locateCalls, 1);
    EXPECT_TRUE(p.log.relocatedTo.empty());
    for (int i = 0; i < 2; ++i)
        test::waitFor(service.tick());
    // The count starts afresh after a search without result; otherwise the fourth failure would
    // already search again.
    EXPECT_EQ(p.log.locateCalls, 1);

    p.log.locateAnswer = VerifiedPrimary{"10.0.0.9", 4};
    test::waitFor(service.tick());
    EXPECT_EQ(p.log.locateCalls, 2);
    EXPECT_EQ(p.log.relocatedTo, std::vector<std::string>{"10.0.0.9"});
    EXPECT_EQ(service.primaryAddress(), "10.0.0.9");
    EXPECT_EQ(p.rows().size(), 1u) << "relocating replays nothing by itself";

    // The tick after the move pings the new address, and only that answer starts the replay.
    test::waitFor(service.tick());
    EXPECT_EQ(p.pings.pinged.back(), "10.0.0.9");
    EXPECT_TRUE(p.rows().empty());
    EXPECT_EQ(p.store.count("audit_log"), 1);
    EXPECT_EQ(p.log.reconnected, 1);
}

// `stop` arrives while the service waits for something else, first for the search and then for a
// reply. In both cases the work under way ends, but no callback that would change the device's
// role may follow.
TEST(SyncBufferService, StopDuringASearchOrPassKeepsTheRoleAlone) {
    Primary p;
    p.pings.down.insert("10.0.0.5");
    p.log.locateAnswer = VerifiedPrimary{"10.0.0.9", 4};
    SyncBufferServiceDeps deps = p.deps();
    // The callback needs the service, which is built from these very dependencies, so it goes
    // through a pointer filled in after construction and before the first tick.
    SyncBufferService* self = nullptr;
    deps.locatePrimary = [&]() -> QCoro::Task<std::optional<VerifiedPrimary>> {
        ++p.log.locateCalls;
        self->stop();   // the device left the emergency buffer meanwhile
        return test::ready<std::optional<VerifiedPrimary>>(p.log.locateAnswer);
    };
    SyncBufferService service(std::move(deps));
    self = &service;
    service.start("10.0.0.5");
    for (int i = 0; i < 3; ++i)
        test::waitFor(service.tick());
    EXPECT_EQ(p.log.locateCalls, 1);
    // The search did return an address, but the service was stopped by then, so the answer is
    // dropped.
    EXPECT_TRUE(p.log.relocatedTo.empty());

    // A pass that meets stop finishes its rows but does not switch the role.
    test::GatedSyncTransport held;
    auto api = std::make_shared<ApiClient>(std::shared_ptr<HttpTransport>(&held, [](HttpTransport*) {}));
    bufferRow(*p.client.localDb, noteOp("1", "a"), 1, "k-a");
    bufferRow(*p.client.localDb, noteOp("2", "b"), 2, "k-b");
    test::ServiceLog log;
    test::PingBoard pings;
    pings.hosts["10.0.0.5"] = p.store.pipeline;
    SyncBufferService second(log.deps(*p.client.localDb, [&] { return api; }, pings.source()));
    second.start("10.0.0.5");
    // Not awaited here: the pass has to stay suspended at the gate while `stop` is called.
    auto pass = second.tick();
    // Pings go through the board, so the first request seen by the gated transport is row k-a.
    // Waiting for it makes sure `stop` lands in the middle of the pass.
    ASSERT_TRUE(test::waitUntil([&] { return held.sent.size() == 1; }));
    second.stop();
    held.release();
    test::waitFor(std::move(pass));
    EXPECT_EQ(held.sent.size(), 2u);
    EXPECT_TRUE(p.rows().empty());
    EXPECT_EQ(log.reconnected, 0);
}

// Starts a second replay while the first is held at the gate. If the two overlapped, k1 would be
// sent twice, because its row is still in the table.
TEST(SyncBufferService, ReplayIntoSelfWaitsForThePassInFlightAndNeverThrows) {
    auto local = db::AppDatabase::inMemory(false);
    for (int i = 1; i <= 3; ++i)
        bufferRow(*local, noteOp(std::to_string(i), "x"), i, "k" + std::to_string(i));
    test::GatedSyncTransport held;
    auto api = std::make_shared<ApiClient>(std::shared_ptr<HttpTransport>(&held, [](HttpTransport*) {}));
    test::ServiceLog log;
    // Here the gated transport serves the pings as well, which is why two requests, not one, mark
    // the first row as in flight.
    SyncBufferService service(log.deps(*local, [&] { return api; }, [&](const std::string&) { return api; }));
    service.start("10.0.0.5");
    auto reconnectPass = service.tick();
    ASSERT_TRUE(test::waitUntil([&] { return held.sent.size() == 2; })) << "the ping, then the first row";
    auto self = service.replayIntoSelf();
    // Both tasks exist before the gate opens, so the overlap is certain and does not depend on
    // timing.
    held.release();
    test::waitFor(std::move(self));
    test::waitFor(std::move(reconnectPass));
    std::vector<std::string> keys;
    for (const auto& r : held.sent)
        if (r.path != "/health")
            keys.push_back(r.headers.value("Idempotency-Key"));
    EXPECT_EQ(keys, (std::vector<std::string>{"k1", "k2", "k3"})) << "each row sent once";
    EXPECT_EQ(local->syncBuffer().countWhere(db::Where::all()), 0);

    SyncBufferService broken(log.deps(*local, []() -> std::shared_ptr<ApiClient> { throw std::runtime_error("no client"); },
                                      [&](const std::string&) { return api; }));
    EXPECT_NO_THROW(test::waitFor(broken.replayIntoSelf()));
}

// Pins down which bodies count as carrying a card result. The body must be an object, a null value
// does not count, and `payments` is searched only when it is an array. So
// `{"payments":[1,{"card":{}}]}` counts, with the number skipped and the empty object accepted,
// while `{"payments":{"card":{}}}` does not.
TEST(SyncBufferService, CardResultTest) {
    const std::vector<std::pair<const char*, bool>> cases{
        {R"({"card":{"x":1}})", true},
        {R"({"cardReversal":{"amount":1}})", true},
        {R"({"cardAdjust":{"newTipCents":100}})", true},
        {R"({"card":null,"cardReversal":null,"cardAdjust":null})", false},
        {R"({"payments":[{"card":null},{"method":"cash"}]})", false},
        {R"({"payments":[1,{"card":{}}]})", true},
        {R"({"payments":{"card":{}}})", false},
        {R"([{"card":1}])", false},
        {R"("card")", false},
    };
    for (const auto& [body, expected] : cases)
        EXPECT_EQ(carriesCardResult(nlohmann::json::parse(body)), expected) << body;
}
