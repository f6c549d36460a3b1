/*
 * Turns report summaries into lists of receipt ops and holds the English and Chinese label sets
 * they print with. Each builder method opens a Layout through header(), appends its body by label
 * number, and hands the ops over through finish(). Figures are mostly printed as the data gives
 * them; the payments, staff earnings, attendance and labor cost receipts add up their closing
 * total from the rows. The numbers given to row(), title() and headerTable() are positions in the
 * label lists, so the lists and these calls must change together.
 */
#include "core/receipt/report_receipt_builder.h"

#include "core/models/checkout_models.h"
#include "core/receipt/receipt_language.h"
#include "core/receipt/report_receipt_format.h"

#include <algorithm>

namespace glimmerpad::receipt {

using namespace report_format;

// A label's number is its place in this list counted from 1: "Gross sales" is the seventh text and
// prints through row(7, ...). A text inserted in the middle would shift every later label away
// from its callers, so new ones belong at the end, in both languages. The static is built on the
// first call and lives until the program ends, so references to it stay valid.
const ReportReceiptStrings& ReportReceiptStrings::english() {
    static const ReportReceiptStrings s{{
        "REVENUE REPORT", "PAYMENTS REPORT", "SALES DETAIL", "STAFF EARNINGS", "DISCOUNTS REPORT", "VOIDED TICKETS",
        "Gross sales", "Discounts", "Net sales", "Tax", "Surcharge", "Cash Discount", "Tips", "Total collected",
        "Gift card sales", "Package sales", "Gift Certificates sold", "Gift Certificates redeemed",
        "Gift Certificate use (non-cash)", "Forfeited deposit income", "Tickets", "Refunds", "NET REVENUE", "TOTAL",
        "SERVICES", "PRODUCTS", "CATEGORIES", "comm", "Revenue", "Manual", "Tickets w/ discount", "Total discount",
        "Count", "No data for this period", "Cash", "Card", "Gift Card", "Store Credit", "Package Credit",
        "Online deposit", "E-Gift", "Share", "Exchange (net)", "ATTENDANCE", "LABOR COST", "APPOINTMENTS",
        "RESOURCE UTILIZATION", "CUSTOMERS", "GIFT CARDS", "LOYALTY", "STAFF EARNINGS DETAIL", "Scheduled",
        "Checked-in", "Completed", "Cancelled", "No-show", "Completion rate", "Cancel rate", "No-show rate", "New",
        "Returning", "TOP SPENDERS", "TOP LIFETIME VALUE", "Issued", "Redeemed", "Adjust", "Transactions",
        "Outstanding", "Active cards", "TOP CARDS", "Points earned", "Points redeemed", "Redeemed value",
        "Active members", "Void Reason", "Amount", "Hours", "Qty", "E-GIFT", "Redeemed", "Returned to card",
        "Return in progress", "Return failed", "Paid back in cash",
    }};
    return s;
}

// Must keep the order of the English list, because callers pick a label by number without knowing
// the language. For example, 24 is "TOTAL" there and the matching text here.
const ReportReceiptStrings& ReportReceiptStrings::chinese() {
    // The lambda runs once, on the first call, and lets the set be filled in a loop while the
    // finished static stays const.
    static const ReportReceiptStrings s = [] {
        // A list longer than kCount does not compile, but a shorter one does and leaves null
        // pointers at its end, which would print as empty labels.
        const char* texts[kCount] = {
            "營收報表", "付款報表", "銷售明細", "員工業績", "折扣報表", "作廢單據", "銷售毛額", "折扣", "淨銷售", "稅",
            "附加費", "現金折扣", "小費", "實收總額", "禮品卡銷售", "套餐銷售", "服務券售出", "服務券核銷",
            "服務券核銷（非現金）", "保留定金收入", "單數", "退款", "淨營收", "合計", "服務", "商品", "分類", "抽成",
            "營收", "手動", "折扣單數", "折扣總額", "數量", "此期間無資料", "現金", "信用卡", "禮品卡", "店內信用",
            "套餐儲值", "線上定金", "電子禮品卡", "佔比", "換貨淨額", "出勤工時", "人力成本", "預約統計", "資源使用率",
            "顧客分析", "禮品卡", "會員點數", "個人業績明細", "已排程", "已到店", "已完成", "已取消", "未到", "完成率",
            "取消率", "未到率", "新客", "回流", "消費前段", "終身價值前段", "發行", "兌換", "調整", "交易數", "未兌餘額",
            "活躍卡數", "活躍卡前段", "累積點數", "兌換點數", "兌換金額", "活躍會員", "作廢原因", "金額", "工時",
            "數量", "電子禮品卡", "兌付", "已退回卡片", "退回處理中", "退回失敗", "已改付現金",
        };
        ReportReceiptStrings out;
        // Slot i holds label i + 1, which label() undoes by subtracting one. fromUtf8 needs the
        // narrow literals to be compiled as UTF-8.
        for (int i = 0; i < kCount; ++i)
            out.labels[size_t(i)] = QString::fromUtf8(texts[i]);
        return out;
    }();
    return s;
}

// Returns a set by value, chosen from the two static ones, so the caller must keep it alive while
// a receipt is being built from it.
ReportReceiptStrings ReportReceiptStrings::forLanguage(const QString& language) {
    return labelSetFor(receiptLanguageFrom(language), english(), chinese());
}

namespace {

using Layout = NumberedLayout<ReportReceiptStrings>;

// Store header without the logo, the title in each language, the range, a rule.
Layout header(const QString& storeName, const QString& storeAddress, const QString& storePhone,
              const ReportReceiptStrings& labels, int title, const QString& rangeLabel) {
    // The layout keeps a reference to the caller's labels, not a copy. That holds here because the
    // layout never outlives the builder call that received them.
    Layout l(labels);
    // The address comes before the name in this call, the reverse of this function's own
    // parameters. Both are QString, so a swap would compile and print them in each other's place.
    l.ops = buildStoreHeaderOps(std::nullopt, storeAddress, storeName, storePhone);
    l.title(title, ReceiptAlign::center);
    // The range is pushed once as plain text rather than through line(), since it reads the same
    // in either language.
    l.ops.push_back(TextOp{rangeLabel, ReceiptAlign::center});
    l.rule();
    return l;
}

// Must be the last step of a builder: it adds the closing feed and cut, then moves the ops out of
// the layout, which must not be used afterwards.
ReceiptOps finish(Layout& l) {
    l.feed(2);
    l.ops.push_back(CutOp{});
    // The explicit move is needed because ops is a member reached through a reference; a plain
    // return would copy the whole list.
    return std::move(l.ops);
}

// Prints label 34 through line() instead of title() so that it is centred but not bold.
void noData(Layout& l) {
    l.line([](const ReportReceiptStrings& s) { return s.label(34); }, ReceiptAlign::center);
}

// Built-in methods by their report label; custom tenders by name; other keys as they stand.
int methodLabelNumber(const QString& method) {
    // Returns 0 for a key that is not built in, which is free to mean "none" because labels start
    // at 1. The match is exact and case-sensitive: "cash" gives 35, while "Cash" gives 0.
    static const std::pair<const char*, int> known[] = {{"cash", 35},         {"credit_card", 36},    {"gift_card", 37},
                                                        {"store_credit", 38}, {"package", 39},        {"online_deposit", 40},
                                                        {"egift_card", 41}};
    for (const auto& [key, number] : known)
        if (method == QLatin1String(key))
            return number;
    return 0;
}

} // namespace

// Gross sales, net sales, total collected, net revenue and the ticket count print even at zero;
// the other rows are left out when they have nothing to show. All figures come from the summary as
// they are, so nothing here checks that the rows add up to the totals.
ReceiptOps ReportReceiptBuilder::revenue(const RevenueSummary& r, const ReportReceiptStrings& labels,
                                         const QString& rangeLabel, const QString& storeName,
                                         const QString& storeAddress, const QString& storePhone) {
    Layout l = header(storeName, storeAddress, storePhone, labels, 1, rangeLabel);
    l.row(7, money(r.grossSales));
    // Discounts arrive as magnitudes and minus() puts the sign in front, so 12.50 prints as
    // "-$12.50". The cash discount and refunds below work the same way.
    if (nonZero(r.discounts))
        l.row(8, minus(r.discounts));
    l.row(9, money(r.netSales));
    if (nonZero(r.tax))
        l.row(10, money(r.tax));
    if (nonZero(r.surcharge))
        l.row(11, money(r.surcharge));
    if (nonZero(r.cashDiscount))
        l.row(12, minus(r.cashDiscount));
    if (nonZero(r.tips))
        l.row(13, money(r.tips));
    if (nonZero(r.giftCardSales))
        l.row(15, money(r.giftCardSales));
    if (nonZero(r.packageSales))
        l.row(16, money(r.packageSales));
    // Decided by the count, not the amount, so certificates sold for nothing still show. Three
    // sold for 150 dollars print as "3 · $150.00".
    if (r.vouchersSoldCount != 0)
        l.row(17, countAndMoney(r.vouchersSoldCount, r.vouchersSoldAmount));
    // Redemptions print as a bare count here; their value has its own row below, with its own
    // test, so either can appear without the other.
    if (r.vouchersRedeemedCount != 0)
        l.row(18, count(r.vouchersRedeemedCount));
    if (nonZero(r.voucherRedeemedRevenue))
        l.row(19, money(r.voucherRedeemedRevenue));
    if (nonZero(r.refundsInPeriod))
        l.row(22, minus(r.refundsInPeriod));
    // The exchange net can go either way, so it carries an explicit plus or minus instead of the
    // fixed minus used for refunds.
    if (nonZero(r.exchangeNetInPeriod))
        l.row(43, signedMoney(r.exchangeNetInPeriod));
    l.rule();
    // Order matters to the reader from here on: the two bold totals come first below the rule,
    // then the ticket count and any forfeited deposit income.
    l.row(14, money(r.totalCollected), true);
    l.row(23, money(r.netRevenue), true);
    l.row(21, count(r.ticketCount));
    if (nonZero(r.forfeitedDepositIncome))
        l.row(20, money(r.forfeitedDepositIncome));
    return finish(l);
}

// Each method takes two steps: a bold line with its name, then a table row with count, share and
// net amount. The name gets its own line because the three columns have no cell for it.
ReceiptOps ReportReceiptBuilder::payments(const std::vector<PaymentMethodRow>& rows, const ReportReceiptStrings& labels,
                                          const QString& rangeLabel, const QString& storeName,
                                          const QString& storeAddress, const QString& storePhone) {
    Layout l = header(storeName, storeAddress, storePhone, labels, 2, rangeLabel);
    if (rows.empty()) {
        noData(l);
        return finish(l);
    }
    // The heading numbers must follow the order of the cells in the table() call below: Count,
    // Share, Amount.
    l.headerTable({33, 42, 76});
    l.rule();
    Money total;
    for (const PaymentMethodRow& row : rows) {
        l.feed(1);
        const int number = methodLabelNumber(row.method);
        // The fallback chain for the name: a custom tender's own name if the key stands for one,
        // otherwise the raw key, so an unknown method still prints something.
        const QString custom = models::customTenderName(row.method).value_or(row.method);
        // The number must be tested before label() is called, because label(0) would throw. A
        // built-in method is looked up in each language, while a custom name is the same text in
        // both.
        l.line([number, custom](const ReportReceiptStrings& s) { return number ? s.label(number) : custom; },
               ReceiptAlign::left, true);
        // The fraction is a share of one, so 0.425 prints as "42.5%".
        l.table({count(row.count), pct1(row.fraction), money(row.netAmount)});
        // Summing the same net amounts that were printed keeps the total in step with the lines
        // above it.
        total += row.netAmount;
    }
    l.rule();
    l.row(24, money(total), true);
    return finish(l);
}

// Prints up to three lists, for services, products and categories, and falls back to the no-data
// line when all three are empty. No total row follows them.
ReceiptOps ReportReceiptBuilder::salesDetail(const SalesDetail& d, const ReportReceiptStrings& labels,
                                             const QString& rangeLabel, const QString& storeName,
                                             const QString& storeAddress, const QString& storePhone) {
    Layout l = header(storeName, storeAddress, storePhone, labels, 3, rangeLabel);
    if (d.services.empty() && d.products.empty() && d.categories.empty()) {
        noData(l);
        return finish(l);
    }
    // One generic lambda serves three row types that share name and revenue but call their
    // quantity differently; countOf picks the right field. An empty list returns before its title,
    // so no heading stands without rows.
    const auto section = [&l](int title, const auto& rows, auto countOf) {
        if (rows.empty())
            return;
        l.title(title);
        l.headerTable({78, 29});
        l.rule();
        for (const auto& row : rows) {
            // The name takes a full line of its own, as the table below it has just the quantity
            // and revenue columns.
            l.ops.push_back(TextOp{row.name, ReceiptAlign::left});
            l.table({count(countOf(row)), money(row.revenue)});
        }
    };
    section(25, d.services, [](const ServiceSalesRow& r) { return r.count; });
    section(26, d.products, [](const ProductSalesRow& r) { return r.qtySold; });
    section(27, d.categories, [](const CategorySalesRow& r) { return r.itemCount; });
    return finish(l);
}

// There is no no-data branch: a period without discounts prints its zeros. Amounts appear without
// a minus sign because the receipt is about the discounts themselves, and the total is taken from
// the summary rather than added up here.
ReceiptOps ReportReceiptBuilder::discounts(const DiscountSummary& d, const ReportReceiptStrings& labels,
                                           const QString& rangeLabel, const QString& storeName,
                                           const QString& storeAddress, const QString& storePhone) {
    Layout l = header(storeName, storeAddress, storePhone, labels, 5, rangeLabel);
    l.row(30, money(d.manualDiscount));
    l.row(12, money(d.cashDiscount));
    l.row(31, count(d.ticketsWithDiscount));
    l.rule();
    l.row(32, money(d.totalDiscount), true);
    return finish(l);
}

// Unlike the other list receipts, an empty list does not end the method early: the no-data line is
// followed by the rule, the count and the total.
ReceiptOps ReportReceiptBuilder::voids(const VoidedTicketsSummary& d, const ReportReceiptStrings& labels,
                                       const QString& rangeLabel, const QString& storeName,
                                       const QString& storeAddress, const QString& storePhone) {
    Layout l = header(storeName, storeAddress, storePhone, labels, 6, rangeLabel);
    if (d.tickets.empty())
        noData(l);
    for (const VoidedTicketRow& t : d.tickets) {
        // Falls back to the ticket's id when it has no order number. Order 12 in session 2 reads
        // "Ticket #12 (Session 2)", followed by the customer's name if there is one. These words
        // are fixed English in either language.
        QString left = QStringLiteral("Ticket #") +
                       (t.orderNumber ? QString::number(*t.orderNumber) : QString::number(t.id));
        // Where the business date had more than one session, its number beside the ticket's.
        if (t.sessionNumber)
            left += QStringLiteral(" (Session ") + QString::number(*t.sessionNumber) + QLatin1Char(')');
        if (t.customerName)
            left += QLatin1Char(' ') + *t.customerName;
        l.ops.push_back(RowOp{left, money(t.amount), false});
        // Both a missing and an empty reason are skipped, so the label never prints with nothing
        // after it.
        if (t.reason && !t.reason->isEmpty()) {
            const QString reason = *t.reason;
            // line() runs the lambda against each label set, so the label is translated while the
            // reason stays as it was entered. The two leading spaces indent it under its ticket.
            l.line([reason](const ReportReceiptStrings& s) { return QStringLiteral("  ") + s.label(75) + QStringLiteral(": ") + reason; });
        }
    }
    l.rule();
    // Count and total come from the summary, not from the rows printed above.
    l.row(33, count(d.count));
    l.row(24, money(d.totalAmount), true);
    return finish(l);
}

// For each person this prints a bold name, an optional service count, one table row, and up to two
// indented lines for products and packages. The closing total is the sum of the rows' totals.
ReceiptOps ReportReceiptBuilder::staffEarnings(const std::vector<StaffEarningsRow>& rows,
                                               const ReportReceiptStrings& labels, const QString& rangeLabel,
                                               const QString& storeName, const QString& storeAddress,
                                               const QString& storePhone) {
    Layout l = header(storeName, storeAddress, storePhone, labels, 4, rangeLabel);
    if (rows.empty()) {
        noData(l);
        return finish(l);
    }
    // Column order is Revenue, comm, Tips, TOTAL, and must match the cells of the table row below.
    l.headerTable({29, 28, 13, 24});
    l.rule();
    Money total;
    for (const StaffEarningsRow& r : rows) {
        l.feed(1);
        l.ops.push_back(TextOp{r.staffName, ReceiptAlign::left, true});
        if (r.services > 0) {
            const int services = r.services;
            l.line([services](const ReportReceiptStrings& s) {
                return QStringLiteral("  ") + count(services) + QLatin1Char(' ') + s.label(25);
            });
        }
        // The commission cell joins the service-side, product and package commissions: 40, 5 and 3
        // dollars print as $48.00. The lines that follow break out parts of this figure and must
        // not be added to it again.
        l.table({money(r.revenue), money(r.commission + r.productCommission + r.packageCommission), money(r.tips),
                 money(r.total)});
        // Prints a breakdown line unless revenue and commission are both zero; either one alone is
        // enough to show it. The dash between the two is a separator, not a minus: "  PRODUCTS:
        // Revenue $50.00 - comm $5.00".
        const auto extra = [&l](int kind, Money revenue, Money commission) {
            if (!nonZero(revenue) && !nonZero(commission))
                return;
            l.line([kind, revenue, commission](const ReportReceiptStrings& s) {
                return QStringLiteral("  ") + s.label(kind) + QStringLiteral(": ") + s.label(29) + QLatin1Char(' ') +
                       money(revenue) + QStringLiteral(" - ") + s.label(28) + QLatin1Char(' ') + money(commission);
            });
        };
        extra(26, r.productRevenue, r.productCommission);
        extra(16, r.packageRevenue, r.packageCommission);
        total += r.total;
    }
    l.rule();
    l.row(24, money(total), true);
    return finish(l);
}

// One block per ticket: a bold heading, its commission lines, its reversals, any tip share and a
// subtotal. Subtotals and closing totals are read from the data, so a change to the lines here
// does not alter them.
ReceiptOps ReportReceiptBuilder::staffEarningsDetail(const StaffEarningsDetail& d, const ReportReceiptStrings& labels,
                                                     const QString& rangeLabel, const QString& storeName,
                                                     const QString& storeAddress, const QString& storePhone) {
    Layout l = header(storeName, storeAddress, storePhone, labels, 51, rangeLabel);
    if (d.groups.empty()) {
        noData(l);
        return finish(l);
    }
    l.ops.push_back(TextOp{d.staffName, ReceiptAlign::left, true});
    for (const StaffEarningsTicketGroup& g : d.groups) {
        l.feed(1);
        // Same fallback as on the voided tickets: the order number if there is one, else the
        // ticket id. With a session the heading reads "#12 (Session 2)  03/05/2026".
        QString number = g.orderNumber ? QString::number(*g.orderNumber) : QString::number(g.ticketId);
        if (g.sessionNumber)
            number += QStringLiteral(" (Session ") + QString::number(*g.sessionNumber) + QLatin1Char(')');
        l.ops.push_back(TextOp{QStringLiteral("#") + number + QStringLiteral("  ") + monthDayYear(g.saleDate),
                               ReceiptAlign::left, true});
        for (const StaffEarningsLine& line : g.lines)
            l.table({line.serviceName, pct0(line.commissionRate), money(line.commission)});
        for (const StaffEarningsRefundLine& line : g.refundLines)
            l.table({QStringLiteral("\u21A9 ") + line.serviceName, QStringLiteral("-") + pct0(line.commissionRate),
                     QStringLiteral("-") + money(line.reversedCommission)});
        if (nonZero(g.tipShare))
            l.row(13, money(g.tipShare));
        // Uses the same label 24 as the grand total at the end; the place inside the ticket's
        // block is what tells them apart.
        l.row(24, money(g.subtotal), true);
    }
    l.rule();
    l.row(28, money(d.totalCommission), true);
    if (nonZero(d.totalTips))
        l.row(13, money(d.totalTips), true);
    l.row(24, money(d.total), true);
    return finish(l);
}

// Prints one line of hours per person and a total over them.
ReceiptOps ReportReceiptBuilder::attendance(const std::vector<AttendanceRow>& rows, const ReportReceiptStrings& labels,
                                            const QString& rangeLabel, const QString& storeName,
                                            const QString& storeAddress, const QString& storePhone) {
    Layout l = header(storeName, storeAddress, storePhone, labels, 44, rangeLabel);
    if (rows.empty()) {
        noData(l);
        return finish(l);
    }
    // Minutes are summed and converted once, so rounding does not pile up. Three people with 20
    // minutes each print "0.33 h", yet the total is "1.00 h" rather than 0.99.
    long long minutes = 0;
    for (const AttendanceRow& r : rows) {
        l.ops.push_back(RowOp{r.staffName, hours(r.totalMinutes), false});
        minutes += r.totalMinutes;
    }
    l.rule();
    l.row(24, hours(minutes), true);
    return finish(l);
}

// Lists time, commission and total cost per person, then the sum of the total costs. Time is shown
// as hours and minutes here, not as the decimal hours of the attendance receipt.
ReceiptOps ReportReceiptBuilder::laborCost(const std::vector<LaborCostRow>& rows, const ReportReceiptStrings& labels,
                                           const QString& rangeLabel, const QString& storeName,
                                           const QString& storeAddress, const QString& storePhone) {
    Layout l = header(storeName, storeAddress, storePhone, labels, 45, rangeLabel);
    if (rows.empty()) {
        noData(l);
        return finish(l);
    }
    // Hours, comm and TOTAL, in the order of the cells below.
    l.headerTable({77, 28, 24});
    l.rule();
    Money total;
    for (const LaborCostRow& r : rows) {
        l.feed(1);
        l.ops.push_back(TextOp{r.staffName, ReceiptAlign::left, true});
        l.table({hoursAndMinutes(r.minutes), money(r.commission), money(r.totalCost)});
        total += r.totalCost;
    }
    l.rule();
    l.row(24, money(total), true);
    return finish(l);
}

// Prints all five states even at zero, then the total and three rates. Total and rates come ready
// from the data; the rates are fractions, so 0.125 prints as "12.5%".
ReceiptOps ReportReceiptBuilder::appointments(const AppointmentStats& a, const ReportReceiptStrings& labels,
                                              const QString& rangeLabel, const QString& storeName,
                                              const QString& storeAddress, const QString& storePhone) {
    Layout l = header(storeName, storeAddress, storePhone, labels, 46, rangeLabel);
    l.row(52, count(a.scheduled));
    l.row(53, count(a.checkedIn));
    l.row(54, count(a.completed));
    l.row(55, count(a.cancelled));
    l.row(56, count(a.noShow));
    l.rule();
    l.row(24, count(a.total), true);
    l.row(57, pct1(a.completionRate));
    l.row(58, pct1(a.cancelRate));
    l.row(59, pct1(a.noShowRate));
    return finish(l);
}

ReceiptOps ReportReceiptBuilder::resourceUtilization(const std::vector<ResourceUtilizationRow>& rows,
                                                     const ReportReceiptStrings& labels, const QString& rangeLabel,
                                                     const QString& storeName, const QString& storeAddress,
                                                     const QString& storePhone) {
    Layout l = header(storeName, storeAddress, storePhone, labels, 47, rangeLabel);
    if (rows.empty())
        noData(l);
    // utilizationPct is already a percentage, so it is formatted directly: 62.5 prints as "62.5%",
    // whereas pct1() would multiply by 100 again. With no rows the loop does nothing and the
    // no-data line stands alone.
    for (const ResourceUtilizationRow& r : rows)
        l.ops.push_back(RowOp{r.name, QString::number(r.utilizationPct, 'f', 1) + QLatin1Char('%'), false});
    return finish(l);
}

// The new and returning counts print whichever tab is active; the tab chooses just the list below
// them and its title.
ReceiptOps ReportReceiptBuilder::customers(const CustomerAnalytics& c, const QString& activeTab,
                                           const ReportReceiptStrings& labels, const QString& rangeLabel,
                                           const QString& storeName, const QString& storeAddress,
                                           const QString& storePhone) {
    Layout l = header(storeName, storeAddress, storePhone, labels, 48, rangeLabel);
    l.row(60, count(c.newCount));
    l.row(61, count(c.returningCount));
    const bool lifetime = activeTab == QLatin1String("ltv");
    const std::vector<CustomerTopRow>& top = lifetime ? c.ltvTop : c.periodTop;
    // An empty list drops the rule and the title too. Otherwise the list is printed in full, in
    // the order given.
    if (!top.empty()) {
        l.rule();
        l.title(lifetime ? 63 : 62);
        for (const CustomerTopRow& r : top)
            l.ops.push_back(RowOp{r.name, money(r.spend), false});
    }
    return finish(l);
}

// Prints the gift card figures, then two optional blocks, each opened by its own rule: the e-gift
// amounts and the top cards.
ReceiptOps ReportReceiptBuilder::giftCards(const GiftCardSummary& g, const ReportReceiptStrings& labels,
                                           const QString& rangeLabel, const QString& storeName,
                                           const QString& storeAddress, const QString& storePhone) {
    Layout l = header(storeName, storeAddress, storePhone, labels, 49, rangeLabel);
    l.row(64, money(g.issuedAmount));
    l.row(65, money(g.redeemedAmount));
    // A negative adjustment is negated before formatting so that just one sign prints: -12.50
    // becomes "-$12.50". Zero takes the plus branch and shows "+$0.00", where signedMoney() would
    // show no sign.
    l.row(66, g.adjustAmount.isNegative() ? QStringLiteral("-") + money(-g.adjustAmount)
                                          : QStringLiteral("+") + money(g.adjustAmount));
    l.row(67, count(g.txnCount));
    l.rule();
    l.row(68, money(g.outstandingBalance), true);
    l.row(69, count(g.activeCardCount));
    // The whole block is skipped when shownEgift() yields nothing. Its fields are plain cents, so
    // each goes through Money::fromCents before formatting.
    if (const auto e = g.shownEgift()) {
        l.rule();
        l.title(79);
        l.row(80, money(Money::fromCents(e->redeemedCents)));
        l.row(81, money(Money::fromCents(e->returnedCents)));
        l.row(82, money(Money::fromCents(e->pendingCents)));
        l.row(83, money(Money::fromCents(e->failedCents)));
        l.row(84, money(Money::fromCents(e->paidOutCashCents)));
    }
    if (!g.topCards.empty()) {
        l.rule();
        l.title(70);
        // Prints at most the first five cards in the order given, with no sorting here. The
        // explicit size_t is needed because std::min cannot deduce one type from an int and a
        // size.
        for (size_t i = 0; i < std::min<size_t>(5, g.topCards.size()); ++i)
            l.ops.push_back(RowOp{g.topCards[i].code, money(g.topCards[i].currentBalance), false});
    }
    return finish(l);
}

// Points and members are plain counts, while the redeemed value is money. Zeros are printed, as
// there is no no-data branch.
ReceiptOps ReportReceiptBuilder::loyalty(const LoyaltySummary& d, const ReportReceiptStrings& labels,
                                         const QString& rangeLabel, const QString& storeName,
                                         const QString& storeAddress, const QString& storePhone) {
    Layout l = header(storeName, storeAddress, storePhone, labels, 50, rangeLabel);
    l.row(71, count(d.earnedPoints));
    l.row(72, count(d.redeemedPoints));
    l.row(73, money(d.redeemedValue));
    l.row(74, count(d.activeMembers));
    return finish(l);
}

} // namespace glimmerpad::receipt
