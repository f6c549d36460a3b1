/*
 * Backs two dialogs that settle what happens to a deposit: one beside a cancellation, no-show or
 * voided ticket, the other for refunding an online deposit. In both, the choice and the typed part
 * amount run through answer(), which gives the cents to refund, 0 for keeping the deposit, or none
 * while the part amount is unusable. Labels and notes are worded from the current state when read,
 * and changed() announces that they may differ. Confirming or leaving closes the model and emits
 * finished() once, with the cents or with an empty QVariant.
 */
#include "features/booking/presentation/deposit_refund.h"

#include "core/utils/money_format.h"
#include "core/utils/money_input.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad {

DepositRefundDialogModel::DepositRefundDialogModel(QObject* parent) : QObject(parent) {
    auto* catalogue = new AppLocalizations(nullptr, this);
    // The texts are worded on reading, so a language change only has to be passed on as changed()
    // for them to be read again.
    connect(catalogue, &AppLocalizations::languageChanged, this, &DepositRefundDialogModel::changed);
}

OnlineDepositRefundDialogModel::OnlineDepositRefundDialogModel(QObject* parent) : QObject(parent) {
    auto* catalogue = new AppLocalizations(nullptr, this);
    connect(catalogue, &AppLocalizations::languageChanged, this, &OnlineDepositRefundDialogModel::changed);
}

namespace {

// The same three texts around one inserted value.
QString depositT(const char* en, const char* hant, const char* hans, const QString& value, const char* enTail = "",
                 const char* hantTail = "", const char* hansTail = "") {
    // The value is joined on rather than filled into a placeholder, and each language has its own
    // tail, because the closing bracket or full stop differs between them.
    return tr3(QString::fromUtf8(en) + value + QString::fromUtf8(enTail),
               QString::fromUtf8(hant) + value + QString::fromUtf8(hantTail),
               QString::fromUtf8(hans) + value + QString::fromUtf8(hansTail));
}

QString depositMoney(qint64 cents) {
    return utils::formatCents(cents);
}

} // namespace

// Accepts 1 up to and including largestCents, and sets either the cents or the problem, not both.
// With 5000 as the largest, 5000 passes, 5001 is too high and 0 is not positive. With a largest of
// 0 no amount passes.
PartAmount checkPartAmount(const QString& typed, std::int64_t largestCents) {
    const auto cents = utils::parseDollarsToCents(typed);
    if (!cents)
        return {std::nullopt, PartAmountProblem::unreadable};
    if (*cents < 1)
        return {std::nullopt, PartAmountProblem::notPositive};
    if (*cents > largestCents)
        return {std::nullopt, PartAmountProblem::tooHigh};
    return {*cents, std::nullopt};
}

// ---- the decision dialog

void DepositRefundDialogModel::setKind(int k) {
    kind_ = k;
    // The starting choice depends on the kind and on whether a refund is possible, so both setters
    // work it out again and may be called in either order.
    initialChoice();
}

void DepositRefundDialogModel::setCanRefund(bool v) {
    canRefund_ = v;
    initialChoice();
}

void DepositRefundDialogModel::initialChoice() {
    // Once the staff have picked something, later setup calls no longer replace it. Until then a
    // no-show starts on Keep, and the other kinds start on Full when a refund is possible and on
    // Keep when it is not.
    if (!choiceTouched_) {
        if (kind_ == Cancel)
            choice_ = canRefund_ ? Full : Keep;
        else if (kind_ == NoShow)
            choice_ = Keep;
        else
            choice_ = canRefund_ ? Full : Keep;
    }
    emit changed();
}

void DepositRefundDialogModel::setChoice(int c) {
    // A refused choice returns before choiceTouched_ is set, so the starting choice can still
    // follow later setup.
    if ((c == Full || c == Part) && !canRefund_)
        return;
    choice_ = c;
    choiceTouched_ = true;
    emit changed();
}

// None and 0 mean different things: 0 is a decision to keep the deposit, none means the part
// amount cannot be used yet and confirm() will not go through. With 5000 remaining, Full gives
// 5000 and a part of 2000 gives 2000.
std::optional<std::int64_t> DepositRefundDialogModel::answer() const {
    switch (choice_) {
    case Full:
        return remaining_;
    case Part:
        return checkPartAmount(partText_, remaining_).cents;
    default:
        return 0;
    }
}

QString DepositRefundDialogModel::title() const {
    const QString amount = depositMoney(remaining_);
    switch (kind_) {
    case NoShow:
        return depositT("Mark no-show — deposit ", "標記未到 — 定金 ", "标记未到 — 定金 ", amount);
    case VoidTicket:
        return depositT("Void ticket — deposit ", "作廢工單 — 定金 ", "作废工单 — 定金 ", amount);
    default:
        return depositT("Cancel booking — deposit ", "取消預約 — 定金 ", "取消预约 — 定金 ", amount);
    }
}

QString DepositRefundDialogModel::creditedNote() const {
    // The note matters only when part of the deposit went to another bill; otherwise the amount in
    // the title is the whole story.
    if (credited_ <= 0)
        return {};
    const QString credited = depositMoney(credited_);
    const QString remaining = depositMoney(remaining_);
    return tr3(credited + QStringLiteral(" of this deposit was already used on another bill. Only the remaining ") +
                   remaining + QStringLiteral(" is decided here."),
               QStringLiteral("這筆定金已有 ") + credited +
                   QStringLiteral(" 折抵了同一次預約的其他帳單，這裡只決定剩下的 ") + remaining + QStringLiteral("。"),
               QStringLiteral("这笔定金已有 ") + credited +
                   QStringLiteral(" 抵扣了同一次预约的其他账单，这里只决定剩下的 ") + remaining + QStringLiteral("。"));
}

QString DepositRefundDialogModel::fullLabel() const {
    return depositT("Refund in full (", "退全額（", "退全额（", depositMoney(remaining_), ")", "）", "）");
}

QString DepositRefundDialogModel::partError() const {
    // An empty field shows no error, so the staff are not corrected before typing; answer()
    // decides separately whether confirming is possible.
    if (choice_ != Part || partText_.trimmed().isEmpty())
        return {};
    const auto checked = checkPartAmount(partText_, remaining_);
    if (!checked.problem)
        return {};
    // Only the upper bound gets its own text, as it can name the largest amount. Unreadable and
    // non-positive input share the other one.
    if (*checked.problem == PartAmountProblem::tooHigh)
        return depositT("Can't be more than ", "不可超過 ", "不可超过 ", depositMoney(remaining_));
    return tr3("Enter an amount, or choose Keep", "請輸入金額，或選「不退」", "请输入金额，或选「不退」");
}

QStringList DepositRefundDialogModel::notes() const {
    QStringList out;
    // An unusable part amount counts as 0 here, so the note about the refund reaching the card
    // stays away until there is a real amount.
    const std::int64_t cents = answer().value_or(0);
    if (!canRefund_)
        out << tr3("This deposit can't be refunded from here because part of it was already used on another bill. "
                        "You can keep the rest.",
                        "這筆定金已有一部分折抵了其他帳單，無法在這裡退款，剩下的可以保留。",
                        "这笔定金已有一部分抵扣了其他账单，无法在这里退款，剩下的可以保留。");
    if (cents > 0)
        out << tr3(
            "The refund reaches the customer's card in minutes to days. The customer is told what you chose.",
            "退款會在數分鐘到數日內回到客人的卡。你的選擇會通知客人。",
            "退款会在数分钟到数日内回到客人的卡。你的选择会通知客人。");
    // Shown only while something would be left: with 5000 remaining, a part of 2000 shows it and a
    // full refund does not.
    if (showLaterNote_ && cents < remaining_)
        out << tr3("You can still refund later from Online Transactions (within 120 days).",
                        "之後仍可在「線上交易」退還定金（120 天內）。", "之后仍可在「线上交易」退还定金（120 天内）。");
    if (status_ == QLatin1String("held"))
        out << tr3("If the card hasn't been charged yet, the hold is simply released.",
                        "如果還沒向客人的卡扣款，凍結的額度會直接釋放。",
                        "如果还没向客人的卡扣款，冻结的额度会直接释放。");
    return out;
}

QString DepositRefundDialogModel::confirmLabel() const {
    const std::int64_t cents = answer().value_or(0);
    // Nothing to refund gives the "keep deposit" wording for the kind; from 1 cent up, the label
    // names the amount, so the button states what will be refunded.
    if (cents < 1) {
        switch (kind_) {
        case NoShow:
            return tr3("Mark no-show and keep deposit", "標記未到並保留定金", "标记未到并保留定金");
        case VoidTicket:
            return tr3("Void and keep deposit", "作廢並保留定金", "作废并保留定金");
        default:
            return tr3("Cancel and keep deposit", "取消並保留定金", "取消并保留定金");
        }
    }
    const QString amount = depositMoney(cents);
    switch (kind_) {
    case NoShow:
        return depositT("Mark no-show and refund ", "標記未到並退 ", "标记未到并退 ", amount);
    case VoidTicket:
        return depositT("Void and refund ", "作廢並退 ", "作废并退 ", amount);
    default:
        return depositT("Cancel and refund ", "取消並退 ", "取消并退 ", amount);
    }
}

void DepositRefundDialogModel::confirm() {
    const auto cents = answer();
    // Stops a second confirmation and a part amount that cannot be used. Keeping the deposit
    // passes, because its answer is 0 and not none.
    if (closed_ || !cents)
        return;
    // Set before the signal, so a slot that calls confirm() or back() again finds the dialog
    // closed and finished() is not sent twice.
    closed_ = true;
    emit finished(QVariant::fromValue<qint64>(*cents));
}

void DepositRefundDialogModel::back() {
    if (closed_)
        return;
    closed_ = true;
    // The empty QVariant tells the receiver that nothing was decided, unlike a 0, which means keep
    // the deposit.
    emit finished(QVariant());
}

// ---- the online deposit refund dialog

void OnlineDepositRefundDialogModel::resetChoice() {
    // Starts on Keep when that was asked for and is allowed, or when keeping is the only option;
    // otherwise on Full. A choice already made by the staff is left alone, but changed() is sent
    // either way.
    if (!choiceTouched_)
        choice_ = ((startOnKeep_ && keepAllowed_) || keepOnly()) ? DepositRefundDialogModel::Keep
                                                                 : DepositRefundDialogModel::Full;
    emit changed();
}

void OnlineDepositRefundDialogModel::setChoice(int c) {
    // The two checks mirror each other: Keep needs permission, and the refund choices are closed
    // while only keeping is possible. A refused choice changes nothing and sends no signal.
    if (c == DepositRefundDialogModel::Keep && !keepAllowed_)
        return;
    if (c != DepositRefundDialogModel::Keep && keepOnly())
        return;
    choice_ = c;
    choiceTouched_ = true;
    emit changed();
}

// Follows the decision dialog's meaning of none and 0, but measures against refundable_, the
// amount that can still go back.
std::optional<std::int64_t> OnlineDepositRefundDialogModel::answer() const {
    switch (choice_) {
    case DepositRefundDialogModel::Full:
        return refundable_;
    case DepositRefundDialogModel::Part:
        return checkPartAmount(partText_, refundable_).cents;
    default:
        return 0;
    }
}

QString OnlineDepositRefundDialogModel::title() const {
    return kept_ ? tr3("Refund kept deposit", "退還已保留的定金", "退还已保留的定金")
                 : tr3("Refund deposit", "退還定金", "退还定金");
}

QString OnlineDepositRefundDialogModel::headline() const {
    const QString amount = depositMoney(refundable_);
    // After an earlier refund the amount is what is left, not what was charged, so the wording
    // changes with it; subline() then gives the part already returned.
    if (refunded_ > 0)
        return depositT("Left to refund ", "還可退 ", "还可退 ", amount);
    return depositT("Charged ", "已扣款 ", "已扣款 ", amount);
}

QString OnlineDepositRefundDialogModel::subline() const {
    if (refunded_ <= 0)
        return {};
    return depositT("Already refunded ", "已退 ", "已退 ", depositMoney(refunded_));
}

QString OnlineDepositRefundDialogModel::fullLabel() const {
    const QString amount = depositMoney(refundable_);
    // Uses the same test as headline(). With 2000 already refunded and 3000 refundable, the label
    // offers the rest, 3000, and does not call it a full refund.
    if (refunded_ > 0)
        return depositT("Refund the rest (", "退剩下的（", "退剩下的（", amount, ")", "）", "）");
    return depositT("Full refund (", "全額退款（", "全额退款（", amount, ")", "）", "）");
}

QString OnlineDepositRefundDialogModel::partError() const {
    if (choice_ != DepositRefundDialogModel::Part)
        return {};
    // Unlike the decision dialog, blank text is not exempted here, and the three problems each
    // have their own message.
    const auto checked = checkPartAmount(partText_, refundable_);
    if (!checked.problem)
        return {};
    switch (*checked.problem) {
    case PartAmountProblem::unreadable:
        return tr3("Enter an amount.", "請輸入金額。", "请输入金额。");
    case PartAmountProblem::notPositive:
        return tr3("Enter more than $0.00.", "金額需大於 $0.00。", "金额需大于 $0.00。");
    case PartAmountProblem::tooHigh:
        return depositT("No more than ", "不可超過 ", "不可超过 ", depositMoney(refundable_), ".", "。", "。");
    }
    return {};
}

QString OnlineDepositRefundDialogModel::keptNote() const {
    // The note explains what becomes of the remainder, which arises only when part of the deposit
    // is refunded on a live booking.
    if (!bookingLive_ || choice_ != DepositRefundDialogModel::Part)
        return {};
    const auto cents = answer();
    // No note without a usable amount, or when the part equals the whole, since nothing would be
    // kept.
    if (!cents || *cents >= refundable_)
        return {};
    // With 5000 refundable and a part of 2000, the text names 3000 as kept. An earlier refund
    // means that money is already booked as income; otherwise it is booked now, hence the two
    // wordings.
    const QString rest = depositMoney(refundable_ - *cents);
    if (refunded_ > 0)
        return tr3(
            QStringLiteral("You still keep ") + rest +
                QStringLiteral(". It stays booked as income and does NOT reduce this booking's bill."),
            QStringLiteral("店家仍保留 ") + rest + QStringLiteral("，這筆之前就已記為收入，不會折抵這筆預約的帳單。"),
            QStringLiteral("店家仍保留 ") + rest + QStringLiteral("，这笔之前就已记为收入，不会折抵这笔预约的账单。"));
    return tr3(QStringLiteral("You keep ") + rest +
                   QStringLiteral(". It is booked as income now and does NOT reduce this booking's bill."),
               QStringLiteral("店家保留 ") + rest + QStringLiteral("，會立即記為收入，不會折抵這筆預約的帳單。"),
               QStringLiteral("店家保留 ") + rest + QStringLiteral("，会立即记为收入，不会折抵这笔预约的账单。"));
}

QString OnlineDepositRefundDialogModel::confirmLabel() const {
    // Handled before the amount, because Keep answers 0 and would otherwise be worded as a refund
    // of nothing.
    if (choice_ == DepositRefundDialogModel::Keep)
        return tr3("Keep the deposit", "保留定金", "保留定金");
    const auto cents = answer();
    // With no usable part amount the button stays a plain "Refund", without a figure.
    if (!cents)
        return tr3("Refund", "退款", "退款");
    return depositT("Refund ", "退款 ", "退款 ", depositMoney(*cents));
}

void OnlineDepositRefundDialogModel::confirm() {
    const auto cents = answer();
    if (closed_ || !cents)
        return;
    // The model is closed and changed() sent before finished(), so the view can read the closed
    // state before the receiver acts on the answer.
    closed_ = true;
    emit changed();
    emit finished(QVariant::fromValue<qint64>(*cents));
}

void OnlineDepositRefundDialogModel::cancel() {
    if (closed_)
        return;
    // Leaving closes the model the same way as confirming, so whichever comes first wins and the
    // other is ignored.
    closed_ = true;
    emit changed();
    emit finished(QVariant());
}

} // namespace glimmerpad
