/*
 * Runs a write and, when it fails, files a report and picks the one text the user sees.
 * runGuardedMutation keeps the exception as a pointer, which the helpers rethrow to read its type
 * and reply. The report comes before the check that the screen is still there, so a failure is
 * filed even after the user has left.
 */
#include "shared/ui/guarded_mutation.h"

#include "core/network/client/api_client.h"
#include "core/observability/obs_event.h"
#include "shared/ui/screen_services.h"

#include <typeinfo>

namespace glimmerpad {

MutationReport mutationReportOn(const ScreenServices& services) {
    // The services are captured by copy, since the report can run after the caller's reference is
    // gone.
    return [services](const std::string& message, const nlohmann::ordered_json& context, std::exception_ptr error) {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::warning;
        draft.message = message;
        draft.context = context;
        draft.error = std::move(error);
        services.file(std::move(draft));
    };
}

std::optional<std::string> mutationErrorCode(const std::exception_ptr& failure) {
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        if (!e.reply)
            return std::nullopt;
        // With exceptions turned off, a body that is not JSON parses to a discarded value, which
        // is not an object and so gives no code.
        const auto body = nlohmann::json::parse(e.reply->body, nullptr, false);
        if (!body.is_object())
            return std::nullopt;
        const auto it = body.find("error");
        if (it == body.end() || !it->is_string())
            return std::nullopt;
        return it->get<std::string>();
    } catch (...) {
    }
    return std::nullopt;
}

bool outcomeUnknown(const std::exception_ptr& failure) {
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        // A reply of any kind settles the outcome, so only a time-out without one counts.
        return !e.reply && (e.kind == network::ApiErrorKind::receiveTimeout || e.kind == network::ApiErrorKind::sendTimeout);
    } catch (...) {
    }
    return false;
}

// Taken by value so that the callbacks live in the coroutine while the write is awaited.
QCoro::Task<bool> runGuardedMutation(GuardedMutation m) {
    std::exception_ptr failure;
    try {
        co_await m.mutation();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    std::string typeName = "unknown";
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        typeName = typeid(e).name();
    } catch (...) {
    }
    nlohmann::ordered_json context = nlohmann::ordered_json::object();
    context["reason"] = m.reason;
    // Copied after "reason", so a member of that name in eventContext replaces it.
    for (const auto& [key, value] : m.eventContext.items())
        context[key] = value;
    try {
        if (m.report)
            m.report(m.reason + " failed (" + typeName + ")", context, failure);
        if (m.mounted && !m.mounted())
            co_return false;
        QString text = m.failureMessage;
        // The most specific text wins: messageForFailure, then messageFor, which is asked even
        // when there is no code, then failureMessage.
        std::optional<QString> special = m.messageForFailure ? m.messageForFailure(failure) : std::nullopt;
        if (special) {
            text = *special;
        } else if (m.messageFor) {
            if (const auto specific = m.messageFor(mutationErrorCode(failure)))
                text = *specific;
        }
        if (m.show)
            m.show(text);
    } catch (...) {
    }
    co_return false;
}

} // namespace glimmerpad
