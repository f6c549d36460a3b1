/*
 * Gives report sections their shared handling of range, CSV saving and printing. setRange stores
 * the range that later exports and prints use. saveCsv runs at once and reports by toast, while
 * openPrintMenu starts a detached coroutine that can outlast the section. That coroutine therefore
 * works on copies and learns through the shared alive_ flag whether the section still exists.
 */
#include "features/reporting/presentation/report_section_model.h"
#include "features/reporting/presentation/report_export_words.h"

#include "core/utils/detach.h"
#include "features/reporting/data/report_csv.h"
#include "features/reporting/data/report_export.h"
#include "features/reporting/presentation/print_format_menu.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"

namespace glimmerpad::reporting {

namespace {

// The parameters are taken by value so that they live in the coroutine's frame while it is
// suspended.
QCoro::Task<> printSectionPdf(ReportPrintService service, ScreenServices screen, PdfBuild build) {
    QCoro::Task<ReportPdfDocument> building = build();
    ReportPdfDocument document = co_await std::move(building);
    // Has to come before the print call, which moves the document away.
    noteReportPdfFace(screen, document);
    co_await service.printPdf(std::move(document));
}

QCoro::Task<> printSectionReceipt(ReportPrintService service, nlohmann::ordered_json data,
                                  utils::date_range::DateRange range, ReportPrintSection section) {
    co_await service.printThermal(std::move(data), range, section);
}

} // namespace

ReportSectionModel::ReportSectionModel(ReportSectionContext context, QObject* parent)
    : QObject(parent), ctx_(std::move(context)) {}

// Menus still open hold their own pointer to this flag, so they can read it after the section is
// gone.
ReportSectionModel::~ReportSectionModel() { *alive_ = false; }

void ReportSectionModel::setRange(const ReportRange& range) {
    // Stored first, so that watch() and the listeners of changed() find the new range. Without a
    // store only the signal is sent.
    range_ = range;
    if (ctx_.store)
        watch();
    emit changed();
}

std::exception_ptr ReportSectionModel::saveCsv(const QString& base, const QString& text, const QString& failureText) {
    const QString name = reportFilename(base, range_.dateRange());
    const QString folder = ctx_.exportFolder ? ctx_.exportFolder() : defaultReportExportFolder();
    try {
        const QString path = saveReportCsv(folder, name, text);
        if (ctx_.screen.toast)
            ctx_.screen.toast->success(reportSavedText(path));
        // Null means saved; otherwise the caller gets the exception itself, already passed to
        // reportFailure and shown in a toast where those are set.
        return nullptr;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (ctx_.reportFailure)
            ctx_.reportFailure("export-csv", failure);
        // A caller's own failureText replaces the built message, and with it the reason and
        // folder.
        if (ctx_.screen.toast)
            ctx_.screen.toast->error(failureText.isEmpty() ? reportSaveFailedText(name, failure) : failureText, true);
        return failure;
    }
}

void ReportSectionModel::openPrintMenu(PdfBuild pdf, nlohmann::ordered_json data, ReportPrintSection section) {
    if (!ctx_.printService)
        return;
    const ReportPrintService service = ctx_.printService();
    const ScreenServices screen = ctx_.screen;
    // Taken now, so a range change while the menu is open does not alter what gets printed.
    const utils::date_range::DateRange range = range_.dateRange();
    const std::shared_ptr<bool> alive = alive_;
    ReportPrintAction pdfAction = [service, screen, pdf] { return printSectionPdf(service, screen, pdf); };
    // Captures copies and hands on copies, so no reference to this section or to openPrintMenu's
    // arguments remains once it returns.
    ReportPrintAction receipt = [service, data, range, section] {
        return printSectionReceipt(service, data, range, section);
    };
    utils::detach(showReportPrintMenu(screen, [alive] { return *alive; }, std::move(pdfAction), std::move(receipt)), {});
}

} // namespace glimmerpad::reporting
