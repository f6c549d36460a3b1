#pragma once

#include "core/utils/money.h"
#include "shared/ui/amount_entry.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad {

// The state of one amount keypad dialog: its entry, the maximum check and the OK gate. The
// dialog (AmountNumpad.qml) binds to it and forwards key taps. Its configuration is in dollars as
// the screens show them; what it answers is whole cents (a count typed on it comes back × 100).
class AmountNumpadViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Configuration, set by whoever opens the keypad.
    Q_PROPERTY(QVariant initial READ initial WRITE setInitial NOTIFY configChanged)
    Q_PROPERTY(bool allowDecimal READ allowDecimal WRITE setAllowDecimal NOTIFY configChanged)
    Q_PROPERTY(QVariant maxValue READ maxValue WRITE setMaxValue NOTIFY configChanged)
    Q_PROPERTY(QString prefix READ prefix WRITE setPrefix NOTIFY configChanged)
    Q_PROPERTY(QString suffix READ suffix WRITE setSuffix NOTIFY configChanged)
    Q_PROPERTY(QVariant changeDue READ changeDue WRITE setChangeDue NOTIFY configChanged)
    Q_PROPERTY(bool confirmEnabled READ confirmEnabled WRITE setConfirmEnabled NOTIFY configChanged)
    // Amounts offered as one-tap buttons, in dollars.
    Q_PROPERTY(QVariantList quickAmounts READ quickAmounts WRITE setQuickAmounts NOTIFY configChanged)
    // What the dialog shows.
    Q_PROPERTY(QString text READ text NOTIFY entryChanged)
    Q_PROPERTY(QString amountText READ amountText NOTIFY entryChanged)
    // The entry in whole cents (0 when nothing is typed).
    Q_PROPERTY(qint64 cents READ cents NOTIFY entryChanged)
    Q_PROPERTY(bool overMax READ overMax NOTIFY entryChanged)
    Q_PROPERTY(QString maxWarning READ maxWarning NOTIFY entryChanged)
    Q_PROPERTY(bool okEnabled READ okEnabled NOTIFY entryChanged)
    Q_PROPERTY(QString changeDueText READ changeDueText NOTIFY configChanged)
    Q_PROPERTY(bool changePositive READ changePositive NOTIFY configChanged)
    // The quick amounts as their buttons show them, in the shared money format.
    Q_PROPERTY(QStringList quickAmountLabels READ quickAmountLabels NOTIFY configChanged)

public:
    explicit AmountNumpadViewModel(QObject* parent = nullptr);

    QVariant initial() const { return initial_; }
    void setInitial(const QVariant& v);
    bool allowDecimal() const { return allowDecimal_; }
    void setAllowDecimal(bool on);
    QVariant maxValue() const { return maxValue_; }
    void setMaxValue(const QVariant& v);
    QString prefix() const { return prefix_; }
    void setPrefix(const QString& p);
    QString suffix() const { return suffix_; }
    void setSuffix(const QString& s);
    QVariant changeDue() const { return changeDue_; }
    void setChangeDue(const QVariant& v);
    bool confirmEnabled() const { return confirmEnabled_; }
    void setConfirmEnabled(bool on);
    QVariantList quickAmounts() const { return quickAmounts_; }
    void setQuickAmounts(const QVariantList& amounts);

    QString text() const { return entry().text(); }
    QString amountText() const;
    qint64 cents() const;
    bool overMax() const;
    QString maxWarning() const;
    // Off while the entry is over the maximum or more than any amount of cents holds.
    bool okEnabled() const { return confirmEnabled_ && entered() && !overMax(); }
    QString changeDueText() const;
    bool changePositive() const;
    QStringList quickAmountLabels() const;

    // One key of the grid: "0"-"9", "C" or "⌫".
    Q_INVOKABLE void key(const QString& label);
    // A quick amount replaces the entry, and the caller is told even when it is unchanged.
    Q_INVOKABLE void quickAmount(double amount);
    // The quick amount at `index` of quickAmounts; nothing for an index out of range.
    Q_INVOKABLE void quickAmountAt(int index);
    // Starts a fresh entry from the configuration (a dialog opened again).
    Q_INVOKABLE void reset();
    // OK: reports the entered cents (0 when nothing was typed) unless OK is disabled.
    Q_INVOKABLE bool submit();

signals:
    void configChanged();
    void entryChanged();
    void valueEdited(qint64 cents);  // the on-changed callback
    void submitted(qint64 cents);    // the on-submit callback

private:
    const AmountEntry& entry() const;
    // The entry read into cents once; none when no amount of cents holds it.
    std::optional<Money> entered() const;
    void resetEntryIfUntouched();
    template <class Change>
    void edit(Change change, bool always);

    QVariant initial_;
    bool allowDecimal_ = true;
    QVariant maxValue_;
    QString prefix_ = QStringLiteral("$");
    QString suffix_;
    QVariant changeDue_;
    bool confirmEnabled_ = true;
    QVariantList quickAmounts_;
    mutable std::optional<AmountEntry> entry_;
    bool touched_ = false;
};

} // namespace glimmerpad
