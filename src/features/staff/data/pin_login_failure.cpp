/*
 * Sorts the exception of a PIN sign-in into a failure kind and reads how long a 429 asks the user
 * to wait. Both functions rethrow the exception_ptr to match it by type, and both accept null. The
 * classification goes from specific to general: handshake failures, then certain reply statuses,
 * then the kind of transport error, with systemError for the rest. It doesn't return wrongPin, so
 * that value has to come from elsewhere.
 */
#include "features/staff/data/pin_login_failure.h"

#include "core/network/client/api_client.h"
#include "core/network/lan/lan_session.h"

#include <charconv>

namespace glimmerpad::staff {

const char* pinLoginFailureKindText(PinLoginFailureKind kind) {
    switch (kind) {
    case PinLoginFailureKind::wrongPin:
        return "PinLoginFailureKind.wrongPin";
    case PinLoginFailureKind::notTrusted:
        return "PinLoginFailureKind.notTrusted";
    case PinLoginFailureKind::unreachable:
        return "PinLoginFailureKind.unreachable";
    case PinLoginFailureKind::systemError:
        return "PinLoginFailureKind.systemError";
    case PinLoginFailureKind::tooManyAttempts:
        return "PinLoginFailureKind.tooManyAttempts";
    }
    // Reached only by a value outside the enumerators. The switch has no default, which lets
    // compilers warn when a new kind is left out.
    return "PinLoginFailureKind.systemError";
}

namespace {

bool pinCauseIsLanHandshake(const std::exception_ptr& cause) {
    if (!cause)
        return false;
    try {
        std::rethrow_exception(cause);
    } catch (const network::LanHandshakeException&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

PinLoginFailureKind classifyPinLoginFailure(const std::exception_ptr& error) {
    using network::ApiErrorKind;
    if (!error)
        return PinLoginFailureKind::systemError;
    try {
        std::rethrow_exception(error);
    } catch (const network::LanHandshakeException&) {
        return PinLoginFailureKind::notTrusted;
    } catch (const network::ApiError& e) {
        // A handshake failure can arrive wrapped in an ApiError whose own kind might pass for a
        // connection problem, so the cause is tested before the switch on kind.
        if (pinCauseIsLanHandshake(e.cause))
            return PinLoginFailureKind::notTrusted;
        // Both the status and the error code must match; a 401 with another code goes on to the
        // switch.
        if (e.reply && e.reply->status == 401 && e.errorCode() == "lan_auth_required")
            return PinLoginFailureKind::notTrusted;
        if (e.reply && e.reply->status == 429)
            return PinLoginFailureKind::tooManyAttempts;
        switch (e.kind) {
        case ApiErrorKind::badCertificate:
            return PinLoginFailureKind::notTrusted;
        case ApiErrorKind::connectionTimeout:
        case ApiErrorKind::sendTimeout:
        case ApiErrorKind::receiveTimeout:
        case ApiErrorKind::connectionError:
            return PinLoginFailureKind::unreachable;
        default:
            return PinLoginFailureKind::systemError;
        }
    } catch (...) {
        return PinLoginFailureKind::systemError;
    }
}

std::optional<int> pinRetryAfterSeconds(const std::exception_ptr& error) {
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const network::ApiError& e) {
        if (!e.reply || e.reply->status != 429)
            return std::nullopt;
        const std::string text = e.reply->headers.value("Retry-After");
        int seconds = 0;
        // "30" gives 30, while "0" and "-5" are raised to 1. A date, an empty header or a number
        // too large for int fails to parse and also gives 1. Trailing text is ignored, so "12abc"
        // gives 12.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        if (ec != std::errc() || text.empty())
            return 1;
        return std::max(1, seconds);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace glimmerpad::staff
