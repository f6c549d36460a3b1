/*
 * Builds the maps that the discount, loyalty, gift card and package liability sections show, with
 * money, counts and labels already turned into text. The view functions keep no state: each takes
 * a summary, and the package view also the expanded flags, and returns a fresh map in the active
 * language. ReportSectionFigures holds such a map along with the section's state and signals only
 * when something differs. QML reads the maps by key, so a key renamed here must be renamed there
 * too.
 */
#include "features/reporting/presentation/program_sections.h"

#include "features/reporting/presentation/report_figures.h"
#include "features/reporting/presentation/section_visibility.h"
#include "shared/l10n/app_localizations.h"

#include <QDateTime>
#include <QLocale>

namespace glimmerpad::reporting {

namespace {

QString programMoney(Money m) { return formatReportMoney(m.dollars()); }

// Grouping is fixed to US English whatever the active language: 12500 reads 12,500.
QString groupedPoints(std::int64_t n) {
    static const QLocale us(QLocale::English, QLocale::UnitedStates);
    return us.toString(qlonglong(n));
}

QVariantMap programTile(const QString& label, const QString& value, const char* icon) {
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}, {QStringLiteral("icon"), QString::fromLatin1(icon)}};
}

// Anything other than value or period is labelled as sessions, so a new type needs its own branch
// here.
QString packageTypeLabel(const std::string& type) {
    if (type == "value")
        return tr3("Stored value", "儲值", "储值");
    if (type == "period")
        return tr3("Period pass", "時效", "时效");
    return tr3("Sessions", "計次", "计次");
}

// What is left depends on the type: sessions read as remaining over total, such as 3/10, and
// stored value reads as money. A missing number counts as zero. Other types, period passes among
// them, have no amount to show and get a dash.
QString packageRemainingText(const reports::PackageLiabilityRow& r) {
    if (r.type == "sessions")
        return QString::number(r.remainingSessions.value_or(0)) + u'/' + QString::number(r.totalSessions.value_or(0));
    if (r.type == "value")
        return programMoney(r.remainingValue.value_or(Money()));
    return QStringLiteral("\u2014");
}

QString packageExpiryText(const reports::PackageLiabilityRow& r) {
    if (!r.expiresAt)
        return tr3("No expiry", "無到期日", "无到期日");
    // The timestamp is in milliseconds and is shown in the device's local time zone, so an expiry
    // close to midnight UTC can fall on a different day.
    return QDateTime::fromMSecsSinceEpoch(*r.expiresAt).toString(QStringLiteral("MM/dd/yyyy"));
}

// Maps the first count rows in the order given. The caller must keep count within rows.size(), as
// the index is not checked; packageTable() does.
QVariantList packageRowMaps(const std::vector<reports::PackageLiabilityRow>& rows, std::size_t count) {
    QVariantList out;
    out.reserve(qsizetype(count));
    for (std::size_t i = 0; i < count; ++i) {
        const reports::PackageLiabilityRow& r = rows[i];
        out.push_back(QVariantMap{{QStringLiteral("customer"), QString::fromStdString(r.customerName)},
                                  {QStringLiteral("package"), QString::fromStdString(r.packageName)},
                                  {QStringLiteral("type"), packageTypeLabel(r.type)},
                                  {QStringLiteral("remaining"), packageRemainingText(r)},
                                  {QStringLiteral("expiry"), packageExpiryText(r)},
                                  {QStringLiteral("outstanding"), programMoney(r.outstanding)}});
    }
    return out;
}

} // namespace

QVariantMap discountView(const reports::DiscountSummary& s) {
    // Empty needs all three at zero: a cash discount alone, with no ticket counted, still shows
    // the section.
    const bool empty = s.totalDiscount.isZero() && s.ticketsWithDiscount == 0 && s.cashDiscount.isZero();
    const QString n = QString::number(s.ticketsWithDiscount);
    return {{QStringLiteral("empty"), empty},
            {QStringLiteral("tiles"), QVariantList{programTile(tr3("Total Discounts", "總折扣", "总折扣"), programMoney(s.totalDiscount), "tag"),
                                                   programTile(tr3("Manual", "手動", "手动"), programMoney(s.manualDiscount), "edit"),
                                                   programTile(tr3("Cash Discount", "現金折扣", "现金折扣"), programMoney(s.cashDiscount), "money")}},
            {QStringLiteral("caption"), tr3(n + QStringLiteral(" tickets applied discount"),
                                            QStringLiteral("共 ") + n + QStringLiteral(" 張票套用折扣"),
                                            QStringLiteral("共 ") + n + QStringLiteral(" 张票套用折扣"))}};
}

QVariantMap loyaltyView(const reports::LoyaltySummary& s) {
    // One figure other than zero is enough to show the section, so members without any points in
    // the range still count.
    const bool empty = s.earnedPoints == 0 && s.redeemedPoints == 0 && s.activeMembers == 0 && s.redeemedValue.isZero();
    return {{QStringLiteral("empty"), empty},
            {QStringLiteral("earned"), groupedPoints(s.earnedPoints) + QStringLiteral(" pts")},
            {QStringLiteral("redeemed"), groupedPoints(s.redeemedPoints) + QStringLiteral(" pts")},
            {QStringLiteral("tiles"), QVariantList{programTile(tr3("Redeem $", "兌換值", "兑换值"), programMoney(s.redeemedValue), "money"),
                                                   programTile(tr3("Members", "會員", "会员"), QString::number(s.activeMembers), "people")}}};
}

// Unlike the discount and loyalty views, the map has no empty key. The parts that may be missing,
// the refund split and the eGift lines, come as empty lists instead.
QVariantMap giftCardView(const reports::GiftCardSummary& s) {
    QVariantList top;
    for (const reports::GiftCardTopRow& c : s.topCards) {
        // A gain gets an explicit plus sign, while zero and losses keep the formatter's own text.
        // The tone carries the sign separately, so the screen can colour the figure without
        // parsing it.
        const Money net = c.periodNetChange;
        top.push_back(QVariantMap{{QStringLiteral("code"), QString::fromStdString(c.code)},
                                  {QStringLiteral("active"), c.isActive},
                                  {QStringLiteral("balance"), programMoney(c.currentBalance)},
                                  {QStringLiteral("txns"), QString::number(c.periodTxnCount)},
                                  {QStringLiteral("net"), net.isPositive() ? u'+' + programMoney(net) : programMoney(net)},
                                  {QStringLiteral("tone"), net.isPositive()   ? QStringLiteral("positive")
                                                           : net.isNegative() ? QStringLiteral("negative")
                                                                              : QStringLiteral("zero")}});
    }
    QVariantList egift;
    // Without eGift figures to show the list stays empty; with them all five lines appear, zero
    // amounts included.
    if (const auto e = shownEgift(s)) {
        // The amounts arrive as whole cents and go through Money. The key stays the same in every
        // language, so a line can be told apart without its label.
        const auto line = [&](const QString& label, std::int64_t cents, const char* key) {
            egift.push_back(QVariantMap{{QStringLiteral("label"), label},
                                        {QStringLiteral("amount"), programMoney(Money::fromCents(cents))},
                                        {QStringLiteral("key"), QString::fromLatin1(key)}});
        };
        line(tr3("Redeemed", "兌付", "兑付"), e->redeemedCents, "egiftRedeemed");
        line(tr3("Returned to card", "已退回卡片", "已退回卡片"), e->returnedCents, "egiftReturned");
        line(tr3("Return in progress", "退回處理中", "退回处理中"), e->pendingCents, "egiftPending");
        line(tr3("Return failed", "退回失敗", "退回失败"), e->failedCents, "egiftFailed");
        line(tr3("Paid back in cash", "已改付現金", "已改付现金"), e->paidOutCashCents, "egiftPaidOutCash");
    }
    // Either amount brings in both lines: with 50 refunded and no bonus taken back, the second
    // line still appears with a zero amount.
    const bool split = s.purchaseRefundedAmount.isPositive() || s.promoBonusClawbackAmount.isPositive();
    QVariantList splitLines;
    if (split)
        splitLines = {QVariantMap{{QStringLiteral("label"), tr3("Purchases refunded", "購卡退款", "购卡退款")},
                                  {QStringLiteral("amount"), u'-' + programMoney(s.purchaseRefundedAmount)}},
                      QVariantMap{{QStringLiteral("label"), tr3("Promo Bonus taken back", "收回促銷贈送", "收回促销赠送")},
                                  {QStringLiteral("amount"), u'-' + programMoney(s.promoBonusClawbackAmount)}}};
    return {{QStringLiteral("tiles"), QVariantList{programTile(tr3("Issued", "發出", "发出"), programMoney(s.issuedAmount), "plus"),
                                                   programTile(tr3("Redeemed", "兌換", "兑换"), programMoney(s.redeemedAmount), "point-of-sale"),
                                                   programTile(tr3("Adjust", "調整", "调整"), programMoney(s.adjustAmount), "gear"),
                                                   programTile(tr3("Txns", "交易數", "交易数"), QString::number(s.txnCount), "note")}},
            {QStringLiteral("refundSplit"), splitLines},
            {QStringLiteral("outstanding"), programMoney(s.outstandingBalance)},
            {QStringLiteral("activeCards"), QString::number(s.activeCardCount)},
            {QStringLiteral("topCards"), top},
            {QStringLiteral("egift"), egift}};
}

// Active and expired packages each get their own table, and each table follows its own expanded
// flag.
QVariantMap packageLiabilityView(const reports::PackageLiabilitySummary& s, bool activeExpanded, bool expiredExpanded) {
    QVariantMap out{{QStringLiteral("empty"), !packageLiabilityHasActivity(s)}};
    // Unused vouchers count towards what is outstanding: 300 in packages and 40 in vouchers give
    // 340. The expired amount is kept out of this sum and has its own key.
    out.insert(QStringLiteral("outstanding"), programMoney(s.totalOutstanding + s.unusedVoucherOutstanding));
    out.insert(QStringLiteral("expiredOutstanding"), programMoney(s.expiredOutstanding));
    QString vouchers;
    // Without unused vouchers the text stays blank, though its key is still set.
    if (s.unusedVoucherCount > 0) {
        const QString n = QString::number(s.unusedVoucherCount);
        const QString v = programMoney(s.unusedVoucherOutstanding);
        vouchers = tr3(QStringLiteral("Unused Gift Certificates: ") + n + QStringLiteral(" · ") + v,
                       QStringLiteral("未使用服務券：") + n + QStringLiteral(" 張 · ") + v,
                       QStringLiteral("未使用服务券：") + n + QStringLiteral(" 张 · ") + v);
    }
    out.insert(QStringLiteral("vouchers"), vouchers);
    out.insert(QStringLiteral("activeTable"), packageTable(s.rows, activeExpanded));
    out.insert(QStringLiteral("expiredTable"), packageTable(s.expiredRows, expiredExpanded));
    return out;
}

// Cuts a long table to five rows and words the link that opens or closes it. Eight rows collapsed
// show 5, hide 3 and offer to show 3 more; expanded they show all 8, hide none and offer to show
// less. Five rows or fewer get no link either way.
QVariantMap packageTable(const std::vector<reports::PackageLiabilityRow>& rows, bool expanded) {
    const bool truncated = rows.size() > 5;
    const std::size_t shown = expanded || !truncated ? rows.size() : 5;
    // shown is never above rows.size(), so the unsigned subtraction cannot wrap.
    const qsizetype hidden = qsizetype(rows.size() - shown);
    QString link;
    if (hidden > 0)
        link = tr3(QStringLiteral("Show %1 more").arg(hidden), QStringLiteral("顯示更多 %1 筆").arg(hidden),
                   QStringLiteral("显示更多 %1 笔").arg(hidden));
    else if (expanded && truncated)
        link = tr3("Show less", "收起", "收起");
    // The count is that of all rows, not just those shown, so a collapsed table still tells its
    // full size.
    return {{QStringLiteral("rows"), packageRowMaps(rows, shown)},
            {QStringLiteral("count"), qsizetype(rows.size())},
            {QStringLiteral("link"), link},
            {QStringLiteral("hidden"), int(hidden)}};
}

void ReportSectionFigures::set(QString state, QVariantMap view, bool canPrint, bool canExport) {
    // Every read of the screen hands the figures again: the same figures change nothing on screen.
    if (state == state_ && view == view_ && canPrint == canPrint_ && canExport == canExport_)
        return;
    // All four values are stored before the one signal, so a binding that reads them on changed()
    // sees a matching set.
    state_ = std::move(state);
    view_ = std::move(view);
    canPrint_ = canPrint;
    canExport_ = canExport;
    emit changed();
}

} // namespace glimmerpad::reporting
