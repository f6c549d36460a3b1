#pragma once

// The report sections as PDF documents: A4 portrait pages with 28-point margins, the store name,
// the title and the range repeated at the top of every page, and the section's figures as
// key-value or grid tables that break between rows (a grid repeats its header row on the next
// page). Labels are English whatever the screen's language; names from the store show as they are,
// Chinese included, in the installed Noto Sans CJK SC. The pages are drawn on a worker thread; the
// caller's thread only waits.

#include "core/models/report_types.h"
#include "core/utils/date_range.h"
#include "core/utils/money.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace glimmerpad::reporting {

// A finished document: its bytes, its title and the name it is saved under.
struct ReportPdfDocument {
    QString title;
    QString fileName;
    QByteArray bytes;
    // The document was drawn in the fallback face (Chinese text shows as boxes).
    bool fallbackFont = false;
};

using PdfMoney = std::function<QString(Money)>;
using PdfRows = std::vector<QStringList>;
// A payment method's code as the active language labels it.
using PdfMethodLabel = std::function<QString(const QString& method)>;

// One element of a document's body, laid out from the top of the page down.
struct PdfBlock {
    enum class Kind { heading, space, keyValue, grid, boldLine };
    Kind kind = Kind::space;
    QString text;      // heading, bold line
    double points = 0; // space
    QStringList header;
    PdfRows rows;
    std::vector<int> rightColumns; // grid: the columns (0-based) set to the right
    double bodySize = 11;
};
using PdfBody = std::vector<PdfBlock>;

// The money form of the report print-outs: $1,234.50, -$1,234.50.
QString reportPdfMoney(Money amount);

// The typeface the documents use: the installed Noto Sans CJK SC, else Helvetica.
struct ReportPdfFace {
    QString family;
    bool fallback = false;
};
ReportPdfFace reportPdfFace();
// True once per run, for the first document drawn in the fallback face: its caller files the event.
bool takeReportPdfFallbackNotice();

class ReportPdfBuilder {
public:
    ReportPdfBuilder() = delete;

    // A document of the frame above around the body, saved as `fileName`.
    static QCoro::Task<ReportPdfDocument> doc(PdfBody body, QString rangeLabel, QString storeName, QString title,
                                              QString fileName = {});
    // "MM/dd/yyyy" for one day, else "MM/dd/yyyy - MM/dd/yyyy".
    static QString rangeLabel(const utils::date_range::DateRange& range);

    static PdfBlock kvTable(PdfRows rows, QStringList header = {});
    static PdfBlock gridTable(QStringList header, PdfRows rows, std::vector<int> rightColumns, double bodySize = 11);
    static PdfBlock heading(const QString& text);
    static PdfBlock space(double points);
    static PdfBlock boldLine(const QString& text);

    static QCoro::Task<ReportPdfDocument> revenue(reports::RevenueSummary summary, PdfMoney money, QString storeName,
                                                  utils::date_range::DateRange range);
    static PdfRows revenueTableRows(const reports::RevenueSummary& s, const PdfMoney& money);
    static PdfRows voucherRows(const reports::RevenueSummary& s, const PdfMoney& money);

    static QCoro::Task<ReportPdfDocument> payments(std::vector<reports::PaymentMethodRow> rows, PdfMoney money,
                                                   QString storeName, utils::date_range::DateRange range,
                                                   PdfMethodLabel label);
    // The header row, then one row per method.
    static PdfRows paymentsTableRows(const std::vector<reports::PaymentMethodRow>& rows, const PdfMoney& money,
                                     const PdfMethodLabel& label);

    // The close-out (Z report) of one business day ("yyyy-MM-dd"); a date that is not one raises
    // std::invalid_argument.
    static QCoro::Task<ReportPdfDocument> closeout(QString businessDate, PdfMethodLabel label, PdfMoney money,
                                                   std::vector<reports::PaymentMethodRow> payments,
                                                   reports::RevenueSummary revenue,
                                                   std::vector<reports::StaffEarningsRow> staff, QString storeName,
                                                   reports::UnbookedCardTotals unbooked);
    static PdfRows closeoutRevenueTableRows(const reports::RevenueSummary& s, const PdfMoney& money, Money totalSales);
    static PdfRows closeoutMemoRows(const reports::UnbookedCardTotals& u, const PdfMoney& money);
    static PdfBody closeoutBody(const QString& businessDate, const PdfMethodLabel& label, const PdfMoney& money,
                                const std::vector<reports::PaymentMethodRow>& payments,
                                const reports::RevenueSummary& revenue,
                                const std::vector<reports::StaffEarningsRow>& staff,
                                const reports::UnbookedCardTotals& unbooked);

    static QCoro::Task<ReportPdfDocument> discounts(reports::DiscountSummary summary, PdfMoney money, QString storeName,
                                                    utils::date_range::DateRange range);
    static PdfRows discountsTableRows(const reports::DiscountSummary& s, const PdfMoney& money);

    static QCoro::Task<ReportPdfDocument> giftCards(reports::GiftCardSummary summary, PdfMoney money,
                                                    QString storeName, utils::date_range::DateRange range);
    static PdfBody giftCardsBody(const reports::GiftCardSummary& s, const PdfMoney& money);
    // The five e-gift rows, or none when the summary has no e-gift figures to show.
    static PdfRows egiftTableRows(const reports::GiftCardSummary& s, const PdfMoney& money);

    static QCoro::Task<ReportPdfDocument> loyalty(reports::LoyaltySummary summary, PdfMoney money, QString storeName,
                                                  utils::date_range::DateRange range);

    // The staff, sales and activity documents: every list prints in the order given.
    static QCoro::Task<ReportPdfDocument> staffEarnings(std::vector<reports::StaffEarningsRow> rows, PdfMoney money,
                                                        QString storeName, utils::date_range::DateRange range);
    static QCoro::Task<ReportPdfDocument> staffEarningsDetail(reports::StaffEarningsDetail detail, PdfMoney money,
                                                              QString storeName, utils::date_range::DateRange range);
    // The header row, then each ticket's lines, refund lines and subtotal, then the total row.
    static PdfRows staffEarningsDetailTableRows(const reports::StaffEarningsDetail& detail, const PdfMoney& money);
    static QCoro::Task<ReportPdfDocument> laborCost(std::vector<reports::LaborCostRow> rows, PdfMoney money,
                                                    QString storeName, utils::date_range::DateRange range);
    static PdfRows laborCostTableRows(const std::vector<reports::LaborCostRow>& rows, const PdfMoney& money);
    static QCoro::Task<ReportPdfDocument> attendance(std::vector<reports::AttendanceRow> rows, QString storeName,
                                                     utils::date_range::DateRange range);
    static QCoro::Task<ReportPdfDocument> salesDetail(reports::SalesDetail detail, PdfMoney money, QString storeName,
                                                      utils::date_range::DateRange range);
    static PdfBody salesDetailBody(const reports::SalesDetail& detail, const PdfMoney& money);
    // The header row, then one row per category.
    static PdfRows salesDetailCategoriesTableRows(const std::vector<reports::CategorySalesRow>& rows,
                                                  const PdfMoney& money);
    static QCoro::Task<ReportPdfDocument> appointments(reports::AppointmentStats stats, QString storeName,
                                                       utils::date_range::DateRange range);
    static PdfRows appointmentsTableRows(const reports::AppointmentStats& stats);
    static QCoro::Task<ReportPdfDocument> customers(reports::CustomerAnalytics data, PdfMoney money, QString storeName,
                                                    utils::date_range::DateRange range);
    static PdfBody customersBody(const reports::CustomerAnalytics& data, const PdfMoney& money);
    static QCoro::Task<ReportPdfDocument> resourceUtilization(std::vector<reports::ResourceUtilizationRow> rows,
                                                              QString storeName, utils::date_range::DateRange range);
    static PdfRows resourceUtilizationTableRows(const std::vector<reports::ResourceUtilizationRow>& rows);
    static QCoro::Task<ReportPdfDocument> voids(reports::VoidedTicketsSummary summary, PdfMoney money,
                                                QString storeName, utils::date_range::DateRange range);
    static PdfBody voidsBody(const reports::VoidedTicketsSummary& summary, const PdfMoney& money);
};

} // namespace glimmerpad::reporting
