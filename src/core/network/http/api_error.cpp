/*
 * Reduces an HTTP failure to plain values: its kind as text, the reply's status and the reply's
 * error code. The two functions that take an exception_ptr work alike: they rethrow the stored
 * failure, catch it as an ApiError and fall through to 0 or an empty string for anything else.
 */
#include "core/network/http/api_error.h"

namespace glimmerpad::network {

const char* apiErrorKindName(ApiErrorKind kind) {
    switch (kind) {
    case ApiErrorKind::connectionTimeout: return "connectionTimeout";
    case ApiErrorKind::sendTimeout: return "sendTimeout";
    case ApiErrorKind::receiveTimeout: return "receiveTimeout";
    case ApiErrorKind::badCertificate: return "badCertificate";
    case ApiErrorKind::badResponse: return "badResponse";
    case ApiErrorKind::cancel: return "cancel";
    case ApiErrorKind::connectionError: return "connectionError";
    case ApiErrorKind::unknown: return "unknown";
    }
    return "unknown";
}

std::string ApiError::errorCode() const {
    if (!reply)
        return {};
    // json() parses without throwing, so an HTML or cut-off body comes back as a non-object and
    // yields the empty code.
    auto j = reply->json();
    if (j.is_object() && j.contains("error") && j["error"].is_string())
        return j["error"];
    return {};
}

int replyStatus(const std::exception_ptr& failure) {
    if (!failure)
        return 0;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError& e) {
        return e.reply ? e.reply->status : 0;
    } catch (...) {
    }
    return 0;
}

std::string replyCode(const std::exception_ptr& failure) {
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError& e) {
        return e.errorCode();
    } catch (...) {
    }
    return {};
}

} // namespace glimmerpad::network
