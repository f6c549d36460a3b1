/*
 * Asks how a refund goes back, gets the caller's confirmation and runs the payout, starting over
 * with cash when a card refund is switched. The dialog view-model holds the choice model and
 * closes once, with a method or with none. askAndDriveRefundPayout shows a new dialog each round
 * and passes its answer to the driver.
 */
#include "features/terminal/presentation/refund_payout_step.h"

#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::terminal {

RefundPayoutDialogViewModel::RefundPayoutDialogViewModel(QString title, QString confirmLabel, RefundPayoutPreview preview,
                                                         RefundPayoutCardState cardState, RefundPayoutMethod initialMethod,
                                                         bool destructive, QObject* parent)
    : QObject(parent), title_(std::move(title)), confirmLabel_(std::move(confirmLabel)), preview_(std::move(preview)),
      cardState_(cardState), destructive_(destructive), choice_(new RefundPayoutChoiceModel(this)) {
    choice_->setAmount(preview_.moneyTotal.dollars());
    choice_->setCardState(cardState_);
    choice_->setCustomMethods(preview_.customMethods);
    choice_->setChosen(initialMethod.method);
    // A pick becomes the chosen method through this connection, and effectiveMethod() reads it
    // from there.
    connect(choice_, &RefundPayoutChoiceModel::methodPicked, choice_, &RefundPayoutChoiceModel::setChosen);
    auto* catalogue = new AppLocalizations(nullptr, this);
    connect(catalogue, &AppLocalizations::languageChanged, this, &RefundPayoutDialogViewModel::changed);
}

QString RefundPayoutDialogViewModel::amountText() const {
    const QString amount = utils::formatMoney(preview_.moneyTotal.dollars());
    return tr3(QStringLiteral("Refund %1"), QStringLiteral("退款 %1"), QStringLiteral("退款 %1")).arg(amount);
}

QString RefundPayoutDialogViewModel::cancelLabel() const {
    return tr3(QStringLiteral("Cancel"), QStringLiteral("取消"), QStringLiteral("取消"));
}

// Resolved at the moment of asking, against the card state and the preview's custom methods, so
// the raw pick is not what confirm() answers with.
RefundPayoutMethod RefundPayoutDialogViewModel::effectiveMethod() const {
    return RefundPayoutMethod{effectiveRefundPayoutMethod(choice_->chosen(), cardState_, preview_.customMethods)};
}

void RefundPayoutDialogViewModel::finish(std::optional<RefundPayoutMethod> answer) {
    // A separate flag is needed because an empty answer_ also stands for a cancelled dialog. It is
    // set before the signal, so a handler that calls back in changes nothing.
    if (closed_)
        return;
    closed_ = true;
    answer_ = std::move(answer);
    emit closed();
}

void RefundPayoutDialogViewModel::confirm() { finish(effectiveMethod()); }
void RefundPayoutDialogViewModel::cancel() { finish(std::nullopt); }

QCoro::Task<std::optional<RefundPayoutStepResult>>
askAndDriveRefundPayout(std::shared_ptr<RefundPayoutDriver> driver, std::shared_ptr<RefundPayoutUi> ui,
                        std::function<QCoro::Task<bool>()> confirm, QString confirmLabel, bool destructive,
                        RefundPayoutOp op, RefundPayoutPreview preview, QString title, bool cardAllowed) {
    bool cashAfterSwitch = false;
    for (;;) {
        if (!ui->mounted())
            co_return std::nullopt;
        // Asked anew each round, since the run before may have changed what the driver says about
        // the card for this ticket. The preview itself is not fetched again.
        const RefundPayoutCardState cardState = driver->payoutCardStateOf(op.ticketId, preview, cardAllowed);
        const RefundPayoutMethod initial{cashAfterSwitch ? QStringLiteral("cash") : defaultRefundPayoutMethod(cardState)};
        RefundPayoutDialogViewModel dialog(title, confirmLabel, preview, cardState, initial, destructive);
        co_await ui->showPayoutDialog(dialog);
        // The screen can go away during any wait, so mounted() is checked again after the dialog
        // and after the confirmation, before any money is moved.
        if (!dialog.answer() || !ui->mounted())
            co_return std::nullopt;
        const RefundPayoutMethod method = *dialog.answer();
        const auto confirmResult = co_await confirm();
        if (!(confirmResult) || !ui->mounted())
            co_return std::nullopt;
        const RefundPayoutEnd end = co_await driver->driveRefundPayout(ui, method, op);
        if (end == RefundPayoutEnd::switchToCash) {
            // Example: card is confirmed, the driver ends with switchToCash, and the next dialog
            // opens on "cash". The caller's confirmation then runs again, and the result names
            // cash, the method of the last round. The flag is not reset, so later rounds also open
            // on cash.
            cashAfterSwitch = true;
            continue;
        }
        co_return RefundPayoutStepResult{end, method};
    }
}

} // namespace glimmerpad::terminal
