/*
 * Builds the CSV text of the report sections, along with file base names for the sections that
 * have tabs. Each builder turns its figures into lists of cells, adds a header and leaves joining
 * them to utils::buildCsv. Cells and header labels are matched by position only, so a column
 * added, removed or moved in one must change in the other. The small helpers at the top fix how
 * money, decimals, dates and absent values look, which keeps the sections alike. The builders hold
 * no state and calculate no totals; they print the figures they are given.
 */
#include "features/reporting/data/report_section_csv.h"

#include "core/utils/csv_text.h"

#include <QDateTime>
#include <QStringList>

namespace glimmerpad::reporting {

namespace {

// Works on whole cents, so no floating-point rounding can creep in. The sign is split off first
// because integer division would lose it for amounts under one unit: -50 cents has a whole part of
// 0 but must print as "-0.50".
QString sectionCsvMoney(Money m) {
    const std::int64_t cents = m.cents();
    const bool negative = cents < 0;
    // Negating as unsigned is well defined even for the smallest int64 value, whose magnitude does
    // not fit in a signed int64.
    const std::uint64_t magnitude = negative ? 0 - std::uint64_t(cents) : std::uint64_t(cents);
    // The remainder is padded to two digits, so 1205 cents gives "12.05" rather than "12.5". There
    // are no thousands separators or currency sign.
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + u'.' +
           QStringLiteral("%1").arg(qulonglong(magnitude % 100), 2, 10, QLatin1Char('0'));
}

// QString::number ignores the user's locale, so the decimal mark is always a dot, and the 'f'
// format never switches to an exponent.
QString sectionCsvFixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

// The instant is shown in the machine's local time zone, so the same millisecond value can fall on
// different days on different devices.
QString sectionCsvDate(reports::InstantMs at, const char* format) {
    return QDateTime::fromMSecsSinceEpoch(at).toString(QString::fromLatin1(format));
}

// Reads the bytes as UTF-8, so names in Chinese survive.
QString sectionCsvText(const std::string& text) { return QString::fromStdString(text); }

// One column title in English, Traditional and Simplified Chinese. It holds bare pointers, which
// is fine for the string literals used here; text built at run time would have to outlive the
// label.
struct SectionLabel {
    const char* en;
    const char* hant;
    const char* hans;
};

// Titles come out in the order of the list, which must be the cell order of the rows below them.
// The labels are decoded as UTF-8, so the literals must be compiled as UTF-8 too.
QStringList sectionHeader(AppLanguage language, std::initializer_list<SectionLabel> labels) {
    QStringList out;
    for (const SectionLabel& l : labels)
        out << tr3(language, QString::fromUtf8(l.en), QString::fromUtf8(l.hant), QString::fromUtf8(l.hans));
    return out;
}

// These words stay the same in every language.
QString sectionYesNo(bool yes) { return yes ? QStringLiteral("yes") : QStringLiteral("-"); }

// An absent amount gives an empty cell, which keeps "unknown" apart from a real zero, printed as
// "0.00".
QString sectionOptionalMoney(const std::optional<Money>& m) { return m ? sectionCsvMoney(*m) : QString(); }

} // namespace

// One line per staff member, in the order given. The net commission and the total are printed as
// received, not worked out from the neighbouring columns, and an empty list leaves only the
// header.
QString buildStaffEarningsCsv(AppLanguage language, const std::vector<reports::StaffEarningsRow>& rows) {
    std::vector<QStringList> lines;
    for (const auto& r : rows)
        lines.push_back({sectionCsvText(r.staffName), QString::number(r.services), sectionCsvMoney(r.revenue),
                         sectionCsvMoney(r.salesCommission), sectionCsvMoney(r.refundedCommission),
                         sectionCsvMoney(r.commission), sectionCsvMoney(r.tips), sectionCsvMoney(r.productRevenue),
                         sectionCsvMoney(r.productCommission), sectionCsvMoney(r.packageRevenue),
                         sectionCsvMoney(r.packageCommission), sectionCsvMoney(r.total)});
    return utils::buildCsv(sectionHeader(language, {{"Staff", "員工", "员工"},
                                                    {"Services", "服務數", "服务数"},
                                                    {"Revenue", "營收", "营收"},
                                                    {"Sales Commission", "銷售佣金", "销售佣金"},
                                                    {"Refunded Commission", "退款佣金", "退款佣金"},
                                                    {"Net Commission", "淨佣金", "净佣金"},
                                                    {"Tips", "小費", "小费"},
                                                    {"Product Sales", "產品營收", "产品营收"},
                                                    {"Product Commission", "產品佣金", "产品佣金"},
                                                    {"Package sales", "套餐銷售", "套餐销售"},
                                                    {"Package comm.", "套餐抽成", "套餐抽成"},
                                                    {"Total", "合計", "合计"}}),
                           lines);
}

// Flattens the ticket groups into one table: for each group its sale lines come first, then its
// refund lines, told apart by the Type column.
QString buildStaffEarningsDetailCsv(AppLanguage language, const reports::StaffEarningsDetail& detail) {
    std::vector<QStringList> lines;
    for (const auto& g : detail.groups) {
        // The ticket id stands in when there is no order number, so a ticket with id 88 and no
        // number shows as "#88".
        const QString order = u'#' + QString::number(g.orderNumber.value_or(g.ticketId));
        // Sale lines share the sale date of their group. The rate is a fraction shown as a
        // percentage, so 0.45 becomes "45.0", while the ratio is printed unscaled, so 0.5 becomes
        // "0.50".
        for (const auto& l : g.lines)
            lines.push_back({order, sectionCsvDate(g.saleDate, "yyyy-MM-dd"), QStringLiteral("sale"),
                             sectionCsvText(l.serviceName), sectionCsvMoney(l.price),
                             sectionCsvMoney(l.commissionDiscount), sectionCsvFixed(l.ratio, 2),
                             sectionCsvFixed(l.commissionRate * 100.0, 1), sectionCsvMoney(l.commission)});
        // Refund lines carry their own date. The reversed commission is negated, so 300 cents
        // reversed prints as "-3.00" and adding up the Commission column nets refunds against
        // sales. The refunded amount keeps its sign, so the Price column does not net in the same
        // way. The fixed "0.00" fills the Discount column to keep the cells aligned.
        for (const auto& l : g.refundLines)
            lines.push_back({order, sectionCsvDate(l.refundedAt, "yyyy-MM-dd"), QStringLiteral("refund"),
                             sectionCsvText(l.serviceName), sectionCsvMoney(l.refundedAmount), QStringLiteral("0.00"),
                             sectionCsvFixed(l.ratio, 2), sectionCsvFixed(l.commissionRate * 100.0, 1),
                             sectionCsvMoney(-l.reversedCommission)});
    }
    return utils::buildCsv(sectionHeader(language, {{"Order", "訂單", "订单"},
                                                    {"Date", "日期", "日期"},
                                                    {"Type", "型別", "型别"},
                                                    {"Service", "服務", "服务"},
                                                    {"Price", "價格", "价格"},
                                                    {"Discount", "折扣", "折扣"},
                                                    {"Ratio", "比例", "比例"},
                                                    {"Rate (%)", "費率 (%)", "费率 (%)"},
                                                    {"Commission", "佣金", "佣金"}}),
                           lines);
}

// Takes no language: the titles and the "Walk-in" text are English for all users. A ticket without
// a customer is listed as "Walk-in", one without a reason gets an empty cell, and the ticket id
// replaces a missing order number.
QString buildVoidedTicketsCsv(const reports::VoidedTicketsSummary& summary) {
    std::vector<QStringList> lines;
    for (const auto& t : summary.tickets)
        lines.push_back({QStringLiteral("Ticket #") + QString::number(t.orderNumber.value_or(t.id)),
                         sectionCsvDate(t.voidedAt, "yyyy-MM-dd HH:mm"),
                         t.customerName ? sectionCsvText(*t.customerName) : QStringLiteral("Walk-in"),
                         sectionCsvMoney(t.amount), t.reason ? sectionCsvText(*t.reason) : QString()});
    return utils::buildCsv({QStringLiteral("Ticket"), QStringLiteral("VoidedAt"), QStringLiteral("Customer"),
                            QStringLiteral("Amount"), QStringLiteral("Reason")},
                           lines);
}

// An unknown tab falls back to services, as it does in buildSalesDetailCsv(). The two must keep
// the same tab tests, or a file would be named after a table it does not hold.
QString salesDetailCsvName(const QString& tab) {
    if (tab == u"products")
        return QStringLiteral("sales_products");
    if (tab == u"categories")
        return QStringLiteral("sales_categories");
    return QStringLiteral("sales_services");
}

// The tab picks one of three tables with different columns; anything but "products" or
// "categories" gives the services table.
QString buildSalesDetailCsv(AppLanguage language, const reports::SalesDetail& d, const QString& tab) {
    std::vector<QStringList> lines;
    // Titles used by more than one tab are defined once, so their wording stays the same across
    // the tables.
    const SectionLabel incl{"Incl Adjustments", "含調整", "含调整"};
    const SectionLabel revenue{"Revenue", "營收", "营收"};
    const SectionLabel share{"Share", "佔比", "占比"};
    if (tab == u"products") {
        // Cost, margin and margin rate can each be absent and then leave an empty cell. A margin
        // rate of 0.375 prints as "37.5", without a percent sign because the title has it.
        for (const auto& r : d.products)
            lines.push_back({sectionCsvText(r.name), QString::number(r.qtySold), sectionCsvMoney(r.revenue),
                             sectionOptionalMoney(r.cost), sectionOptionalMoney(r.margin),
                             r.marginRate ? sectionCsvFixed(*r.marginRate * 100.0, 1) : QString(),
                             sectionYesNo(r.inclAdjustments)});
        return utils::buildCsv(sectionHeader(language, {{"Product", "產品", "产品"},
                                                        {"Qty", "數量", "数量"},
                                                        revenue,
                                                        {"Cost", "成本", "成本"},
                                                        {"Margin", "毛利", "毛利"},
                                                        {"Margin %", "毛利率", "毛利率"},
                                                        incl}),
                               lines);
    }
    if (tab == u"categories") {
        // Any type other than "service" is labelled as a product, so a new kind of category would
        // need its own case here. The share is a fraction times 100: 0.256 prints as "25.6".
        for (const auto& r : d.categories)
            lines.push_back({sectionCsvText(r.name),
                             r.type == "service" ? tr3(language, QStringLiteral("Service"), QStringLiteral("服務"),
                                                       QStringLiteral("服务"))
                                                 : tr3(language, QStringLiteral("Product"), QStringLiteral("產品"),
                                                       QStringLiteral("产品")),
                             QString::number(r.itemCount), sectionCsvMoney(r.revenue),
                             sectionCsvFixed(r.fraction * 100.0, 1), sectionYesNo(r.inclAdjustments)});
        return utils::buildCsv(sectionHeader(language, {{"Category", "類別", "类别"},
                                                        {"Type", "型別", "型别"},
                                                        {"Items", "項數", "项数"},
                                                        revenue,
                                                        share,
                                                        incl}),
                               lines);
    }
    for (const auto& r : d.services)
        lines.push_back({sectionCsvText(r.name), QString::number(r.count), sectionCsvMoney(r.revenue),
                         sectionCsvFixed(r.fraction * 100.0, 1), sectionYesNo(r.inclAdjustments)});
    return utils::buildCsv(
        sectionHeader(language, {{"Service", "服務", "服务"}, {"Count", "筆數", "笔数"}, revenue, share, incl}), lines);
}

// Unlike the other tables, this one runs downwards: each figure is a line with its label and
// value.
QString buildAppointmentsCsv(AppLanguage language, const reports::AppointmentStats& s) {
    const auto label = [&](const char* en, const char* hant, const char* hans) {
        return tr3(language, QString::fromUtf8(en), QString::fromUtf8(hant), QString::fromUtf8(hans));
    };
    // Rates sit in the same value column as the counts but are percentages with one decimal, so a
    // completion rate of 0.875 prints as "87.5" below whole numbers. They are taken from the
    // statistics, not derived from the counts above.
    const std::vector<QStringList> lines{
        {label("Scheduled", "已預約", "已预约"), QString::number(s.scheduled)},
        {label("Checked In", "已報到", "已报到"), QString::number(s.checkedIn)},
        {label("Completed", "已完成", "已完成"), QString::number(s.completed)},
        {label("Cancelled", "已取消", "已取消"), QString::number(s.cancelled)},
        {label("No-Show", "未到", "未到"), QString::number(s.noShow)},
        {label("Total", "總數", "总数"), QString::number(s.total)},
        {label("Completion Rate", "完成率", "完成率"), sectionCsvFixed(s.completionRate * 100.0, 1)},
        {label("Cancel Rate", "取消率", "取消率"), sectionCsvFixed(s.cancelRate * 100.0, 1)},
        {label("No-Show Rate", "未到率", "未到率"), sectionCsvFixed(s.noShowRate * 100.0, 1)},
    };
    return utils::buildCsv(sectionHeader(language, {{"Status", "狀態", "状态"}, {"Count", "筆數", "笔数"}}), lines);
}

// The utilization is already a percentage and is not multiplied by 100, unlike the fractions in
// the other builders: 62.5 prints as "62.5". The resource type is printed as stored, without
// translation.
QString buildResourceUtilizationCsv(AppLanguage language, const std::vector<reports::ResourceUtilizationRow>& rows) {
    std::vector<QStringList> lines;
    for (const auto& r : rows)
        lines.push_back({sectionCsvText(r.name), sectionCsvText(r.type), QString::number(r.capacity),
                         QString::number(r.bookedMinutes), QString::number(r.bookingCount),
                         sectionCsvFixed(r.utilizationPct, 1)});
    return utils::buildCsv(sectionHeader(language, {{"Resource", "資源", "资源"},
                                                    {"Type", "型別", "型别"},
                                                    {"Capacity", "容量", "容量"},
                                                    {"Booked (min)", "已預約(分)", "已预约(分)"},
                                                    {"Bookings", "預約數", "预约数"},
                                                    {"Utilization", "使用率", "使用率"}}),
                           lines);
}

// Only "ltv" selects the lifetime list; any other tab means the period list. buildCustomersCsv()
// makes the same test, so name and content agree as long as both get the same tab.
QString customersCsvName(const QString& tab) {
    return tab == u"ltv" ? QStringLiteral("customers_ltv") : QStringLiteral("customers_period");
}

QString buildCustomersCsv(AppLanguage language, const reports::CustomerAnalytics& data, const QString& tab) {
    const bool ltv = tab == u"ltv";
    std::vector<QStringList> lines;
    for (const auto& r : ltv ? data.ltvTop : data.periodTop) {
        // A customer with no recorded visit gets an empty cell. The date is month first here,
        // while the other tables in this group use year first.
        const QString last = r.lastVisitAt ? sectionCsvDate(*r.lastVisitAt, "MM/dd/yyyy") : QString();
        // The two lists order their columns differently: lifetime puts spend before visits, period
        // puts visits before spend. Each branch must match its own header below, or the figures
        // would appear under the wrong titles.
        if (ltv)
            lines.push_back({sectionCsvText(r.name), sectionCsvMoney(r.spend), QString::number(r.visitCount), last});
        else
            lines.push_back({sectionCsvText(r.name), QString::number(r.visitCount), sectionCsvMoney(r.spend), last});
    }
    const SectionLabel customer{"Customer", "顧客", "顾客"};
    const SectionLabel lastVisit{"Last Visit", "最後到訪", "最后到访"};
    if (ltv)
        return utils::buildCsv(sectionHeader(language, {customer,
                                                        {"Lifetime Spend", "累計消費", "累计消费"},
                                                        {"Total Visits", "累計到訪", "累计到访"},
                                                        lastVisit}),
                               lines);
    return utils::buildCsv(
        sectionHeader(language,
                      {customer, {"Visits", "到訪次數", "到访次数"}, {"Period Spend", "區間消費", "区间消费"}, lastVisit}),
        lines);
}

} // namespace glimmerpad::reporting
