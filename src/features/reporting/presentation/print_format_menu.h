#pragma once

// How to print a report section: a bottom sheet with "Print receipt" (this device's receipt printer)
// and "Print / Save PDF" (the print preview). It runs the action the section gives for the row
// tapped and tells staff how it went; it never fails to its caller.

#include "features/reporting/data/report_pdf_builder.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace glimmerpad::reporting {

using ReportPrintAction = std::function<QCoro::Task<>()>;

// The row tapped: 0 receipt, 1 PDF; none when the sheet was dismissed.
QCoro::Task<std::optional<int>> askReportPrintFormat(KitDialogs* dialogs);

// `mounted` tells whether the calling screen still shows: a choice made after it went is ignored,
// and no event is filed for a failure that ends after it went (the message still shows).
QCoro::Task<> showReportPrintMenu(ScreenServices screen, std::function<bool()> mounted, ReportPrintAction pdf,
                                  ReportPrintAction receipt);

// Files the one event of a run whose documents fall back to the built-in face.
void noteReportPdfFace(const ScreenServices& screen, const ReportPdfDocument& document);

} // namespace glimmerpad::reporting
