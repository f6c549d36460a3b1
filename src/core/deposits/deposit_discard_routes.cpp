/*
 * Lets staff inspect and then remove a deposit refund record that can no longer be read. Both
 * kinds of record, the proof kept by ticket and the intent kept by booking, take the same path:
 * their entry method checks that the record exists and is corrupt, wraps access to it in a Record
 * of callbacks and passes that to discard. There the cloud is asked what it knows about the
 * deposit. A GET stops at that point and returns the facts, while a POST goes on to apply a known
 * refund status and hand the removal to commitDiscard.
 */
#include "core/deposits/deposit_discard_routes.h"

#include "core/database/app_database.h"
#include "core/database/tables/tickets_table.h"
#include "core/deposits/deposit_refund_proofs.h"
#include "core/deposits/online_deposits_gateway.h"
#include "core/network/server/idempotency_guard.h"
#include "core/network/server/request_values.h"
#include "core/online_booking/deposit_refund_intents.h"

namespace glimmerpad::deposits {

namespace {

using network::HttpRequest;
using network::HttpResponse;
using nlohmann::ordered_json;
using online_booking::DepositRefundIntents;

std::vector<std::string> discardStatuses() {
    return {"refunding", "refund_failed", "refunded", "refunded_externally", "captured", "retained", "decision_pending"};
}

// Gives the reply, the audit row and the report the same set of keys, with null for what is
// unknown. cloudChecked is false whenever no deposit came back, whether there was no booking, no
// cloud connection or a failed lookup.
ordered_json cloudFacts(std::optional<std::int64_t> ticketId, const std::optional<std::string>& bookingId,
                        const std::optional<OnlineDeposit>& deposit) {
    ordered_json out = ordered_json::object();
    out["kind"] = ticketId ? "proof" : "intent";
    out["ticketId"] = ticketId ? ordered_json(*ticketId) : ordered_json(nullptr);
    out["bookingId"] = bookingId ? ordered_json(*bookingId) : ordered_json(nullptr);
    out["cloudChecked"] = deposit.has_value();
    out["cloudStatus"] = deposit ? ordered_json(deposit->status) : ordered_json(nullptr);
    out["cloudRefundCents"] = deposit && deposit->refundCents ? ordered_json(*deposit->refundCents) : ordered_json(nullptr);
    out["depositId"] = deposit ? ordered_json(deposit->id) : ordered_json(nullptr);
    return out;
}

// ordered_json keeps insertion order, so the flag, "corrupt" for a preview or "discarded" after a
// commit, leads the reply.
HttpResponse discardReply(const char* first, const ordered_json& facts) {
    ordered_json out{{first, true}};
    for (const auto& [key, value] : facts.items())
        out[key] = value;
    return HttpResponse::json(200, out);
}

// The caller turns notCorrupt into a 409 and answers the other two as discarded. removed also
// covers a record that was already gone while a cloud status was applied, because that change is
// audited too.
enum class DiscardOutcome { notCorrupt, removed, wroteNothing };

// In one transaction: the record still unreadable is removed with its audit row; the event after.
DiscardOutcome commitDiscard(OnlineDepositsGateway& gateway, std::int64_t actor, const DepositAuditEntity& entity,
                             const std::optional<std::string>& bookingId, std::optional<std::int64_t> ticketId,
                             const std::optional<std::string>& raw, const ordered_json& facts, bool applied,
                             const DepositDiscardRoutes::Record& record) {
    db::AppDatabase& db = gateway.database();
    const DiscardOutcome outcome = db.transaction([&] {
        // Read again because the record may have changed while the cloud was being asked. Empty
        // means it is gone, false that it is readable now, true that it is still corrupt. A
        // readable record must survive, so false ends the call before anything is deleted.
        const auto corrupt = record.stillCorrupt();
        if (corrupt && !*corrupt)
            return DiscardOutcome::notCorrupt;
        bool removed = false;
        if (corrupt) {
            removed = record.discard();
            // A delete that removed nothing is answered like a record that is no longer corrupt,
            // and no audit row claims a removal.
            if (!removed)
                return DiscardOutcome::notCorrupt;
        }
        // The record is gone and no status was applied, so there is no change to audit or report.
        if (!removed && !applied)
            return DiscardOutcome::wroteNothing;
        // The raw text goes into the audit row because the removal deletes it from its own place.
        const ordered_json before{{"kind", ticketId ? "proof" : "intent"},
                                  {"ticketId", ticketId ? ordered_json(*ticketId) : ordered_json(nullptr)},
                                  {"bookingId", bookingId ? ordered_json(*bookingId) : ordered_json(nullptr)},
                                  {"raw", raw ? ordered_json(*raw) : ordered_json(nullptr)}};
        ordered_json after = facts;
        after["appliedCloudStatus"] = applied;
        // Tells who cleared the record. If this call deleted it, the value is "discard"; otherwise
        // a proof gives "already_gone" and an intent "cloud_status".
        after["removedBy"] = removed ? "discard" : ticketId ? "already_gone" : "cloud_status";
        network::writeAuditLog(db, "deposit_refund_record_discarded", actor, after, before, entity.entityId,
                               entity.entityType, gateway.nowUtc().toMSecsSinceEpoch(), gateway.deviceId());
        return DiscardOutcome::removed;
    });
    if (outcome == DiscardOutcome::removed) {
        // The report is built from the cloud facts and leaves out the raw text, which stays in the
        // audit row.
        ordered_json context = facts;
        context["actorStaffId"] = actor;
        context["appliedCloudStatus"] = applied;
        context["moneyRisk"] = true;
        gateway.report("online_deposit_refund_record_discarded", "a corrupt deposit refund record was discarded by staff",
                       context);
    }
    return outcome;
}

} // namespace

// GET and POST share a path and a method and differ in the last argument, false for a preview and
// true for the removal. The handlers capture this object, so it has to outlive the router's use of
// them.
void DepositDiscardRoutes::mount(network::Router& r) {
    network::getAsync(r, "/api/online-deposits/ticket-refund/<ticketId>/discard", [this](HttpRequest& q) {
        return gateway_.guardedAs(q, [this, &q](std::int64_t actor) { return discardProof(q, actor, false); });
    });
    network::postAsync(r, "/api/online-deposits/ticket-refund/<ticketId>/discard", [this](HttpRequest& q) {
        return gateway_.guardedAs(q, [this, &q](std::int64_t actor) { return discardProof(q, actor, true); });
    });
    network::getAsync(r, "/api/online-deposits/by-booking/<bookingId>/discard", [this](HttpRequest& q) {
        return gateway_.guardedAs(q, [this, &q](std::int64_t actor) { return discardIntent(q, actor, false); });
    });
    network::postAsync(r, "/api/online-deposits/by-booking/<bookingId>/discard", [this](HttpRequest& q) {
        return gateway_.guardedAs(q, [this, &q](std::int64_t actor) { return discardIntent(q, actor, true); });
    });
}

QCoro::Task<HttpResponse> DepositDiscardRoutes::discardIntent(HttpRequest& q, std::int64_t actor, bool commit) {
    const std::string bookingId = network::percentDecoded(q.params.at(0));
    db::AppDatabase* db = &gateway_.database();
    const auto intent = DepositRefundIntents::read(*db, bookingId);
    if (!intent)
        co_return HttpResponse::error(404, "intent_not_found");
    if (!intent->corrupt)
        co_return HttpResponse::error(409, "not_corrupt");
    std::optional<OnlineDepositsGateway::Entry> entry;
    if (commit) {
        // Taken for a commit but not for a preview. The "discard:" prefix keeps this claim apart
        // from the one on the cloud's deposit id, which discard takes later. It lives in the
        // coroutine's frame and so covers the cloud lookup as well.
        entry = gateway_.enterDeposit("discard:" + bookingId);
        if (!entry)
            co_return OnlineDepositsGateway::inProgress();
    }
    Record record;
    // The callbacks capture the database pointer and the id by value, because they are moved into
    // another coroutine and run after it has waited for the cloud.
    record.readRaw = [db, bookingId] { return DepositRefundIntents::rawValue(*db, bookingId); };
    record.discard = [db, bookingId] { return DepositRefundIntents::discardCorrupt(*db, bookingId); };
    record.stillCorrupt = [db, bookingId]() -> std::optional<bool> {
        const auto again = DepositRefundIntents::read(*db, bookingId);
        // A missing record must stay distinct from a readable one: commitDiscard refuses the
        // second but may still finish for the first.
        return again ? std::optional<bool>(again->corrupt) : std::nullopt;
    };
    const DepositAuditEntity entity = gateway_.intentAuditEntity(bookingId);
    const std::optional<std::string> booking = bookingId;
    HttpResponse reply = co_await discard(actor, entity, booking, commit, std::move(record), std::nullopt);
    co_return reply;
}

QCoro::Task<HttpResponse> DepositDiscardRoutes::discardProof(HttpRequest& q, std::int64_t actor, bool commit) {
    const auto ticketId = network::parseDecimal(network::percentDecoded(q.params.at(0)));
    if (!ticketId)
        co_return HttpResponse::error(400, "invalid_ticket_id");
    // Claimed before the proof is read, and for previews as well, so a preview of a ticket that is
    // in use answers "in progress" instead of showing facts.
    auto entry = gateway_.enterTicket(*ticketId);
    if (!entry)
        co_return OnlineDepositsGateway::inProgress();
    db::AppDatabase* db = &gateway_.database();
    const auto proof = DepositRefundProofs::read(*db, *ticketId);
    if (!proof)
        co_return HttpResponse::error(404, "proof_not_found");
    if (!proof->corrupt)
        co_return HttpResponse::error(409, "not_corrupt");
    std::optional<std::string> bookingId;
    // A ticket that no longer exists leaves the booking empty. discard then skips the cloud, and
    // the proof can still be removed.
    if (const auto ticket = db->tickets().selectOne(db::Where("id = ?", {*ticketId})))
        bookingId = gateway_.bookingIdOfTicket(*ticket);
    const std::int64_t id = *ticketId;
    Record record;
    record.readRaw = [db, id] { return DepositRefundProofs::rawValue(*db, id); };
    record.discard = [db, id] { return DepositRefundProofs::discardCorrupt(*db, id); };
    record.stillCorrupt = [db, id]() -> std::optional<bool> {
        const auto again = DepositRefundProofs::read(*db, id);
        return again ? std::optional<bool>(again->corrupt) : std::nullopt;
    };
    DepositAuditEntity entity;
    entity.entityId = id;
    entity.entityType = "ticket";
    const std::optional<std::int64_t> ticket = id;
    HttpResponse reply = co_await discard(actor, entity, bookingId, commit, std::move(record), ticket);
    co_return reply;
}

// Shared second half for both kinds of record; ticketId is set for a proof and empty for an
// intent. The parameters are taken by value so that they live in the coroutine's frame across the
// wait for the cloud.
QCoro::Task<HttpResponse> DepositDiscardRoutes::discard(std::int64_t actor, DepositAuditEntity entity,
                                                        std::optional<std::string> bookingId, bool commit, Record record,
                                                        std::optional<std::int64_t> ticketId) {
    std::optional<OnlineDeposit> deposit;
    if (bookingId) {
        if (const auto cloud = gateway_.cloud()) {
            const DepositLookup found = co_await gateway_.findDeposit(*cloud, *bookingId, discardStatuses());
            // A failed lookup does not stop the discard. The deposit stays empty, and the facts
            // show staff that the cloud was not checked.
            if (!found.failure)
                deposit = found.deposit;
        }
    }
    const ordered_json facts = cloudFacts(ticketId, bookingId, deposit);
    // A preview ends here, before the deposit is claimed or anything is written.
    if (!commit)
        co_return discardReply("corrupt", facts);
    std::optional<OnlineDepositsGateway::Entry> entry;
    if (deposit) {
        // The claim has to wait until now, because the deposit's id is known only from the lookup.
        // The entry is declared outside this block so that it is held until the reply is made.
        entry = gateway_.enterDeposit(deposit->id);
        if (!entry)
            co_return OnlineDepositsGateway::inProgress();
    }
    // Must be read before apply, so that the audit row still has the text if the record is gone by
    // the time commitDiscard looks.
    const auto raw = record.readRaw();
    bool applied = false;
    // The cloud's status is taken over only when it is a refund status and comes with an amount.
    // Without an amount nothing is applied, yet the corrupt record can still be discarded.
    if (deposit && bookingId && isRefundStatus(deposit->status) && deposit->refundCents) {
        gateway_.apply(*bookingId, deposit->status, deposit->id, deposit->refundCents);
        applied = true;
    }
    const DiscardOutcome outcome = commitDiscard(gateway_, actor, entity, bookingId, ticketId, raw, facts, applied, record);
    if (outcome == DiscardOutcome::notCorrupt)
        co_return HttpResponse::error(409, "not_corrupt");
    co_return discardReply("discarded", facts);
}

} // namespace glimmerpad::deposits
