#pragma once

#include "core/models/online_deposit_error.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace glimmerpad {

class AppToast;

// A failed money request as the API client classifies it.
struct MoneyFailure {
    enum class Cause { PrimaryUnreachable, Timeout, Rejected, Unknown };
    Cause cause = Cause::Unknown;
    QString errorCode;                // the server's code, empty when there is none
    bool changeSaved = false;         // an earlier step of the change was saved
    bool laterChangeDropped = false;  // a later change was dropped after an earlier one was saved
};

// The toast text that explains a failed money request in words a cashier can act on.
QString messageFor(const MoneyFailure& failure);

QString onlineDepositErrorText(OnlineDepositError error, bool inAppointment = false);

// Turns every money failure it is told about into an error toast (4 s, not closable) on `toast`
// (none: nothing shows). The main scaffold connects one listener to the money failure notifier.
class MoneyFailureListener : public QObject {
    Q_OBJECT
public:
    explicit MoneyFailureListener(AppToast* toast, QObject* parent = nullptr) : QObject(parent), toast_(toast) {}
public slots:
    void onFailure(const glimmerpad::MoneyFailure& failure);

private:
    QPointer<AppToast> toast_;
};

} // namespace glimmerpad
