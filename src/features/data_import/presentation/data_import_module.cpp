/*
 * Builds a factory for the import dialog's host model and hands it to the rest of the app through
 * a provider; build() has to run before publish(), which passes on whatever makeHost_ holds.
 */
#include "features/data_import/presentation/data_import_module.h"

#include "core/data_import/pending_import_jobs.h"

namespace glimmerpad::dataimport {

void DataImportModule::build(const boot::AppContext& c) {
    (void)objects_;
    QPointer<PendingImportJobs> pending =
        c.readOr(boot::providers::pendingImportJobs, static_cast<PendingImportJobs*>(nullptr));
    const std::shared_ptr<const ScreenServices> screen = c.read(boot::providers::screenServices);
    // The service is published once the container exists: read when a dialog opens.
    const boot::AppContext* context = &c;
    // The context is kept as a plain address, so it must outlive each host made here. The import
    // service is looked up per job, with an empty pointer passed on if none is there.
    makeHost_ = [pending, screen, context](QObject* parent) -> QObject* {
        ImportDialogHostPorts ports;
        ports.pending = pending;
        ports.screen = screen;
        ports.runner = [context](ImportPendingJob job, std::function<void(ImportJobPhase)> onPhase) {
            return runImportJob(context->readOr(boot::providers::importServiceObject, std::shared_ptr<ImportService>()),
                                std::move(job), std::move(onPhase));
        };
        return new ImportDialogHostModel(std::move(ports), parent);
    };
}

void DataImportModule::publish(boot::AppContext& c) { c.override(boot::providers::makeImportDialogHost, makeHost_); }

} // namespace glimmerpad::dataimport
