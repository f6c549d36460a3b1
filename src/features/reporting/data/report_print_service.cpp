/*
 * Sends a report section to a receipt printer or to a PDF preview. The thermal path checks that a
 * printer is set up, fetches ready-made receipt bytes from the repository and passes them on to
 * the receipt service; no layout happens here. The PDF path hands a finished document to the
 * preview callback given at construction.
 */
#include "features/reporting/data/report_print_service.h"

#include "core/printing/receipt_repository.h"
#include "core/printing/receipt_service.h"

#include <stdexcept>

namespace glimmerpad::reporting {

// With no default case, compilers that check enum switches can warn when a new section has no key.
QString reportPrintSectionKey(ReportPrintSection section) {
    switch (section) {
    case ReportPrintSection::revenue:
        return QStringLiteral("revenue");
    case ReportPrintSection::payments:
        return QStringLiteral("payments");
    case ReportPrintSection::salesDetail:
        return QStringLiteral("sales-detail");
    case ReportPrintSection::staffEarnings:
        return QStringLiteral("staff-earnings");
    case ReportPrintSection::discounts:
        return QStringLiteral("discounts");
    case ReportPrintSection::voids:
        return QStringLiteral("voids");
    case ReportPrintSection::attendance:
        return QStringLiteral("attendance");
    case ReportPrintSection::laborCost:
        return QStringLiteral("labor-cost");
    case ReportPrintSection::appointments:
        return QStringLiteral("appointments");
    case ReportPrintSection::resourceUtilization:
        return QStringLiteral("resource-utilization");
    case ReportPrintSection::customers:
        return QStringLiteral("customers");
    case ReportPrintSection::giftCards:
        return QStringLiteral("gift-cards");
    case ReportPrintSection::loyalty:
        return QStringLiteral("loyalty");
    case ReportPrintSection::staffEarningsDetail:
        return QStringLiteral("staff-earnings-detail");
    }
    // Reached only by a value outside the listed enumerators, which yields a null string.
    return {};
}

ReportPrintService::ReportPrintService(std::shared_ptr<printing::ReceiptRepository> repository,
                                       std::shared_ptr<printing::ReceiptService> receipts, ReportPdfPreview preview)
    : repository_(std::move(repository)), receipts_(std::move(receipts)), preview_(std::move(preview)) {}

bool ReportPrintService::isConfigured() const {
    if (!receipts_)
        return false;
    // The no-op service is accepted by its type, before its configured transport is looked at.
    if (dynamic_cast<const printing::NoOpReceiptService*>(receipts_.get()))
        return true;
    return receipts_->config().transport != printing::PrinterTransport::none;
}

QCoro::Task<> ReportPrintService::printThermal(nlohmann::ordered_json data, utils::date_range::DateRange range,
                                               ReportPrintSection section) const {
    // This is a coroutine, so the exception reaches the caller when the task is awaited.
    if (!isConfigured())
        throw printing::ReceiptPrintException(QStringLiteral("not_configured"));
    const QString format = QStringLiteral("yyyy-MM-dd");
    const QString from = range.from().date().toString(format);
    const QString to = range.to().date().toString(format);
    const QString key = reportPrintSectionKey(section);
    // The bytes must arrive in full before anything is sent, so a failed fetch leaves the printer
    // untouched. The service must outlive this wait, because receipts_ is read after it.
    const QByteArray bytes = co_await repository_->fetchReportReceiptBytes(std::move(data), from, to, key);
    co_await receipts_->sendBytes(bytes);
}

QCoro::Task<> ReportPrintService::printPdf(ReportPdfDocument document) const {
    // Calling an empty std::function would raise std::bad_function_call; this check gives a
    // clearer message.
    if (!preview_)
        throw std::logic_error("the report print service has no preview");
    co_await preview_(std::move(document));
}

} // namespace glimmerpad::reporting
