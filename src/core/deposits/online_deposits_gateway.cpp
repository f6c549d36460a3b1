/*
 * Claims deposit and ticket ids for one request at a time, searches the cloud's list for a
 * booking's deposit, and reads local rows to decide whether an action is refused. Deposits seen by
 * a lookup feed two in-memory maps, and the refusal check later compares bookings against them.
 * Cloud statuses reach the local rows through one applier, whose failures become logged events
 * instead of exceptions. The in-flight sets and the maps have no locks, so calls must stay on one
 * thread. A claim holds a raw pointer into a gateway's set, so it must be gone before the gateway
 * is destroyed.
 */
#include "core/deposits/online_deposits_gateway.h"

#include "core/appointments/appointment_read_model.h"
#include "core/deposits/deposit_action_rules.h"
#include "core/database/app_database.h"
#include "core/database/tables/tickets_table.h"
#include "core/models/json_view.h"
#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"
#include "core/online_booking/booking_intent_applier.h"
#include "core/online_booking/deposit_ledger.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace glimmerpad::deposits {

namespace {

using nlohmann::ordered_json;

// A NULL or a value of another type gives none instead of throwing, so callers can pass a column
// straight in.
std::optional<std::string> gatewayText(const db::SqlValue& v) {
    if (const auto* t = std::get_if<std::string>(&v))
        return *t;
    return std::nullopt;
}

// Integers only: a number stored as text is not converted and counts as absent, and so does the
// NULL that MIN(id) yields when no row matches.
std::optional<std::int64_t> gatewayInt(const db::SqlValue& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return *i;
    return std::nullopt;
}

// Folds three cases into none: the function was not set, it returned nothing, or it returned an
// empty text. Callers then need just one check.
std::optional<std::string> lookedUp(const std::function<std::optional<std::string>()>& source) {
    if (!source)
        return std::nullopt;
    auto value = source();
    if (value && value->empty())
        value.reset();
    return value;
}

// The start time is captured by value, so repeated calls measure from the same moment. The steady
// clock keeps the lookup budget unaffected when the system time is changed.
DepositStopwatch steadyStopwatch() {
    const auto started = std::chrono::steady_clock::now();
    return [started] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    };
}

} // namespace

bool isRefundStatus(const std::string& status) {
    return status == "refunding" || status == "refund_failed" || status == "refunded" || status == "refunded_externally";
}

bool isDepositStatus(const std::string& status) {
    static const std::set<std::string> all{"held",     "captured",      "capture_failed", "voided",
                                           "decision_pending", "refunding", "refund_failed", "refunded",
                                           "retained", "credited",      "refunded_externally"};
    return all.count(status) > 0;
}

HttpResponse depositJsonResponse(int status, const ordered_json& body) {
    return HttpResponse::json(status, body);
}

HttpResponse depositFailureResponse(DepositFailure failure, const std::optional<std::string>& cloudError) {
    switch (failure) {
    case DepositFailure::network:
        return depositJsonResponse(502, ordered_json{{"code", "offline"}});
    case DepositFailure::unauthorized:
        return depositJsonResponse(502, ordered_json{{"code", "unauthorized"}});
    case DepositFailure::badRequest:
        return depositJsonResponse(400, ordered_json{{"error", cloudError.value_or("bad_request")}});
    case DepositFailure::notFound:
        return depositJsonResponse(404, ordered_json{{"error", "deposit_not_found"}});
    case DepositFailure::wrongState:
        return depositJsonResponse(409, ordered_json{{"error", "wrong_state"}});
    // Leaves the switch for the shared reply below, which carries the cloud's error text, or JSON
    // null when there is none.
    case DepositFailure::server:
        break;
    }
    return depositJsonResponse(
        502, ordered_json{{"code", "failed"}, {"cloudError", cloudError ? ordered_json(*cloudError) : ordered_json(nullptr)}});
}

// A blank body and a malformed one must stay apart: the first gives an empty object, so the fields
// merely look missing, while the second gives none and lets the caller reject the request.
std::optional<ordered_json> readDepositBody(const HttpRequest& request) {
    if (models::isBlankJsonText(request.body))
        return ordered_json::object();
    const auto doc = models::JsonDocument::tryParse(request.body, 64);
    if (!doc || !doc->root().isObject())
        return std::nullopt;
    return doc->root().toJson();
}

std::optional<std::string> bookingIdOf(const ordered_json& body) {
    const auto it = body.find("bookingId");
    if (it == body.end() || !it->is_string() || it->get<std::string>().empty())
        return std::nullopt;
    return it->get<std::string>();
}

// The source's pointers are cleared because its destructor still runs. Otherwise the moved-from
// entry would erase the id while the new owner still relies on it.
OnlineDepositsGateway::Entry::Entry(Entry&& other) noexcept
    : deposits_(other.deposits_), tickets_(other.tickets_), depositId_(std::move(other.depositId_)),
      ticketId_(other.ticketId_) {
    other.deposits_ = nullptr;
    other.tickets_ = nullptr;
}

OnlineDepositsGateway::Entry& OnlineDepositsGateway::Entry::operator=(Entry&& other) noexcept {
    if (this != &other) {
        // The id already held has to be given up before the members are overwritten, or it would
        // stay in the set and block later requests for it. The self-assignment check keeps an
        // entry from releasing its own claim here.
        release();
        deposits_ = other.deposits_;
        tickets_ = other.tickets_;
        depositId_ = std::move(other.depositId_);
        ticketId_ = other.ticketId_;
        other.deposits_ = nullptr;
        other.tickets_ = nullptr;
    }
    return *this;
}

// Clearing the pointers afterwards makes a second call do nothing. An entry normally has one of
// the two pointers set, and a default or moved-from entry has neither.
void OnlineDepositsGateway::Entry::release() {
    if (deposits_)
        deposits_->erase(depositId_);
    if (tickets_)
        tickets_->erase(ticketId_);
    deposits_ = nullptr;
    tickets_ = nullptr;
}

OnlineDepositsGateway::Entry::~Entry() {
    release();
}

// The defaults are filled in before the clock is copied, since the applier's lambda keeps its own
// copy and would otherwise hold an empty function. The applier is given the time in UTC.
OnlineDepositsGateway::OnlineDepositsGateway(OnlineDepositsGatewayDeps deps) : deps_(std::move(deps)) {
    if (!deps_.startStopwatch)
        deps_.startStopwatch = steadyStopwatch;
    if (!deps_.clock)
        deps_.clock = network::systemClock();
    const network::Clock clock = deps_.clock;
    applier_ = std::make_unique<online_booking::BookingIntentApplier>(deps_.deviceId, deps_.logger, [clock] {
        return db::DateTime::fromQDateTime(
            QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(clock().time_since_epoch()).count(),
                                           QTimeZone::utc()));
    });
}

// Defined here because the header only forward-declares BookingIntentApplier, and the unique_ptr
// needs the complete type to delete it.
OnlineDepositsGateway::~OnlineDepositsGateway() = default;

QDateTime OnlineDepositsGateway::nowUtc() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deps_.clock().time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
}

std::optional<OnlineDepositsGateway::Entry> OnlineDepositsGateway::enterDeposit(const std::string& depositId) {
    // The insert is both test and claim: when the id is already in the set nothing changes and the
    // caller gets none, so the first holder's claim is untouched.
    if (!depositsInFlight_.insert(depositId).second)
        return std::nullopt;
    Entry entry;
    entry.deposits_ = &depositsInFlight_;
    entry.depositId_ = depositId;
    return std::optional<Entry>(std::move(entry));
}

std::optional<OnlineDepositsGateway::Entry> OnlineDepositsGateway::enterTicket(std::int64_t ticketId) {
    if (!ticketsInFlight_.insert(ticketId).second)
        return std::nullopt;
    Entry entry;
    entry.tickets_ = &ticketsInFlight_;
    entry.ticketId_ = ticketId;
    return std::optional<Entry>(std::move(entry));
}

HttpResponse OnlineDepositsGateway::inProgress() {
    return HttpResponse::error(409, "in_progress");
}

HttpResponse OnlineDepositsGateway::notOnboarded() {
    return HttpResponse::error(409, "not_onboarded");
}

// All three values or none, so a caller never works with a partial context. The token is not asked
// for until endpoint and store id are known.
std::optional<DepositCloud> OnlineDepositsGateway::cloud() const {
    const auto endpoint = lookedUp(deps_.endpoint);
    const auto storeId = lookedUp(deps_.storeId);
    if (!endpoint || !storeId)
        return std::nullopt;
    const auto token = lookedUp(deps_.deviceToken);
    if (!token)
        return std::nullopt;
    return DepositCloud{*endpoint, *storeId, *token};
}

QCoro::Task<DepositLookup> OnlineDepositsGateway::findDeposit(DepositCloud cloud, std::string bookingId,
                                                              std::vector<std::string> statuses) {
    FindOptions options;
    DepositLookup found = co_await findDeposit(std::move(cloud), std::move(bookingId), std::move(statuses), options);
    co_return found;
}

QCoro::Task<DepositLookup> OnlineDepositsGateway::findDeposit(DepositCloud cloud, std::string bookingId,
                                                              std::vector<std::string> statuses, FindOptions options) {
    // Started once, before both loops, so the budget covers the statuses together and not each
    // one. The parameters are taken by value so that they live in the coroutine across its
    // suspensions.
    const DepositStopwatch elapsed = deps_.startStopwatch();
    DepositLookup offline;
    offline.failure = depositFailureResponse(DepositFailure::network, std::nullopt);
    // This copy keeps the client alive while the coroutine is suspended in a call.
    const std::shared_ptr<online_booking::BookingDepositsClient> client = deps_.client;
    for (const std::string& status : statuses) {
        // The paging cursor starts afresh for each status, as it belongs to the list of that
        // status alone.
        std::optional<std::string> before;
        for (int page = 0; page < kLookupPages; ++page) {
            // Each call gets only what remains of the budget: after 12 s of the 20 s, the next
            // page may take 8000 ms. With nothing left the lookup answers offline, not "no
            // deposit", because the search was not finished.
            const auto left = kLookupBudget - elapsed();
            if (left <= std::chrono::milliseconds(0))
                co_return offline;
            online_booking::DepositListQuery query;
            query.status = status;
            query.bookingId = bookingId;
            query.limit = 100;
            query.before = before;
            query.timeLimit = left;
            const online_booking::DepositListResult result =
                co_await client->list(cloud.endpoint, cloud.storeId, cloud.token, query);
            // One failed page ends the whole lookup. Going on to the next status could report a
            // later match, or none, while an earlier status was not fully read.
            if (result.failure) {
                DepositLookup failed;
                failed.failure = depositFailureResponse(*result.failure, result.error);
                co_return failed;
            }
            // Done before the filters below, so deposits that are passed over are remembered too
            // and can serve later booking checks.
            remember(result.items);
            for (const OnlineDeposit& deposit : result.items) {
                // The booking is compared again here, although the query already names it. A
                // deposit without a booking also differs and is skipped.
                if (deposit.bookingId != bookingId)
                    continue;
                // With both options set, another deposit of the same booking does not end the
                // search, which goes on to later items, pages and statuses.
                if (options.preferId && options.preferredOnly && deposit.id != *options.preferId)
                    continue;
                DepositLookup hit;
                hit.deposit = deposit;
                co_return hit;
            }
            if (!result.nextBefore)
                break;
            before = result.nextBefore;
        }
    }
    // Neither field is set: the search ended without a failure but found no match. Callers must
    // check the failure first, since an empty deposit alone does not tell the two cases apart.
    DepositLookup nothing;
    co_return nothing;
}

// A missing booking or a refund that is absent or zero leaves the older entry in place. If a
// deposit was seen with 2500 refunded and is later listed without an amount, 2500 stays. A new
// value replaces the old one.
void OnlineDepositsGateway::remember(const std::vector<OnlineDeposit>& deposits) {
    for (const OnlineDeposit& d : deposits) {
        if (d.bookingId)
            bookingOfDeposit_[d.id] = *d.bookingId;
        if (d.refundCents && *d.refundCents > 0)
            refundOfDeposit_[d.id] = *d.refundCents;
    }
}

std::optional<std::string> OnlineDepositsGateway::rememberedBooking(const std::string& depositId) const {
    const auto it = bookingOfDeposit_.find(depositId);
    return it == bookingOfDeposit_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

std::optional<std::int64_t> OnlineDepositsGateway::rememberedRefund(const std::string& depositId) const {
    const auto it = refundOfDeposit_.find(depositId);
    return it == refundOfDeposit_.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
}

void OnlineDepositsGateway::apply(const std::string& bookingId, const std::string& status, const std::string& depositId,
                                  std::optional<std::int64_t> refundCents) {
    // Statuses outside the known list are dropped here without a report, as is "decision_pending",
    // so the applier only meets the ten others.
    if (!isDepositStatus(status) || status == "decision_pending")
        return;
    try {
        applier_->applyDepositStatus(database(), bookingId, status, refundCents);
    } catch (...) {
        report("online_deposit_apply_failed", obs::failureText(std::current_exception()),
               ordered_json{{"bookingId", bookingId}, {"depositId", depositId}, {"status", status}},
               std::current_exception());
    }
}

std::vector<std::int64_t> OnlineDepositsGateway::appointmentsOfBooking(const std::string& bookingId) {
    std::vector<std::int64_t> out;
    for (const auto& row : database().select("SELECT id FROM appointments WHERE cloud_booking_id = ? ORDER BY id", {bookingId}))
        if (const auto id = gatewayInt(row[0]))
            out.push_back(*id);
    return out;
}

// One match among the booking's appointments is enough to count the whole booking as credited.
bool OnlineDepositsGateway::creditedAtCheckout(const std::string& bookingId) {
    return !network::appointmentsEverCreditedAtCheckout(database(), appointmentsOfBooking(bookingId)).empty();
}

bool OnlineDepositsGateway::returnedByBill(const std::string& bookingId) {
    return !appointmentsReturnedByBill(database(), appointmentsOfBooking(bookingId)).empty();
}

// Collects the local facts and leaves the decision to depositActionRefusal. Whether the deposit
// was handled or a refund is pending is not looked up here; the caller has to pass it, and both
// default to false.
std::optional<std::string> OnlineDepositsGateway::refusalCode(const std::string& action, const std::string& bookingId,
                                                              bool handled, bool refundPending) {
    DepositActionFacts facts;
    facts.creditedAtCheckout = creditedAtCheckout(bookingId);
    // The bill is consulted only for a booking that was credited at checkout; otherwise this fact
    // stays false without a query.
    facts.returnedByBill = facts.creditedAtCheckout && returnedByBill(bookingId);
    facts.surplusBooked = !online_booking::bookingsWithDepositSurplus(database(), {bookingId}).empty();
    facts.handled = handled;
    facts.refundPending = refundPending;
    return depositActionRefusal(action, facts);
}

std::optional<HttpResponse> OnlineDepositsGateway::refusal(const std::string& depositId, const std::string& bookingId) {
    // Compared first because the facts below are read for the supplied booking and would describe
    // the wrong one on a mismatch. A deposit not yet remembered passes this step, so no refusal
    // here does not prove that the two belong together.
    if (const auto remembered = rememberedBooking(depositId); remembered && *remembered != bookingId)
        return HttpResponse::error(409, "booking_mismatch");
    if (const auto code = refusalCode("refund", bookingId))
        return HttpResponse::error(409, *code);
    return std::nullopt;
}

// The audit log is the record of these paybacks, so the action name and the "depositId" key must
// match what is written there. Rows without readable JSON or a text id are skipped, and repeated
// ids collapse in the set.
std::set<std::string> OnlineDepositsGateway::handledDepositIds() {
    std::set<std::string> out;
    for (const auto& row :
         database().select("SELECT after_json FROM audit_log WHERE action = 'deposit_refund_handled_externally'")) {
        const auto text = gatewayText(row[0]);
        if (!text)
            continue;
        const auto doc = models::JsonDocument::tryParse(*text);
        if (!doc || !doc->root().isObject())
            continue;
        if (const auto id = doc->root().find("depositId"); id && id->isText())
            out.insert(std::string(id->asText()));
    }
    return out;
}

// Prefers the booking's lowest appointment id, then its lowest request id: appointments 12 and 15
// give 12 with "appointment". MIN returns NULL when nothing matches, which is why the value is
// tested as well as the row. With neither, the entity id is 0.
DepositAuditEntity OnlineDepositsGateway::intentAuditEntity(const std::string& bookingId) {
    if (const auto id = database().selectValue("SELECT MIN(id) FROM appointments WHERE cloud_booking_id = ?", {bookingId}))
        if (const auto found = gatewayInt(*id))
            return {*found, "appointment"};
    if (const auto id = database().selectValue("SELECT MIN(id) FROM booking_requests WHERE cloud_booking_id = ?", {bookingId}))
        if (const auto found = gatewayInt(*id))
            return {*found, "bookingRequest"};
    return {0, "bookingRequest"};
}

// A ticket without an appointment, a missing appointment row and an empty booking id all give
// none, so the caller sees a single "no online booking" case.
std::optional<std::string> OnlineDepositsGateway::bookingIdOfTicket(const db::Ticket& ticket) {
    if (!ticket.appointmentId)
        return std::nullopt;
    const auto value = database().selectValue("SELECT cloud_booking_id FROM appointments WHERE id = ?", {*ticket.appointmentId});
    const auto booking = value ? gatewayText(*value) : std::nullopt;
    if (!booking || booking->empty())
        return std::nullopt;
    return booking;
}

std::optional<HttpResponse> OnlineDepositsGateway::adoptIfRefunded(const DepositRefundProof& proof,
                                                                   const OnlineDeposit& deposit) {
    // None means the deposit does not settle this proof, and nothing has been changed. A proof
    // over 2500 cents is not closed by a refund of 2000, nor by a deposit without a refund amount.
    if (!deposit.refundCents || *deposit.refundCents != proof.amountCents)
        return std::nullopt;
    std::optional<DepositRefundProof> done;
    try {
        // The proof is closed before the booking's rows are written. If it changed in the
        // meantime, the reply is 409 and the status is not applied; other exceptions pass to the
        // caller.
        done = DepositRefundProofs::markDone(database(), proof, deposit.status, deposit.id);
    } catch (const DepositProofChanged& e) {
        report("online_deposit_ticket_refund_proof_failed", e.what(),
               ordered_json{{"ticketId", proof.ticketId},
                            {"depositId", deposit.id},
                            {"amountCents", proof.amountCents},
                            {"moneyRisk", true}},
               std::current_exception());
        return HttpResponse::error(409, "deposit_refund_result_unknown");
    }
    apply(proof.bookingId, deposit.status, deposit.id, proof.amountCents);
    return depositJsonResponse(200, ordered_json{{"proof", done->toPublicJson()}, {"reused", true}, {"recovered", true}});
}

std::optional<HttpResponse> OnlineDepositsGateway::tooRecent(const DepositRefundProof& proof) const {
    return tooRecentAt(proof.createdAt);
}

std::optional<HttpResponse> OnlineDepositsGateway::tooRecentAt(const std::optional<QDateTime>& at) const {
    // A missing time counts as age 0, so it gets the full wait. None is returned, and the caller
    // may go on, once 180000 ms have passed.
    const std::int64_t ageMs = at ? at->msecsTo(nowUtc()) : 0;
    constexpr std::int64_t kSettleMs = 180000;
    if (ageMs >= kSettleMs)
        return std::nullopt;
    const std::int64_t remainingMs = kSettleMs - ageMs;
    // Rounds up so that a client waiting this long does not come back too early: at an age of
    // 60500 ms, 119500 ms remain and the answer is 120 s. The upper bound matters for a time in
    // the future, whose negative age would give more than 180.
    const std::int64_t seconds = std::clamp<std::int64_t>((remainingMs + 999) / 1000, 0, 180);
    return depositJsonResponse(409, ordered_json{{"error", "deposit_proof_too_recent"}, {"retryAfterSeconds", seconds}});
}

void OnlineDepositsGateway::report(const std::string& reason, const std::string& error, const ordered_json& extra,
                                   std::exception_ptr failure) {
    if (!deps_.logger)
        return;
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::error;
    draft.message = reason + ": " + error;
    draft.context = ordered_json{{"reason", reason}};
    // Copied after "reason", so an extra field of that name would replace it.
    for (const auto& [key, value] : extra.items())
        draft.context[key] = value;
    draft.error = std::move(failure);
    deps_.logger->reportError(std::move(draft));
}

void OnlineDepositsGateway::reportMismatch(const OnlineDeposit& deposit, const std::string& supplied) {
    // Stays null when the deposit has no booking or the local check throws, which keeps "unknown"
    // apart from false. The check is caught so that a database error does not prevent the mismatch
    // from being reported.
    ordered_json credited = nullptr;
    if (deposit.bookingId) {
        try {
            credited = creditedAtCheckout(*deposit.bookingId);
        } catch (const std::exception&) {
            credited = nullptr;
        }
    }
    report("online_deposit_booking_mismatch", "deposit acted on for another booking than the one supplied",
           ordered_json{{"depositId", deposit.id},
                        {"supplied", supplied},
                        {"cloud", deposit.bookingId ? ordered_json(*deposit.bookingId) : ordered_json(nullptr)},
                        {"creditedAtCheckout", credited},
                        {"status", deposit.status}});
}

} // namespace glimmerpad::deposits
