/*
 * Turns one card journal row into the texts shown for it and keeps no state. cardTxRowTexts fills
 * a fresh struct and leans on cardLabel and moneyOrDash for the parts that may be missing. A
 * missing value becomes a dash or an empty string here, so the list model can pass the texts on
 * without checks.
 */
#include "features/card_transactions/presentation/card_transaction_rows.h"

#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::card_transactions {

using utils::formatMoney;

QString moneyOrDash(const std::optional<Money>& amount) {
    return amount ? formatMoney(amount->dollars()) : QStringLiteral("—");
}

QString cardLabel(const CardTransactionDto& row) {
    QString label = row.cardBrand && !row.cardBrand->isEmpty() ? *row.cardBrand : QStringLiteral("—");
    if (row.cardLast4 && !row.cardLast4->isEmpty())
        label += QStringLiteral(" · ") + *row.cardLast4;
    return label;
}

QString cardStatusText(bool settled) {
    return settled ? tr3("Settled", "已結算", "已结算") : tr3("Unsettled", "未結算", "未结算");
}

CardTxRowTexts cardTxRowTexts(const CardTransactionDto& row) {
    CardTxRowTexts t;
    t.date = row.createdAt.toString(QStringLiteral("M/d HH:mm"));
    t.typeIsSale = row.transType == u"sale";
    t.typeLabel = row.transType == u"refund" ? tr3("REFUND", "退款", "退款") : tr3("SALE", "銷售", "销售");
    // Half a cent and less is no reversal worth a line.
    if (t.typeIsSale && row.reversedAmount.cents() >= 1) {
        t.reversalLabel = row.reversalKind == QStringLiteral("void")
                              ? tr3("Voided", "已取消", "已取消")
                              : tr3("Refunded ", "已退 ", "已退 ") + formatMoney(row.reversedAmount.dollars());
    }
    t.orderNumber = t.typeIsSale && row.orderNumber ? QStringLiteral("#") + QString::number(*row.orderNumber)
                                                    : QStringLiteral("—");
    t.card = cardLabel(row);
    if (row.authCode && !row.authCode->isEmpty())
        t.auth = tr3("Auth ", "授權碼 ", "授权码 ") + *row.authCode;
    if (row.terminalIp)
        t.terminal = *row.terminalIp;
    // The amount needs a known tip: with a base of 20.00 and no effectiveTip both cells show a
    // dash, while a tip of 0.00 shows 20.00 and a muted zero tip.
    t.amount = row.effectiveTip ? moneyOrDash(row.baseAmount) : QStringLiteral("—");
    t.tip = moneyOrDash(row.effectiveTip);
    t.tipMuted = !row.effectiveTip || row.effectiveTip->cents() == 0;
    t.total = formatMoney(row.amount.dollars());
    t.settled = row.settled;
    return t;
}

} // namespace glimmerpad::card_transactions
