/*
 * Moves deposit money on a staff request or for a void, and records failed refunds that were
 * settled outside the cloud. A new refund goes through refundDeposit, which stores an intent
 * before it calls the cloud, so that a call without a clear answer leaves a trace to settle later.
 * Retry and mark-handled share one opening check and store no intent. Cloud answers to refund and
 * retry meet in afterAction, which updates the gateway's memory and the booking. The entry on the
 * deposit is held through the cloud calls, and checks made before a wait are made again where
 * their answer may have changed.
 */
#include "core/deposits/deposit_tab_refund_routes.h"

#include "core/database/app_database.h"
#include "core/deposits/deposit_action_rules.h"
#include "core/deposits/deposit_enricher.h"
#include "core/deposits/deposit_refund_proofs.h"
#include "core/deposits/online_deposits_gateway.h"
#include "core/models/json_view.h"
#include "core/network/http/async_route.h"
#include "core/network/server/idempotency_guard.h"
#include "core/network/server/request_values.h"
#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"
#include "core/online_booking/deposit_refund_intents.h"

#include <limits>

namespace glimmerpad::deposits {

namespace {

using network::HttpRequest;
using network::HttpResponse;
using nlohmann::ordered_json;
using online_booking::DepositActionResult;
using online_booking::DepositRefundIntents;

// "refundCents" as a whole number of at least 0; none when it is anything else.
std::optional<std::int64_t> refundCentsOf(const ordered_json& body) {
    const auto it = body.find("refundCents");
    // A fraction such as 5.0 is refused too, since the JSON library does not count it as an
    // integer.
    if (it == body.end() || !it->is_number_integer())
        return std::nullopt;
    // Compared before the cast: a value above the signed maximum would otherwise turn negative.
    // Parsed whole numbers from 0 up arrive as unsigned, so the signed branch below mostly meets
    // negative ones.
    if (it->is_number_unsigned())
        return it->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::optional<std::int64_t>(static_cast<std::int64_t>(it->get<std::uint64_t>()))
                   : std::nullopt;
    const auto cents = it->get<std::int64_t>();
    return cents >= 0 ? std::optional<std::int64_t>(cents) : std::nullopt;
}

// The first of the body's "error" and "code" texts.
std::optional<std::string> errorOf(const HttpResponse& reply) {
    // Lets refundForVoid take the reason out of a finished reply; a body that is not JSON or has
    // neither text gives none.
    const auto doc = models::JsonDocument::tryParse(reply.body);
    if (!doc)
        return std::nullopt;
    for (const char* key : {"error", "code"})
        if (const auto v = doc->root().find(key); v && v->isText())
            return std::string(v->asText());
    return std::nullopt;
}

ordered_json tabTextOrNull(const std::optional<std::string>& v) {
    return v ? ordered_json(*v) : ordered_json(nullptr);
}

std::string pathText(const HttpRequest& request, std::size_t index) {
    return network::percentDecoded(request.params.at(index));
}

HttpResponse wrongState(const std::optional<std::string>& status) {
    return HttpResponse::json(409, ordered_json{{"error", "wrong_state"}, {"status", tabTextOrNull(status)}});
}

// The statuses in which the cloud refunds a deposit, and those in which it retries a failed refund.
std::vector<std::string> refundableStatuses() {
    // Includes "refunded" because a deposit can be refunded in steps: the intent keeps the earlier
    // amount as prior beside the new cents.
    return {"captured", "retained", "decision_pending", "refunded"};
}
std::vector<std::string> retryStatuses() {
    return {"refund_failed"};
}
// Wider than what the action accepts. markHandled checks the found status itself, so a deposit in
// the wrong state is answered with that state and not as missing.
std::vector<std::string> markHandledStatuses() {
    return {"refund_failed", "refunding", "refunded", "refunded_externally", "captured", "retained", "decision_pending"};
}
std::vector<std::string> foreignRefundStatuses() {
    return {"refunding", "refund_failed", "refunded", "refunded_externally"};
}
// Used by refundForVoid, which gives back a deposit that is still captured.
std::vector<std::string> capturedOnly() {
    return {"captured"};
}
// Used by the by-booking route, which therefore does not pick a deposit that is merely captured.
std::vector<std::string> retainedOnly() {
    return {"retained"};
}

// Reads the refusal unchecked, so it may be called only when put has given one.
HttpResponse putRefusalReply(const online_booking::DepositRefundPut& put) {
    ordered_json refusal{{"error", *put.refusal}};
    if (put.status)
        refusal["status"] = *put.status;
    return HttpResponse::json(409, refusal);
}

// The cloud's idempotency key of one refund request: the same request, the same key.
std::string tabRefundKey(const std::string& bookingId, const std::string& depositId, std::int64_t cents,
                         const QDateTime& requested) {
    // The moment of the request is part of the key. A second refund of 500 cents at another
    // millisecond gets its own key and is not taken for a repeat of the first. Milliseconds are
    // multiplied by 1000, so 5 goes in as "5000".
    return online_booking::depositRefundIdempotencyKey(
        {"tab", bookingId, depositId, std::to_string(cents), std::to_string(requested.toMSecsSinceEpoch() * 1000)});
}

void reportForeignRefund(OnlineDepositsGateway& gateway, const std::string& depositId, const std::string& bookingId,
                         std::int64_t cents, std::optional<std::int64_t> cloudCents) {
    if (!gateway.logger())
        return;
    obs::ObsEventDraft event;
    event.type = "error";
    event.severity = obs::ObsSeverity::error;
    event.message = "deposit refund booked with this request's cents, but the cloud says the refund was another request's";
    event.context = ordered_json{{"reason", "online_deposit_foreign_refund_after_apply"},
                                 {"depositId", depositId},
                                 {"bookingId", bookingId},
                                 {"suppliedCents", cents},
                                 {"cloudCents", cloudCents ? ordered_json(*cloudCents) : ordered_json(nullptr)},
                                 {"moneyRisk", true}};
    gateway.logger()->reportError(std::move(event));
}

// Has to be called from inside a catch block, because std::current_exception is null outside one.
void reportVoidRefundFailed(OnlineDepositsGateway& gateway, const std::string& bookingId, std::int64_t cents,
                            const std::exception& e) {
    gateway.report("online_deposit_void_refund_failed", e.what(),
                   ordered_json{{"bookingId", bookingId}, {"refundCents", cents}, {"moneyRisk", true}, {"stack", ""}},
                   std::current_exception());
}

} // namespace

// The actor is passed on just for mark-handled, whose audit entry names who did it.
void DepositTabRefundRoutes::mount(network::Router& r) {
    network::postAsync(r, "/api/online-deposits/<id>/refund", [this](HttpRequest& q) {
        return gateway_.guardedAs(q, [this, &q](std::int64_t) { return refund(q); });
    });
    network::postAsync(r, "/api/online-deposits/<id>/retry-refund", [this](HttpRequest& q) {
        return gateway_.guardedAs(q, [this, &q](std::int64_t) { return retry(q); });
    });
    network::postAsync(r, "/api/online-deposits/<id>/mark-handled", [this](HttpRequest& q) {
        return gateway_.guardedAs(q, [this, &q](std::int64_t actor) { return markHandled(q, actor); });
    });
    network::postAsync(r, "/api/online-deposits/by-booking/<bookingId>/refund", [this](HttpRequest& q) {
        return gateway_.guardedAs(q, [this, &q](std::int64_t) { return refundByBooking(q); });
    });
}

QCoro::Task<HttpResponse> DepositTabRefundRoutes::refund(HttpRequest& q) {
    const auto body = readDepositBody(q);
    if (!body)
        co_return HttpResponse::error(400, "invalid_body");
    const auto bookingId = bookingIdOf(*body);
    if (!bookingId)
        co_return HttpResponse::error(400, "invalid_booking_id");
    const auto cents = refundCentsOf(*body);
    if (!cents)
        co_return HttpResponse::error(400, "invalid_amount");
    // The amount is checked for form and sign here; whether the deposit can bear it is left to put
    // and the cloud.
    HttpResponse reply = co_await refundDeposit(pathText(q, 0), *bookingId, *cents);
    co_return reply;
}

QCoro::Task<HttpResponse> DepositTabRefundRoutes::refundByBooking(HttpRequest& q) {
    const auto body = readDepositBody(q);
    if (!body)
        co_return HttpResponse::error(400, "invalid_body");
    const auto cents = refundCentsOf(*body);
    if (!cents)
        co_return HttpResponse::error(400, "invalid_amount");
    HttpResponse reply = co_await refundBooking(pathText(q, 0), *cents, retainedOnly());
    co_return reply;
}

// The arguments are taken by value so that the coroutine owns them: a reference could dangle once
// the caller's objects are gone while the cloud call is waiting.
QCoro::Task<HttpResponse> DepositTabRefundRoutes::refundBooking(std::string bookingId, std::int64_t cents,
                                                                std::vector<std::string> statuses) {
    // An early answer that saves a cloud lookup. It looks at intents alone and holds no entry yet,
    // so refundDeposit checks again once it has entered the deposit.
    const bool pending = DepositRefundIntents::read(gateway_.database(), bookingId).has_value();
    if (const auto code = gateway_.refusalCode("refund", bookingId, false, pending))
        co_return HttpResponse::error(409, *code);
    const auto cloud = gateway_.cloud();
    if (!cloud)
        co_return OnlineDepositsGateway::notOnboarded();
    const DepositLookup found = co_await gateway_.findDeposit(*cloud, bookingId, statuses);
    if (found.failure)
        co_return *found.failure;
    if (!found.deposit)
        co_return HttpResponse::error(404, "deposit_not_found");
    // From here on the path is the same as for a refund by deposit id, with the id the cloud just
    // gave.
    HttpResponse reply = co_await refundDeposit(found.deposit->id, bookingId, cents);
    co_return reply;
}

// An empty result means the deposit belongs to the booking or nothing speaks against it, so
// callers go on only then. A failed lookup also comes back as a reply, which stops the action
// before money moves.
QCoro::Task<std::optional<HttpResponse>> DepositTabRefundRoutes::bookingMismatch(std::string depositId, std::string bookingId,
                                                                                 std::vector<std::string> statuses) {
    std::optional<HttpResponse> refused;
    // A remembered booking decides without a cloud call, whichever way the comparison ends.
    if (const auto remembered = gateway_.rememberedBooking(depositId)) {
        if (*remembered != bookingId)
            refused = HttpResponse::error(409, "booking_mismatch");
        co_return refused;
    }
    // Nothing seen of the deposit since the start: the cloud says whose it is before anything moves.
    const auto cloud = gateway_.cloud();
    if (!cloud) {
        refused = OnlineDepositsGateway::notOnboarded();
        co_return refused;
    }
    OnlineDepositsGateway::FindOptions options;
    options.preferId = depositId;
    // Another deposit of the same booking must not count as a match, so the lookup is tied to this
    // id.
    options.preferredOnly = true;
    const DepositLookup found = co_await gateway_.findDeposit(*cloud, bookingId, statuses, options);
    if (found.failure)
        refused = *found.failure;
    else if (!found.deposit)
        refused = HttpResponse::error(409, "booking_mismatch");
    co_return refused;
}

// The order matters: enter, check, store the intent, mark it attempted, call the cloud, then
// settle. Up to the put an early return leaves no intent behind; after it, each outcome has to
// decide whether the intent stays.
QCoro::Task<HttpResponse> DepositTabRefundRoutes::refundDeposit(std::string depositId, std::string bookingId,
                                                                std::int64_t cents) {
    auto entry = gateway_.enterDeposit(depositId);
    if (!entry)
        co_return OnlineDepositsGateway::inProgress();
    db::AppDatabase& db = gateway_.database();
    if (const auto refused = gateway_.refusal(depositId, bookingId))
        co_return *refused;
    // An open intent means an earlier refund is not settled yet. A second one would blur which
    // request a cloud refund belongs to, so it waits until the first is resolved.
    if (DepositRefundIntents::read(db, bookingId))
        co_return HttpResponse::error(409, "deposit_refund_in_progress");
    const auto cloud = gateway_.cloud();
    if (!cloud)
        co_return OnlineDepositsGateway::notOnboarded();
    // Runs before the put, so a deposit of another booking is turned away without an intent to
    // take back.
    const std::optional<HttpResponse> mismatch = co_await bookingMismatch(depositId, bookingId, refundableStatuses());
    if (mismatch)
        co_return *mismatch;

    // One moment serves both the intent and the idempotency key.
    const QDateTime requested = gateway_.nowUtc();
    const auto prior = gateway_.rememberedRefund(depositId);
    // The rules go along as a callback because the wait above may have let other work change the
    // booking. Refund proofs are counted this time, which the check in refundBooking leaves out.
    const auto put = DepositRefundIntents::put(db, bookingId, cents, prior, depositId, requested, [this, &bookingId] {
        return gateway_.refusalCode("refund", bookingId, false, proofForBooking(bookingId));
    });
    if (put.refusal)
        co_return putRefusalReply(put);
    // Written before the call, so that if the program stops in the middle the intent already tells
    // that the cloud may have been asked.
    DepositRefundIntents::markAttempted(db, bookingId, gateway_.nowUtc());
    const std::string key = tabRefundKey(bookingId, depositId, cents, requested);
    // The local shared pointer keeps the client alive during the call, even if the gateway changes
    // to another one meanwhile.
    const std::shared_ptr<online_booking::BookingDepositsClient> client = gateway_.sharedClient();
    const DepositActionResult result = co_await client->refund(cloud->endpoint, cloud->storeId, cloud->token, depositId, cents, key);
    // The cloud refuses because the deposit is already in a refund state, so the refund it shows
    // is not taken as this request's.
    if (!result.deposit && result.failure == DepositFailure::wrongState && result.status && isRefundStatus(*result.status)) {
        HttpResponse reply = co_await foreignRefund(depositId, bookingId, *result.status, cents);
        co_return reply;
    }
    // In these four cases the cloud has turned the request down, so no refund is on its way. Other
    // failures leave that open, and the intent is kept for them.
    const bool definite = result.failure == DepositFailure::badRequest || result.failure == DepositFailure::notFound ||
                          result.failure == DepositFailure::unauthorized || result.failure == DepositFailure::wrongState;
    // Also dropped when the answer names another booking: the intent stands under the supplied
    // one, while afterAction writes to the booking the cloud names.
    if ((!result.deposit && definite) ||
        (result.deposit && result.deposit->bookingId && *result.deposit->bookingId != bookingId))
        DepositRefundIntents::cancel(db, bookingId);
    std::optional<std::int64_t> handedOn = put.totalCents;
    // The total from put is what gets booked unless the cloud's answer carries both a refundable
    // and a refunded amount; then its refunded amount takes over.
    if (result.deposit && result.deposit->refundableCents && result.deposit->refundCents)
        handedOn = result.deposit->refundCents;
    co_return afterAction(result, depositId, bookingId, std::nullopt, handedOn);
}

// The reply is wrong_state whatever happens in here; the work is to keep the local booking in line
// with a refund this request did not make.
QCoro::Task<HttpResponse> DepositTabRefundRoutes::foreignRefund(std::string depositId, std::string bookingId,
                                                                std::string status, std::int64_t cents) {
    db::AppDatabase& db = gateway_.database();
    // Read before markNotApplied and before the wait. An intent gone by now was settled by other
    // work during the cloud call, perhaps with this request's cents.
    const bool intentGone = !DepositRefundIntents::read(db, bookingId).has_value();
    std::vector<std::string> localStatuses;
    if (intentGone)
        for (const auto& row : db.select("SELECT deposit_status FROM appointments WHERE cloud_booking_id = ?", {bookingId}))
            if (const auto* s = std::get_if<std::string>(&row[0]))
                localStatuses.push_back(*s);
    DepositRefundIntents::markNotApplied(db, bookingId);
    std::optional<OnlineDeposit> found;
    if (const auto cloud = gateway_.cloud()) {
        OnlineDepositsGateway::FindOptions options;
        options.preferId = depositId;
        options.preferredOnly = true;
        const DepositLookup lookup = co_await gateway_.findDeposit(*cloud, bookingId, foreignRefundStatuses(), options);
        // A failed lookup is not reported to the caller; it just leaves the cloud amount unknown.
        found = lookup.deposit;
    }
    const std::optional<std::int64_t> cloudCents = found ? found->refundCents : std::nullopt;
    bool appliedLocally = false;
    for (const auto& s : localStatuses)
        appliedLocally = appliedLocally || isRefundStatus(s);
    // Both signs are needed: the intent is gone and an appointment already shows a refund. With
    // 500 asked and 300 refunded by the other request, 500 may stand in the books, so both amounts
    // are logged.
    if (intentGone && appliedLocally)
        reportForeignRefund(gateway_, depositId, bookingId, cents, cloudCents);
    // Without the cloud's amount nothing is written, since the booking would get a refund state
    // with no known sum.
    if (found && found->refundCents)
        gateway_.apply(bookingId, found->status, found->id, found->refundCents);
    co_return wrongState(status);
}

// Common end of refund and retry. It applies what the cloud said to the booking, then builds the
// reply. Retry passes no amount, a refund passes the total to book.
HttpResponse DepositTabRefundRoutes::afterAction(const DepositActionResult& result, const std::string& depositId,
                                                 const std::string& bookingId,
                                                 const std::optional<std::set<std::string>>& handled,
                                                 std::optional<std::int64_t> refundCents) {
    if (!result.deposit) {
        // An answer with neither a deposit nor a failure counts as a server failure.
        const DepositFailure failure = result.failure.value_or(DepositFailure::server);
        if (failure != DepositFailure::wrongState)
            return depositFailureResponse(failure, result.error);
        // The status is taken over only if memory ties the deposit to this booking; a deposit not
        // remembered compares unequal and changes nothing.
        if (result.status && gateway_.rememberedBooking(depositId) == bookingId)
            gateway_.apply(bookingId, *result.status, depositId);
        return wrongState(result.status);
    }
    const OnlineDeposit& deposit = *result.deposit;
    gateway_.remember({deposit});
    // With no booking in the answer there is nothing to write to: it is reported, and the caller
    // still gets 200 because the cloud did act.
    if (!deposit.bookingId) {
        gateway_.report("online_deposit_no_booking", "cloud answer has no bookingId",
                        ordered_json{{"depositId", deposit.id}, {"supplied", bookingId}, {"status", deposit.status}});
    } else {
        // On a mismatch the cloud's booking is the one updated, not the supplied one, and the
        // difference is reported.
        if (*deposit.bookingId != bookingId)
            gateway_.reportMismatch(deposit, bookingId);
        gateway_.apply(*deposit.bookingId, deposit.status, depositId, refundCents);
    }
    return HttpResponse::json(200, enricher_.enrichOneSafely(deposit, handled));
}

// If refused is set the caller has to return it and use nothing else. Otherwise the result carries
// the entry, so the caller must keep it until its work is done or the deposit is free again too
// early.
DepositTabRefundRoutes::FailedRefundStart DepositTabRefundRoutes::startFailedRefundAction(HttpRequest& q,
                                                                                      const std::string& action) {
    FailedRefundStart start;
    const auto body = readDepositBody(q);
    if (!body) {
        start.refused = HttpResponse::error(400, "invalid_body");
        return start;
    }
    const auto bookingId = bookingIdOf(*body);
    if (!bookingId) {
        start.refused = HttpResponse::error(400, "invalid_booking_id");
        return start;
    }
    start.bookingId = *bookingId;
    start.depositId = pathText(q, 0);
    start.entry = gateway_.enterDeposit(start.depositId);
    if (!start.entry) {
        start.refused = OnlineDepositsGateway::inProgress();
        return start;
    }
    // A deposit that is not remembered passes here; retry and markHandled each ask the cloud about
    // it afterwards.
    if (const auto remembered = gateway_.rememberedBooking(start.depositId); remembered && *remembered != start.bookingId) {
        start.refused = HttpResponse::error(409, "booking_mismatch");
        return start;
    }
    // Taken after entering the deposit; the same set decides the refusal and is later used by
    // retry for its reply.
    start.handled = gateway_.handledDepositIds();
    if (const auto code = gateway_.refusalCode(action, start.bookingId, start.handled.count(start.depositId) > 0,
                                               refundPending(start.bookingId)))
        start.refused = HttpResponse::error(409, *code);
    return start;
}

QCoro::Task<HttpResponse> DepositTabRefundRoutes::retry(HttpRequest& q) {
    FailedRefundStart start = startFailedRefundAction(q, "retry");
    if (start.refused)
        co_return *start.refused;
    const std::string depositId = start.depositId;
    const std::optional<std::string> bookingId = start.bookingId;
    const std::set<std::string> handled = start.handled;
    const auto cloud = gateway_.cloud();
    if (!cloud)
        co_return OnlineDepositsGateway::notOnboarded();
    // Limited to refund_failed, so an unremembered deposit in another state is refused here as a
    // mismatch.
    const std::optional<HttpResponse> mismatch = co_await bookingMismatch(depositId, *bookingId, retryStatuses());
    if (mismatch)
        co_return *mismatch;
    const std::shared_ptr<online_booking::BookingDepositsClient> client = gateway_.sharedClient();
    // No amount and no key are sent: the cloud repeats the refund it already knows.
    const DepositActionResult result = co_await client->retryRefund(cloud->endpoint, cloud->storeId, cloud->token, depositId);
    const std::optional<std::set<std::string>> handedOn = handled;
    co_return afterAction(result, depositId, *bookingId, handedOn, std::nullopt);
}

// Asks the cloud for the deposit but changes nothing there; the result is an audit entry here that
// the money was returned another way.
QCoro::Task<HttpResponse> DepositTabRefundRoutes::markHandled(HttpRequest& q, std::int64_t actor) {
    FailedRefundStart start = startFailedRefundAction(q, "markHandled");
    if (start.refused)
        co_return *start.refused;
    const std::string depositId = start.depositId;
    const std::optional<std::string> bookingId = start.bookingId;
    const auto cloud = gateway_.cloud();
    if (!cloud)
        co_return OnlineDepositsGateway::notOnboarded();
    OnlineDepositsGateway::FindOptions options;
    options.preferId = depositId;
    options.preferredOnly = true;
    const DepositLookup found = co_await gateway_.findDeposit(*cloud, *bookingId, markHandledStatuses(), options);
    if (found.failure)
        co_return *found.failure;
    if (!found.deposit)
        co_return HttpResponse::error(404, "deposit_not_found");
    const OnlineDeposit deposit = *found.deposit;
    // The lookup accepts more statuses than the action does, so the real check is this one.
    if (!cloudAcceptsDepositAction("markHandled", deposit.status))
        co_return wrongState(deposit.status);
    // Empty when the deposit was marked during the wait for the cloud, which the first check could
    // not see.
    const std::optional<std::set<std::string>> after = recordHandled(deposit, *bookingId, actor);
    if (!after)
        co_return HttpResponse::error(409, "handled_externally");
    const std::optional<std::set<std::string>> handedOn = after;
    co_return HttpResponse::json(200, enricher_.enrichOneSafely(deposit, handedOn));
}

std::optional<std::set<std::string>> DepositTabRefundRoutes::recordHandled(const OnlineDeposit& deposit,
                                                                          const std::string& bookingId, std::int64_t actor) {
    const DepositAuditEntity entity = gateway_.intentAuditEntity(bookingId);
    db::AppDatabase& db = gateway_.database();
    const std::string& depositId = deposit.id;
    std::set<std::string> after;
    // The handled ids are read again inside the transaction, so check and write belong together
    // and a second mark writes no second entry.
    const bool written = db.transaction([&] {
        after = gateway_.handledDepositIds();
        if (after.count(depositId))
            return false;
        const ordered_json before{{"depositId", depositId}, {"bookingId", bookingId}, {"cloudStatus", deposit.status}};
        // The later state starts as a copy of the earlier one, so the two audit sides differ just
        // in the amounts and the handled flag.
        ordered_json now = before;
        now["refundCents"] = deposit.refundCents ? ordered_json(*deposit.refundCents) : ordered_json(nullptr);
        now["capturedAmountCents"] =
            deposit.capturedAmountCents ? ordered_json(*deposit.capturedAmountCents) : ordered_json(nullptr);
        now["handledExternally"] = true;
        network::writeAuditLog(db, "deposit_refund_handled_externally", actor, now, before, entity.entityId,
                               entity.entityType, gateway_.nowUtc().toMSecsSinceEpoch(), gateway_.deviceId());
        return true;
    });
    if (!written)
        return std::nullopt;
    // Sent after the transaction, so a mark that was refused raises no report.
    gateway_.report("online_deposit_refund_handled_externally", "a failed deposit refund was marked as refunded on the terminal",
                    ordered_json{{"depositId", depositId},
                                 {"bookingId", bookingId},
                                 {"refundCents", deposit.refundCents ? ordered_json(*deposit.refundCents) : ordered_json(nullptr)},
                                 {"actorStaffId", actor},
                                 {"moneyRisk", true}});
    // The set was read before the entry was written and lacks this deposit; it is added by hand so
    // the reply shows it as handled.
    after.insert(depositId);
    return after;
}

// Covers both ways a refund can be open: an intent of the booking, or a refund under way for one
// of its appointments. Retry and markHandled pass the answer to the refusal rules.
bool DepositTabRefundRoutes::refundPending(const std::string& bookingId) {
    if (DepositRefundIntents::read(gateway_.database(), bookingId))
        return true;
    for (const std::int64_t id : gateway_.appointmentsOfBooking(bookingId))
        if (depositRefundUnderWay(gateway_.database(), id))
            return true;
    return false;
}

// Asks about proofs alone, because refundDeposit has already turned away a booking with an open
// intent.
bool DepositTabRefundRoutes::proofForBooking(const std::string& bookingId) {
    for (const std::int64_t id : gateway_.appointmentsOfBooking(bookingId))
        if (DepositRefundProofs::anyForAppointment(gateway_.database(), id))
            return true;
    return false;
}

// Tells the outcome as a state instead of throwing, so a failed refund need not break off the
// void. "refunded" needs a 200 reply; the other cases are "pending" or "failed", with a code where
// one is known.
QCoro::Task<DepositVoidRefund> DepositTabRefundRoutes::refundForVoid(std::string bookingId, std::int64_t cents) {
    DepositVoidRefund outcome;
    try {
        const HttpResponse reply = co_await refundBooking(bookingId, cents, capturedOnly());
        if (reply.status == 200) {
            outcome.state = "refunded";
            co_return outcome;
        }
        outcome.code = errorOf(reply);
    } catch (const std::exception& e) {
        reportVoidRefundFailed(gateway_, bookingId, cents, e);
        outcome.code = "server_error";
    }
    // What remains of the intent tells the two apart. A call with no clear answer leaves it,
    // giving "pending"; a bad request cancels it, giving "failed". An intent left by an earlier
    // refund also gives "pending".
    bool pending = false;
    try {
        pending = DepositRefundIntents::read(gateway_.database(), bookingId).has_value();
    } catch (const std::exception&) {
        // If even this read fails, the refund is called failed rather than claimed to be under
        // way.
        pending = false;
    }
    outcome.state = pending ? "pending" : "failed";
    co_return outcome;
}

} // namespace glimmerpad::deposits
