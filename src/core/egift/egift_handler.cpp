/*
 * Turns HTTP requests about e-gift cards into calls to the cloud client and the ledger service,
 * and turns their results or failures into JSON replies. Each route checks the action token before
 * it reads the body or a row, and ends in a catch-all that hands the failure to egiftFailureReply.
 * A payment takes two requests: lookup caches the card and answers with a lookup id, then create
 * trades that id for a pending row and sends it. The later routes address that row, or a return
 * made from it, by the id in the path. Only the lookup cache lives in memory, so a lookup id does
 * not survive a restart, while deductions do.
 */
#include "core/egift/egift_handler.h"

#include "core/database/app_database.h"
#include "core/network/http/async_route.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/idempotency_guard.h"
#include "core/network/server/request_values.h"
#include "core/reversals/card_reversal_holds.h"

#include <QDebug>
#include <QUuid>

#include <charconv>
#include <cmath>
#include <typeinfo>

namespace glimmerpad::egift {

using network::HttpError;
using network::HttpRequest;
using network::HttpResponse;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Accepts a whole decimal number and nothing else: "42" and "-5" pass, while "", " 42", "+42",
// "42x" and a value too large for 64 bits all give none. The ptr check is what refuses "42x",
// because from_chars by itself stops at the x and reports success.
std::optional<std::int64_t> integerOf(const std::string& text) {
    std::int64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// The device id found in the request's context wins over the x-device-id header, which the sender
// can set freely. The header counts only when the context has none or an empty one.
std::string requestingDevice(const HttpRequest& request) {
    if (const auto* device = request.contextValue<std::string>("lanDeviceId"); device && !device->empty())
        return *device;
    return request.header("x-device-id");
}

// The body as an object; an empty body is an empty object.
json bodyObject(const HttpRequest& request) {
    // A body of nothing but blanks counts as empty too, so a route then misses its fields and
    // answers with its own error code and not with a parse error.
    if (request.body.find_first_not_of(" \t\r\n") == std::string::npos)
        return json::object();
    // The shared reader refuses what is no object and what nests deeper than a request may.
    return network::JsonBody::parseObject(request.body, "invalid_body", "invalid_body").json();
}

// Any code not listed here, "unavailable" included, answers 502. The code itself still goes out in
// the reply, so the status only groups the causes.
int lookupStatusOf(const std::string& code) {
    if (code == "card_not_found")
        return 422;
    if (code == "not_enabled")
        return 403;
    if (code == "rate_limited")
        return 429;
    if (code == "offline" || code == "not_onboarded")
        return 503;
    return 502;
}

HttpResponse jsonReply(const ordered_json& body) { return HttpResponse::json(200, body); }

// The caller passes the error code because the same check serves deduction ids and return ids.
// Only the form is checked; whether a row has that id shows later.
std::int64_t pathId(const HttpRequest& request, const char* code) {
    const auto id = request.params.empty() ? std::nullopt : integerOf(request.params[0]);
    if (!id)
        throw HttpError(400, code);
    return *id;
}

// The cents of a dollar amount as the checkout reads it: rounded half away from zero.
std::optional<std::int64_t> centsOfLeg(const json& payment) {
    const auto amount = payment.find("amount");
    if (amount == payment.end() || !amount->is_number())
        return std::nullopt;
    // The money reader's refusal becomes none, which never equals a requested amount, so
    // planCreate answers egift_amount_mismatch for it.
    try {
        network::JsonBody leg{json(payment)};
        return leg.money("amount").cents();
    } catch (const HttpError&) {
        return std::nullopt;
    }
}

} // namespace

// ---- the lookup cache ----

void EgiftLookupCache::dropExpired() {
    const auto now = clock_();
    // An entry is gone at the very instant of its expiry: stored at 12:00:00, it still answers at
    // 12:09:59 and no longer at 12:10:00.
    std::erase_if(entries_, [now](const auto& e) { return !(e.second.expiry > now); });
}

// Hands out a copy, so the caller's card data outlives a later remove or eviction. Reading does
// not extend the lifetime.
std::optional<EgiftLookup> EgiftLookupCache::get(const std::string& lookupId) {
    dropExpired();
    for (const auto& [id, entry] : entries_)
        if (id == lookupId)
            return entry;
    return std::nullopt;
}

std::string EgiftLookupCache::put(const EgiftBalance& balance, const std::string& cardNumber) {
    dropExpired();
    // New entries go to the back, so the front is the oldest and, with one lifetime for all,
    // normally the next to expire. With 256 live entries the 257th put pushes out the first, whose
    // lookup id then answers lookup_expired.
    while (entries_.size() >= kCapacity)
        entries_.erase(entries_.begin());
    // A random id, so it says nothing about the card and cannot be worked out from another
    // lookup's id.
    const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    entries_.emplace_back(id, EgiftLookup{cardNumber, balance.maskedCardReference, balance.availableMinor,
                                          balance.cardStatus, clock_() + kLifetime});
    return id;
}

void EgiftLookupCache::remove(const std::string& lookupId) {
    std::erase_if(entries_, [&](const auto& e) { return e.first == lookupId; });
}

// ---- replies ----

ordered_json egiftDeductionJson(const db::EgiftDeduction& d) {
    // Absent values are written as JSON null and not left out, so a reader finds the same keys in
    // each reply.
    return {{"deductionId", d.id},
            {"ticketId", d.ticketId},
            {"status", d.status},
            {"amountCents", d.amountCents},
            {"maskedRef", d.maskedCardRef},
            {"cardStarted", d.cardStarted},
            {"errorCode", d.errorCode ? ordered_json(*d.errorCode) : ordered_json()},
            {"balanceAfterCents", d.balanceAfterCents ? ordered_json(*d.balanceAfterCents) : ordered_json()}};
}

// Rethrows the failure to sort it by type, so it needs a non-null pointer, as
// std::current_exception gives inside a catch. The order of the clauses matters:
// EgiftLedgerException is a std::runtime_error and would lose its own replies if std::exception
// came first.
HttpResponse egiftFailureReply(const HttpRequest& request, std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError& e) {
        return e.toResponse();
    } catch (const network::PermissionDeniedException& e) {
        return e.toResponse();
    } catch (const network::CardReversalInProgressException& e) {
        return e.toResponse();
    } catch (const EgiftLockException& e) {
        // A lock without a known ticket answers -1, so the key is present either way; deductionId
        // appears only when it is known.
        ordered_json body{{"error", "egift_lock"}, {"ticketId", e.ticketId().value_or(-1)}};
        if (e.deductionId())
            body["deductionId"] = *e.deductionId();
        return HttpResponse::json(409, body);
    } catch (const EgiftLedgerException& e) {
        // The ids in the exception tell which row was not found. readEgiftReturn sets only the
        // return id and gets return_not_found; readEgiftDeduction sets only the deduction id and
        // gets deduction_not_found.
        if (e.kind() == "not_found")
            return HttpResponse::error(404, e.returnId() && !e.deductionId() ? "return_not_found" : "deduction_not_found");
        if (e.kind() == "no_open_session")
            return HttpResponse::error(409, "no_open_session");
        if (e.kind() == "invalid_state")
            return HttpResponse::error(409, "egift_invalid_state");
        if (e.kind() == "invalid_input")
            return HttpResponse::error(400, "invalid_body");
        // Kinds without a reply of their own, such as write_failed, end as a server error. The
        // cast is needed because serverError takes a mutable request; the routes here all hold a
        // non-const one, so writing through it is allowed.
        auto& mutableRequest = const_cast<HttpRequest&>(request);
        return network::serverError(mutableRequest, e.what());
    } catch (const std::exception& e) {
        auto& mutableRequest = const_cast<HttpRequest&>(request);
        // Passes on the type name and not e.what(), so text inside a foreign exception stays out
        // of the message.
        return network::serverError(mutableRequest,
                                    std::string("e-gift request failed (") + typeid(e).name() + ")");
    } catch (...) {
        auto& mutableRequest = const_cast<HttpRequest&>(request);
        return network::serverError(mutableRequest, "e-gift request failed (unknown)");
    }
}

// ---- the handler ----

EgiftHandler::EgiftHandler(EgiftHandlerDeps deps)
    : deps_(std::move(deps)), db_(*deps_.database),
      cache_(deps_.cache ? deps_.cache : std::make_shared<EgiftLookupCache>(deps_.clock)) {}

// Proves only that the token is known and says whose it is; it grants no permission. Routes that
// need more call requirePermission as well, and some call this just for its 401.
std::int64_t EgiftHandler::tokenStaff(const HttpRequest& request) {
    const std::string token = request.header("X-Action-Token");
    if (token.empty())
        throw network::PermissionDeniedException(401, "missing_action_token", std::nullopt);
    const auto record = deps_.tokens->lookup(token);
    if (!record)
        throw network::PermissionDeniedException(401, "invalid_action_token", std::nullopt);
    return record->staffId;
}

// Reads the row anew on each call, which is why retry and release call it again after the ledger
// has changed something.
db::EgiftDeduction EgiftHandler::deductionOfPath(const HttpRequest& request) {
    const std::int64_t id = pathId(request, "invalid_deduction_id");
    auto row = db_.egiftDeductions().selectOne(db::Where("id = ?", {id}));
    if (!row)
        throw HttpError(404, "deduction_not_found");
    return std::move(*row);
}

// The lambdas keep this, so the handler must outlive the router's use of them. The three routes
// that await the cloud or the ledger are mounted with postAsync; the others answer in one go.
void EgiftHandler::mount(network::Router& r) {
    network::postAsync(r, "/api/egift/lookup", [this](HttpRequest& q) { return lookup(q); });
    network::postAsync(r, "/api/egift/deductions", [this](HttpRequest& q) { return create(q); });
    r.get("/api/egift/deductions", [this](HttpRequest& q) { return open(q); });
    network::postAsync(r, "/api/egift/deductions/<id>/retry", [this](HttpRequest& q) { return retry(q); });
    r.post("/api/egift/deductions/<id>/card-started", [this](HttpRequest& q) { return cardStarted(q); });
    r.post("/api/egift/deductions/<id>/release", [this](HttpRequest& q) { return release(q); });
    r.post("/api/egift/returns/<id>/resolve-cash", [this](HttpRequest& q) { return resolveCash(q); });
}

QCoro::Task<HttpResponse> EgiftHandler::lookup(HttpRequest& request) {
    // Filled on both branches and in the catch, so the dereference at the end has a value. The
    // request is held by reference across the await and must live until the task ends.
    std::optional<HttpResponse> reply;
    try {
        tokenStaff(request);
        const json body = bodyObject(request);
        std::string typed;
        if (auto it = body.find("cardNumber"); it != body.end() && it->is_string())
            typed = it->get<std::string>();
        // Blanks and hyphens are dropped, so "1234-5678 90" is asked as "1234567890", and the
        // limit of 256 counts what is left. A cardNumber that is absent or no string leaves this
        // empty and is refused the same way. The cast matters because isspace is undefined for
        // negative char values.
        std::string number;
        for (const char c : typed)
            if (!std::isspace(static_cast<unsigned char>(c)) && c != '-')
                number.push_back(c);
        if (number.empty() || number.size() > 256)
            throw HttpError(400, "invalid_card_number");
        const EgiftBalanceResult found = co_await deps_.cloud->balance(number);
        if (!found.card) {
            const std::string code = found.errorCode.value_or("unavailable");
            reply = HttpResponse::error(lookupStatusOf(code), code);
        } else {
            // A card that is not active is cached and answered as well, so the client can show its
            // status; planCreate is what refuses to charge it.
            const std::string lookupId = cache_->put(*found.card, number);
            reply = jsonReply(ordered_json{{"lookupId", lookupId},
                                           {"maskedRef", found.card->maskedCardReference},
                                           {"availableCents", found.card->availableMinor},
                                           {"cardStatus", found.card->cardStatus}});
        }
    } catch (...) {
        reply = egiftFailureReply(request, std::current_exception());
    }
    co_return std::move(*reply);
}

// Makes all the checks that need no transaction and writes nothing, so a refusal here leaves the
// lookup usable for another try. The onboarded flag comes in from outside because this is a plain
// function and cannot await the cloud.
EgiftHandler::CreatePlan EgiftHandler::planCreate(const HttpRequest& request, bool onboarded) {
    CreatePlan plan;
    plan.staffId = tokenStaff(request);
    const json body = bodyObject(request);
    const auto ticket = body.find("ticketId");
    const auto lookupId = body.find("lookupId");
    const auto amount = body.find("amountCents");
    const auto checkout = body.find("checkout");
    // Whole numbers only: 12.0 is a floating value in JSON and is refused, even for an amount
    // without a fraction.
    if (ticket == body.end() || !ticket->is_number_integer() || lookupId == body.end() || !lookupId->is_string() ||
        amount == body.end() || !amount->is_number_integer() || checkout == body.end() || !checkout->is_object())
        throw HttpError(400, "invalid_body");
    plan.ticketId = ticket->get<std::int64_t>();
    plan.lookupId = lookupId->get<std::string>();
    plan.amountCents = amount->get<std::int64_t>();
    plan.checkout = *checkout;
    if (plan.amountCents < 1)
        throw HttpError(400, "invalid_amount");
    // The pointers point into body, which stays unchanged until this function returns. A payment
    // whose method is missing or not a string compares unequal and is skipped without throwing.
    std::vector<const json*> legs;
    if (auto payments = checkout->find("payments"); payments != checkout->end() && payments->is_array())
        for (const auto& p : *payments)
            if (p.is_object() && p.value("method", json()) == "egift_card")
                legs.push_back(&p);
    // Other payment methods may stand beside the e-gift leg, but a checkout with none or with two
    // of them is refused, because one create makes one deduction.
    if (legs.size() != 1)
        throw HttpError(400, "invalid_checkout");
    // The leg carries dollars and the request cents: a leg of 12.5 reads as 1250 and passes only
    // with amountCents 1250.
    if (centsOfLeg(*legs.front()) != plan.amountCents)
        throw HttpError(400, "egift_amount_mismatch");
    if (!onboarded)
        throw HttpError(503, "not_onboarded");
    const auto found = cache_->get(plan.lookupId);
    // An id that is unknown, too old, pushed out by newer lookups or already used for a deduction
    // gives the same answer, and a new lookup is the way on.
    if (!found)
        throw HttpError(409, "lookup_expired");
    if (found->cardStatus != "active")
        throw HttpError(409, "card_not_active", {{"cardStatus", found->cardStatus}});
    // Compares with the balance seen at the lookup, which can be up to 600 s old. Taking the whole
    // balance is allowed: 2500 from 2500 passes.
    if (found->availableCents < plan.amountCents)
        throw HttpError(409, "insufficient_balance");
    plan.lookup = *found;
    return plan;
}

std::optional<HttpResponse> EgiftHandler::createRow(const HttpRequest& request, const CreatePlan& plan,
                                                    std::int64_t& deductionId) {
    // The hold check, the preflight and the insert share one transaction, so the ticket cannot
    // change between being checked and getting its row. The hold refuses by throwing, the
    // preflight by returning its reply; in both cases createPending has not run and deductionId
    // keeps its old value.
    return db_.transaction([&]() -> std::optional<HttpResponse> {
        if (deps_.requireNoCardReversalHold)
            deps_.requireNoCardReversalHold(db_, plan.ticketId);
        if (deps_.checkoutPreflight) {
            if (auto refused = deps_.checkoutPreflight(request, plan.ticketId, plan.checkout))
                return refused;
        }
        const db::EgiftDeduction row = deps_.service->createPending(
            plan.amountCents, plan.lookup.cardNumber, plan.lookup.maskedRef, plan.staffId, plan.ticketId);
        deductionId = row.id;
        return std::nullopt;
    });
}

QCoro::Task<HttpResponse> EgiftHandler::create(HttpRequest& request) {
    std::optional<HttpResponse> reply;
    try {
        const bool onboarded = co_await deps_.cloud->isOnboarded();
        const CreatePlan plan = planCreate(request, onboarded);
        std::int64_t deductionId = 0;
        // The row is committed before anything goes to the cloud. If the reply gets lost or the
        // program stops during the send, a record remains from which the deduction can be asked
        // again.
        std::optional<HttpResponse> refused = createRow(request, plan, deductionId);
        if (refused) {
            reply = std::move(*refused);
        } else {
            // The lookup is used up only once a row exists, and before the next await. Nothing
            // suspends between planCreate's read and this line, so a repeated request finds no
            // lookup and cannot start a second deduction from it.
            cache_->remove(plan.lookupId);
            const db::EgiftDeduction sent = co_await deps_.service->send(deductionId);
            // Answers 200 with whatever status the row has after the send, so the client must read
            // status and errorCode to learn the outcome.
            reply = jsonReply(egiftDeductionJson(sent));
        }
    } catch (...) {
        reply = egiftFailureReply(request, std::current_exception());
    }
    co_return std::move(*reply);
}

HttpResponse EgiftHandler::open(HttpRequest& request) {
    try {
        tokenStaff(request);
        // A missing ticketId becomes an empty text, which integerOf refuses, so it gets the same
        // 400 as a malformed one.
        const auto ticket = integerOf(network::queryValue(request, "ticketId").value_or(""));
        if (!ticket)
            throw HttpError(400, "invalid_ticket_id");
        const auto row = deps_.service->openFor(*ticket);
        // A ticket without an open deduction is no error: the reply is 200 with a JSON null.
        return jsonReply(row ? egiftDeductionJson(*row) : ordered_json());
    } catch (...) {
        return egiftFailureReply(request, std::current_exception());
    }
}

QCoro::Task<HttpResponse> EgiftHandler::retry(HttpRequest& request) {
    std::optional<HttpResponse> reply;
    try {
        tokenStaff(request);
        const db::EgiftDeduction row = deductionOfPath(request);
        // The row read before is a snapshot, so it is read again afterwards to answer with the new
        // state. The first read also turns an unknown id into a 404 before the ledger is asked.
        co_await deps_.service->retryNow(row.id);
        const db::EgiftDeduction after = deductionOfPath(request);
        reply = jsonReply(egiftDeductionJson(after));
    } catch (...) {
        reply = egiftFailureReply(request, std::current_exception());
    }
    co_return std::move(*reply);
}

HttpResponse EgiftHandler::cardStarted(HttpRequest& request) {
    try {
        const std::int64_t staff = tokenStaff(request);
        const std::int64_t id = pathId(request, "invalid_deduction_id");
        const json body = bodyObject(request);
        const auto started = body.find("started");
        // Only a real boolean counts; 1 or "true" is refused. Both values are passed on, so the
        // mark can be taken back through the same route.
        if (started == body.end() || !started->is_boolean())
            throw HttpError(400, "invalid_body");
        deps_.service->setCardStarted(id, started->get<bool>(), staff, requestingDevice(request));
        return jsonReply(egiftDeductionJson(deductionOfPath(request)));
    } catch (...) {
        return egiftFailureReply(request, std::current_exception());
    }
}

HttpResponse EgiftHandler::release(HttpRequest& request) {
    try {
        const std::int64_t tokenActor = tokenStaff(request);
        // Called only for its 400, so a malformed id is refused before a transaction opens;
        // deductionOfPath reads the id again inside.
        pathId(request, "invalid_deduction_id");
        const std::string device = requestingDevice(request);
        const db::EgiftDeduction after = db_.transaction([&] {
            const db::EgiftDeduction before = deductionOfPath(request);
            const bool open = before.status == "pending" || before.status == "succeeded";
            // An open deduction needs the refund permission when the card payment of the rest has
            // started or the row was not created here. A pending row with cardStarted false and
            // createdHere true is released on the token alone; the same row with createdHere false
            // needs the permission and leaves an audit entry.
            const bool manual = open && (before.cardStarted || !before.createdHere);
            std::int64_t actor = tokenActor;
            if (manual)
                actor = network::requirePermission(request, Permission::refundOrder, *deps_.tokens);
            deps_.service->requestRelease(before.id);
            db::EgiftDeduction now = deductionOfPath(request);
            // Written in the same transaction as the release, so neither stays without the other.
            // It records the staff id that requirePermission returned, with the status now beside
            // the values from before.
            if (manual)
                network::writeAuditLog(db_, "egift_release_manual", actor, ordered_json{{"status", now.status}},
                                       ordered_json{{"deductionId", before.id},
                                                    {"status", before.status},
                                                    {"cardStarted", before.cardStarted},
                                                    {"createdHere", before.createdHere},
                                                    {"amountCents", before.amountCents},
                                                    {"maskedRef", before.maskedCardRef}},
                                       before.ticketId, "ticket", std::nullopt, device);
            return now;
        });
        // Runs after the commit, so the retry finds the released row. Its result is not awaited:
        // the reply shows the row as the transaction left it, and the client asks again for later
        // progress.
        deps_.service->retryNowSoon(after.id);
        return jsonReply(egiftDeductionJson(after));
    } catch (...) {
        return egiftFailureReply(request, std::current_exception());
    }
}

HttpResponse EgiftHandler::resolveCash(HttpRequest& request) {
    try {
        tokenStaff(request);
        const std::int64_t id = pathId(request, "invalid_return_id");
        const json body = bodyObject(request);
        std::optional<std::string> note;
        // An absent note and a null one both mean no note; any other value that is not a string is
        // refused.
        if (auto it = body.find("note"); it != body.end() && !it->is_null()) {
            if (!it->is_string())
                throw HttpError(400, "invalid_body");
            note = it->get<std::string>();
        }
        // The staff id returned here, and not the token check above, is what the pay-out is booked
        // under.
        const std::int64_t actor = network::requirePermission(request, Permission::refundOrder, *deps_.tokens);
        // The id is that of a return, not of a deduction. Without an open business session the
        // ledger's no_open_session becomes a 409.
        const EgiftCashResolution done = deps_.service->resolveWithCash(id, requestingDevice(request), note, actor, deps_.session);
        return jsonReply(ordered_json{{"returnId", done.returnId},
                                      {"ticketId", done.ticketId},
                                      {"deductionId", done.deductionId},
                                      {"status", "resolved"},
                                      {"amountCents", done.amountCents},
                                      {"cashMovementId", done.cashMovementId},
                                      {"sessionId", done.sessionId}});
    } catch (...) {
        return egiftFailureReply(request, std::current_exception());
    }
}

} // namespace glimmerpad::egift
