#pragma once

#include "core/database/invalid_data_exception.h"
#include "core/network/http/http_types.h"
#include "core/network/http/permission.h"

#include <nlohmann/json_fwd.hpp>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace glimmerpad::network {

// A domain refusal of a handler: answered as {"error": code} plus any extra members.
class HttpError : public std::runtime_error {
public:
    HttpError(int status, std::string code);
    HttpError(int status, std::string code, nlohmann::ordered_json extra);
    int status() const { return status_; }
    const std::string& code() const { return code_; }
    // The members answered beside the code ({"field": ...}); an empty object when none.
    nlohmann::ordered_json extra() const;
    HttpResponse toResponse() const;

private:
    int status_;
    std::string code_;
    std::shared_ptr<const nlohmann::ordered_json> extra_;   // none: the code alone
};

// The error a handler answered with status 500, kept for the request's observation stage.
struct ServerErrorHolder {
    std::string error;
    std::string stack;
    bool hasError = false;
    std::exception_ptr exception;   // the caught error itself, when noted inside its catch block
};
inline constexpr const char* kObsServerError = "obsServerError";

// Cuts SQL and parameter details, personal data and length out of an error text for a 500 body.
std::string safeErrorText(const std::string& text);

void noteServerError(HttpRequest& request, const std::string& error, const std::string& stack = {});
HttpResponse serverError(HttpRequest& request, const std::string& error, const std::string& stack = {});

// The answer of a PermissionDeniedException, or none for any other error.
std::optional<HttpResponse> mapPermissionError(std::exception_ptr error);

// 400 {"error": "invalid_data", "field": the first refused field}. The exception's text holds the
// refused row (names, phone numbers): it never reaches the reply or the error log.
HttpResponse invalidDataResponse(const db::InvalidDataException& e);

// The one place where a handler's refusals become answers: HttpError and PermissionDeniedException
// by their own status and code, the table layer's validation refusal as invalid_data, anything else
// serverError's (a store that cannot write: 507/503; else a sanitised 500). async_route.h: the same.
template <class F>
HttpResponse guarded(HttpRequest& request, F&& body) {
    try {
        return body();
    } catch (const HttpError& e) {
        return e.toResponse();
    } catch (const PermissionDeniedException& e) {
        return e.toResponse();
    } catch (const db::InvalidDataException& e) {
        return invalidDataResponse(e);
    } catch (const std::exception& e) {
        return serverError(request, e.what());
    } catch (...) {
        return serverError(request, "unknown error");
    }
}

// Reads a request body as a JSON object; anything else is HttpError 400 "invalid_json".
nlohmann::json parseJsonObject(const std::string& body);

} // namespace glimmerpad::network
