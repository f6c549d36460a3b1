/*
 * Backs the device role page: it shows which role the device plays and walks the owner through the
 * questions that come before a switch. runSwitch picks one of two coroutine flows, each asking its
 * questions in order and ending in a call to the controller; a "no", or the page going away, ends
 * the flow before that call. The outcome comes back separately through the controller's
 * stateChanged signal, which raises a toast and starts fresh reads. Coroutines can outlive the
 * object that started them, so they hold copies of the dependencies and of a shared alive flag,
 * and test that flag after a wait before touching members.
 */
#include "features/settings/presentation/device_role_view_model.h"

#include "core/device/device_role.h"
#include "core/network/client/api_client.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "core/utils/input_validation.h"
#include "core/utils/refusal_words.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QDebug>
#include <QUrl>
#include <QVariantMap>

namespace glimmerpad::settings {

namespace device_role_page {

using Deps = DeviceRoleViewModel::Deps;

QString fromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// What the owner answered about rows only this device holds.
struct UnsyncedAnswer {
    // Set when the switch must not go on. With this false and no choice there was nothing to
    // settle, and the flow continues without one.
    bool cancelled = false;
    std::optional<UnsyncedRowsChoice> choice;
};

UnsyncedAnswer cancelledAnswer() {
    UnsyncedAnswer a;
    a.cancelled = true;
    return a;
}

UnsyncedAnswer chosen(UnsyncedRowsChoice choice) {
    UnsyncedAnswer a;
    a.choice = choice;
    return a;
}

// Builds the handler for a detached task that ends in an exception. It captures the services and
// the label by value because it may run after the caller has returned; the label "page read" is
// filed as "device role: page read failed".
utils::DetachedFailure fileEscaped(ScreenServices services, std::string what) {
    return [services, what](std::exception_ptr e) {
        services.file(obs::failureEvent("device role: " + what + " failed", e));
    };
}

void toastError(const ScreenServices& services, const QString& text) {
    if (services.toast)
        services.toast->error(text);
}

} // namespace device_role_page

// A missing address and an empty one are treated alike, and both give the bracketed placeholder
// for the role.
QString statusIpLine(const std::optional<std::string>& ownIp, device::DeviceRole role,
                     const std::optional<std::string>& primaryIp) {
    const QString colon = QStringLiteral(": ");
    if (role == device::DeviceRole::primary)
        return tr3("This device IP (enter it on Secondary devices)", "本機 IP（在副機上輸入此位址）", "本机 IP（在副机上输入此位址）")
               + colon
               + (ownIp && !ownIp->empty() ? device_role_page::fromUtf8(*ownIp)
                                           : tr3("(not connected to Wi-Fi)", "（未連上 Wi-Fi）", "（未连上 Wi-Fi）"));
    return tr3("Primary IP", "主機 IP", "主机 IP") + colon
           + (primaryIp && !primaryIp->empty()
                  ? device_role_page::fromUtf8(*primaryIp)
                  : tr3("(set after Primary is reachable)", "（連到主機後自動取得）", "（连到主机后自动取得）"));
}

QString deviceRoleSyncFailedMessage(const std::string& code) {
    if (code == "restore_failed_network")
        return tr3("Sync failed: no internet connection. Check your network and try again.",
                   "同步失敗：目前沒有網路連線，請檢查網路後再試一次。", "同步失败：目前没有网络连接，请检查网络后再试一次。");
    if (code == "unsynced_upload_failed")
        return tr3("Couldn't upload the records. Check the internet connection and try again; the role was not switched.",
                   "資料沒能上傳。請檢查網路後再試一次；角色沒有切換。", "资料没能上传。请检查网络后再试一次；角色没有切换。");
    // When there are no words for this code in the active language, control falls through to the
    // generic line below.
    if (code == "primary_unreachable")
        if (const std::optional<QString> words = refusalWords(activeLanguage(), code))
            return *words;
    // Any other text is appended as it stands, so a code "disk_full" reads "Sync failed:
    // disk_full" in English. askUnsynced also passes the text of a caught exception through here.
    return tr3("Sync failed: ", "同步失敗：", "同步失败：") + device_role_page::fromUtf8(code);
}

// ---- The address dialog ----

PrimaryAddressDialogModel::PrimaryAddressDialogModel(Deps deps, QString initial, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), text_(std::move(initial)) {}

// A scan still waiting holds its own copy of this shared flag, so it can see after it resumes that
// the dialog model is gone.
PrimaryAddressDialogModel::~PrimaryAddressDialogModel() {
    *alive_ = false;
}

// The early return needs both conditions: setting the same text again while an error shows must
// still go on, so that the error is cleared.
void PrimaryAddressDialogModel::setText(const QString& text) {
    if (text == text_ && errorText_.isEmpty())
        return;
    text_ = text;
    errorText_.clear();
    emit changed();
}

// The field keeps what was typed, spaces included; the trimmed form is what gets checked and sent
// out. Invalid text emits no confirmed signal, only the error.
void PrimaryAddressDialogModel::confirm() {
    const QString address = text_.trimmed();
    if (utils::isValidIpv4(address)) {
        emit confirmed(address);
        return;
    }
    errorText_ = tr3("Enter a valid IP address, e.g. 192.168.1.10.", "請輸入正確的 IP 位址，例如 192.168.1.10。",
                     "请输入正确的 IP 位址，例如 192.168.1.10。");
    emit changed();
}

void PrimaryAddressDialogModel::scan() {
    if (scanning_)
        return;
    utils::detach(runScan(), device_role_page::fileEscaped(deps_.services, "primary scan"));
}

// Looks up the store id, then searches the network for that store's primary. A hit replaces the
// typed text, while a miss leaves it alone and shows a toast.
QCoro::Task<> PrimaryAddressDialogModel::runScan() {
    // Both copies are taken before the first wait, while the object certainly exists. After a
    // wait, reading alive_ or deps_ through a destroyed object would be invalid, but these locals
    // live in the coroutine.
    const std::shared_ptr<bool> alive = alive_;
    const Deps d = deps_;
    const QString none = tr3("No Primary found on this network. Enter the IP manually.", "在此網路上找不到主機，請手動輸入 IP。",
                             "在此网络上找不到主机，请手动输入 IP。");
    std::optional<std::string> storeId;
    if (d.storeId)
        storeId = co_await d.storeId();
    if (!*alive)
        co_return;
    // Without a store id or a locate function there is nothing to search for, so the owner gets
    // the same advice as after a search that finds nothing: type the address.
    if (!storeId || storeId->empty() || !d.locate) {
        device_role_page::toastError(d.services, none);
        co_return;
    }
    scanning_ = true;
    emit changed();
    std::optional<std::string> found;
    std::exception_ptr failure;
    try {
        found = co_await d.locate(*storeId);
    } catch (...) {
        // Held rather than left to escape here, so that the alive check and the reset of the
        // scanning flag run first. If the dialog model is gone by then, the failure is dropped.
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    scanning_ = false;
    if (failure) {
        emit changed();
        // Thrown on to whoever awaits the scan; when scan() started it, the handler given to
        // detach files it.
        std::rethrow_exception(failure);
    }
    if (found) {
        text_ = device_role_page::fromUtf8(*found);
        errorText_.clear();
    } else {
        device_role_page::toastError(d.services, none);
    }
    emit changed();
}

// ---- The page ----

struct DeviceRoleFlows {
    static const DeviceRoleViewModel::Deps& deps(const DeviceRoleViewModel* vm) { return vm->deps_; }
    // The header names this struct a friend, which lets the free functions below record the open
    // dialog in the page's private member.
    static void setDialog(DeviceRoleViewModel* vm, PrimaryAddressDialogModel* dialog) { vm->addressDialog_ = dialog; }
};

namespace device_role_page {

// The flag is a shared copy and the page a QPointer, so both can be tested after the page has been
// destroyed. The flows call this after a wait and before they use the page again or start the
// switch.
bool gone(const QPointer<DeviceRoleViewModel>& page, const std::shared_ptr<bool>& alive) {
    return !*alive || !page;
}

// The parameters are taken by value because a coroutine keeps its parameters across a wait, and a
// reference could outlive what it refers to. With no dialog service the answer is "no", so a step
// that needs consent does not proceed.
QCoro::Task<bool> confirm(Deps d, QString title, QString message, QString confirmLabel, QString cancelLabel, bool danger,
                          QString icon) {
    if (!d.services.dialogs)
        co_return false;
    const bool confirmed = co_await d.services.dialogs->confirmSettings(title, message, confirmLabel, cancelLabel, danger, icon);
    co_return confirmed;
}

// Asks what to do with the rows the coming switch would leave behind; nothing when there are none.
QCoro::Task<UnsyncedAnswer> askUnsynced(QPointer<DeviceRoleViewModel> page, std::shared_ptr<bool> alive, Deps d,
                                        bool forPrimary) {
    std::int64_t n = 0;
    std::exception_ptr failure;
    try {
        // The flag says which switch is coming, and the controller counts the rows that matter for
        // it: true on the way to primary, false on the way to secondary.
        n = co_await d.controller->pendingUnsyncedRows(forPrimary);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Rows that cannot be counted cannot be settled: the switch does not start, and says why.
        if (!gone(page, alive))
            toastError(d.services, deviceRoleSyncFailedMessage(obs::failureText(failure)));
        co_return cancelledAnswer();
    }
    // Neither cancelled nor a choice: the caller goes on and hands the controller an empty choice.
    if (n <= 0)
        co_return UnsyncedAnswer();
    if (gone(page, alive))
        co_return cancelledAnswer();
    const QString count = QString::number(n);
    const QString title = tr3(count + QStringLiteral(" records not uploaded yet"), QStringLiteral("還有 ") + count + QStringLiteral(" 筆資料沒上傳"),
                              QStringLiteral("还有 ") + count + QStringLiteral(" 笔资料没上传"));
    const QString primaryMessage =
        tr3("This device was the main POS before and still holds records it never uploaded. They go to the cloud for "
            "review first (they never overwrite newer data), then this device downloads the store's latest data.",
            "這台機器以前是主機，還有沒上傳的資料。它們會先送到雲端待審區（不會覆蓋任何較新的資料），之後才下載店裡最新的資料。",
            "这台机器以前是主机，还有没上传的资料。它们会先送到云端待审区（不会覆盖任何较新的资料），之后才下载店里最新的资料。");
    const QString secondaryMessage =
        tr3("This device is the main POS and these records exist only here; a secondary device never uploads. Upload "
            "them to the cloud before switching, or the store loses them.",
            "這台是主機，這些資料目前只存在這台機器上；從機不會上傳資料。切換前請先上傳到雲端，否則店裡會失去這些資料。",
            "这台是主机，这些资料目前只存在这台机器上；从机不会上传资料。切换前请先上传到云端，否则店里会失去这些资料。");
    const QString message = forPrimary ? primaryMessage : secondaryMessage;
    // A "no" here does not yet discard anything; it leads to the second question. With 3 rows the
    // titles are "3 records not uploaded yet" and then "Discard 3 records?".
    const bool upload = co_await confirm(d, title, message, tr3("Upload and continue", "上傳後繼續", "上传后继续"),
                                         tr3("Don't upload", "不上傳", "不上传"), false, QStringLiteral("cloud-upload"));
    if (upload)
        co_return chosen(UnsyncedRowsChoice::upload);
    if (gone(page, alive))
        co_return cancelledAnswer();
    const QString discardTitle = tr3(QStringLiteral("Discard ") + count + QStringLiteral(" records?"),
                                     QStringLiteral("放棄 ") + count + QStringLiteral(" 筆資料？"),
                                     QStringLiteral("放弃 ") + count + QStringLiteral(" 笔资料？"));
    const bool discard = co_await confirm(
        d, discardTitle,
        tr3("They exist only on this device and will be permanently lost.", "這些資料只存在這台機器上，放棄後就永遠找不回來。",
            "这些资料只存在这台机器上，放弃后就永远找不回来。"),
        tr3("Discard and continue", "放棄並繼續", "放弃并继续"), QString(), true, QStringLiteral("warning"));
    if (discard)
        co_return chosen(UnsyncedRowsChoice::discard);
    // Declining both questions stops the switch, so rows are given up only after an explicit yes
    // to the discard question.
    co_return cancelledAnswer();
}

// Runs as the action behind the privilege check. The order matters: the general confirmation comes
// first, then the question about rows, and the controller is called only when both are settled.
QCoro::Task<> confirmBecomePrimary(QPointer<DeviceRoleViewModel> page, std::shared_ptr<bool> alive, Deps d) {
    // The page may have closed while a PIN was being asked for, before this action started.
    if (gone(page, alive))
        co_return;
    const bool confirmed = co_await confirm(
        d, tr3("Become Primary?", "切換為主機？", "切换为主机？"),
        tr3("This device will host the database for all other devices. Network is required to download the latest data "
            "from the cloud. Continue?",
            "本裝置將承擔資料庫主機角色，需要網路以下載雲端最新資料。繼續嗎？", "本设备将承担资料库主机角色，需要网络以下载云端最新资料。继续吗？"),
        tr3("Become Primary", "切換為主機", "切换为主机"), QString(), false, QStringLiteral("point-of-sale"));
    if (!confirmed || gone(page, alive))
        co_return;
    const UnsyncedAnswer answer = co_await askUnsynced(page, alive, d, true);
    if (answer.cancelled || gone(page, alive))
        co_return;
    // No result is read here; success or failure reaches the owner through onControllerState.
    co_await d.controller->becomePrimary(answer.choice);
}

// Gives the address the dialog closed with, or none when it was dismissed, there is no dialog
// service or the page is gone. The stored address, if there is one, fills the field at the start.
QCoro::Task<std::optional<QString>> askAddress(QPointer<DeviceRoleViewModel> page, std::shared_ptr<bool> alive, Deps d) {
    if (!d.services.dialogs || gone(page, alive))
        co_return std::nullopt;
    const std::optional<std::string> stored = d.primaryAddress->address();
    // The page is the parent, so destroying the page destroys this model too. The QPointer then
    // turns null, which is why it is tested before deleteLater below.
    QPointer<PrimaryAddressDialogModel> dialog =
        new PrimaryAddressDialogModel(d.scan, stored ? fromUtf8(*stored) : QString(), page.data());
    DeviceRoleFlows::setDialog(page, dialog);
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(static_cast<QObject*>(dialog.data())));
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/settings/presentation/PrimaryAddressDialog.qml"));
    const QVariant answer = co_await d.services.dialogs->showSettings(url, properties);
    if (dialog)
        dialog->deleteLater();
    if (gone(page, alive))
        co_return std::nullopt;
    // Comes after the check above because it writes into the page.
    DeviceRoleFlows::setDialog(page, nullptr);
    const QString address = answer.toString();
    // A dialog closed without a value gives a QVariant that converts to an empty string, which
    // counts as a cancel.
    if (address.isEmpty())
        co_return std::nullopt;
    co_return address;
}

// An exception is logged by its type and becomes true, so a failed check leads to the warning
// instead of a silent switch.
QCoro::Task<bool> egiftUnfinished(Deps d) {
    try {
        const bool unfinished = co_await d.controller->egiftUnfinishedWork();
        co_return unfinished;
    } catch (...) {
        // Work that cannot be checked counts as unfinished.
        qDebug().noquote() << QStringLiteral("device role: e-gift check failed (")
                                  + fromUtf8(obs::errorTypeName(std::current_exception())) + QStringLiteral(")");
    }
    co_return true;
}

// Asks in this order: unfinished e-gift work, the address, the confirmation, the rows not
// uploaded. The rows come last, so the choice to upload or discard is made only once the rest of
// the switch is agreed.
QCoro::Task<> confirmBecomeSecondary(QPointer<DeviceRoleViewModel> page, std::shared_ptr<bool> alive, Deps d) {
    // The e-gift question concerns work that a primary sends, so a device in another role skips
    // straight to the address.
    if (d.roles->role() == device::DeviceRole::primary) {
        const bool unfinished = co_await egiftUnfinished(d);
        if (gone(page, alive))
            co_return;
        if (unfinished) {
            const bool anyway = co_await confirm(
                d, tr3("Unfinished E-Gift payments", "E-Gift 尚未完成", "E-Gift 尚未完成"),
                tr3("This device still has E-Gift payments or returns that are not finished. Only the Primary sends them; "
                    "after the switch they wait until this device is Primary again. Switch anyway?",
                    "本裝置還有未完成的 E-Gift 付款或退回。只有主機會送出它們；切換後要等本裝置再成為主機才會處理。仍要切換嗎？",
                    "本设备还有未完成的 E-Gift 付款或退回。只有主机会送出它们；切换后要等本设备再成为主机才会处理。仍要切换吗？"),
                tr3("Switch anyway", "仍要切換", "仍要切换"), QString(), true, QStringLiteral("credit-card"));
            if (!anyway || gone(page, alive))
                co_return;
        }
    }
    const std::optional<QString> address = co_await askAddress(page, alive, d);
    if (!address || gone(page, alive))
        co_return;
    const bool confirmed = co_await confirm(
        d, tr3("Primary IP Address", "主機 IP 位址", "主机 IP 位址"),
        tr3("This device will switch to Secondary mode and connect to the Primary device.", "本裝置將切換為分機並連接主機。",
            "本设备将切换为分机并连接主机。"),
        tr3("Become Secondary", "切換為分機", "切换为分机"), QString(), false, QStringLiteral("devices"));
    if (!confirmed || gone(page, alive))
        co_return;
    const UnsyncedAnswer answer = co_await askUnsynced(page, alive, d, false);
    if (answer.cancelled || gone(page, alive))
        co_return;
    co_await d.controller->becomeSecondary(address->toStdString(), answer.choice);
}

// This wrapper is a coroutine so that its copy of the dependencies, and the std::function called
// from it, stay alive until the privileged action ends. Returning the inner task directly from
// runSwitch would let its local copy go at the return.
QCoro::Task<> underPrivilege(Deps d, std::function<QCoro::Task<>()> action) {
    co_await d.withSwitchDeviceRole(std::move(action));
}

// A finished task for runSwitch, which is a plain function and must return one even when there is
// nothing to do.
QCoro::Task<> nothing() {
    co_return;
}

} // namespace device_role_page

// Subscribes to whatever can change the displayed texts, then starts the API check and the page
// read without waiting for them. Until they finish, the page shows it is offline, with no rows to
// report.
DeviceRoleViewModel::DeviceRoleViewModel(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    if (deps_.controller)
        connect(deps_.controller, &DeviceRoleController::stateChanged, this, &DeviceRoleViewModel::onControllerState);
    if (deps_.roles)
        roleWatch_ = deps_.roles->onChanged([this](device::DeviceRole) { emit changed(); });
    if (deps_.primaryAddress)
        addressWatch_ = deps_.primaryAddress->onChanged([this] { emit changed(); });
    // The texts are built in the active language each time they are read, so a change signal is
    // enough to have them read again.
    deps_.services.onLanguageChange(this, [this] { emit changed(); });
    utils::detach(ping(), device_role_page::fileEscaped(deps_.services, "api check"));
    reload();
}

DeviceRoleViewModel::~DeviceRoleViewModel() {
    *alive_ = false;
}

QString DeviceRoleViewModel::roleText() const {
    return deps_.roles && deps_.roles->role() == device::DeviceRole::primary ? tr3("Primary", "主機", "主机")
                                                                            : tr3("Secondary", "分機", "分机");
}

QString DeviceRoleViewModel::ipLine() const {
    const device::DeviceRole role = deps_.roles ? deps_.roles->role() : device::DeviceRole::primary;
    const std::optional<std::string> primary = deps_.primaryAddress ? deps_.primaryAddress->address() : std::nullopt;
    return statusIpLine(ownIp_, role, primary);
}

QString DeviceRoleViewModel::unsentText() const {
    if (unsent_ <= 0)
        return {};
    const QString n = QString::number(unsent_);
    return tr3(QStringLiteral("This device still holds ") + n
                   + QStringLiteral(" records it never uploaded. You'll be asked what to do with them when it becomes the "
                                    "main POS again."),
               QStringLiteral("這台機器還保留 ") + n + QStringLiteral(" 筆沒上傳的資料；之後要成為主機時會詢問怎麼處理。"),
               QStringLiteral("这台机器还保留 ") + n + QStringLiteral(" 笔没上传的资料；之后要成为主机时会询问怎么处理。"));
}

// Shown only on a primary with at least one held write; otherwise the label is empty, even if a
// count was read.
QString DeviceRoleViewModel::heldLabel() const {
    if (held_ <= 0 || !deps_.roles || deps_.roles->role() != device::DeviceRole::primary)
        return {};
    const QString n = QString::number(held_);
    return tr3(n + QStringLiteral(" records from the outage need review"),
               QStringLiteral("停機期間有 ") + n + QStringLiteral(" 筆單據待確認"),
               QStringLiteral("停机期间有 ") + n + QStringLiteral(" 笔单据待确认"));
}

bool DeviceRoleViewModel::offersPrimary() const {
    return deps_.roles && deps_.roles->role() == device::DeviceRole::secondary;
}

bool DeviceRoleViewModel::busy() const {
    return deps_.controller && deps_.controller->state().busy;
}

// Measures reachability with one small GET. Any exception counts as offline, including one from
// requireClient, which is why that call sits inside the try. The previous online value stays until
// the answer is in.
QCoro::Task<> DeviceRoleViewModel::ping() {
    const std::shared_ptr<bool> alive = alive_;
    bool answered = false;
    try {
        const std::shared_ptr<network::ApiClient> client = deps_.services.requireClient();
        network::ApiRequest request = network::ApiClient::make("GET", "/api/settings", std::nullopt);
        request.setFlag("noEmergencyBuffer");
        co_await client->send(request);
        answered = true;
    } catch (...) {
        answered = false;
    }
    if (!*alive)
        co_return;
    online_ = answered;
    emit changed();
}

// Makes three independent reads, one after another, each with its own try so that a failure in one
// does not stop the next. A missing function or a failed read leaves none or 0.
QCoro::Task<> DeviceRoleViewModel::load() {
    const std::shared_ptr<bool> alive = alive_;
    const DeviceRoleViewModel::Deps d = deps_;
    std::optional<std::string> own;
    std::int64_t unsent = 0;
    std::int64_t held = 0;
    try {
        if (d.ownIp)
            own = co_await d.ownIp();
    } catch (...) {
        own.reset();
    }
    try {
        if (d.unsentPrimaryRows)
            unsent = co_await d.unsentPrimaryRows();
    } catch (...) {
        unsent = 0;
    }
    try {
        if (d.held) {
            const std::vector<sync::HeldOutageWrite> writes = co_await d.held();
            held = static_cast<std::int64_t>(writes.size());
        }
    } catch (...) {
        held = 0;
    }
    if (!*alive)
        co_return;
    // The three results are stored together after the last wait, so the page changes once and
    // never shows a mix of old and new values.
    ownIp_ = own;
    unsent_ = unsent;
    held_ = held;
    emit changed();
}

void DeviceRoleViewModel::reload() {
    utils::detach(load(), device_role_page::fileEscaped(deps_.services, "page read"));
}

// Not a coroutine itself: the checks and the choice of flow run at the call, from the role held at
// that moment. While the controller is busy the request is ignored.
QCoro::Task<> DeviceRoleViewModel::runSwitch() {
    if (!deps_.controller || !deps_.roles || busy())
        return device_role_page::nothing();
    QPointer<DeviceRoleViewModel> page(this);
    std::shared_ptr<bool> alive = alive_;
    const DeviceRoleViewModel::Deps d = deps_;
    if (offersPrimary()) {
        // The lambda captures copies and passes them by value into the coroutine it calls, so that
        // coroutine does not depend on the lambda still existing after a wait.
        std::function<QCoro::Task<>()> action = [page, alive, d] { return device_role_page::confirmBecomePrimary(page, alive, d); };
        return device_role_page::underPrivilege(d, std::move(action));
    }
    return device_role_page::confirmBecomeSecondary(page, alive, d);
}

void DeviceRoleViewModel::switchRole() {
    utils::detach(runSwitch(), device_role_page::fileEscaped(deps_.services, "switch flow"));
}

void DeviceRoleViewModel::openHeldWrites() {
    if (deps_.openHeldWrites)
        deps_.openHeldWrites();
}

// Runs on each state change of the controller. The page is told first, so that busy is read again
// even when no toast follows; a state still busy has no outcome to report.
void DeviceRoleViewModel::onControllerState() {
    emit changed();
    const DeviceRoleSwitchState& s = deps_.controller->state();
    if (s.busy)
        return;
    AppToast* toast = deps_.services.toast;
    // An error is handled before done and ends here, so a failed switch shows no success toast and
    // starts no new reads.
    if (s.error) {
        if (toast)
            toast->error(deviceRoleSyncFailedMessage(*s.error));
        return;
    }
    if (s.done == std::string("primary") || s.done == std::string("secondary")) {
        if (toast)
            toast->success(s.done == std::string("primary") ? tr3("Now running as Primary", "已切換為主機", "已切换为主机")
                                                           : tr3("Now running as Secondary", "已切換為分機", "已切换为分机"));
        // The device now works in another role, so reachability, its own address and the row
        // counts are read afresh.
        utils::detach(ping(), device_role_page::fileEscaped(deps_.services, "api check"));
        reload();
    }
}

} // namespace glimmerpad::settings
