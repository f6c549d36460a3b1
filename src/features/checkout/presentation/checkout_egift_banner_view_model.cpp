#include "features/checkout/presentation/checkout_egift_banner_view_model.h"

#include "core/utils/money_format.h"
#include "features/checkout/data/egift_messages.h"
#include "features/checkout/presentation/checkout_dialog_view_model.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::checkout {

QObject* CheckoutDialogViewModel::egiftBanner() const {
    return egiftBanner_;
}

CheckoutEgiftBannerViewModel::CheckoutEgiftBannerViewModel(CheckoutDialogViewModel* dialog, QObject* parent)
    : QObject(parent), dialog_(dialog) {
    EgiftDeductionFlow::Hooks h;
    QPointer<CheckoutDialogViewModel> d = dialog;
    h.language = [d] { return d ? d->lang() : AppLanguage::English; };
    h.toast = [d](const QString& text, bool error) {
        if (d)
            d->toast(text, error);
    };
    h.report = [d](const std::string& reason, std::exception_ptr error, const char* severity,
                   nlohmann::ordered_json extra) {
        if (d)
            d->reportError(reason, error, severity, std::move(extra));
    };
    h.ask = [d](QString title, QString body, QString confirm, QString cancel,
                bool danger) -> QCoro::Task<std::optional<bool>> {
        if (!d)
            co_return std::nullopt;
        QVariantMap question{{"title", title}, {"message", body}, {"confirm", confirm}, {"cancel", cancel},
                             {"danger", danger}};
        QPointer<CheckoutDialogViewModel> still = d;
        const QVariant answer = co_await still->ask(QStringLiteral("egiftQuestion"), std::move(question));
        if (!still || !still->open_)
            co_return std::nullopt;
        co_return answer.isValid() && answer.toBool();
    };
    h.askRefundPrivilege = [d]() -> QCoro::Task<bool> {
        if (!d || !d->svc_.askApproval)
            co_return false;
        QPointer<CheckoutDialogViewModel> still = d;
        const auto token = co_await still->svc_.askApproval(Permission::refundOrder);
        co_return still && token.has_value();
    };
    h.ticketCompleted = [d](std::int64_t ticketId) -> QCoro::Task<std::optional<bool>> {
        if (!d || !d->svc_.checkout)
            co_return std::nullopt;
        try {
            QPointer<CheckoutDialogViewModel> still = d;
            const QString status = co_await still->svc_.checkout->ticketStatus(ticketId);
            co_return status == QLatin1String("completed");
        } catch (...) {
            co_return std::nullopt;
        }
    };
    h.finishAsPaid = [d](QString text) {
        if (d && d->existingTicketId())
            d->finishAsPaid(*d->existingTicketId(), std::move(text));
    };
    h.mounted = [d] { return d && d->open_; };
    flow_ = std::make_unique<EgiftDeductionFlow>(dialog ? dialog->svc_.egift : nullptr, std::move(h));
    flow_->onChanged = [this] {
        if (!dialog_)
            return;
        dialog_->egift_ = flow_->deduction();
        dialog_->egiftNeedsReread_ = dialog_->egiftNeedsReread_ || flow_->needsReread();
        dialog_->rebuild();
    };
    if (dialog_)
        connect(dialog_, &CheckoutDialogViewModel::changed, this, &CheckoutEgiftBannerViewModel::changed);
}

bool CheckoutEgiftBannerViewModel::shown() const {
    return dialog_ && dialog_->egift_ && dialog_->egift_->open();
}

bool CheckoutEgiftBannerViewModel::waiting() const {
    return shown() && egiftBannerState(*dialog_->egift_) == EgiftBannerState::waiting;
}

bool CheckoutEgiftBannerViewModel::blocked() const {
    return !dialog_ || dialog_->tenderBlocked();
}

QString CheckoutEgiftBannerViewModel::line() const {
    return shown() ? egiftBannerText(dialog_->lang(), *dialog_->egift_).line : QString();
}

QString CheckoutEgiftBannerViewModel::primaryLabel() const {
    return shown() ? egiftBannerText(dialog_->lang(), *dialog_->egift_).primary : QString();
}

QString CheckoutEgiftBannerViewModel::secondaryLabel() const {
    return shown() ? egiftBannerText(dialog_->lang(), *dialog_->egift_).secondary : QString();
}

void CheckoutEgiftBannerViewModel::seedFlow() {
    flow_->adopt(dialog_ ? dialog_->egift_ : std::nullopt);
}

void CheckoutEgiftBannerViewModel::primary() {
    runPrimary();
}

QCoro::Task<> CheckoutEgiftBannerViewModel::runPrimary() {
    if (!shown() || blocked())
        co_return;
    QPointer<CheckoutDialogViewModel> dialog = dialog_;
    if (dialog->egiftNeedsReread_) {
        // The outcome of an earlier step is unknown: read again before acting.
        dialog->takeTenderLock();
        co_await dialog->rereadIfNeeded();
        if (dialog)
            dialog->releaseTenderLock();
        co_return;
    }
    if (dialog->egift_->status != QLatin1String("pending")) {
        emit continueRequested();
        co_return;
    }
    seedFlow();
    dialog->takeTenderLock();
    co_await flow_->retryFromBanner();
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
    if (dialog->egiftNeedsReread_) {
        dialog->takeTenderLock();
        co_await dialog->rereadIfNeeded();
        if (dialog)
            dialog->releaseTenderLock();
        co_return;
    }
    const EgiftDeductionDto deduction = *dialog->egift_;
    if (deduction.cardStarted) {
        const AppLanguage lang = dialog->lang();
        std::optional<QString> pending;
        if (dialog->svc_.pendingSales)
            if (const auto sale = dialog->svc_.pendingSales->saleRecordOf(deduction.ticketId))
                pending = utils::formatMoney(Money::fromCents(sale->amountCents).dollars());
        const bool noTerminal = !dialog->svc_.hasTerminal || !dialog->svc_.hasTerminal();
        QVariantMap question{
            {"title", tr3(lang, QStringLiteral("Release the e-gift payment?"), QString::fromUtf8("釋放電子禮品卡扣款？"),
                          QString::fromUtf8("释放电子礼品卡扣款？"))},
            {"message", egiftReleaseConfirmMessage(lang, utils::formatMoney(deduction.amount.dollars()),
                                                   egiftLegLabel(lang, deduction.maskedRef), pending, true, noTerminal)},
            {"confirm", tr3(lang, QStringLiteral("Release e-gift"), QString::fromUtf8("釋放電子禮品卡"),
                            QString::fromUtf8("释放电子礼品卡"))},
            {"cancel", tr3(lang, QStringLiteral("Cancel"), QString::fromUtf8("取消"), QString::fromUtf8("取消"))},
            {"danger", true}};
        const QVariant answer = co_await dialog->ask(QStringLiteral("egiftRelease"), std::move(question));
        if (!dialog || !dialog->open_ || !answer.isValid() || !answer.toBool())
            co_return;
    }
    seedFlow();
    dialog->takeTenderLock();
    try {
        co_await flow_->release(deduction, true);
    } catch (...) {
        if (dialog)
            dialog->reportError("egift_release_failed", std::current_exception(), "warning");
    }
    if (dialog)
        dialog->releaseTenderLock();
}

} // namespace glimmerpad::checkout
