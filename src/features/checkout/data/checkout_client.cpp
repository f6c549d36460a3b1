/*
 * Sorts a captured failure by rethrowing it and catching it by type, to give a log text, a type
 * name or a yes or no. A null pointer is accepted throughout and falls through to the last return.
 */
#include "features/checkout/data/checkout_client.h"

#include "core/models/json_read.h"
#include "core/network/http/api_error.h"

namespace glimmerpad::checkout {

// A reply with status 409 and no error code gives "status 409"; without a reply the text is the
// name of the error kind.
std::string loggableFailure(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const network::ApiError& e) {
        std::string text = network::apiErrorKindName(e.kind);
        if (e.reply) {
            text = "status " + std::to_string(e.reply->status);
            const std::string code = e.errorCode();
            if (!code.empty())
                text += " " + code;
        }
        return text;
    } catch (const models::JsonDecodeError& e) {
        return "malformed reply at " + e.path();
    } catch (...) {
    }
    return failureTypeName(error);
}

// The specific types are caught before std::exception, which would otherwise take any that derive
// from it.
std::string failureTypeName(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const network::ApiError&) {
        return "ApiError";
    } catch (const models::JsonDecodeError&) {
        return "JsonDecodeError";
    } catch (const std::exception&) {
        return "Exception";
    } catch (...) {
    }
    return "Unknown";
}

// A reply of any status means the answer arrived, so the result is false. Without one, every kind
// but a bad certificate or a cancel counts as lost.
bool answerLost(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const network::ApiError& e) {
        if (e.reply)
            return false;
        return e.kind != network::ApiErrorKind::badCertificate && e.kind != network::ApiErrorKind::cancel;
    } catch (...) {
    }
    return false;
}

} // namespace glimmerpad::checkout
