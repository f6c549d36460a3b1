/*
 * Takes waiting import jobs, shows them in one dialog at a time and has the changed data read
 * again afterwards. The pending list's signal and one queued call both lead to maybeShow(), which
 * empties the list and starts a detached coroutine. That coroutine owns the controller and the
 * screen services, so it does not need this model to stay alive.
 */
#include "features/data_import/presentation/import_dialog_host_model.h"

#include "core/data/notice_domains.h"
#include "core/data_import/import_service.h"
#include "core/data_import/pending_import_jobs.h"
#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/screen_services.h"

#include <QVariantMap>

namespace glimmerpad::dataimport {

QCoro::Task<ImportJobRunResult> runImportJob(std::shared_ptr<ImportService> service, ImportPendingJob job,
                                             std::function<void(ImportJobPhase)> onPhase) {
    // Reported as a normal failure, so the dialog shows the general "couldn't be applied" text.
    if (!service)
        co_return ImportJobRunResult::failure("apply");
    ImportJobRunResult result = co_await service->processJob(std::move(job), std::move(onPhase));
    co_return result;
}

namespace {

// Opens the dialog over the jobs and waits until it is closed; then the screens re-read what the
// jobs wrote.
QCoro::Task<> showDialog(std::shared_ptr<const ScreenServices> screen, std::shared_ptr<ImportDialogController> controller) {
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/data_import/presentation/ImportDialog.qml"));
    QVariantMap properties;
    // The dialog gets a bare pointer; the shared pointer in this frame keeps the controller alive
    // until showAt returns.
    properties.insert(QStringLiteral("controller"), QVariant::fromValue(controller.get()));
    controller->run();
    co_await screen->dialogs->showAt(url, properties);
    controller->dispose();
    // Merges the tables of all jobs that have a result, so a table written by two jobs is listed
    // once. One job with unknown tables makes the whole refresh unknown.
    std::set<std::string, std::less<>> tables;
    bool unknown = false;
    for (const ImportJobState& job : controller->states()) {
        if (!job.result)
            continue;
        tables.insert(job.result->changedTables.begin(), job.result->changedTables.end());
        unknown = unknown || job.result->tablesUnknown;
    }
    data::refreshImportedDomains(screen->bus.data(), tables, unknown);
}

} // namespace

ImportDialogHostModel::ImportDialogHostModel(ImportDialogHostPorts ports, QObject* parent)
    : QObject(parent), ports_(std::move(ports)) {}

void ImportDialogHostModel::attach() {
    if (attached_)
        return;
    attached_ = true;
    if (ports_.pending)
        connect(ports_.pending, &PendingImportJobs::changed, this, &ImportDialogHostModel::maybeShow);
    // After the screen's first frame, while the host still stands.
    QMetaObject::invokeMethod(this, &ImportDialogHostModel::maybeShow, Qt::QueuedConnection);
}

void ImportDialogHostModel::maybeShow() {
    if (showing_ || !ports_.pending || !ports_.screen || !ports_.screen->dialogs)
        return;
    const std::optional<std::vector<ImportPendingJob>> jobs = ports_.pending->jobs();
    if (!jobs || jobs->empty())
        return;
    // Checked before the list is emptied, so the jobs stay waiting when nothing can run them.
    if (!ports_.runner)
        return;
    // Raised before set(): if that signals a change, the nested maybeShow() returns at once.
    showing_ = true;
    ports_.pending->set(std::vector<ImportPendingJob>());
    // The controller outlives the dialog while its last job finishes.
    std::shared_ptr<ImportDialogController> controller(new ImportDialogController(*jobs, ports_.runner),
                                                       [](ImportDialogController* c) { c->deleteLater(); });
    // The language callback holds a bare pointer, since a shared one would keep the controller
    // alive as long as the callback is registered.
    ImportDialogController* words = controller.get();
    ports_.screen->onLanguageChange(words, [words] { words->retranslate(); });
    const QPointer<ImportDialogHostModel> self(this);
    const std::shared_ptr<const ScreenServices> screen = ports_.screen;
    // The lambda takes parameters instead of captures: parameters are copied into the coroutine
    // frame, while captures would die with the temporary lambda at the first suspension.
    utils::detach(
        [](std::shared_ptr<const ScreenServices> screen, std::shared_ptr<ImportDialogController> controller,
           QPointer<ImportDialogHostModel> self) -> QCoro::Task<> {
            co_await showDialog(screen, controller);
            if (self)
                self->showing_ = false;
        }(screen, controller, self),
        [self, screen](std::exception_ptr error) {
            // Lowered on failure too, or no later dialog could open.
            if (self)
                self->showing_ = false;
            screen->file(obs::failureEvent("import dialog failed", error));
        });
}

} // namespace glimmerpad::dataimport
