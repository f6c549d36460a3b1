/*
 * Turns a ticket's e-gift deductions and their returns into variant maps of display text and
 * offered actions. egiftSection walks the shown deductions and, inside each, its returns, asking
 * the text functions for state, cause and source wording and adding an action or note where the
 * flags call for one. The functions keep no state and change nothing on the ticket, so a row is
 * only as current as the ticket passed in. In the state and cause functions the order of the tests
 * matters, because the first match decides the text.
 */
#include "features/ticket/presentation/ticket_egift_section.h"

#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::ticket {

namespace {

QString unconfirmedText() {
    return tr3("An E-Gift payment cannot be confirmed from this device. Check the card with the cloud.",
               "此 E-Gift 付款無法在本機確認，請向雲端查證卡片。", "此 E-Gift 付款无法在本机确认，请向云端查证卡片。");
}

QString conflictText() {
    return tr3("The cloud refused an E-Gift request as a conflict with an earlier one that may have gone through. Don't pay cash; ask the cloud team.",
               "雲端拒絕了這筆 E-Gift 請求，因為它和先前一筆可能已成功的請求衝突。請勿付現，請聯絡雲端團隊。",
               "云端拒绝了这笔 E-Gift 请求，因为它和先前一笔可能已成功的请求冲突。请勿付现，请联系云端团队。");
}

QString givingBackText() {
    return tr3("Being given back to the card.", "正在退回卡片。", "正在退回卡片。");
}

QString retryLabel() {
    return tr3("Retry now", "立即重試", "立即重试");
}

// A returnId of 0 means the action concerns the deduction itself; actions on a return carry both
// ids. The ids are stored explicitly as qlonglong, so the variant type does not depend on which
// integer type std::int64_t is on the platform.
QVariantMap sectionAction(const char* key, const QString& label, bool primary, std::int64_t deductionId,
                   std::int64_t returnId = 0) {
    return {{"key", QString::fromLatin1(key)},
            {"label", label},
            {"primary", primary},
            {"deductionId", QVariant::fromValue<qlonglong>(deductionId)},
            {"returnId", QVariant::fromValue<qlonglong>(returnId)}};
}

} // namespace

QString egiftLegLabel(const QString& maskedRef) {
    const QString word = tr3("E-Gift", "電子禮品卡", "电子礼品卡");
    return maskedRef.isEmpty() ? word : word + QLatin1Char(' ') + maskedRef;
}

// With a release return present, that return decides the wording of a releasing or released
// deduction; without one, the deduction's own flags do.
QString egiftDeductionStateText(const models::TicketEgiftDto& d) {
    const auto* rr = d.releaseReturn();
    // This and the conflict test come before the status tests. A pending, retryable deduction on a
    // linked card would otherwise read "Waiting for the cloud", hiding that the cloud team has to
    // be asked.
    if (!rr && d.retryable && d.isCardLinked())
        return tr3("An E-Gift payment can't be confirmed: the card was linked to a customer account. Ask the cloud team what was taken.",
                   "無法確認這筆 E-Gift 付款：卡片已綁定顧客帳戶。請向雲端團隊確認扣了多少。",
                   "无法确认这笔 E-Gift 付款：卡片已绑定顾客账户。请向云端团队确认扣了多少。");
    if (!rr && d.retryable && d.isConflict())
        return conflictText();
    if (d.isPending())
        return d.retryable ? tr3("Waiting for the cloud to confirm this payment.", "正在等待雲端確認這筆扣款。",
                                 "正在等待云端确认这笔扣款。")
                           : tr3("A restored E-Gift payment is still open. Finish the checkout or release it.",
                                 "還原回來的 E-Gift 付款仍未結束，請完成結帳或釋放。", "还原回来的 E-Gift 付款仍未结束，请完成结账或释放。");
    if (d.isHeld())
        return d.cardStarted ? tr3("Taken from the card and held. A card payment was started for the rest of the bill.",
                                   "已從卡片扣款並保留。剩餘金額已開始刷卡。", "已从卡片扣款并保留。剩余金额已开始刷卡。")
                             : tr3("Taken from the card and held for this ticket's payment.", "已從卡片扣款，保留給這張單結帳用。",
                                   "已从卡片扣款，保留给这张单结账用。");
    if (d.isConsumed())
        return tr3("Paid", "已付款", "已付款");
    // A release still under way reads as being given back while its return has not failed, or
    // while a deduction without a return can be retried. Without a return and without a retry, the
    // outcome counts as unconfirmed.
    if (d.isReleasing()) {
        if (!rr)
            return d.retryable ? givingBackText() : unconfirmedText();
        if (!rr->isFailed())
            return givingBackText();
        // "Below" points to the payOut action, which egiftSection offers on a return under the
        // same test: failed and cashPayable.
        return rr->cashPayable ? tr3("Couldn't be given back to the card. Pay it out in cash below.", "無法退回卡片，請在下方改付現金。",
                                     "无法退回卡片，请在下方改付现金。")
                               : unconfirmedText();
    }
    // No release return here means the release had nothing to give back. A return that exists but
    // is neither resolved nor succeeded falls through to the unconfirmed text, so the desk is not
    // told the money went back.
    if (d.isReleased()) {
        if (!rr)
            return tr3("Released. Nothing was taken from the card.", "已釋放，卡片未被扣款。", "已释放，卡片未被扣款。");
        if (rr->isResolved())
            return tr3("Released. Paid back in cash instead of to the card.", "已釋放，改以現金退還，未退回卡片。",
                       "已释放，改以现金退还，未退回卡片。");
        if (rr->isSucceeded())
            return tr3("Given back to the card.", "已退回卡片。", "已退回卡片。");
        return unconfirmedText();
    }
    // A status none of the tests recognise is shown raw instead of leaving the row blank.
    return d.status;
}

QString egiftReturnStateText(const models::TicketEgiftReturnDto& r) {
    if (r.isPending())
        return tr3("Return in progress", "退回處理中", "退回处理中");
    if (r.isSucceeded())
        return tr3("Returned to the card", "已退回卡片", "已退回卡片");
    if (r.isResolved())
        return tr3("Paid back in cash", "已改付現金", "已改付现金");
    if (r.isFailed()) {
        // A missing code and an empty one are treated alike, which avoids showing empty brackets.
        const QString code = r.errorCode.value_or(QString());
        if (code.isEmpty())
            return tr3("Return failed: the cloud refused it.", "退回失敗：雲端拒絕了這筆退回。", "退回失败：云端拒绝了这笔退回。");
        // The language is chosen first and the code filled in afterwards, so each translation
        // needs its own %1.
        return tr3(QStringLiteral("Return failed: the cloud refused it (%1)."), QStringLiteral("退回失敗：雲端拒絕了這筆退回（%1）。"),
                   QStringLiteral("退回失败：云端拒绝了这笔退回（%1）。"))
            .arg(code);
    }
    return r.status;
}

// Gives the extra explanation egiftSection adds to a return's notes, or nothing when the state
// text is enough. A failed return on a linked card gets a cause only if cashPayable, since the
// text tells the desk to pay cash.
std::optional<QString> egiftReturnCauseText(const models::TicketEgiftReturnDto& r) {
    if (r.isFailed() && r.isCardLinked() && r.cashPayable)
        return tr3("An E-Gift card was linked to a customer account, so the money can't go back on it. Pay it back in cash from the ticket.",
                   "這張 E-Gift 已綁定顧客帳戶，錢無法退回卡片。請在工單上改付現金。",
                   "这张 E-Gift 已绑定顾客账户，钱无法退回卡片。请在工单上改付现金。");
    // Tested before the conflict: a pending return that is both linked and in conflict shows the
    // linked-card text only.
    if (r.isPending() && r.isCardLinked())
        return tr3("An E-Gift card was linked to a customer account. Ask the cloud team whether the return already went through. Don't pay cash.",
                   "這張 E-Gift 已綁定顧客帳戶。請向雲端團隊確認這筆退回是否已經完成。請勿付現。",
                   "这张 E-Gift 已绑定顾客账户。请向云端团队确认这笔退回是否已经完成。请勿付现。");
    if (r.isPending() && r.isConflict())
        return conflictText();
    return std::nullopt;
}

QString egiftReturnSourceText(const QString& source) {
    if (source == QLatin1String("release"))
        return tr3("Release", "釋放", "释放");
    if (source == QLatin1String("void"))
        return tr3("Void return", "作廢退回", "作废退回");
    if (source == QLatin1String("refund"))
        return tr3("Refund return", "退款退回", "退款退回");
    if (source == QLatin1String("exchange"))
        return tr3("Exchange return", "換貨退回", "换货退回");
    return source;
}

QString egiftReversalLimitNote() {
    return tr3("The money may already be back on the card. Check the card balance before paying out cash.",
               "這筆錢可能已經退回卡片。付現前請先查卡片餘額。", "这笔钱可能已经退回卡片。付现前请先查卡片余额。");
}

QVariantMap egiftSection(const models::TicketWithDetails& ticket) {
    QVariantList rows;
    const auto shown = ticket.shownEgift();
    for (const auto& d : shown) {
        QVariantList actions;
        // Retry and release are decided separately, so a deduction that is both retryable and open
        // offers both, retry first.
        if (d.retryable)
            actions << sectionAction("retry", retryLabel(), false, d.deductionId);
        if (d.isOpen())
            actions << sectionAction("release", tr3("Release e-gift", "釋放電子禮品卡", "释放电子礼品卡"), false, d.deductionId);
        QVariantList returns;
        for (const auto& r : d.returns) {
            // Notes add up. A failed, cashPayable return on a linked card that also hit the
            // reversal limit shows two: check the balance first, then the linked-card cause.
            QStringList notes;
            if (r.isFailed() && r.isReversalLimit())
                notes << egiftReversalLimitNote();
            if (const auto cause = egiftReturnCauseText(r))
                notes << *cause;
            // The counterpart of the payOut test below: each failed return gets either this note
            // or the cash action, never both.
            if (r.isFailed() && !r.cashPayable)
                notes << tr3("This return can't be paid in cash here. Check the card with the cloud first.",
                             "這筆退回無法在這裡改付現金。請先向雲端查證這張卡。", "这笔退回无法在这里改付现金。请先向云端查证这张卡。");
            QVariantList returnActions;
            if (r.isPending())
                returnActions << sectionAction("retry", retryLabel(), false, d.deductionId, r.id);
            // The only action marked primary. It needs a failed return, so a pending one, whose
            // money may still reach the card, offers retry instead of cash.
            if (r.isFailed() && r.cashPayable)
                returnActions << sectionAction("payOut", tr3("Pay out cash", "改付現金", "改付现金"), true, d.deductionId, r.id);
            // The tone falls back to "done" for whatever is neither failed nor pending, including
            // a status shown raw by egiftReturnStateText.
            returns << QVariantMap{{"id", QVariant::fromValue<qlonglong>(r.id)},
                                   {"line", egiftReturnSourceText(r.source) + QStringLiteral(" · ") + utils::formatCents(r.amountCents)},
                                   {"state", egiftReturnStateText(r)},
                                   {"tone", r.isFailed() ? QStringLiteral("failed") : r.isPending() ? QStringLiteral("pending") : QStringLiteral("done")},
                                   {"notes", notes},
                                   {"actions", returnActions}};
        }
        QString balance;
        // The test is for presence, not for a positive amount, so a balance of 0 cents is still
        // shown. While the deduction is pending the text stays empty even if a balance is there.
        if (d.balanceAfterCents && !d.isPending())
            balance = tr3("Balance after payment: ", "扣款後餘額：", "扣款后余额：") + utils::formatCents(*d.balanceAfterCents);
        rows << QVariantMap{{"deductionId", QVariant::fromValue<qlonglong>(d.deductionId)},
                            {"label", egiftLegLabel(d.maskedRef)},
                            {"amount", utils::formatCents(d.amountCents)},
                            {"state", egiftDeductionStateText(d)},
                            {"balance", balance},
                            {"actions", actions},
                            {"returns", returns}};
    }
    // Upper case changes only the English word.
    const QString title = tr3("E-Gift", "電子禮品卡", "电子礼品卡").toUpper() + QStringLiteral(" (") +
                          QString::number(shown.size()) + QLatin1Char(')');
    // Count, title and rows all come from the same shown list: two shown deductions give "E-GIFT
    // (2)", count 2 and two rows.
    return {{"title", title}, {"count", int(shown.size())}, {"rows", rows}};
}

} // namespace glimmerpad::ticket
