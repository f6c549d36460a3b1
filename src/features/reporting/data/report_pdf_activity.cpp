// The staff, sales and activity documents of the report PDFs: staff earnings and one member's
// detail, labour cost, worked hours, sales detail, appointments, customers, resource use and voided
// tickets. Every list prints in the order it is given.

#include "features/reporting/data/report_csv.h"
#include "features/reporting/data/report_pdf_builder.h"

#include <QDateTime>
#include <QLocale>

namespace glimmerpad::reporting {

using utils::date_range::DateRange;

namespace {

// A fixed locale keeps dates and the AM/PM text the same whatever the device's own settings. It is
// built on first use and lives to the program's end, so the reference stays valid.
const QLocale& activityPdfLocale() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// QString::number adds no thousands separators: 12345 stays 12345.
QString activityCount(std::int64_t n) { return QString::number(n); }

// Minutes as hours with two decimals and no unit: 90 reads 1.50.
QString activityHours(std::int64_t minutes) { return QString::number(double(minutes) / 60.0, 'f', 2); }

// A fraction as a percentage with one decimal: 0.257 reads 25.7%.
QString activityPct(double fraction) { return QString::number(fraction * 100.0, 'f', 1) + u'%'; }

// The instant is shown in the device's time zone, so a sale near midnight can carry a different
// date on a device set to another zone.
QString activityDate(reports::InstantMs at, const QString& format) {
    return activityPdfLocale().toString(QDateTime::fromMSecsSinceEpoch(at), format);
}

// A row with an empty name is still identifiable by its number: id 12 reads #12.
QString activityName(const std::string& name, std::int64_t id) {
    return name.empty() ? u'#' + QString::number(id) : QString::fromStdString(name);
}

// Reusing reportFilename gives PDF and CSV exports the same date part: voided_tickets over March 1
// to 7, 2024 becomes voided_tickets_03-01-2024_03-07-2024.pdf.
QString activityFile(const QString& key, const DateRange& range) {
    QString name = reportFilename(key, range);
    name.chop(4); // ".csv"
    return name + QStringLiteral(".pdf");
}

// The header row of `rows` becomes the grid's header.
PdfBlock gridOf(PdfRows rows, std::vector<int> right, double size) {
    // The rows must not be empty, as front() has no meaning then. The table functions passed in
    // here start with a header row, so even a report without data meets this. The header is copied
    // before the erase, which would otherwise destroy it. Numbers in `right` count columns from
    // zero.
    QStringList header = rows.front();
    rows.erase(rows.begin());
    return ReportPdfBuilder::gridTable(std::move(header), std::move(rows), std::move(right), size);
}

PdfRows topCustomerRows(const std::vector<reports::CustomerTopRow>& rows, const PdfMoney& money) {
    PdfRows out;
    for (const reports::CustomerTopRow& r : rows)
        out.push_back({QString::fromStdString(r.name), activityCount(r.visitCount), money(r.spend)});
    return out;
}

} // namespace

// This is a plain function that hands back the task made by doc, not a coroutine itself: the rows
// are turned into text during the call, and the finished body is moved on. The other document
// functions here work the same way.
QCoro::Task<ReportPdfDocument> ReportPdfBuilder::staffEarnings(std::vector<reports::StaffEarningsRow> rows, PdfMoney money,
                                                               QString storeName, DateRange range) {
    PdfRows out;
    for (const reports::StaffEarningsRow& r : rows)
        out.push_back({activityName(r.staffName, r.staffId), money(r.revenue), money(r.commission), money(r.tips),
                       money(r.total)});
    // The list {1, 2, 3, 4} names the four money columns, counted from zero, and has to follow any
    // change to the titles.
    PdfBody body{gridTable({QStringLiteral("Staff"), QStringLiteral("Sales"), QStringLiteral("Commission"),
                            QStringLiteral("Tips"), QStringLiteral("Total")},
                           std::move(out), {1, 2, 3, 4}, 11)};
    return doc(std::move(body), rangeLabel(range), storeName, QStringLiteral("Staff Earnings"),
               activityFile(QStringLiteral("staff_earnings"), range));
}

// Each ticket gives its service lines, then its refunds, then a closing row. Two services and one
// refund on a ticket therefore make four rows: three with order, date and commission, and one with
// only the tip share and subtotal. Keeping tips off the service lines shows them once per ticket.
PdfRows ReportPdfBuilder::staffEarningsDetailTableRows(const reports::StaffEarningsDetail& d, const PdfMoney& money) {
    PdfRows out{{QStringLiteral("Order #"), QStringLiteral("Date"), QStringLiteral("Service"),
                 QStringLiteral("Commission"), QStringLiteral("Tips"), QStringLiteral("Subtotal")}};
    for (const reports::StaffEarningsTicketGroup& g : d.groups) {
        // A ticket without an order number is shown by its ticket id, with the same # in front.
        const QString order = u'#' + QString::number(g.orderNumber.value_or(g.ticketId));
        const QString date = activityDate(g.saleDate, QStringLiteral("MM/dd/yyyy"));
        for (const reports::StaffEarningsLine& l : g.lines)
            out.push_back({order, date, QString::fromStdString(l.serviceName), money(l.commission), {}, {}});
        // The minus is put before the formatted text, so a reversed commission stored as 5.00
        // prints as a deduction. The arrow tells a refund from a service of the same name.
        for (const reports::StaffEarningsRefundLine& l : g.refundLines)
            out.push_back({order, date, QStringLiteral("\u21A9 ") + QString::fromStdString(l.serviceName),
                           u'-' + money(l.reversedCommission), {}, {}});
        // A ticket with no services and no refunds still gets a line with a zero commission.
        // Without it the closing row, which has neither order nor date, would seem to belong to
        // the ticket above.
        if (g.lines.empty() && g.refundLines.empty())
            out.push_back({order, date, QStringLiteral("\u2014"), money(Money{}), {}, {}});
        out.push_back({{}, {}, {}, {}, money(g.tipShare), money(g.subtotal)});
    }
    // The totals come from the summary and are not added up from the rows. They print even when
    // there are no tickets, so the table then holds its header and this line.
    out.push_back({{}, {}, QStringLiteral("Total"), money(d.totalCommission), money(d.totalTips), money(d.total)});
    return out;
}

QCoro::Task<ReportPdfDocument> ReportPdfBuilder::staffEarningsDetail(reports::StaffEarningsDetail detail, PdfMoney money,
                                                                     QString storeName, DateRange range) {
    PdfBody body{gridOf(staffEarningsDetailTableRows(detail, money), {3, 4, 5}, 10)};
    // `detail` is still read here and for the file name, so it must not be moved into the table
    // step above.
    const QString title = activityName(detail.staffName, detail.staffId) + QStringLiteral(" - Staff Earnings Detail");
    // The file is named by staff id and not by name, because a name may hold a slash or other
    // character that does not belong in a file name. Id 7 starts it with staff_earnings_7.
    return doc(std::move(body), rangeLabel(range), storeName, title,
               activityFile(QStringLiteral("staff_earnings_") + QString::number(detail.staffId), range));
}

// Row 0 is the header that gridOf lifts out. The eight titles and eight cells must keep the same
// order, and every column but the first is listed by number in laborCost.
PdfRows ReportPdfBuilder::laborCostTableRows(const std::vector<reports::LaborCostRow>& rows, const PdfMoney& money) {
    PdfRows out{{QStringLiteral("Staff"), QStringLiteral("Hours"), QStringLiteral("Rate"), QStringLiteral("Time cost"),
                 QStringLiteral("Commission"), QStringLiteral("Total cost"), QStringLiteral("Revenue"),
                 QStringLiteral("Margin")}};
    for (const reports::LaborCostRow& r : rows)
        out.push_back({activityName(r.staffName, r.staffId), activityHours(r.minutes), money(r.hourlyRate),
                       money(r.timeCost), money(r.commission), money(r.totalCost), money(r.revenue), money(r.margin)});
    return out;
}

QCoro::Task<ReportPdfDocument> ReportPdfBuilder::laborCost(std::vector<reports::LaborCostRow> rows, PdfMoney money,
                                                           QString storeName, DateRange range) {
    PdfBody body{gridOf(laborCostTableRows(rows, money), {1, 2, 3, 4, 5, 6, 7}, 10)};
    return doc(std::move(body), rangeLabel(range), storeName, QStringLiteral("Labor Cost"),
               activityFile(QStringLiteral("labor_cost"), range));
}

// The title and the file name differ on purpose of use: the page says Attendance, the file
// worked_hours. Changing one leaves the other as it is.
QCoro::Task<ReportPdfDocument> ReportPdfBuilder::attendance(std::vector<reports::AttendanceRow> rows, QString storeName,
                                                            DateRange range) {
    PdfRows out;
    for (const reports::AttendanceRow& r : rows)
        out.push_back({activityName(r.staffName, r.staffId), activityHours(r.totalMinutes), activityCount(r.shiftCount)});
    PdfBody body{gridTable({QStringLiteral("Staff"), QStringLiteral("Hours"), QStringLiteral("Shifts")}, std::move(out),
                           {1, 2}, 11)};
    return doc(std::move(body), rangeLabel(range), storeName, QStringLiteral("Attendance"),
               activityFile(QStringLiteral("worked_hours"), range));
}

// Only the exact text "service" reads Service; a category of another type is shown as Product.
PdfRows ReportPdfBuilder::salesDetailCategoriesTableRows(const std::vector<reports::CategorySalesRow>& rows,
                                                         const PdfMoney& money) {
    PdfRows out{{QStringLiteral("Category"), QStringLiteral("Type"), QStringLiteral("Items"), QStringLiteral("Revenue")}};
    for (const reports::CategorySalesRow& r : rows)
        out.push_back({QString::fromStdString(r.name),
                       r.type == "service" ? QStringLiteral("Service") : QStringLiteral("Product"),
                       activityCount(r.itemCount), money(r.revenue)});
    return out;
}

// A section with no rows is left out together with its heading, so a report with no sales at all
// gives an empty body. Services and products carry their own gap after them, which keeps the next
// heading apart whichever sections are present.
PdfBody ReportPdfBuilder::salesDetailBody(const reports::SalesDetail& d, const PdfMoney& money) {
    PdfBody body;
    if (!d.services.empty()) {
        PdfRows rows;
        for (const reports::ServiceSalesRow& r : d.services)
            rows.push_back({QString::fromStdString(r.name), activityCount(r.count), money(r.revenue)});
        body.push_back(heading(QStringLiteral("Services")));
        body.push_back(gridTable({QStringLiteral("Service"), QStringLiteral("Count"), QStringLiteral("Revenue")},
                                 std::move(rows), {1, 2}, 11));
        body.push_back(space(12));
    }
    if (!d.products.empty()) {
        PdfRows rows;
        for (const reports::ProductSalesRow& r : d.products)
            rows.push_back({QString::fromStdString(r.name), activityCount(r.qtySold), money(r.revenue)});
        body.push_back(heading(QStringLiteral("Products")));
        body.push_back(gridTable({QStringLiteral("Product"), QStringLiteral("Qty"), QStringLiteral("Revenue")},
                                 std::move(rows), {1, 2}, 11));
        body.push_back(space(12));
    }
    if (!d.categories.empty()) {
        body.push_back(heading(QStringLiteral("Categories")));
        body.push_back(gridOf(salesDetailCategoriesTableRows(d.categories, money), {2, 3}, 11));
    }
    return body;
}

QCoro::Task<ReportPdfDocument> ReportPdfBuilder::salesDetail(reports::SalesDetail detail, PdfMoney money,
                                                             QString storeName, DateRange range) {
    return doc(salesDetailBody(detail, money), rangeLabel(range), storeName, QStringLiteral("Sales Detail"),
               activityFile(QStringLiteral("sales_detail"), range));
}

PdfRows ReportPdfBuilder::appointmentsTableRows(const reports::AppointmentStats& s) {
    return {{QStringLiteral("Scheduled"), activityCount(s.scheduled)},
            {QStringLiteral("Checked-in"), activityCount(s.checkedIn)},
            {QStringLiteral("Completed"), activityCount(s.completed)},
            {QStringLiteral("Cancelled"), activityCount(s.cancelled)},
            {QStringLiteral("No-show"), activityCount(s.noShow)},
            {QStringLiteral("Total"), activityCount(s.total)},
            {QStringLiteral("Completion rate"), activityPct(s.completionRate)},
            {QStringLiteral("Cancel rate"), activityPct(s.cancelRate)},
            {QStringLiteral("No-show rate"), activityPct(s.noShowRate)}};
}

QCoro::Task<ReportPdfDocument> ReportPdfBuilder::appointments(reports::AppointmentStats stats, QString storeName,
                                                              DateRange range) {
    PdfBody body{kvTable(appointmentsTableRows(stats), {QStringLiteral("Metric"), QStringLiteral("Value")})};
    return doc(std::move(body), rangeLabel(range), storeName, QStringLiteral("Appointments"),
               activityFile(QStringLiteral("appointments"), range));
}

// The three counts are printed even when they are zero, while the two rankings appear only if they
// have customers.
PdfBody ReportPdfBuilder::customersBody(const reports::CustomerAnalytics& d, const PdfMoney& money) {
    PdfBody body{kvTable({{QStringLiteral("New"), activityCount(d.newCount)},
                          {QStringLiteral("Active"), activityCount(d.activeCount)},
                          {QStringLiteral("Returning"), activityCount(d.returningCount)}},
                         {QStringLiteral("Metric"), QStringLiteral("Value")})};
    // The lambda appends to `body` by reference, so the order of the two calls below is the order
    // on the page. The gap goes in front of the heading, so a skipped list leaves no blank space
    // behind. Titles are read as Latin-1 and should keep to those characters.
    const auto top = [&](const char* title, const std::vector<reports::CustomerTopRow>& rows) {
        if (rows.empty())
            return;
        body.push_back(space(12));
        body.push_back(heading(QString::fromLatin1(title)));
        body.push_back(gridTable({QStringLiteral("Customer"), QStringLiteral("Visits"), QStringLiteral("Spend")},
                                 topCustomerRows(rows, money), {1, 2}, 11));
    };
    top("Top by period spend", d.periodTop);
    top("Top by lifetime spend", d.ltvTop);
    return body;
}

QCoro::Task<ReportPdfDocument> ReportPdfBuilder::customers(reports::CustomerAnalytics data, PdfMoney money,
                                                           QString storeName, DateRange range) {
    return doc(customersBody(data, money), rangeLabel(range), storeName, QStringLiteral("Customers"),
               activityFile(QStringLiteral("customers"), range));
}

// utilizationPct is already a percentage and is not multiplied: 62.5 prints as 62.5%, so passing
// it through activityPct would show 6250.0%. Booked time has one decimal here, 90 minutes reading
// 1.5, where activityHours gives two.
PdfRows ReportPdfBuilder::resourceUtilizationTableRows(const std::vector<reports::ResourceUtilizationRow>& rows) {
    PdfRows out{{QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Capacity"), QStringLiteral("Booked (h)"),
                 QStringLiteral("Bookings"), QStringLiteral("Util %")}};
    for (const reports::ResourceUtilizationRow& r : rows)
        out.push_back({QString::fromStdString(r.name), QString::fromStdString(r.type), activityCount(r.capacity),
                       QString::number(double(r.bookedMinutes) / 60.0, 'f', 1), activityCount(r.bookingCount),
                       QString::number(r.utilizationPct, 'f', 1) + u'%'});
    return out;
}

QCoro::Task<ReportPdfDocument> ReportPdfBuilder::resourceUtilization(std::vector<reports::ResourceUtilizationRow> rows,
                                                                     QString storeName, DateRange range) {
    PdfBody body{gridOf(resourceUtilizationTableRows(rows), {2, 3, 4, 5}, 11)};
    return doc(std::move(body), rangeLabel(range), storeName, QStringLiteral("Resource Utilization"),
               activityFile(QStringLiteral("resource_utilization"), range));
}

// The count and total under the table come from the summary, not from the tickets listed, and
// print even when the list is empty. A ticket without a reason gets an empty cell, which keeps the
// amount in column 3. Times use the 12-hour clock, so 15:05 reads 03:05 PM.
PdfBody ReportPdfBuilder::voidsBody(const reports::VoidedTicketsSummary& s, const PdfMoney& money) {
    PdfRows rows;
    for (const reports::VoidedTicketRow& t : s.tickets)
        rows.push_back({QString::number(t.id), activityDate(t.voidedAt, QStringLiteral("MM/dd/yyyy hh:mm AP")),
                        t.reason ? QString::fromStdString(*t.reason) : QString(), money(t.amount)});
    return {gridTable({QStringLiteral("#"), QStringLiteral("When"), QStringLiteral("Reason"), QStringLiteral("Amount")},
                      std::move(rows), {3}, 11),
            space(8),
            boldLine(QStringLiteral("Count: ") + activityCount(s.count) + QStringLiteral("    Total: ") +
                     money(s.totalAmount))};
}

QCoro::Task<ReportPdfDocument> ReportPdfBuilder::voids(reports::VoidedTicketsSummary summary, PdfMoney money,
                                                       QString storeName, DateRange range) {
    return doc(voidsBody(summary, money), rangeLabel(range), storeName, QStringLiteral("Voided Tickets"),
               activityFile(QStringLiteral("voided_tickets"), range));
}

} // namespace glimmerpad::reporting
