/*
 * Turns report figures into PDF bytes in two stages. The builder methods first format a summary
 * into rows of strings and wrap them in blocks; doc() then picks the typeface and hands the
 * blocks, copied or moved, to a thread-pool job. That job lays the blocks out from top to bottom
 * with one PdfPages over one QPdfWriter, and its bytes or its exception come back through a future
 * that doc() awaits. Formatting therefore runs on the caller's thread and drawing on the worker.
 * What outlasts a single document is the typeface, looked up once, and the flag behind the
 * one-time fallback notice.
 */
#include "features/reporting/data/report_pdf_builder.h"

#include "core/utils/money_format.h"
#include "features/reporting/data/report_csv.h"

#include <QBuffer>
#include <QColor>
#include <QCoro/QCoroFuture>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFuture>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>

namespace glimmerpad::reporting {

namespace {

using utils::date_range::DateRange;

// Lengths here are in points, because renderPdf sets the writer to 72 units per inch. An A4 page
// is 595 units wide, so the margins leave 595 - 2 * 28 = 539 for content.
constexpr double kPdfMargin = 28;
constexpr double kPdfPad = 5;
// Fills the refund cells of a payment method that has no refunds.
const QString kPdfDash = QString(QChar(0x2014));
const QString kPdfDot = QStringLiteral(" \u00B7 ");

QString pdfCount(std::int64_t n) {
    return QString::number(n);
}

// The minus is put in front whatever the amount, so m has to be a magnitude such as a discount or
// refund total; the amount itself is not negated.
QString pdfMinus(const PdfMoney& money, Money m) {
    return QStringLiteral("-") + money(m);
}

// Takes the sign from the amount and formats its absolute value, so the formatter does not add a
// second minus. Zero counts as positive and gets a plus.
QString pdfSigned(const PdfMoney& money, Money m) {
    return (m.isNegative() ? QStringLiteral("-") : QStringLiteral("+")) + money(m.isNegative() ? -m : m);
}

// Reuses the CSV export's naming so both exports of a section share a base name. Exactly four
// characters are cut, which relies on reportFilename ending in a three-letter extension with its
// dot.
QString pdfName(const QString& key, const DateRange& range) {
    QString name = reportFilename(key, range);
    name.chop(4); // ".csv"
    return name + QStringLiteral(".pdf");
}

// Draws one document: the header block on every page, then the body's blocks top down.
class PdfPages {
public:
    // The painter must already be active on the writer, since the first page's header is drawn
    // right here. width_ and bottom_ are set before header() because its lines wrap to width_.
    PdfPages(QPdfWriter& writer, QPainter& painter, QString family, QString store, QString title, QString range)
        : writer_(writer), p_(painter), family_(std::move(family)), store_(std::move(store)), title_(std::move(title)),
          range_(std::move(range)) {
        width_ = writer_.width() - 2 * kPdfMargin;
        bottom_ = writer_.height() - kPdfMargin;
        header();
    }

    // Headings and bold lines are drawn alike. A space only moves y_ and never breaks the page; if
    // it runs past the bottom, the next line or row starts a new page and the rest of the gap is
    // dropped.
    void block(const PdfBlock& b) {
        switch (b.kind) {
        case PdfBlock::Kind::space:
            y_ += b.points;
            break;
        case PdfBlock::Kind::heading:
        case PdfBlock::Kind::boldLine:
            line(b.text, font(12, true));
            break;
        case PdfBlock::Kind::keyValue:
        case PdfBlock::Kind::grid:
            table(b);
            break;
        }
    }

private:
    QFont font(double size, bool bold) const {
        QFont f(family_);
        f.setPointSizeF(size);
        f.setBold(bold);
        return f;
    }

    // Measures against the writer so the metrics match the device that is drawn on. The 1e6 height
    // leaves wrapped text unbounded, and empty text still counts as one line, so a row of blank
    // cells keeps a normal height.
    double textHeight(const QFont& f, double width, const QString& text) const {
        const QFontMetricsF fm(f, &writer_);
        if (text.isEmpty())
            return fm.height();
        return fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
    }

    // Runs once per page and resets y_, so nothing may be drawn on a new page before it. The rule
    // sits 8 points under the last line and the body starts 8 points under the rule. An empty
    // store name takes no line.
    void header() {
        y_ = kPdfMargin;
        p_.setPen(Qt::black);
        if (!store_.isEmpty())
            drawLine(store_, font(16, true), Qt::black);
        y_ += 2;
        drawLine(title_, font(13, false), Qt::black);
        drawLine(range_, font(10, false), QColor::fromRgbF(0.38, 0.38, 0.38));
        p_.setPen(QPen(Qt::black, 1));
        p_.drawLine(QPointF(kPdfMargin, y_ + 8), QPointF(kPdfMargin + width_, y_ + 8));
        y_ += 16;
        // Marks where the body starts. While y_ still equals this, the page holds no body content,
        // and the overflow checks use that to avoid leaving an empty page behind.
        pageTop_ = y_;
    }

    // Draws at y_ and moves y_ down by the measured height without checking for the page end.
    // header() relies on that: a check here could start a new page from inside the header and
    // recurse.
    void drawLine(const QString& text, const QFont& f, const QColor& colour) {
        const double h = textHeight(f, width_, text);
        p_.setFont(f);
        p_.setPen(colour);
        p_.drawText(QRectF(kPdfMargin, y_, width_, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
        y_ += h;
    }

    // Breaks the page first when the text does not fit. On a page with no body content yet it
    // draws anyway, because a fresh page would offer no more room.
    void line(const QString& text, const QFont& f) {
        if (y_ + textHeight(f, width_, text) > bottom_ && y_ > pageTop_)
            newPage();
        drawLine(text, f, Qt::black);
    }

    void newPage() {
        writer_.newPage();
        header();
    }

    // Shares width_ out by weight, so the columns add up to the full content width. With 539
    // points, a two-column key-value table splits 3:2 into 323.4 and 215.6; a six-column grid
    // weighs 1.6 + 5 = 6.6, giving a first column of about 130.7 and five of about 81.7. A single
    // column takes the whole width.
    std::vector<double> widths(const PdfBlock& b, int columns) const {
        std::vector<double> weights(static_cast<std::size_t>(columns), 1.0);
        if (b.kind == PdfBlock::Kind::keyValue && columns == 2)
            weights = {3.0, 2.0};
        else if (columns > 1)
            weights[0] = 1.6;
        double sum = 0;
        for (double w : weights)
            sum += w;
        for (double& w : weights)
            w = w / sum * width_;
        return weights;
    }

    // How one cell is set: its font, and the Qt alignment and wrap flags joined into one value for
    // drawText.
    struct Cell {
        QFont font;
        unsigned flags;
    };

    // Both rowHeight and drawRow take their fonts from here, so a row is measured in the font it
    // is drawn in. In a key-value table column 1 is the right-aligned one and rightColumns is not
    // consulted; bodySize likewise applies to grids only, key-value text being fixed at 11 points.
    Cell cellStyle(const PdfBlock& b, int column, bool isHeader) const {
        const bool grid = b.kind == PdfBlock::Kind::grid;
        const bool right = grid ? std::find(b.rightColumns.begin(), b.rightColumns.end(), column) != b.rightColumns.end()
                                : column == 1;
        if (isHeader)
            return {font(grid ? 12 : 11, true),
                    (right ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter | Qt::TextWordWrap};
        // Left-hand grid text hangs from the top of its cell, while right-aligned cells are
        // centred vertically, which shows when another cell of the row wraps.
        if (grid && !right)
            return {font(b.bodySize, false), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap};
        return {font(grid ? b.bodySize : 11, false),
                (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextWordWrap};
    }

    // The tallest cell sets the row height. Text is measured in the column width less the padding
    // on both sides, the same box drawRow draws into; changing one without the other would clip or
    // misplace wrapped text. A tallest text of 14 points gives 14 + 2 * 5 = 24. Cells the row
    // lacks count as empty.
    double rowHeight(const PdfBlock& b, const QStringList& row, const std::vector<double>& w, bool isHeader) const {
        double h = 0;
        for (int c = 0; c < static_cast<int>(w.size()); ++c) {
            const QString text = c < row.size() ? row[c] : QString();
            h = std::max(h, textHeight(cellStyle(b, c, isHeader).font, w[c] - 2 * kPdfPad, text));
        }
        return h + 2 * kPdfPad;
    }

    // Expects h from rowHeight for the same row and isHeader, and leaves the page-end check to
    // table(). Grid cells get a one-point outline; key-value rows have none.
    void drawRow(const PdfBlock& b, const QStringList& row, const std::vector<double>& w, bool isHeader, double h) {
        double x = kPdfMargin;
        for (int c = 0; c < static_cast<int>(w.size()); ++c) {
            const Cell style = cellStyle(b, c, isHeader);
            const QRectF cell(x, y_, w[c], h);
            if (b.kind == PdfBlock::Kind::grid) {
                p_.setPen(QPen(Qt::black, 1));
                p_.setBrush(Qt::NoBrush);
                p_.drawRect(cell);
            }
            // Set again for the text in each cell, since the grid branch above replaces the pen
            // with the border's.
            p_.setPen(Qt::black);
            p_.setFont(style.font);
            p_.drawText(cell.adjusted(kPdfPad, kPdfPad, -kPdfPad, -kPdfPad), static_cast<int>(style.flags), c < row.size() ? row[c] : QString());
            x += w[c];
        }
        y_ += h;
    }

    // The header or the longest row decides the number of columns, and shorter rows are filled
    // with empty cells. Rows are never split across pages.
    void table(const PdfBlock& b) {
        int columns = static_cast<int>(b.header.size());
        for (const QStringList& r : b.rows)
            columns = std::max(columns, static_cast<int>(r.size()));
        // With neither header nor cells there is nothing to lay out, so an empty table takes no
        // height.
        if (columns == 0)
            return;
        const std::vector<double> w = widths(b, columns);
        const bool hasHeader = !b.header.isEmpty();
        // Kept for the whole table, because the repeated header on later pages has the same text
        // and widths.
        const double headerHeight = hasHeader ? rowHeight(b, b.header, w, true) : 0;
        if (hasHeader) {
            // The first row is measured together with the header, so a header is not left alone at
            // the foot of a page while its rows begin on the next.
            const double first = b.rows.empty() ? 0 : rowHeight(b, b.rows.front(), w, false);
            if (y_ + headerHeight + first > bottom_ && y_ > pageTop_)
                newPage();
            drawRow(b, b.header, w, true, headerHeight);
        }
        for (const QStringList& r : b.rows) {
            const double h = rowHeight(b, r, w, false);
            // The height is compared once per row. After a break the row is drawn without a second
            // check, so a row taller than the page causes one break at most and cannot loop.
            if (y_ + h > bottom_ && y_ > pageTop_) {
                newPage();
                // Any table with a header repeats it here, key-value tables included; it must come
                // before the row because drawRow moves y_ down.
                if (hasHeader)
                    drawRow(b, b.header, w, true, headerHeight);
            }
            drawRow(b, r, w, false, h);
        }
    }

    // The writer and painter belong to renderPdf and must outlive this object.
    QPdfWriter& writer_;
    QPainter& p_;
    QString family_;
    QString store_;
    QString title_;
    QString range_;
    double width_ = 0;
    // The lowest y that body content may reach; the bottom margin lies below it.
    double bottom_ = 0;
    double pageTop_ = 0;
    // Top edge of whatever is drawn next. Each drawing step moves it down by its own height.
    double y_ = 0;
};

// Draws one whole document in memory. It uses only its arguments and locals, which lets several
// documents render on different pool threads at once. Failures leave as exceptions, which
// renderOnWorker passes on.
QByteArray renderPdf(const PdfBody& body, const QString& range, const QString& store, const QString& title,
                     const QString& family) {
    QByteArray bytes;
    // The buffer writes straight into bytes, so bytes is declared first and outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the painter and then the writer before bytes is returned, so the
        // output is complete by then.
        QPdfWriter writer(&buffer);
        // At 72 units per inch one drawing unit is one point, which the margins, paddings and row
        // heights rely on. Resolution and page layout are set before the painter begins, so the
        // first page already has them.
        writer.setResolution(72);
        // The writer's own margins are zero so that the origin is the paper's corner; otherwise
        // they would add to kPdfMargin.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Glimmerpad"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw std::runtime_error("the PDF writer did not start");
        // Constructing this draws the first header, so an empty body still yields one page with
        // store, title and range.
        PdfPages pages(writer, painter, family, store, title, range);
        for (const PdfBlock& b : body)
            pages.block(b);
        // Ended by hand rather than by the destructor, because only the return value tells whether
        // finishing the document worked.
        if (!painter.end())
            throw std::runtime_error("the PDF could not be finished");
    }
    return bytes;
}

// Takes its arguments by value and moves them into the job, so the worker holds no reference to
// the caller's data. QPromise can only be moved; the shared pointer keeps the lambda copyable and
// the promise alive until the job is done.
QFuture<QByteArray> renderOnWorker(PdfBody body, QString range, QString store, QString title, QString family) {
    auto promise = std::make_shared<QPromise<QByteArray>>();
    QFuture<QByteArray> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, body = std::move(body), range = std::move(range),
                                          store = std::move(store), title = std::move(title),
                                          family = std::move(family)] {
        // An exception must not escape into the thread pool, so it is stored in the promise and
        // raised again where the future's result is read.
        try {
            promise->addResult(renderPdf(body, range, store, title, family));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        // Reached after success and failure alike, so the waiting coroutine resumes in both cases.
        promise->finish();
    });
    return future;
}

ReportPdfDocument finishedPdfDocument(QString title, QString fileName, QByteArray bytes, bool fallback) {
    ReportPdfDocument d;
    d.title = std::move(title);
    d.fileName = std::move(fileName);
    d.bytes = std::move(bytes);
    d.fallbackFont = fallback;
    return d;
}

// One flag for the whole process, atomic so that of several callers at once only one can claim the
// notice.
std::atomic<bool> pdfFallbackNoticeTaken{false};

} // namespace

QString reportPdfMoney(Money amount) {
    return utils::formatCents(amount.cents());
}

// The font list is searched on the first call only, and the static keeps the answer, so a font
// installed while the program runs is not picked up until the next start. The match is on the
// exact family name.
ReportPdfFace reportPdfFace() {
    static const ReportPdfFace face = [] {
        const QString noto = QStringLiteral("Noto Sans CJK SC");
        if (QFontDatabase::families().contains(noto))
            return ReportPdfFace{noto, false};
        return ReportPdfFace{QStringLiteral("Helvetica"), true};
    }();
    return face;
}

// The order of the two tests matters: the flag is touched only when the fallback is in use.
// exchange() returns the previous value, so the first caller gets true and later ones false.
bool takeReportPdfFallbackNotice() {
    return reportPdfFace().fallback && !pdfFallbackNoticeTaken.exchange(true);
}

// The parameters are taken by value because the coroutine's frame must keep them across the wait;
// title and fileName are used again after it. Waiting suspends rather than blocks, and a rendering
// failure is rethrown at the co_await.
QCoro::Task<ReportPdfDocument> ReportPdfBuilder::doc(PdfBody body, QString rangeLabel, QString storeName,
                                                     QString title, QString fileName) {
    // Read once, so the family drawn with and the fallback flag reported belong together.
    const ReportPdfFace face = reportPdfFace();
    QFuture<QByteArray> rendering = renderOnWorker(std::move(body), rangeLabel, storeName, title, face.family);
    const QByteArray bytes = co_await rendering;
    co_return finishedPdfDocument(title, fileName, bytes, face.fallback);
}

// Only the dates are compared, so a range from 09:00 to 17:00 of one day prints a single date.
QString ReportPdfBuilder::rangeLabel(const DateRange& range) {
    const QString format = QStringLiteral("MM/dd/yyyy");
    const QDate from = range.from().date();
    const QDate to = range.to().date();
    if (from == to)
        return from.toString(format);
    return from.toString(format) + QStringLiteral(" - ") + to.toString(format);
}

// Left without a header, the table draws its rows only and repeats nothing after a page break.
PdfBlock ReportPdfBuilder::kvTable(PdfRows rows, QStringList header) {
    PdfBlock b;
    b.kind = PdfBlock::Kind::keyValue;
    b.rows = std::move(rows);
    b.header = std::move(header);
    return b;
}

// Column numbers in rightColumns count from 0 and also right-align the header cell; the other
// header cells are centred.
PdfBlock ReportPdfBuilder::gridTable(QStringList header, PdfRows rows, std::vector<int> rightColumns, double bodySize) {
    PdfBlock b;
    b.kind = PdfBlock::Kind::grid;
    b.header = std::move(header);
    b.rows = std::move(rows);
    b.rightColumns = std::move(rightColumns);
    b.bodySize = bodySize;
    return b;
}

PdfBlock ReportPdfBuilder::heading(const QString& text) {
    PdfBlock b;
    b.kind = PdfBlock::Kind::heading;
    b.text = text;
    return b;
}

PdfBlock ReportPdfBuilder::space(double points) {
    PdfBlock b;
    b.kind = PdfBlock::Kind::space;
    b.points = points;
    return b;
}

PdfBlock ReportPdfBuilder::boldLine(const QString& text) {
    PdfBlock b = heading(text);
    b.kind = PdfBlock::Kind::boldLine;
    return b;
}

// Shared by the revenue and close-out tables. Each row appears on its own condition, so the result
// can be empty. Three sold for 150 dollars reads "3 · $150.00" with the report's money form. The
// redemption value depends on its amount, not on the redeemed count.
PdfRows ReportPdfBuilder::voucherRows(const reports::RevenueSummary& s, const PdfMoney& money) {
    PdfRows rows;
    if (s.vouchersSoldCount != 0)
        rows.push_back({QStringLiteral("Gift Certificates sold"), pdfCount(s.vouchersSoldCount) + kPdfDot + money(s.vouchersSoldAmount)});
    if (s.vouchersRedeemedCount != 0)
        rows.push_back({QStringLiteral("Gift Certificates redeemed"), pdfCount(s.vouchersRedeemedCount)});
    if (!s.voucherRedeemedRevenue.isZero())
        rows.push_back({QStringLiteral("Gift Certificate redemptions (non-cash)"), money(s.voucherRedeemedRevenue)});
    return rows;
}

// Prints the summary's totals as given and computes none of them. The first nine rows appear even
// when zero, while vouchers, refunds, exchanges and forfeited deposits appear only when there is
// something to show. Discounts and refunds are given as magnitudes and get their minus here.
PdfRows ReportPdfBuilder::revenueTableRows(const reports::RevenueSummary& s, const PdfMoney& money) {
    PdfRows rows{{QStringLiteral("Gross sales"), money(s.grossSales)},
                 {QStringLiteral("Discounts"), pdfMinus(money, s.discounts)},
                 {QStringLiteral("Net sales"), money(s.netSales)},
                 {QStringLiteral("Tax"), money(s.tax)},
                 {QStringLiteral("Surcharge"), money(s.surcharge)},
                 {QStringLiteral("Cash Discount"), pdfMinus(money, s.cashDiscount)},
                 {QStringLiteral("Tips"), money(s.tips)},
                 {QStringLiteral("Gift card sales"), money(s.giftCardSales)},
                 {QStringLiteral("Package sales"), money(s.packageSales)}};
    // The loop keeps the temporary list alive, so its rows can be moved out instead of copied.
    for (QStringList& r : voucherRows(s, money))
        rows.push_back(std::move(r));
    rows.push_back({QStringLiteral("Total collected"), money(s.totalCollected)});
    if (!s.refundsInPeriod.isZero())
        rows.push_back({QStringLiteral("Refunds"), pdfMinus(money, s.refundsInPeriod)});
    if (!s.exchangeNetInPeriod.isZero())
        rows.push_back({QStringLiteral("Exchange (net)"), pdfSigned(money, s.exchangeNetInPeriod)});
    rows.push_back({QStringLiteral("Net revenue"), money(s.netRevenue)});
    rows.push_back({QStringLiteral("Tickets"), pdfCount(s.ticketCount)});
    if (!s.forfeitedDepositIncome.isZero())
        rows.push_back({QStringLiteral("Forfeited deposit income"), money(s.forfeitedDepositIncome)});
    return rows;
}

// Not a coroutine itself: the rows are formatted during the call, and the task returned is the one
// from doc(). The other report methods here work the same way.
QCoro::Task<ReportPdfDocument> ReportPdfBuilder::revenue(reports::RevenueSummary summary, PdfMoney money,
                                                         QString storeName, DateRange range) {
    PdfBody body{kvTable(revenueTableRows(summary, money), {QStringLiteral("Metric"), QStringLiteral("Amount")})};
    return doc(std::move(body), rangeLabel(range), storeName, QStringLiteral("Revenue Report"), pdfName("revenue", range));
}

PdfRows ReportPdfBuilder::paymentsTableRows(const std::vector<reports::PaymentMethodRow>& rows, const PdfMoney& money,
                                            const PdfMethodLabel& label) {
    PdfRows out{{QStringLiteral("Method"), QStringLiteral("Sales"), QStringLiteral("Count"), QStringLiteral("Refunds"),
                 QStringLiteral("Refunds Count"), QStringLiteral("Net")}};
    for (const reports::PaymentMethodRow& r : rows) {
        // The refund count, not the amount, decides between figures and dashes, and it does so for
        // both refund columns.
        const bool refunds = r.refundsCount >= 1;
        out.push_back({label(QString::fromStdString(r.method)), money(r.amount), pdfCount(r.count),
                       refunds ? pdfMinus(money, r.refundsAmount) : kPdfDash, refunds ? pdfCount(r.refundsCount) : kPdfDash,
                       money(r.netAmount)});
    }
    return out;
}

// The table rows come with their header as row 0, while gridTable wants it apart, so it is split
// off here. paymentsTableRows puts the header in even for an empty list, so front() is valid.
QCoro::Task<ReportPdfDocument> ReportPdfBuilder::payments(std::vector<reports::PaymentMethodRow> rows, PdfMoney money,
                                                          QString storeName, DateRange range, PdfMethodLabel label) {
    PdfRows all = paymentsTableRows(rows, money, label);
    // Has to be a copy, since the erase below would invalidate a reference to the first row.
    const QStringList header = all.front();
    all.erase(all.begin());
    PdfBody body{gridTable(header, std::move(all), {1, 2, 3, 4, 5})};
    return doc(std::move(body), rangeLabel(range), storeName, QStringLiteral("Payments Report"),
               pdfName("payments", range));
}

// Differs from the revenue table in more than its labels: the total sales figure is passed in by
// closeoutBody, and non-cash package redemptions get a row when not zero.
PdfRows ReportPdfBuilder::closeoutRevenueTableRows(const reports::RevenueSummary& s, const PdfMoney& money,
                                                   Money totalSales) {
    PdfRows rows{{QStringLiteral("Gross Sales"), money(s.grossSales)},
                 {QStringLiteral("Discounts"), pdfMinus(money, s.discounts)},
                 {QStringLiteral("Net Sales"), money(s.netSales)},
                 {QStringLiteral("Tax"), money(s.tax)},
                 {QStringLiteral("Surcharge"), money(s.surcharge)},
                 {QStringLiteral("Cash Discount"), pdfMinus(money, s.cashDiscount)},
                 {QStringLiteral("Tips"), money(s.tips)},
                 {QStringLiteral("Total Sales"), money(totalSales)},
                 {QStringLiteral("Gift Card Sales"), money(s.giftCardSales)},
                 {QStringLiteral("Package sales"), money(s.packageSales)}};
    if (!s.packageRedeemedRevenue.isZero())
        rows.push_back({QStringLiteral("Package redemptions (non-cash)"), money(s.packageRedeemedRevenue)});
    for (QStringList& r : voucherRows(s, money))
        rows.push_back(std::move(r));
    rows.push_back({QStringLiteral("Total Collected"), money(s.totalCollected)});
    if (!s.refundsInPeriod.isZero())
        rows.push_back({QStringLiteral("Refunds (period)"), pdfMinus(money, s.refundsInPeriod)});
    if (!s.exchangeNetInPeriod.isZero())
        rows.push_back({QStringLiteral("Exchange Net (period)"), pdfSigned(money, s.exchangeNetInPeriod)});
    // Net revenue is listed only next to a refund or exchange row; revenueTableRows prints it
    // unconditionally.
    if (!s.refundsInPeriod.isZero() || !s.exchangeNetInPeriod.isZero())
        rows.push_back({QStringLiteral("Net Revenue"), money(s.netRevenue)});
    return rows;
}

// Returns no rows when both counts are zero, and closeoutBody then leaves out the table together
// with the gap before it.
PdfRows ReportPdfBuilder::closeoutMemoRows(const reports::UnbookedCardTotals& u, const PdfMoney& money) {
    PdfRows rows;
    if (u.unbookedCardSalesCount != 0)
        rows.push_back({QStringLiteral("Card charged, not booked"),
                        pdfCount(u.unbookedCardSalesCount) + kPdfDot + money(Money::fromCents(u.unbookedCardSalesCents))});
    if (u.unbookedCardOtherCount != 0)
        rows.push_back({QStringLiteral("Other card operations to check"), pdfCount(u.unbookedCardOtherCount)});
    return rows;
}

PdfBody ReportPdfBuilder::closeoutBody(const QString&, const PdfMethodLabel& label, const PdfMoney& money,
                                       const std::vector<reports::PaymentMethodRow>& payments,
                                       const reports::RevenueSummary& r,
                                       const std::vector<reports::StaffEarningsRow>& staff,
                                       const reports::UnbookedCardTotals& unbooked) {
    // Starts from net sales, not gross. Net 100, tax 8, surcharge 2, cash discount 3 and tips 15
    // give 100 + 8 + 2 - 3 + 15 = 122.
    const Money totalSales = r.netSales + r.tax + r.surcharge - r.cashDiscount + r.tips;
    PdfBody body{heading(QStringLiteral("Revenue")), kvTable(closeoutRevenueTableRows(r, money, totalSales)),
                 space(12), heading(QStringLiteral("Payments"))};
    PdfRows paymentRows;
    for (const reports::PaymentMethodRow& p : payments)
        paymentRows.push_back({label(QString::fromStdString(p.method)), money(p.netAmount)});
    body.push_back(kvTable(std::move(paymentRows)));
    PdfRows memo = closeoutMemoRows(unbooked, money);
    if (!memo.empty()) {
        body.push_back(space(6));
        body.push_back(kvTable(std::move(memo)));
    }
    body.push_back(space(12));
    body.push_back(heading(QStringLiteral("Staff Earnings")));
    PdfRows staffRows;
    // Sales and commission each add up the service, product and package parts of the row, but the
    // total is taken from the row as it stands and not summed from the printed columns.
    for (const reports::StaffEarningsRow& s : staff) {
        const Money sales = s.revenue + s.productRevenue + s.packageRevenue;
        const Money commission = s.commission + s.productCommission + s.packageCommission;
        staffRows.push_back({QString::fromStdString(s.staffName), money(sales), money(commission), money(s.tips),
                             money(s.total)});
    }
    body.push_back(gridTable({QStringLiteral("Staff"), QStringLiteral("Sales"), QStringLiteral("Commission"),
                              QStringLiteral("Tips"), QStringLiteral("Total")},
                             std::move(staffRows), {1, 2, 3, 4}));
    return body;
}

// The date is checked during the call itself, so a bad one throws to the caller directly and not
// when the task is awaited. Past that check the string is a real date and goes into the file name
// unchanged.
QCoro::Task<ReportPdfDocument> ReportPdfBuilder::closeout(QString businessDate, PdfMethodLabel label, PdfMoney money,
                                                          std::vector<reports::PaymentMethodRow> payments,
                                                          reports::RevenueSummary revenue,
                                                          std::vector<reports::StaffEarningsRow> staff,
                                                          QString storeName, reports::UnbookedCardTotals unbooked) {
    const QDate day = QDate::fromString(businessDate, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        throw std::invalid_argument("the close-out's business date is not a yyyy-MM-dd date: " +
                                    businessDate.toStdString());
    // The same moment serves as both ends of the range, which makes rangeLabel print one date.
    const QDateTime midnight(day, QTime(0, 0));
    PdfBody body = closeoutBody(businessDate, label, money, payments, revenue, staff, unbooked);
    return doc(std::move(body), rangeLabel(DateRange(midnight, midnight)), storeName, QStringLiteral("Close-out Report"),
               QStringLiteral("closeout_") + businessDate + QStringLiteral(".pdf"));
}

// The total is the summary's own figure, not the sum of the two rows above it.
PdfRows ReportPdfBuilder::discountsTableRows(const reports::DiscountSummary& s, const PdfMoney& money) {
    return {{QStringLiteral("Manual"), pdfMinus(money, s.manualDiscount)},
            {QStringLiteral("Cash Discount"), pdfMinus(money, s.cashDiscount)},
            {QStringLiteral("Total discount"), pdfMinus(money, s.totalDiscount)},
            {QStringLiteral("Tickets w/ discount"), pdfCount(s.ticketsWithDiscount)}};
}

QCoro::Task<ReportPdfDocument> ReportPdfBuilder::discounts(reports::DiscountSummary summary, PdfMoney money,
                                                           QString storeName, DateRange range) {
    PdfBody body{kvTable(discountsTableRows(summary, money), {QStringLiteral("Metric"), QStringLiteral("Amount")})};
    return doc(std::move(body), rangeLabel(range), storeName, QStringLiteral("Discounts Report"),
               pdfName("discounts", range));
}

// All or nothing: a missing e-gift part or five zero amounts give no rows, while a single non-zero
// amount brings all five, zeros included. The optional is tested before it is dereferenced.
PdfRows ReportPdfBuilder::egiftTableRows(const reports::GiftCardSummary& s, const PdfMoney& money) {
    if (!s.egift)
        return {};
    const reports::EgiftReportSummary& e = *s.egift;
    if (e.redeemedCents == 0 && e.returnedCents == 0 && e.pendingCents == 0 && e.failedCents == 0 &&
        e.paidOutCashCents == 0)
        return {};
    return {{QStringLiteral("Redeemed"), money(Money::fromCents(e.redeemedCents))},
            {QStringLiteral("Returned to card"), money(Money::fromCents(e.returnedCents))},
            {QStringLiteral("Return in progress"), money(Money::fromCents(e.pendingCents))},
            {QStringLiteral("Return failed"), money(Money::fromCents(e.failedCents))},
            {QStringLiteral("Paid back in cash"), money(Money::fromCents(e.paidOutCashCents))}};
}

// The main table is there in any case; the top cards and e-gift sections each add their gap,
// heading and table together, so no heading stands without a table. Adjustments and each card's
// period change can go either way and so carry an explicit sign.
PdfBody ReportPdfBuilder::giftCardsBody(const reports::GiftCardSummary& s, const PdfMoney& money) {
    PdfBody body{kvTable({{QStringLiteral("Issued"), money(s.issuedAmount)},
                          {QStringLiteral("Redeemed"), money(s.redeemedAmount)},
                          {QStringLiteral("Adjust"), pdfSigned(money, s.adjustAmount)},
                          {QStringLiteral("Transactions"), pdfCount(s.txnCount)},
                          {QStringLiteral("Outstanding"), money(s.outstandingBalance)},
                          {QStringLiteral("Active cards"), pdfCount(s.activeCardCount)}},
                         {QStringLiteral("Metric"), QStringLiteral("Amount")})};
    if (!s.topCards.empty()) {
        PdfRows top;
        for (const reports::GiftCardTopRow& c : s.topCards)
            top.push_back({QString::fromStdString(c.code), money(c.currentBalance), pdfCount(c.periodTxnCount),
                           pdfSigned(money, c.periodNetChange)});
        body.push_back(space(12));
        body.push_back(heading(QStringLiteral("Top cards")));
        body.push_back(gridTable({QStringLiteral("Code"), QStringLiteral("Balance"), QStringLiteral("Period txns"),
                                  QStringLiteral("Period net")},
                                 std::move(top), {1, 2, 3}));
    }
    PdfRows egift = egiftTableRows(s, money);
    if (!egift.empty()) {
        body.push_back(space(12));
        body.push_back(heading(QStringLiteral("E-Gift")));
        body.push_back(kvTable(std::move(egift)));
    }
    return body;
}

QCoro::Task<ReportPdfDocument> ReportPdfBuilder::giftCards(reports::GiftCardSummary summary, PdfMoney money,
                                                           QString storeName, DateRange range) {
    return doc(giftCardsBody(summary, money), rangeLabel(range), storeName, QStringLiteral("Gift Cards"),
               pdfName("gift-cards", range));
}

// Points and members are plain counts; only the redeemed value goes through the money formatter,
// which is why the second column is headed Value and not Amount.
QCoro::Task<ReportPdfDocument> ReportPdfBuilder::loyalty(reports::LoyaltySummary s, PdfMoney money, QString storeName,
                                                         DateRange range) {
    PdfBody body{kvTable({{QStringLiteral("Points earned"), pdfCount(s.earnedPoints)},
                          {QStringLiteral("Points redeemed"), pdfCount(s.redeemedPoints)},
                          {QStringLiteral("Redeemed value"), money(s.redeemedValue)},
                          {QStringLiteral("Active members"), pdfCount(s.activeMembers)}},
                         {QStringLiteral("Metric"), QStringLiteral("Value")})};
    return doc(std::move(body), rangeLabel(range), storeName, QStringLiteral("Loyalty"), pdfName("loyalty", range));
}

} // namespace glimmerpad::reporting
