#include "sync_buffer_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::network;
using namespace glimmerpad::sync;
using test::bufferRow;
using nlohmann::json;

namespace {

// A device store with the cloud store id set, and a primary that answers what the test scripts.
struct CardRowsDevice {
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(false);
    test::ScriptedTransport primary;
    std::shared_ptr<ApiClient> api =
        std::make_shared<ApiClient>(std::shared_ptr<HttpTransport>(&primary, [](HttpTransport*) {}));
    test::ServiceLog log;
    SyncBufferService service{log.deps(*db, [this] { return api; }, [this](const std::string&) { return api; })};

    CardRowsDevice() {
        db->execute("INSERT INTO app_settings (key, value) VALUES ('store_id', 'store-9')");
        primary.script = [](const ApiRequest&) { return test::jsonReply(200, json::object()); };
    }
    std::optional<db::SyncBufferData> row(std::int64_t id) { return db->syncBuffer().selectOne(db::Where("id = ?", {id})); }
    std::vector<db::SyncBufferData> rows() { return db->syncBuffer().selectAll("ORDER BY id"); }
};

std::string op(const std::string& method, const std::string& path, const std::string& body) {
    return R"({"method":")" + method + R"(","path":")" + path + R"(","body":)" + body + R"(,"queryParameters":{}})";
}

std::int64_t cardRow(db::AppDatabase& db, const std::string& operation, std::int64_t at, const std::string& key,
                     std::optional<std::string> note) {
    auto row = db::SyncBufferCompanion::insert(operation, db::DateTime::fromSecsSinceEpoch(at));
    row.idempotencyKey = key;
    row.state = std::string(kCardRefused);
    row.uploaded = true;
    row.lastError = note;
    return db.syncBuffer().insert(row);
}

const char* const kCardBody = R"({"card":{"merchantOrderNo":"M1","chargedAmount":12.5}})";

} // namespace

TEST(RefusedCardWrites, RecordingKeepsOnlyCardWritesRefusedForGood) {
    struct Case {
        const char* name;
        int status;
        const char* body;
        bool stored;
    };
    const Case cases[] = {
        {"422 with a card", 422, kCardBody, true},
        {"400 with a card leg", 400, R"({"payments":[{"method":"cash"},{"card":{"merchantOrderNo":"L"}}]})", true},
        {"409 with a tip adjustment", 409, R"({"cardAdjust":{"merchantOrderNo":"A"},"newTipCents":300})", true},
        {"401 is a sign-in problem", 401, kCardBody, false},
        {"403 is a permission problem", 403, kCardBody, false},
        {"408 is a time-out", 408, kCardBody, false},
        {"429 is a rate limit", 429, kCardBody, false},
        {"500 may pass later", 500, kCardBody, false},
        {"399 is no refusal", 399, kCardBody, false},
        {"no card result", 422, R"({"text":"hi","card":null})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CardRowsDevice d;
        const bool stored = test::waitFor(d.service.recordRefusedCardWrite(
            {json::parse(c.body), "card_declined", "key-1", "post", "/api/tickets/5/payments", c.status}));
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(d.rows().size(), c.stored ? 1u : 0u);
    }
}

TEST(RefusedCardWrites, RecordedRowHoldsTheWriteAndTheRefusal) {
    CardRowsDevice d;
    ASSERT_TRUE(test::waitFor(d.service.recordRefusedCardWrite(
        {json::parse(R"({"tipCents":500,"cardAdjust":{"merchantOrderNo":"A"}})"), std::nullopt, "key-7", "patch",
         "/api/tickets/5/tip", 422})));
    const auto rows = d.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].operation,
              R"({"method":"PATCH","path":"/api/tickets/5/tip","body":{"cardAdjust":{"merchantOrderNo":"A"},"tipCents":500},"queryParameters":{}})");
    EXPECT_TRUE(rows[0].uploaded);
    EXPECT_EQ(rows[0].state, std::optional<std::string>(kCardRefused));
    EXPECT_EQ(rows[0].idempotencyKey, std::optional<std::string>("key-7"));
    EXPECT_FALSE(rows[0].originalEpoch);
    EXPECT_EQ(rows[0].lastError, std::optional<std::string>(R"({"status":422,"storeId":"store-9"})"));

    const auto writes = test::waitFor(d.service.refusedCardWrites());
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].status, 422);
    EXPECT_FALSE(writes[0].error);
    EXPECT_EQ(writes[0].storeId, std::optional<std::string>("store-9"));
    EXPECT_EQ(writes[0].kind(), RefusedCardWriteKind::tipAdjust);
    EXPECT_EQ(toString(writes[0].kind()), "RefusedCardWriteKind.tipAdjust");
}

TEST(RefusedCardWrites, AKeyAlreadyBufferedIsNotStoredAgain) {
    CardRowsDevice d;
    bufferRow(*d.db, op("POST", "/api/tickets/1/payments", kCardBody), 10, std::string("pending-key"));
    const RefusedCardWriteRecord pending{json::parse(kCardBody), "declined", "pending-key", "POST",
                                         "/api/tickets/1/payments", 422};
    EXPECT_FALSE(test::waitFor(d.service.recordRefusedCardWrite(pending))) << "the key belongs to a pending row";

    RefusedCardWriteRecord fresh = pending;
    fresh.idempotencyKey = "new-key";
    EXPECT_TRUE(test::waitFor(d.service.recordRefusedCardWrite(fresh)));
    EXPECT_FALSE(test::waitFor(d.service.recordRefusedCardWrite(fresh)));
    EXPECT_EQ(d.db->syncBuffer().countWhere(db::Where("idempotency_key = 'new-key'")), 1);
    EXPECT_EQ(d.db->syncBuffer().countWhere(db::Where::all()), 2);
}

TEST(RefusedCardWrites, DerivedValuesOfTheWrite) {
    struct Case {
        const char* name;
        std::string path;
        const char* body;
        RefusedCardWriteKind kind;
        std::optional<std::int64_t> ticketId;
        std::optional<std::int64_t> cents;
        std::vector<std::string> orderNos;
    };
    const std::vector<Case> cases{
        {"leg of 12.5 cents rounds up", "/api/tickets/3/payments", R"({"payments":[{"amount":0.125,"card":{}}]})",
         RefusedCardWriteKind::sale, 3, 13, {}},
        {"second leg without any amount", "/api/tickets/3/payments",
         R"({"payments":[{"amount":0.125,"card":{}},{"card":{"merchantOrderNo":"B"}}]})", RefusedCardWriteKind::sale, 3,
         std::nullopt, {"B"}},
        {"legs prefer the charged amount", "/api/tickets/3/payments",
         R"({"payments":[{"amount":10,"card":{"chargedAmount":12.5,"merchantOrderNo":"A"}},{"amount":2,"card":{"merchantOrderNo":7}},{"amount":5,"card":null}]})",
         RefusedCardWriteKind::sale, 3, 1450, {"A"}},
        {"reversal sent to a void", "/api/tickets/7/void", R"({"cardReversal":{"merchantOrderNo":"R","amount":4.5}})",
         RefusedCardWriteKind::voidSale, 7, 450, {"R"}},
        {"reversal sent to a reopen", "/api/tickets/7/reopen", R"({"cardReversal":{},"amount":2})",
         RefusedCardWriteKind::voidSale, 7, 200, {}},
        {"reversal sent to refunds", "/api/tickets/7/refunds", R"({"cardReversal":{"merchantOrderNo":"R"},"amount":3})",
         RefusedCardWriteKind::refund, 7, 300, {"R"}},
        {"adjust beats reversal", "/api/tickets/8/tip",
         R"({"cardAdjust":{"merchantOrderNo":"T"},"cardReversal":{"merchantOrderNo":"R"},"newTipCents":12.5})",
         RefusedCardWriteKind::tipAdjust, 8, 13, {"T"}},
        {"adjust without a new tip", "/api/tickets/8/tip", R"({"cardAdjust":{"merchantOrderNo":"T"}})",
         RefusedCardWriteKind::tipAdjust, 8, std::nullopt, {"T"}},
        {"own card names the order, legs the amount", "/api/sales",
         R"({"card":{"merchantOrderNo":"C","chargedAmount":9},"payments":[{"amount":2,"card":{"merchantOrderNo":"L"}}]})",
         RefusedCardWriteKind::sale, std::nullopt, 200, {"C"}},
        {"own card charge", "/api/sales", R"({"card":{"merchantOrderNo":"C","chargedAmount":-1.005},"amount":5})",
         RefusedCardWriteKind::sale, std::nullopt, -100, {"C"}},
        {"own card without a charge", "/api/tickets/12", R"({"card":{"merchantOrderNo":"C"},"amount":9.99})",
         RefusedCardWriteKind::sale, std::nullopt, 999, {"C"}},
        {"no amount anywhere", "/api/tickets/x/pay", R"({"card":{"merchantOrderNo":"C"},"amount":"9"})",
         RefusedCardWriteKind::sale, std::nullopt, std::nullopt, {"C"}},
        {"ticket number too long", "/api/tickets/99999999999999999999/pay", R"({"card":{}})", RefusedCardWriteKind::sale,
         std::nullopt, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefusedCardWrite w;
        w.path = c.path;
        w.body = json::parse(c.body);
        EXPECT_EQ(w.kind(), c.kind);
        EXPECT_EQ(w.ticketId(), c.ticketId);
        EXPECT_EQ(w.amountCents(), c.cents);
        EXPECT_EQ(w.merchantOrderNos(), c.orderNos);
    }
    RefusedCardWrite both;
    both.body = json::parse(R"({"cardAdjust":{"merchantOrderNo":"T"},"cardReversal":{"merchantOrderNo":"R"}})");
    EXPECT_EQ(both.cards(), std::vector<json>{both.body["cardAdjust"]});
    RefusedCardWrite legs;
    legs.body = json::parse(R"({"payments":[{"card":{"merchantOrderNo":"A"}},"cash",{"card":{"merchantOrderNo":"B"}}]})");
    EXPECT_EQ(legs.cardLegs().size(), 2u);
    EXPECT_EQ(legs.cards(), (std::vector<json>{{{"merchantOrderNo", "A"}}, {{"merchantOrderNo", "B"}}}));
}

TEST(RefusedCardWrites, ListingSkipsUnreadableRowsAndOtherStates) {
    CardRowsDevice d;
    const auto late = cardRow(*d.db, op("POST", "/api/tickets/2/payments", kCardBody), 300, "k-late",
                              R"({"status":422,"error":"gone","storeId":"s-1"})");
    const auto early = cardRow(*d.db, op("POST", "/api/tickets/1/payments", kCardBody), 100, "k-early", std::nullopt);
    cardRow(*d.db, "not json", 50, "k-bad", std::nullopt);
    cardRow(*d.db, R"({"method":"POST","path":"/api/x","body":[1]})", 60, "k-list", std::nullopt);
    cardRow(*d.db, op("POST", "/api/tickets/3/payments", kCardBody), 70, "k-note", "broken note");
    bufferRow(*d.db, op("POST", "/api/tickets/4/payments", kCardBody), 80, std::string("k-held"), std::nullopt,
              std::string(kHeldReview));
    bufferRow(*d.db, op("POST", "/api/tickets/5/payments", kCardBody), 90, std::string("k-done"), std::nullopt,
              std::string(kCardReported), true);

    const auto writes = test::waitFor(d.service.refusedCardWrites());
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].id, early);
    EXPECT_FALSE(writes[0].status);
    EXPECT_FALSE(writes[0].storeId) << "a NULL note reads as an empty one";
    EXPECT_EQ(writes[1].id, late);
    EXPECT_EQ(writes[1].idempotencyKey, std::optional<std::string>("k-late"));
    EXPECT_EQ(writes[1].path, "/api/tickets/2/payments");
    EXPECT_EQ(writes[1].body, json::parse(kCardBody));
    EXPECT_EQ(writes[1].createdAt, db::DateTime::fromSecsSinceEpoch(300));
    EXPECT_EQ(writes[1].status, 422);
    EXPECT_EQ(writes[1].error, std::optional<std::string>("gone"));
    EXPECT_EQ(writes[1].storeId, std::optional<std::string>("s-1"));
}

TEST(RefusedCardWrites, ResolvingAndReportingEndTheRowsRefusedState) {
    CardRowsDevice d;
    const std::string body = op("POST", "/api/tickets/1/payments", kCardBody);
    const auto byManager = cardRow(*d.db, body, 1, "k1", R"({"status":422,"error":"x","storeId":"s"})");
    const auto recorded = cardRow(*d.db, body, 2, "k2", std::nullopt);
    const auto reported = cardRow(*d.db, body, 3, "k3", R"({"status":400})");
    const auto unreadable = cardRow(*d.db, body, 4, "k4", "oops");

    test::waitFor(d.service.resolveRefusedCardWrite(byManager, 42));
    test::waitFor(d.service.resolveRefusedCardWrite(recorded, std::nullopt));
    const db::DateTime at = db::DateTime::fromMsSinceEpoch(1'700'000'000'250);
    EXPECT_TRUE(test::waitFor(d.service.markRefusedCardWriteReported(reported, at, {"stored", "already_stored"})));
    EXPECT_TRUE(test::waitFor(d.service.markRefusedCardWriteReported(unreadable, at, {"booked"})));

    auto note = [&](std::int64_t id) { return json::parse(d.row(id)->lastError.value()); };
    const json manager = note(byManager);
    EXPECT_EQ(d.row(byManager)->state, std::optional<std::string>(kResolved));
    EXPECT_EQ(manager["status"], 422);
    EXPECT_EQ(manager["resolvedBy"], 42);
    EXPECT_EQ(manager["resolvedAs"], "manager");
    EXPECT_TRUE(QDateTime::fromString(QString::fromStdString(manager["resolvedAt"].get<std::string>()), Qt::ISODateWithMs)
                    .isValid());
    const auto recordedNote = nlohmann::ordered_json::parse(d.row(recorded)->lastError.value());
    std::vector<std::string> keys;
    for (auto it = recordedNote.begin(); it != recordedNote.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"resolvedAt", "resolvedBy", "resolvedAs"}));
    EXPECT_TRUE(recordedNote["resolvedBy"].is_null());
    EXPECT_EQ(recordedNote["resolvedAs"], "recorded");

    EXPECT_EQ(d.row(reported)->state, std::optional<std::string>(kCardReported));
    EXPECT_TRUE(d.row(reported)->uploaded);
    EXPECT_EQ(d.row(reported)->lastError.value(),
              R"({"status":400,"reportedAt":")" + isoLocalText(at) + R"(","reportOutcomes":["stored","already_stored"]})");
    EXPECT_EQ(note(unreadable)["unreadable"], "oops");
    EXPECT_EQ(note(unreadable)["reportOutcomes"], json::array({"booked"}));

    // Both later states are final.
    const std::string before = d.row(reported)->lastError.value();
    test::waitFor(d.service.resolveRefusedCardWrite(reported, 1));
    EXPECT_EQ(d.row(reported)->state, std::optional<std::string>(kCardReported));
    EXPECT_EQ(d.row(reported)->lastError.value(), before);
    EXPECT_FALSE(test::waitFor(d.service.markRefusedCardWriteReported(reported, at, {"stored"})));
    EXPECT_FALSE(test::waitFor(d.service.markRefusedCardWriteReported(byManager, at, {"stored"})));
    EXPECT_FALSE(test::waitFor(d.service.markRefusedCardWriteReported(9999, at, {"stored"})));
    EXPECT_EQ(d.row(byManager)->state, std::optional<std::string>(kResolved));
    EXPECT_TRUE(test::waitFor(d.service.refusedCardWrites()).empty());
}

TEST(HeldOutageWrites, ListedOldestFirstWithUnreadableRowsShownAsUnknown) {
    CardRowsDevice d;
    const auto second = bufferRow(*d.db, op("patch", "/api/tickets/2", R"({"n":2})"), 200, std::string("h2"),
                                  std::string("e-old"), std::string(kHeldReview));
    const auto first = bufferRow(*d.db, "{broken", 100, std::string("h1"), std::nullopt, std::string(kHeldReview));
    bufferRow(*d.db, op("POST", "/api/x", "{}"), 50, std::string("pending"));
    cardRow(*d.db, op("POST", "/api/x", kCardBody), 60, "card", std::nullopt);

    const auto held = test::waitFor(d.service.heldForReview());
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].id, first);
    EXPECT_EQ(held[0].method, "?");
    EXPECT_EQ(held[0].path, "?");
    EXPECT_FALSE(held[0].body);
    EXPECT_EQ(held[1].id, second);
    EXPECT_EQ(held[1].method, "PATCH");
    EXPECT_EQ(held[1].path, "/api/tickets/2");
    EXPECT_EQ(held[1].body, std::optional<json>(json{{"n", 2}}));
    EXPECT_EQ(held[1].createdAt, db::DateTime::fromSecsSinceEpoch(200));
}

TEST(HeldOutageWrites, ApplyingSendsInTheCurrentContextAndDeletesOnlyWhenAccepted) {
    CardRowsDevice d;
    const auto held = bufferRow(*d.db,
                                R"({"method":"post","path":"/api/tickets/2/notes","body":{"text":"late"},)"
                                R"("queryParameters":{"a":"1"},"headers":{"X-Card-Reversal-Hold":"h"}})",
                                10, std::string("k-held"), std::string("e-old"), std::string(kHeldReview));
    const auto pending = bufferRow(*d.db, op("POST", "/api/x", "{}"), 11, std::string("k-p"));
    const auto card = cardRow(*d.db, op("POST", "/api/x", kCardBody), 12, "k-c", std::nullopt);
    const auto malformed = bufferRow(*d.db, R"({"method":"POST","path":7})", 13, std::string("k-m"), std::nullopt,
                                     std::string(kHeldReview));

    EXPECT_EQ(test::waitFor(d.service.applyHeld(pending)), std::optional<std::string>("not_found"));
    EXPECT_EQ(test::waitFor(d.service.applyHeld(card)), std::optional<std::string>("not_found"));
    EXPECT_EQ(test::waitFor(d.service.applyHeld(malformed)), std::optional<std::string>("malformed_buffered_row"));
    EXPECT_TRUE(d.primary.sent.empty());

    struct Failure {
        const char* name;
        std::function<ApiReply(const ApiRequest&)> answer;
        std::string result;
    };
    const Failure failures[] = {
        {"refusal with a code", [](const ApiRequest&) { return test::jsonReply(422, {{"error", "ticket_closed"}}); },
         "ticket_closed"},
        {"refusal without a code", [](const ApiRequest&) { return test::jsonReply(503, {{"error", 5}}); }, "http_503"},
        {"no answer at all",
         [](const ApiRequest& r) -> ApiReply {
             throw ApiError(ApiErrorKind::connectionTimeout, r, std::nullopt, "timed out");
         },
         "http_0"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        d.primary.script = f.answer;
        EXPECT_EQ(test::waitFor(d.service.applyHeld(held)), std::optional<std::string>(f.result));
        EXPECT_TRUE(d.row(held)) << "a failed apply leaves the row held";
    }

    d.primary.sent.clear();
    d.primary.script = [](const ApiRequest&) { return test::jsonReply(201, json::object()); };
    EXPECT_EQ(test::waitFor(d.service.applyHeld(held)), std::nullopt);
    EXPECT_FALSE(d.row(held));
    ASSERT_EQ(d.primary.sent.size(), 1u);
    const ApiRequest& sent = d.primary.sent[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/api/tickets/2/notes");
    EXPECT_EQ(sent.body, std::optional<nlohmann::ordered_json>(nlohmann::ordered_json{{"text", "late"}}));
    EXPECT_EQ(sent.queryParameters, nlohmann::ordered_json({{"a", "1"}}));
    EXPECT_EQ(sent.headers.value("Idempotency-Key"), "k-held");
    EXPECT_EQ(sent.headers.value("X-Command-Replay"), "1");
    EXPECT_EQ(sent.headers.value("X-Card-Reversal-Hold"), "h");
    EXPECT_FALSE(sent.headers.has("X-Mutation-Epoch")) << "the epoch the write was made under is not sent";
    EXPECT_TRUE(sent.flag("isReplay"));
    EXPECT_TRUE(d.log.rejected.empty());
}

TEST(HeldOutageWrites, DiscardingDeletesTheRowAndFilesIt) {
    CardRowsDevice d;
    const auto held = bufferRow(*d.db, op("POST", "/api/x", "{}"), 10, std::string("k-h"), std::nullopt,
                                std::string(kHeldReview));
    const auto pending = bufferRow(*d.db, op("POST", "/api/x", "{}"), 11, std::string("k-p"));

    test::waitFor(d.service.discardHeld(pending));
    test::waitFor(d.service.discardHeld(held));
    test::waitFor(d.service.discardHeld(held));
    EXPECT_FALSE(d.row(held));
    EXPECT_TRUE(d.row(pending)) << "only held rows are discarded";
    ASSERT_EQ(d.log.rejected.size(), 1u);
    const auto& r = d.log.rejected[0];
    EXPECT_EQ(r.method, "DISCARD");
    EXPECT_EQ(r.path, "held_review:" + std::to_string(held));
    EXPECT_EQ(r.statusCode, 0);
    EXPECT_EQ(r.idempotencyKey, "k-h");
    EXPECT_EQ(r.errorCode, "held_write_discarded");
    EXPECT_EQ(r.requestBody, "");
    EXPECT_TRUE(d.primary.sent.empty());
}
