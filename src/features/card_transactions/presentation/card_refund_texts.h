#pragma once

// The words of the card money-back run that the package, certificate and gift card refunds share,
// in English, Traditional and Simplified Chinese.

#include "core/utils/money.h"
#include "features/card_transactions/data/pending_card_reversal_store.h"

#include <QDateTime>
#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace glimmerpad::card_transactions {

QString cardRefundFailedText(); // "Action failed. Please try again."
QString cardRefundByHandTitle();
QString cardRefundByHandLabel();
QString cardRefundRecordLabel();
QString cardRefundDiscardLabel();
QString cardRefundOldRecordText();
// A refund made by hand whose booking got no answer.
QString cardRefundByHandUnrecordedText();
// Why the card part is refunded by hand (no terminal, no card payment, more than one card).
QString cardRefundByHandText(Money card);
QString cardRefundThroughTerminalText();
// The toasts of a booked refund with a cash leg, with custom tenders, or both.
QString cardRefundBookedCashAndOtherText(Money cash);
QString cardRefundBookedCashText(Money cash);
QString cardRefundBookedRecordedOnlyText();
// The terminal refunded, and the primary would not book it: more than the card sale had left.
QString cardRefundExceedsSaleText(const QString& reference);
// The message after a booking that failed once the terminal refunded: without a record, without an
// answer, without an open session, beyond the card sale, or refused.
QString cardRefundAfterCardText(const QString& reference, bool hasRecord, const std::optional<std::string>& refusal);
// A 409 "card_reversal_exceeds_sale" reply that names what the sale had left and the card part.
std::optional<QString> cardRefundSaleTooSmallText(const std::exception_ptr& failure);

// The offer of a stored record, and whether discarding is offered.
struct CardRefundPrompt {
    QString text;
    bool canDiscard = false;
};

// The offer of a stored record of money the terminal refunded: its amount and time, the week-old
// note, the words of its refusal (a sale exceeded, else `refusalWords`); discarding is offered for a
// week-old record or after a permanent refusal.
CardRefundPrompt cardRefundStoredPrompt(const PendingCardRefund& record, const QDateTime& now, const QString& amount,
                                        const std::optional<QString>& refusalWords = std::nullopt);

} // namespace glimmerpad::card_transactions
