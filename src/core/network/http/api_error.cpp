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
    auto j = reply->json();
    if (j.is_object() && j.contains("error") && j["error"].is_string())
        return j["error"];
    return {};
}

} // namespace glimmerpad::network
