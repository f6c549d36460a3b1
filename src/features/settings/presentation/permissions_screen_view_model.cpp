/*
 * Edits roles and the permissions they hold. The roles come from a query; seed() copies the chosen
 * one into name_ and the bit set edited_, which setName(), toggle() and setGroup() change until
 * runSave() sends them. seededId_ records whose values the editor holds, so code that wants them
 * loaded afresh clears it before seed() runs. Saving, adding and deleting are coroutines: they
 * copy what they need, await the repository, check alive_ before touching the object again, and
 * leave the roles to be read once more.
 */
#include "features/settings/presentation/permissions_screen_view_model.h"

#include "core/network/client/api_client.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "features/staff/data/role_repository.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QUrl>

namespace glimmerpad::settings {

namespace {

// The key links the table to the title lookup and to the group names QML passes to setGroup(), so
// the three have to agree.
struct PermissionGroup {
    const char* key;
    const char* icon;
    std::vector<Permission> members;
};

// Built on first use and then shared. The order here is the order on screen. Permission::taxExempt
// is in no group, so the editor shows no switch for it.
const std::vector<PermissionGroup>& rolePermissionGroups() {
    static const std::vector<PermissionGroup> groups = {
        {"transactions", "receipt",
         {Permission::voidTicket, Permission::refundOrder, Permission::adjustTip, Permission::adjustPackage,
          Permission::exchangeOrder, Permission::editOrderItems, Permission::overrideDiscount, Permission::overridePrice}},
        {"session", "point-of-sale", {Permission::manageCashMovement, Permission::viewCloseoutReport, Permission::closeSession}},
        {"admin", "gear",
         {Permission::accessReports, Permission::viewOwnReports, Permission::accessCCtransaction, Permission::settleCardBatch,
          Permission::accessSettings, Permission::manageStaff, Permission::manageRolesPermissions, Permission::switchDeviceRole,
          Permission::manageGiftCards, Permission::managePackages, Permission::manageAppointmentModule,
          Permission::manageLoyalty, Permission::exportCustomers}},
        {"appointments", "calendar",
         {Permission::accessAppointments, Permission::viewStaffStatus, Permission::manageBookingRequests}},
    };
    return groups;
}

QString rolePermissionGroupTitle(const std::string& key) {
    if (key == "transactions")
        return tr3("Transactions", "交易操作", "交易操作");
    if (key == "session")
        return tr3("Session & Cash", "班次 & 現金", "班次 & 现金");
    if (key == "admin")
        return tr3("Reports & Admin", "報表 & 管理", "报表 & 管理");
    // The last group is the fallback: a new key without its own branch above would get this title.
    return tr3("Appointments", "預約", "预约");
}

QString rolePermissionLabel(Permission p) {
    // There is no default branch, so a compiler that warns about unhandled enum values can point
    // out a new permission. taxExempt breaks out and gets its wire name as its label.
    switch (p) {
    case Permission::voidTicket: return tr3("Void ticket", "作廢票券", "作废票券");
    case Permission::refundOrder: return tr3("Refund order", "退款訂單", "退款订单");
    case Permission::adjustTip: return tr3("Adjust tip", "調整小費", "调整小费");
    case Permission::adjustPackage: return tr3("Adjust package redemption", "調整套餐核銷", "调整套餐核销");
    case Permission::exchangeOrder: return tr3("Exchange order", "換貨訂單", "换货订单");
    case Permission::editOrderItems: return tr3("Edit order items", "編輯訂單項目", "编辑订单项目");
    case Permission::overrideDiscount: return tr3("Override discount limit", "覆蓋折扣限制", "覆盖折扣限制");
    case Permission::overridePrice: return tr3("Override Price", "改價", "改价");
    case Permission::manageCashMovement: return tr3("Cash in / out", "現金進出", "现金进出");
    case Permission::viewCloseoutReport: return tr3("View close-out report", "查看結班報表", "查看结班报表");
    case Permission::closeSession: return tr3("Close session", "結班", "结班");
    case Permission::accessReports: return tr3("Access reports", "查看報表", "查看报表");
    case Permission::viewOwnReports: return tr3("View own reports only", "只看自己的業績", "只看自己的业绩");
    case Permission::accessCCtransaction: return tr3("Card transactions", "信用卡交易", "信用卡交易");
    case Permission::settleCardBatch: return tr3("Close card batch", "結算批次", "结算批次");
    case Permission::accessSettings: return tr3("Access settings", "存取設定", "存取设置");
    case Permission::manageStaff: return tr3("Manage staff", "管理員工", "管理员工");
    case Permission::manageRolesPermissions: return tr3("Manage roles & permissions", "管理角色與權限", "管理角色与权限");
    case Permission::switchDeviceRole: return tr3("Switch device role", "切換設備角色", "切换设备角色");
    case Permission::manageGiftCards: return tr3("Manage gift cards", "管理禮品卡", "管理礼品卡");
    case Permission::managePackages: return tr3("Manage service packages", "管理服務套餐", "管理服务套餐");
    case Permission::manageAppointmentModule: return tr3("Toggle Appointment module", "開關預約模組", "开关预约模组");
    case Permission::manageLoyalty: return tr3("Toggle loyalty points", "開關會員點數", "开关会员点数");
    case Permission::exportCustomers: return tr3("Export customer list", "匯出客戶資料", "导出客户资料");
    case Permission::accessAppointments: return tr3("Access appointments calendar", "查看預約日曆", "查看预约日历");
    case Permission::viewStaffStatus: return tr3("View staff status on dashboard", "查看儀表板員工狀態", "查看仪表板员工状态");
    case Permission::manageBookingRequests: return tr3("Manage booking requests", "管理預約請求", "管理预约请求");
    case Permission::taxExempt: break;
    }
    return QString::fromLatin1(permissionWire(p));
}

// An exception_ptr can't be inspected directly, so it is thrown again to reach its type. The
// result is empty for an ApiError without a reply and for any other exception, so comparing it
// with 403 or 409 is then simply false.
std::optional<int> roleReplyStatus(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        if (e.reply)
            return e.reply->status;
    } catch (...) {
    }
    return std::nullopt;
}

nlohmann::ordered_json roleEventContext(const char* action) {
    nlohmann::ordered_json c = nlohmann::ordered_json::object();
    c["reason"] = action;
    c["screen"] = "settings";
    return c;
}

QVariantMap roleNameDialogProperties() { return {}; }

// A new role may open the calendar, and nothing else until it is edited.
PermissionSet newRolePermissions() {
    PermissionSet set;
    set.insert(Permission::accessAppointments);
    return set;
}

} // namespace

// A 403 means the role lacks the right, so the text points to a manager; other failures, including
// those without a status, get the general text.
QString rolesActionErrorMessage(const std::exception_ptr& failure) {
    if (roleReplyStatus(failure) == 403)
        return tr3("Your role can't manage roles & permissions. Ask a manager to approve it.",
                   "您的角色無法管理角色與權限，請主管協助授權。", "您的角色无法管理角色与权限，请主管协助授权。");
    return tr3("Couldn't complete that action. Please try again.", "操作失敗，請再試一次。", "操作失败，请再试一次。");
}

PermissionsScreenViewModel::PermissionsScreenViewModel(StaffAdminServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)),
      query_(new QueryOf<std::vector<staff::RoleDto>>(QStringLiteral("roles"), this)) {
    const ScreenServices s = services_.screen;
    // The inner coroutine takes the services as a parameter, because a lambda's captures live in
    // the lambda object, which is gone after the first suspension, while parameters are kept in
    // the coroutine frame.
    query_->setFetch([s]() {
        return [](ScreenServices s) -> QCoro::Task<std::vector<staff::RoleDto>> {
            staff::RoleRepository repository(s.requireClient());
            co_return co_await repository.getAll();
        }(s);
    });
    query_->watch(services_.screen, {models::DataDomain::staff});
    // seed() comes before the signal so that QML, reading back on changed(), finds the editor
    // already matching the new list.
    connect(query_, &Query::changed, this, [this] {
        seed();
        emit changed();
    });
    services_.screen.onLanguageChange(this, [this] { emit changed(); });
    // Started last, once the fetch and the handlers are in place.
    query_->reload();
}

// Running coroutines hold copies of this flag and stop when they find it false.
PermissionsScreenViewModel::~PermissionsScreenViewModel() {
    *alive_ = false;
}

// Falls back to the first role when none is chosen or the chosen one is not in the list: with
// roles 1, 2 and 5 a wanted id of 9 gives role 1. Null means no list or an empty one. The pointer
// leads into the query's value, so callers copy the role before they wait.
const staff::RoleDto* PermissionsScreenViewModel::selected() const {
    const auto& list = query_->value();
    if (!list || list->empty())
        return nullptr;
    const std::int64_t wanted = selectedId_.value_or(list->front().id);
    for (const staff::RoleDto& r : *list)
        if (r.id == wanted)
            return &r;
    return &list->front();
}

// A role's values go into the editor once each time it is chosen; edits survive re-reads.
void PermissionsScreenViewModel::seed() {
    const staff::RoleDto* role = selected();
    // Re-reads normally stop here, which keeps unsaved edits. If the chosen role has vanished,
    // selected() gives another id and the editor is filled from that role instead.
    if (!role || seededId_ == role->id)
        return;
    seededId_ = role->id;
    name_ = role->name;
    edited_.reset();
    // An owner is shown with the full set, whatever the role record lists.
    const PermissionSet held = role->isOwner ? PermissionSet::all() : role->permissions;
    for (Permission p : held)
        edited_.set(static_cast<std::size_t>(p));
}

QString PermissionsScreenViewModel::listState() const {
    // A list already held wins over a later failure, so a failed re-read leaves the roles on
    // screen.
    if (query_->value())
        return QStringLiteral("ready");
    return query_->failed() ? QStringLiteral("error") : QStringLiteral("loading");
}

QString PermissionsScreenViewModel::errorText() const { return query_->failed() ? query_->errorText() : QString(); }

QVariantList PermissionsScreenViewModel::roles() const {
    QVariantList out;
    // Compared with selected() and not selectedId_, so the fallback role is marked even when
    // nothing has been chosen.
    const staff::RoleDto* chosen = selected();
    if (const auto& list = query_->value())
        for (const staff::RoleDto& r : *list) {
            QVariantMap row;
            row.insert(QStringLiteral("id"), qint64(r.id));
            row.insert(QStringLiteral("name"), r.name);
            row.insert(QStringLiteral("locked"), r.isSystem || r.isOwner);
            row.insert(QStringLiteral("selected"), chosen && chosen->id == r.id);
            out.append(row);
        }
    return out;
}

bool PermissionsScreenViewModel::ownerSelected() const {
    const staff::RoleDto* r = selected();
    return r && r->isOwner;
}

// A system role counts as locked here and can't be deleted, yet runSave() refuses the owner role
// alone.
bool PermissionsScreenViewModel::lockedSelected() const {
    const staff::RoleDto* r = selected();
    return r && (r->isOwner || r->isSystem);
}

void PermissionsScreenViewModel::setName(const QString& name) {
    if (name == name_)
        return;
    name_ = name;
    emit changed();
}

// Turns the bits back into the set type the repository takes; the enum value is the bit index, as
// in seed().
PermissionSet PermissionsScreenViewModel::edited() const {
    PermissionSet out;
    for (Permission p : allPermissions())
        if (edited_.test(static_cast<std::size_t>(p)))
            out.insert(p);
    return out;
}

QVariantList PermissionsScreenViewModel::groups() const {
    QVariantList out;
    for (const PermissionGroup& g : rolePermissionGroups()) {
        QVariantList members;
        // Starts true and is cleared by the first member that is off: with two of the three
        // "session" permissions on, allOn is false.
        bool allOn = true;
        for (Permission p : g.members) {
            const bool on = edited_.test(static_cast<std::size_t>(p));
            allOn = allOn && on;
            QVariantMap m;
            m.insert(QStringLiteral("key"), QString::fromLatin1(permissionWire(p)));
            m.insert(QStringLiteral("label"), rolePermissionLabel(p));
            m.insert(QStringLiteral("on"), on);
            members.append(m);
        }
        QVariantMap group;
        group.insert(QStringLiteral("key"), QString::fromLatin1(g.key));
        group.insert(QStringLiteral("title"), rolePermissionGroupTitle(g.key));
        group.insert(QStringLiteral("icon"), QString::fromLatin1(g.icon));
        group.insert(QStringLiteral("allOn"), allOn);
        group.insert(QStringLiteral("members"), members);
        out.append(group);
    }
    return out;
}

void PermissionsScreenViewModel::select(qint64 id) {
    selectedId_ = id;
    // Cleared so that choosing a role loads its stored values even if it is the one being edited,
    // which drops unsaved edits. The id isn't checked; an unknown one ends at the fallback in
    // selected().
    seededId_.reset();
    seed();
    emit changed();
}

void PermissionsScreenViewModel::toggle(const QString& permission, bool on) {
    const std::optional<Permission> p = permissionFromWire(permission.toStdString());
    // An unknown wire name changes nothing and sends no signal.
    if (!p)
        return;
    edited_.set(static_cast<std::size_t>(*p), on);
    emit changed();
}

void PermissionsScreenViewModel::setGroup(const QString& group, bool on) {
    // A key that matches no group leaves the bits as they are, though changed() is still sent.
    for (const PermissionGroup& g : rolePermissionGroups())
        if (group == QLatin1String(g.key))
            for (Permission p : g.members)
                edited_.set(static_cast<std::size_t>(p), on);
    emit changed();
}

void PermissionsScreenViewModel::toastError(const QString& text) const {
    if (services_.screen.toast)
        services_.screen.toast->error(text);
}

void PermissionsScreenViewModel::report(const char* action, const std::exception_ptr& failure) const {
    qDebug().noquote() << "[PermissionsScreen]" << action << "failed:" << QString::fromStdString(obs::summarizeError(failure));
    obs::ObsEventDraft d;
    d.type = "error";
    d.severity = obs::ObsSeverity::error;
    // For the action "save" the message begins "role: save failed (", followed by the error's type
    // name; the error itself travels in d.error.
    d.message = std::string("role: ") + action + " failed (" + obs::errorTypeName(failure) + ")";
    d.context = roleEventContext(action);
    d.error = failure;
    services_.screen.file(std::move(d));
}

// Reads the roles again and waits for the answer; false when that read failed.
QCoro::Task<bool> PermissionsScreenViewModel::reread() {
    const auto alive = alive_;
    QueryOf<std::vector<staff::RoleDto>>* query = query_;
    query->reload();
    // Waits only while a read is under way. If reload() had already finished, settled would not
    // come again for it and the coroutine would hang.
    if (query->loading())
        co_await qCoro(query, &Query::settled);
    // Checked before the query is read, because the query is a child of this object and goes with
    // it.
    if (!*alive)
        co_return false;
    co_return !query->failed();
}

void PermissionsScreenViewModel::save() {
    if (!saving_)
        runSave();
}

QCoro::Task<> PermissionsScreenViewModel::runSave() {
    const staff::RoleDto* role = selected();
    // Checks saving_ itself as well, so a direct call can't start a second save beside a running
    // one.
    if (!role || role->isOwner || saving_)
        co_return;
    // The query's value may be replaced during the wait, so the role is copied while the pointer
    // is good.
    const staff::RoleDto target = *role;
    const auto alive = alive_;
    saving_ = true;
    emit changed();
    // Kept outside the try block so that a failed request and a failed re-read below can share one
    // report and one toast.
    std::exception_ptr failure;
    try {
        staff::RoleRepository repository(services_.screen.requireClient());
        // The name and bits are taken as they are at this moment. The role's unknownPermissions go
        // back just as they were read.
        co_await repository.update(target.id, name_.trimmed(), edited(), target.unknownPermissions);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (!failure) {
        // Success is announced after the re-read, when the editor can be filled with what was
        // stored.
        const bool read = co_await reread();
        if (!*alive)
            co_return;
        if (read) {
            // The re-read alone would not refill the editor, since the same role counts as seeded.
            // Clearing the id replaces its contents, including anything changed while the save was
            // running.
            seededId_.reset();
            seed();
            saving_ = false;
            emit changed();
            if (services_.screen.toast)
                services_.screen.toast->success(tr3("Settings saved", "設定已儲存", "设置已保存"));
            co_return;
        }
        // The save went through but the roles could not be read again; the query's failure is
        // reported the same way, and the editor keeps its values.
        failure = query_->failure();
    }
    report("save", failure);
    toastError(rolesActionErrorMessage(failure));
    saving_ = false;
    emit changed();
}

void PermissionsScreenViewModel::addRole() {
    KitDialogs* dialogs = services_.screen.dialogs;
    if (!dialogs)
        return;
    // The lambda captures nothing and takes its values as parameters, which live in the coroutine
    // frame for the whole dialog. self may be used only after alive has been checked.
    [](PermissionsScreenViewModel* self, KitDialogs* dialogs, std::shared_ptr<bool> alive) -> QCoro::Task<> {
        const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/settings/presentation/RoleNameDialog.qml"));
        const QVariant answer = co_await dialogs->showSettings(url, roleNameDialogProperties());
        const QString name = answer.toString().trimmed();
        // A dialog closed without an answer gives an empty string and ends here, as does a name
        // made of spaces.
        if (!*alive || name.isEmpty())
            co_return;
        co_await self->runAdd(name);
    }(this, dialogs, alive_);
}

QCoro::Task<> PermissionsScreenViewModel::runAdd(QString name) {
    const auto alive = alive_;
    std::exception_ptr failure;
    std::int64_t id = 0;
    try {
        staff::RoleRepository repository(services_.screen.requireClient());
        id = co_await repository.create(name.trimmed(), newRolePermissions());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        report("add", failure);
        toastError(rolesActionErrorMessage(failure));
        co_return;
    }
    // Chosen before the re-read, so the list that brings the new role also seeds it. Until then
    // selected() falls back to the first role; seed() loads the new one afterwards because its id
    // differs.
    selectedId_ = id;
    seededId_.reset();
    co_await reread();
}

void PermissionsScreenViewModel::deleteRole() {
    if (!deleting_)
        runDelete();
}

QCoro::Task<> PermissionsScreenViewModel::runDelete() {
    const staff::RoleDto* role = selected();
    KitDialogs* dialogs = services_.screen.dialogs;
    if (!role || role->isOwner || role->isSystem || deleting_ || !dialogs)
        co_return;
    const staff::RoleDto target = *role;
    std::vector<std::int64_t> shown;
    // A selected role implies that the query has a value, so the dereference holds. The ids are
    // noted before the dialog, while the list still matches what the user sees.
    for (const staff::RoleDto& r : *query_->value())
        shown.push_back(r.id);
    const auto alive = alive_;
    const QString message = tr3(QStringLiteral("\"%1\" will be permanently removed and cannot be undone."),
                                QStringLiteral("「%1」將被永久刪除，無法復原。"), QStringLiteral("「%1」将被永久删除，无法复原。"))
                                .arg(target.name);
    const bool confirmed = co_await dialogs->confirmSettings(tr3("Delete this role?", "刪除這個角色？", "删除这个角色？"), message,
                                                             tr3("Delete role", "刪除角色", "删除角色"), QString(), true,
                                                             QStringLiteral("trash"));
    // The dialog may outlive the screen, so alive is checked as well as the answer.
    if (!confirmed || !*alive)
        co_return;
    deleting_ = true;
    emit changed();
    std::exception_ptr failure;
    try {
        staff::RoleRepository repository(services_.screen.requireClient());
        co_await repository.remove(target.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    // Cleared ahead of the branches, so success and both kinds of failure leave the flag down.
    deleting_ = false;
    if (!failure) {
        // The next choice is the first remaining role: deleting 4 from 1, 4, 6 selects 1. With
        // nothing left the choice is empty.
        std::erase(shown, target.id);
        selectedId_ = shown.empty() ? std::nullopt : std::optional<std::int64_t>(shown.front());
        seededId_.reset();
        // The primary's reply names the staff domain, and the roles read again through the bus.
        if (!services_.screen.bus)
            query_->reload();
        emit changed();
        co_return;
    }
    emit changed();
    // A conflict means staff still hold the role. The user can resolve that, so it gets its own
    // text and is not filed as an error event.
    if (roleReplyStatus(failure) == 409) {
        toastError(tr3("This role is in use — reassign its staff first", "此角色使用中 — 請先改派其員工", "此角色使用中 — 请先改派其员工"));
        co_return;
    }
    report("delete", failure);
    toastError(rolesActionErrorMessage(failure));
}

} // namespace glimmerpad::settings
