/*
 * Builds the label, amount and style rows of the revenue block from one revenue summary, and holds
 * the state its screen feeds it. The setters store new values and emit changed() only when
 * something differs. The getters build the rows afresh on each read, so refresh() is enough to
 * bring in another language's labels. The forfeited deposit details are set apart from the
 * summary, yet share the same changed() signal.
 */
#include "features/reporting/presentation/revenue_section_model.h"

#include "features/reporting/presentation/report_figures.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::reporting {

namespace {

QString sectionMoney(Money m) { return formatReportMoney(m.dollars()); }

QVariantMap sectionRow(const QString& label, const QString& amount, const char* style) {
    return {{QStringLiteral("label"), label}, {QStringLiteral("amount"), amount},
            {QStringLiteral("style"), QString::fromLatin1(style)}};
}

} // namespace

QVariantList revenueSectionRows(const reports::RevenueSummary& s) {
    QVariantList out;
    const reports::RevenueSummary* r = &s;
    // Cash discount is the one part taken away. With net sales 100, tax 8, surcharge 3, cash
    // discount 2 and tips 15 the total is 100 + 8 + 3 - 2 + 15 = 124. Gift card and package sales
    // stay out of it and get rows of their own below.
    const Money totalSales = r->netSales + r->tax + r->surcharge - r->cashDiscount + r->tips;
    out.push_back(sectionRow(tr3("Gross Sales", "毛銷售", "毛销售"), sectionMoney(r->grossSales), "main"));
    // A deduction reads with its minus sign; none taken reads $0.00, not -$0.00.
    const auto deduction = [](Money m) { return m.isZero() ? sectionMoney(m) : u'-' + sectionMoney(m); };
    out.push_back(sectionRow(tr3("Discounts", "折扣", "折扣"), deduction(r->discounts), "deduction"));
    out.push_back(sectionRow(tr3("Net Sales", "淨銷售", "净销售"), sectionMoney(r->netSales), "main"));
    out.push_back(sectionRow(tr3("Tax", "稅", "税"), sectionMoney(r->tax), "main"));
    out.push_back(sectionRow(tr3("Surcharge", "附加費", "附加费"), sectionMoney(r->surcharge), "main"));
    out.push_back(sectionRow(tr3("Cash Discount", "現金折扣", "现金折扣"), deduction(r->cashDiscount), "deduction"));
    out.push_back(sectionRow(tr3("Tips", "小費", "小费"), sectionMoney(r->tips), "main"));
    out.push_back(sectionRow(tr3("Total Sales", "銷售總額", "销售总额"), sectionMoney(totalSales), "total"));
    out.push_back(sectionRow(tr3("Gift Card Sales", "禮品卡銷售", "礼品卡销售"), sectionMoney(r->giftCardSales), "plain"));
    out.push_back(sectionRow(tr3("Package sales", "套餐銷售", "套餐销售"), sectionMoney(r->packageSales), "plain"));
    if (!r->packageRedeemedRevenue.isZero())
        out.push_back(sectionRow(tr3("Package redemptions (non-cash)", "套餐核銷（非現金）", "套餐核销（非现金）"),
                          sectionMoney(r->packageRedeemedRevenue), "muted"));
    // The note carries its amount inside the label and leaves the amount column empty. It depends
    // on its own figure alone, so it can appear even when the package redemption row above is left
    // out.
    if (!r->voucherRedeemedRevenue.isZero())
        out.push_back(sectionRow(tr3("of which Gift Certificates: ", "其中服務券：", "其中服务券：") + sectionMoney(r->voucherRedeemedRevenue),
                          QString(), "note"));
    // The count decides, not the amount: certificates sold for nothing in total still get their
    // note, with a zero amount in it.
    if (r->vouchersSoldCount != 0) {
        const QString n = QString::number(r->vouchersSoldCount);
        out.push_back(sectionRow(tr3(QStringLiteral("Gift Certificates sold: ") + n + QStringLiteral(" · "),
                              QStringLiteral("服務券售出：") + n + QStringLiteral(" 張 · "),
                              QStringLiteral("服务券售出：") + n + QStringLiteral(" 张 · ")) +
                              sectionMoney(r->vouchersSoldAmount),
                          QString(), "note"));
    }
    if (r->vouchersRedeemedCount != 0) {
        const QString n = QString::number(r->vouchersRedeemedCount);
        out.push_back(sectionRow(tr3(QStringLiteral("Gift Certificates redeemed: ") + n, QStringLiteral("服務券核銷：") + n + QStringLiteral(" 張"),
                              QStringLiteral("服务券核销：") + n + QStringLiteral(" 张")),
                          QString(), "note"));
    }
    // The minus sign needs no zero check here, unlike in the deduction rows, because a zero value
    // never reaches this row.
    if (!r->pointsRedeemedValue.isZero())
        out.push_back(sectionRow(tr3("Points redeemed (not collected)", "點數折抵（未實收）", "点数折抵（未实收）"),
                          u'-' + sectionMoney(r->pointsRedeemedValue), "muted"));
    // This figure is taken from the summary as it stands. It is not worked out from the rows
    // above, so a change to those rows does not move it.
    out.push_back(sectionRow(tr3("Total Collected", "實收總額", "实收总额"), sectionMoney(r->totalCollected), "collected"));
    return out;
}

QVariantList revenueAdjustmentRows(const reports::RevenueSummary& s) {
    QVariantList out;
    const reports::RevenueSummary* r = &s;
    // The Net Revenue row goes away together with the two others, so a period without refunds or
    // exchanges shows no adjustment rows at all.
    if ((r->refundsInPeriod.isZero() && r->exchangeNetInPeriod.isZero()))
        return out;
    const auto add = [&](const QString& label, Money value, bool emphasised) {
        // The sign is written by hand in front of the absolute value, which keeps it from
        // appearing twice. A value of -25 gives "-" and the text for 25; zero gets no sign. An
        // emphasised row keeps its "emphasis" tone whatever its sign.
        const QString sign = value.isPositive() ? QStringLiteral("+") : value.isNegative() ? QStringLiteral("-") : QString();
        const char* tone = emphasised ? "emphasis" : value.isPositive() ? "positive" : value.isNegative() ? "negative" : "zero";
        out.push_back(QVariantMap{{QStringLiteral("label"), label},
                                  {QStringLiteral("amount"), sign + sectionMoney(value.abs())},
                                  {QStringLiteral("tone"), QString::fromLatin1(tone)}});
    };
    // The refunds are negated on the way in, so a refund figure of 25 shows as a negative row with
    // the "negative" tone, and a zero one stays unsigned.
    add(tr3("Refunds (period)", "期間退款", "期间退款"), -r->refundsInPeriod, false);
    add(tr3("Exchange Net (period)", "期間交換淨額", "期间交换净额"), r->exchangeNetInPeriod, false);
    add(tr3("Net Revenue", "淨營收", "净营收"), r->netRevenue, true);
    return out;
}

RevenueSectionModel::RevenueSectionModel(bool actions, QObject* parent) : QObject(parent), actions_(actions) {}

void RevenueSectionModel::setSummary(std::optional<reports::RevenueSummary> summary, QString state) {
    // Both parts are compared, because the state can change while the summary stays empty, as from
    // "loading" to "failed".
    if (summary == summary_ && state == state_)
        return; // the same figures again: the section stays as it is drawn
    summary_ = std::move(summary);
    state_ = std::move(state);
    emit changed();
}

void RevenueSectionModel::setForfeitDetails(bool open, QString state, QVariantList rows) {
    if (open == forfeitOpen_ && state == forfeitState_ && rows == forfeitRows_)
        return;
    // All three fields are set before the signal goes out, so a listener that reads the properties
    // back sees rows and state that belong together.
    forfeitOpen_ = open;
    forfeitState_ = std::move(state);
    forfeitRows_ = std::move(rows);
    emit changed();
}

QVariantList RevenueSectionModel::rows() const { return summary_ ? revenueSectionRows(*summary_) : QVariantList{}; }

QVariantList RevenueSectionModel::adjustmentRows() const {
    return summary_ ? revenueAdjustmentRows(*summary_) : QVariantList{};
}

QString RevenueSectionModel::forfeitTotal() const {
    // An empty text stands for both cases, no summary and no forfeited income, so the view can't
    // tell them apart from this property.
    if (!summary_ || summary_->forfeitedDepositIncome.isZero())
        return {};
    return signedReportMoney(summary_->forfeitedDepositIncome.dollars());
}

} // namespace glimmerpad::reporting
