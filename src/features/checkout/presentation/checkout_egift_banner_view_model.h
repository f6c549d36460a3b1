#pragma once

// The e-gift banner of the checkout: shown while a deduction is open on the ticket, it says what
// state the deduction is in and offers retry or release. Its actions run the deduction flow over
// the dialog's e-gift port and hand what changed back to the dialog.

#include "features/checkout/data/egift_deduction_flow.h"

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
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
    Q_PROPERTY(bool blocked READ blocked NOTIFY changed)
    Q_PROPERTY(QString line READ line NOTIFY changed)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)
    Q_PROPERTY(QString secondaryLabel READ secondaryLabel NOTIFY changed)

public:
    explicit CheckoutEgiftBannerViewModel(CheckoutDialogViewModel* dialog, QObject* parent = nullptr);

    bool shown() const;
    bool waiting() const;
    bool blocked() const;
    QString line() const;
    QString primaryLabel() const;
    QString secondaryLabel() const;
    EgiftDeductionFlow& flow() { return *flow_; }

    // Retry while the cloud has not confirmed; continuing a taken deduction is the tenders' part.
    Q_INVOKABLE void primary();
    // Cancel or release the deduction (asking first when a card charge for the rest started).
    Q_INVOKABLE void secondary();
    QCoro::Task<> runPrimary();
    QCoro::Task<> runSecondary();

signals:
    void changed();
    // A taken deduction to continue: the tenders take it from here.
    void continueRequested();

private:
    // The flow starts from what the dialog shows now.
    void seedFlow();

    QPointer<CheckoutDialogViewModel> dialog_;
    std::unique_ptr<EgiftDeductionFlow> flow_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::checkout
