#pragma once

// The e-gift banner of the checkout: shown while a deduction is open on the ticket, it says what
// state the deduction is in and offers the two ways on (retry or continue, cancel or release), over
// the dialog's deduction flow. After a deduction was found used or given back behind the screen's
// back it says the screen is out of date instead.

#include "features/checkout/data/egift_deduction_flow.h"
#include "shared/ui/changed_property_notifier.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace glimmerpad::checkout {

class CheckoutDialogViewModel;

class CheckoutEgiftBannerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the checkout dialog")
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged)
    Q_PROPERTY(bool blocked READ blocked NOTIFY blockedChanged)
    Q_PROPERTY(QString line READ line NOTIFY lineChanged)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY primaryLabelChanged)
    Q_PROPERTY(QString secondaryLabel READ secondaryLabel NOTIFY secondaryLabelChanged)
    Q_PROPERTY(bool stale READ stale NOTIFY staleChanged)
    Q_PROPERTY(QString staleText READ staleText NOTIFY staleTextChanged)

public:
    explicit CheckoutEgiftBannerViewModel(CheckoutDialogViewModel* dialog, QObject* parent = nullptr);

    bool shown() const;
    bool waiting() const;
    bool blocked() const;
    QString line() const;
    QString primaryLabel() const;
    QString secondaryLabel() const;
    bool stale() const;
    QString staleText() const;

    // Retry while the cloud has not confirmed; continue a taken deduction otherwise.
    Q_INVOKABLE void primary();
    // Cancel or release the deduction (asking first when a card charge for the rest started).
    Q_INVOKABLE void secondary();
    QCoro::Task<> runPrimary();
    QCoro::Task<> runSecondary();

signals:
    // Each emitted only when its value moved with the dialog (changed_property_notifier.h).
    void shownChanged();
    void waitingChanged();
    void blockedChanged();
    void lineChanged();
    void primaryLabelChanged();
    void secondaryLabelChanged();
    void staleChanged();
    void staleTextChanged();

private:
    const std::optional<EgiftDeductionDto>& deduction() const;

    QPointer<CheckoutDialogViewModel> dialog_;
    ChangedPropertyNotifier shownValues_{this};
};

} // namespace glimmerpad::checkout
