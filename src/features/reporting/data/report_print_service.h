#pragma once

// Printing a report section two ways: on this device's receipt printer, as the receipt the
// primary lays out from the figures the screen already shows (sent back as they are, so the paper
// carries the same figures), or as a PDF document in the print preview.

#include "core/utils/date_range.h"
#include "features/reporting/data/report_pdf_builder.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::printing {
class ReceiptRepository;
class ReceiptService;
} // namespace glimmerpad::printing

namespace glimmerpad::reporting {

// The sections the primary prints as receipts.
enum class ReportPrintSection {
    revenue,
    payments,
    salesDetail,
    staffEarnings,
    discounts,
    voids,
    attendance,
    laborCost,
    appointments,
    resourceUtilization,
    customers,
    giftCards,
    loyalty,
    staffEarningsDetail,
};
// The name the primary knows the section by ("labor-cost", "voids", ...).
QString reportPrintSectionKey(ReportPrintSection section);

// Shows a finished document; completes when the preview closes (saved or cancelled).
using ReportPdfPreview = std::function<QCoro::Task<>(ReportPdfDocument)>;

class ReportPrintService {
public:
    ReportPrintService(std::shared_ptr<printing::ReceiptRepository> repository,
                       std::shared_ptr<printing::ReceiptService> receipts, ReportPdfPreview preview);

    // Whether a receipt printer is set up: the stand-in of a guided tour counts as one.
    bool isConfigured() const;
    // Raises ReceiptPrintException "not_configured" before any request when no printer is set up,
    // "empty_payload" for an empty answer, "transport: ..." when the printer fails; the primary's
    // refusals (network::ApiError) reach the caller as they are.
    QCoro::Task<> printThermal(nlohmann::ordered_json data, utils::date_range::DateRange range,
                               ReportPrintSection section) const;
    QCoro::Task<> printPdf(ReportPdfDocument document) const;

private:
    std::shared_ptr<printing::ReceiptRepository> repository_;
    std::shared_ptr<printing::ReceiptService> receipts_;
    ReportPdfPreview preview_;
};

} // namespace glimmerpad::reporting
