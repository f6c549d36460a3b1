/*
 * Builds observability events for card actions that went wrong and hands them to a reporter
 * supplied by the caller. Expected failures go through reportCardActionFailure, which files the
 * event cardActionFailureEvent builds; exceptions nobody caught go to the handler made by
 * uncaughtCardActionFailure. Both paths swallow what the reporter throws.
 */
#include "features/card_transactions/presentation/card_action_failure.h"

#include <iostream>

namespace glimmerpad {

namespace {

// An absent value becomes an explicit null, so its key still appears in the event's context.
nlohmann::ordered_json orNull(const std::optional<std::string>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json orNull(const std::optional<std::int64_t>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

} // namespace

// Action "void" with reason "declined" gives the message "card_transactions: void declined". Three
// parts of the context are left out rather than set to null: moneyRisk unless true, the terminal's
// fields without a result, and cardAmount without a value.
obs::ObsEventDraft cardActionFailureEvent(const CardActionFailure& f) {
    obs::ObsEventDraft draft;
    draft.type = "card_terminal_failure";
    draft.severity = f.severity;
    draft.message = "card_transactions: " + f.action + " " + f.reason;
    draft.error = f.error;
    nlohmann::ordered_json& c = draft.context;
    c["screen"] = "card_transactions";
    c["action"] = f.action;
    c["reason"] = f.reason;
    if (f.moneyRisk)
        c["moneyRisk"] = true;
    if (f.result) {
        const terminal::PaymentResult& r = *f.result;
        c["outcome"] = terminal::outcomeName(r.outcome);
        c["responseCode"] = orNull(r.responseCode);
        c["cloudFailure"] = r.cloudFailure
                                ? nlohmann::ordered_json(std::string("CloudFailure.") +
                                                         terminal::cloudFailureName(*r.cloudFailure))
                                : nlohmann::ordered_json(nullptr);
        c["unknown"] = r.unknown();
        c["transNo"] = orNull(r.transNo);
    }
    c["ticketId"] = orNull(f.ticketId);
    c["cardTransactionId"] = orNull(f.cardTransactionId);
    // The caller's number wins; otherwise the terminal result's is used. An empty one there counts
    // as missing, so the key becomes null instead of "".
    std::optional<std::string> merchantOrderNo = f.merchantOrderNo;
    if (!merchantOrderNo && f.result && !f.result->merchantOrderNo.empty())
        merchantOrderNo = f.result->merchantOrderNo;
    c["merchantOrderNo"] = orNull(merchantOrderNo);
    c["batchNo"] = orNull(f.batchNo);
    c["tipAmountCents"] = orNull(f.tipAmountCents);
    if (f.cardAmount)
        c["cardAmount"] = *f.cardAmount;
    return draft;
}

void reportCardActionFailure(const std::function<void(obs::ObsEventDraft)>& report, const CardActionFailure& failure) {
    if (!report)
        return;
    // The event is built inside the try as well, so a failure while assembling it is also dropped.
    try {
        report(cardActionFailureEvent(failure));
    } catch (...) {
        // Reporting a failure never becomes one.
    }
}

utils::DetachedFailure uncaughtCardActionFailure(std::function<void(obs::ObsEventDraft)> report) {
    return [report = std::move(report)](std::exception_ptr error) {
        const std::string text = obs::failureText(error);
        // Printed before the reporter is checked, so the error leaves a trace even when there is
        // no reporter or it throws.
        std::cerr << "Uncaught zone error: " << text << std::endl;
        if (!report)
            return;
        obs::ObsEventDraft draft;
        draft.type = "crash";
        draft.severity = obs::ObsSeverity::fatal;
        draft.message = text;
        draft.error = error;
        try {
            report(std::move(draft));
        } catch (...) {
        }
    };
}

} // namespace glimmerpad
