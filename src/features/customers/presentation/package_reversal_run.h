#pragma once

// One press of Refund, Void or Record refund on a customer package, as its two halves share it:
// package_reversal_flow.cpp runs it over the card money-back run (what it says and reports, how it
// books), package_reversal_steps.cpp holds the package's own steps of a new refund or void (its
// dialogs and previews, the payout the primary may offer, the card step's arguments).

#include "core/models/checkout_models.h"
#include "core/observability/obs_event.h"
#include "core/utils/money.h"
#include "features/card_transactions/presentation/card_refund_run.h"
#include "features/customers/presentation/package_reversal_flow.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::customers::package_reversal {

using OJson = nlohmann::ordered_json;

// What a booking says besides its card part.
struct PackageBodyArgs {
    QString kind; // "refund" or "void"
    Money real;
    std::optional<PackageRefundChoice> refund;
    std::optional<QString> reason;
    std::optional<std::int64_t> staffId;
};

struct Run {
    PackageReversalPorts ports;
    PackageReversalTarget target;
    PackageBodyArgs args;
    Money card; // the card part of the final preview
    std::optional<models::RefundPayoutPreview> payout; // the primary's payout, where it offers one
    // The card money back: the flow's own elevation, the record, the booking.
    card_transactions::CardRefundRunPtr refund;

    std::int64_t id() const { return target.package.id; }
    bool mounted() const { return !ports.mounted || ports.mounted(); }
    QString holder() const { return packageHolder(target.customerName, target.customerId); }
};
using RunPtr = std::shared_ptr<Run>;

OJson packageBody(const PackageBodyArgs& a, const std::optional<OJson>& cardReversal, bool byHand,
                  const std::optional<models::Json>& payout);

void report(const Run& run, const std::string& message, const std::string& reason, const std::exception_ptr& error,
            obs::ObsSeverity severity = obs::ObsSeverity::warning, const OJson& extra = OJson::object());
// "package reversal <what> failed (<type>)" under the reason.
void reportFailed(const Run& run, const char* what, const char* reason, const std::exception_ptr& error,
                  obs::ObsSeverity severity = obs::ObsSeverity::warning, const OJson& extra = OJson::object());
void logStep(const Run& run, const std::string& action, std::optional<Money> amount, const QString& sentence);
void toastError(const Run& run, const QString& text);
// The packages, reports, tickets and sessions read again; a failure is reported under the reason.
void invalidate(const Run& run, const char* reason, const char* message);
// The words of a refusal: the hold's holder, else the bar's table; none for a code without words.
std::optional<QString> refusalText(const Run& run, const std::exception_ptr& failure);
QString errorMessage(const Run& run, const std::exception_ptr& failure);

// The booking of `body` under `key`, as a new refund or a stored record books it.
card_transactions::CardRefundBooking bookingOf(const RunPtr& run, QString kind, OJson body, std::string key);
// The package's own steps of a new refund or void.
card_transactions::CardRefundSteps reversalSteps(const RunPtr& run);

QString failedText();
QString doneText();
QString byHandText(Money card);

} // namespace glimmerpad::customers::package_reversal
