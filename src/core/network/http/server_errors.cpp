/*
 * Turns errors into HTTP answers and keeps their details out of the replies. A refusal thrown as
 * HttpError carries its own status and code; other failures go through serverError, which first
 * asks whether the store could not write and otherwise builds a 500 from shortened, scrubbed text.
 * On both paths the unshortened error is noted in the request's holder for the log stage. The
 * check for storage failures inspects the exception being handled, so serverError has to be called
 * inside the catch block.
 */
#include "core/network/http/server_errors.h"

#include "core/network/http/json_body.h"
#include "core/utils/redaction.h"

#include <QLoggingCategory>
#include <QString>
#include <SQLiteCpp/Exception.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <regex>

namespace glimmerpad::network {

HttpError::HttpError(int status, std::string code)
    : std::runtime_error(code), status_(status), code_(std::move(code)) {}

// The extra members sit behind a shared pointer, so copying the exception does not copy the JSON.
HttpError::HttpError(int status, std::string code, nlohmann::ordered_json extra)
    : std::runtime_error(code), status_(status), code_(std::move(code)),
      extra_(std::make_shared<const nlohmann::ordered_json>(std::move(extra))) {}

nlohmann::ordered_json HttpError::extra() const {
    return extra_ && extra_->is_object() ? *extra_ : nlohmann::ordered_json::object();
}

HttpResponse HttpError::toResponse() const {
    nlohmann::ordered_json body{{"error", code_}};
    // Extras follow the code in their own order; one named "error" would replace the code. Extras
    // that are not an object are ignored.
    if (extra_ && extra_->is_object())
        for (auto it = extra_->begin(); it != extra_->end(); ++it)
            body[it.key()] = it.value();
    return HttpResponse::json(status_, body);
}

// The earliest marker found decides the cut: "no such table, parameters: 7" is cut to "no such
// table, " and then trimmed to "no such table". Scrubbing comes before the limit of 200, because a
// value cut in half might no longer be recognised as personal data.
std::string safeErrorText(const std::string& text) {
    size_t cut = text.size();
    for (const char* marker : {"parameters:", "SQL logic error", "(code ", "Causing statement"}) {
        size_t at = text.find(marker);
        if (at != std::string::npos && at < cut)
            cut = at;
    }
    std::string out = text.substr(0, cut);
    while (!out.empty() && std::string_view(" \t\r\n,;:").find(out.back()) != std::string_view::npos)
        out.pop_back();
    return obs::truncate(obs::scrubText(out), 200);
}

// Does nothing when no stage has placed a holder in the context. A second note on the same request
// overwrites the first.
void noteServerError(HttpRequest& request, const std::string& error, const std::string& stack) {
    auto it = request.context.find(kObsServerError);
    if (it == request.context.end())
        return;
    // The pointer form of any_cast gives null for another type instead of throwing.
    if (auto* holder = std::any_cast<std::shared_ptr<ServerErrorHolder>>(&it->second); holder && *holder) {
        (*holder)->error = error;
        (*holder)->stack = stack;
        (*holder)->hasError = true;
        (*holder)->exception = std::current_exception();
    }
}

namespace {

Q_LOGGING_CATEGORY(lcStoreRefusal, "glimmerpad.server.store")

// The answer of a store that could not take the request's work, for the error being handled: its
// disk is full (507 {"error": "storage_full"}), or its files cannot be written or read under the
// program (made read-only, taken away, failing: 503 {"error": "storage_unavailable"}). The request's
// transaction was rolled back, so the same request with its key succeeds once the store can write
// again. None for any other error.
std::optional<HttpResponse> storageRefusal(std::string* cause) {
    const char* code = nullptr;
    int status = 0;
    // Rethrowing the current exception is how its type is found here; outside a catch block there
    // is none, and the answer is nullopt.
    try {
        if (const std::exception_ptr handled = std::current_exception())
            std::rethrow_exception(handled);
        return std::nullopt;
    } catch (const SQLite::Exception& e) {
        // The low byte is SQLite's primary code. An extended code such as SQLITE_IOERR_WRITE, 778,
        // gives 778 & 0xff = 10, which is SQLITE_IOERR.
        switch (e.getErrorCode() & 0xff) {
        case SQLITE_FULL:
            code = "storage_full";
            status = 507;
            *cause = "the disk holding the store is full: ";
            break;
        case SQLITE_READONLY:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
            code = "storage_unavailable";
            status = 503;
            *cause = "the store's files cannot be written or read: ";
            break;
        default:
            return std::nullopt;
        }
    } catch (...) {
        return std::nullopt;
    }
    HttpResponse r = HttpResponse::json(status, nlohmann::ordered_json{{"error", code}});
    r.headers.set("content-type", "application/json");
    return r;
}

} // namespace

HttpResponse serverError(HttpRequest& request, const std::string& error, const std::string& stack) {
    std::string cause;
    if (auto refusal = storageRefusal(&cause)) {
        // The holder gets the cause and the full error text, while the client sees only the short
        // code.
        noteServerError(request, cause + error, stack);
        // The console's log is where a full disk can still be read: the event files beside the store
        // are on the same disk.
        qCWarning(lcStoreRefusal).noquote()
            << "[LocalServer]" << QString::fromStdString(request.method)
            << QString::fromStdString(obs::maskSensitivePath(request.path)) << refusal->status << "refused:"
            << QString::fromStdString(cause + safeErrorText(error));
        return std::move(*refusal);
    }
    noteServerError(request, error, stack);
    HttpResponse r = HttpResponse::json(500, nlohmann::ordered_json{{"error", safeErrorText(error)}});
    r.headers.set("content-type", "application/json");
    return r;
}

// The pointer must not be null, as rethrow_exception requires.
std::optional<HttpResponse> mapPermissionError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const PermissionDeniedException& e) {
        return e.toResponse();
    } catch (...) {
        return std::nullopt;
    }
}

HttpResponse invalidDataResponse(const db::InvalidDataException& e) {
    nlohmann::ordered_json body{{"error", "invalid_data"}};
    // Only the first failure is named, and a report without failures gives a reply without
    // "field". The exception's what() is not read here.
    const auto& failures = e.report().failures;
    if (!failures.empty())
        body["field"] = std::string(failures.front().fieldName);
    return HttpResponse::json(400, body);
}

nlohmann::json parseJsonObject(const std::string& body) {
    auto parsed = parseBodyJson(body);
    // A list such as "[]" parses but is no object, so it gets the same refusal as broken text.
    if (!parsed || !parsed->is_object())
        throw HttpError(400, "invalid_json");
    return std::move(*parsed);
}

} // namespace glimmerpad::network
