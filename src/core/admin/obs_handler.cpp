/*
 * Takes events and log files from the other devices and tells each device which logs are wanted
 * from it. Each request is first tied to the device id in its context, and one without an id gets
 * 401 before its body is looked at. Events go through a filter into the intake queue, and the poke
 * callback follows. The log side is a cycle: a device polls for its pending requests, which also
 * drives the pruning, then uploads a file under one of those command ids. An upload is checked for
 * owner, state and size before its bytes reach the store.
 */
#include "core/admin/obs_handler.h"

#include "core/network/http/async_route.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/request_values.h"
#include "core/observability/obs_logger.h"
#include "core/observability/pending_event_queue.h"
#include "core/observability/remote_log_request_store.h"

#include <QCoro/QCoroFuture>

#include <typeinfo>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

constexpr std::int64_t kStaleEventMs = 604'800'000; // 7 days
constexpr auto kPruneEvery = std::chrono::seconds(600);

HttpResponse fixed(int status, bool ok) {
    HttpResponse r = HttpResponse::text(status, ok ? R"({"ok":true})" : R"({"ok":false})");
    r.headers.set("content-type", "application/json");
    return r;
}

HttpResponse unauthorized() {
    HttpResponse r = HttpResponse::text(401, R"({"error":"lan_auth_required"})");
    r.headers.set("content-type", "application/json");
    return r;
}

// An empty id counts as no id, so the handlers need to test only for nullopt before they answer
// 401.
std::optional<std::string> callerOf(const HttpRequest& q) {
    const std::string* id = q.contextValue<std::string>("lanDeviceId");
    if (!id || id->empty())
        return std::nullopt;
    return *id;
}

std::int64_t nowMs(const Clock& clock) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock().time_since_epoch()).count();
}

} // namespace

ObsHandler::ObsHandler(const RouteDeps& deps, const ObsIntakeDeps& intake, SecondaryCheck isSecondary)
    : intake_(intake), isSecondary_(std::move(isSecondary)), logger_(deps.obsLogger), clock_(deps.clock) {}

void ObsHandler::mount(Router& r) {
    // The event route awaits the queue, so it is mounted as a coroutine and catches its own
    // exceptions; the two log routes are synchronous and rely on guarded().
    postAsync(r, "/api/obs/events", [this](HttpRequest& q) { return postEvents(q); });
    r.get("/api/obs/log-requests", [this](HttpRequest& q) { return guarded(q, [&] { return logRequests(q); }); });
    r.post("/api/obs/log-upload", [this](HttpRequest& q) { return guarded(q, [&] { return logUpload(q); }); });
}

QCoro::Task<HttpResponse> ObsHandler::postEvents(HttpRequest& q) {
    const auto caller = callerOf(q);
    if (!caller)
        co_return unauthorized();
    std::size_t stale = 0;
    try {
        const auto parsed = parseOrderedBodyJson(q.body);
        if (!parsed)
            co_return fixed(400, false);
        const ordered_json& body = *parsed;
        std::string source = *caller;
        std::optional<std::string> forwardedBy;
        if (body.is_object()) {
            const auto claimed = body.find("deviceId");
            // A claimed id counts only if it is non-empty text, differs from the caller and passes
            // the roster check. Device A sending for secondary B gives source B and forwardedBy A.
            // Any other claim is ignored without a refusal, and the events stay under A.
            if (claimed != body.end() && claimed->is_string() && !claimed->get<std::string>().empty() &&
                claimed->get<std::string>() != *caller && isSecondary_(claimed->get<std::string>())) {
                source = claimed->get<std::string>();
                forwardedBy = *caller;
            }
        }
        const auto events = body.is_object() ? body.find("events") : body.end();
        if (!body.is_object() || events == body.end() || !events->is_array())
            co_return fixed(400, false);

        const std::int64_t now = nowMs(clock_);
        std::vector<ordered_json> kept;
        for (const auto& e : *events) {
            // One malformed entry does not fail the batch: an item that is no object, or has no
            // non-empty text eventId, is skipped and not counted as stale.
            if (!e.is_object())
                continue;
            const auto id = e.find("eventId");
            if (id == e.end() || !id->is_string() || id->get<std::string>().empty())
                continue;
            const auto occurred = e.find("occurredAt");
            // An event exactly 604,800,000 ms old is still kept, one a millisecond older is
            // dropped. Events without a numeric occurredAt, or with one in the future, pass as
            // well.
            if (occurred != e.end() && occurred->is_number() && now - occurred->get<double>() > kStaleEventMs) {
                ++stale;
                continue;
            }
            kept.push_back(e);
        }
        // The reply waits for this append, so an exception from the queue reaches the catch below
        // and the sender gets 400 instead of an acknowledgement.
        if (!kept.empty() && intake_.queue)
            co_await intake_.queue->appendAll(std::move(kept), source, forwardedBy);
    } catch (const std::exception&) {
        co_return fixed(400, false);
    }
    if (stale > 0 && logger_)
        logger_->breadcrumb(
            "obs", [&] { return nlohmann::ordered_json{{"note", "forwarded_events_dropped"}, {"count", stale}}; }(),
                            "Dropped " + std::to_string(stale) + " stale forwarded events");
    if (intake_.poke)
        intake_.poke();
    co_return fixed(200, true);
}

void ObsHandler::maybePrune() {
    const auto now = clock_();
    // The first call prunes, since lastPrune_ is still empty. After a prune at second 0, a call at
    // second 599 returns here and one at second 600 prunes again.
    if (lastPrune_ && now - *lastPrune_ < kPruneEvery)
        return;
    // Set before the attempt, so a prune that fails is tried again after the interval and not on
    // each poll. The failure is only logged, and the poll still gets its list.
    lastPrune_ = now;
    try {
        intake_.remoteLogs->pruneExpired();
    } catch (const std::exception& e) {
        if (logger_) {
            obs::ObsEventDraft draft;
            draft.type = "error";
            draft.severity = obs::ObsSeverity::warning;
            draft.message = std::string("remote log prune failed: ") + e.what();
            draft.context = {{"kind", typeid(e).name()}};
            draft.error = std::current_exception();
            logger_->reportError(std::move(draft));
        }
    }
}

HttpResponse ObsHandler::logRequests(HttpRequest& q) {
    const auto caller = callerOf(q);
    if (!caller)
        return unauthorized();
    maybePrune();
    ordered_json requests = ordered_json::array();
    for (const auto& r : intake_.remoteLogs->pendingFor(*caller)) {
        // A missing bound is left out of the item instead of being sent as null.
        ordered_json item{{"commandId", r.commandId}};
        if (r.fromTs)
            item["fromTs"] = *r.fromTs;
        if (r.toTs)
            item["toTs"] = *r.toTs;
        requests.push_back(std::move(item));
    }
    return HttpResponse::json(200, {{"requests", std::move(requests)},
                                    {"captureEnabled", intake_.captureEnabled ? intake_.captureEnabled() : true}});
}

HttpResponse ObsHandler::logUpload(HttpRequest& q) {
    const auto caller = callerOf(q);
    if (!caller)
        return unauthorized();
    const auto commandId = queryValue(q, "commandId");
    if (!commandId || commandId->empty())
        return fixed(400, false);
    // An unknown command and one meant for another device get the same 404, so the answer does not
    // tell them apart.
    const auto request = intake_.remoteLogs->find(*commandId);
    if (!request || request->deviceId != *caller)
        return fixed(404, false);
    // Tested before the expiry, so a device that repeats an upload because it missed the first
    // answer still gets 200 after the request has run out.
    if (request->received)
        return fixed(200, true);
    if (intake_.remoteLogs->isExpired(*request))
        return fixed(404, false);
    if (!uploading_.insert(*commandId).second)
        return fixed(200, true);
    // Takes the id out of uploading_ on each way out, exceptions included. Without it, an upload
    // refused with 413 would leave its id behind, and a retry would be answered 200 by the insert
    // above with nothing stored.
    struct Release {
        std::set<std::string>& set;
        std::string id;
        ~Release() { set.erase(id); }
    } release{uploading_, *commandId};

    // The declared length is only an early test. It may be absent or unreadable, so the real body
    // size is tested below too; a body of exactly uploadLimit bytes passes.
    if (const auto declared = q.headers.get("Content-Length")) {
        const auto length = parseDecimal(*declared);
        if (length && *length > intake_.uploadLimit)
            return fixed(413, false);
    }
    if (static_cast<std::int64_t>(q.body.size()) > intake_.uploadLimit)
        return fixed(413, false);

    auto fromTs = queryInt(q, "fromTs");
    auto toTs = queryInt(q, "toTs");
    // A bad range costs the bounds, not the file: fromTs 500 with toTs 200 clears both, and the
    // bytes are stored without a range. Equal bounds or a single bound are kept.
    if ((fromTs && *fromTs < 0) || (toTs && *toTs < 0) || (fromTs && toTs && *toTs < *fromTs)) {
        fromTs.reset();
        toTs.reset();
    }
    if (!intake_.remoteLogs->storeBytes(*commandId, *caller, QByteArray::fromStdString(q.body), fromTs, toTs))
        return fixed(404, false);
    if (intake_.afterUpload)
        intake_.afterUpload();
    return fixed(200, true);
}

} // namespace glimmerpad::network
