#include "core/cloud/cloud_sync_config.h"
#include "core/database/app_database.h"
#include "core/database/ops/app_settings_store.h"
#include "core/egift/egift_cloud_client.h"
#include "core/storage/secure_credential_store.h"
#include "fakes/standin_cloud.h"
#include "standin_cloud/egift/egift_module.h"
#include "wait.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace glimmerpad::egift {
namespace {

using Outcome = EgiftOutcome;
using network::CloudAnswer;
using network::CloudCall;
using network::CloudHttpClient;
using network::CloudSyncConfig;

// One row of the table. A reply has status and body; an exchange without a reply has no status and
// gives its reason in failure. An empty code means that no error code may be reported.
struct ReplyCase {
    const char* name;
    EgiftSend kind;
    std::optional<int> status;
    std::string body;
    std::optional<std::string> failure;
    Outcome outcome;
    std::optional<std::string> code;
};

TEST(EgiftCloudClassification, EachReplyHasOneOutcomeAndCode) {
    // A complete success: status text, operation id and balance. The rows below show that with the
    // operation id missing, or with 201 instead of 200, the same answer is not accepted as
    // success.
    const std::string ok = R"({"status":"succeeded","operationId":"op_1","availableBalanceMinor":1500})";
    // For a first send, a 409 is a refusal only if its code says so: insufficient_balance is
    // rejected, while operation_pending and idempotency_conflict mean the key is already in use
    // and stay unresolved. A 429 is rejected as rate_limited whatever code the body carries. A
    // replay is judged more strictly, because the earlier send may have worked: card_not_found
    // rejects a first reversal but leaves a replayed one unresolved, where operation_not_found
    // still rejects.
    const std::vector<ReplyCase> cases = {
        {"200 succeeded", EgiftSend::first, 200, ok, {}, Outcome::succeeded, {}},
        {"201 succeeded is not enough", EgiftSend::first, 201, ok, {}, Outcome::unresolved, "unavailable"},
        {"succeeded without an operation id", EgiftSend::first, 200, R"({"status":"succeeded"})", {},
         Outcome::unresolved, "unavailable"},
        {"429 failed_terminal", EgiftSend::first, 429, R"({"status":"failed_terminal","error":"card_not_found"})", {},
         Outcome::rejected, "rate_limited"},
        {"unknown status text", EgiftSend::first, 200, R"({"status":"queued"})", {}, Outcome::unresolved,
         "unavailable"},
        {"first 409 operation_pending", EgiftSend::first, 409, R"({"error":"operation_pending"})", {},
         Outcome::unresolved, "operation_pending"},
        {"first 409 idempotency_conflict", EgiftSend::first, 409, R"({"error":"idempotency_conflict"})", {},
         Outcome::unresolved, "idempotency_conflict"},
        {"first 409 another code", EgiftSend::first, 409, R"({"error":"insufficient_balance"})", {},
         Outcome::rejected, "insufficient_balance"},
        {"first 409 without a code", EgiftSend::first, 409, "{}", {}, Outcome::unresolved, "unavailable"},
        {"first 409 code off the pattern", EgiftSend::first, 409, R"({"error":"Card Gone"})", {}, Outcome::rejected, {}},
        {"first 404", EgiftSend::first, 404, R"({"error":"card_not_found"})", {}, Outcome::rejected, "card_not_found"},
        {"first 500", EgiftSend::first, 500, "oops", {}, Outcome::unresolved, "unavailable"},
        {"replay 400 invalid_amount", EgiftSend::replay, 400, R"({"error":"invalid_amount"})", {}, Outcome::unresolved,
         "invalid_amount"},
        {"reversal 404 card_not_found", EgiftSend::reversal, 404, R"({"error":"card_not_found"})", {},
         Outcome::rejected, "card_not_found"},
        {"replayed reversal 404 card_not_found", EgiftSend::reversalReplay, 404, R"({"error":"card_not_found"})", {},
         Outcome::unresolved, "card_not_found"},
        {"replayed reversal 404 operation_not_found", EgiftSend::reversalReplay, 404,
         R"({"error":"operation_not_found"})", {}, Outcome::rejected, "operation_not_found"},
        {"reversal 400 other code", EgiftSend::reversal, 400, R"({"error":"nope"})", {}, Outcome::unresolved, "nope"},
        {"no reply: time-out", EgiftSend::first, {}, "", "offline", Outcome::unresolved, "offline"},
        {"no reply: not onboarded", EgiftSend::reversal, {}, "", "not_onboarded", Outcome::unresolved,
         "not_onboarded"},
    };
    for (const auto& c : cases) {
        EgiftRawExchange raw;
        raw.status = c.status;
        // The body is left unset when there was no reply, as it would be after a real time-out.
        if (c.status)
            raw.body = c.body;
        raw.failure = c.failure;
        // A time-out counts as sent, because the request may have arrived. An empty failure also
        // compares unequal to the text, so rows with a reply are marked sent too.
        raw.sent = c.failure != "not_onboarded";
        const EgiftResult r = classifyEgiftReply(raw, c.kind);
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        EXPECT_EQ(r.errorCode, c.code) << c.name;
        EXPECT_EQ(r.sent, raw.sent) << c.name;
    }
    EgiftRawExchange raw;
    raw.status = 200;
    raw.body = ok;
    raw.sent = true;
    EXPECT_EQ(classifyEgiftReply(raw, EgiftSend::first).availableBalanceMinor, 1500);
    EXPECT_EQ(classifyEgiftReply(raw, EgiftSend::first).operationId, "op_1");
}

TEST(EgiftCloudClassification, BalanceRepliesGiveACardOrOneCode) {
    // Builds an exchange from its parts and classifies it; without a status the body is dropped.
    const auto balanceOf = [](std::optional<int> status, std::string body, std::optional<std::string> failure = {}) {
        EgiftRawExchange raw;
        raw.status = status;
        if (status)
            raw.body = std::move(body);
        raw.failure = std::move(failure);
        return classifyEgiftBalance(raw);
    };
    // On success the card is set and the error code is empty; the failures below are told apart by
    // their code.
    const auto card =
        balanceOf(200, R"({"maskedCardReference":"****0100","availableAmountMinor":10000,"cardStatus":"active"})");
    ASSERT_TRUE(card.card);
    EXPECT_EQ(card.card->availableMinor, 10000);
    EXPECT_FALSE(card.errorCode);
    // Amounts are whole minor units. 10.5 is not rounded; the whole reply is treated as unusable.
    EXPECT_EQ(balanceOf(200, R"({"maskedCardReference":"x","availableAmountMinor":10.5,"cardStatus":"active"})").errorCode,
              "unavailable");
    EXPECT_EQ(balanceOf(404, R"({"error":"card_not_found"})").errorCode, "card_not_found");
    // A 404 with an unfamiliar code does not prove that the card is missing, so it is reported as
    // unavailable.
    EXPECT_EQ(balanceOf(404, R"({"error":"nothing_here"})").errorCode, "unavailable");
    // Here the body says nothing, so the code comes from the HTTP status alone.
    EXPECT_EQ(balanceOf(403, "{}").errorCode, "not_enabled");
    EXPECT_EQ(balanceOf(429, "{}").errorCode, "rate_limited");
    EXPECT_EQ(balanceOf(std::nullopt, "", "offline").errorCode, "offline");
}

// Order matters: the store is created on the running cloud, and the config refers to the database
// made before it. The client reads the token through a lambda at the time of use, so a test can
// remove or restore the token without building a new client.
struct CloudRig {
    test::StandinCloud cloud;
    test::StandinCloud::Store store = cloud.createStore();
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(false);
    storage::InMemorySecureStore secrets;
    std::shared_ptr<CloudSyncConfig> config = std::make_shared<CloudSyncConfig>(*db, std::string());
    EgiftCloudClient client{config, [this] { return secrets.read("device_token"); }};

    CloudRig() {
        // Runs after config and client were constructed, so the endpoint has to be read from the
        // settings later, when it is needed.
        db::AppSettingsStore(*db).set(db::TextSetting{"cloud_sync_endpoint"}, cloud.url());
        secrets.write("device_token", store.deviceToken);
    }
    void addCard(const std::string& number, std::int64_t minor) {
        const std::string body = nlohmann::json{{"number", number}, {"balanceMinor", minor}}.dump();
        test::waitFor(cloudPost("/standin/egift/" + store.storeId + "/cards", body));
    }
    // The strings are taken by value because a coroutine may still need them after the caller's
    // temporaries are gone; by value they live in its frame.
    QCoro::Task<CloudAnswer> cloudPost(std::string path, std::string body) {
        CloudCall call;
        call.method = "POST";
        call.url = cloud.url() + path;
        call.headers.set("Content-Type", "application/json");
        call.body = QByteArray::fromStdString(body);
        co_return co_await http.send(std::move(call));
    }
    nlohmann::json inspect() {
        CloudCall call;
        call.url = cloud.url() + "/standin/egift/" + store.storeId;
        return nlohmann::json::parse(test::waitFor(http.send(std::move(call))).body);
    }
    CloudHttpClient http;
};

TEST(EgiftCloudClient, TakesAndGivesBackOnTheStandInOncePerOperationKey) {
    CloudRig rig;
    // Entered with dashes but looked up without them below: both forms must lead to the same card.
    rig.addCard("6000-1000-0000-0100", 10000);
    const auto looked = test::waitFor(rig.client.balance("6000100000000100"));
    ASSERT_TRUE(looked.card);
    EXPECT_EQ(looked.card->maskedCardReference, "****0100");
    EXPECT_EQ(looked.card->availableMinor, 10000);
    EXPECT_EQ(test::waitFor(rig.client.balance("6000100000009999")).errorCode, "card_not_found");

    // 10000 less 2000 leaves 8000. The key at the end names this one operation and is used again
    // below.
    const auto taken = test::waitFor(rig.client.deduct(2000, "6000100000000100", false, "pos-egift-deduct-a"));
    ASSERT_EQ(taken.outcome, Outcome::succeeded);
    EXPECT_EQ(taken.availableBalanceMinor, 8000);
    // The same key again answers the first reply and takes nothing more; another amount is a conflict.
    const auto again = test::waitFor(rig.client.deduct(2000, "6000100000000100", true, "pos-egift-deduct-a"));
    EXPECT_EQ(again.outcome, Outcome::succeeded);
    // The same operation id shows that the first deduction was answered again and no second one
    // was made.
    EXPECT_EQ(again.operationId, taken.operationId);
    const auto conflict = test::waitFor(rig.client.deduct(2500, "6000100000000100", false, "pos-egift-deduct-a"));
    // Not rejected, because the key belongs to a deduction that did go through; calling it refused
    // would hide that money was taken.
    EXPECT_EQ(conflict.outcome, Outcome::unresolved);
    EXPECT_EQ(conflict.errorCode, "idempotency_conflict");
    // A new key, so this is judged on its own: 9000 is more than the 8000 left.
    const auto tooMuch = test::waitFor(rig.client.deduct(9000, "6000100000000100", false, "pos-egift-deduct-b"));
    EXPECT_EQ(tooMuch.outcome, Outcome::rejected);
    EXPECT_EQ(tooMuch.errorCode, "insufficient_balance");

    // The operation id can be read without a check, since a success without one is never reported.
    // Giving back 1000 raises the balance from 8000 to 9000.
    const auto back =
        test::waitFor(rig.client.reverse(1000, *taken.operationId, false, "pos-egift-return-a", "POS e-gift refund"));
    EXPECT_EQ(back.outcome, Outcome::succeeded);
    EXPECT_EQ(back.availableBalanceMinor, 9000);
    // Of the 2000 taken, 1000 has been given back, so 1000 remains and 1001 is one too many.
    const auto overReversed =
        test::waitFor(rig.client.reverse(1001, *taken.operationId, false, "pos-egift-return-b", "x"));
    EXPECT_EQ(overReversed.outcome, Outcome::rejected);
    EXPECT_EQ(overReversed.errorCode, "invalid_reversal");
    // The slash and the space would break the path if the id were put in as it is.
    const auto unknown = test::waitFor(rig.client.reverse(100, "op/with space", false, "pos-egift-return-c", "x"));
    EXPECT_EQ(unknown.outcome, Outcome::rejected);
    EXPECT_EQ(unknown.errorCode, "operation_not_found");

    const auto seen = rig.inspect();
    EXPECT_EQ(seen["cards"][0]["balanceMinor"], 9000);
    // Seven calls were made, but only the first deduction and the first reversal moved money, so
    // only these two are on record.
    ASSERT_EQ(seen["operations"].size(), 2u);
    EXPECT_EQ(seen["operations"][0]["kind"], "deduction");
    EXPECT_EQ(seen["operations"][1]["reason"], "POS e-gift refund");
    // The operation id went into the path percent-encoded.
    const auto reversals = rig.cloud.requestsTo("POST", "/v1/bff/pos/gift-cards/deductions/op%2Fwith%20space/reversals");
    // Found under the encoded path, which shows that the slash did not split the id into two path
    // segments.
    EXPECT_EQ(reversals.size(), 1u);
}

TEST(EgiftCloudClient, WithoutATokenOrASafeAddressNothingIsSent) {
    CloudRig rig;
    rig.secrets.remove("device_token");
    // Without a token the client does not count as onboarded, though the endpoint is set.
    EXPECT_FALSE(test::waitFor(rig.client.isOnboarded()));
    EXPECT_EQ(test::waitFor(rig.client.balance("1")).errorCode, "not_onboarded");
    const auto noToken = test::waitFor(rig.client.deduct(100, "1", false, "k"));
    EXPECT_EQ(noToken.outcome, Outcome::unresolved);
    // sent tells the caller that the cloud cannot have seen this deduction, which the unresolved
    // outcome alone would leave open.
    EXPECT_FALSE(noToken.sent);
    EXPECT_EQ(noToken.errorCode, "not_onboarded");

    // A plain http address of another machine would carry the token and card numbers in the clear.
    rig.secrets.write("device_token", rig.store.deviceToken);
    db::AppSettingsStore(*rig.db).set(db::TextSetting{"cloud_sync_endpoint"}, "http://example.org");
    EXPECT_FALSE(test::waitFor(rig.client.isOnboarded()));
    // The token is back, so the address alone must stop this call. Being marked as a replay makes
    // no difference.
    const auto plain = test::waitFor(rig.client.reverse(100, "op", true, "k", "r"));
    EXPECT_FALSE(plain.sent);
    EXPECT_EQ(plain.errorCode, "not_onboarded");
    EXPECT_EQ(test::waitFor(rig.client.balance("1")).errorCode, "not_onboarded");
    EXPECT_TRUE(rig.cloud.requests().empty());
}

TEST(EgiftCloudClient, TheDemonstrationCardsAreKnownAndOthersAreNot) {
    test::StandinCloud::Options o;
    // With this option the cloud starts with a store and cards of its own, so no store is created
    // here.
    o.demo = true;
    test::StandinCloud cloud(std::move(o));
    CloudHttpClient http;
    CloudCall call;
    call.url = cloud.url() + "/standin/egift/demo-store";
    const auto seen = nlohmann::json::parse(test::waitFor(http.send(std::move(call))).body);
    std::map<std::string, std::pair<std::int64_t, std::string>> cards;
    // Keyed by card number, so the checks do not depend on the order in which the cards are
    // listed.
    for (const auto& c : seen["cards"])
        cards[c["number"]] = {c["balanceMinor"], c["status"]};
    EXPECT_EQ(cards.at("6000100000000100"), std::make_pair(std::int64_t(8000), std::string("active")))
        << "the demonstration store's payment took 20.00 from it";
    EXPECT_EQ(cards.at("6000100000000025"), std::make_pair(std::int64_t(2500), std::string("active")));
    EXPECT_EQ(cards.at("6000100000000404").second, "merged");
    // One more card than the three looked up above; a card added to or dropped from the
    // demonstration set shows here.
    EXPECT_EQ(cards.size(), 4u);
}

} // namespace
} // namespace glimmerpad::egift
