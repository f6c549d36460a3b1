/*
 * Examines stored exceptions by rethrowing them and catching by type, both to decide whether a
 * failed read is tried again and to extract the refusal code of a failed write.
 * salonProviderRetry() combines the two classifiers above it, while mutationErrorCode() works on
 * its own. A null pointer or an unrecognised exception gives false or nullopt, so nothing escapes
 * to the caller.
 */
#include "core/data/provider_retry.h"

#include "core/network/http/api_error.h"

#include <algorithm>
#include <any>
#include <optional>
#include <variant>
#include <functional>
#include <typeinfo>

namespace glimmerpad::data {

bool isRetryableTransportFailure(const std::exception_ptr& error) {
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const HttpClientFailure& f) {
        if (f.hasResponse()) {
            return false;
        }
        // Checked before the kind, because a handshake failure may arrive with a kind such as
        // badCertificate or unknown, which the switch below refuses.
        if (f.tlsHandshakeFailed()) {
            return true;
        }
        switch (f.kind()) {
        case HttpFailureKind::connectionError:
        case HttpFailureKind::connectTimeout:
        case HttpFailureKind::sendTimeout:
        case HttpFailureKind::receiveTimeout:
            return true;
        default:
            return false;
        }
    } catch (const network::ApiError& e) {
        // The device's API client: a failure without a reply.
        if (e.reply)
            return false;
        switch (e.kind) {
        case network::ApiErrorKind::connectionError:
        case network::ApiErrorKind::connectionTimeout:
        case network::ApiErrorKind::sendTimeout:
        case network::ApiErrorKind::receiveTimeout:
        // Retryable by its kind alone here; for an HttpClientFailure the same kind counts only
        // with the TLS flag set.
        case network::ApiErrorKind::badCertificate:
            return true;
        default:
            return false;
        }
    } catch (...) {
        return false;
    }
}

bool isProgrammingError(const std::exception_ptr& error) {
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::logic_error&) {
        // Covers subclasses such as std::out_of_range too. HttpClientFailure derives from
        // std::runtime_error, so it does not end up here.
        return true;
    } catch (const std::bad_cast&) { // also std::bad_any_cast
        return true;
    } catch (const std::bad_optional_access&) {
        return true;
    } catch (const std::bad_variant_access&) {
        return true;
    } catch (const std::bad_function_call&) {
        return true;
    } catch (...) {
        return false;
    }
}

std::optional<std::chrono::milliseconds> salonProviderRetry(int retryCount, const std::exception_ptr& error) {
    // Also keeps the shift below small; the count is expected to be zero or more.
    if (retryCount >= 3) {
        return std::nullopt;
    }
    if (isProgrammingError(error)) {
        return std::nullopt;
    }
    if (isRetryableTransportFailure(error)) {
        // Counts 0, 1 and 2 give 200 * 1, 200 * 2 and 200 * 4 ms. The 2000 ms cap would first
        // matter at count 4 (3200 ms), beyond the present limit of three retries.
        const auto delay = std::chrono::milliseconds(200) * (1 << retryCount);
        return std::min(delay, std::chrono::milliseconds(2000));
    }
    return std::nullopt;
}

std::optional<QString> mutationErrorCode(const std::exception_ptr& error) {
    if (!error) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(error);
    } catch (const HttpClientFailure& f) {
        if (!f.hasResponse()) {
            return std::nullopt;
        }
        nlohmann::ordered_json decoded;
        if (const auto* json = std::get_if<nlohmann::ordered_json>(&f.body())) {
            decoded = *json;
        } else if (const auto* text = std::get_if<QByteArray>(&f.body())) {
            // The last argument turns parse exceptions off, so malformed text comes back as a
            // discarded value, tested next.
            decoded = nlohmann::ordered_json::parse(text->constBegin(), text->constEnd(), nullptr, false);
            if (decoded.is_discarded()) {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
        if (!decoded.is_object()) {
            return std::nullopt;
        }
        // {"error":"slot_taken"} yields slot_taken; a missing member, or one holding a number or
        // an object, yields none.
        auto it = decoded.find("error");
        if (it == decoded.end() || !it->is_string()) {
            return std::nullopt;
        }
        return QString::fromStdString(it->get<std::string>());
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace glimmerpad::data
