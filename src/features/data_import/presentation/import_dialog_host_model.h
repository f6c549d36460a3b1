#pragma once

// What the dashboard's invisible import host does: once the screen shows, and whenever a poll
// finds import jobs, it opens the import dialog over the dashboard (one at a time), empties the
// waiting list, and once the dialog is closed tells the screens what the jobs wrote.

#include "features/data_import/presentation/import_dialog_controller.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace glimmerpad {
struct ScreenServices;
}

namespace glimmerpad::dataimport {

class ImportService;
class PendingImportJobs;

struct ImportDialogHostPorts {
    QPointer<PendingImportJobs> pending;
    // Runs one job through the import service.
    ImportJobRunner runner;
    std::shared_ptr<const ScreenServices> screen;
};

class ImportDialogHostModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dashboard's view-model makes it")

public:
    ImportDialogHostModel(ImportDialogHostPorts ports, QObject* parent = nullptr);

    // When the host stands: shows what waits (after the events posted so far), and from now on every
    // new list.
    Q_INVOKABLE void attach();
    bool showing() const { return showing_; }

private:
    void maybeShow();

    ImportDialogHostPorts ports_;
    bool attached_ = false;
    bool showing_ = false;
};

// Makes the host's model for a screen; what the data import's module publishes.
using MakeImportDialogHost = std::function<QObject*(QObject* parent)>;

// Runs the job through the service that start-up published; a failed job while there is none.
QCoro::Task<ImportJobRunResult> runImportJob(std::shared_ptr<ImportService> service, ImportPendingJob job,
                                             std::function<void(ImportJobPhase)> onPhase);

} // namespace glimmerpad::dataimport
