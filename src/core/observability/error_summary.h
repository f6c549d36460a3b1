#pragma once

#include <nlohmann/json.hpp>

#include <exception>
#include <stdexcept>
#include <string>

namespace glimmerpad::obs {

// A failed TLS handshake or secured connection, as a transport reports it when it keeps the cause
// of a failure (ApiError::cause). Sockets report std::system_error with the operating system's code.
class TlsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An error that names its cause in a short machine-readable text besides its message.
class ErrorWithReason {
public:
    virtual ~ErrorWithReason() = default;
    virtual std::string reason() const = 0;
};

// The class name of an error without its namespaces ("ApiError", "system_error"); for a thrown
// text "String".
std::string errorTypeName(const std::exception& error);
std::string errorTypeName(const std::exception_ptr& error);

// One line: "HTTP 409 ticket_locked (POST /api/tickets/7/checkout)", "connectionError (GET /api/x)",
// the summary of the error a database wrapper (std::nested_exception) carries, or the first line
// of the error's text (at most 200 characters).
std::string summarizeError(const std::exception& error);
std::string summarizeError(const std::exception_ptr& error);

// The message with the error's own text replaced by its summary and the HTTP client's
// explanation paragraph removed, trimmed.
std::string compactMessage(const std::string& message, const std::exception_ptr& error);

// Context fields for an event, in this order: "errorCode", "status", "tlsReason", "networkReason"
// (each only where it applies; "status" is text).
nlohmann::ordered_json describeError(const std::exception& error);
nlohmann::ordered_json describeError(const std::exception_ptr& error);

} // namespace glimmerpad::obs
