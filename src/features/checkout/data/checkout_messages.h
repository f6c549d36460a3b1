#pragma once

// The texts the checkout shows for refused or uncertain money operations: pure functions of the
// language and a failure or code.

#include "core/models/checkout_models.h"
#include "core/utils/app_language.h"
#include "core/utils/money.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace glimmerpad::checkout {

// The e-gift refusal of a code; none for a code it does not know.
std::optional<QString> egiftRefusalMessage(AppLanguage lang, const std::string& code);
// The text of a failed checkout step.
QString checkoutFailureMessage(AppLanguage lang, const std::exception_ptr& failure, bool taxExempt = false);

struct RefusalContext {
    bool taxExemptWithoutDiscountApproval = false;
    bool certificateWritePending = false;
    bool sellsCertificate = false;
};
// The toast of a refused or lost checkout request.
QString checkoutRefusalText(AppLanguage lang, const std::exception_ptr& failure, const RefusalContext& context);
// The message with the note that a card was charged, so staff do not swipe again.
QString withCardChargedNote(AppLanguage lang, const QString& message, const std::optional<models::PaymentEntry>& cardLeg);
// The tender's name on the completion summary.
QString checkoutTenderLabel(AppLanguage lang, const QString& method);
// A refusal code that means the quote behind the payment was out of date.
bool isStaleQuoteRefusal(const std::string& code, bool sellsCertificate);

QString priceChangedText(AppLanguage lang);

} // namespace glimmerpad::checkout
