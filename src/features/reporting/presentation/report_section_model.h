#pragma once

// What a report section of the reports screen shares: the range it shows, its read of the shared
// report store with the state of that read ("loading" until a first value, "ready" while a value is
// held, "failed" when the read failed with nothing held), its retry, its print menu (a receipt on this
// device's printer or the PDF preview) and its CSV file. The screen's view-model owns the sections and
// hands them each new range.

#include "core/models/report_types.h"
#include "features/reporting/data/report_pdf_builder.h"
#include "features/reporting/data/report_print_service.h"
#include "features/reporting/data/report_store.h"
#include "features/reporting/presentation/report_range.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <memory>

namespace glimmerpad::reporting {

struct ReportSectionContext {
    ScreenServices screen;
    ReportStore* store = nullptr;
    // The print service over this device's printer as it is now.
    std::function<ReportPrintService()> printService;
    // The store's name as its profile reads now; empty while it has not loaded.
    std::function<QString()> storeName;
    // Where the CSV files go.
    std::function<QString()> exportFolder;
    // Files a failure of the screen: the operation and the error.
    std::function<void(const char* op, std::exception_ptr)> reportFailure;
};

using PdfBuild = std::function<QCoro::Task<ReportPdfDocument>()>;

class ReportSectionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reports screen")
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY changed)

public:
    ReportSectionModel(ReportSectionContext context, QObject* parent);
    ~ReportSectionModel() override;

    // Watches the range's keys; the keys of the range before go.
    void setRange(const ReportRange& range);
    const ReportRange& range() const { return range_; }
    // The texts follow the active language: the owner calls this when it changes.
    void languageChanged() { emit changed(); }

    virtual QString state() const = 0;
    virtual bool hasValue() const = 0;
    Q_INVOKABLE virtual void retry() = 0;
    Q_INVOKABLE virtual void print() {}
    Q_INVOKABLE virtual void exportCsv() {}

signals:
    void changed();

protected:
    virtual void watch() = 0;
    // The state of one key of a family, as `state` reads it.
    template <class T> static QString stateOf(ReportFamily<T>& family, const QString& key) {
        if (family.value(key))
            return QStringLiteral("ready");
        if (family.failure(key))
            return QStringLiteral("failed");
        return QStringLiteral("loading");
    }
    // A watch that files a failure of the key's read once it settles, then tells the section.
    template <class T>
    std::unique_ptr<typename ReportFamily<T>::Watch> watchKey(ReportFamily<T>& family, const QString& key,
                                                               const char* op) {
        const std::weak_ptr<bool> alive = alive_;
        ReportFamily<T>* f = &family;
        const auto settled = [this, alive, f, key, op] {
            if (alive.expired())
                return;
            if (const auto failure = f->failure(key); failure && !f->value(key) && ctx_.reportFailure)
                ctx_.reportFailure(op, failure);
            emit changed();
        };
        const bool failedBefore = family.failure(key) && !family.value(key) && !family.loading(key);
        auto w = family.watch(key, settled);
        // A read another screen part started may have failed before this one watched it.
        if (failedBefore && ctx_.reportFailure)
            ctx_.reportFailure(op, family.failure(key));
        return w;
    }
    template <class T> void readAgain(ReportFamily<T>& family, const QString& key);
    // Saves the CSV under reportFilename(base, range) and says so; a failure is filed, told with
    // failureText when one is given ("Couldn't save" and the name otherwise), and returned.
    std::exception_ptr saveCsv(const QString& base, const QString& text, const QString& failureText = {});
    // The print menu: the PDF built when chosen, or the data sent for the primary's receipt.
    void openPrintMenu(PdfBuild pdf, nlohmann::ordered_json data, ReportPrintSection section);
    QString storeName() const { return ctx_.storeName ? ctx_.storeName() : QString(); }

    ReportSectionContext ctx_;
    ReportRange range_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Reads the key once more; the section's watch hears how it went.
template <class T> QCoro::Task<> readReportKeyAgain(ReportFamily<T>* family, QString key) {
    try {
        (void)co_await family->read(key);
    } catch (...) {
    }
}

template <class T> void ReportSectionModel::readAgain(ReportFamily<T>& family, const QString& key) {
    readReportKeyAgain<T>(&family, key);
    emit changed();
}

} // namespace glimmerpad::reporting
