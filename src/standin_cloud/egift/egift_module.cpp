/*
 * Keeps each store's gift cards and a ledger of the deductions and reversals that moved their
 * balances, in two SQLite tables. A deduction or reversal passes the same gates in order: the
 * store behind the token, the fields of the body, the replay check by operation key, then the
 * state of the card or of the earlier deduction. Only a request that clears them all writes, first
 * the new balance and then a ledger row that carries the reply text for later repeats. The
 * inspection routes read the same tables and can plant cards in them, and the demonstration start
 * seeds them with rows of the same shape.
 */
#include "standin_cloud/egift/egift_module.h"

#include "core/network/http/server_errors.h"
#include "core/utils/demo_egift.h"
#include "standin_cloud/frame/standin_context.h"
#include "standin_cloud/frame/state_db.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace glimmerpad::standin {

using network::HttpError;
using network::HttpRequest;
using network::HttpResponse;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Drops spaces, hyphens and tabs and keeps all other characters, so "6000 1000 0000 0100" becomes
// "6000100000000100". Cards are stored and looked up in this form, so a number must pass through
// here before it reaches a query.
std::string digitsOf(const std::string& typed) {
    std::string out;
    for (char c : typed)
        if (c != ' ' && c != '-' && c != '\t')
            out.push_back(c);
    return out;
}

// The size test keeps the unsigned subtraction from wrapping on short input. "6000100000000100"
// gives "****0100", while a number of four characters or fewer follows the stars whole.
std::string maskedOf(const std::string& number) {
    return "****" + number.substr(number.size() > 4 ? number.size() - 4 : 0);
}

// A snapshot of one card row, which does not follow later updates. The status is free text:
// "active" alone permits a deduction, and "merged" makes deductions and reversals answer as if the
// card did not exist.
struct Card {
    std::string number;
    std::int64_t balance = 0;
    std::string status;
    // Stays set until the card's first successful deduction, which clears the column.
    bool silentFirst = false;
};

// Expects a number already stripped by digitsOf. The fields are filled by position, so the column
// order in the SELECT and the indexes below must change together.
std::optional<Card> cardOf(StateDb& db, const std::string& store, const std::string& number) {
    const auto row = db.queryOne(
        "SELECT number, balance_minor, status, silent_first FROM egift_cards WHERE store_id = ? AND number = ?",
        {store, number});
    if (!row)
        return std::nullopt;
    return Card{textOf((*row)[0]), intOf((*row)[1]), textOf((*row)[2]), intOf((*row)[3]) != 0};
}

HttpResponse refusal(int status, const char* code) { return HttpResponse::json(status, ordered_json{{"error", code}}); }

// The card number of a body's {"cardCredential": {"kind": "card_number", "value"}}.
std::optional<std::string> credentialOf(const json& body) {
    // A missing field, another kind, a wrong type and a value made only of separators, such as " -
    // ", all end as nullopt, so callers answer them with one and the same error.
    const auto cred = body.find("cardCredential");
    if (cred == body.end() || !cred->is_object())
        return std::nullopt;
    const auto kind = cred->find("kind");
    const auto value = cred->find("value");
    if (kind == cred->end() || *kind != "card_number" || value == cred->end() || !value->is_string())
        return std::nullopt;
    const std::string number = digitsOf(value->get<std::string>());
    if (number.empty())
        return std::nullopt;
    return number;
}

// Amounts are whole minor units: 1250 means $12.50. Zero, negative numbers, strings and fractional
// numbers such as 12.5 are refused, so a deduction cannot add money and a reversal cannot take it.
std::optional<std::int64_t> positiveMinor(const json& body) {
    const auto v = body.find("amountMinor");
    if (v == body.end() || !v->is_number_integer() || v->get<std::int64_t>() <= 0)
        return std::nullopt;
    return v->get<std::int64_t>();
}

// Accepts 1 to 200 bytes. The key is kept exactly as sent, so two keys that differ only in case or
// spacing are different operations.
std::optional<std::string> operationKeyOf(const json& body) {
    const auto v = body.find("operationKey");
    if (v == body.end() || !v->is_string() || v->get<std::string>().empty() || v->get<std::string>().size() > 200)
        return std::nullopt;
    return v->get<std::string>();
}

// The first reply of an operation key: answered again when the request is the same, a conflict when
// it asks for another amount, card or deduction.
std::optional<HttpResponse> replayOf(StateDb& db, const std::string& store, const std::string& key,
                                     const std::string& kind, const std::string& subject, std::int64_t amount) {
    // The key is looked up without regard to kind, because it is unique per store across
    // deductions and reversals alike. The subject is the card number for a deduction and the
    // deduction's id for a reversal.
    const auto row = db.queryOne("SELECT kind, subject, amount_minor, reply FROM egift_operations "
                                 "WHERE store_id = ? AND operation_key = ?",
                                 {store, key});
    if (!row)
        return std::nullopt;
    // With a key first used for 500, a second request for 600 gets 409, and so does a reversal
    // that reuses a deduction's key.
    if (textOf((*row)[0]) != kind || textOf((*row)[1]) != subject || intOf((*row)[2]) != amount)
        return refusal(409, "idempotency_conflict");
    // The stored reply carries the balance as it stood after the first request, even if the card
    // has moved since. No silence header is added here, so the retry of a silenced deduction is
    // answered.
    return HttpResponse::json(200, ordered_json::parse(textOf((*row)[3])));
}

// Both the answer to the client and the text kept in the ledger come from this one object, which
// is what makes a replay equal to the first reply.
ordered_json succeeded(const std::string& operationId, std::int64_t balance) {
    return {{"status", "succeeded"}, {"operationId", operationId}, {"availableBalanceMinor", balance}};
}

// An existing card is left as it is, so seeding again at a later start does not refill a balance
// that was spent in between.
void addCard(StateDb& db, const std::string& store, const std::string& number, std::int64_t balance,
             const std::string& status, bool silentFirst) {
    db.execute("INSERT OR IGNORE INTO egift_cards (store_id, number, balance_minor, status, silent_first) "
               "VALUES (?, ?, ?, ?, ?)",
               {store, number, balance, status, std::int64_t(silentFirst ? 1 : 0)});
}

} // namespace

// Can run at each start, since existing tables are kept. UNIQUE (store_id, operation_key) backs
// the replay check: a second ledger row for the same key is rejected by the database itself. The
// reason column is nullable because deductions do not write it.
void EgiftModule::createTables(StateDb& db) {
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS egift_cards (
  store_id TEXT NOT NULL, number TEXT NOT NULL, balance_minor INTEGER NOT NULL, status TEXT NOT NULL,
  silent_first INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (store_id, number));
CREATE TABLE IF NOT EXISTS egift_operations (
  id TEXT PRIMARY KEY, store_id TEXT NOT NULL, kind TEXT NOT NULL, operation_key TEXT NOT NULL,
  subject TEXT NOT NULL, card_number TEXT NOT NULL, amount_minor INTEGER NOT NULL, reason TEXT,
  reply TEXT NOT NULL, created_at INTEGER NOT NULL, UNIQUE (store_id, operation_key));
)sql");
}

void EgiftModule::mount(network::Router& r, StandinContext& context) {
    // The handlers copy this pointer and run long after mount returns, so the context must outlive
    // the router.
    StandinContext* c = &context;
    r.post("/v1/bff/pos/gift-cards/balance", [c](HttpRequest& q) {
        const std::string store = c->requireDeviceTokenStore(q);
        const json body = StandinContext::jsonBody(q);
        const auto number = credentialOf(body);
        if (!number)
            return refusal(400, "invalid_card_credential");
        const auto card = cardOf(c->db(), store, *number);
        if (!card)
            return refusal(404, "card_not_found");
        // The status is reported rather than enforced: a merged or inactive card still shows its
        // balance here, although a deduction from it would be refused.
        return HttpResponse::json(200, ordered_json{{"maskedCardReference", maskedOf(card->number)},
                                                    {"availableAmountMinor", card->balance},
                                                    {"cardStatus", card->status},
                                                    {"currency", "USD"}});
    });

    r.post("/v1/bff/pos/gift-cards/deductions", [c](HttpRequest& q) {
        const std::string store = c->requireDeviceTokenStore(q);
        const json body = StandinContext::jsonBody(q);
        const auto number = credentialOf(body);
        if (!number)
            return refusal(400, "invalid_card_credential");
        const auto amount = positiveMinor(body);
        if (!amount)
            return refusal(400, "invalid_amount");
        // The default is a JSON null, which is not equal to "USD", so a body without a currency is
        // refused like one with a foreign currency.
        if (body.value("currency", json()) != "USD")
            return refusal(400, "currency_mismatch");
        const auto key = operationKeyOf(body);
        if (!key)
            return refusal(400, "invalid_operation_key");
        // The replay check has to come before the card checks. If a card of 500 is emptied by a
        // deduction of 500 and the client repeats the request, it must get the first success with
        // balance 0, not insufficient_balance.
        if (auto replay = replayOf(c->db(), store, *key, "deduction", *number, *amount))
            return std::move(*replay);
        const auto card = cardOf(c->db(), store, *number);
        if (!card || card->status == "merged")
            return refusal(404, "card_not_found");
        if (card->status != "active")
            return refusal(409, "card_not_active");
        // The whole balance may be taken: 2500 from a card of 2500 passes and leaves 0.
        if (card->balance < *amount)
            return refusal(409, "insufficient_balance");
        // The id is drawn before the reply is built because the reply, and with it the stored
        // copy, contains it.
        const std::string id = c->newId("egop");
        const std::int64_t balance = card->balance - *amount;
        const ordered_json reply = succeeded(id, balance);
        // The silence flag is cleared together with the balance change. The snapshot in card still
        // holds the old value, which is read once more below.
        c->db().execute("UPDATE egift_cards SET balance_minor = ?, silent_first = 0 WHERE store_id = ? AND number = ?",
                        {balance, store, *number});
        // The card number is bound twice, as the subject that replayOf compares and as the card
        // that a later reversal credits.
        c->db().execute("INSERT INTO egift_operations (id, store_id, kind, operation_key, subject, card_number, "
                        "amount_minor, reply, created_at) VALUES (?, ?, 'deduction', ?, ?, ?, ?, ?, ?)",
                        {id, store, *key, *number, *number, *amount, reply.dump(), c->nowSeconds()});
        HttpResponse response = HttpResponse::json(200, reply);
        // By now the money has moved and the ledger row is written, so a client that gets no
        // answer can learn the outcome by repeating its operation key.
        if (card->silentFirst)
            response.headers.set(kSilenceHeader, "1");
        return response;
    });

    r.post("/v1/bff/pos/gift-cards/deductions/<operationId>/reversals", [c](HttpRequest& q) {
        const std::string store = c->requireDeviceTokenStore(q);
        const std::string deductionId = q.params[0];
        const json body = StandinContext::jsonBody(q);
        const auto amount = positiveMinor(body);
        if (!amount)
            return refusal(400, "invalid_amount");
        const auto key = operationKeyOf(body);
        if (!key)
            return refusal(400, "invalid_operation_key");
        // Optional: a missing or non-string reason is stored as an empty string and does not fail
        // the request.
        std::string reason;
        if (auto v = body.find("reason"); v != body.end() && v->is_string())
            reason = v->get<std::string>();
        // The deduction's id is the subject here, so one key cannot be used to reverse two
        // different deductions.
        if (auto replay = replayOf(c->db(), store, *key, "reversal", deductionId, *amount))
            return std::move(*replay);
        // The id must belong to this store and to a deduction. The id of a reversal, or of another
        // store's deduction, answers operation_not_found, so a reversal cannot itself be reversed.
        const auto deduction = c->db().queryOne("SELECT card_number, amount_minor FROM egift_operations "
                                                "WHERE id = ? AND store_id = ? AND kind = 'deduction'",
                                                {deductionId, store});
        if (!deduction)
            return refusal(404, "operation_not_found");
        const std::string number = textOf((*deduction)[0]);
        // A deduction may be reversed in several parts. The aggregate yields one row even when
        // nothing matches, and COALESCE turns its NULL into 0, so the result can be read without a
        // test.
        const auto reversed = c->db().queryOne("SELECT COALESCE(SUM(amount_minor), 0) FROM egift_operations "
                                               "WHERE store_id = ? AND kind = 'reversal' AND subject = ?",
                                               {store, deductionId});
        // The parts together may not exceed the deduction: with 1000 deducted and 600 already
        // returned, 400 passes and 401 is refused.
        if (intOf((*reversed)[0]) + *amount > intOf((*deduction)[1]))
            return refusal(400, "invalid_reversal");
        const auto card = cardOf(c->db(), store, number);
        // Only a missing or merged card stops a refund. Any other status lets the money back on,
        // unlike a deduction, which demands "active".
        if (!card || card->status == "merged")
            return refusal(404, "card_not_found");
        const std::string id = c->newId("egop");
        const std::int64_t balance = card->balance + *amount;
        const ordered_json reply = succeeded(id, balance);
        c->db().execute("UPDATE egift_cards SET balance_minor = ? WHERE store_id = ? AND number = ?",
                        {balance, store, number});
        // The deduction's id goes in as the subject, which is how the sum above finds this row
        // when the next partial reversal arrives.
        c->db().execute("INSERT INTO egift_operations (id, store_id, kind, operation_key, subject, card_number, "
                        "amount_minor, reason, reply, created_at) VALUES (?, ?, 'reversal', ?, ?, ?, ?, ?, ?, ?)",
                        {id, store, *key, deductionId, number, *amount, reason, reply.dump(), c->nowSeconds()});
        return HttpResponse::json(200, reply);
    });
}

// These routes take the store from the path instead of from a device token. They show full card
// numbers in the card list but only masked ones among the operations.
void EgiftModule::mountInspection(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    r.get("/standin/egift/<storeId>", [c](HttpRequest& q) {
        const std::string store = q.params[0];
        ordered_json cards = ordered_json::array();
        for (const auto& row : c->db().query("SELECT number, balance_minor, status FROM egift_cards WHERE store_id = ? "
                                             "ORDER BY number",
                                             {store}))
            cards.push_back({{"number", textOf(row[0])},
                             {"maskedRef", maskedOf(textOf(row[0]))},
                             {"balanceMinor", intOf(row[1])},
                             {"status", textOf(row[2])}});
        ordered_json operations = ordered_json::array();
        // Ordering by rowid lists the operations as they were inserted, which created_at could not
        // do for two within the same second.
        for (const auto& row :
             c->db().query("SELECT id, kind, operation_key, subject, card_number, amount_minor, reason, created_at "
                           "FROM egift_operations WHERE store_id = ? ORDER BY rowid",
                           {store})) {
            ordered_json op{{"operationId", textOf(row[0])},
                            {"kind", textOf(row[1])},
                            {"operationKey", textOf(row[2])},
                            {"maskedRef", maskedOf(textOf(row[4]))},
                            {"amountMinor", intOf(row[5])}};
            // Only a reversal's subject is a deduction id. For a deduction the subject is the full
            // card number, so it is left out.
            if (textOf(row[1]) == "reversal") {
                op["deductionId"] = textOf(row[3]);
                op["reason"] = textOf(row[6]);
            }
            operations.push_back(std::move(op));
        }
        return HttpResponse::json(200, ordered_json{{"storeId", store}, {"cards", cards}, {"operations", operations}});
    });
    r.post("/standin/egift/<storeId>/cards", [c](HttpRequest& q) {
        const std::string store = q.params[0];
        if (!c->store(store))
            throw HttpError(404, "unknown_store");
        const json body = StandinContext::jsonBody(q);
        const auto number = body.find("number");
        const auto balance = body.find("balanceMinor");
        if (number == body.end() || !number->is_string() || digitsOf(number->get<std::string>()).empty())
            throw HttpError(400, "invalid_body", {{"field", "number"}});
        // Zero is allowed here, unlike in a deduction, so that an empty card can be set up.
        if (balance == body.end() || !balance->is_number_integer() || balance->get<std::int64_t>() < 0)
            throw HttpError(400, "invalid_body", {{"field", "balanceMinor"}});
        // Omitted optional fields mean these defaults, also when the card exists: posting only a
        // number and a balance makes a merged card active again and clears its silence flag.
        std::string status = "active";
        if (auto s = body.find("status"); s != body.end()) {
            if (!s->is_string() || s->get<std::string>().empty())
                throw HttpError(400, "invalid_body", {{"field", "status"}});
            status = s->get<std::string>();
        }
        bool silent = false;
        if (auto s = body.find("silentFirstDeduction"); s != body.end()) {
            if (!s->is_boolean())
                throw HttpError(400, "invalid_body", {{"field", "silentFirstDeduction"}});
            silent = s->get<bool>();
        }
        const std::string digits = digitsOf(number->get<std::string>());
        // An existing card is overwritten rather than refused, and its balance is set, not added
        // to. Its ledger rows stay, so earlier operation keys still replay.
        c->db().execute("INSERT INTO egift_cards (store_id, number, balance_minor, status, silent_first) "
                        "VALUES (?, ?, ?, ?, ?) ON CONFLICT(store_id, number) DO UPDATE SET "
                        "balance_minor = excluded.balance_minor, status = excluded.status, "
                        "silent_first = excluded.silent_first",
                        {store, digits, balance->get<std::int64_t>(), status, std::int64_t(silent ? 1 : 0)});
        return HttpResponse::json(200, ordered_json{{"number", digits},
                                                    {"maskedRef", maskedOf(digits)},
                                                    {"balanceMinor", balance->get<std::int64_t>()},
                                                    {"status", status}});
    });
}

// Runs in two steps that can both be repeated: the cards are inserted if absent, then the payment
// is booked unless its operation key is already in the ledger.
void EgiftModule::startDemonstration(const StoreRow& demo, StandinContext& context) {
    StateDb& db = context.db();
    addCard(db, demo.id, digitsOf(kDemoEgiftCard100), 10000, "active", false);
    addCard(db, demo.id, digitsOf(kDemoEgiftCard25), 2500, "active", false);
    addCard(db, demo.id, digitsOf(kDemoEgiftCardMerged), 5000, "merged", false);
    addCard(db, demo.id, digitsOf(kDemoEgiftCardSilent), 5000, "active", true);

    // The demonstration store's e-gift payment: its deduction was taken from the $100 card once, so a
    // later start finds it and moves nothing.
    const std::string key = utils::kDemoEgiftDeductionKey;
    if (db.queryOne("SELECT 1 FROM egift_operations WHERE store_id = ? AND operation_key = ?", {demo.id, key}))
        return;
    // Used as it stands, without digitsOf, so the constant must be written without separators to
    // match the stored card.
    const std::string number = utils::kDemoEgiftCardNumber;
    const auto card = cardOf(db, demo.id, number);
    // If the card is gone or holds too little, no payment is booked and the balance stays as it
    // is.
    if (!card || card->balance < utils::kDemoEgiftDeductionCents)
        return;
    const std::int64_t balance = card->balance - utils::kDemoEgiftDeductionCents;
    const std::string id = utils::kDemoEgiftOperationId;
    db.execute("UPDATE egift_cards SET balance_minor = ? WHERE store_id = ? AND number = ?", {balance, demo.id, number});
    // The row has the form the deduction route writes, with the number as subject too, so a
    // request with the same key, card and amount gets this reply through replayOf.
    db.execute("INSERT INTO egift_operations (id, store_id, kind, operation_key, subject, card_number, amount_minor, "
               "reply, created_at) VALUES (?, ?, 'deduction', ?, ?, ?, ?, ?, ?)",
               {id, demo.id, key, number, number, utils::kDemoEgiftDeductionCents, succeeded(id, balance).dump(),
                context.nowSeconds()});
}

} // namespace glimmerpad::standin
