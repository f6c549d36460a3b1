/*
 * Shows a finished report PDF in a dialog and saves it on request. kitReportPdfPreview returns a
 * callable that settles the folder and starts showReportPdfPreview, which makes a view-model and
 * waits for the dialog to close. The view-model feeds the PDF bytes to a QPdfDocument through a
 * buffer, and PdfPageView paints single pages of such a document. Saving writes the same bytes
 * that are previewed, so nothing is built twice.
 */
#include "features/reporting/presentation/report_pdf_preview.h"
#include "features/reporting/presentation/report_export_words.h"

#include "features/reporting/data/report_export.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QPainter>
#include <QPdfDocument>
#include <QUrl>
#include <QVariantMap>

namespace glimmerpad::reporting {

ReportPdfPreviewViewModel::ReportPdfPreviewViewModel(ReportPdfDocument document, QString folder,
                                                     QPointer<AppToast> toast, QObject* parent)
    : QObject(parent), document_(std::move(document)), folder_(std::move(folder)), toast_(std::move(toast)),
      pdf_(new QPdfDocument(this)) {
    // The document reads from this buffer rather than taking it over, so buffer_ has to stay open
    // as long as pdf_ is loaded.
    buffer_.setData(document_.bytes);
    buffer_.open(QIODevice::ReadOnly);
    // Connected before load() so that a change signalled during the call is not missed. Both
    // signals lead to loaded, which may therefore fire more than once.
    connect(pdf_, &QPdfDocument::statusChanged, this, &ReportPdfPreviewViewModel::loaded);
    connect(pdf_, &QPdfDocument::pageCountChanged, this, &ReportPdfPreviewViewModel::loaded);
    pdf_->load(&buffer_);
}

ReportPdfPreviewViewModel::~ReportPdfPreviewViewModel() {
    // pdf_ is a child object, deleted in ~QObject after the member buffer_ has gone. Closing it
    // here makes it let go of the buffer first.
    pdf_->close();
}

int ReportPdfPreviewViewModel::pageCount() const {
    return pdf_->pageCount();
}

QObject* ReportPdfPreviewViewModel::documentObject() const {
    return pdf_;
}

double ReportPdfPreviewViewModel::pageAspect() const {
    const QSizeF size = pdf_->pagePointSize(0);
    // Until the first page can be measured its size is empty; the fallback of about 1.414 avoids a
    // division by zero and gives a portrait shape.
    return size.width() > 0 ? size.height() / size.width() : 841.89 / 595.28;
}

bool ReportPdfPreviewViewModel::save() {
    try {
        // savedPath_ changes only when the write succeeds; after a failure it keeps the path of an
        // earlier save, or stays empty.
        savedPath_ = saveReportFile(folder_, document_.fileName, document_.bytes);
    } catch (const std::exception&) {
        if (toast_)
            toast_->error(reportSaveFailedText(document_.fileName, std::current_exception()), true);
        return false;
    }
    if (toast_)
        toast_->success(reportSavedText(savedPath_));
    return true;
}

PdfPageView::PdfPageView(QQuickItem* parent) : QQuickPaintedItem(parent) {}

QObject* PdfPageView::document() const {
    return document_.data();
}

void PdfPageView::setDocument(QObject* document) {
    // An object of another type casts to null and so clears the view, just as passing null does.
    auto* pdf = qobject_cast<QPdfDocument*>(document);
    if (pdf == document_)
        return;
    // Without this, page count changes of the old document would go on repainting this item.
    if (document_)
        disconnect(document_, nullptr, this, nullptr);
    document_ = pdf;
    // A document may be set before its pages are read. paint() draws nothing while the page count
    // is 0, so the item has to be repainted once it changes.
    if (pdf)
        connect(pdf, &QPdfDocument::pageCountChanged, this, [this] { update(); });
    emit documentChanged();
    update();
}

void PdfPageView::setPage(int page) {
    if (page == page_)
        return;
    page_ = page;
    emit pageChanged();
    update();
}

void PdfPageView::paint(QPainter* painter) {
    if (!document_ || page_ < 0 || page_ >= document_->pageCount() || width() <= 0 || height() <= 0)
        return;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rendered in device pixels to stay sharp on scaled screens: an item 400 wide at a ratio of
    // 1.5 gets an image 600 wide, drawn back into 400.
    const QSize size(qRound(width() * ratio), qRound(height() * ratio));
    QImage image = document_->render(page_, size);
    image.setDevicePixelRatio(ratio);
    // Paper is white in both looks; Qt Pdf leaves what the page does not draw on transparent.
    painter->fillRect(QRectF(0, 0, width(), height()), Qt::white);
    painter->drawImage(QRectF(0, 0, width(), height()), image);
}

namespace {
QVariantMap pdfPreviewProperties(QObject* vm) {
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}};
}
// Let go after the dialog that shows it has gone.
std::shared_ptr<ReportPdfPreviewViewModel> pdfPreviewModel(ReportPdfDocument document, QString folder,
                                                        QPointer<AppToast> toast) {
    return std::shared_ptr<ReportPdfPreviewViewModel>(
        new ReportPdfPreviewViewModel(std::move(document), std::move(folder), std::move(toast)),
        [](ReportPdfPreviewViewModel* vm) { vm->deleteLater(); });
}
QUrl pdfPreviewUrl() {
    return QUrl(QStringLiteral("qrc:/Glimmerpad/features/reporting/presentation/ReportPdfPreviewDialog.qml"));
}
} // namespace

QCoro::Task<> showReportPdfPreview(KitDialogs* dialogs, QPointer<AppToast> toast, QString folder,
                                   ReportPdfDocument document) {
    // Thrown inside a coroutine, so it reaches whoever awaits the task, not the plain call.
    if (!dialogs)
        throw std::logic_error("no dialogs to show the PDF preview on");
    // The dialog's properties hold only a raw pointer. This shared pointer lives in the
    // coroutine's frame and keeps the view-model alive until showAt completes.
    const std::shared_ptr<ReportPdfPreviewViewModel> vm = pdfPreviewModel(std::move(document), folder, toast);
    const QVariantMap properties = pdfPreviewProperties(vm.get());
    const QUrl url = pdfPreviewUrl();
    co_await dialogs->showAt(url, properties);
}

ReportPdfPreview kitReportPdfPreview(KitDialogs* dialogs, QPointer<AppToast> toast, std::function<QString()> folder) {
    return [dialogs, toast, folder](ReportPdfDocument document) {
        // Asked anew for each preview, so a changed export folder applies to the next one. dialogs
        // is captured as a raw pointer and must outlive the returned callable.
        QString where = folder ? folder() : QString();
        if (where.isEmpty())
            where = defaultReportExportFolder();
        return showReportPdfPreview(dialogs, toast, where, std::move(document));
    };
}

} // namespace glimmerpad::reporting
