/*
 * Turns a caught exception into short text and JSON fields for logs. The overloads taking an
 * exception pointer rethrow it inside withThrown, which sorts the thrown object into an exception,
 * a text or a bare type name, and then use the overloads taking std::exception. Those try an HTTP
 * client error first. After that, summaries and codes look inside nested exceptions, while the TLS
 * and network reasons come from the error itself or from an HTTP error's cause, by number or by
 * phrases in its message. The only state kept between calls is the compiled patterns.
 */
#include "core/observability/error_summary.h"

#include "core/network/client/api_client.h"
#include "core/utils/redaction.h"

#include <QRegularExpression>
#include <QString>

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <typeinfo>

namespace glimmerpad::obs {

namespace {

using network::ApiError;
using nlohmann::ordered_json;

// Qualifiers are removed wherever they occur, so template arguments lose theirs too:
// "a::Box<b::Item>" becomes "Box<Item>". A name that cannot be demangled goes through the same
// removal in its mangled form.
std::string demangled(const char* mangled) {
    int status = 0;
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // The demangler allocates its result with malloc, so the text is copied before the free below;
    // on failure the pointer is null, which free accepts.
    std::string out = status == 0 && name ? name : mangled;
    std::free(name);
    static const QRegularExpression qualifier(QStringLiteral(R"((?:[A-Za-z_][A-Za-z0-9_]*|\(anonymous namespace\))::)"));
    return QString::fromStdString(out).remove(qualifier).toStdString();
}

// Matches CJK punctuation, the main block of ideographs and full-width forms, but not kana or
// Hangul. Callers use it to keep prose in these scripts out of errorCode.
bool hasCjk(const std::string& text) {
    static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{303F}\\x{4E00}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
    return cjk.match(QString::fromUtf8(text.data(), qsizetype(text.size()))).hasMatch();
}

std::string lower(std::string s) {
    // The unsigned char parameter matters: std::tolower has undefined behaviour for the negative
    // values a plain char may hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The comparison is case-sensitive and callers pass lowered text, so a phrase written with a
// capital letter would not match.
bool containsAny(const std::string& text, std::initializer_list<const char*> phrases) {
    return std::any_of(phrases.begin(), phrases.end(),
                       [&](const char* p) { return text.find(p) != std::string::npos; });
}

// The error a database wrapper carries (std::throw_with_nested), or null.
std::exception_ptr wrapped(const std::exception& error) {
    // A nested_exception created outside a catch block holds a null pointer; callers test the
    // result and then treat the error as not wrapped.
    if (const auto* nested = dynamic_cast<const std::nested_exception*>(&error))
        return nested->nested_ptr();
    return nullptr;
}

// The thrown object of an exception pointer: a std::exception, a thrown text, or something else.
struct Thrown {
    // Points into the exception being handled, so it may be used only while the callback of
    // withThrown runs.
    const std::exception* error = nullptr;
    std::optional<std::string> text;
    std::string typeName;
};

// Calls f inside the catch handler, while the exception is certain to be alive; the result must
// therefore not refer to the exception. Every branch must return the same type from f, and
// anything f throws goes to the caller, not to the sibling handlers.
template <class F>
auto withThrown(const std::exception_ptr& ptr, F&& f) {
    Thrown t;
    // Rethrowing a null exception pointer is undefined behaviour, so this case gets a type name of
    // its own.
    if (!ptr) {
        t.typeName = "Null";
        return f(t);
    }
    try {
        std::rethrow_exception(ptr);
    } catch (const std::exception& e) {
        t.error = &e;
        t.typeName = errorTypeName(e);
        return f(t);
    } catch (const char* text) {
        t.text = text ? text : "";
        t.typeName = "String";
        return f(t);
    } catch (const std::string& text) {
        t.text = text;
        t.typeName = "String";
        return f(t);
    } catch (...) {
        // This handler sees thrown values of other types: throw 42 gives "int". The runtime may
        // report no type for an exception foreign to C++, hence the fallback.
        const std::type_info* type = abi::__cxa_current_exception_type();
        t.typeName = type ? demangled(type->name()) : "Object";
        return f(t);
    }
}

std::string firstLine(const std::string& text) {
    const size_t end = text.find_first_of("\r\n");
    return truncate(end == std::string::npos ? text : text.substr(0, end), 200);
}

std::string target(const ApiError& e) {
    return "(" + e.request.method + " " + maskSensitivePath(e.request.path) + ")";
}

std::optional<int> statusOf(const ApiError& e) {
    // A reply with status 0 or below counts as having no status, and callers then show the error
    // kind instead.
    if (e.reply && e.reply->status > 0)
        return e.reply->status;
    return std::nullopt;
}

// The reply body's "error" member, whatever its type, when the body is a JSON object.
std::optional<ordered_json> serverCode(const ApiError& e) {
    if (!e.reply)
        return std::nullopt;
    // With exceptions turned off, malformed JSON yields a discarded value, which is not an object
    // and so ends in the check below.
    const ordered_json body = ordered_json::parse(e.reply->body, nullptr, false);
    if (!body.is_object() || !body.contains("error"))
        return std::nullopt;
    return body["error"];
}

// A null argument gives null, which kindWithInner relies on when the cause is not a
// std::exception.
const ApiError* asApiError(const std::exception* e) { return dynamic_cast<const ApiError*>(e); }

std::string classifySocket(const std::system_error& e) {
    const int code = e.code().value();
    // One table serves Windows, Linux and macOS: a refused connection is 10061, 111 or 61
    // respectively. An unreachable host, such as 113 on Linux, is reported like an unreachable
    // network. The wording is searched only for numbers not listed here.
    switch (code) {
    case 11001: return "dns_lookup_failed";
    case 10061: case 111: case 61: return "connection_refused";
    case 10051: case 101: case 113: case 51: case 65: return "network_unreachable";
    case 10054: case 104: case 54: return "connection_reset";
    case 10060: case 110: case 60: return "connection_timed_out";
    default: break;
    }
    const std::string text = lower(std::string(e.what()) + " " + e.code().message());
    if (containsAny(text, {"failed host lookup", "name or service not known", "nodename nor servname", "no such host",
                           "temporary failure in name resolution"}))
        return "dns_lookup_failed";
    if (containsAny(text, {"connection refused"}))
        return "connection_refused";
    if (containsAny(text, {"network is unreachable", "no route to host"}))
        return "network_unreachable";
    if (containsAny(text, {"connection reset"}))
        return "connection_reset";
    if (containsAny(text, {"connection timed out", "timed out"}))
        return "connection_timed_out";
    return "unknown";
}

// The first match wins, so the order runs from specific to general. "CERTIFICATE_VERIFY_FAILED:
// certificate has expired" must give certificate_expired; with the general verify check first, the
// expiry would be lost.
std::string classifyTlsMessage(const std::string& message) {
    const std::string text = lower(message);
    if (containsAny(text, {"hostname mismatch", "host name mismatch", "doesn't match", "does not match",
                           "no alternative certificate subject name"}))
        return "hostname_mismatch";
    if (containsAny(text, {"not yet valid"}))
        return "certificate_not_yet_valid";
    if (containsAny(text, {"certificate has expired", "certificate expired", "cert_has_expired"}))
        return "certificate_expired";
    if (containsAny(text, {"wrong_version_number", "wrong version number", "protocol version", "unsupported protocol"}))
        return "protocol_version";
    if (containsAny(text, {"handshake failure", "handshake_failure"}))
        return "handshake_failure";
    if (containsAny(text, {"connection terminated", "connection closed", "unexpected eof"}))
        return "connection_terminated";
    if (containsAny(text, {"certificate_verify_failed", "certificate verify failed", "unable to get local issuer",
                           "self signed certificate", "unknown ca"}))
        return "certificate_verify_failed";
    return "unknown";
}

std::optional<std::string> networkReasonOfInner(const std::exception_ptr& inner) {
    if (!inner)
        return std::nullopt;
    // The explicit return type is needed because the lambda returns both a string and nullopt.
    return withThrown(inner, [](const Thrown& t) -> std::optional<std::string> {
        if (const auto* socket = dynamic_cast<const std::system_error*>(t.error))
            return classifySocket(*socket);
        return std::nullopt;
    });
}

std::optional<std::string> tlsReasonOfInner(const std::exception_ptr& inner) {
    if (!inner)
        return std::nullopt;
    return withThrown(inner, [](const Thrown& t) -> std::optional<std::string> {
        // An error without a message yields no reason at all, whereas a message that matches no
        // phrase yields "unknown".
        if (const auto* tls = dynamic_cast<const TlsError*>(t.error); tls && *tls->what())
            return classifyTlsMessage(tls->what());
        return std::nullopt;
    });
}

std::optional<std::string> networkReason(const std::exception& error) {
    if (const auto* api = asApiError(&error)) {
        // Any reply shows that the connection worked, so no network reason applies.
        if (api->reply)
            return std::nullopt;
        using network::ApiErrorKind;
        // The kind settles a timeout before the cause is looked at.
        if (api->kind == ApiErrorKind::connectionTimeout || api->kind == ApiErrorKind::sendTimeout ||
            api->kind == ApiErrorKind::receiveTimeout)
            return "connection_timed_out";
        if (api->kind == ApiErrorKind::connectionError && !api->cause)
            return "unknown";
        // A cause that is not a std::system_error gives no reason: a connectionError caused by a
        // TlsError gets its tlsReason only.
        return networkReasonOfInner(api->cause);
    }
    if (const auto* socket = dynamic_cast<const std::system_error*>(&error))
        return classifySocket(*socket);
    return std::nullopt;
}

std::optional<std::string> tlsReason(const std::exception& error) {
    if (const auto* api = asApiError(&error)) {
        if (api->reply)
            return std::nullopt;
        // Without a cause the kind is the only evidence; with one, the message can give a finer
        // reason such as certificate_expired.
        if (api->kind == network::ApiErrorKind::badCertificate && !api->cause)
            return "certificate_verify_failed";
        return tlsReasonOfInner(api->cause);
    }
    if (const auto* tls = dynamic_cast<const TlsError*>(&error); tls && *tls->what())
        return classifyTlsMessage(tls->what());
    return std::nullopt;
}

// Appends the cause's type when no reply came: a connectionError caused by std::system_error gives
// "connectionError:system_error". A cause that is itself an ApiError adds nothing.
std::string kindWithInner(const ApiError& e) {
    std::string kind = network::apiErrorKindName(e.kind);
    if (e.reply || !e.cause)
        return kind;
    return withThrown(e.cause, [&](const Thrown& t) {
        return asApiError(t.error) ? kind : kind + ":" + t.typeName;
    });
}

std::string codeOf(const std::exception& error) {
    // The wrapper's own message is dropped, and the recursion continues down to the innermost
    // error.
    if (auto inner = wrapped(error))
        return withThrown(inner, [](const Thrown& t) {
            if (t.error)
                return codeOf(*t.error);
            if (t.text && !t.text->empty() && !hasCjk(*t.text))
                return *t.text;
            return t.typeName;
        });
    // Tried in order: the machine-readable reason, then the message. The type name is used when
    // both are empty or contain CJK text.
    std::vector<std::string> candidates;
    if (const auto* reasoned = dynamic_cast<const ErrorWithReason*>(&error)) {
        try {
            // A reason() that throws is ignored, so describing one error does not raise another
            // and the message still gets its turn.
            candidates.push_back(reasoned->reason());
        } catch (...) {
        }
    }
    candidates.emplace_back(error.what());
    for (const auto& c : candidates)
        if (!c.empty() && !hasCjk(c))
            return c;
    return errorTypeName(error);
}

} // namespace

// typeid on a polymorphic reference gives the dynamic type, so a std::system_error passed as
// std::exception is still named "system_error".
std::string errorTypeName(const std::exception& error) { return demangled(typeid(error).name()); }

std::string errorTypeName(const std::exception_ptr& error) {
    return withThrown(error, [](const Thrown& t) { return t.typeName; });
}

std::string summarizeError(const std::exception& error) {
    if (const auto* api = asApiError(&error)) {
        const auto status = statusOf(*api);
        if (!status)
            return std::string(network::apiErrorKindName(api->kind)) + " " + target(*api);
        std::string out = "HTTP " + std::to_string(*status);
        // Only a non-empty string is shown; a number or object under "error" is left out of the
        // summary.
        if (auto code = serverCode(*api); code && code->is_string() && !code->get<std::string>().empty())
            out += " " + truncate(code->get<std::string>(), 120);
        return out + " " + target(*api);
    }
    // Goes through the pointer overload because the carried object may be a thrown text rather
    // than a std::exception.
    if (auto inner = wrapped(error))
        return summarizeError(inner);
    return firstLine(error.what());
}

std::string summarizeError(const std::exception_ptr& error) {
    return withThrown(error, [](const Thrown& t) {
        if (t.error)
            return summarizeError(*t.error);
        if (t.text)
            return firstLine(*t.text);
        return t.typeName;
    });
}

std::string compactMessage(const std::string& message, const std::exception_ptr& error) {
    QString out = QString::fromStdString(message);
    if (error) {
        // Thrown objects that are neither an exception nor a text give an empty string here, and
        // the message then keeps its wording.
        const std::string text = withThrown(error, [](const Thrown& t) {
            return t.error ? std::string(t.error->what()) : t.text.value_or(std::string());
        });
        // The empty check comes first because an empty text is found in every message. Each
        // occurrence of the text is replaced, not just the first.
        if (!text.empty() && message.find(text) != std::string::npos)
            out.replace(QString::fromStdString(text), QString::fromStdString(summarizeError(error)));
    }
    // The match is lazy and may span lines: it ends at the first "fix the server code." and takes
    // the white space before the paragraph with it.
    static const QRegularExpression boilerplate(QStringLiteral(R"(\s*This exception was thrown because.*?fix the server code\.)"),
                                                QRegularExpression::DotMatchesEverythingOption);
    // Must follow the replacement: the error's text may contain this paragraph, and removing it
    // earlier would keep that text from being found.
    out.remove(boilerplate);
    return out.trimmed().toStdString();
}

ordered_json describeError(const std::exception& error) {
    if (const auto* api = asApiError(&error)) {
        ordered_json out = ordered_json::object();
        const auto code = serverCode(*api);
        // The server's code is used only if it is a string without CJK characters; otherwise the
        // kind and the cause's type stand in.
        out["errorCode"] = code && code->is_string() && !hasCjk(code->get<std::string>()) ? code->get<std::string>()
                                                                                           : kindWithInner(*api);
        const auto status = statusOf(*api);
        out["status"] = status ? std::to_string(*status) : std::string(network::apiErrorKindName(api->kind));
        if (auto tls = tlsReason(error))
            out["tlsReason"] = *tls;
        if (auto net = networkReason(error))
            out["networkReason"] = *net;
        return out;
    }
    // Outside HTTP errors at most one reason is reported. A std::system_error with code 111 gives
    // errorCode "system_error" and networkReason "connection_refused".
    if (auto tls = tlsReason(error))
        return {{"errorCode", errorTypeName(error)}, {"tlsReason", *tls}};
    if (auto net = networkReason(error))
        return {{"errorCode", errorTypeName(error)}, {"networkReason", *net}};
    return {{"errorCode", codeOf(error)}};
}

ordered_json describeError(const std::exception_ptr& error) {
    return withThrown(error, [](const Thrown& t) -> ordered_json {
        if (t.error)
            return describeError(*t.error);
        // A thrown text is its own code, so throw "disk_full" gives "disk_full". CJK text becomes
        // "String", as does an empty text through the type name below.
        if (t.text && !t.text->empty())
            return {{"errorCode", hasCjk(*t.text) ? std::string("String") : *t.text}};
        return {{"errorCode", t.typeName}};
    });
}

} // namespace glimmerpad::obs
