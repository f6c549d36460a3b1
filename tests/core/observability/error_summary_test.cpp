/*
 * Checks how an error becomes a one-line summary for people, a small JSON description for
 * machines, and a compacted message. The errors are built in memory by httpError and ptr, so no
 * network is involved, and ptr lets strings and numbers take the same route as exceptions. The
 * cases run from HTTP replies through transport and TLS failures to plain exceptions, nested ones
 * and free text. Descriptions are mostly compared as dumped text, which pins the order of their
 * keys too.
 */
#include "core/observability/error_summary.h"

#include "core/network/client/api_client.h"

#include <gtest/gtest.h>

#include <system_error>

using namespace glimmerpad;
using namespace glimmerpad::obs;
using network::ApiError;
using network::ApiErrorKind;
using network::ApiReply;
using network::ApiRequest;

namespace {

// Without a status the error carries no reply and body is ignored, as when a request got no
// answer. The fixed message text appears in no expected result, so a summary that fell back on it
// would fail.
ApiError httpError(const std::string& method, const std::string& path, std::optional<int> status,
                   const std::string& body = {}, ApiErrorKind kind = ApiErrorKind::badResponse) {
    ApiRequest request;
    request.method = method;
    request.path = path;
    std::optional<ApiReply> reply;
    if (status) {
        reply.emplace();
        reply->status = *status;
        reply->body = body;
    }
    return ApiError(kind, request, reply, "HTTP error reply");
}

// The exception_ptr stores the static type E, and the expected type names depend on it; a derived
// error passed through a base reference would be sliced.
template <class E>
std::exception_ptr ptr(E e) { return std::make_exception_ptr(std::move(e)); }

// Keeps reason() and what() apart, so a test can give them different values and see which one is
// picked.
class ReasonedError : public std::runtime_error, public ErrorWithReason {
public:
    ReasonedError(std::string reason, std::string message) : std::runtime_error(message), reason_(std::move(reason)) {}
    std::string reason() const override { return reason_; }

private:
    std::string reason_;
};

// Spelled as UTF-8 bytes, five characters of three bytes each, so the value does not depend on the
// encoding the compiler assumes for the source.
const std::string kChineseCode = "\xE7\xA5\xA8\xE5\x96\xAE\xE5\xB7\xB2\xE9\x8E\x96\xE5\xAE\x9A";   // 票單已鎖定

TEST(ErrorSummary, HttpClientErrors) {
    const ApiError locked = httpError("POST", "/api/tickets/7/checkout", 409, R"({"error":"ticket_locked"})");
    EXPECT_EQ(summarizeError(locked), "HTTP 409 ticket_locked (POST /api/tickets/7/checkout)");
    // The status is described as a string, "409", not as a JSON number.
    EXPECT_EQ(describeError(locked).dump(), R"({"errorCode":"ticket_locked","status":"409"})");

    // A code outside ASCII stays readable in the summary, but the description falls back to the
    // name of the error kind.
    const ApiError chinese = httpError("POST", "/api/tickets/7/checkout", 409, R"({"error":")" + kChineseCode + R"("})");
    EXPECT_EQ(summarizeError(chinese), "HTTP 409 " + kChineseCode + " (POST /api/tickets/7/checkout)");
    EXPECT_EQ(describeError(chinese).dump(), R"({"errorCode":"badResponse","status":"409"})");

    // A code from the server is cut to 120 characters in the summary, here from 300.
    const ApiError longCode = httpError("GET", "/api/x", 500, R"({"error":")" + std::string(300, 'c') + R"("})");
    EXPECT_EQ(summarizeError(longCode), "HTTP 500 " + std::string(120, 'c') + " (GET /api/x)");

    // A body that is not JSON yields no code; the status and the request still show.
    const ApiError noCode = httpError("GET", "/api/x", 502, "<html>bad gateway</html>");
    EXPECT_EQ(summarizeError(noCode), "HTTP 502 (GET /api/x)");

    // With no reply, the kind takes the place of "HTTP <status>". The segment after gift-cards is
    // masked, while the ticket number in the paths above stays readable.
    const ApiError giftCard = httpError("GET", "/api/gift-cards/AB12CD34", std::nullopt, {}, ApiErrorKind::connectionError);
    EXPECT_EQ(summarizeError(giftCard), "connectionError (GET /api/gift-cards/***)");
}

// The kind fills both errorCode and status, and a cause adds its type name after a colon. The
// network or TLS reason comes from the kind, the cause or both.
TEST(ErrorSummary, TransportFailuresAreClassified) {
    ApiError refused = httpError("GET", "/api/tickets", std::nullopt, {}, ApiErrorKind::connectionError);
    // 10061 is the Winsock number for a refused connection. The cause shows in the description
    // only; the summary below does not mention it.
    refused.cause = ptr(std::system_error(10061, std::system_category(), "connect"));
    EXPECT_EQ(summarizeError(refused), "connectionError (GET /api/tickets)");
    EXPECT_EQ(describeError(refused).dump(),
              R"({"errorCode":"connectionError:system_error","status":"connectionError","networkReason":"connection_refused"})");

    // No cause is set, so the kind alone has to lead to the reason, and errorCode gets no suffix.
    const ApiError receive = httpError("GET", "/api/tickets", std::nullopt, {}, ApiErrorKind::receiveTimeout);
    EXPECT_EQ(describeError(receive).dump(),
              R"({"errorCode":"receiveTimeout","status":"receiveTimeout","networkReason":"connection_timed_out"})");

    const ApiError certificate = httpError("GET", "/health", std::nullopt, {}, ApiErrorKind::badCertificate);
    EXPECT_EQ(describeError(certificate).dump(),
              R"({"errorCode":"badCertificate","status":"badCertificate","tlsReason":"certificate_verify_failed"})");

    // The kind says nothing here, so the TLS reason has to come from the text of the cause.
    ApiError expired = httpError("GET", "/health", std::nullopt, {}, ApiErrorKind::unknown);
    expired.cause = ptr(TlsError("SSL routines: certificate has expired"));
    EXPECT_EQ(describeError(expired).dump(),
              R"({"errorCode":"unknown:TlsError","status":"unknown","tlsReason":"certificate_expired"})");

    // A connection error with no cause still has the networkReason key, with the value "unknown".
    ApiError bare = httpError("GET", "/health", std::nullopt, {}, ApiErrorKind::connectionError);
    EXPECT_EQ(describeError(bare)["networkReason"], "unknown");
}

// With no ApiError around them these errors have no status key, and errorCode is the bare type
// name.
TEST(ErrorSummary, SocketAndTlsErrorsOnTheirOwn) {
    struct Case { const char* name; std::exception_ptr error; const char* described; };
    // The lookup row pairs a number that names no usual errno with a telling text, so the text has
    // to decide. An unrecognised TLS text still gives a tlsReason, "unknown".
    const Case cases[] = {
        {"reset by code", ptr(std::system_error(104, std::generic_category(), "read")),
         R"({"errorCode":"system_error","networkReason":"connection_reset"})"},
        {"lookup by text", ptr(std::system_error(9999, std::generic_category(), "Failed host lookup: primary.local")),
         R"({"errorCode":"system_error","networkReason":"dns_lookup_failed"})"},
        {"hostname", ptr(TlsError("Hostname mismatch")), R"({"errorCode":"TlsError","tlsReason":"hostname_mismatch"})"},
        {"tls unknown", ptr(TlsError("something odd")), R"({"errorCode":"TlsError","tlsReason":"unknown"})"},
    };
    for (const auto& c : cases) {
        // All rows fail on the same line, so the trace is what names the row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describeError(c.error).dump(), c.described);
    }
}

// errorCode takes the first usable text: the reason, then the message, then the type name. The
// Chinese reason is passed over for "drawer jammed", and the Chinese message for "runtime_error".
TEST(ErrorSummary, PlainErrorsThrownTextsAndWrappers) {
    const std::string longLine(300, 'x');
    // Only the first line counts, and it is cut to 200 characters, a longer limit than the one for
    // server codes.
    EXPECT_EQ(summarizeError(std::runtime_error(longLine + "\nsecond line")), std::string(200, 'x'));
    EXPECT_EQ(summarizeError(std::runtime_error("disk full\nat write")), "disk full");

    EXPECT_EQ(describeError(ptr(std::string("printer_offline"))).dump(), R"({"errorCode":"printer_offline"})");
    // Thrown text that is empty or not ASCII gives way to the type name "String".
    EXPECT_EQ(describeError(ptr(std::string(""))).dump(), R"({"errorCode":"String"})");
    EXPECT_EQ(describeError(ptr(kChineseCode)).dump(), R"({"errorCode":"String"})");
    EXPECT_EQ(describeError(ptr(42)).dump(), R"({"errorCode":"int"})");

    EXPECT_EQ(describeError(ReasonedError(kChineseCode, "drawer jammed")).dump(), R"({"errorCode":"drawer jammed"})");
    EXPECT_EQ(describeError(ReasonedError("drawer_jam", "drawer jammed")).dump(), R"({"errorCode":"drawer_jam"})");
    EXPECT_EQ(describeError(std::runtime_error(kChineseCode)).dump(), R"({"errorCode":"runtime_error"})");

    // The database layer wraps the store thread's error; the summary is the wrapped one's.
    std::exception_ptr wrapped;
    try {
        try {
            throw std::runtime_error("UNIQUE constraint failed: tickets.id");
        } catch (...) {
            // This has to run inside the catch block, because it picks up the exception being
            // handled and attaches it to the new one.
            std::throw_with_nested(std::runtime_error("database call failed"));
        }
    } catch (...) {
        // The exception_ptr keeps the nested error alive after the handler ends.
        wrapped = std::current_exception();
    }
    EXPECT_EQ(summarizeError(wrapped), "UNIQUE constraint failed: tickets.id");
    EXPECT_EQ(describeError(wrapped).dump(), R"({"errorCode":"UNIQUE constraint failed: tickets.id"})");
}

TEST(ErrorSummary, CompactMessageReplacesTheErrorTextWithItsSummary) {
    ApiRequest request;
    request.method = "POST";
    request.path = "/api/tickets/7/checkout";
    ApiReply reply;
    reply.status = 409;
    reply.body = R"({"error":"ticket_locked"})";
    // The same text is the error's message and the tail of the message to compact. That match lets
    // all three lines be swapped for the summary while "Checkout failed: " stays.
    const std::string text =
        "HTTP error reply: status 409\nThis exception was thrown because the response has a status code of 409"
        " and the client was configured to throw for this status code.\nRead more and fix the server code.";
    const auto error = ptr(ApiError(ApiErrorKind::badResponse, request, reply, text));
    EXPECT_EQ(compactMessage("Checkout failed: " + text, error),
              "Checkout failed: HTTP 409 ticket_locked (POST /api/tickets/7/checkout)");
    // Without an error there is no summary to insert: the ends are trimmed and everything from
    // "This exception was thrown because" on is cut. The double space inside the kept text stays.
    EXPECT_EQ(compactMessage("  lost  Read this. This exception was thrown because x.\nfix the server code.  ", nullptr),
              "lost  Read this.");
}

} // namespace
