/*
 * Turns the selected card row into either a sale that may be voided or refunded, or a summary of a
 * finished reversal. show() sets that pair of optionals and points the hold query at the sale's
 * ticket; the state and text getters compute from them on demand, and changed() tells QML to read
 * again. A press runs as a coroutine that can still be suspended when the panel is destroyed, so
 * it works on its own copy of the sale and tests a shared flag before touching members after a
 * wait.
 */
#include "features/card_transactions/presentation/card_reversal_panel.h"

#include "core/utils/detach.h"
#include "core/utils/money_format.h"
#include "features/card_transactions/presentation/card_action_failure.h"
#include "features/card_transactions/presentation/card_journal_queries.h"
#include "shared/l10n/app_localizations.h"

#include <utility>

namespace glimmerpad {

CardReversalPanel::CardReversalPanel(CardReversalPanelPorts ports, QObject* parent)
    : QObject(parent), ports_(std::move(ports)), holdNote_(new CardReversalHoldNoteModel(this)) {
    CardReversalHoldNoteModel::Ports note;
    // Taken from ports_, because the constructor's parameter was already moved from in the
    // initializer list.
    note.clear = ports_.clearHold;
    note.deviceName = ports_.deviceName;
    // A QPointer turns null when the query is deleted, so a late refresh does nothing instead of
    // calling a dead object.
    const QPointer<card_transactions::CardReversalHoldForTicketQuery> hold = ports_.hold;
    note.refresh = [hold] {
        if (hold)
            hold->reload();
    };
    holdNote_->setPorts(std::move(note));
    if (ports_.hold)
        connect(ports_.hold, &Query::changed, this, &CardReversalPanel::holdChanged);
    connect(holdNote_, &CardReversalHoldNoteModel::changed, this, &CardReversalPanel::changed);
}

// Suspended coroutines own a copy of the shared_ptr, so they can still read false here after the
// panel's memory is gone.
CardReversalPanel::~CardReversalPanel() { *alive_ = false; }

// Sorts the row into at most one of sale and summary; no row, or a sale that is neither reversable
// nor fully reversed, leaves both empty and the panel blank.
void CardReversalPanel::show(const std::optional<CardTransactionDto>& row) {
    std::optional<CardTransactionDto> sale;
    std::optional<Summary> summary;
    if (row && row->isReversableSale()) {
        sale = row;
    } else if (row && row->isSale() && row->isFullyReversed()) {
        // This row is itself the sale, so no original time is given and summaryOriginal() stays
        // empty.
        summary = Summary{row->reversalKind == u"void", row->reversedAmount, row->orderNumber, std::nullopt};
    } else if (row && !row->isSale()) {
        summary = Summary{row->transType == u"void", row->amount, row->orderNumber, row->origSaleCreatedAt};
    }
    // Must be worked out before sale_ takes the new row, since the previous id is lost then.
    const bool sameSale = sale && sale_ && sale->id == sale_->id;
    sale_ = std::move(sale);
    summary_ = std::move(summary);
    if (sale_ && ports_.hold) {
        // A different sale drops the previous ticket's note at once, before the query is pointed
        // at the new ticket.
        if (!sameSale)
            holdNote_->showLoading();
        ports_.hold->setTicket(*sale_->ticketId);
        holdChanged();
    }
    emit changed();
}

// The answer is tested before the failure, so a query that holds both keeps showing its answer.
// The inner optional handed to showHold() may be empty, which means the primary answered that no
// hold stands.
void CardReversalPanel::holdChanged() {
    if (!ports_.hold)
        return;
    if (ports_.hold->value())
        holdNote_->showHold(*ports_.hold->value());
    else if (ports_.hold->failed())
        holdNote_->showFailed();
    else
        holdNote_->showLoading();
    emit changed();
}

// Has three outcomes: a state when the answer is known, failed when the hold could not be read,
// and neither while there is no sale or the first answer is still awaited.
CardReversalBlockValue CardReversalPanel::blockValue() const {
    CardReversalBlockValue value;
    if (!sale_)
        return value;
    const auto local = [this] {
        return ports_.localPending ? ports_.localPending(*sale_->ticketId) : CardReversalBlockState{};
    };
    // Without a hold query the local records decide alone, and hasHold keeps its default.
    if (!ports_.hold) {
        value.state = local();
        return value;
    }
    // While a reload runs, the last answer stands.
    if (ports_.hold->value()) {
        CardReversalBlockState state = local();
        state.hasHold = ports_.hold->value()->has_value();
        value.state = state;
    } else if (ports_.hold->failed()) {
        value.failed = true;
    }
    return value;
}

// The order of the tests sets which reason wins: permission first, then an unknown answer, then
// this device's record, then the hold. The button appears only when none of them applies.
QString CardReversalPanel::state() const {
    if (!sale_)
        return QStringLiteral("hidden");
    // An unsettled sale is voided and a settled one refunded, each under its own permission.
    const Permission needed = sale_->settled ? Permission::refundOrder : Permission::voidTicket;
    if (!ports_.holds || !ports_.holds(needed))
        return QStringLiteral("hidden");
    const CardReversalBlockValue value = blockValue();
    if (!value.failed && !value.state)
        return QStringLiteral("hidden");
    if (cardReversalLocalPendingNote(value.state, true))
        return QStringLiteral("localNote");
    // Reading value.state is sound here because the test above left only a failure or a filled
    // state, and a failure short-circuits.
    if (value.failed || value.state->hasHold)
        return QStringLiteral("holdNote");
    return QStringLiteral("button");
}

QString CardReversalPanel::label() const {
    return isVoid() ? tr3("Void", "作廢", "作废") : tr3("Refund", "退款", "退款");
}

QString CardReversalPanel::localNote() const {
    return cardReversalLocalPendingNote(blockValue().state, true).value_or(QString());
}

QString CardReversalPanel::summaryHeading() const {
    if (!summary_)
        return {};
    return summary_->isVoid ? tr3("Voided Transaction", "已取消交易", "已取消交易")
                            : tr3("Refunded Transaction", "已退款交易", "已退款交易");
}

QString CardReversalPanel::summaryAmount() const {
    return summary_ ? QStringLiteral("-") + utils::formatMoney(summary_->amount.dollars()) : QString();
}

QString CardReversalPanel::summaryOriginalLabel() const {
    return summary_ && summary_->origSaleCreatedAt && summary_->orderNumber
               ? tr3("Original sale", "原始交易", "原始交易")
               : QString();
}

// Needs both the time and the order number. A sale made on March 7 at 14:05 local time with order
// 42 reads "3/7 14:05 · Order #42" in English.
QString CardReversalPanel::summaryOriginal() const {
    if (!summary_ || !summary_->origSaleCreatedAt || !summary_->orderNumber)
        return {};
    const QString time = summary_->origSaleCreatedAt->toLocalTime().toString(QStringLiteral("M/d HH:mm"));
    const QString n = QString::number(*summary_->orderNumber);
    return tr3(time + " · Order #" + n, time + "．訂單 #" + n, time + "．订单 #" + n);
}

QString CardReversalPanel::summaryResult() const {
    if (!summary_)
        return {};
    if (!summary_->orderNumber)
        return tr3("Done", "完成", "完成");
    const QString n = QString::number(*summary_->orderNumber);
    if (summary_->isVoid)
        return tr3("Transaction voided successfully. Order #" + n + " removed from current batch.",
                   "交易已成功取消。訂單 #" + n + " 已從當前批次移除。", "交易已成功取消。订单 #" + n + " 已从当前批次移除。");
    return tr3("Refund recorded. Order #" + n + " amount updated.", "退款已記錄。訂單 #" + n + " 金額已更新。",
               "退款已记录。订单 #" + n + " 金额已更新。");
}

QString CardReversalPanel::summaryVoidNote() const {
    return summary_ && summary_->isVoid ? tr3("Voided before settlement. Not included in batch revenue.",
                                              "結算前已取消，不計入批次營收。", "结算前已取消，不计入批次营收。")
                                        : QString();
}

bool CardReversalPanel::stillShows(std::int64_t saleId) const { return sale_ && sale_->id == saleId; }

void CardReversalPanel::setFetching(bool on) {
    if (fetching_ == on)
        return;
    fetching_ = on;
    emit changed();
}

// Starts the coroutine without waiting; an exception that pressNow() rethrows goes to the handler
// built from the report port.
void CardReversalPanel::press() { utils::detach(pressNow(), uncaughtCardActionFailure(ports_.report)); }

// Checks state() again at the press, since the permission, hold or local records may have changed
// since QML last drew the button. busy_ is set before the first wait, so a second press returns at
// once.
QCoro::Task<> CardReversalPanel::pressNow() {
    if (!sale_ || busy_ || state() != u"button" || !ports_.deps)
        co_return;
    const auto alive = alive_;
    const CardTransactionDto sale = *sale_;
    busy_ = true;
    emit changed();
    std::exception_ptr failure;
    try {
        if (sale.settled) {
            co_await refund(sale);
        } else {
            CardReversalDeps deps = ports_.deps([alive] { return *alive; });
            // The flag is tested first, because stillShows() reads members that are gone once the
            // panel is destroyed.
            std::function<bool()> movedOn = [this, alive, id = sale.id] { return !*alive || !stillShows(id); };
            std::function<void(bool)> fetching = [this, alive](bool on) {
                if (*alive)
                    setFetching(on);
            };
            co_await confirmAndVoid(std::move(deps), std::move(movedOn), std::move(fetching), sale);
        }
    } catch (...) {
        // Kept until the flags are reset, so a failed press does not leave the button busy; then
        // it is rethrown for the caller.
        failure = std::current_exception();
    }
    if (*alive) {
        busy_ = false;
        fetching_ = false;
        emit changed();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Runs cap, amount, preview, confirmation and refund in that order, with one attempt key for the
// steps that talk to the primary or the terminal. Leaving early at a step sends no refund. The
// sale is taken by value so that it lives in the coroutine's frame.
QCoro::Task<> CardReversalPanel::refund(CardTransactionDto sale) {
    const auto alive = alive_;
    CardReversalDeps deps = ports_.deps([alive] { return *alive; });
    const std::string key = cardReversalAttemptKey(deps, sale, ReversalType::refund);
    setFetching(true);
    std::optional<Money> cap;
    try {
        cap = co_await fetchCardRefundCap(deps, key, sale);
    } catch (...) {
        if (*alive)
            setFetching(false);
        throw;
    }
    // Comes before setFetching(), which would otherwise write to a destroyed panel.
    if (!*alive)
        co_return;
    setFetching(false);
    if (!cap || !stillShows(sale.id))
        co_return;
    if (!cap->isPositive()) {
        // "Nothing left" only where something was refunded; a sale with nothing refundable to the
        // card (a gift card sold, say) says so instead.
        if (ports_.errorToast)
            ports_.errorToast(sale.reversedAmount.cents() >= 1
                                  ? tr3("Nothing left to refund on this transaction", "這筆交易已無可退款金額",
                                        "这笔交易已无可退款金额")
                                  : tr3("Nothing on this transaction can be refunded to the card",
                                        "這筆交易沒有可退回信用卡的金額", "这笔交易没有可退回信用卡的金额"));
        co_return;
    }
    const Money capMoney = *cap;
    std::optional<Money> amount;
    if (ports_.askAmount)
        amount = co_await ports_.askAmount(tr3("Refund amount", "退款金額", "退款金额"), capMoney);
    // A dismissed keypad, a missing askAmount port and a zero amount end the same way, without a
    // message.
    if (!*alive || !amount || amount->cents() <= 0)
        co_return;
    setFetching(true);
    std::optional<CardReversalOutcome> outcome;
    try {
        outcome = co_await previewCardReversal(deps, key, sale, ReversalType::refund, *amount);
    } catch (...) {
        if (*alive)
            setFetching(false);
        throw;
    }
    if (!*alive)
        co_return;
    setFetching(false);
    if (!outcome || !stillShows(sale.id))
        co_return;
    // Stays false when no confirm port is set, so nothing is refunded unasked.
    bool confirmed = false;
    if (deps.confirm)
        confirmed = co_await deps.confirm(cardRefundConfirm(sale, *outcome));
    if (!confirmed || !*alive)
        co_return;
    // The selection no longer matters from here: sale, amount and card come from this frame, so
    // the refund that was confirmed is the one that runs.
    co_await runCardReversal(deps, key, sale, ReversalType::refund, *amount, outcome->card);
}

} // namespace glimmerpad
