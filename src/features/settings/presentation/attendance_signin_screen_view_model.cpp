/*
 * Starts loading two store settings as soon as it is made, keeps edits in memory and writes both
 * back on save. The load and the save are coroutines started without being awaited, so they can
 * outlast the screen; a shared flag tells them whether it is still there. The page's state follows
 * from the loaded and failed flags, and one signal announces changes to any property.
 */
#include "features/settings/presentation/attendance_signin_screen_view_model.h"

#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "features/settings/data/settings_repository.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/failure_text.h"

#include <QDebug>

namespace glimmerpad::settings {

namespace {

nlohmann::ordered_json attendanceSaveContext() {
    nlohmann::ordered_json c = nlohmann::ordered_json::object();
    c["reason"] = "save";
    c["screen"] = "settings";
    return c;
}

} // namespace

AttendanceSigninScreenViewModel::AttendanceSigninScreenViewModel(StaffAdminServices services, Repository repository,
                                                                 QObject* parent)
    : QObject(parent), services_(std::move(services)), repository_(std::move(repository)) {
    // The idle choices' labels are built in the current language at each read, so a language
    // change must make QML read them again.
    services_.screen.onLanguageChange(this, [this] { emit changed(); });
    runLoad();
}

AttendanceSigninScreenViewModel::~AttendanceSigninScreenViewModel() {
    *alive_ = false;
}

QString AttendanceSigninScreenViewModel::state() const {
    // A load clears both flags first, so neither being set means it is still running.
    if (loaded_)
        return QStringLiteral("ready");
    return failed_ ? QStringLiteral("error") : QStringLiteral("loading");
}

void AttendanceSigninScreenViewModel::setShiftMode(bool on) {
    // An unchanged value emits nothing, which keeps a two-way QML binding from looping.
    if (on == shiftMode_)
        return;
    shiftMode_ = on;
    emit changed();
}

void AttendanceSigninScreenViewModel::setIdleMinutes(int minutes) {
    if (minutes == idleMinutes_)
        return;
    idleMinutes_ = minutes;
    emit changed();
}

QVariantList AttendanceSigninScreenViewModel::idleChoices() const {
    QVariantList out;
    for (int m : {0, 3, 5, 10, 15, 30}) {
        QVariantMap choice;
        choice.insert(QStringLiteral("value"), m);
        choice.insert(QStringLiteral("label"), m == 0 ? tr3("Never", "永不", "永不")
                                                      : QString::number(m) + tr3(" min", " 分鐘", " 分钟"));
        out.append(choice);
    }
    return out;
}

void AttendanceSigninScreenViewModel::reload() { runLoad(); }

QCoro::Task<> AttendanceSigninScreenViewModel::runLoad() {
    // The coroutine's own copy of the pointer keeps the flag readable after the view model is
    // destroyed.
    const auto alive = alive_;
    loaded_ = false;
    failed_ = false;
    emit changed();
    try {
        const std::shared_ptr<SettingsRepository> repository = repository_();
        const bool shift = co_await repository->getShiftMode();
        const std::int64_t idle = co_await repository->getIdleTimeoutMinutes();
        if (!*alive)
            co_return;
        // Stored only once both reads have succeeded, so a failed second read leaves the earlier
        // pair untouched.
        shiftMode_ = shift;
        idleMinutes_ = idle;
        loaded_ = true;
    } catch (...) {
        if (!*alive)
            co_return;
        failed_ = true;
        errorText_ = errorTextForStaff(std::current_exception());
    }
    emit changed();
}

void AttendanceSigninScreenViewModel::save() {
    // Before a successful load the members may hold just their defaults (off, 0 minutes), which
    // must not overwrite the store's values.
    if (!saving_ && loaded_)
        runSave();
}

QCoro::Task<> AttendanceSigninScreenViewModel::runSave() {
    const auto alive = alive_;
    saving_ = true;
    emit changed();
    std::exception_ptr failure;
    try {
        const std::shared_ptr<SettingsRepository> repository = repository_();
        // If this write throws, the idle minutes are not sent. If the second one throws, this one
        // has already gone through, and another save sends both again.
        co_await repository->setShiftMode(shiftMode_);
        co_await repository->setIdleTimeoutMinutes(idleMinutes_);
    } catch (...) {
        // Kept for later, so that saving ends in one place for success and failure alike.
        failure = std::current_exception();
    }
    // A turned-off shift mode closes the open clock entries on the primary, whose reply names the
    // time clock domain: who is clocked in reads again.
    if (!*alive)
        co_return;
    saving_ = false;
    emit changed();
    if (!failure) {
        if (services_.screen.toast)
            services_.screen.toast->success(tr3("Settings saved", "設定已儲存", "设置已保存"));
        co_return;
    }
    qDebug().noquote() << "[AttendanceSigninScreen] save failed:" << QString::fromStdString(obs::summarizeError(failure));
    obs::ObsEventDraft d;
    d.type = "error";
    d.severity = obs::ObsSeverity::warning;
    d.message = "attendance: save failed (" + obs::errorTypeName(failure) + ")";
    d.context = attendanceSaveContext();
    d.error = failure;
    services_.screen.file(std::move(d));
    if (services_.screen.toast)
        services_.screen.toast->error(tr3("Couldn't save. Please try again.", "儲存失敗，請再試一次。", "保存失败，请再试一次。"));
}

} // namespace glimmerpad::settings
