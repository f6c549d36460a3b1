#pragma once

#include "core/utils/money.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad::gift_cards {

// One balance adjustment being entered: the sign, the unsigned amount from the keypad and the
// reason. It knows nothing of the card; the primary alone refuses a balance below zero.
class AdjustBalanceSheetViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The gift card detail makes it for its sheet")
    Q_PROPERTY(bool isAdd READ isAdd WRITE setAdd NOTIFY changed)
    Q_PROPERTY(qint64 amountCents READ amountCents WRITE setAmountCents NOTIFY changed)
    Q_PROPERTY(QString reason READ reason WRITE setReason NOTIFY changed)
    // "+$25.00" / "−$25.00" (U+2212), "$0.00" without an amount.
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
    Q_PROPERTY(bool hasAmount READ hasAmount NOTIFY changed)
    // What the keypad starts from: the amount in dollars, or undefined without one.
    Q_PROPERTY(QVariant keypadInitial READ keypadInitial NOTIFY changed)

public:
    explicit AdjustBalanceSheetViewModel(QObject* parent = nullptr) : QObject(parent) {}

    bool isAdd() const { return isAdd_; }
    void setAdd(bool add);
    qint64 amountCents() const { return amount_.cents(); }
    void setAmountCents(qint64 cents);
    QString reason() const { return reason_; }
    void setReason(const QString& reason);
    QString amountText() const;
    bool canConfirm() const;
    bool hasAmount() const { return amount_ > Money::zero(); }
    QVariant keypadInitial() const;

    // The keypad's answer: whole cents, or undefined when it was cancelled (the amount stays).
    Q_INVOKABLE void takeKeypad(const QVariant& cents);
    // {"amountCents": signed, "reason": trimmed}; empty while it cannot be confirmed.
    Q_INVOKABLE QVariantMap result() const;

    Money signedAmount() const { return isAdd_ ? amount_ : -amount_; }

signals:
    void changed();

private:
    bool isAdd_ = true;
    Money amount_;
    QString reason_;
};

} // namespace glimmerpad::gift_cards
