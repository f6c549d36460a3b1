/*
 * Settles refunds left open on this side by asking the cloud what became of the deposit. One route
 * starts from a ticket's refund proof, the other from a booking's refund intent; both take an
 * entry, look the deposit up and then complete the local record, clear it or answer 409. The entry
 * is held across the cloud call, so a second request for the same ticket or deposit is turned away
 * meanwhile. Before a record is cleared its age is checked, and a completed one is read again to
 * see what was really stored.
 */
#include "core/deposits/deposit_resolve_routes.h"

#include "core/database/app_database.h"
#include "core/deposits/deposit_refund_proofs.h"
#include "core/deposits/online_deposits_gateway.h"
#include "core/network/server/request_values.h"
#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"
#include "core/online_booking/deposit_refund_intents.h"

namespace glimmerpad::deposits {

namespace {

using network::HttpRequest;
using network::HttpResponse;
using nlohmann::ordered_json;
using online_booking::DepositRefundIntents;

std::vector<std::string> proofStatuses() {
    return {"refunding", "refund_failed", "refunded", "refunded_externally", "captured", "retained"};
}
// Has decision_pending on top of the proof statuses: resolveIntent treats such a deposit as one
// not refunded and may clear the intent.
std::vector<std::string> intentStatuses() {
    return {"refunding", "refund_failed", "refunded", "refunded_externally", "retained", "captured", "decision_pending"};
}

// The keys stay in the reply as null when there is no deposit or no refund amount, so an unknown
// amount can be told from a refund of 0 cents.
HttpResponse unresolved(const std::optional<OnlineDeposit>& deposit, std::int64_t amountCents) {
    return HttpResponse::json(
        409, ordered_json{{"error", "deposit_proof_unresolved"},
                          {"status", deposit ? ordered_json(deposit->status) : ordered_json(nullptr)},
                          {"refundCents", deposit && deposit->refundCents ? ordered_json(*deposit->refundCents)
                                                                          : ordered_json(nullptr)},
                          {"amountCents", amountCents}});
}

// The extra keys land at the top level beside "resolved"; an extra key of that same name would
// replace it.
HttpResponse resolvedReply(const char* how, const ordered_json& extra) {
    ordered_json out{{"resolved", how}};
    for (const auto& [key, value] : extra.items())
        out[key] = value;
    return HttpResponse::json(200, out);
}

HttpResponse proofDone(const DepositRefundProof& proof) {
    return resolvedReply("done", ordered_json{{"proof", proof.toPublicJson()}});
}

// The flag is left out rather than sent as false, so a reader has to take a missing key as no.
HttpResponse intentSettled(const char* how, const std::string& status, bool mayStillRefund) {
    ordered_json extra{{"status", status}};
    if (mayStillRefund)
        extra["cloudMayStillRefund"] = true;
    return resolvedReply(how, extra);
}

// Both amounts are totals of the deposit, not the cents of one request: with 1000 refunded before
// and 500 asked for, requested is 1500.
void reportAmountDiffers(OnlineDepositsGateway& gateway, const std::string& bookingId, const OnlineDeposit& deposit,
                         std::int64_t requested, std::int64_t cloudCents) {
    if (!gateway.logger())
        return;
    obs::ObsEventDraft event;
    event.type = "error";
    event.severity = obs::ObsSeverity::warning;
    event.message = "deposit refund resolved with the cloud amount, not the requested one";
    event.context = ordered_json{{"reason", "online_deposit_intent_amount_differs"},
                                 {"bookingId", bookingId},
                                 {"depositId", deposit.id},
                                 {"requestedCents", requested},
                                 {"cloudCents", cloudCents}};
    gateway.logger()->reportError(std::move(event));
}

// An appointment of the booking, cancelled or missed, that shows the intent's total: the cloud may
// still refund what it was asked to.
bool mayStillRefund(db::AppDatabase& db, const std::string& bookingId, std::int64_t total) {
    return db.selectValue("SELECT 1 FROM appointments WHERE cloud_booking_id = ? AND status IN ('cancelled', 'no_show') "
                          "AND deposit_refund_cents = ? LIMIT 1",
                          {bookingId, total})
        .has_value();
}

} // namespace

void DepositResolveRoutes::mount(network::Router& r) {
    network::postAsync(r, "/api/online-deposits/by-booking/<bookingId>/resolve", [this](HttpRequest& q) {
        return gateway_.guardedAs(q, [this, &q](std::int64_t) { return resolveIntent(q); });
    });
    network::postAsync(r, "/api/online-deposits/ticket-refund/<ticketId>/resolve", [this](HttpRequest& q) {
        return gateway_.guardedAs(q, [this, &q](std::int64_t) { return resolveTicketRefund(q); });
    });
}

QCoro::Task<HttpResponse> DepositResolveRoutes::resolveTicketRefund(HttpRequest& q) {
    const auto ticketId = network::parseDecimal(network::percentDecoded(q.params.at(0)));
    if (!ticketId)
        co_return HttpResponse::error(400, "invalid_ticket_id");
    // Lives in the coroutine until the reply is made, so it also covers the wait for the cloud.
    // The proof is read after it, not before, to see what an earlier holder left.
    auto entry = gateway_.enterTicket(*ticketId);
    if (!entry)
        co_return OnlineDepositsGateway::inProgress();
    db::AppDatabase& db = gateway_.database();
    const auto proof = DepositRefundProofs::read(db, *ticketId);
    if (!proof)
        co_return HttpResponse::error(404, "proof_not_found");
    if (proof->corrupt)
        co_return HttpResponse::error(409, "deposit_proof_unresolved");
    // A finished proof is answered from the database, which makes repeating the request harmless
    // and needs no cloud.
    if (proof->state == DepositProofState::done)
        co_return proofDone(*proof);
    const auto cloud = gateway_.cloud();
    if (!cloud)
        co_return OnlineDepositsGateway::notOnboarded();
    OnlineDepositsGateway::FindOptions options;
    options.preferId = proof->depositId;
    // A proof that names its deposit may be settled by that deposit alone; without an id the
    // lookup has just the booking and the statuses to go by.
    options.preferredOnly = proof->depositId.has_value();
    const DepositLookup found = co_await gateway_.findDeposit(*cloud, proof->bookingId, proofStatuses(), options);
    if (found.failure)
        co_return *found.failure;
    if (found.deposit && (found.deposit->status == "captured" || found.deposit->status == "retained")) {
        if (const auto wait = gateway_.tooRecent(*proof))
            co_return *wait;
        DepositRefundProofs::deleteIf(db, proof->proofId, *ticketId);
        co_return resolvedReply("cleared", ordered_json::object());
    }
    if (found.deposit && isRefundStatus(found.deposit->status)) {
        // An empty result means nothing was adopted and falls through to the unresolved reply; a
        // reply other than 200 is passed on as it is.
        if (auto adopted = gateway_.adoptIfRefunded(*proof, *found.deposit)) {
            if (adopted->status != 200)
                co_return *adopted;
            // The proof in hand was read before the adoption, so it is read again to show the
            // finished state; the old copy serves if the row is gone.
            const auto done = DepositRefundProofs::read(db, *ticketId);
            co_return proofDone(done ? *done : *proof);
        }
    }
    co_return unresolved(found.deposit, proof->amountCents);
}

QCoro::Task<HttpResponse> DepositResolveRoutes::resolveIntent(HttpRequest& q) {
    const std::string bookingId = network::percentDecoded(q.params.at(0));
    db::AppDatabase& db = gateway_.database();
    const auto intent = DepositRefundIntents::read(db, bookingId);
    if (!intent)
        co_return HttpResponse::error(404, "intent_not_found");
    // Without a deposit id there is nothing to enter or to look up, so such an intent is left as
    // it is.
    if (intent->corrupt || !intent->depositId)
        co_return HttpResponse::error(409, "deposit_proof_unresolved");
    // Entered by deposit, as refundDeposit does, so a refund and its settling do not run side by
    // side.
    auto entry = gateway_.enterDeposit(*intent->depositId);
    if (!entry)
        co_return OnlineDepositsGateway::inProgress();
    const auto cloud = gateway_.cloud();
    if (!cloud)
        co_return OnlineDepositsGateway::notOnboarded();
    OnlineDepositsGateway::FindOptions options;
    options.preferId = intent->depositId;
    options.preferredOnly = true;
    const DepositLookup found = co_await gateway_.findDeposit(*cloud, bookingId, intentStatuses(), options);
    if (found.failure)
        co_return *found.failure;
    const std::int64_t prior = intent->prior;
    const std::int64_t cents = intent->cents;
    const auto& deposit = found.deposit;
    // The cloud shows no more than what was refunded before this intent, so this request was not
    // carried out. With prior 1000 and cents 500, a cloud total of 1000 is the earlier refund;
    // 1500 counts as carried out.
    const bool earlierOnly = deposit && prior >= 1 && deposit->status == "refunded" && deposit->refundCents &&
                             *deposit->refundCents <= prior;
    // A request for 0 cents leaves the deposit retained, so that status is its success and is
    // given 0 as the cloud amount below.
    const bool carriedOut =
        deposit && !earlierOnly && (isRefundStatus(deposit->status) || (deposit->status == "retained" && cents == 0));
    std::optional<std::int64_t> cloudCents;
    if (deposit)
        cloudCents = deposit->status == "retained" ? std::optional<std::int64_t>(0) : deposit->refundCents;
    // A refund whose amount the cloud does not tell skips both branches and stays unresolved.
    if (carriedOut && cloudCents) {
        // The cloud's amount wins. With prior 1000, cents 500 and a cloud total of 1200, the
        // intent is marked as not applied, 1500 against 1200 is reported, and 1200 is written to
        // the booking.
        if (prior + cents != *cloudCents) {
            DepositRefundIntents::markNotApplied(db, bookingId);
            reportAmountDiffers(gateway_, bookingId, *deposit, prior + cents, *cloudCents);
        }
        gateway_.apply(bookingId, deposit->status, deposit->id, cloudCents);
        // The intent being gone is the proof that the booking took the state; if it is still
        // there, the reply is unresolved and a later call can try again.
        if (!DepositRefundIntents::read(db, bookingId))
            co_return intentSettled("done", deposit->status, false);
    } else if (deposit && (earlierOnly || deposit->status == "captured" || deposit->status == "retained" ||
                           deposit->status == "decision_pending")) {
        if (const auto wait = gateway_.tooRecentAt(intent->createdAt))
            co_return *wait;
        // Looked up before the cancel, while the booking still stands as the intent left it.
        const bool mayStill = mayStillRefund(db, bookingId, prior + cents);
        DepositRefundIntents::cancel(db, bookingId);
        co_return intentSettled("cleared", deposit->status, mayStill);
    }
    co_return unresolved(deposit, cents);
}

} // namespace glimmerpad::deposits
