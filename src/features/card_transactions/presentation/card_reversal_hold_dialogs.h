#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace glimmerpad::boot {
class ShellDialogs;
}

namespace glimmerpad {

// Opens the card reversal hold's dialogs on the dialog host.
class CardReversalHoldDialogs {
public:
    explicit CardReversalHoldDialogs(boot::ShellDialogs& dialogs) : dialogs_(dialogs) {}

    // The manager's attestation before a stale card refund hold is cleared: true for "Clear hold".
    QCoro::Task<bool> confirmClearHold(QString holdMessage, QString saleReference) const;

private:
    boot::ShellDialogs& dialogs_;
};

} // namespace glimmerpad
