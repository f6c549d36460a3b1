/*
 * Turns the state of the dialog's e-gift deduction into the banner's texts and flags, and runs its
 * two buttons. The getters keep no copy: they read the dialog afresh, and its changed signal has
 * the notifier look at the values again. The buttons go through runPrimary() and runSecondary(),
 * which leave at once when the banner is hidden or blocked and reread first when an earlier
 * outcome is unknown. Otherwise they act on the deduction, with the dialog's tender lock held
 * around a retry or a release.
 */
#include "features/checkout/presentation/checkout_egift_banner_view_model.h"

#include "core/utils/money_format.h"
#include "features/checkout/data/egift_messages.h"
#include "features/checkout/presentation/checkout_dialog_view_model.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::checkout {

CheckoutEgiftBannerViewModel* CheckoutDialogViewModel::egiftBanner() const {
    return egiftBanner_;
}

CheckoutEgiftBannerViewModel::CheckoutEgiftBannerViewModel(CheckoutDialogViewModel* dialog, QObject* parent)
    : QObject(parent), dialog_(dialog) {
    if (dialog_)
        connect(dialog_, &CheckoutDialogViewModel::changed, this, [this] { shownValues_.update(); });
}

const std::optional<EgiftDeductionDto>& CheckoutEgiftBannerViewModel::deduction() const {
    // The method returns a reference, so the empty value for a missing dialog has to outlive the
    // call; hence the static.
    static const std::optional<EgiftDeductionDto> none;
    return dialog_ ? dialog_->egiftFlow().deduction() : none;
}

bool CheckoutEgiftBannerViewModel::shown() const {
    return dialog_ && dialog_->egiftOpen();
}

bool CheckoutEgiftBannerViewModel::stale() const {
    return dialog_ && dialog_->egiftFlow().stale();
}

QString CheckoutEgiftBannerViewModel::staleText() const {
    if (!stale())
        return {};
    return egiftOutOfDateMessage(dialog_->lang());
}

bool CheckoutEgiftBannerViewModel::waiting() const {
    // Dereferencing the optional relies on egiftOpen() being true only while the flow holds a
    // deduction; the three text getters below lean on the same rule.
    return shown() && egiftBannerState(*deduction()) == EgiftBannerState::waiting;
}

bool CheckoutEgiftBannerViewModel::blocked() const {
    // A missing dialog counts as blocked, so the buttons stay off once it is gone.
    return !dialog_ || dialog_->tenderBlocked() || dialog_->egiftFlow().creating();
}

QString CheckoutEgiftBannerViewModel::line() const {
    return shown() ? egiftBannerText(dialog_->lang(), *deduction()).line : QString();
}

QString CheckoutEgiftBannerViewModel::primaryLabel() const {
    return shown() ? egiftBannerText(dialog_->lang(), *deduction()).primary : QString();
}

QString CheckoutEgiftBannerViewModel::secondaryLabel() const {
    return shown() ? egiftBannerText(dialog_->lang(), *deduction()).secondary : QString();
}

void CheckoutEgiftBannerViewModel::primary() {
    runPrimary();
}

QCoro::Task<> CheckoutEgiftBannerViewModel::runPrimary() {
    if (!shown() || blocked())
        co_return;
    // The dialog can be destroyed while a call below is suspended. This pointer then turns null,
    // which is why it is tested again before the lock is released.
    QPointer<CheckoutDialogViewModel> dialog = dialog_;
    auto flow = dialog->egiftFlow_;
    if (flow->rereadPending()) {
        // The outcome of an earlier step is unknown: read again before acting.
        co_await dialog->egiftRereadLocked();
        co_return;
    }
    if (flow->deduction()->status != QLatin1String("pending")) {
        co_await dialog->runResumeEgift();
        co_return;
    }
    dialog->takeTenderLock();
    co_await flow->retryFromBanner();
    if (dialog)
        dialog->releaseTenderLock();
}

void CheckoutEgiftBannerViewModel::secondary() {
    runSecondary();
}

QCoro::Task<> CheckoutEgiftBannerViewModel::runSecondary() {
    if (!shown() || blocked())
        co_return;
    QPointer<CheckoutDialogViewModel> dialog = dialog_;
    auto flow = dialog->egiftFlow_;
    if (flow->rereadPending()) {
        co_await dialog->egiftRereadLocked();
        co_return;
    }
    // Copied by value, so the deduction named in the question is the one released, even if the
    // flow's own changes while the question is open.
    const EgiftDeductionDto deduction = *flow->deduction();
    if (deduction.cardStarted) {
        const AppLanguage lang = dialog->lang();
        std::optional<QString> pending;
        // Stays empty without a marker store or a record for this ticket; a record of 4250 cents
        // is formatted from 42.50 dollars.
        if (dialog->svc_.pendingSales)
            if (const auto sale = dialog->svc_.pendingSales->saleRecordOf(deduction.ticketId))
                pending = utils::formatMoney(Money::fromCents(sale->amountCents).dollars());
        const bool noTerminal = dialog->noTerminal();
        QVariantMap question{
            {"title", tr3(lang, QStringLiteral("Release the e-gift payment?"), QString::fromUtf8("釋放電子禮品卡扣款？"),
                          QString::fromUtf8("释放电子礼品卡扣款？"))},
            {"message", egiftReleaseConfirmMessage(lang, utils::formatMoney(deduction.amount.dollars()),
                                                   egiftLegLabel(lang, deduction.maskedRef), pending, true, noTerminal)},
            {"confirm", tr3(lang, QStringLiteral("Release e-gift"), QString::fromUtf8("釋放電子禮品卡"),
                            QString::fromUtf8("释放电子礼品卡"))},
            {"cancel", tr3(lang, QStringLiteral("Cancel"), QString::fromUtf8("取消"), QString::fromUtf8("取消"))}};
        question.insert(QStringLiteral("danger"), true);
        const QVariant answer = co_await dialog->ask(QStringLiteral("egiftRelease"), std::move(question));
        // A dialog that closed meanwhile, an invalid answer and a plain no all end here, before
        // the lock is taken.
        if (!dialog || !dialog->open_ || !answer.isValid() || !answer.toBool())
            co_return;
    }
    dialog->takeTenderLock();
    // The failure is caught here so that the lock below is given back after a failed release too.
    try {
        co_await flow->release(deduction, true);
    } catch (...) {
        if (dialog)
            dialog->reportError("egift_release_failed", std::current_exception(), "warning");
    }
    if (dialog)
        dialog->releaseTenderLock();
}

} // namespace glimmerpad::checkout
