/*
 * Runs a fixed list of import jobs in order and turns their progress into translated texts and one
 * property map per job. The run is a detached coroutine that shares State with the controller, so
 * it can finish after the controller is destroyed; it reaches the controller only through a
 * QPointer and the disposed flag. A phase or result is written into State before its signal goes
 * out, because the getters build their values from State on each read. dispose() silences the
 * signals but does not stop the jobs.
 */
#include "features/data_import/presentation/import_dialog_controller.h"

#include "core/utils/detach.h"
#include "shared/l10n/app_localizations.h"

#include <QPointer>
#include <QVariantMap>

namespace glimmerpad::dataimport {

// Owned jointly by the controller and the running coroutine. The jobs vector is filled in the
// constructor and does not change size afterwards, so an index into it stays valid for the whole
// run.
struct ImportDialogController::State {
    ImportJobRunner runner;
    std::vector<ImportJobState> jobs;
    bool started = false;
    bool finished = false;
    bool disposed = false;
};

namespace {

// Tells the dialog unless the controller was disposed or is gone.
void notifyJobs(const std::shared_ptr<ImportDialogController::State>& state, const QPointer<ImportDialogController>& self) {
    // Both tests are needed: disposed covers a controller that still exists after its dialog
    // closed, the QPointer one that has been destroyed.
    if (!state->disposed && self)
        emit self->jobsChanged();
}

// The runner, job and callback are taken by value so that they live in the coroutine frame while
// the runner is suspended.
QCoro::Task<ImportJobRunResult> runOne(ImportJobRunner runner, ImportPendingJob job,
                                       std::function<void(ImportJobPhase)> onPhase) {
    try {
        ImportJobRunResult result = co_await runner(std::move(job), std::move(onPhase));
        co_return result;
    } catch (...) {
    }
    // A runner that throws ends its job as failed; the next one still runs.
    co_return ImportJobRunResult::failure("apply");
}

// Awaits each job before it starts the next. An empty list goes straight to finished.
QCoro::Task<> runAll(std::shared_ptr<ImportDialogController::State> state, QPointer<ImportDialogController> self) {
    for (std::size_t i = 0; i < state->jobs.size(); ++i) {
        // Captures the shared state and the index by value, so a phase can still be recorded after
        // the controller is gone.
        const auto onPhase = [state, self, i](ImportJobPhase phase) {
            state->jobs[i].phase = phase;
            notifyJobs(state, self);
        };
        // The job is passed as a copy; the card still needs its jobId and dataType afterwards.
        ImportJobRunResult result = co_await runOne(state->runner, state->jobs[i].job, onPhase);
        // Reads result.failed before the next line moves the result away.
        state->jobs[i].phase = result.failed ? ImportJobPhase::jobFailed : ImportJobPhase::success;
        state->jobs[i].result = std::move(result);
        notifyJobs(state, self);
    }
    // Set before the signals, so that whoever reads finished or title in response gets the new
    // value. The title depends on this flag and is therefore signalled too.
    state->finished = true;
    if (!state->disposed && self) {
        emit self->finishedChanged();
        emit self->titleChanged();
    }
}

} // namespace

// Counts the rows with this outcome; 0 while the job has no result yet.
int ImportJobState::count(ImportOutcome outcome) const {
    if (!result)
        return 0;
    int n = 0;
    for (const ImportRowResult& row : result->rows)
        n += row.outcome == outcome ? 1 : 0;
    return n;
}

// Returns copies in the result's row order, or an empty list before the result is in.
std::vector<ImportRowResult> ImportJobState::failedRows() const {
    std::vector<ImportRowResult> out;
    if (result)
        for (const ImportRowResult& row : result->rows)
            if (row.outcome == ImportOutcome::failed)
                out.push_back(row);
    return out;
}

ImportDialogController::ImportDialogController(std::vector<ImportPendingJob> jobs, ImportJobRunner runner, QObject* parent)
    : QObject(parent), state_(std::make_shared<State>()) {
    state_->runner = std::move(runner);
    for (ImportPendingJob& job : jobs)
        state_->jobs.push_back({std::move(job), ImportJobPhase::queued, std::nullopt});
}

// The coroutine may still hold State, so the flag tells it to emit nothing more from here on.
ImportDialogController::~ImportDialogController() { state_->disposed = true; }

bool ImportDialogController::finished() const { return state_->finished; }

QString ImportDialogController::title() const {
    return state_->finished ? tr3("Import finished", "匯入完成", "导入完成")
                            : tr3("Importing your data", "正在匯入你的資料", "正在导入你的资料");
}

QString ImportDialogController::runningLine() const {
    return tr3("Your store's data is being added. Please keep the app open.",
               "正在把店家資料加入系統，請保持 App 開啟。", "正在把店家资料加入系统，请保持 App 开启。");
}

QString ImportDialogController::doneText() const { return tr3("Done", "完成", "完成"); }

const std::vector<ImportJobState>& ImportDialogController::states() const { return state_->jobs; }

// The started flag is never lowered, so a second call does nothing. It is raised before runAll is
// called because a QCoro task begins to run at once, up to its first suspension.
void ImportDialogController::run() {
    if (state_->started)
        return;
    state_->started = true;
    utils::detach(runAll(state_, QPointer<ImportDialogController>(this)), {});
}

void ImportDialogController::dispose() { state_->disposed = true; }

// No text is stored, so signalling the change is enough to have each one read again. finished is
// left out because it does not depend on the language.
void ImportDialogController::retranslate() {
    emit titleChanged();
    emit jobsChanged();
    emit runningLineChanged();
    emit doneTextChanged();
}

// QSet::remove returns true when the id was there, so one call both tests and hides; otherwise the
// id is added. Jobs with the same id would open and close together.
void ImportDialogController::toggleFailedRows(const QString& jobId) {
    if (!shown_.remove(jobId))
        shown_.insert(jobId);
    emit jobsChanged();
}

// Matches the type exactly, including case; an unknown type gets the general name.
QString ImportDialogController::kindName(const std::string& dataType) {
    if (dataType == "menu")
        return tr3("Service menu", "服務菜單", "服务菜单");
    if (dataType == "customers")
        return tr3("Customers", "顧客", "顾客");
    if (dataType == "appointments")
        return tr3("Appointments", "預約", "预约");
    if (dataType == "giftcards")
        return tr3("Gift cards", "禮品卡", "礼品卡");
    return tr3("Data", "資料", "资料");
}

// The reason matters only for jobFailed, the one phase that leaves the switch without returning.
QString ImportDialogController::phaseText(ImportJobPhase phase, const std::optional<std::string>& reason) {
    switch (phase) {
    case ImportJobPhase::queued:
        return tr3("Waiting", "等待中", "等待中");
    case ImportJobPhase::downloading:
        return tr3("Downloading…", "下載中…", "下载中…");
    case ImportJobPhase::applying:
        return tr3("Applying…", "套用中…", "套用中…");
    case ImportJobPhase::reporting:
        return tr3("Reporting…", "回報中…", "回报中…");
    case ImportJobPhase::success:
        return tr3("Done", "完成", "完成");
    case ImportJobPhase::jobFailed:
        break;
    }
    const std::string r = reason.value_or("");
    if (r == "network")
        return tr3("Couldn't reach the server. It will be retried the next time the app opens.",
                   "無法連線到伺服器，下次開啟 App 時會自動重試。", "无法连接到服务器，下次打开 App 时会自动重试。");
    if (r == "unauthorized")
        return tr3("This device isn't authorized to import data. Please contact support.",
                   "此裝置未獲授權匯入資料，請聯絡客服。", "此设备未获授权导入资料，请联系客服。");
    if (r == "not_found")
        return tr3("This import is no longer available — it may have expired.", "這次匯入已無法使用，可能已過期。",
                   "这次导入已无法使用，可能已过期。");
    if (r == "unsupported")
        return tr3("This import needs a newer version of the app.", "這次匯入需要更新版本的 App 才能套用。",
                   "这次导入需要更新版本的 App 才能套用。");
    // Reached by a missing reason and by codes not listed above, such as the "apply" that runOne
    // gives for a runner that threw.
    return tr3("This import couldn't be applied. It will be retried the next time the app opens.",
               "這次匯入無法套用，下次開啟 App 時會自動重試。", "这次导入无法套用，下次打开 App 时会自动重试。");
}

// Two created rows, one skippedExists and one failed read "2 added · 1 already existed · 0 skipped
// (in the past) · 1 failed".
QString ImportDialogController::summaryText(const ImportJobState& s) {
    const QString added = QString::number(s.count(ImportOutcome::created));
    const QString existed = QString::number(s.count(ImportOutcome::skippedExists));
    const QString past = QString::number(s.count(ImportOutcome::skippedPast));
    const QString failed = QString::number(s.count(ImportOutcome::failed));
    return tr3(added + QStringLiteral(" added · ") + existed + QStringLiteral(" already existed · ") + past +
                   QStringLiteral(" skipped (in the past) · ") + failed + QStringLiteral(" failed"),
               QStringLiteral("新增 ") + added + QStringLiteral(" · 已存在 ") + existed + QStringLiteral(" · 已過期略過 ") +
                   past + QStringLiteral(" · 失敗 ") + failed,
               QStringLiteral("新增 ") + added + QStringLiteral(" · 已存在 ") + existed + QStringLiteral(" · 已过期略过 ") +
                   past + QStringLiteral(" · 失败 ") + failed);
}

QString ImportDialogController::failedRowText(const ImportRowResult& row) {
    const QString number = QString::number(row.row);
    const QString reason = QString::fromStdString(row.reason.value_or(""));
    return tr3(QStringLiteral("Row ") + number + QStringLiteral(": ") + reason,
               QStringLiteral("第 ") + number + QStringLiteral(" 列：") + reason,
               QStringLiteral("第 ") + number + QStringLiteral(" 列：") + reason);
}

QVariantList ImportDialogController::jobs() const {
    QVariantList out;
    for (const ImportJobState& s : state_->jobs) {
        const QString id = QString::fromStdString(s.job.jobId);
        QVariantMap card;
        card[QStringLiteral("jobId")] = id;
        card[QStringLiteral("kind")] = kindName(s.job.dataType);
        card[QStringLiteral("busy")] = s.phase == ImportJobPhase::downloading || s.phase == ImportJobPhase::applying ||
                                       s.phase == ImportJobPhase::reporting;
        // A card shows either the summary or the phase text. A successful job with no rows has
        // nothing to count, so it falls back to "Done".
        const bool summary = s.phase == ImportJobPhase::success && s.result && !s.result->rows.empty();
        card[QStringLiteral("summary")] = summary ? summaryText(s) : QString();
        card[QStringLiteral("phaseText")] =
            summary ? QString() : phaseText(s.phase, s.result ? s.result->reason : std::optional<std::string>());
        card[QStringLiteral("phaseIsError")] = s.phase == ImportJobPhase::jobFailed;
        // Row details belong to the summary only; a job that failed as a whole shows its reason
        // instead.
        const std::vector<ImportRowResult> failed = summary ? s.failedRows() : std::vector<ImportRowResult>();
        const bool open = shown_.contains(id);
        // With no failed rows there is no toggle, even if the id is still in shown_.
        card[QStringLiteral("toggleText")] =
            failed.empty() ? QString()
            : open         ? tr3("Hide failed rows", "收合失敗的列", "收合失败的列")
                           : tr3("Show failed rows", "顯示失敗的列", "显示失败的列");
        QStringList lines;
        if (open)
            for (const ImportRowResult& row : failed)
                lines << failedRowText(row);
        card[QStringLiteral("failedLines")] = lines;
        out.push_back(card);
    }
    return out;
}

} // namespace glimmerpad::dataimport
