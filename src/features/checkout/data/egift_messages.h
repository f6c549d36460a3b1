#pragma once

// The e-gift's own texts in the checkout: the leg's label, card and decline texts, and the line and
// buttons of the banner shown while a deduction is open on the ticket.

#include "core/utils/app_language.h"
#include "features/checkout/data/stored_value_ports.h"

#include <QString>

#include <optional>

namespace glimmerpad::checkout {

QString egiftLegLabel(AppLanguage lang, const QString& maskedRef);
QString egiftCardStatusMessage(AppLanguage lang, const QString& cardStatus);
QString egiftDeclinedMessage(AppLanguage lang, const EgiftDeductionDto& deduction);
QString egiftLookupFailureMessage(AppLanguage lang, EgiftLookupFailure failure);
// A deduction whose card payment started elsewhere (or whose record this device lost) cannot be
// continued here.
QString egiftCardNotRecoverableMessage(AppLanguage lang, bool noTerminal);
// The deduction the screen shows was used or given back elsewhere: the screen must be opened again.
QString egiftOutOfDateMessage(AppLanguage lang);

// The body of the question before a deduction is released.
QString egiftReleaseConfirmMessage(AppLanguage lang, const QString& amountText, const QString& cardLabel,
                                   const std::optional<QString>& pendingCardAmountText, bool cardStarted, bool noTerminal);

enum class EgiftBannerState { waiting, cardStarted, held };
EgiftBannerState egiftBannerState(const EgiftDeductionDto& deduction);

struct EgiftBannerText {
    QString line;
    QString secondary; // left: cancel or release
    QString primary;   // right: retry or continue
};
EgiftBannerText egiftBannerText(AppLanguage lang, const EgiftDeductionDto& deduction);

} // namespace glimmerpad::checkout
