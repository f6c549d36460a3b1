/*
 * Runs the rest of the pipeline, turns an escaped exception into a 500 answer and records the
 * request in the event log. A ServerErrorHolder placed in the request's context is read again once
 * the inner stages are done, and its error outranks the text of the answer. Status, device and
 * three dedup windows shared by the requests of one middleware then decide on a breadcrumb and an
 * error event. The answer is complete before logging starts, and logging failures are swallowed.
 */
#include "core/network/server/obs_request_middleware.h"

#include "core/network/http/server_errors.h"
#include "core/observability/api_path.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_logger.h"
#include "core/utils/redaction.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace glimmerpad::network {

namespace {

using nlohmann::ordered_json;

// Matches at position 0 only: "/api/egift/12" counts, "/api/egift" without the final slash does
// not.
bool isEgift(const std::string& path) { return path.rfind("/api/egift/", 0) == 0; }

// How an error shows in breadcrumbs, reports and 500 bodies: gift-card routes name only the
// error's type, so that no card detail in its text leaves the server.
std::string describe(const std::exception_ptr& error, const std::string& text, const std::string& path) {
    if (error)
        return isEgift(path) ? obs::errorTypeName(error) : obs::summarizeError(error);
    // The holder may carry text without an exception. Wrapping the text as one sends it through
    // the same helpers, and for a gift-card path only the wrapper's type is named.
    const auto asText = std::make_exception_ptr(text);
    return isEgift(path) ? obs::errorTypeName(asText) : obs::summarizeError(asText);
}

// The "error" (else "code") text of a JSON error answer, at most 200 characters.
std::optional<std::string> errorTextOf(const HttpResponse& response) {
    if (response.status < 400)
        return std::nullopt;
    std::string type = response.headers.value("content-type");
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (type.find("json") == std::string::npos)
        return std::nullopt;
    // Malformed UTF-8 is read with replacement characters rather than refused.
    const std::string body = QString::fromUtf8(response.body.data(), qsizetype(response.body.size())).toStdString();
    // With exceptions switched off, broken JSON gives a discarded value, which fails the
    // is_object() test and ends as "no text".
    const ordered_json parsed = ordered_json::parse(body, nullptr, false);
    if (!parsed.is_object())
        return std::nullopt;
    auto member = parsed.find("error");
    // "code" is consulted only when "error" is absent or null: {"error":null,"code":"busy"} gives
    // "busy", but {"error":{},"code":"busy"} gives nothing.
    if (member == parsed.end() || member->is_null())
        member = parsed.find("code");
    if (member == parsed.end() || !member->is_string() || member->get<std::string>().empty())
        return std::nullopt;
    return obs::truncate(member->get<std::string>(), 200);
}

// Tests for a substring anywhere in the path, so "/health" also covers "/api/health/db". Only
// successes below verbose level are filtered by it.
bool isPollingPath(const std::string& path) {
    for (const char* polling : {"/api/notifications", "/api/lan/roster", "/api/lan/presence", "/api/obs/log-requests", "/health"})
        if (path.find(polling) != std::string::npos)
            return true;
    return false;
}

// Successes and reports use keys of the same form (method, path, status), so they need separate
// windows to keep one from using up the other's allowance.
struct Windows {
    explicit Windows(const obs::ObsClock& clock)
        : success(std::chrono::seconds(5), clock), rejected(std::chrono::seconds(60), clock),
          reports(std::chrono::seconds(600), clock) {}
    obs::DedupWindow success;
    obs::DedupWindow rejected;
    obs::DedupWindow reports;
};

} // namespace

Middleware obsRequestMiddleware(std::shared_ptr<obs::ObsLogger> logger, std::string ownDeviceId, obs::ObsClock clock) {
    if (!clock)
        clock = obs::systemNowMs;
    // Made once per middleware, not per request; otherwise no window would ever see a repeat.
    auto windows = std::make_shared<Windows>(clock);
    return [logger = std::move(logger), own = std::move(ownDeviceId), clock, windows](HttpRequest& request, Next next) {
        // Captureless coroutine whose state arrives as parameters and so lives in its frame. The
        // request is the exception: it is a reference, and the caller must keep it alive until the
        // task ends.
        return [](std::decay_t<decltype(logger)> logger, std::decay_t<decltype(own)> own,
                  std::decay_t<decltype(clock)> clock, std::decay_t<decltype(windows)> windows, HttpRequest& request,
                  Next next) -> QCoro::Task<HttpResponse> {
            const std::int64_t start = clock();
            auto holder = std::make_shared<ServerErrorHolder>();
            // Must be in place before next() runs. The local shared_ptr keeps the holder readable
            // afterwards, whatever happens to the context.
            request.context[kObsServerError] = holder;

            std::optional<HttpResponse> answer;
            std::exception_ptr escaped;
            try {
                answer = co_await next(request);
            } catch (...) {
                escaped = std::current_exception();
            }
            if (escaped) {
                const std::string text = obs::summarizeError(escaped);
                // An escaped exception replaces anything an inner stage had put in the holder.
                holder->error = text;
                holder->exception = escaped;
                holder->hasError = true;
                answer = HttpResponse::json(
                    500, ordered_json{{"error", safeErrorText(describe(escaped, text, request.path))}});
                answer->headers.set("content-type", "application/json");
            }

            const std::optional<std::string> errorText = errorTextOf(*answer);
            const int status = answer->status;
            if (status >= 500)
                answer->headers.set("x-obs-reported", "1");

            try {
                if (!logger)
                    co_return std::move(*answer);
                // Requests without the header share the name "unknown", and with it one rejection
                // key per method, path and status.
                const std::string deviceId = request.headers.get("x-device-id").value_or("unknown");
                const std::int64_t ms = clock() - start;
                const std::string masked = obs::maskSensitivePath(request.path);
                std::optional<std::string> detail = errorText;
                if (holder->hasError)
                    detail = describe(holder->exception, holder->error, request.path);
                const std::string statusText = std::to_string(status);

                bool record = false;
                int suppressed = 0;
                // The order of the branches counts: 401, 403 and 404 must be caught before the
                // general 4xx case, which records without collapsing. Successes of the own device
                // match no branch and leave no breadcrumb.
                if (status >= 500) {
                    record = true;
                } else if (status == 401 || status == 403 || status == 404) {
                    // The device is part of the key, so one device's repeated rejects do not hide
                    // another's. Truncation bounds the key, since path and device id come from the
                    // client.
                    const std::string key = request.method + " " +
                                            obs::truncate(obs::normalizeApiPath(request.path), 128) + " " + statusText +
                                            " " + obs::truncate(deviceId, 64);
                    if (windows->rejected.allow(key)) {
                        record = true;
                        // Asked only once a reject is let through, so the count of those held back
                        // travels in that breadcrumb.
                        suppressed = windows->rejected.takeSuppressed(key);
                    }
                } else if (status >= 400) {
                    record = true;
                } else if (deviceId != own) {
                    // Verbose level skips both the polling filter and the success window.
                    if (logger->level() == obs::ObsLogLevel::verbose)
                        record = true;
                    else if (!isPollingPath(request.path))
                        record = windows->success.allow(request.method + " " + obs::normalizeApiPath(request.path) +
                                                        " " + statusText);
                }

                if (record) {
                    ordered_json data = ordered_json::object();
                    data["m"] = request.method;
                    data["p"] = masked;
                    data["status"] = status;
                    data["ms"] = ms;
                    data["deviceId"] = deviceId;
                    if (detail)
                        data["err"] = *detail;
                    if (suppressed > 0)
                        data["suppressed"] = suppressed;
                    const char* suffix = status >= 500 ? " failed" : status >= 400 ? " rejected" : "";
                    // For example: "Device till-2 GET /api/x → 404 rejected: not_found (12ms) (3
                    // similar rejects collapsed)".
                    std::string text =
                        "Device " + deviceId + " " + request.method + " " + masked + " \u2192 " + statusText + suffix;
                    if (detail)
                        text += ": " + *detail;
                    text += " (" + std::to_string(ms) + "ms)";
                    if (suppressed > 0)
                        text += " (" + std::to_string(suppressed) + " similar rejects collapsed)";
                    logger->breadcrumb("server", data, text);
                }

                // Without an error in the holder only a plain 500 is reported, so a 503 returned
                // as an ordinary answer leaves just a breadcrumb. The window is asked last, so
                // answers ruled out earlier do not use up its key.
                if (status >= 500 && (holder->hasError || status == 500) &&
                    windows->reports.allow(request.method + " " + obs::normalizeApiPath(request.path) + " " +
                                           statusText)) {
                    obs::ObsEventDraft draft;
                    draft.type = "error";
                    draft.severity = obs::ObsSeverity::error;
                    draft.message = "server " + request.method + " " + masked + " -> " + statusText + ": " +
                                    detail.value_or("no detail");
                    if (!holder->stack.empty())
                        draft.stack = holder->stack;
                    draft.context = {
                        {"method", request.method}, {"path", masked}, {"status", status}, {"deviceId", deviceId}};
                    // Gift-card requests attach no exception, because its text could carry card
                    // details; their message has the type name at most when the holder has an
                    // error.
                    if (holder->hasError && !isEgift(request.path))
                        draft.error = holder->exception ? holder->exception
                                                        : std::make_exception_ptr(std::runtime_error(holder->error));
                    logger->reportError(std::move(draft));
                }
            } catch (...) {
                // Observation never changes the answer.
            }
            // Still valid after a swallowed logging failure: inside the try the answer is moved
            // out only by the exit for a missing logger.
            co_return std::move(*answer);
        }(logger, own, clock, windows, request, std::move(next));
    };
}

} // namespace glimmerpad::network
