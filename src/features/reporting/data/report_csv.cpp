/*
 * Turns report summaries into CSV text and names the file that text is saved under. The builders
 * format a summary's figures into rows of strings, in a fixed column order, and hand them with a
 * header to buildCsv. The small helpers at the top settle how amounts, counts, hours and
 * translated labels look, so the exports agree with one another. Figures come from the report
 * structs as they stand; the one total added up here is Total Sales in buildRevenueCsv. Nothing is
 * kept between calls.
 */
#include "features/reporting/data/report_csv.h"

#include "core/models/payment_method_label.h"
#include "core/utils/money_format.h"

#include <QDateTime>

#include <cstdlib>

namespace glimmerpad::reporting {

namespace {

// Two decimals from whole cents, "-" in front of a negative amount: 987.5 is "987.50".
QString centsText(std::int64_t cents) {
    // The sign is noted before dividing because whole-number division would lose it: -5 cents has
    // magnitude 5, 5 / 100 is 0 and 5 % 100 pads to 05, giving -0.05.
    const bool negative = cents < 0;
    // Negating in unsigned arithmetic also covers the smallest 64-bit value, whose signed negation
    // would overflow.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + u'.' +
           QStringLiteral("%1").arg(static_cast<qulonglong>(magnitude % 100), 2, 10, QLatin1Char('0'));
}
// Plain digits with no currency sign or thousands separator: 123456 cents is 1234.56. Where an
// amount is part of a descriptive cell, utils::formatMoney is used instead.
QString money(Money m) {
    return centsText(m.cents());
}
QString count(std::int64_t n) {
    return QString::number(n);
}
// Minutes as hours with two decimals.
QString hours(std::int64_t minutes) {
    // Divided as a double, since whole-number division would drop the part hour: 100 minutes is
    // 1.67.
    return QString::number(static_cast<double>(minutes) / 60.0, 'f', 2);
}

// One label in three languages. It holds bare pointers and owns nothing, so it suits string
// literals, which last as long as the program. The bytes are read as UTF-8, which the Chinese
// texts need.
struct Label {
    const char* en;
    const char* hant;
    const char* hans;
    QString in(AppLanguage language) const {
        return tr3(language, QString::fromUtf8(en), QString::fromUtf8(hant), QString::fromUtf8(hans));
    }
};

// Titles keep the order given, and that order must match the cells each builder pushes; nothing
// here checks one against the other, so a column is added or moved in both places.
QStringList headerOf(AppLanguage language, std::initializer_list<Label> labels) {
    QStringList out;
    for (const Label& l : labels)
        out << l.in(language);
    return out;
}

} // namespace

// The dates use hyphens because a slash would read as a folder separator, which saveReportFile
// refuses. March 1 to March 7, 2024 under the name sales gives sales_03-01-2024_03-07-2024.csv.
// activityFile cuts the last four characters to make a PDF name, so the ending must stay four
// long.
QString reportFilename(const QString& name, const utils::date_range::DateRange& range) {
    const QString format = QStringLiteral("MM-dd-yyyy");
    return name + u'_' + range.from().date().toString(format) + u'_' + range.to().date().toString(format) +
           QStringLiteral(".csv");
}

// Rows print in the order of the add calls. Discounts and cash discounts are negated so that they
// read as deductions: a stored 5.00 prints as -5.00.
QString buildRevenueCsv(AppLanguage language, const reports::RevenueSummary& r) {
    std::vector<QStringList> rows;
    const auto add = [&](Label label, QString value) { rows.push_back({label.in(language), std::move(value)}); };
    add({"Gross Sales", "毛銷售", "毛销售"}, money(r.grossSales));
    add({"Discounts", "折扣", "折扣"}, money(-r.discounts));
    add({"Net Sales", "淨銷售", "净销售"}, money(r.netSales));
    add({"Tax", "稅", "税"}, money(r.tax));
    add({"Surcharge", "附加費", "附加费"}, money(r.surcharge));
    add({"Cash Discount", "現金折扣", "现金折扣"}, money(-r.cashDiscount));
    add({"Tips", "小費", "小费"}, money(r.tips));
    // Net 100.00, tax 8.00, surcharge 3.00, cash discount 2.00 and tips 15.00 make 124.00. Net
    // sales already stands for the sales figure, so gross sales and discounts are not added again,
    // and the gift card and package rows below stay outside this total.
    add({"Total Sales", "銷售總額", "销售总额"}, money(r.netSales + r.tax + r.surcharge - r.cashDiscount + r.tips));
    add({"Gift Card Sales", "禮品卡銷售", "礼品卡销售"}, money(r.giftCardSales));
    add({"Package sales", "套餐銷售", "套餐销售"}, money(r.packageSales));
    add({"Package redemptions (non-cash)", "套餐核銷（非現金）", "套餐核销（非现金）"},
        money(r.packageRedeemedRevenue));
    // The count decides for both rows, so the number sold and its amount appear together or not at
    // all.
    if (r.vouchersSoldCount != 0) {
        add({"Gift Certificates sold (count)", "服務券售出（張數）", "服务券售出（张数）"}, count(r.vouchersSoldCount));
        add({"Gift Certificates sold (amount)", "服務券售出（金額）", "服务券售出（金额）"},
            money(r.vouchersSoldAmount));
    }
    // Redemptions are tested one by one, unlike the sold pair: the count row and the amount row
    // below can each appear without the other.
    if (r.vouchersRedeemedCount != 0)
        add({"Gift Certificates redeemed (count)", "服務券核銷（張數）", "服务券核销（张数）"},
            count(r.vouchersRedeemedCount));
    if (!r.voucherRedeemedRevenue.isZero())
        add({"Gift Certificate redemptions (non-cash)", "服務券核銷（非現金）", "服务券核销（非现金）"},
            money(r.voucherRedeemedRevenue));
    add({"Points redeemed (not collected)", "點數折抵（未實收）", "点数折抵（未实收）"}, money(r.pointsRedeemedValue));
    add({"Total Collected", "實收總額", "实收总额"}, money(r.totalCollected));
    add({"Tickets", "票數", "票数"}, count(r.ticketCount));
    if (!r.forfeitedDepositIncome.isZero())
        add({"Forfeited deposit income", "保留定金收入", "保留定金收入"}, money(r.forfeitedDepositIncome));
    // These two titles stay in English whatever the language; only the row labels are translated.
    return buildCsv({QStringLiteral("Metric"), QStringLiteral("Amount")}, rows);
}

QString buildPaymentsCsv(AppLanguage language, const std::vector<reports::PaymentMethodRow>& rows) {
    std::vector<QStringList> lines;
    // The share is a fraction turned into a percentage with one decimal and no sign, so 0.257 is
    // written as 25.7.
    for (const auto& p : rows) {
        // The owner reads the method by its name in the report's language, a store tender by its own.
        lines.push_back({utils::paymentMethodLabel(language, QString::fromStdString(p.method)), money(p.amount), count(p.count),
                         money(p.refundsAmount), count(p.refundsCount), money(p.netAmount),
                         QString::number(p.fraction * 100.0, 'f', 1)});
    }
    return buildCsv(headerOf(language, {{"Method", "方式", "方式"},
                                        {"Sales", "銷售", "销售"},
                                        {"Sales Count", "銷售筆數", "销售笔数"},
                                        {"Refunds", "退款", "退款"},
                                        {"Refund Count", "退款筆數", "退款笔数"},
                                        {"Net", "淨額", "净额"},
                                        {"Share", "佔比", "占比"}}),
                    lines);
}

QString buildGiftCardCsv(const reports::GiftCardSummary& summary, AppLanguage language) {
    std::vector<QStringList> lines;
    for (const auto& c : summary.topCards)
        lines.push_back({QString::fromStdString(c.code), money(c.currentBalance), count(c.periodTxnCount),
                         money(c.periodNetChange)});
    const auto& e = summary.egift;
    // The section is left out when there is no e-gift summary or all five of its amounts are zero.
    // One nonzero amount brings in all five rows, zeros included. The presence test must come
    // first, as the others read through it.
    if (e && (e->redeemedCents != 0 || e->returnedCents != 0 || e->pendingCents != 0 || e->failedCents != 0 ||
              e->paidOutCashCents != 0)) {
        // A row with one empty cell sets the e-gift section apart from the cards above it.
        lines.push_back({QString()});
        lines.push_back({Label{"E-Gift", "電子禮品卡", "电子礼品卡"}.in(language)});
        // These amounts are bare cents and not Money, hence centsText. With two cells to a row,
        // they fall under the Balance title.
        const auto add = [&](Label label, std::int64_t cents) {
            lines.push_back({label.in(language), centsText(cents)});
        };
        add({"Redeemed", "兌付", "兑付"}, e->redeemedCents);
        add({"Returned to card", "已退回卡片", "已退回卡片"}, e->returnedCents);
        add({"Return in progress", "退回處理中", "退回处理中"}, e->pendingCents);
        add({"Return failed", "退回失敗", "退回失败"}, e->failedCents);
        add({"Paid back in cash", "已改付現金", "已改付现金"}, e->paidOutCashCents);
    }
    return buildCsv(headerOf(language, {{"Code", "卡號", "卡号"},
                                        {"Balance", "餘額", "余额"},
                                        {"Txns", "交易數", "交易数"},
                                        {"Δ Net", "Δ 淨變動", "Δ 净变动"}}),
                    lines);
}

QString buildPackageLiabilityCsv(AppLanguage language, const reports::PackageLiabilitySummary& summary) {
    std::vector<QStringList> lines;
    const auto add = [&](const reports::PackageLiabilityRow& r) {
        // A type other than value or period is labelled Sessions, but the counts below need the
        // exact text "sessions"; without it the remaining cell keeps its dash, as it does for a
        // period pass.
        const QString type = r.type == "value"    ? Label{"Stored value", "儲值", "储值"}.in(language)
                             : r.type == "period" ? Label{"Period pass", "時效", "时效"}.in(language)
                                                  : Label{"Sessions", "計次", "计次"}.in(language);
        QString remaining = QStringLiteral("\u2014");
        // Three left of ten reads 3/10. A count that is absent is written as 0, and an absent
        // stored value as a zero amount.
        if (r.type == "sessions")
            remaining = count(r.remainingSessions.value_or(0)) + u'/' + count(r.totalSessions.value_or(0));
        else if (r.type == "value")
            remaining = utils::formatMoney(r.remainingValue.value_or(Money()).dollars());
        // The instant is turned into a day in the device's own time zone, so an expiry close to
        // midnight can show a different date on a device set to another zone.
        const QString expiry = r.expiresAt ? QDateTime::fromMSecsSinceEpoch(*r.expiresAt).toString(QStringLiteral("MM/dd/yyyy"))
                                           : Label{"No expiry", "無到期日", "无到期日"}.in(language);
        // The last cell repeats the row's own expired flag; it is not worked out from the expiry
        // date.
        lines.push_back({QString::fromStdString(r.customerName), QString::fromStdString(r.packageName), type, remaining,
                         expiry, money(r.outstanding),
                         r.expired ? Label{"Yes", "是", "是"}.in(language) : Label{"No", "否", "否"}.in(language)});
    };
    for (const auto& r : summary.rows)
        add(r);
    for (const auto& r : summary.expiredRows)
        add(r);
    if (summary.unusedVoucherCount > 0) {
        const QString n = count(summary.unusedVoucherCount);
        const QString value = utils::formatMoney(summary.unusedVoucherOutstanding.dollars());
        const QString label = tr3(language, QStringLiteral("Unused Gift Certificates: ") + n + QStringLiteral(" · ") + value,
                                  QStringLiteral("未使用服務券：") + n + QStringLiteral(" 張 · ") + value,
                                  QStringLiteral("未使用服务券：") + n + QStringLiteral(" 张 · ") + value);
        // The empty cells keep the amount in the sixth column, under Outstanding, and fill the
        // line to seven cells like the package lines.
        lines.push_back({label, QString(), QString(), QString(), QString(), money(summary.unusedVoucherOutstanding), QString()});
    }
    return buildCsv(headerOf(language, {{"Customer", "顧客", "顾客"},
                                        {"Package", "套餐", "套餐"},
                                        {"Type", "型別", "型别"},
                                        {"Remaining", "剩餘", "剩余"},
                                        {"Expiry", "到期日", "到期日"},
                                        {"Outstanding", "未消化", "未消化"},
                                        {"Expired", "已過期", "已过期"}}),
                    lines);
}

QString buildLaborCostCsv(AppLanguage language, const std::vector<reports::LaborCostRow>& rows) {
    std::vector<QStringList> lines;
    // Time cost and total cost are taken from the row, not from the hours printed beside them,
    // which are rounded to two decimals and may not multiply out exactly.
    for (const auto& r : rows)
        lines.push_back({QString::fromStdString(r.staffName), hours(r.minutes), money(r.hourlyRate), money(r.timeCost),
                         money(r.commission), money(r.totalCost), money(r.revenue), money(r.margin)});
    return buildCsv(headerOf(language, {{"Staff", "員工", "员工"},
                                        {"Hours", "工時", "工时"},
                                        {"Rate/hr", "時薪", "时薪"},
                                        {"Time cost", "時薪成本", "时薪成本"},
                                        {"Commission", "抽成", "抽成"},
                                        {"Total cost", "總成本", "总成本"},
                                        {"Revenue", "營收", "营收"},
                                        {"Margin", "毛利", "毛利"}}),
                    lines);
}

QString buildAttendanceCsv(AppLanguage language, const std::vector<reports::AttendanceRow>& rows) {
    std::vector<QStringList> lines;
    for (const auto& r : rows)
        lines.push_back({QString::fromStdString(r.staffName), hours(r.totalMinutes), count(r.shiftCount)});
    return buildCsv(
        headerOf(language,
                 {{"Staff", "員工", "员工"}, {"Total Hours", "總工時", "总工时"}, {"Shifts", "班次", "班次"}}),
        lines);
}

} // namespace glimmerpad::reporting
