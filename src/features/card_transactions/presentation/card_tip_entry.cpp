/*
 * Holds the tip being typed for the shown card sale, finds the new card total for it and saves it.
 * Each key changes the entry and asks, after a pause, for a preview, kept as a snapshot tied to
 * one row and one text so that a total appears only beside the tip it was worked out for. Saving
 * runs through the privilege port and then the adjust port; leaving with an unsaved tip first
 * opens a dialog whose shown total is passed on to the save. A sequence number drops late replies,
 * and alive_ tells coroutines whether the object still exists.
 */
#include "features/card_transactions/presentation/card_tip_entry.h"

#include "core/utils/detach.h"
#include "features/card_transactions/presentation/card_tip_adjust.h"
#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"

#include <QUrl>
#include <QVariantMap>

namespace glimmerpad {

namespace {

const QString kTipDash = QStringLiteral("—");

QVariantMap unsavedTipProperties(QObject* entry) {
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(entry));
    return properties;
}

QString tipMoney(Money amount) {
    return utils::formatCents(amount.cents());
}

} // namespace

QCoro::Task<QVariant> askUnsavedTip(KitDialogs* dialogs, QObject* entry) {
    // The empty QVariant is neither "discard" nor "save", which confirmUnsavedTip takes as a wish
    // to stay.
    if (!dialogs)
        co_return QVariant();
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/card_transactions/presentation/UnsavedTipDialog.qml"));
    QVariantMap properties = unsavedTipProperties(entry);
    co_return co_await dialogs->showAt(url, std::move(properties));
}

CardTipEntry::CardTipEntry(CardTipEntryPorts ports, QObject* parent)
    : QObject(parent), ports_(std::move(ports)), timer_(utils::orEventLoopTimers(ports_.timers)()) {
    // The texts are worked out on each read, so a change of language only has to announce that
    // they changed.
    if (ports_.localizations)
        connect(ports_.localizations.data(), &AppLocalizations::languageChanged, this, &CardTipEntry::changed);
}

// Running coroutines share alive_ and test it after their waits before they touch the object. The
// timer's callback holds a bare this instead, so the timer has to be stopped here.
CardTipEntry::~CardTipEntry() {
    *alive_ = false;
    timer_->stop();
    ++seq_;
}

void CardTipEntry::show(std::optional<CardTransactionDto> row) {
    shown_ = std::move(row);
    emit changed();
}

// Starts from the tip the sale already has, marked as unedited so that the first digit replaces
// it. Lowering failureShown_ lets a failed preview be announced again for the new selection.
void CardTipEntry::select(const CardTransactionDto& row) {
    clearTipPreview();
    failureShown_ = false;
    entry_ = AmountEntry::fromValue(row.effectiveTip ? std::optional(row.effectiveTip->dollars()) : std::nullopt,
                                    true);
    edited_ = false;
    emit changed();
}

std::optional<QString> CardTipEntry::liveTip() const {
    return edited_ ? std::optional(entry_.text()) : std::nullopt;
}

std::optional<QString> CardTipEntry::liveTotal() const {
    if (!edited_)
        return std::nullopt;
    if (snapshot_ && snapshot_->entry == entry_.text() && snapshot_->newCardAmount)
        return tipMoney(*snapshot_->newCardAmount);
    // The dash covers a preview that is still waiting, one that failed and one that may not be
    // asked at all.
    return kTipDash;
}

// A value that gives no Money falls back to a default one, so saveTip and askTipPreviewSoon rule
// out an empty entry before they use the amount.
Money CardTipEntry::entryMoney() const {
    return Money::fromDollars(entry_.value()).value_or(Money());
}

void CardTipEntry::onTipKey(const QString& label, const CardTransactionDto& row) {
    // Read before edited_ is raised. With a saved tip of 5.00, a first 7 starts a new entry, while
    // a first ⌫ shortens the saved one.
    const bool first = !edited_;
    edited_ = true;
    if (label == QStringLiteral("⌫")) {
        entry_.backspace();
    } else if (label == QStringLiteral("C")) {
        entry_.clear();
    } else if (label.size() == 1 && label.at(0).isDigit()) {
        if (first)
            entry_.clear();
        entry_.digit(label.at(0));
    }
    emit changed();
    askTipPreviewSoon(row);
}

void CardTipEntry::key(const QString& label) {
    if (!shown_ || section() != Section::Numpad)
        return;
    // "C" and "⌫" do nothing on an empty entry, not even count as an edit.
    if (entry_.text().isEmpty() && (label == QStringLiteral("C") || label == QStringLiteral("⌫")))
        return;
    onTipKey(label, *shown_);
}

void CardTipEntry::save() {
    if (!shown_ || saving_)
        return;
    utils::detach(saveTip(*shown_), {});
}

QCoro::Task<> CardTipEntry::saveTip(CardTransactionDto row, std::optional<Money> shownCardAmount) {
    // An empty entry is not a tip of zero: removing a tip takes an explicit 0, so clearing the
    // field cannot remove it by accident.
    if (entry_.text().isEmpty()) {
        if (ports_.errorToast)
            ports_.errorToast(tr3("Enter a tip amount first (key 0 to remove the tip).",
                                  "請先輸入小費金額（要取消小費請按 0）。", "请先输入小费金额（要取消小费请按 0）。"));
        co_return;
    }
    // The action may run only after a PIN prompt, when this object can be gone, so alive_ travels
    // with it and saveInside tests it before using self.
    std::function<QCoro::Task<>()> action = [self = this, alive = alive_, row, shownCardAmount]() {
        return saveInside(self, alive, row, shownCardAmount);
    };
    co_await ports_.withAdjustTip(std::move(action));
}

QCoro::Task<> CardTipEntry::saveInside(CardTipEntry* self, std::shared_ptr<bool> alive, CardTransactionDto row,
                                       std::optional<Money> shownCardAmount) {
    if (!*alive)
        co_return;
    // Stops a waiting preview and outdates a running one, so neither can change the snapshot
    // during the save.
    self->clearTipPreview();
    self->saving_ = true;
    emit self->changed();
    const Money tip = self->entryMoney();
    bool adjusted = false;
    std::exception_ptr failure;
    try {
        adjusted = co_await self->ports_.adjust(row, tip, shownCardAmount);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    // Only a success empties the entry and lowers edited_. After a refusal the typed tip stays for
    // another try, and confirmUnsavedTip reads edited_ to tell the two apart.
    if (adjusted) {
        self->entry_ = AmountEntry::fromValue(std::nullopt, true);
        self->edited_ = false;
        self->clearTipPreview();
    }
    self->saving_ = false;
    emit self->changed();
    // Rethrown only after saving_ is lowered; otherwise one failed save would make save() return
    // early from then on.
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<bool> CardTipEntry::confirmUnsavedTip(CardTransactionDto row) {
    const bool mayPreview = canPreviewTip(row);
    // A preview still on its way counts as fresh, because its snapshot is not marked as failed, so
    // opening the dialog does not ask for it twice.
    const bool fresh = snapshot_ && snapshot_->rowId == row.id && snapshot_->entry == entry_.text() &&
                       !snapshot_->failed;
    if (mayPreview && !fresh)
        askTipPreviewSoon(row, true);
    asked_ = row;
    confirmedTotal_.reset();
    emit changed();
    const auto alive = alive_;
    const QVariant answer = co_await ports_.askUnsaved(this);
    if (!*alive)
        co_return false;
    asked_.reset();
    const std::optional<Money> confirmed = confirmedTotal_;
    emit changed();
    const QString choice = answer.toString();
    // Discarding only permits leaving. The typed text stays until select() sets up the entry anew.
    if (choice == QStringLiteral("discard"))
        co_return true;
    if (choice != QStringLiteral("save"))
        co_return false;
    co_await saveTip(row, confirmed);
    if (!*alive)
        co_return false;
    // saveTip returns nothing, so edited_ is the sign of success: still raised, the tip was not
    // saved and staff stay on the sale.
    co_return !edited_;
}

void CardTipEntry::takeShownTotal() {
    // Fixes the total for the typed tip at this moment, so the save can stop if the primary's
    // total has changed since. It is none while the preview is pending or has failed.
    confirmedTotal_ = asked_ ? tipPreviewFor(*asked_) : std::nullopt;
}

void CardTipEntry::askTipPreviewSoon(const CardTransactionDto& row, bool immediately) {
    clearTipPreview();
    if (entry_.text().isEmpty() || !canPreviewTip(row))
        return;
    // Read after clearTipPreview has raised it. If this request carries 7 and another key follows,
    // the number becomes 8 and the reply to 7 is dropped.
    const int seq = seq_;
    const Money value = entryMoney();
    const QString entry = entry_.text();
    // Marks the preview as pending: it has no total and has not failed.
    snapshot_ = TipPreviewSnapshot{entry, false, std::nullopt, row.id};
    emit changed();
    if (immediately) {
        utils::detach(askTipPreview(row, entry, seq, value), {});
        return;
    }
    // Each key stops and restarts this pause, so 1, 2 and 5 typed quickly lead to one request, for
    // the last text.
    timer_->start(kPreviewPause, [this, row, entry, seq, value] {
        utils::detach(askTipPreview(row, entry, seq, value), {});
    });
}

QCoro::Task<> CardTipEntry::askTipPreview(CardTransactionDto row, QString entry, int seq, Money value) {
    const auto alive = alive_;
    std::optional<Money> newCardAmount;
    std::exception_ptr failure;
    try {
        newCardAmount = co_await ports_.preview(row, value);
    } catch (...) {
        failure = std::current_exception();
    }
    // alive is tested first, because seq_ may not be read once the object is gone.
    if (!*alive || seq != seq_)
        co_return;
    if (!failure) {
        failureShown_ = false;
        snapshot_ = TipPreviewSnapshot{entry, false, newCardAmount, row.id};
        emit changed();
        co_return;
    }
    snapshot_ = TipPreviewSnapshot{entry, true, std::nullopt, row.id};
    emit changed();
    // Only the first failure in a row is announced, so typing on while the primary is out of reach
    // does not repeat the notice for each key. A successful preview or a new selection allows it
    // again.
    if (failureShown_)
        co_return;
    failureShown_ = true;
    if (ports_.previewFailed)
        ports_.previewFailed(failure, value, row);
}

void CardTipEntry::clearTipPreview() {
    timer_->stop();
    // Stopping the timer does not reach a request already sent; raising the number makes its reply
    // stale.
    ++seq_;
    if (snapshot_) {
        snapshot_.reset();
        emit changed();
    }
}

// Asks for what the numpad needs and for the right to adjust tips. Without that right the numpad
// still shows, but the total stays a dash.
bool CardTipEntry::canPreviewTip(const CardTransactionDto& row) const {
    return row.isReversableSale() && !row.settled && row.tipAdjustable && !row.tipBlockedByDepositRefund &&
           ports_.mayAdjustTip && ports_.mayAdjustTip();
}

// None has several meanings here: no preview, one for another row or text, one still pending, or
// one that failed.
std::optional<Money> CardTipEntry::tipPreviewFor(const CardTransactionDto& row) const {
    if (!snapshot_ || snapshot_->rowId != row.id || snapshot_->entry != entry_.text())
        return std::nullopt;
    return snapshot_->newCardAmount;
}

CardTipEntry::Section CardTipEntry::section() const {
    if (!shown_ || !shown_->isReversableSale() || shown_->settled)
        return Section::Hidden;
    if (shown_->tipAdjustable && !shown_->tipBlockedByDepositRefund)
        return Section::Numpad;
    return Section::Note;
}

QString CardTipEntry::noteText() const {
    if (section() != Section::Note)
        return {};
    return shown_->tipBlockedByDepositRefund ? cardTipDepositRefundText() : cardTipSplitTenderText();
}

QString CardTipEntry::caption() const {
    if (shown_ && shown_->orderNumber)
        return tr3("Enter Tip · Order #", "輸入小費 · 訂單 #", "输入小费 · 订单 #") +
               QString::number(*shown_->orderNumber);
    return tr3("Enter Tip", "輸入小費", "输入小费");
}

QString CardTipEntry::amountText() const {
    return QStringLiteral("$") + (entry_.text().isEmpty() ? QStringLiteral("0.00") : entry_.text());
}

QString CardTipEntry::saveLabel() const {
    return tr3("Save", "儲存", "保存");
}

QString CardTipEntry::dialogTitle() const {
    return tr3("Save tip before leaving?", "要離開前先儲存小費嗎？", "要离开前先保存小费吗？");
}

QString CardTipEntry::unsavedLine() const {
    return tr3("Unsaved tip ", "未儲存小費 ", "未保存小费 ") + tipMoney(entryMoney());
}

QString CardTipEntry::newTotalLine() const {
    if (!asked_)
        return {};
    const auto total = tipPreviewFor(*asked_);
    return cardLabel(*asked_) + tr3(" · New total ", " · 新總額 ", " · 新总额 ") + (total ? tipMoney(*total) : kTipDash);
}

QString CardTipEntry::orderLine() const {
    if (!asked_ || !asked_->orderNumber)
        return {};
    return tr3("Order #", "訂單 #", "订单 #") + QString::number(*asked_->orderNumber) +
           tr3(" · Current batch", " · 當前批次", " · 当前批次");
}

QString CardTipEntry::dialogMessage() const {
    return tr3("Save the tip before leaving this transaction, or discard the unsaved change.",
               "先儲存小費再離開這筆交易，或放棄這次未儲存的修改。", "先保存小费再离开这笔交易，或放弃这次未保存的修改。");
}

QString CardTipEntry::discardLabel() const {
    return tr3("Discard", "放棄", "放弃");
}

QString CardTipEntry::saveTipLabel() const {
    return tr3("Save Tip", "儲存小費", "保存小费");
}

bool CardTipEntry::saveTipEnabled() const {
    if (!asked_)
        return false;
    // Where a preview can be asked, saving waits for its total, so staff confirm a figure they
    // have seen. Where it cannot, the button stays enabled beside a dash.
    return !(canPreviewTip(*asked_) && !tipPreviewFor(*asked_));
}

} // namespace glimmerpad
