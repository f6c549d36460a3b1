/*
 * Asks staff how to print a report section, runs the action chosen and reports the outcome. The
 * sheet's answer picks one of two coroutines; whatever either throws is caught, reduced to a text,
 * a code and a type, then filed as an event and shown as a message. The PDF font notice is filed
 * separately, through the same screen services.
 */
#include "features/reporting/presentation/print_format_menu.h"

#include "core/network/client/api_client.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/printing/receipt_service.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QDebug>
#include <QUrl>
#include <QVariantMap>


namespace glimmerpad::reporting {

namespace {

QUrl reportPrintMenuUrl() {
    return QUrl(QStringLiteral("qrc:/Glimmerpad/features/reporting/presentation/ReportPrintMenu.qml"));
}

struct ReportPrintFailure {
    QString text;      // the debug line's
    std::string code;  // the event's: the receipt code, else the failure's text
    std::string kind;  // the failure's type
    bool notConfigured = false;
};

// Rethrows the stored exception to sort it by type. The first matching handler wins, so the
// specific types stand before std::exception, which would otherwise take them and lose the receipt
// code.
ReportPrintFailure reportPrintFailureOf(const std::exception_ptr& error) {
    ReportPrintFailure f;
    try {
        std::rethrow_exception(error);
    } catch (const printing::ReceiptPrintException& e) {
        f.text = QString::fromStdString(e.what());
        f.code = e.code().toStdString();
        f.kind = "ReceiptPrintException";
        f.notConfigured = e.code() == u"not_configured";
    } catch (const network::ApiError& e) {
        f.text = QString::fromStdString(e.what());
        f.code = e.what();
        f.kind = "ApiError";
    } catch (const std::exception& e) {
        f.text = QString::fromStdString(e.what());
        f.code = e.what();
        f.kind = obs::errorTypeName(error);
    } catch (...) {
        f.text = QStringLiteral("unknown failure");
        f.code = "unknown failure";
        f.kind = "unknown";
    }
    return f;
}

obs::ObsEventDraft reportPrintFailureDraft(const ReportPrintFailure& f, std::exception_ptr error) {
    nlohmann::ordered_json context = nlohmann::ordered_json::object();
    context["kind"] = f.kind;
    return obs::failureEvent("showReportPrintMenu failed: " + f.code, std::move(error), std::move(context));
}

void tellReportPrintFailure(const ScreenServices& screen, const std::function<bool()>& mounted,
                      const QPointer<AppToast>& toast, std::exception_ptr error) {
    const ReportPrintFailure f = reportPrintFailureOf(error);
    qDebug().noquote() << "report print failed: " + f.text;
    // An empty mounted function counts as a screen that still shows. The message below does not
    // depend on it, only on the toast being alive.
    if (!mounted || mounted())
        screen.file(reportPrintFailureDraft(f, error));
    if (!toast)
        return;
    if (f.notConfigured)
        toast->error(tr3("No printer configured. Set one in Settings.", "尚未設定印表機，請至設定。",
                         "尚未设置打印机，请至设置。"));
    else
        toast->error(tr3("Print failed", "列印失敗", "打印失败"));
}

void tellReportPrintSent(const QPointer<AppToast>& toast) {
    if (toast)
        toast->success(tr3("Sent to printer", "已送出列印", "已送出打印"));
}

} // namespace

QCoro::Task<std::optional<int>> askReportPrintFormat(KitDialogs* dialogs) {
    if (!dialogs)
        co_return std::nullopt;
    const QUrl url = reportPrintMenuUrl();
    const QVariantMap none;
    const QVariant answer = co_await dialogs->showAt(url, none);
    // Checked before toInt(), which would turn a dismissed sheet into 0, the receipt row.
    if (!answer.isValid() || answer.isNull())
        co_return std::nullopt;
    co_return answer.toInt();
}

// The arguments are taken by value because the coroutine suspends while the sheet is open and
// while the action runs, when references to the caller's objects could dangle.
QCoro::Task<> showReportPrintMenu(ScreenServices screen, std::function<bool()> mounted, ReportPrintAction pdf,
                                  ReportPrintAction receipt) {
    const std::optional<int> choice = co_await askReportPrintFormat(screen.dialogs);
    if (!choice || (mounted && !mounted()))
        co_return;
    // The message area as it is now: the messages still show if the screen is left meanwhile.
    const QPointer<AppToast> toast = screen.toast;
    std::exception_ptr failure;
    try {
        // Only 1 means PDF; any other number prints the receipt. The sent message belongs to the
        // receipt alone and is skipped when its action throws.
        if (*choice == 1) {
            co_await pdf();
        } else {
            co_await receipt();
            tellReportPrintSent(toast);
        }
    } catch (...) {
        // Keeps the exception alive past the handler, so the report is made after the try block.
        failure = std::current_exception();
    }
    if (failure)
        tellReportPrintFailure(screen, mounted, toast, failure);
}

void noteReportPdfFace(const ScreenServices& screen, const ReportPdfDocument& document) {
    // The order matters: the notice is taken only by a document that did fall back, so one with
    // its proper font does not use it up.
    if (!document.fallbackFont || !takeReportPdfFallbackNotice())
        return;
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = "report PDF without Noto Sans CJK SC: drawn in Helvetica";
    screen.file(std::move(draft));
}

} // namespace glimmerpad::reporting
