#pragma once

// One press of Refund on a sold gift certificate, as its two halves share it:
// certificate_refund_actions.cpp runs it over the card money-back run (what it says and reports, how
// it books), certificate_refund_steps.cpp holds the certificate's own steps of a new refund (its
// preview, its confirmation, the card step's arguments).

#include "core/observability/obs_event.h"
#include "core/utils/money.h"
#include "features/card_transactions/presentation/card_refund_run.h"
#include "features/vouchers/presentation/certificate_refund_actions.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::vouchers::certificate_refund {

using OJson = nlohmann::ordered_json;

struct RefundRun {
    CertificateRefundPorts ports;
    QString code;
    std::int64_t ticketId = 0; // as the screen gave it
    std::int64_t voucherId = 0;
    CertificateRefundPreview preview;
    std::optional<std::int64_t> staffId;
    card_transactions::CardRefundRunPtr refund;

    bool mounted() const { return !ports.mounted || ports.mounted(); }
};
using RunPtr = std::shared_ptr<RefundRun>;

// What a booked refund tells staff and leaves as its breadcrumb.
struct Booked {
    std::optional<Money> amount;
    std::optional<Money> cashAmount;
    bool hasCustomLegs = false;
    bool bookOnly = false;
    std::optional<std::string> reversalRef; // with a card reversal
};

void reportRefund(const RefundRun& run, const std::string& reason, const std::exception_ptr& error,
                  obs::ObsSeverity severity = obs::ObsSeverity::warning, const OJson& extra = OJson::object());
// A 409 refusal's code ("" without one), or 404 "voucher_not_found"; none for anything else.
std::optional<std::string> refusalCode(const std::exception_ptr& failure);
QString errorMessage(const RefundRun& run, const std::exception_ptr& failure);
void toastError(const RefundRun& run, const QString& text);
// Reads the certificate again (the reply of a refusal names no change).
void refreshVouchers(const RefundRun& run);
// The booking of `body` under `key`.
card_transactions::CardRefundBooking bookingOf(const RunPtr& run, OJson body, QString key, Booked b);
// The certificate's own steps of a new refund.
card_transactions::CardRefundSteps refundSteps(const RunPtr& run);

} // namespace glimmerpad::vouchers::certificate_refund
