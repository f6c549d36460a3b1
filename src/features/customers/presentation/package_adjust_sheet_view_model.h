#pragma once

#include "core/utils/money.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace glimmerpad::customers {

// A correction of a package's balance by hand: sessions for a session package, money for a value
// package, signed, and the reason the primary records with it.
struct PackageAdjustment {
    std::optional<std::int64_t> sessionsDelta;
    std::optional<Money> valueDelta;
    QString reason;
};

// The adjust sheet of one package: add or deduct, the amount, the required reason. It only collects
// the correction; the packages tab sends it. It closes with true on OK, false on Cancel.
class PackageAdjustSheetViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The customers screen opens it")
    Q_PROPERTY(bool isValue READ isValue CONSTANT)
    Q_PROPERTY(bool adding READ adding NOTIFY changed)
    Q_PROPERTY(QString sessionsText READ sessionsText NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
    Q_PROPERTY(bool hasAmount READ hasAmount NOTIFY changed)
    // Dollars for the keypad to open on; 0 without an amount.
    Q_PROPERTY(double amountDollars READ amountDollars NOTIFY changed)
    Q_PROPERTY(QString reason READ reason NOTIFY changed)
    Q_PROPERTY(bool reasonMissing READ reasonMissing NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)

public:
    PackageAdjustSheetViewModel(const ScreenServices& services, bool isValue, QObject* parent = nullptr);

    bool isValue() const { return isValue_; }
    bool adding() const { return adding_; }
    QString sessionsText() const { return sessionsText_; }
    // "+$25.00", "−$25.00", or "$0.00" without an amount.
    QString amountText() const;
    bool hasAmount() const { return isValue_ ? valueCents_ > 0 : sessions_ > 0; }
    double amountDollars() const { return double(valueCents_) / 100.0; }
    QString reason() const { return reason_; }
    bool reasonMissing() const { return reason_.trimmed().isEmpty(); }
    bool canConfirm() const { return hasAmount() && !reasonMissing(); }
    // The correction OK would give; none while it cannot be confirmed.
    std::optional<PackageAdjustment> result() const;

    Q_INVOKABLE void setAdding(bool adding);
    // Digits only; anything else, or a number too large, counts as 0.
    Q_INVOKABLE void setSessionsText(const QString& text);
    // From the amount keypad, in whole cents; an undefined answer (cancelled) keeps the amount.
    Q_INVOKABLE void setAmountCents(const QVariant& cents);
    Q_INVOKABLE void setReason(const QString& text);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

signals:
    void changed();
    void closed(bool confirmed);

private:
    bool isValue_;
    bool adding_ = true;
    QString sessionsText_;
    std::int64_t sessions_ = 0;
    std::int64_t valueCents_ = 0;
    QString reason_;
    bool closed_ = false;
};

} // namespace glimmerpad::customers
