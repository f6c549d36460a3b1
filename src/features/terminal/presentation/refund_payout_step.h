#pragma once

// The whole payout step for refunds whose caller does not choose the payout itself: ask how the
// money goes back, run the caller's confirmation, drive the payout, and after a failed card refund
// switched to cash, ask again with cash selected.

#include "features/terminal/presentation/refund_payout.h"
#include "features/terminal/presentation/refund_payout_driver.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad::terminal {

class RefundPayoutDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The payout step makes its dialog")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
    Q_PROPERTY(QString confirmLabel READ confirmLabel CONSTANT)
    Q_PROPERTY(QString cancelLabel READ cancelLabel NOTIFY changed)
    Q_PROPERTY(bool destructive READ destructive CONSTANT)
    Q_PROPERTY(glimmerpad::RefundPayoutChoiceModel* choice READ choice CONSTANT)

public:
    RefundPayoutDialogViewModel(QString title, QString confirmLabel, RefundPayoutPreview preview,
                                RefundPayoutCardState cardState, RefundPayoutMethod initialMethod, bool destructive,
                                QObject* parent = nullptr);

    QString title() const { return title_; }
    QString amountText() const;
    QString confirmLabel() const { return confirmLabel_; }
    QString cancelLabel() const;
    bool destructive() const { return destructive_; }
    RefundPayoutChoiceModel* choice() const { return choice_; }
    // The method the confirm button would answer now.
    RefundPayoutMethod effectiveMethod() const;

    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

    // None until closed, and none when cancelled.
    const std::optional<RefundPayoutMethod>& answer() const { return answer_; }
    bool isClosed() const { return closed_; }

signals:
    void changed();
    void closed();

private:
    void finish(std::optional<RefundPayoutMethod> answer);

    QString title_;
    QString confirmLabel_;
    RefundPayoutPreview preview_;
    RefundPayoutCardState cardState_;
    bool destructive_;
    RefundPayoutChoiceModel* choice_;
    std::optional<RefundPayoutMethod> answer_;
    bool closed_ = false;
};

struct RefundPayoutStepResult {
    RefundPayoutEnd end = RefundPayoutEnd::stay;
    RefundPayoutMethod method;
};

// None when the cashier cancelled, the confirmation said no, or the screen went away.
QCoro::Task<std::optional<RefundPayoutStepResult>>
askAndDriveRefundPayout(std::shared_ptr<RefundPayoutDriver> driver, std::shared_ptr<RefundPayoutUi> ui,
                        std::function<QCoro::Task<bool>()> confirm, QString confirmLabel, bool destructive,
                        RefundPayoutOp op, RefundPayoutPreview preview, QString title, bool cardAllowed = true);

} // namespace glimmerpad::terminal
