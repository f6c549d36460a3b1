/*
 * Keeps card deposits per store, in whole cents, and plays out their refunds. Devices list
 * deposits, refund them and retry a failed refund; inspection creates or moves them and sets how
 * the next refunds end. Changes to an existing deposit pass through one function, which writes the
 * row and, when the deposit has a booking, queues an intent for the store. Side tables remember
 * the answers given per idempotency key, the refund outcome set per deposit and the cents of a
 * refund that did not go through. A retry depends on those remembered cents, so the refund route
 * stores or clears them before it moves the deposit.
 */
#include "standin_cloud/deposits/deposits_module.h"

#include "core/network/http/server_errors.h"
#include "standin_cloud/frame/standin_context.h"
#include "standin_cloud/frame/state_db.h"
#include "standin_cloud/online_booking/online_booking_module.h"

#include <QDateTime>

#include <algorithm>
#include <QTimeZone>
#include <QUrl>

namespace glimmerpad::standin {

using network::HttpError;
using network::HttpRequest;
using network::HttpResponse;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Rows are read by position, so this order is a contract: 3 is the status, 4 the amount, 5 the
// cents given back, 9 and 10 the times. The device list appends seq after these, at 11. A new
// column in the middle would shift every reader.
constexpr const char* kDepositColumns = "id, booking_id, kind, status, amount_cents, refunded_cents, currency, card_brand, "
                                 "card_last4, created_at, updated_at";

std::string depositIsoOf(std::int64_t ms) {
    // The time is converted as UTC because the closing Z is plain text in the format. 1500 ms
    // gives 1970-01-01T00:00:01.500Z.
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
}

ordered_json depositTextOrNull(const DbValue& v) {
    return isNull(v) ? ordered_json(nullptr) : ordered_json(textOf(v));
}

bool depositRefundable(const std::string& status) {
    // "refunded" is in the list because a refund may cover a part, and the rest can still be given
    // back. "refund_failed" is not: such a deposit goes through the retry route.
    return status == "held" || status == "captured" || status == "retained" || status == "refunded" ||
           status == "decision_pending";
}

// The eleven statuses a deposit takes.
bool depositStatusKnown(const std::string& status) {
    for (const char* known : {"held", "captured", "capture_failed", "voided", "decision_pending", "refunding",
                              "refund_failed", "refunded", "retained", "credited", "refunded_externally"})
        if (status == known)
            return true;
    return false;
}

// How the next refunds of a deposit end, as the inspection route set it: "refunded" (of the cents
// asked, or of `cents` when given: a smaller amount), "refund_failed", or "none" (it stays
// "refunding"); none set: refunded as asked.
struct RefundOutcome {
    std::string outcome = "refunded";
    std::optional<std::int64_t> cents;
};

RefundOutcome refundOutcomeOf(StandinContext& c, const std::string& storeId, const std::string& id) {
    // Without a row the defaults stand: refunded, in the amount asked. Reading does not use the
    // row up, so a set outcome holds for each later refund until inspection sets another.
    RefundOutcome out;
    if (const auto row = c.db().queryOne("SELECT outcome, cents FROM deposits_refund_outcomes WHERE store_id = ? AND id = ?",
                                         {storeId, id})) {
        out.outcome = textOf((*row)[0]);
        if (!isNull((*row)[1]))
            out.cents = intOf((*row)[1]);
    }
    return out;
}

ordered_json depositJson(const DbRow& r) {
    // Each amount in the answer follows from two stored numbers. With 2000 taken, 500 given back
    // and status "refunded", remaining and refundable are both 1500 and the refund total is 500.
    // Under a status that cannot be refunded, refundable is 0 while remaining stays the plain
    // difference.
    const std::int64_t amount = intOf(r[4]);
    const std::int64_t refunded = intOf(r[5]);
    const std::string status = textOf(r[3]);
    ordered_json out = ordered_json::object();
    out["id"] = textOf(r[0]);
    out["kind"] = textOf(r[2]);
    out["bookingId"] = depositTextOrNull(r[1]);
    out["status"] = status;
    out["amountCents"] = amount;
    out["remainingCents"] = amount - refunded;
    out["capturedAmountCents"] = status == "held" || status == "voided" ? ordered_json(nullptr) : ordered_json(amount);
    // This one is null until something was given back, while "refundedCents" is a number from the
    // start. The intent for the store relies on the null to leave the refund out.
    out["refundCents"] = refunded > 0 ? ordered_json(refunded) : ordered_json(nullptr);
    out["refundedCents"] = refunded;
    out["refundableCents"] = depositRefundable(status) ? amount - refunded : 0;
    out["currency"] = textOf(r[6]);
    out["cardBrand"] = depositTextOrNull(r[7]);
    out["cardLast4"] = depositTextOrNull(r[8]);
    out["createdAt"] = depositIsoOf(intOf(r[9]));
    out["updatedAt"] = depositIsoOf(intOf(r[10]));
    out["voidReason"] = nullptr;
    out["voidedAt"] = nullptr;
    return out;
}

std::optional<DbRow> depositRow(StandinContext& c, const std::string& storeId, const std::string& id) {
    // The store id is part of the lookup, so a deposit of another store reads as absent.
    return c.db().queryOne(std::string("SELECT ") + kDepositColumns + " FROM deposits_items WHERE store_id = ? AND id = ?",
                           {storeId, id});
}

std::string depositRequiredText(const json& body, const char* key) {
    // An absent key, a value that is no string and an empty string are refused alike, with the
    // field named.
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string() || it->get<std::string>().empty())
        throw HttpError(400, "invalid_body", {{"field", key}});
    return it->get<std::string>();
}

std::string depositRequireStore(StandinContext& c, const std::string& storeId) {
    if (!c.store(storeId))
        throw HttpError(404, "unknown_store");
    return storeId;
}

// The deposit's status and refund total told to the store's primary through its booking outbox.
void queueDepositUpdate(StandinContext& c, const std::string& storeId, const ordered_json& deposit) {
    // A deposit without a booking has nothing to address the intent to, so it changes silently.
    // The object must come from depositJson: these lookups on a const object need the keys to be
    // present.
    if (!deposit["bookingId"].is_string())
        return;
    ordered_json block{{"id", deposit["id"]}, {"status", deposit["status"]}, {"amountCents", deposit["amountCents"]}};
    // The cents are the total given back so far, not those of the last refund.
    if (deposit["refundCents"].is_number())
        block["refundCents"] = deposit["refundCents"];
    OnlineBookingModule::queueIntent(c, storeId, "deposit_updated", deposit["bookingId"].get<std::string>(),
                                     ordered_json{{"deposit", block}});
}

// Moves the deposit to `status` with `refunded` cents given back; the intent when anything changed.
ordered_json moveDeposit(StandinContext& c, const std::string& storeId, const DbRow& row, const std::string& status,
                  std::int64_t refunded) {
    // Neither write nor intent when status and total are both as before, so repeating a move does
    // not tell the store twice. A second partial refund keeps the status "refunded" but raises the
    // total, and so counts as a change.
    if (textOf(row[3]) != status || intOf(row[5]) != refunded) {
        // The clock gives seconds and the column holds milliseconds.
        c.db().execute("UPDATE deposits_items SET status = ?, refunded_cents = ?, updated_at = ? WHERE store_id = ? AND id = ?",
                       {status, refunded, c.nowSeconds() * 1000, storeId, textOf(row[0])});
        // Read again after the update, so the answer and the intent show the same new state,
        // including the new time.
        const ordered_json out = depositJson(*depositRow(c, storeId, textOf(row[0])));
        queueDepositUpdate(c, storeId, out);
        return out;
    }
    return depositJson(row);
}

// The cents of a deposit's refund that has not gone through (failed, or still under way), which a
// retry gives back.
void keepRefundAsk(StandinContext& c, const std::string& storeId, const std::string& id, std::int64_t cents) {
    // One amount is kept per deposit; a later refund that does not go through replaces it rather
    // than adding to it.
    c.db().execute("INSERT INTO deposits_refund_asks (store_id, id, cents) VALUES (?, ?, ?) "
                   "ON CONFLICT (store_id, id) DO UPDATE SET cents = excluded.cents",
                   {storeId, id, cents});
}

std::optional<std::int64_t> refundAskOf(StandinContext& c, const std::string& storeId, const std::string& id) {
    if (const auto row = c.db().queryOne("SELECT cents FROM deposits_refund_asks WHERE store_id = ? AND id = ?", {storeId, id}))
        return intOf((*row)[0]);
    return std::nullopt;
}

// Called when a refund goes through, so that a later failure set from inspection does not bring
// back an amount already settled.
void forgetRefundAsk(StandinContext& c, const std::string& storeId, const std::string& id) {
    c.db().execute("DELETE FROM deposits_refund_asks WHERE store_id = ? AND id = ?", {storeId, id});
}

std::string depositIdOfPath(const HttpRequest& q) {
    // The id arrives percent-encoded in the path and is compared with the stored one in plain
    // form: "dep%3A1" becomes "dep:1".
    return QUrl::fromPercentEncoding(QByteArray::fromStdString(q.params[0])).toStdString();
}

} // namespace

void DepositsModule::createTables(StateDb& db) {
    // seq is left out of the insert, so the database numbers the deposits; it gives the order of
    // both lists and the page cursor. The idempotency keys belong to a store, so two stores may
    // use the same key. The day table records for which days the demonstration deposits were
    // already laid out.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS deposits_items (
  seq INTEGER PRIMARY KEY, store_id TEXT NOT NULL, id TEXT NOT NULL, booking_id TEXT, kind TEXT NOT NULL,
  status TEXT NOT NULL, amount_cents INTEGER NOT NULL, refunded_cents INTEGER NOT NULL DEFAULT 0,
  currency TEXT NOT NULL, card_brand TEXT, card_last4 TEXT, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL,
  UNIQUE (store_id, id));
CREATE TABLE IF NOT EXISTS deposits_demo_days (store_id TEXT NOT NULL, day TEXT NOT NULL, PRIMARY KEY (store_id, day));
CREATE TABLE IF NOT EXISTS deposits_refund_outcomes (
  store_id TEXT NOT NULL, id TEXT NOT NULL, outcome TEXT NOT NULL, cents INTEGER, PRIMARY KEY (store_id, id));
CREATE TABLE IF NOT EXISTS deposits_refund_asks (
  store_id TEXT NOT NULL, id TEXT NOT NULL, cents INTEGER NOT NULL, PRIMARY KEY (store_id, id));
CREATE TABLE IF NOT EXISTS deposits_refund_keys (
  store_id TEXT NOT NULL, idempotency_key TEXT NOT NULL, status INTEGER NOT NULL, reply TEXT NOT NULL,
  PRIMARY KEY (store_id, idempotency_key));
)sql");
}

ordered_json DepositsModule::upsert(StandinContext& c, const std::string& storeId, const std::string& id,
                                    const json& changes) {
    // An absent member and an explicit null both give nullptr and so mean "not given". The pointer
    // leads into the caller's json and is used only while that lives.
    const auto member = [&changes](const char* key) -> const json* {
        const auto it = changes.find(key);
        return it == changes.end() || it->is_null() ? nullptr : &*it;
    };
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const json* v = member(key);
        if (!v)
            return std::nullopt;
        if (!v->is_string())
            throw HttpError(400, "invalid_body", {{"field", key}});
        return v->get<std::string>();
    };
    // Checked ahead of the lookup, so an unknown status is refused for new and existing deposits
    // before anything is written.
    if (const auto status = text("status"); status && !depositStatusKnown(*status))
        throw HttpError(400, "invalid_body", {{"field", "status"}});
    const auto cents = [&](const char* key) -> std::optional<std::int64_t> {
        const json* v = member(key);
        if (!v)
            return std::nullopt;
        if (!v->is_number_integer() || v->get<std::int64_t>() < 0)
            throw HttpError(400, "invalid_body", {{"field", key}});
        return v->get<std::int64_t>();
    };
    const auto existing = depositRow(c, storeId, id);
    if (!existing) {
        // A new deposit needs an amount of at least 1 cent; the other members have defaults, such
        // as status "held" and currency "USD".
        const auto amount = cents("amountCents");
        if (!amount || *amount < 1)
            throw HttpError(400, "invalid_body", {{"field", "amountCents"}});
        const std::int64_t now = c.nowSeconds() * 1000;
        // The values are all worked out before the statement runs, so a member of the wrong type
        // throws with no row added.
        c.db().execute("INSERT INTO deposits_items (store_id, id, booking_id, kind, status, amount_cents, refunded_cents, "
                       "currency, card_brand, card_last4, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       {storeId, id, text("bookingId") ? DbValue(*text("bookingId")) : DbValue(nullptr),
                        text("kind").value_or("booking_deposit"), text("status").value_or("held"), *amount,
                        cents("refundedCents").value_or(0), text("currency").value_or("USD"),
                        text("cardBrand") ? DbValue(*text("cardBrand")) : DbValue(nullptr),
                        text("cardLast4") ? DbValue(*text("cardLast4")) : DbValue(nullptr), now, now});
        // Creating a deposit queues no intent here; that happens when an existing one is moved.
        return depositJson(*depositRow(c, storeId, id));
    }
    // For an existing deposit only the status and the refunded cents are taken over, and one that
    // is not given keeps its stored value.
    const std::string status = text("status").value_or(textOf((*existing)[3]));
    const std::int64_t refunded = cents("refundedCents").value_or(intOf((*existing)[5]));
    // No more can be given back than was taken: with an amount of 2000, a total of 2500 is refused
    // and 2000 passes.
    if (refunded > intOf((*existing)[4]))
        throw HttpError(400, "invalid_body", {{"field", "refundedCents"}});
    return moveDeposit(c, storeId, *existing, status, refunded);
}

void DepositsModule::startDemonstration(const StoreRow& demo, StandinContext& c) {
    const std::string day = OnlineBookingModule::demonstrationDay(c);
    // Runs once per store and day. Further starts on the same day leave the deposits as the user
    // has changed them.
    if (c.db().queryOne("SELECT 1 FROM deposits_demo_days WHERE store_id = ? AND day = ?", {demo.id, day}))
        return;
    c.db().execute("INSERT INTO deposits_demo_days (store_id, day) VALUES (?, ?)", {demo.id, day});
    const std::string booking = OnlineBookingModule::demonstrationBookingId(day, 1);
    // The id is built from the day's first booking, so a new day brings a new held deposit.
    upsert(c, demo.id, "dep-" + booking,
           {{"bookingId", booking}, {"amountCents", 1500}, {"status", "held"}, {"cardBrand", "visa"}, {"cardLast4", "4242"}});
    if (!depositRow(c, demo.id, "dep-demo-online-1001"))
        upsert(c, demo.id, "dep-demo-online-1001",
               {{"bookingId", "demo-online-1001"}, {"amountCents", 2000}, {"status", "held"}, {"cardBrand", "mastercard"},
                {"cardLast4", "5100"}});
    // Created as held above and then moved, so that the first run queues an intent telling the
    // store of the capture. When it is already captured, the move finds no change and does
    // nothing.
    upsert(c, demo.id, "dep-demo-online-1001", {{"status", "captured"}});
    // The deposit the store kept after a no-show, and one whose refund failed here.
    if (!depositRow(c, demo.id, "dep-demo-bk-3f9a61c2"))
        upsert(c, demo.id, "dep-demo-bk-3f9a61c2",
               {{"bookingId", "demo-bk-3f9a61c2"}, {"amountCents", 2500}, {"status", "retained"}, {"cardBrand", "visa"},
                {"cardLast4", "1881"}});
    // Created only when absent; a plain upsert would put a deposit that was refunded since back to
    // "refund_failed". No asked cents are kept for it, so a retry gives back the whole 3000.
    if (!depositRow(c, demo.id, "dep-demo-bk-e7c2054d"))
        upsert(c, demo.id, "dep-demo-bk-e7c2054d",
               {{"bookingId", "demo-bk-e7c2054d"}, {"amountCents", 3000}, {"status", "refund_failed"},
                {"cardBrand", "amex"}, {"cardLast4", "0005"}});
}

void DepositsModule::mount(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    // Newest first; "before" is the cursor of the page after the one answered.
    r.get("/v1/booking/deposits", [c](HttpRequest& q) {
        const std::string storeId = StandinContext::queryValue(q, "storeId").value_or("");
        if (storeId.empty())
            throw HttpError(400, "invalid_query", {{"field", "storeId"}});
        c->requireDevice(q, storeId);
        std::int64_t limit = 50;
        if (const auto text = StandinContext::queryValue(q, "limit")) {
            try {
                limit = std::stoll(*text);
            } catch (const std::exception&) {
                // Text that is no number becomes 0 and falls into the range check below, which
                // gives the same refusal as 0 or 201.
                limit = 0;
            }
            if (limit < 1 || limit > 200)
                throw HttpError(400, "invalid_query", {{"field", "limit"}});
        }
        std::string sql = std::string("SELECT ") + kDepositColumns + ", seq FROM deposits_items WHERE store_id = ?";
        // The arguments must be added in the order of their question marks, so each filter extends
        // the text and the list together.
        std::vector<DbValue> args{storeId};
        if (const auto status = StandinContext::queryValue(q, "status")) {
            sql += " AND status = ?";
            args.emplace_back(*status);
        }
        if (const auto booking = StandinContext::queryValue(q, "bookingId")) {
            sql += " AND booking_id = ?";
            args.emplace_back(*booking);
        }
        if (const auto before = StandinContext::queryValue(q, "before")) {
            // The cursor is a seq and not an offset. Deposits created while a client pages get
            // higher numbers, so they do not shift the older pages.
            sql += " AND seq < ?";
            try {
                args.emplace_back(std::stoll(*before));
            } catch (const std::exception&) {
                throw HttpError(400, "invalid_query", {{"field", "before"}});
            }
        }
        sql += " ORDER BY seq DESC LIMIT ?";
        // One row more than asked shows whether another page exists. With a limit of 50 and 51
        // rows found, 50 are answered and the cursor is the seq of the 50th; the next page asks
        // for smaller numbers and starts with the 51st. Without the extra row no cursor is sent.
        args.emplace_back(limit + 1);
        const auto rows = c->db().query(sql, args);
        ordered_json items = ordered_json::array();
        for (std::size_t i = 0; i < rows.size() && i < static_cast<std::size_t>(limit); ++i)
            items.push_back(depositJson(rows[i]));
        ordered_json out{{"items", items}};
        if (rows.size() > static_cast<std::size_t>(limit))
            out["nextBefore"] = std::to_string(intOf(rows[limit - 1][11]));
        return HttpResponse::json(200, out);
    });
    // A repeated idempotency key answers the first reply and moves nothing.
    r.post("/v1/booking/deposits/<id>/refund", [c](HttpRequest& q) {
        const json body = StandinContext::jsonBody(q);
        const std::string storeId = depositRequiredText(body, "storeId");
        c->requireDevice(q, storeId);
        const std::string key = depositRequiredText(body, "idempotencyKey");
        // Looked up before the deposit is read: after the first call the deposit has moved on, and
        // judging a repeat by its new state could refuse or refund again.
        if (const auto earlier = c->db().queryOne(
                "SELECT status, reply FROM deposits_refund_keys WHERE store_id = ? AND idempotency_key = ?", {storeId, key}))
            return HttpResponse::json(static_cast<int>(intOf((*earlier)[0])), ordered_json::parse(textOf((*earlier)[1])));
        // Stores the reply under the key and then sends it. The refusals below go through here as
        // well, so a repeated key gets the same refusal even if the deposit could be refunded by
        // then. The body and device checks above throw instead and leave the key unused.
        const auto answer = [&](int status, const ordered_json& reply) {
            c->db().execute("INSERT INTO deposits_refund_keys (store_id, idempotency_key, status, reply) VALUES (?, ?, ?, ?)",
                            {storeId, key, std::int64_t(status), reply.dump()});
            HttpResponse response = HttpResponse::json(status, reply);
            if (status >= 400)
                response.headers.set(kKeepWritesHeader, "1");   // the key answers this refusal again
            return response;
        };
        const auto row = depositRow(*c, storeId, depositIdOfPath(q));
        if (!row)
            return answer(409, {{"error", "deposit_not_found"}});
        const auto cents = body.find("refundCents");
        const std::string status = textOf((*row)[3]);
        // Tested apart from the other states because it has an error of its own: this refund is
        // still under way, while "wrong_state" means the deposit cannot be refunded from where it
        // is.
        if (status == "refunding")
            return answer(409, {{"error", "refund_in_progress"}, {"status", status}});
        if (!depositRefundable(status))
            return answer(409, {{"error", "wrong_state"}, {"status", status}});
        const std::int64_t left = intOf((*row)[4]) - intOf((*row)[5]);
        // 0 cents keeps a deposit that waits for the store's decision: nothing goes back to the card.
        if (cents != body.end() && cents->is_number_integer() && cents->get<std::int64_t>() == 0 &&
            status == "decision_pending")
            return answer(200, moveDeposit(*c, storeId, *row, "retained", intOf((*row)[5])));
        // The amount must be given and lie between 1 and what is left. With 2000 taken and 500
        // given back, 1500 passes and 1501 is refused. A fully refunded deposit has 0 left, so
        // every amount is refused here.
        if (cents == body.end() || !cents->is_number_integer() || cents->get<std::int64_t>() < 1 ||
            cents->get<std::int64_t>() > left)
            return answer(409, {{"error", "invalid_amount"}});
        const RefundOutcome outcome = refundOutcomeOf(*c, storeId, textOf((*row)[0]));
        // The refund does not go through: only the status moves, the cents given back stay as they
        // were, and the amount asked is kept for a retry.
        if (outcome.outcome == "refund_failed" || outcome.outcome == "none") {
            keepRefundAsk(*c, storeId, textOf((*row)[0]), cents->get<std::int64_t>());
            const char* next = outcome.outcome == "none" ? "refunding" : "refund_failed";
            return answer(200, moveDeposit(*c, storeId, *row, next, intOf((*row)[5])));
        }
        // This refund goes through, so an amount kept from an earlier failure no longer applies.
        forgetRefundAsk(*c, storeId, textOf((*row)[0]));
        // An outcome's cents can lower the refund but not raise it. When 500 are asked, 300 set
        // gives 300 and 800 set gives 500. The status becomes "refunded" either way, and the sum
        // is added to what was given back before.
        const std::int64_t moved = std::min(outcome.cents.value_or(cents->get<std::int64_t>()), cents->get<std::int64_t>());
        return answer(200, moveDeposit(*c, storeId, *row, "refunded", intOf((*row)[5]) + moved));
    });
    r.post("/v1/booking/deposits/<id>/retry-refund", [c](HttpRequest& q) {
        const json body = StandinContext::jsonBody(q);
        const std::string storeId = depositRequiredText(body, "storeId");
        c->requireDevice(q, storeId);
        const auto row = depositRow(*c, storeId, depositIdOfPath(q));
        if (!row)
            return HttpResponse::json(409, ordered_json{{"error", "deposit_not_found"}});
        // Also ends a repeated retry: the first one leaves the deposit "refunded", so the second
        // gets this 409. A deposit still "refunding" is refused here too; inspection can move it
        // to "refund_failed", and the retry then uses the cents kept when the refund was asked.
        if (textOf((*row)[3]) != "refund_failed")
            return HttpResponse::json(409, ordered_json{{"error", "wrong_state"}, {"status", textOf((*row)[3])}});
        // The cents of the refund that failed, on top of what was given back before; the whole
        // deposit when no failed refund was kept (a status set from the inspection).
        const std::int64_t amount = intOf((*row)[4]);
        const std::optional<std::int64_t> asked = refundAskOf(*c, storeId, textOf((*row)[0]));
        // With 3000 taken, 1000 given back and 500 kept from the failed refund, the total becomes
        // 1500; with nothing kept it becomes 3000. The cap holds when inspection raised the total
        // meanwhile: 2800 and 500 make 3000. The outcome set for refunds is not consulted, so a
        // retry goes through.
        const std::int64_t refunded = asked ? std::min(amount, intOf((*row)[5]) + *asked) : amount;
        forgetRefundAsk(*c, storeId, textOf((*row)[0]));
        return HttpResponse::json(200, moveDeposit(*c, storeId, *row, "refunded", refunded));
    });
}

void DepositsModule::mountInspection(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    const std::string base = "/standin/" + modulePathName(name()) + "/<storeId>";
    r.get(base, [c](HttpRequest& q) {
        const std::string storeId = depositRequireStore(*c, q.params[0]);
        ordered_json items = ordered_json::array();
        // Oldest first and without pages, unlike the list for devices.
        for (const auto& row : c->db().query(std::string("SELECT ") + kDepositColumns +
                                                 " FROM deposits_items WHERE store_id = ? ORDER BY seq",
                                             {storeId}))
            items.push_back(depositJson(row));
        return HttpResponse::json(200, ordered_json{{"storeId", storeId}, {"deposits", items}});
    });
    // Creates the deposit or moves it (status, amounts); a booking's deposit tells the store.
    r.post(base + "/<id>", [c](HttpRequest& q) {
        const std::string storeId = depositRequireStore(*c, q.params[0]);
        const json body = StandinContext::jsonBody(q);
        if (!body.is_object())
            throw HttpError(400, "invalid_body");
        const std::string id = QUrl::fromPercentEncoding(QByteArray::fromStdString(q.params[1])).toStdString();
        // How the deposit's next refunds end: "refunded" (with "refundOutcomeCents", a smaller amount),
        // "refund_failed", or "none" (it stays "refunding").
        std::optional<std::pair<std::string, std::optional<std::int64_t>>> outcome;
        // Checked in full before the deposit is touched, so a bad outcome changes nothing. Cents
        // are read only together with an outcome; sent alone they have no effect.
        if (const auto it = body.find("refundOutcome"); it != body.end()) {
            if (!it->is_string() || (*it != "refunded" && *it != "refund_failed" && *it != "none"))
                throw HttpError(400, "invalid_body", {{"field", "refundOutcome"}});
            std::optional<std::int64_t> cents;
            if (const auto c2 = body.find("refundOutcomeCents"); c2 != body.end() && !c2->is_null()) {
                if (!c2->is_number_integer() || c2->get<std::int64_t>() < 1)
                    throw HttpError(400, "invalid_body", {{"field", "refundOutcomeCents"}});
                cents = c2->get<std::int64_t>();
            }
            outcome.emplace(it->get<std::string>(), cents);
        }
        // The two outcome members are settings for later refunds and not part of the deposit, so
        // they are taken out of a copy before the rest is applied.
        json changes = body;
        changes.erase("refundOutcome");
        changes.erase("refundOutcomeCents");
        // Goes first because it may refuse the body; its throw then leaves the stored outcome as
        // it was.
        ordered_json deposit = upsert(*c, storeId, id, changes);
        // A body without an outcome keeps the one set earlier. A new outcome replaces the old one
        // whole: "refunded" without cents also clears a smaller amount set before.
        if (outcome)
            c->db().execute("INSERT INTO deposits_refund_outcomes (store_id, id, outcome, cents) VALUES (?, ?, ?, ?) "
                            "ON CONFLICT (store_id, id) DO UPDATE SET outcome = excluded.outcome, cents = excluded.cents",
                            {storeId, id, outcome->first,
                             outcome->second ? DbValue(*outcome->second) : DbValue(nullptr)});
        return HttpResponse::json(200, deposit);
    });
}

} // namespace glimmerpad::standin
