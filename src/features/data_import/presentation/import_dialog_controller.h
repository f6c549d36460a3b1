#pragma once

// The import dialog's controller: runs the waiting import jobs one after another, keeps each job's
// phase and result, and gives the dialog its texts. The dialog cannot close before every job has
// ended; a job that fails does not stop the next one.

#include "core/data_import/import_types.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::dataimport {

using ImportJobRunner =
    std::function<QCoro::Task<ImportJobRunResult>(ImportPendingJob job, std::function<void(ImportJobPhase)> onPhase)>;

struct ImportJobState {
    ImportPendingJob job;
    ImportJobPhase phase = ImportJobPhase::queued;
    std::optional<ImportJobRunResult> result;

    int count(ImportOutcome outcome) const;
    std::vector<ImportRowResult> failedRows() const;
};

class ImportDialogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The import dialog's host makes it")
    Q_PROPERTY(bool finished READ finished NOTIFY finishedChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    // One card per job: jobId, kind, busy, phaseText, phaseIsError, summary, toggleText (empty:
    // no toggle), failedLines (shown rows only).
    Q_PROPERTY(QVariantList jobs READ jobs NOTIFY jobsChanged)
    Q_PROPERTY(QString runningLine READ runningLine NOTIFY runningLineChanged)
    Q_PROPERTY(QString doneText READ doneText NOTIFY doneTextChanged)

public:
    ImportDialogController(std::vector<ImportPendingJob> jobs, ImportJobRunner runner, QObject* parent = nullptr);
    ~ImportDialogController() override;

    bool finished() const;
    QString title() const;
    QVariantList jobs() const;
    QString runningLine() const;
    QString doneText() const;
    const std::vector<ImportJobState>& states() const;

    // Starts the jobs once, not awaited; the run goes on after dispose() without telling anyone.
    void run();
    void dispose();
    // The texts again, in the language now active.
    void retranslate();
    // Shows or hides one job's failed rows.
    Q_INVOKABLE void toggleFailedRows(const QString& jobId);

    // The kind's name and a phase's text in the active language.
    static QString kindName(const std::string& dataType);
    static QString phaseText(ImportJobPhase phase, const std::optional<std::string>& reason);
    static QString summaryText(const ImportJobState& state);
    static QString failedRowText(const ImportRowResult& row);

    struct State;

signals:
    void finishedChanged();
    void titleChanged();
    void jobsChanged();
    void runningLineChanged();
    void doneTextChanged();

private:
    std::shared_ptr<State> state_;
    QSet<QString> shown_;
};

} // namespace glimmerpad::dataimport
