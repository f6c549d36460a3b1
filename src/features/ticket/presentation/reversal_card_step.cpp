/*
 * Settles the card share of a refund or void before the reversal is recorded.
 * `driveTicketCardReversal` asks the primary for a fresh preview and, from its answer, goes on
 * without card work, has staff give the money back by hand, runs the terminal, or aborts. The
 * returned step carries that outcome: a bundle when the terminal reversed money, or a list of
 * cards for staff to handle after recording. `cardStepBeforeRecord` wraps it for callers and turns
 * aborts and exceptions into an empty result, which means nothing may be recorded.
 */
#include "features/ticket/presentation/reversal_card_step.h"

#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::ticket {

// One card payment among several is enough. Without any, the card step ends before it asks the
// primary for a preview.
bool ticketPaidByCard(const models::TicketWithDetails& ticket) {
    for (const auto& p : ticket.payments)
        if (p.method == QLatin1String("credit_card"))
            return true;
    return false;
}

// Shown before recording, unlike `cardsByHandMessage`: the text tells staff that Done is what
// records the reversal.
QString noTerminalGiveBackMessage(Money amount) {
    const QString money = utils::formatMoney(amount.dollars());
    return tr3(QStringLiteral("No card terminal is set up on this device, so nothing was sent to a terminal. Give back ") + money +
                   QStringLiteral(" to the customer's card by hand, then tap Done to record it."),
               QStringLiteral("此裝置沒有設定刷卡機，因此未傳送任何指令到刷卡機。請手動退還 ") + money +
                   QStringLiteral(" 到客人的卡，完成後按「完成」記錄。"),
               QStringLiteral("此设备没有设置刷卡机，因此未发送任何指令到刷卡机。请手动退还 ") + money +
                   QStringLiteral(" 到客人的卡，完成后按「完成」记录。"));
}

// Both wordings say the reversal is already booked, so show this after the record succeeded. The
// cards are listed with what is left on each, such as "card ending 4242: $30.00, card ending —:
// $20.00", where the dash stands for unknown digits. A void leaves out the total because each card
// is voided whole.
QString cardsByHandMessage(const CardsByHand& byHand, bool isVoid) {
    QStringList parts;
    for (const auto& c : byHand.cards) {
        const QString last4 = c.last4.value_or(QStringLiteral("—"));
        const QString remaining = utils::formatMoney(c.remaining.dollars());
        parts << tr3(QStringLiteral("card ending ") + last4 + QStringLiteral(": ") + remaining,
                     QStringLiteral("末四碼 ") + last4 + QStringLiteral(" 的卡：") + remaining,
                     QStringLiteral("末四位 ") + last4 + QStringLiteral(" 的卡：") + remaining);
    }
    const QString cards = parts.join(QStringLiteral(", "));
    if (isVoid)
        return tr3(QStringLiteral("The ticket is voided. No single card sale covers its card amount, so nothing was sent to "
                                  "the terminal. Void each card by hand on the card terminal: ") +
                       cards + QStringLiteral("."),
                   QStringLiteral("訂單已作廢。沒有任何一筆刷卡銷售能單獨涵蓋刷卡金額，因此未傳送任何指令到刷卡機。請在刷卡機上逐張手動作廢：") +
                       cards + QStringLiteral("。"),
                   QStringLiteral("订单已作废。没有任何一笔刷卡销售能单独涵盖刷卡金额，因此未发送任何指令到刷卡机。请在刷卡机上逐张手动作废：") +
                       cards + QStringLiteral("。"));
    const QString amount = utils::formatMoney(byHand.amount.dollars());
    return tr3(QStringLiteral("The refund is recorded. No single card sale covers ") + amount +
                   QStringLiteral(", so nothing was sent to the terminal. Refund ") + amount +
                   QStringLiteral(" by hand on the card terminal, across these cards (amount left on each): ") + cards +
                   QStringLiteral("."),
               QStringLiteral("退款已記錄。沒有任何一筆刷卡銷售能單獨涵蓋 ") + amount +
                   QStringLiteral("，因此未傳送任何指令到刷卡機。請在刷卡機上手動退款 ") + amount +
                   QStringLiteral("，分配到以下卡片（列出各卡剩餘金額）：") + cards + QStringLiteral("。"),
               QStringLiteral("退款已记录。没有任何一笔刷卡销售能单独涵盖 ") + amount +
                   QStringLiteral("，因此未发送任何指令到刷卡机。请在刷卡机上手动退款 ") + amount +
                   QStringLiteral("，分配到以下卡片（列出各卡剩余金额）：") + cards + QStringLiteral("。"));
}

// The parameters are taken by value so that the coroutine keeps its own copies across its awaits.
// Returning `out` untouched lets the caller record without a card bundle; stopping the reversal
// takes an explicit abort.
QCoro::Task<CardReversalStep> driveTicketCardReversal(CardStepPorts ports, models::TicketWithDetails ticket,
                                                      RefundPreviewRequest preview, QString holdKey,
                                                      std::optional<Money> confirmedRefund) {
    CardReversalStep out;
    if (!ticketPaidByCard(ticket))
        co_return out;
    if (!ports.showing()) {
        out.decision = CardReversalDecision::abort;
        co_return out;
    }
    const bool isVoid = preview.kind == QLatin1String("void");
    // The preview and the terminal run below carry the same key, which ties the amount the primary
    // answers to the reversal made for it.
    preview.holdKey = holdKey.toStdString();
    const ReversalPreviewResult answer = co_await ports.repo->previewReversal(preview);
    // Checked again because the panel can close while the primary answers.
    if (!ports.showing()) {
        out.decision = CardReversalDecision::abort;
        co_return out;
    }
    // The primary now plans this money as a payout, so sending it to the terminal would contradict
    // the plan. Staff have to reopen the refund to see the new choice.
    if (models::RefundPayoutPreview::offered(answer.payout)) {
        ports.errorToast(tr3(QStringLiteral("Card refund is no longer available for this order. Reopen the refund."),
                             QStringLiteral("此訂單已無法刷卡退款，請重新開啟退款。"),
                             QStringLiteral("此订单已无法刷卡退款，请重新开启退款。")));
        out.decision = CardReversalDecision::abort;
        co_return out;
    }
    // Guards against a ticket that changed after staff confirmed. If they confirmed $40.00 and the
    // primary now answers $38.50, or no amount at all, the step stops before any card is touched.
    // A caller that passes no confirmed amount skips the comparison.
    if (confirmedRefund) {
        // Half a cent either way is the same refund; whole cents compare exactly.
        if (!answer.refundAmount || *answer.refundAmount != *confirmedRefund) {
            ports.errorToast(tr3(QStringLiteral("The refund amount changed. Check it and try again."),
                                 QStringLiteral("退款金額已變動，請確認後再試。"), QStringLiteral("退款金额已变动，请确认后再试。")));
            out.decision = CardReversalDecision::abort;
            co_return out;
        }
    }
    // The card's share can be smaller than the refund: of $50.00 with $30.00 paid by card, $30.00
    // goes on from here. With no card share there is nothing to send.
    const Money card = answer.creditCardAmount;
    if (card.cents() <= 0)
        co_return out;
    // Without a terminal the card money still has to go back: staff are told the amount and
    // acknowledge it before anything is recorded.
    if (!ports.terminalConfigured || !ports.terminalConfigured()) {
        // The step returns with neither a bundle nor `byHand`, so the refund is recorded without
        // card data and no second message about the cards follows.
        co_await ports.acknowledge(noTerminalGiveBackMessage(card));
        co_return out;
    }
    // No single sale covers the amount, for instance $50.00 against sales with $30.00 and $20.00
    // left. The terminal is skipped, and the cards travel back in `byHand` so that staff are told
    // after the record. An empty list leaves nothing to name, so `byHand` stays unset.
    if (!answer.cardReversalSale && answer.cardSalesLeft) {
        if (!answer.cardSalesLeft->empty())
            out.byHand = CardsByHand{card, *answer.cardSalesLeft};
        co_return out;
    }
    // The last point at which a closed panel can stop the reversal before the terminal is asked to
    // move money.
    if (!ports.showing()) {
        out.decision = CardReversalDecision::abort;
        co_return out;
    }
    const QString operation = isVoid ? QStringLiteral("ticket_void") : QStringLiteral("ticket_refund");
    const terminal::ReversalType type = isVoid ? terminal::ReversalType::voidTxn : terminal::ReversalType::refund;
    const terminal::CardReversalDrive drive = co_await ports.runTerminal(card, holdKey, operation, type);
    // The terminal run did not clear the reversal to go on, so nothing may be recorded.
    if (!drive.proceed) {
        out.decision = CardReversalDecision::abort;
        co_return out;
    }
    // A run may also proceed without a card reversal; the refund is then recorded without a
    // bundle.
    if (drive.cardReversal) {
        out.decision = CardReversalDecision::proceedWithCard;
        out.bundle = *drive.cardReversal;
    }
    co_return out;
}

// Without a hold key the terminal part is skipped and just the check that the panel is still
// showing remains. An empty result tells the caller to stop; a filled one goes into the record,
// with its bundle if there is one.
QCoro::Task<std::optional<CardReversalStep>> cardStepBeforeRecord(CardStepPorts ports, models::TicketWithDetails ticket,
                                                                  RefundPreviewRequest preview,
                                                                  std::optional<QString> holdKey,
                                                                  std::optional<Money> confirmedRefund,
                                                                  std::function<void(std::exception_ptr)> failed) {
    CardReversalStep card;
    if (holdKey) {
        std::exception_ptr failure;
        try {
            card = co_await driveTicketCardReversal(ports, std::move(ticket), std::move(preview), *holdKey, confirmedRefund);
        } catch (...) {
            failure = std::current_exception();
        }
        // Errors go to `failed`, which has to inform staff, because the caller sees the same empty
        // result as for an abort.
        if (failure) {
            failed(failure);
            co_return std::nullopt;
        }
        // Not passed to `failed`: an abort is a decision, and the drive has already shown a toast
        // where the plan or the amount changed.
        if (card.decision == CardReversalDecision::abort)
            co_return std::nullopt;
    }
    // Before card money moved a reversal whose panel is gone records nothing; after, it must.
    if (!card.bundle && !ports.showing())
        co_return std::nullopt;
    co_return card;
}

} // namespace glimmerpad::ticket
