#pragma once

// The print preview of a report's PDF: its pages drawn by Qt Pdf, "Save PDF" into the export folder
// (Downloads, else Documents) and "Cancel"; closing it either way is a success.

#include "features/reporting/data/report_pdf_builder.h"
#include "features/reporting/data/report_print_service.h"

#include <QBuffer>
#include <QObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QPdfDocument;

namespace glimmerpad {
class AppToast;
class KitDialogs;
} // namespace glimmerpad

namespace glimmerpad::reporting {

class ReportPdfPreviewViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the report preview")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString fileName READ fileName CONSTANT)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY loaded)
    Q_PROPERTY(QObject* document READ documentObject CONSTANT)
    Q_PROPERTY(double pageAspect READ pageAspect NOTIFY loaded)

public:
    ReportPdfPreviewViewModel(ReportPdfDocument document, QString folder, QPointer<AppToast> toast,
                              QObject* parent = nullptr);
    ~ReportPdfPreviewViewModel() override;

    QString title() const { return document_.title; }
    QString fileName() const { return document_.fileName; }
    int pageCount() const;
    QObject* documentObject() const;
    // Height over width of the first page.
    double pageAspect() const;
    QString savedPath() const { return savedPath_; }

    // True when the file was saved (a toast names it); false and an error toast otherwise.
    Q_INVOKABLE bool save();

signals:
    // The pages have been read (Qt Pdf reads a document in the background).
    void loaded();

private:
    ReportPdfDocument document_;
    QString folder_;
    QPointer<AppToast> toast_;
    QBuffer buffer_;
    QPdfDocument* pdf_;
    QString savedPath_;
};

// One page of a PDF document, drawn at the item's size.
class PdfPageView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)

public:
    explicit PdfPageView(QQuickItem* parent = nullptr);
    QObject* document() const;
    void setDocument(QObject* document);
    int page() const { return page_; }
    void setPage(int page);
    void paint(QPainter* painter) override;

signals:
    void documentChanged();
    void pageChanged();

private:
    QPointer<QPdfDocument> document_;
    int page_ = 0;
};

// The preview on the kit's dialogs; completes when it closes.
QCoro::Task<> showReportPdfPreview(KitDialogs* dialogs, QPointer<AppToast> toast, QString folder,
                                   ReportPdfDocument document);
// A preview port over the kit's dialogs, saving into `folder` (the export folder when empty).
ReportPdfPreview kitReportPdfPreview(KitDialogs* dialogs, QPointer<AppToast> toast, std::function<QString()> folder);

} // namespace glimmerpad::reporting
