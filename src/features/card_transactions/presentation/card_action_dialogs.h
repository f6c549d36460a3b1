#pragma once

// The two dialogs every card money action of the card transactions screen shares: the
// confirmation before it, and the retry offer after the terminal declined it.

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <optional>

namespace glimmerpad::boot {
class ShellDialogs;
}

namespace glimmerpad {

// Every text comes from the caller; `destructive` draws the note and the confirm button in red.
struct TransactionConfirm {
    QString title;
    QString subtitle;    // what the action concerns
    QString amountLine;  // the money at stake, with its label
    QString detailLine;  // a secondary figure or identifier
    QString note;        // what the action does and whether it can be undone
    QString confirmLabel;
    bool destructive = false;
};

// True only for the confirm button; Cancel, a tap outside and the back action give false. The
// caller checks that its screen is still shown before it acts.
QCoro::Task<bool> showTransactionConfirmDialog(boot::ShellDialogs& dialogs, TransactionConfirm confirm);

// The card operations whose decline offers a retry, each with its own title, subtitle and button.
enum class TerminalRetryUse { tipAdjust, batchClose, voidSale, refund };

struct TerminalRetry {
    QString title;
    QString subtitle;
    QString retryLabel;
    // Display lines shown first: {"text": ..., "strong": bool}.
    QVariantList details;
    // The terminal's reason (terminalFailureMessage).
    QString message;
};

// Title, subtitle and retry label of a use, in the active language (details and message empty).
TerminalRetry terminalRetryTexts(TerminalRetryUse use);

// The details of one card transaction: the card label, with " · #" and the order number when
// there is one, then "Transaction total " and the amount text in bold.
QVariantList terminalRetryDetailLines(const QString& cardLabel, std::optional<std::int64_t> orderNumber,
                                      const QString& amountText);

// Opens the retry dialog; it completes when the dialog closes, after starting `retry` when the
// retry button closed it. Closing it any other way runs nothing. Callers need not wait for it.
QCoro::Task<> showTerminalRetryDialog(boot::ShellDialogs& dialogs, TerminalRetry texts, std::function<void()> retry);

} // namespace glimmerpad
