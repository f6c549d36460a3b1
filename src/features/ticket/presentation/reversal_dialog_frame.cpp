/*
 * Runs a reversal dialog from the first pick to its close. UnitPicks holds the picked units, and
 * selectionChanged turns a new selection key into a timer wait, after which fetchPreview asks for
 * the preview. Two members keep answers matched to the screen: seq_ tells whether a request is
 * still the current one, and answerKey_ names the selection the stored answer belongs to. Confirm
 * then either keeps the held answer and closes, or runs the payout through runConfirmStep, which
 * locks the dialog meanwhile. A coroutine here can outlive its dialog, so it holds a copy of
 * alive_ and checks it after a wait before touching any member.
 */
#include "features/ticket/presentation/reversal_dialog_frame.h"

#include "core/observability/error_summary.h"
#include "core/utils/money_format.h"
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

} // namespace

// ---- every reversal dialog

ReversalDialogFrame::ReversalDialogFrame(const ScreenServices& services, QObject* parent) : QObject(parent) {
    services.onLanguageChange(this, [this] { emit changed(); });
}

// Coroutines still waiting share this flag and read false from it once they resume, which keeps
// them off the destroyed object.
ReversalDialogFrame::~ReversalDialogFrame() { *alive_ = false; }

void ReversalDialogFrame::setSubmitting(bool on) {
    submitting_ = on;
    // The hook runs before the signal, so what a subclass updates in it, such as the payout
    // choice's enabled state, is already right when bindings read again.
    submittingChanged();
    emit changed();
}

// Does not look whether a step is already running, so the caller has to check first. The lock goes
// on before the step is called, because the step's code can run at once up to its first wait.
void ReversalDialogFrame::runConfirmStep(std::function<QCoro::Task<bool>()> step) {
    setSubmitting(true);
    utils::detach(confirmStep(this, alive_, std::move(step)), {});
}

QCoro::Task<> ReversalDialogFrame::confirmStep(ReversalDialogFrame* self, std::shared_ptr<bool> alive,
                                               std::function<QCoro::Task<bool>()> step) {
    bool done = false;
    try {
        done = co_await step();
    } catch (...) {
        // A step that throws counts as one that answered false: the dialog unlocks and stays open.
        // The error is not filed here, so a step that wants it known must do that itself.
        done = false;
    }
    // The flag must be read first, since self may point to a destroyed dialog. A dialog closed
    // meanwhile stays as it is, with submitting_ still true.
    if (!*alive || self->isClosed())
        co_return;
    self->setSubmitting(false);
    if (done)
        self->close();
}

void ReversalDialogFrame::cancel() {
    if (submitting_)
        return;
    close();
}

// Does not look at submitting_; that check belongs to cancel.
bool ReversalDialogFrame::close() {
    if (closed_)
        return false;
    // Set before the hook and the signals, so a handler that calls close again gets false and
    // closed() goes out once.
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
        // Positions count open units only. A line of 3 with 1 gone back has positions 0 and 1, and
        // position 2 is refused.
        if (position >= p.quantity - consumed(ticket, p))
            return false;
        auto& set = byLine_[lineId];
        // Erase returns 0 when the position was not picked, and then it is added.
        if (!set.erase(position))
            set.insert(position);
        // A line without picks leaves the map, because empty() looks at the map alone and key()
        // would otherwise list the line as "12x0".
        if (set.empty())
            byLine_.erase(lineId);
        return true;
    }
    return false;
}

// Shown rows start with the units that went back. With 1 of 3 gone, index 2 becomes position 1,
// while index 0 becomes -1 and toggle refuses it.
bool UnitPicks::toggleShown(const models::TicketWithDetails& ticket, Id lineId, std::int64_t index) {
    for (const auto& p : ticket.products)
        if (p.id == lineId)
            return index < p.quantity && toggle(ticket, lineId, index - consumed(ticket, p));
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

// Holds the count for each line and not which units, so picking the first or the second open unit
// of a line gives the same key.
QString UnitPicks::key() const {
    QStringList lines;
    for (const auto& [line, set] : byLine_)
        lines << QStringLiteral("%1x%2").arg(line).arg(set.size());
    lines.sort();
    return lines.join(QLatin1Char(','));
}

// The clamp keeps the open count from going below zero: 2 exchanged and 2 refunded on a line of 3
// count as 3.
std::int64_t UnitPicks::consumed(const models::TicketWithDetails& ticket, const models::TicketProductLine& line) {
    const auto [exchanged, refunded] = consumedProductQty(ticket.exchanges, line.id, ticket.refunds);
    return std::clamp<std::int64_t>(exchanged + refunded, 0, line.quantity);
}

QVariantList UnitPicks::rows(const models::TicketWithDetails& ticket, const QString& prefix,
                             const std::function<QString(Money)>& price,
                             const std::function<QString(bool refunded)>& goneNote) const {
    QVariantList out;
    for (const auto& p : ticket.products) {
        // Fetched apart from the total because the note has to tell refunded units from exchanged
        // ones.
        const std::int64_t refundedQty = consumedProductQty(ticket.exchanges, p.id, ticket.refunds).second;
        const std::int64_t gone = consumed(ticket, p);
        for (std::int64_t i = 0; i < p.quantity; ++i) {
            const bool open = i >= gone;
            QVariantMap m;
            m.insert(QStringLiteral("key"), prefix + QStringLiteral("%1_%2").arg(p.id).arg(i));
            m.insert(QStringLiteral("lineId"), QVariant::fromValue<qint64>(p.id));
            // Negative for a unit that went back: with 2 gone, rows 0, 1 and 2 carry -2, -1 and 0.
            // Toggle takes this number and refuses the negative ones.
            m.insert(QStringLiteral("unit"), static_cast<int>(i - gone));
            m.insert(QStringLiteral("title"), p.name + QStringLiteral(" ×1"));
            m.insert(QStringLiteral("subtitle"), QString());
            m.insert(QStringLiteral("price"), price(p.price));
            m.insert(QStringLiteral("enabled"), open);
            m.insert(QStringLiteral("checked"), open && picked(p.id, i - gone));
            m.insert(QStringLiteral("selectable"), true);
            // Refunded units take the first places and exchanged ones follow. With 1 refunded and
            // 1 exchanged of 3, row 0 gets the refund note, row 1 the other one, and row 2 none.
            m.insert(QStringLiteral("note"), open ? QString() : goneNote(i < refundedQty));
            out << m;
        }
    }
    return out;
}

// ---- the refund and the exchange dialogs

PreviewedReversalDialog::PreviewedReversalDialog(ReversalPreviewPorts ports, std::string kind, std::string previewReason,
                                                 bool keepsAnswer, RefusalText refusalText, QObject* parent)
    : ReversalDialogFrame(ports.services, parent), ports_(std::move(ports)), kind_(std::move(kind)),
      previewReason_(std::move(previewReason)), keepsAnswer_(keepsAnswer),
      refusalText_(std::move(refusalText)),
      timer_(utils::orEventLoopTimers(ports_.timers)()), choice_(new RefundPayoutChoiceModel(this)) {
    connect(choice_, &RefundPayoutChoiceModel::methodPicked, this, [this](const QString& method) {
        // A pick during a running confirm is dropped, so the choice shown stays the one being paid
        // out.
        if (submitting_)
            return;
        chosenPayoutMethod_ = method;
        syncChoice();
        emit changed();
    });
}

PreviewedReversalDialog::~PreviewedReversalDialog() {
    // The timer's callback captures this, so it must not fire once the dialog is being destroyed.
    if (timer_)
        timer_->stop();
}

void PreviewedReversalDialog::setReasonText(const QString& v) {
    if (reasonText_ == v)
        return;
    // The reason does not go through selectionChanged, so typing it asks for no new preview.
    reasonText_ = v;
    emit changed();
}

std::optional<QString> PreviewedReversalDialog::trimmedReason() const {
    const QString reason = reasonText_.trimmed();
    return reason.isEmpty() ? std::nullopt : std::optional<QString>(reason);
}

void PreviewedReversalDialog::setTarget(const QString& v) {
    if (submitting_ || target_ == v)
        return;
    // Store credit needs a customer on the ticket; it is ignored without one, as is an unknown
    // word, and the old target stays.
    if (v != QLatin1String("original") && !(v == QLatin1String("store_credit") && storeCreditEnabled()))
        return;
    target_ = v;
    selectionChanged();
}

void PreviewedReversalDialog::retry() {
    if (submitting_)
        return;
    // Without this, selectionChanged would find the key unchanged and schedule nothing.
    scheduledKey_.reset();
    selectionChanged();
}

void PreviewedReversalDialog::selectionChanged() {
    const QString key = previewKey();
    // An empty scheduledKey_ differs from any key, so the first call and a retry both pass. An
    // edit that leaves the key the same asks for nothing and lets a running request finish.
    if (scheduledKey_ != key) {
        scheduledKey_ = key;
        // With keepsAnswer_ the old answer stays stored, and answerOnScreen tells whether it fits
        // the new selection. An empty selection drops the answer in both modes.
        if (keepsAnswer_ && hasSelection())
            clearPreviewFailure();
        else
            stopPreview();
        if (hasSelection())
            schedulePreview();
    }
    syncChoice();
    emit changed();
}

std::optional<RefundPayoutCardState> PreviewedReversalDialog::offerCardState() const {
    const auto offer = payoutOffer();
    if (!offer)
        return std::nullopt;
    return ports_.cardState ? ports_.cardState(*offer) : RefundPayoutCardState::needsUpdate;
}

// Worked out again at each read from the current offer and card state. The staff's own pick stays
// in chosenPayoutMethod_, and the default for the card state stands in until there is one.
QString PreviewedReversalDialog::payoutMethod() const {
    const auto offer = payoutOffer();
    const RefundPayoutCardState state = offerCardState().value_or(RefundPayoutCardState::needsUpdate);
    const QString chosen = chosenPayoutMethod_.isEmpty() ? defaultRefundPayoutMethod(state) : chosenPayoutMethod_;
    return effectiveRefundPayoutMethod(chosen, state, offer ? offer->customMethods : QStringList());
}

void PreviewedReversalDialog::syncChoice() {
    const auto offer = payoutOffer();
    // The setters below run with the model's signals blocked, so listeners get one change once all
    // values agree, not one for each half-updated step.
    QSignalBlocker block(choice_);
    choice_->setAmount(offer ? offer->moneyTotal.dollars() : 0.0);
    choice_->setChosen(payoutMethod());
    choice_->setCardState(offerCardState().value_or(RefundPayoutCardState::needsUpdate));
    choice_->setCustomMethods(offer ? offer->customMethods : QStringList());
    choice_->setEnabled(!submitting_);
    // Must come before the emit, which the blocker would otherwise swallow.
    block.unblock();
    emit choice_->changed();
}

QString PreviewedReversalDialog::moneyText(Money amount) { return utils::formatMoney(amount.dollars()); }

QString PreviewedReversalDialog::moneyText(const std::optional<Money>& amount) {
    return amount ? moneyText(*amount) : QStringLiteral("—");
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
    // Stops a preview that is still waiting. One already sent is not cancelled; fetchPreview finds
    // the dialog closed when it returns.
    timer_->stop();
    timerPending_ = false;
}

void PreviewedReversalDialog::clearPreviewFailure() {
    failed_ = false;
    failureText_.reset();
    refusal_ = nullptr;
}

QString PreviewedReversalDialog::previewFailureText(const QString& otherwise) const {
    // A kept refusal is worded now, in the current language. The text stored when the preview
    // failed comes next, then the caller's words.
    const std::optional<QString> words = refusal_ ? refusalText_(refusal_) : std::nullopt;
    return words.value_or(failureText_.value_or(otherwise));
}

void PreviewedReversalDialog::schedulePreview() {
    // Raised already when the wait starts, so an answer still on its way for the earlier selection
    // is dropped even if it arrives during the pause.
    ++seq_;
    timerPending_ = true;
    timer_->start(reversalPreviewPause, [this] {
        // No signal goes out between this and fetchPreview setting loading_, so listeners are not
        // told of a gap in which nothing seems pending.
        timerPending_ = false;
        fetchPreview();
    });
}

void PreviewedReversalDialog::stopPreview() {
    ++seq_;
    timer_->stop();
    timerPending_ = false;
    // Has to be cleared here: raising seq_ makes a running request return early, before it would
    // clear the flag itself.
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
    // Taken before the wait, so the answer is filed under the selection that was asked about.
    const QString key = previewKey();
    loading_ = true;
    clearPreviewFailure();
    // Asking again for the same selection leaves its answer on screen while loading; an answer for
    // another selection goes at once.
    if (answerKey_ != key) {
        answerKey_.reset();
        dropAnswer();
    }
    emit changed();
    // A local copy, because alive_ itself is gone once the dialog is destroyed.
    const auto alive = alive_;
    std::exception_ptr failure;
    std::function<void()> take;
    try {
        // The result is a function that stores the answer, so a reply that turns out to be stale
        // can be thrown away without changing anything.
        take = co_await askPreview();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    // A newer request or a closed dialog owns the state now, so loading_ is left alone. A late
    // failure is still filed, but staff see nothing of it.
    if (isClosed() || seq_ != seq) {
        if (failure && ports_.report)
            ports_.report(previewDraft(failure));
        co_return;
    }
    loading_ = false;
    if (failure) {
        // A refusal has words and is filed and shown here. Any other failure goes to moneyFailure
        // alone, with no report from this function.
        const std::optional<QString> text = refusalText_(failure);
        if (text) {
            if (ports_.report)
                ports_.report(previewDraft(failure));
            if (ports_.toast)
                ports_.toast(QStringLiteral("error"), *text);
        } else if (ports_.moneyFailure) {
            ports_.moneyFailure(failure);
        }
        if (!keepsAnswer_) {
            answerKey_.reset();
            dropAnswer();
        }
        failed_ = true;
        failureText_ = text;
        // Kept for refusals only, so that previewFailureText can word it again after a language
        // switch.
        refusal_ = text ? failure : nullptr;
    } else {
        take();
        // Set together with the stored answer, as answerOnScreen relies on the two belonging to
        // each other.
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
        // The method and amount are fixed at this moment, so a later preview or pick cannot change
        // what is being paid.
        std::function<QCoro::Task<terminal::RefundPayoutEnd>()> pay =
            [pay = held->payout, method = RefundPayoutMethod{payoutMethod()}, amount = offer->moneyTotal] {
                return pay(method, amount);
            };
        runConfirmStep([this, pay] { return payoutStep(this, alive_, pay); });
        return;
    }
    if (isClosed())
        return;
    // Kept before closing, so a handler of closed() already finds the answer in its slot.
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
    // Shown whether or not a report port is set. A failure that is no refusal gets the general
    // ticket edit message.
    if (ports_.toast)
        ports_.toast(QStringLiteral("error"), refusalText_(error).value_or(ticketEditErrorMessage(error)));
}

QCoro::Task<bool> PreviewedReversalDialog::payoutStep(PreviewedReversalDialog* self, std::shared_ptr<bool> alive,
                                                      std::function<QCoro::Task<terminal::RefundPayoutEnd>()> pay) {
    terminal::RefundPayoutEnd end = terminal::RefundPayoutEnd::stay;
    try {
        end = co_await pay();
    } catch (...) {
        // The dialog unlocks as after `stay`, once staff were told and the failure filed.
        if (*alive && !self->isClosed())
            self->payoutFailed(std::current_exception());
        co_return false;
    }
    // The payout did not finish, so false is returned and the dialog stays open with cash picked.
    // Unlocking it in confirmStep calls syncChoice, which brings the new pick on screen.
    if (end == terminal::RefundPayoutEnd::switchToCash && *alive)
        self->chosenPayoutMethod_ = QStringLiteral("cash");
    // Booked or parked: the flow recorded the reversal, and the dialog closes without an answer.
    co_return end == terminal::RefundPayoutEnd::booked || end == terminal::RefundPayoutEnd::leftPending;
}

} // namespace glimmerpad::ticket
