/*
 * Turns the sync status, the cloud user status and the support code into the card's text, and runs
 * the manual pass and the registration flow. A status, controller or language change rebuilds the
 * lines from the values already held; a store profile change reads the two stored values again
 * first. The coroutines share an alive flag with the object and look at it after each co_await,
 * before they touch a member.
 */
#include "features/settings/presentation/cloud_sync_view_model.h"

#include "core/cloud_sync/cloud_sync_status.h"
#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"

#include <QDateTime>

namespace glimmerpad::settings {

namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// The cloud's texts of a refusal or a failure, as the sync left them.
QString lastErrorText(const std::optional<std::string>& error) {
    return error ? fromUtf8(*error) : QString();
}

} // namespace

// The account, last sync and pending lines are filled on each call. The others stay empty, and so
// hidden, unless their condition holds.
CloudSyncCardLines cloudSyncCardLines(const cloudsync::CloudSyncStatusState& s,
                                      const std::optional<std::string>& userStatus, const std::string& storeCode) {
    CloudSyncCardLines l;
    const QString colon = QStringLiteral(": ");
    // A status not read yet compares unequal to the string, so it shows as not set up, like any
    // other value.
    l.account = tr3("Cloud account", "雲端帳號", "云端账号") + colon
                + (userStatus == std::string("registered") ? tr3("Registered", "已註冊", "已注册")
                                                           : tr3("Not set up", "尚未設定", "尚未设置"));
    if (!storeCode.empty())
        l.supportCode = tr3("Support code", "支援代碼", "支持代码") + colon + fromUtf8(storeCode);
    if (s.lastSuccessAtMs)
        l.lastSync = tr3("Last synced: ", "上次同步：", "上次同步：")
                     + QDateTime::fromMSecsSinceEpoch(*s.lastSuccessAtMs).toLocalTime().toString(QStringLiteral("HH:mm"));
    else
        l.lastSync = tr3("Not synced yet", "尚未同步", "尚未同步");
    l.pending = tr3("Pending: ", "待傳：", "待传：") + QString::number(s.pendingCount);
    const int rejected = s.rejectedRowCount();
    // Only English needs a sentence of its own for one row. In Chinese a count of 1 takes the
    // branch below, and 0 leaves the line empty.
    if (rejected == 1 && activeLanguage() == AppLanguage::English)
        l.rejected = QStringLiteral("1 change was rejected by the cloud and will not be retried.");
    else if (rejected > 0)
        l.rejected = tr3(QString::number(rejected) + QStringLiteral(" changes were rejected by the cloud and will not be retried."),
                         QStringLiteral("有 ") + QString::number(rejected) + QStringLiteral(" 筆變更被雲端拒絕，不會再重試。"),
                         QStringLiteral("有 ") + QString::number(rejected) + QStringLiteral(" 笔变更被云端拒绝，不会再重试。"));
    if (s.offline)
        l.offline = tr3("Offline — changes will upload when reconnected", "離線 — 連網後自動上傳", "离线 — 连网后自动上传");
    if (s.pendingActivation)
        l.activation = tr3("Pending activation — uploads start once your store is activated.",
                           "等待啟用——店家啟用後就會開始上傳。", "等待启用——店家启用后就会开始上传。");
    if (s.unauthorized)
        l.authorization = tr3("Not authorized — token invalid or revoked. Re-enable cloud upload.",
                              "未授權 — token 失效或已撤銷，請重新啟用雲端上傳。", "未授权 — token 失效或已撤销，请重新启用云端上传。");
    if (s.deviceConflict)
        l.conflict = tr3("Another device is the active uploader for this store. This device will take over automatically "
                         "once the other is idle.",
                         "另一台裝置是此店的當值上傳主機。待對方閒置後，這台會自動接手。",
                         "另一台设备是此店的当值上传主机。待对方闲置后，这台会自动接手。");
    // The retry count is shown only when none of the four more specific causes explains the
    // failures: 3 failures while offline show just the offline line.
    if (!s.pendingActivation && !s.unauthorized && !s.deviceConflict && !s.offline && s.consecutiveFailures > 0) {
        const QString n = QString::number(s.consecutiveFailures);
        l.retries = tr3(QStringLiteral("Retrying (failures: ") + n + QStringLiteral(")"),
                        QStringLiteral("重試中（失敗 ") + n + QStringLiteral(" 次）"),
                        QStringLiteral("重试中（失败 ") + n + QStringLiteral(" 次）"));
    }
    if (s.lastError && !s.offline)
        l.lastError = tr3("Last error: ", "上次錯誤：", "上次错误：") + lastErrorText(s.lastError);
    return l;
}

// The connections come first, then refresh() fills the card at once with the account as not set
// up, and reload() corrects it when the reads finish.
CloudSyncViewModel::CloudSyncViewModel(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    if (deps_.status)
        connect(deps_.status, &cloudsync::CloudSyncStatusNotifier::changed, this, &CloudSyncViewModel::refresh);
    if (deps_.controller)
        connect(deps_.controller, &DeviceRoleController::stateChanged, this, &CloudSyncViewModel::onControllerState);
    if (deps_.onStoreChanged)
        deps_.onStoreChanged(this, [this] { reload(); });
    deps_.services.onLanguageChange(this, [this] { refresh(); });
    refresh();
    reload();
}

// A suspended coroutine holds its own share of the flag, so it can still read it after this object
// is gone.
CloudSyncViewModel::~CloudSyncViewModel() {
    *alive_ = false;
}

// Asked of the controller each time and not stored, so the page learns of a change through the
// changed() that onControllerState() causes.
bool CloudSyncViewModel::busy() const {
    return deps_.controller && deps_.controller->state().busy;
}

// Emits even when the lines come out the same, because busy, registered and enableShown share this
// signal.
void CloudSyncViewModel::refresh() {
    const cloudsync::CloudSyncStatusState status =
        deps_.status ? deps_.status->state() : cloudsync::CloudSyncStatusState();
    lines_ = cloudSyncCardLines(status, userStatus_, storeCode_);
    emit changed();
}

// The refresh comes before the toast check, so the card follows the controller even where there is
// no toast to show.
void CloudSyncViewModel::onControllerState() {
    refresh();
    const DeviceRoleSwitchState& s = deps_.controller->state();
    AppToast* toast = deps_.services.toast;
    if (!toast)
        return;
    // An error outranks the outcome, and an outcome not named here shows nothing.
    if (s.error)
        toast->error(tr3("Sync failed: ", "同步失敗：", "同步失败：") + fromUtf8(*s.error));
    else if (s.done == std::string("sync"))
        toast->success(tr3("Sync complete", "同步完成", "同步完成"));
    else if (s.done == std::string("offline"))
        toast->error(tr3("Offline — changes will upload when reconnected", "離線 — 連網後自動上傳", "离线 — 连网后自动上传"));
    else if (s.done == std::string("busy"))
        toast->success(tr3("Sync already in progress", "同步進行中…", "同步进行中…"));
}

// Both reads go into locals and are stored together at the end, so the card never mixes a new
// status with an old code.
QCoro::Task<> CloudSyncViewModel::load() {
    const std::shared_ptr<bool> alive = alive_;
    std::optional<std::string> status;
    std::optional<std::string> code;
    try {
        if (deps_.readUserStatus)
            status = co_await deps_.readUserStatus();
    } catch (...) {
        // An unread status shows as not set up, as while it loads.
        status.reset();
    }
    // The next read goes through deps_, a member, so the object must still exist here.
    if (!*alive)
        co_return;
    try {
        if (deps_.readStoreCode)
            code = co_await deps_.readStoreCode();
    } catch (...) {
        // A failed read hides the support code line and does not hold back the status read before
        // it.
        code.reset();
    }
    if (!*alive)
        co_return;
    userStatus_ = status;
    storeCode_ = code.value_or(std::string());
    refresh();
}

void CloudSyncViewModel::reload() {
    utils::detach(load(), {});
}

// A tap during a running pass is dropped, not queued. The outcome comes back through
// onControllerState().
void CloudSyncViewModel::syncNow() {
    if (!deps_.controller || busy())
        return;
    utils::detach(deps_.controller->syncNow(), {});
}

QCoro::Task<> CloudSyncViewModel::runEnableCloudUpload() {
    if (!deps_.registerAccount)
        co_return;
    if (deps_.userAction)
        deps_.userAction("tap_enable_cloud_upload", "cloud_sync");
    const std::shared_ptr<bool> alive = alive_;
    // The copy keeps the callbacks alive in the coroutine's frame, even if the page closes while
    // one of them is running.
    const Deps d = deps_;
    const bool registeredNow = co_await d.registerAccount();
    if (!registeredNow || !*alive)
        co_return;
    // The cloud user status is read again, then the first backup is offered.
    co_await load();
    // load() also returns quietly when the object has gone, so the flag is looked at again.
    if (!*alive)
        co_return;
    if (d.offerFirstBackup) {
        // Captures the flag and not this, so it can be called after the page has closed.
        std::function<bool()> stillShown = [alive] { return *alive; };
        co_await d.offerFirstBackup(std::move(stillShown));
    }
    if (!*alive)
        co_return;
    if (d.services.toast)
        d.services.toast->success(tr3("Cloud upload enabled.", "已啟用雲端上傳。", "已启用云端上传。"));
}

void CloudSyncViewModel::enableCloudUpload() {
    // Copied because the handler may run once the view model no longer exists.
    const ScreenServices services = deps_.services;
    utils::detach(runEnableCloudUpload(), [services](std::exception_ptr e) {
        services.file(obs::failureEvent("cloud sync: enable cloud upload failed", e));
    });
}

} // namespace glimmerpad::settings
