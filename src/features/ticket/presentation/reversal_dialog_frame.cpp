#include "features/ticket/presentation/reversal_dialog_frame.h"

#include "core/observability/error_summary.h"
#include "features/checkout/presentation/ticket_refusal_messages.h"
#include "features/ticket/presentation/reversal_commit.h"
#include "shared/l10n/app_localizations.h"

#include <QSignalBlocker>
#include <QStringList>

#include <algorithm>
#include <chrono>

namespace glimmerpad::ticket {

namespace {

// The primary is asked once a pause in editing, not on every tick.
constexpr auto reversalPreviewPause = std::chrono::milliseconds(400);

// After a payout: the dialog went away meanwhile, closes without an answer (the flow recorded or
// parked the reversal), stays open, or stays open with cash chosen.
enum class PayoutDialogNext { gone, close, stay, toCash };

// Awaits the payout. A payout that throws unlocks the dialog like one that ended `stay`, after
// `failed` has told staff and filed it; nothing is told once the dialog is gone (`present` false).
QCoro::Task<PayoutDialogNext> runDialogPayout(std::function<QCoro::Task<terminal::RefundPayoutEnd>()> payout,
                                              std::function<bool()> present,
                                              std::function<void(std::exception_ptr)> failed) {
    terminal::RefundPayoutEnd end = terminal::RefundPayoutEnd::stay;
    std::exception_ptr failure;
    try {
        end = co_await payout();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!present())
        co_return PayoutDialogNext::gone;
    if (failure) {
        if (failed)
            failed(failure);
        co_return PayoutDialogNext::stay;
    }
    switch (end) {
    case terminal::RefundPayoutEnd::booked:
    case terminal::RefundPayoutEnd::leftPending:
        co_return PayoutDialogNext::close;
    case terminal::RefundPayoutEnd::switchToCash:
        co_return PayoutDialogNext::toCash;
    case terminal::RefundPayoutEnd::stay:
        break;
    }
    co_return PayoutDialogNext::stay;
}

} // namespace

// ---- every reversal dialog

ReversalDialogFrame::ReversalDialogFrame(const ScreenServices& services, QObject* parent) : QObject(parent) {
    services.onLanguageChange(this, [this] { emit changed(); });
}

ReversalDialogFrame::~ReversalDialogFrame() { *alive_ = false; }

void ReversalDialogFrame::setSubmitting(bool on) {
    submitting_ = on;
    emit changed();
}

void ReversalDialogFrame::cancel() {
    if (submitting_)
        return;
    close();
}

bool ReversalDialogFrame::close() {
    if (closed_)
        return false;
    closed_ = true;
    closing();
    emit changed();
    emit closed();
    return true;
}

QVariantMap ReversalDialogFrame::frameTexts(const QString& title, const QString& confirm) {
    QVariantMap m;
    m.insert(QStringLiteral("title"), title);
    m.insert(QStringLiteral("cancel"), tr3(QStringLiteral("Cancel"), QStringLiteral("取消"), QStringLiteral("取消")));
    m.insert(QStringLiteral("confirm"), confirm);
    return m;
}

// ---- the units picked

bool UnitPicks::toggle(const models::TicketWithDetails& ticket, Id lineId, std::int64_t position) {
    if (position < 0)
        return false;
    for (const auto& p : ticket.products) {
        if (p.id != lineId)
            continue;
        if (position >= p.quantity - consumed(ticket, p))
            return false;
        auto& set = byLine_[lineId];
        if (!set.erase(position))
            set.insert(position);
        if (set.empty())
            byLine_.erase(lineId);
        return true;
    }
    return false;
}

bool UnitPicks::picked(Id lineId, std::int64_t position) const {
    const auto it = byLine_.find(lineId);
    return it != byLine_.end() && it->second.count(position) > 0;
}

std::int64_t UnitPicks::count(Id lineId) const {
    const auto it = byLine_.find(lineId);
    return it == byLine_.end() ? 0 : static_cast<std::int64_t>(it->second.size());
}

QString UnitPicks::key() const {
    QStringList lines;
    for (const auto& [line, set] : byLine_)
        lines << QStringLiteral("%1x%2").arg(line).arg(set.size());
    lines.sort();
    return lines.join(QLatin1Char(','));
}

std::int64_t UnitPicks::consumed(const models::TicketWithDetails& ticket, const models::TicketProductLine& line) {
    const auto [exchanged, refunded] = consumedProductQty(ticket.exchanges, line.id, ticket.refunds);
    return std::clamp<std::int64_t>(exchanged + refunded, 0, line.quantity);
}

// ---- the refund and the exchange dialogs

PreviewedReversalDialog::PreviewedReversalDialog(ReversalPreviewPorts ports, std::string kind, std::string previewReason,
                                                 bool keepsAnswerOnFailure, RefusalText refusalText, QObject* parent)
    : ReversalDialogFrame(ports.services, parent), ports_(std::move(ports)), kind_(std::move(kind)),
      previewReason_(std::move(previewReason)), keepsAnswerOnFailure_(keepsAnswerOnFailure),
      refusalText_(std::move(refusalText)),
      timer_(utils::orEventLoopTimers(ports_.timers)()), choice_(new RefundPayoutChoiceModel(this)) {
    connect(choice_, &RefundPayoutChoiceModel::methodPicked, this, [this](const QString& method) {
        if (submitting_)
            return;
        chosenPayoutMethod_ = method;
        syncChoice();
        emit changed();
    });
}

PreviewedReversalDialog::~PreviewedReversalDialog() {
    if (timer_)
        timer_->stop();
}

void PreviewedReversalDialog::setReasonText(const QString& v) {
    if (reasonText_ == v)
        return;
    reasonText_ = v;
    emit changed();
}

std::optional<QString> PreviewedReversalDialog::trimmedReason() const {
    const QString reason = reasonText_.trimmed();
    return reason.isEmpty() ? std::nullopt : std::optional<QString>(reason);
}

bool PreviewedReversalDialog::pickTarget(const QString& v) {
    if (submitting_ || target_ == v)
        return false;
    if (v != QLatin1String("original") && !(v == QLatin1String("store_credit") && storeCreditEnabled()))
        return false;
    target_ = v;
    return true;
}

std::optional<RefundPayoutCardState> PreviewedReversalDialog::offerCardState() const {
    const auto offer = payoutOffer();
    if (!offer)
        return std::nullopt;
    return ports_.cardState ? ports_.cardState(*offer) : RefundPayoutCardState::needsUpdate;
}

QString PreviewedReversalDialog::payoutMethod() const {
    const auto offer = payoutOffer();
    const RefundPayoutCardState state = offerCardState().value_or(RefundPayoutCardState::needsUpdate);
    const QString chosen = chosenPayoutMethod_.isEmpty() ? defaultRefundPayoutMethod(state) : chosenPayoutMethod_;
    return effectiveRefundPayoutMethod(chosen, state, offer ? offer->customMethods : QStringList());
}

void PreviewedReversalDialog::syncChoice() {
    const auto offer = payoutOffer();
    QSignalBlocker block(choice_);
    choice_->setAmount(offer ? offer->moneyTotal.dollars() : 0.0);
    choice_->setChosen(payoutMethod());
    choice_->setCardState(offerCardState().value_or(RefundPayoutCardState::needsUpdate));
    choice_->setCustomMethods(offer ? offer->customMethods : QStringList());
    choice_->setEnabled(!submitting_);
    block.unblock();
    emit choice_->changed();
}

QVariantMap PreviewedReversalDialog::previewTexts(const QString& title, const QString& confirm) {
    QVariantMap m = frameTexts(title, confirm);
    m.insert(QStringLiteral("original"), tr3(QStringLiteral("Original method"), QStringLiteral("原付款方式"), QStringLiteral("原付款方式")));
    m.insert(QStringLiteral("storeCredit"), tr3(QStringLiteral("Store credit"), QStringLiteral("店內信用"), QStringLiteral("店内信用")));
    m.insert(QStringLiteral("noCustomer"),
             tr3(QStringLiteral("This ticket has no linked customer — store credit can't be issued. Refund to the original "
                                "payment method instead."),
                 QStringLiteral("此單未綁定顧客，無法退款至店內儲值，請改退回原付款方式"),
                 QStringLiteral("此单未绑定顾客，无法退款至店内储值，请改退回原付款方式")));
    m.insert(QStringLiteral("reason"), tr3(QStringLiteral("Reason (optional)"), QStringLiteral("原因（選填）"), QStringLiteral("原因（选填）")));
    m.insert(QStringLiteral("retry"), tr3(QStringLiteral("Retry"), QStringLiteral("重試"), QStringLiteral("重试")));
    return m;
}

void PreviewedReversalDialog::closing() {
    timer_->stop();
    timerPending_ = false;
}

void PreviewedReversalDialog::clearPreviewFailure() {
    failed_ = false;
    failureText_.reset();
    refusal_ = nullptr;
}

std::optional<QString> PreviewedReversalDialog::previewFailureWords() const {
    if (!refusal_)
        return failureText_;
    const std::optional<QString> words = refusalText_(refusal_);
    return words ? words : failureText_;
}

void PreviewedReversalDialog::schedulePreview() {
    ++seq_;
    timerPending_ = true;
    timer_->start(reversalPreviewPause, [this] {
        timerPending_ = false;
        fetchPreview();
    });
}

void PreviewedReversalDialog::stopPreview() {
    ++seq_;
    timer_->stop();
    timerPending_ = false;
    loading_ = false;
    answerKey_.reset();
    dropAnswer();
    clearPreviewFailure();
}

obs::ObsEventDraft PreviewedReversalDialog::previewDraft(const std::exception_ptr& error) const {
    obs::ObsEventDraft draft;
    draft.severity = obs::ObsSeverity::warning;
    draft.message = kind_ + " preview failed: " + obs::errorTypeName(error);
    draft.context = nlohmann::ordered_json{
        {"reason", previewReason_}, {"screen", "ticket_detail"}, {"ticketId", ports_.ticket.ticket.id}};
    draft.error = error;
    return draft;
}

QCoro::Task<> PreviewedReversalDialog::fetchPreview() {
    if (isClosed())
        co_return;
    if (!hasSelection()) {
        // Nothing is asked for an empty selection, and nothing is loading for it either.
        answerKey_.reset();
        dropAnswer();
        clearPreviewFailure();
        loading_ = false;
        syncChoice();
        emit changed();
        co_return;
    }
    const std::uint64_t seq = ++seq_;
    const QString key = previewKey();
    loading_ = true;
    clearPreviewFailure();
    if (answerKey_ != key) {
        answerKey_.reset();
        dropAnswer();
    }
    emit changed();
    const auto alive = alive_;
    std::exception_ptr failure;
    std::function<void()> take;
    try {
        take = co_await askPreview();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (isClosed() || seq_ != seq) {
        if (failure && ports_.report)
            ports_.report(previewDraft(failure));
        co_return;
    }
    loading_ = false;
    if (failure) {
        const std::optional<QString> text = refusalText_(failure);
        if (text) {
            if (ports_.report)
                ports_.report(previewDraft(failure));
            if (ports_.toast)
                ports_.toast(QStringLiteral("error"), *text);
        } else if (ports_.moneyFailure) {
            ports_.moneyFailure(failure);
        }
        if (!keepsAnswerOnFailure_) {
            answerKey_.reset();
            dropAnswer();
        }
        failed_ = true;
        failureText_ = text;
        refusal_ = text ? failure : nullptr;
    } else {
        take();
        answerKey_ = key;
    }
    syncChoice();
    emit changed();
}

void PreviewedReversalDialog::confirm() {
    if (!canConfirm())
        return;
    const std::optional<HeldReversalAnswer> held = holdAnswer();
    if (!held)
        return;
    const auto offer = payoutOffer();
    if (offer && held->payout) {
        submitting_ = true;
        syncChoice();
        emit changed();
        runPayout([pay = held->payout, method = RefundPayoutMethod{payoutMethod()}, amount = offer->moneyTotal] {
            return pay(method, amount);
        });
        return;
    }
    if (isClosed())
        return;
    held->keep();
    close();
}

void PreviewedReversalDialog::payoutFailed(const std::exception_ptr& error) {
    if (ports_.report) {
        obs::ObsEventDraft draft;
        draft.severity = obs::ObsSeverity::error;
        draft.message = kind_ + " payout failed: " + obs::errorTypeName(error);
        draft.context = nlohmann::ordered_json{
            {"reason", kind_ + "_payout_failed"}, {"screen", "ticket_detail"}, {"ticketId", ports_.ticket.ticket.id}};
        draft.error = error;
        ports_.report(std::move(draft));
    }
    if (ports_.toast)
        ports_.toast(QStringLiteral("error"), refusalText_(error).value_or(ticketEditErrorMessage(error)));
}

QCoro::Task<> PreviewedReversalDialog::runPayout(std::function<QCoro::Task<terminal::RefundPayoutEnd>()> pay) {
    const auto alive = alive_;
    std::function<bool()> present = [this, alive] { return *alive && !isClosed(); };
    std::function<void(std::exception_ptr)> failed = [this](std::exception_ptr error) { payoutFailed(error); };
    const PayoutDialogNext next = co_await runDialogPayout(std::move(pay), std::move(present), std::move(failed));
    if (next == PayoutDialogNext::gone)
        co_return;
    submitting_ = false;
    if (next == PayoutDialogNext::close) {
        close();
        co_return;
    }
    if (next == PayoutDialogNext::toCash)
        chosenPayoutMethod_ = QStringLiteral("cash");
    syncChoice();
    emit changed();
}

} // namespace glimmerpad::ticket
