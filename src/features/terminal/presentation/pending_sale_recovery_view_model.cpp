/*
 * Supplies the text and the single button of the notice shown for a card operation that needs
 * attention. The marker's kind is tested first: a refund payout has its own wording and button
 * action, and only other kinds go by the recovery mode. Texts are computed when read, so the
 * setters and a language change just emit changed to have the view read them again. Pressing the
 * button does the action that fits the state, then emits closed.
 */
#include "features/terminal/presentation/pending_sale_recovery_view_model.h"

#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::terminal {

// Takes a copy of the marker, so the notice keeps describing the same operation even if the
// store's marker is replaced while it is open.
PendingSaleRecoveryViewModel::PendingSaleRecoveryViewModel(PendingSale sale, RecoveryMode mode,
                                                           std::shared_ptr<PendingSaleStore> store, QObject* parent)
    : QObject(parent), sale_(std::move(sale)), mode_(mode), store_(std::move(store)) {
    // Owned by this object through the Qt parent. It is here for its languageChanged signal, which
    // makes bound texts refresh in the new language.
    auto* catalogue = new AppLocalizations(nullptr, this);
    connect(catalogue, &AppLocalizations::languageChanged, this, &PendingSaleRecoveryViewModel::changed);
    // Read once, so entries parked later do not appear in this notice. Without a store the list
    // stays empty.
    if (store_) {
        for (const std::string& text : store_->unreadableParked())
            unreadable_ << QString::fromStdString(text);
    }
}

// Returned even when there are no unreadable entries; the view has to look at unreadableEntries
// before showing it.
QString PendingSaleRecoveryViewModel::unreadableHeading() const {
    return tr3(QStringLiteral("This device also keeps card records it cannot read. They were not changed; show them to a manager:"),
               QStringLiteral("本機另有無法讀取的刷卡記錄，已原樣保留，請交給經理查看："),
               QStringLiteral("本机另有无法读取的刷卡记录，已原样保留，请交给经理查看："));
}

// Passing nullopt makes the body fall back to the ticket id.
void PendingSaleRecoveryViewModel::setOrderNumber(std::optional<std::int64_t> orderNumber) {
    orderNumber_ = orderNumber;
    emit changed();
}

// For a payout marker this switches the body, the button text and what press() does, all together.
void PendingSaleRecoveryViewModel::setPayoutRecordPending(bool pending) {
    payoutRecordPending_ = pending;
    emit changed();
}

QString PendingSaleRecoveryViewModel::title() const {
    return tr3(QStringLiteral("Card Transaction Needs Verification"), QStringLiteral("刷卡結果待確認"),
               QStringLiteral("刷卡结果待确认"));
}

// For a payout marker mode_ is ignored; payoutRecordPending_ picks between two texts.
QString PendingSaleRecoveryViewModel::body() const {
    // Until the order number is set, the ticket id stands in for it: with ticket id 812 and no
    // order number the text names 812, and after setOrderNumber(45) it names 45.
    const qint64 ticket = orderNumber_.value_or(sale_.ticketId);
    const QString amount = utils::formatMoney(Money::fromCents(sale_.amountCents).dollars());
    const QString ref = QString::fromStdString(sale_.mon);
    if (payout()) {
        if (payoutRecordPending_) {
            // The Chinese texts name the order before the amount. Numbered placeholders let the
            // same argument order serve all three languages: %1 is the amount, %2 the order.
            return tr3(QStringLiteral("A card refund of %1 on order #%2 is not finished. Open that order and tap \"Finish pending refund\"."),
                       QStringLiteral("訂單 #%2 有一筆 %1 的刷卡退款尚未完成。請開啟該訂單並點「完成待處理退款」。"),
                       QStringLiteral("订单 #%2 有一笔 %1 的刷卡退款尚未完成。请开启该订单并点「完成待处理退款」。"))
                .arg(amount)
                .arg(ticket);
        }
        // Here %2 is the marker's reference from sale_.mon, not the ticket's number as in the text
        // above. Passing both arguments in one call keeps a percent sign inside the reference from
        // being read as a placeholder.
        return tr3(QStringLiteral("The card refund of %1 could not be confirmed. Check the terminal receipt or history, or the card "
                                  "processor's portal, for order %2. A manager must confirm whether the guest received it."),
                   QStringLiteral("無法確認 %1 的刷卡退款。請查看終端機收據或紀錄，或收單商戶後台的訂單 %2。須由主管確認客人是否已收到退款。"),
                   QStringLiteral("无法确认 %1 的刷卡退款。请查看终端机收据或记录，或收单商户后台的订单 %2。须由主管确认客人是否已收到退款。"))
            .arg(amount, ref);
    }
    switch (mode_) {
    case RecoveryMode::needsAck:
        return AppLocalizations::pendingSaleRecoveryBody(ticket, amount, ref);
    case RecoveryMode::approvedButUnrecorded:
        return AppLocalizations::pendingSaleApprovedUnrecordedBody(ticket, amount, ref);
    case RecoveryMode::unrecordedSameTicket:
        return AppLocalizations::pendingSaleUnrecordedSameTicketBody(ticket, amount, ref);
    case RecoveryMode::unconfirmedKept:
        return AppLocalizations::pendingSaleUnconfirmedKeptBody(ticket, amount, ref);
    case RecoveryMode::unconfirmedSameTicket:
        return AppLocalizations::pendingSaleUnconfirmedSameTicketBody(ticket, amount, ref);
    case RecoveryMode::loginApproved:
        return AppLocalizations::pendingSaleLoginApprovedBody(ticket, amount, ref);
    case RecoveryMode::loginUnconfirmed:
        return AppLocalizations::pendingSaleLoginUnconfirmedBody(ticket, amount, ref);
    case RecoveryMode::egiftAmountMismatch:
        return AppLocalizations::pendingSaleEgiftAmountMismatchBody(ticket, amount, ref);
    case RecoveryMode::ownerRefunded:
        return AppLocalizations::pendingSaleOwnerRefundedBody(ticket, amount, ref);
    case RecoveryMode::ownerResolved:
        return AppLocalizations::pendingSaleOwnerResolvedBody(ticket, amount, ref);
    case RecoveryMode::alreadyRecorded:
        return AppLocalizations::pendingSaleAlreadyRecordedBody(ticket, amount, ref);
    }
    // Reached only if mode_ holds a value outside the cases above; it gives the same text as
    // needsAck. Leaving out a default lets the compiler warn when a new mode has no case.
    return AppLocalizations::pendingSaleRecoveryBody(ticket, amount, ref);
}

// Tests the same conditions as press(), so the label matches the action. Change the two together.
QString PendingSaleRecoveryViewModel::buttonText() const {
    if (payout()) {
        return payoutRecordPending_
                   ? tr3(QStringLiteral("Close"), QStringLiteral("關閉"), QStringLiteral("关闭"))
                   : tr3(QStringLiteral("Finish pending refund"), QStringLiteral("完成待處理退款"), QStringLiteral("完成待处理退款"));
    }
    if (mode_ == RecoveryMode::needsAck) {
        return tr3(QStringLiteral("I've checked and recorded it"), QStringLiteral("已確認並補記"), QStringLiteral("已确认并补记"));
    }
    return tr3(QStringLiteral("OK"), QStringLiteral("知道了"), QStringLiteral("知道了"));
}

// With a payout record still pending the button only closes, because that refund is finished from
// the order itself. A payout marker is not cleared here in either case. Of the other modes, only
// needsAck clears the marker, since its button is the user's statement that the operation was
// checked and recorded.
void PendingSaleRecoveryViewModel::press() {
    if (payout()) {
        if (!payoutRecordPending_ && finishPendingRefund_) {
            finishPendingRefund_();
        }
    } else if (mode_ == RecoveryMode::needsAck && store_) {
        // Only the marker this notice is about: another operation may have marked since.
        if (auto marker = store_->read(); marker && marker->mon == sale_.mon) {
            store_->clear();
        }
    }
    // Emitted on each path, including when there is no store, no finish callback or the marker
    // belongs to another operation, so the notice can't get stuck open.
    emit closed();
}

} // namespace glimmerpad::terminal
