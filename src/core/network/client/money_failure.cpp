/*
 * Reduces the exception of a failed money request to a cause, then publishes it.
 * classifyMoneyFailure reads the kind of an ApiError and leaves the cause unknown for other
 * exceptions. report passes the result on in a fixed order: the stored copy, the unreachable mark,
 * the change callback, then the event; an empty callback is skipped.
 */
#include "core/network/client/money_failure.h"


namespace glimmerpad::network {

const char* moneyFailureCauseName(MoneyFailureCause cause) {
    switch (cause) {
    case MoneyFailureCause::primaryUnreachable: return "primaryUnreachable";
    case MoneyFailureCause::timeout: return "timeout";
    case MoneyFailureCause::rejected: return "rejected";
    case MoneyFailureCause::unknown: return "unknown";
    }
    return "unknown";
}

MoneyFailure classifyMoneyFailure(std::exception_ptr error, std::string operation) {
    MoneyFailure f;
    f.operation = std::move(operation);
    try {
        // std::rethrow_exception needs a non-null pointer, so a null one skips the throw and
        // leaves the cause unknown.
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiError& e) {
        switch (e.kind) {
        case ApiErrorKind::connectionTimeout:
        case ApiErrorKind::sendTimeout:
        case ApiErrorKind::receiveTimeout:
            f.cause = MoneyFailureCause::timeout;
            break;
        case ApiErrorKind::connectionError:
            f.cause = MoneyFailureCause::primaryUnreachable;
            break;
        case ApiErrorKind::badResponse:
            // Only a 4xx reply counts as a refusal: 409 gives rejected, while 500 or an absent
            // reply stays unknown.
            if (e.reply && e.reply->status >= 400 && e.reply->status <= 499) {
                f.cause = MoneyFailureCause::rejected;
                const std::string code = e.errorCode();
                if (!code.empty())
                    f.errorCode = code;
            }
            break;
        default:
            break;
        }
    } catch (...) {
    }
    return f;
}

void MoneyFailureNotifier::report(const MoneyFailure& failure) {
    // Stored before the callbacks run, so one that calls last() already sees this failure.
    last_ = failure;
    if (failure.cause == MoneyFailureCause::primaryUnreachable && markUnreachable_)
        markUnreachable_();
    if (onChanged)
        onChanged(failure);
    if (!report_)
        return;
    ClientEvent event;
    event.type = "error";
    event.severity = "warning";
    event.message = "money request failed: " + failure.operation + " (" + moneyFailureCauseName(failure.cause) + ")";
    if (failure.changeSaved)
        event.message += " after the change was saved";
    if (failure.laterChangeDropped)
        event.message += "; a later change was dropped";
    event.context["operation"] = failure.operation;
    event.context["cause"] = moneyFailureCauseName(failure.cause);
    if (failure.errorCode)
        event.context["errorCode"] = *failure.errorCode;
    report_(event);
}

} // namespace glimmerpad::network
