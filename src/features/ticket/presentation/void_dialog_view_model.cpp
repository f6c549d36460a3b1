/*
 * Holds the state behind the void dialog and decides when a confirm may go through. start()
 * requests the deposit preview, the give-back totals and the store's reasons, and the setters emit
 * changed so that QML reads the properties again. confirm() settles the reason, then submit() asks
 * for the deposit decision if a preview was loaded and calls voidTicket last. depositLoading_ and
 * depositFailed_ feed canConfirm(), so no void starts while the deposit question is open.
 */
#include "features/ticket/presentation/void_dialog_view_model.h"

#include "features/ticket/presentation/void_flow.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::ticket {

namespace {

// The store's list when it has one; these stay English in every language.
std::vector<QString> fixedReasons() {
    return {QStringLiteral("Customer cancelled"), QStringLiteral("Wrong ticket"), QStringLiteral("Duplicate ticket"),
            QStringLiteral("Wrong price")};
}

QString reasonRequired() {
    return tr3(QStringLiteral("A reason is required."), QStringLiteral("請選擇或填寫作廢原因。"),
               QStringLiteral("请选择或填写作废原因。"));
}

} // namespace

// The base is initialised first, so inputs.services is read before inputs is moved into in_.
// storeReasons_ starts with the fixed list, so there are chips before the store's list arrives.
VoidDialogViewModel::VoidDialogViewModel(VoidDialogInputs inputs, QObject* parent)
    : ReversalDialogFrame(inputs.services, parent), in_(std::move(inputs)), storeReasons_(fixedReasons()) {
    // Set here rather than in start(), so canConfirm() is already false before the lookup begins.
    depositLoading_ = static_cast<bool>(in_.depositLookup);
}

void VoidDialogViewModel::start() {
    loadDeposit();
    readInto(in_.giveBack, &giveBackTotals_);
    readInto(in_.reasons, &storeReasons_);
}

QStringList VoidDialogViewModel::giveBackLines() const { return voidGiveBackLines(giveBackTotals_); }

QStringList VoidDialogViewModel::choices() const {
    QStringList out;
    for (const auto& r : storeReasons_)
        out << r;
    // A reason that vanished from the store's list stays selectable.
    if (chosen_ && !out.contains(*chosen_))
        out << *chosen_;
    return out;
}

QVariantList VoidDialogViewModel::reasonChips() const {
    const QStringList names = choices();
    // Must pick the same default as resolvedReason(), or the highlighted chip would differ from
    // the reason sent.
    const QString preset = chosen_.value_or(names.isEmpty() ? QString() : names.first());
    QVariantList out;
    for (const auto& n : names)
        out << QVariantMap{{QStringLiteral("name"), n}, {QStringLiteral("selected"), !otherSelected_ && n == preset}};
    return out;
}

// With nothing picked, the first choice counts: "Customer cancelled" from the fixed list, or the
// store's first reason once its list has replaced that one. Typed text that is only spaces gives
// an empty string, which confirm() rejects.
QString VoidDialogViewModel::resolvedReason() const {
    if (otherSelected_)
        return otherText_.trimmed();
    const QStringList names = choices();
    if (chosen_)
        return *chosen_;
    return names.isEmpty() ? QString() : names.first();
}

void VoidDialogViewModel::setOtherText(const QString& text) {
    if (text == otherText_)
        return;
    otherText_ = text.left(80);
    // Blank input leaves the error showing, since it would be refused again.
    if (!otherText_.trimmed().isEmpty())
        reasonError_ = false;
    emit changed();
}

void VoidDialogViewModel::pickReason(const QString& name) {
    if (submitting_)
        return;
    chosen_ = name;
    otherSelected_ = false;
    reasonError_ = false;
    emit changed();
}

void VoidDialogViewModel::pickOther() {
    if (submitting_)
        return;
    otherSelected_ = true;
    emit changed();
}

void VoidDialogViewModel::retryDeposit() {
    if (!depositFailed_ || !in_.depositLookup)
        return;
    // Both flags change before the signal, so canConfirm() stays false from the failure through
    // the new attempt.
    depositFailed_ = false;
    depositLoading_ = true;
    emit changed();
    loadDeposit();
}

void VoidDialogViewModel::loadDeposit() {
    readInto(in_.depositLookup, &deposit_, [this](bool failed) {
        depositLoading_ = false;
        depositFailed_ = failed;
    });
}

void VoidDialogViewModel::confirm() {
    if (!canConfirm() || isClosed())
        return;
    const QString reason = resolvedReason();
    if (reason.isEmpty()) {
        // A blank typed reason is marked at its field; without "Other…" there is no field to mark,
        // so a toast says it.
        if (otherSelected_) {
            reasonError_ = true;
            emit changed();
        } else if (in_.toast) {
            in_.toast(QStringLiteral("error"), reasonRequired());
        }
        return;
    }
    // submit() is static and takes its arguments by value, so its coroutine owns alive and reason
    // and does not depend on this lambda's captures.
    runConfirmStep([this, reason] { return submit(this, alive_, reason); });
}

QCoro::Task<bool> VoidDialogViewModel::submit(VoidDialogViewModel* self, std::shared_ptr<bool> alive, QString reason) {
    std::optional<std::int64_t> cents;
    if (self->deposit_ && self->in_.depositPrompt) {
        // The dialog can be destroyed during this wait, so *alive has to be tested before self is
        // touched again. A decision of 0 cents is still a value and goes on to the void; only an
        // empty one stops it.
        cents = co_await self->in_.depositPrompt(*self->deposit_);
        // Staff backed out of the decision, or the dialog went meanwhile: nothing is voided.
        if (!cents || !*alive || self->isClosed())
            co_return false;
    }
    co_return co_await self->in_.voidTicket(reason, cents);
}

QVariantMap VoidDialogViewModel::texts() const {
    QVariantMap m = frameTexts(tr3(QStringLiteral("Void Ticket"), QStringLiteral("作廢工單"), QStringLiteral("作废工单")),
                               tr3(QStringLiteral("Void Ticket"), QStringLiteral("確認作廢"), QStringLiteral("确认作废")));
    m.insert(QStringLiteral("reason"), tr3(QStringLiteral("Reason"), QStringLiteral("原因"), QStringLiteral("原因")));
    m.insert(QStringLiteral("other"), tr3(QStringLiteral("Other…"), QStringLiteral("其他…"), QStringLiteral("其他…")));
    m.insert(QStringLiteral("otherLabel"),
             tr3(QStringLiteral("Reason for voiding *"), QStringLiteral("作廢原因 *"), QStringLiteral("作废原因 *")));
    m.insert(QStringLiteral("otherHint"),
             tr3(QStringLiteral("Enter a reason for voiding"), QStringLiteral("請輸入作廢原因"), QStringLiteral("请输入作废原因")));
    m.insert(QStringLiteral("reasonRequired"), reasonRequired());
    m.insert(QStringLiteral("depositFailed"),
             tr3(QStringLiteral("Couldn't check this booking's deposit, so the ticket can't be voided yet."),
                 QStringLiteral("無法確認這筆預約的定金狀況，目前還不能作廢。"),
                 QStringLiteral("无法确认这笔预约的定金状况，目前还不能作废。")));
    m.insert(QStringLiteral("tryAgain"), tr3(QStringLiteral("Try again"), QStringLiteral("再試一次"), QStringLiteral("再试一次")));
    return m;
}

} // namespace glimmerpad::ticket
