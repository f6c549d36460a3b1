/*
 * Checks that a command repeated under one idempotency key is carried out once and that its stored
 * reply answers the repeat. The first tests post notes through StoreFixture and compare handler
 * runs, receipts and audit rows; later ones call withIdempotency and resolveCommandIdentity
 * directly. A receipt is tied to a hash of the command and to the store's mutation epoch, so a
 * mismatch in either is refused with a 409. The last test reads the same epoch through the health
 * endpoint.
 */
#include "core/database/ops/mutation_epoch.h"
#include "core/network/server/command_identity.h"
#include "core/network/server/idempotency_guard.h"
#include "core/database/tables/app_settings_table.h"
#include "core/database/tables/audit_log_table.h"
#include "core/database/tables/idempotency_keys_table.h"
#include "core/database/tables/store_settings_table.h"
#include "core/network/store_fixture.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::network;
using namespace std::chrono_literals;
using json = nlohmann::json;
using test::kEdit;
using StoreFixture = test::StoreFixture;

namespace {

json bodyOf(const HttpResponse& r) { return json::parse(r.body, nullptr, false); }

} // namespace

TEST(Idempotency, RepeatedKeyGetsTheStoredReplyAndWritesNothingTwice) {
    StoreFixture s;
    const HttpResponse first = s.post("/api/tickets/12/notes", {{"text", "hello"}}, "key-1");
    ASSERT_EQ(first.status, 201) << first.body;
    // Same key, same command: the first answer, byte for byte, and no second write.
    const HttpResponse again = s.post("/api/tickets/12/notes", {{"text", "hello"}}, "key-1");
    EXPECT_EQ(again.status, 201);
    EXPECT_EQ(again.body, first.body);
    EXPECT_EQ(again.headers.value("content-type"), "application/json");
    // The run count tells a replay from a second run that happens to give the same answer.
    EXPECT_EQ(s.runs, 1);
    EXPECT_EQ(s.count("audit_log"), 1);
    EXPECT_EQ(s.count("idempotency_keys"), 1);

    const auto receipt = s.db->idempotencyKeys().selectOne(db::Where("key = ?", {std::string("key-1")}));
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->responseJson, first.body);
    EXPECT_EQ(receipt->statusCode, 201);
    EXPECT_EQ(receipt->storeId, "local");
    // The receipt answers repeats only while this is still the store's current epoch; the restored
    // store case below shows the refusal.
    EXPECT_EQ(receipt->mutationEpoch, s.epoch());
    EXPECT_EQ(receipt->actorStaffId, 7);
    EXPECT_EQ(receipt->requiredPermission, "editOrderItems");
    EXPECT_EQ(receipt->targetIdsJson, R"(["ticket:12"])");
    EXPECT_EQ(receipt->outcome, "applied");
    EXPECT_EQ(receipt->commandHash, commandHash("POST", "/api/tickets/12/notes", json{{"text", "hello"}}));

    const auto audit = s.db->auditLog().selectAll().at(0);
    EXPECT_EQ(audit.entityType, "ticket");
    EXPECT_EQ(audit.entityId, 12);
    EXPECT_EQ(audit.action, "ticket.note");
    EXPECT_EQ(audit.actorStaffId, 7);
    EXPECT_EQ(audit.afterJson, R"({"text":"hello"})");
    EXPECT_EQ(audit.beforeJson, "{}");
    EXPECT_EQ(audit.deviceId, "dev-secondary");
    EXPECT_FALSE(audit.reason);

    // Without a key every send runs and nothing is recorded.
    s.post("/api/tickets/12/notes", {{"text", "a"}}, "");
    s.post("/api/tickets/12/notes", {{"text", "a"}}, "");
    EXPECT_EQ(s.runs, 3);
    EXPECT_EQ(s.count("idempotency_keys"), 1);
}

TEST(Idempotency, KeyReusedForAnotherCommandIsRefusedAndRunsNothing) {
    StoreFixture s;
    ASSERT_EQ(s.post("/api/tickets/12/notes", {{"text", "hello"}}, "key-r").status, 201);
    // The first path changes only the text, the second the ticket as well. Replaying the receipt
    // for either would report success for a command that was never carried out.
    for (const std::string path : {"/api/tickets/12/notes", "/api/tickets/13/notes"}) {
        SCOPED_TRACE(path);
        const HttpResponse reused = s.post(path, {{"text", "changed"}}, "key-r");
        EXPECT_EQ(reused.status, 409);
        EXPECT_EQ(bodyOf(reused)["error"], "idempotency_key_reused");
        EXPECT_EQ(bodyOf(reused)["requiresReview"], true);
    }
    EXPECT_EQ(s.runs, 1);
    EXPECT_EQ(s.count("audit_log"), 1);
    // A receipt written before command hashes were kept still answers its key.
    s.db->execute("UPDATE idempotency_keys SET command_hash = NULL");
    // With no hash to compare, the changed text goes unnoticed and the stored 201 comes back.
    EXPECT_EQ(s.post("/api/tickets/12/notes", {{"text", "other"}}, "key-r").status, 201);
    EXPECT_EQ(s.runs, 1);
}

TEST(Idempotency, FailedCommandLeavesNoReceiptAndRunsAgain) {
    StoreFixture s;
    // failWith makes the handler fail after it has written its audit row, so the zero counts below
    // show a rollback, not a command that wrote nothing.
    const HttpResponse refused = s.post("/api/tickets/3/notes", {{"text", "x"}, {"failWith", 409}}, "key-f");
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(bodyOf(refused)["error"], "price_changed");
    EXPECT_EQ(s.count("audit_log"), 0) << "the command's own write is rolled back";
    EXPECT_EQ(s.count("idempotency_keys"), 0);
    // The body differs from the first send, as failWith is gone, yet the key is accepted: without
    // a receipt there is no hash to clash with.
    EXPECT_EQ(s.post("/api/tickets/3/notes", {{"text", "x"}}, "key-f").status, 201);
    EXPECT_EQ(s.runs, 2);
    EXPECT_EQ(s.count("audit_log"), 1);
}

TEST(Idempotency, ConflictsAnswer409WithTargetsAndReview) {
    struct Case {
        const char* name;
        std::function<void(StoreFixture&)> prepare;   // after the first run under "k"
        // True sends a new command under a new key with an outdated epoch; false repeats the first
        // command unchanged.
        bool sendStaleEpoch;
        std::string code;
        bool requiresReview;
    };
    // A pruned receipt has lost its reply but still proves that the command was applied, so no
    // review is needed. In the other two cases an epoch no longer matches, and the reply asks for
    // a review.
    const std::vector<Case> cases{
        {"pruned receipt",
         [](StoreFixture& s) { s.db->execute("UPDATE idempotency_keys SET response_json = NULL"); }, false,
         "operation_already_applied", false},
        {"restored store",
         [](StoreFixture& s) {
             // The receipt keeps the epoch it was written under, so changing the current one makes
             // the two differ. The setting's name ends in the store id.
             s.db->execute("UPDATE app_settings SET value = 'new-epoch' WHERE key = 'rebooking_mutation_epoch:local'");
         },
         false, "operation_applied_before_restore", true},
        {"stale epoch on a new key", [](StoreFixture&) {}, true, "mutation_context_changed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture s;
        ASSERT_EQ(s.post("/api/tickets/9/notes", {{"text", "x"}}, "k").status, 201);
        c.prepare(s);
        const HttpResponse r = c.sendStaleEpoch ? s.post("/api/tickets/9/notes", {{"text", "y"}}, "k2", "old-epoch")
                                                : s.post("/api/tickets/9/notes", {{"text", "x"}}, "k");
        EXPECT_EQ(r.status, 409);
        EXPECT_EQ(bodyOf(r), json({{"error", c.code}, {"targetIds", {"ticket:9"}}, {"requiresReview", c.requiresReview}}));
        EXPECT_EQ(s.runs, 1);
        EXPECT_EQ(s.count("audit_log"), 1);
    }
    // The current epoch sent with a new key runs.
    StoreFixture s;
    EXPECT_EQ(s.post("/api/tickets/9/notes", {{"text", "x"}}, "k3", s.epoch()).status, 201);
}

// Authorisation comes before the receipt. The repeat matches "k" exactly, but its token grants
// only accessReports, so it gets 403; in the other order the stored reply would reach a caller who
// may not run the command.
TEST(Idempotency, RepeatMustPassTheSameAuthorisation) {
    StoreFixture s;
    ASSERT_EQ(s.post("/api/tickets/4/notes", {{"text", "x"}}, "k").status, 201);
    const std::string cashier = s.fx.tokens.mint({Permission::accessReports}, true, 8, 43200s).token;
    const HttpResponse denied = s.post("/api/tickets/4/notes", {{"text", "x"}}, "k", std::nullopt, cashier);
    EXPECT_EQ(denied.status, 403);
    EXPECT_EQ(denied.headers.value("x-required-permission"), "editOrderItems");
    EXPECT_EQ(bodyOf(denied)["error"], "permission_denied");
    // A refused new command writes nothing either.
    EXPECT_EQ(s.post("/api/tickets/4/notes", {{"text", "x"}}, "k-new", std::nullopt, cashier).status, 403);
    EXPECT_EQ(s.count("idempotency_keys"), 1);
    EXPECT_EQ(s.count("audit_log"), 1);
}

// With the last argument of withIdempotency set to true, a request marked as a replay that matches
// its receipt gets the stored reply without a call to authorize, unlike the posts above.
TEST(Idempotency, ReplayReceiptFirstAnswersAMatchingReplayWithoutAuthorisation) {
    auto db = db::AppDatabase::inMemory(false);
    int authorisations = 0;
    HttpRequest req;
    req.method = "POST";
    req.path = "/api/tickets/5/adjust-tip";
    req.body = R"({"newTipCents":300})";
    req.headers.set("Idempotency-Key", "tip-1");
    const auto authorize = [&]() -> std::optional<long long> { ++authorisations; return 7; };
    const auto run = [] { return HttpResponse::json(200, {{"ok", true}}); };
    ASSERT_EQ(withIdempotency(*db, resolveCommandIdentity(*db, req, std::nullopt, {}).identity, authorize, run, true).status, 200);

    req.headers.set("X-Command-Replay", "1");
    // It throws whenever it is called, so the 200 below is possible only if authorisation is
    // skipped.
    const auto expired = [&]() -> std::optional<long long> {
        throw PermissionDeniedException(401, "invalid_action_token", Permission::adjustTip);
    };
    const HttpResponse replay = withIdempotency(*db, resolveCommandIdentity(*db, req, std::nullopt, {}).identity, expired, run, true);
    EXPECT_EQ(replay.status, 200);
    EXPECT_EQ(replay.body, R"({"ok":true})");
    // Another body under the same key is not a matching replay: it must authorise.
    req.body = R"({"newTipCents":900})";
    // The exception comes back as a 401 response instead of leaving withIdempotency. It also shows
    // the order of the checks: the changed body would give a 409 for a reused key, but
    // authorisation is asked for first.
    EXPECT_EQ(withIdempotency(*db, resolveCommandIdentity(*db, req, std::nullopt, {}).identity, expired, run, true).status, 401);
}

TEST(CommandIdentity, ResolvesKeyEpochStoreAndReplayFromTheRequest) {
    auto db = db::AppDatabase::inMemory(false);
    HttpRequest req;
    req.method = "POST";
    req.path = "/api/vouchers/3%2F4/refund";
    req.body = R"({"b":1,"a":[1,2]})";
    ResolvedCommand plain = resolveCommandIdentity(*db, req, std::nullopt, {});
    EXPECT_EQ(plain.identity.idempotencyKey, "");
    EXPECT_EQ(plain.identity.mutationEpoch, "") << "no key: the epoch is not read";
    EXPECT_EQ(db->appSettings().countWhere(db::Where("key LIKE 'rebooking_mutation_epoch:%'")), 0) << "nor created";
    EXPECT_EQ(plain.identity.identityStoreId, "local");
    EXPECT_EQ(plain.request.body, req.body);

    // Of these three values only "1" marks a replay. "01" does not, so the header is compared as
    // text, not as a number.
    for (const auto& [header, replay] : std::vector<std::pair<std::string, bool>>{{"1", true}, {"true", false}, {"01", false}}) {
        req.headers.set("X-Command-Replay", header);
        EXPECT_EQ(resolveCommandIdentity(*db, req, std::nullopt, {}).identity.replay, replay) << header;
    }

    // From here on a stored id replaces "local", the name used while none is set, and the epoch
    // follows because it is kept per store.
    db->appSettings().insert(db::AppSettingsCompanion::insert("store_id", "store-42"));
    req.headers.set("Idempotency-Key", "k");
    req.headers.set("X-Mutation-Epoch", "e-1");
    const CommandIdentity id = resolveCommandIdentity(*db, req, Permission::refundOrder, {"voucher:3"}).identity;
    EXPECT_EQ(id.identityStoreId, "store-42");
    EXPECT_EQ(id.mutationEpoch, db::currentMutationEpoch(*db, "store-42"));
    EXPECT_EQ(id.mutationEpoch.size(), 36u);
    // The sender's epoch is carried beside the store's own and not judged here: "e-1" does not
    // match, yet resolving succeeds. The refusal comes later, as in the stale epoch case.
    EXPECT_EQ(id.requestEpoch, "e-1");
    // The request lists b before a, this object a before b. Equal hashes show that the order of
    // keys does not matter, while the path is hashed as sent, with %2F still encoded.
    EXPECT_EQ(id.commandHash, commandHash("POST", "/api/vouchers/3%2F4/refund", json{{"a", {1, 2}}, {"b", 1}}));
    EXPECT_NE(db::currentMutationEpoch(*db, "store-42"), db::currentMutationEpoch(*db, "local"));
}

// The prefix keeps a sale, void and refund of M-1 apart. A tip adjustment also ends in the key of
// its write, so two adjustments of one charge get different keys.
TEST(CommandIdentity, UnbookedDedupKeys) {
    EXPECT_EQ(unbookedDedupKey(UnbookedChargeKind::sale, "M-1"), "sale:M-1");
    EXPECT_EQ(unbookedDedupKey(UnbookedChargeKind::voidSale, "M-1"), "void:M-1");
    EXPECT_EQ(unbookedDedupKey(UnbookedChargeKind::refund, "M-1"), "refund:M-1");
    EXPECT_EQ(unbookedDedupKey(UnbookedChargeKind::tipAdjust, "M-1", std::string("idem")), "tip:M-1:idem");
    // Absent and empty are refused alike, since an empty key would give "tip:M-1:" for every
    // adjustment of the charge.
    for (const auto& missing : {std::optional<std::string>(), std::optional<std::string>("")}) {
        try {
            unbookedDedupKey(UnbookedChargeKind::tipAdjust, "M-1", missing);
            ADD_FAILURE() << "a tip adjust without its key must fail";
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.name(), "sourceIdempotencyKey");
            EXPECT_STREQ(e.what(), "a tip adjust needs the idempotency key of its write");
        }
    }
    EXPECT_EQ(unbookedChargeKindFromWire("tip_adjust"), UnbookedChargeKind::tipAdjust);
    EXPECT_FALSE(unbookedChargeKindFromWire("tipAdjust"));
}

// One pipeline answers every request while the database changes beneath it, so a value cached from
// an earlier answer would fail the later checks.
TEST(Health, ReadsStoreEpochAndSettingsRevisionFromTheDatabase) {
    auto db = db::AppDatabase::inMemory(false);
    test::PrimaryFixture fx;
    // The fixture holds a bare pointer. db is declared before fx and pipeline, so it is destroyed
    // after them.
    fx.database = db.get();
    auto pipeline = fx.pipeline();
    const auto health = [&] {
        HttpRequest req;
        req.method = "GET";
        req.path = "/health";
        return json::parse(test::waitFor(pipeline->handle(req)).body);
    };
    json h = health();
    EXPECT_TRUE(h["storeId"].is_null());
    const std::string epoch = db::currentMutationEpoch(*db, "local");
    EXPECT_EQ(h["mutationEpoch"], epoch);
    const auto version = db->storeSettings().selectAll().at(0).version;
    // Joining epoch and version makes the revision change when either does, so the same version
    // number under a new epoch is still a new revision.
    EXPECT_EQ(h["settingsRevision"], epoch + ":" + std::to_string(version));
    EXPECT_EQ(health()["mutationEpoch"], epoch) << "the epoch is created once";

    db->appSettings().insert(db::AppSettingsCompanion::insert("store_id", "s-1"));
    h = health();
    EXPECT_EQ(h["storeId"], "s-1");
    EXPECT_EQ(h["mutationEpoch"], db::currentMutationEpoch(*db, "s-1"));
    EXPECT_NE(h["mutationEpoch"], epoch);

    db->execute("DELETE FROM store_settings");
    h = health();
    EXPECT_EQ(h["settingsRevision"], h["mutationEpoch"].get<std::string>() + ":1") << "a missing settings row is made again";

    // With the table gone the row cannot be made again, so this field is dropped while the rest of
    // the answer is still built.
    db->execute("DROP TABLE store_settings");
    h = health();
    EXPECT_FALSE(h.contains("settingsRevision")) << "an unreadable revision is left out, the answer stays 200";
    EXPECT_EQ(h["unbookedCardCharges"], 1);
}
