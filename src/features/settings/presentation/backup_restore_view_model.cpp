#include "features/settings/presentation/backup_restore_view_model.h"

#include "core/data/notice_domains.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QDebug>
#include <QPointer>
#include <QUrl>

namespace glimmerpad::settings {

// The steps the two tools share, over the page's view-model while it lives.
struct BackupToolSteps {
    static bool busy(const BackupRestoreViewModel* vm) { return vm->loader_ != nullptr; }

    static void showLoader(BackupRestoreViewModel* vm, const QString& text) {
        vm->loader_ = new BlockingLoaderModel(text, vm);
        if (KitDialogs* dialogs = vm->deps_.services.dialogs) {
            QVariantMap properties;
            properties.insert(QStringLiteral("vm"), QVariant::fromValue(static_cast<QObject*>(vm->loader_)));
            utils::detach(dialogs->showAt(QUrl(QStringLiteral(
                                              "qrc:/Glimmerpad/features/settings/presentation/BlockingLoaderDialog.qml")),
                                          properties),
                          {});
        }
    }

    static void closeLoader(BackupRestoreViewModel* vm) {
        delete vm->loader_;   // its dialog closes with it
        vm->loader_ = nullptr;
    }

    static const BackupRestoreViewModel::Deps& deps(const BackupRestoreViewModel* vm) { return vm->deps_; }
};

namespace {

using Deps = BackupRestoreViewModel::Deps;

// The debug line and the event of a tool that failed.
void reportToolFailure(const Deps& d, const std::string& operation, std::exception_ptr error) {
    const std::string text = obs::failureText(error);
    qDebug().noquote() << "[BackupRestoreScreen]" << QString::fromStdString(operation) << "failed:"
                       << QString::fromStdString(text);
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::error;
    draft.message = "admin data: " + operation + " failed (" + obs::errorTypeName(error) + ")";
    draft.context = {{"reason", operation}};
    draft.error = error;
    d.services.file(std::move(draft));
}

void toastError(const Deps& d, const QString& message) {
    if (d.services.toast)
        d.services.toast->error(message);
}

// Every screen reads again: no reply of the primary names what the wipe removed.
void refreshEveryDomain(data::DomainBus* bus) {
    data::refreshImportedDomains(bus, {}, true);
}

QCoro::Task<> signOut(Deps d, bool endShift) {
    if (d.logout)
        co_await d.logout(endShift);
}

// After a wipe: the device is an unconfigured primary in the setup wizard.
QCoro::Task<> afterReset(Deps d) {
    if (d.switchToPrimary)
        d.switchToPrimary();
    refreshEveryDomain(d.services.bus.data());
    if (d.resetWelcomePrompt)
        d.resetWelcomePrompt();
    // The flag before the sign-out: without a session the router's first rule then sends the device to
    // the wizard, not to the PIN pad.
    if (d.setOnboarded)
        d.setOnboarded(false);
    co_await signOut(d, false);
    if (d.go)
        d.go(QStringLiteral("/onboarding"));
}

// After a demonstration load: an onboarded primary at the PIN pad. The load's reply named the
// domains it changed, and every screen of those has read again.
QCoro::Task<> afterLoad(Deps d) {
    if (d.switchToPrimary)
        d.switchToPrimary();
    co_await signOut(d, true);
    if (d.resetWelcomePrompt)
        d.resetWelcomePrompt();
    if (d.setOnboarded)
        d.setOnboarded(true);
    if (d.go)
        d.go(QStringLiteral("/pin"));
}

enum class Tool { reset, loadDemo };

struct ToolTexts {
    QString title, message, confirm, icon, loading, failed;
    std::string operation;
};

ToolTexts textsOf(Tool tool) {
    if (tool == Tool::reset)
        return {tr3("Reset all data?", "確定重置所有資料？", "确定重置所有资料？"),
                tr3("This deletes ALL local data including open orders and returns to setup. Data already uploaded to "
                    "the cloud is NOT removed.",
                    "這會刪除所有本地資料（含未結帳訂單）並回到初始設定。已上傳到雲端的資料不會被清除。",
                    "这会删除所有本地资料（含未结账订单）并回到初始设置。已上传到云端的资料不会被清除。"),
                tr3("Reset", "重置", "重置"), QStringLiteral("trash"), tr3("Resetting…", "重置中…", "重置中…"),
                tr3("Reset failed. Please try again.", "重置失敗，請再試一次。", "重置失败，请再试一次。"),
                "reset_all_data"};
    return {tr3("Load demo data?", "載入示範資料？", "载入示范资料？"),
            tr3("Adds demo orders and daily records since the last order and fills in any missing sample staff, menu "
                "and customers. It may also add demo activity to existing gift cards, appointments, business sessions "
                "and customer totals, so use it only on demo or test stores.",
                "會補上最後一張訂單之後的示範訂單與日常紀錄，並補齊缺少的示範員工、菜單與客人。也可能在現有的禮品卡、預約、營業時段與客人累計金額上加入示範紀錄，建議只用於示範或測試用的店。",
                "会补上最后一张订单之后的示范订单与日常纪录，并补齐缺少的示范员工、菜单与客人。也可能在现有的礼品卡、预约、营业时段与客人累计金额上加入示范纪录，建议只用于示范或测试用的店。"),
            tr3("Load demo data", "載入", "载入"), QStringLiteral("sparkle"),
            tr3("Loading demo data…", "載入示範資料中…", "载入示范资料中…"),
            tr3("Couldn't load demo data. Please try again.", "載入示範資料失敗，請再試一次。", "载入示范资料失败，请再试一次。"),
            "seed_demo_data"};
}

QCoro::Task<bool> confirmTool(Deps d, ToolTexts t) {
    if (!d.services.dialogs)
        co_return false;
    const bool confirmed =
        co_await d.services.dialogs->confirmSettings(t.title, t.message, t.confirm, QString(), true, t.icon);
    co_return confirmed;
}

QCoro::Task<> runTool(AdminRepository& repository, Tool tool) {
    if (tool == Tool::reset)
        co_await repository.resetAllData();
    else
        co_await repository.seedDemoData();
}

// One tool under the privilege: the confirmation, the loader and the suspended cloud tick around the
// tool, then the way the device goes on. The page may go at any wait: what comes after it reads the
// copy of its ports taken first, and the cloud tick is resumed whatever happened.
QCoro::Task<> toolSteps(QPointer<BackupRestoreViewModel> page, std::shared_ptr<bool> alive, Tool tool) {
    if (!*alive || !page || BackupToolSteps::busy(page))
        co_return;
    const Deps d = BackupToolSteps::deps(page);
    const ToolTexts texts = textsOf(tool);
    const bool confirmed = co_await confirmTool(d, texts);
    if (!confirmed || !*alive || !page || BackupToolSteps::busy(page))
        co_return;
    BackupToolSteps::showLoader(page, texts.loading);
    if (d.suspendCloudSync)
        d.suspendCloudSync(true);
    std::exception_ptr failure;
    try {
        co_await runTool(*d.repository, tool);
    } catch (...) {
        failure = std::current_exception();
    }
    if (d.suspendCloudSync)
        d.suspendCloudSync(false);
    if (failure)
        reportToolFailure(d, texts.operation, failure);
    if (!*alive || !page)
        co_return;
    BackupToolSteps::closeLoader(page);
    if (failure) {
        toastError(d, texts.failed);
        co_return;
    }
    if (tool == Tool::reset)
        co_await afterReset(d);
    else
        co_await afterLoad(d);
}

QCoro::Task<> nothing() {
    co_return;
}

QCoro::Task<> underPrivilege(Deps d, std::function<QCoro::Task<>()> action) {
    co_await d.withSwitchDeviceRole(std::move(action));
}

// A failure that escaped a flow: filed, never thrown into the event loop.
utils::DetachedFailure fileEscaped(ScreenServices services) {
    return [services](std::exception_ptr e) {
        services.file(obs::failureEvent("admin data: tool flow failed", e));
    };
}

} // namespace

BackupRestoreViewModel::BackupRestoreViewModel(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

BackupRestoreViewModel::~BackupRestoreViewModel() {
    *alive_ = false;
}

QCoro::Task<> BackupRestoreViewModel::runLoadDemoData() {
    if (!toolsAvailable())
        return nothing();
    QPointer<BackupRestoreViewModel> page(this);
    std::shared_ptr<bool> alive = alive_;
    std::function<QCoro::Task<>()> action = [page, alive] { return toolSteps(page, alive, Tool::loadDemo); };
    return underPrivilege(deps_, std::move(action));
}

QCoro::Task<> BackupRestoreViewModel::runResetAllData() {
    if (!toolsAvailable())
        return nothing();
    QPointer<BackupRestoreViewModel> page(this);
    std::shared_ptr<bool> alive = alive_;
    std::function<QCoro::Task<>()> action = [page, alive] { return toolSteps(page, alive, Tool::reset); };
    return underPrivilege(deps_, std::move(action));
}

void BackupRestoreViewModel::loadDemoData() {
    utils::detach(runLoadDemoData(), fileEscaped(deps_.services));
}

void BackupRestoreViewModel::resetAllData() {
    utils::detach(runResetAllData(), fileEscaped(deps_.services));
}

} // namespace glimmerpad::settings
