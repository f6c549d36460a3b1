/*
 * Runs the staff list screen: one query loads the staff, rows are built from it on demand, and
 * coroutines carry out reorder, add, edit, deactivate and reactivate. The changed signal follows
 * query, language, theme and mode changes, so views compute their rows again. Writes use a
 * repository that carries the token of a privilege grant where one is held, and a successful write
 * calls invalidate so the list is read again instead of being patched in place. The coroutines
 * share the alive flag with the destructor and must test it after a wait before they touch the
 * view model.
 */
#include "features/settings/presentation/staff_screen_view_model.h"

#include "core/network/client/api_client.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/money_format.h"
#include "features/booking/data/booking_deposit_settings.h"
#include "features/booking/presentation/deposit_form_save.h"
#include "features/settings/data/catalogue_repositories.h"
#include "features/settings/presentation/staff_form_view_model.h"
#include "features/staff/data/staff_repository.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/guarded_mutation.h"
#include "shared/ui/kit_dialogs.h"

#include <QDebug>
#include <QLocale>
#include <QCoreApplication>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace glimmerpad::settings {

namespace {

using staff::StaffDto;

QString staffListFailureText() {
    return tr3("Something went wrong. Please try again.", "發生錯誤，請再試一次。", "发生错误，请再试一次。");
}

QString staffOwnerRefusalText() {
    return tr3("The Owner account can't be deactivated", "無法停用 Owner 帳號", "无法停用 Owner 账号");
}

// An invalid or null variant means the form gave no value. An empty, non-null string still counts
// as given.
std::optional<std::string> staffValueText(const QVariant& v) {
    return v.isValid() && !v.isNull() ? std::optional<std::string>(v.toString().toStdString()) : std::nullopt;
}

// Keeps "not given" apart from a real 0. Text that is not a number converts to 0 and not to
// nullopt.
std::optional<double> staffValueNumber(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toDouble();
}

// A missing value converts to an empty list, so the result is empty too. Order and duplicates are
// kept as the form gave them.
std::vector<std::int64_t> staffCategoryIds(const QVariant& v) {
    std::vector<std::int64_t> out;
    for (const QVariant& id : v.toList())
        out.push_back(id.toLongLong());
    return out;
}

// Fills in what the form left out: a missing commission rate or hourly rate becomes 0, a missing
// commission type becomes "percent", and a missing providesServices counts as true. The role and
// phone are assigned only when given, and the flat commission may stay nullopt.
staff::NewStaffMember staffNewMemberOf(const QVariantMap& v) {
    staff::NewStaffMember m;
    m.name = v.value(QStringLiteral("name")).toString();
    m.pin = v.value(QStringLiteral("pin")).toString();
    if (staffValueText(v.value(QStringLiteral("roleId"))))
        m.roleId = v.value(QStringLiteral("roleId")).toLongLong();
    m.defaultCommissionRate = v.value(QStringLiteral("defaultCommissionRate")).toDouble();
    m.hourlyRate = staffValueNumber(v.value(QStringLiteral("hourlyRate"))).value_or(0);
    const QString type = v.value(QStringLiteral("commissionType")).toString();
    m.commissionType = type.isEmpty() ? QStringLiteral("percent") : type;
    m.commissionFlat = staffValueNumber(v.value(QStringLiteral("commissionFlat")));
    const QString phone = v.value(QStringLiteral("phone")).toString();
    if (!phone.isEmpty())
        m.phone = phone;
    m.serviceCategoryIds = staffCategoryIds(v.value(QStringLiteral("serviceCategoryIds")));
    m.bookingDepositRequired = v.value(QStringLiteral("bookingDepositRequired")).toBool();
    m.providesServices = v.value(QStringLiteral("providesServices"), true).toBool();
    return m;
}

// Builds a partial change, where most fields are set only if the form gave them. The hourly rate,
// flat commission and category ids are the exception: they are assigned in every case, so a map
// without them yields 0, nullopt and an empty list. A caller that edits one field must therefore
// still pass the current values of these.
staff::StaffChanges staffChangesOf(const QVariantMap& v) {
    staff::StaffChanges c;
    if (v.contains(QStringLiteral("name")))
        c.name = v.value(QStringLiteral("name")).toString();
    if (staffValueText(v.value(QStringLiteral("roleId"))))
        c.roleId = v.value(QStringLiteral("roleId")).toLongLong();
    if (staffValueText(v.value(QStringLiteral("pin"))))
        c.pin = v.value(QStringLiteral("pin")).toString();
    if (const auto rate = staffValueNumber(v.value(QStringLiteral("defaultCommissionRate"))))
        c.defaultCommissionRate = *rate;
    c.hourlyRate = staffValueNumber(v.value(QStringLiteral("hourlyRate"))).value_or(0);
    const QString type = v.value(QStringLiteral("commissionType")).toString();
    if (!type.isEmpty())
        c.commissionType = type;
    c.commissionFlat = staffValueNumber(v.value(QStringLiteral("commissionFlat")));
    const QString phone = v.value(QStringLiteral("phone")).toString();
    if (!phone.isEmpty())
        c.phone = phone;
    c.serviceCategoryIds = staffCategoryIds(v.value(QStringLiteral("serviceCategoryIds")));
    if (v.contains(QStringLiteral("bookingDepositRequired")))
        c.bookingDepositRequired = v.value(QStringLiteral("bookingDepositRequired")).toBool();
    if (v.contains(QStringLiteral("providesServices")))
        c.providesServices = v.value(QStringLiteral("providesServices")).toBool();
    return c;
}

QVariantMap staffFormProperties(QObject* vm) { return {{QStringLiteral("vm"), QVariant::fromValue(vm)}}; }

QVariantMap staffUnresolvedProperties(const QString& text, const QStringList& lines) {
    return {{QStringLiteral("message"), text}, {QStringLiteral("lines"), lines}};
}

nlohmann::ordered_json staffReasonContext(const char* operation) {
    nlohmann::ordered_json c = nlohmann::ordered_json::object();
    c["reason"] = operation;
    c["screen"] = "settings";
    return c;
}

// The services are taken by value so that the coroutine frame owns them across the wait. The
// caller's lambda can go away meanwhile.
QCoro::Task<std::vector<CategoryDto>> staffFormCategories(ScreenServices s) {
    CategoryRepository repository([s] { return s.requireClient(); });
    co_return co_await repository.list(false);
}

} // namespace

// Matching ignores case, so "OWNER" and "owner" give the same look. An unknown role keeps its own
// name as the label, and only an empty name becomes "Staff". The dark flag changes the accent of
// this fallback alone; the named roles have one accent for both themes.
StaffRoleLook staffRoleLook(const QString& roleName, bool dark) {
    const QString key = roleName.toLower();
    if (key == u"owner")
        return {tr3("Owner", "店主", "店主"), QStringLiteral("star"), QStringLiteral("#C9A96E")};
    if (key == u"manager")
        return {tr3("Manager", "店長", "店长"), QStringLiteral("gear"), QStringLiteral("#7EB8A4")};
    if (key == u"receptionist")
        return {tr3("Receptionist", "前台", "前台"), QStringLiteral("help"), QStringLiteral("#7E9EB8")};
    if (key == u"stylist")
        return {tr3("Stylist", "設計師", "设计师"), QStringLiteral("sparkle"), QStringLiteral("#B48AC9")};
    return {roleName.isEmpty() ? tr3("Staff", "員工", "员工") : roleName, QStringLiteral("people"),
            dark ? QStringLiteral("#9E9488") : QStringLiteral("#3A3A3F")};
}

// The order saver calls back into this object: sendOrder performs the write and returns whether it
// worked, and orderFailed undoes the reorder mode.
StaffScreenViewModel::StaffScreenViewModel(StaffAdminServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)),
      query_(new QueryOf<std::vector<StaffDto>>(QStringLiteral("allStaff"), this)),
      orderSave_([this](std::vector<qint64> order) { return sendOrder(std::move(order)); }, [this] { orderFailed(); }) {
    const ScreenServices s = services_.screen;
    // The services travel as a coroutine parameter, since the captures of the lambda may be gone
    // when the request resumes.
    query_->setFetch([s]() {
        return [](ScreenServices s) -> QCoro::Task<std::vector<StaffDto>> {
            staff::StaffRepository repository(s.requireClient());
            co_return co_await repository.getAll();
        }(s);
    });
    query_->watch(services_.screen, {models::DataDomain::staff});
    connect(query_, &Query::changed, this, [this] {
        // Members gone leave the order of the reorder mode; new active ones join at its end.
        if (const auto* l = list()) {
            // Deactivated members are left out here just as runToggleReorder leaves them out when
            // it fills the order, so both agree on which ids may be moved.
            std::vector<qint64> active;
            for (const StaffDto& m : *l)
                if (m.isActive)
                    active.push_back(m.id);
            orderSave_.follow(active, !query_->loading());
        }
        emit changed();
    });
    services_.screen.onLanguageChange(this, [this] { emit changed(); });
    // Comes after the connection above, so the handler also sees changes emitted during this first
    // load.
    query_->reload();
}

// Tells suspended coroutines that the object is gone; they hold their own reference to the flag,
// which outlives this object.
StaffScreenViewModel::~StaffScreenViewModel() {
    *alive_ = false;
    // A held reorder grant ends once the screen has gone.
    if (reorderGrant_) {
        // The grant is copied and the call is queued on the application object, because a queued
        // call to a destroyed context object would be dropped and this would be a dangling pointer
        // by then.
        const staff::PrivilegeGrant grant = *reorderGrant_;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [grant] { grant.end(); }, Qt::QueuedConnection);
    }
}

// Null until the query has a value. The pointer leads into the query's own storage, so it must not
// be kept across a co_await or a reload.
const std::vector<StaffDto>* StaffScreenViewModel::list() const {
    const auto& v = query_->value();
    return v ? &*v : nullptr;
}

// Null when the list is not loaded or the id is unknown. The result has the same short lifetime as
// list(), which is why the coroutines copy what they need before their first wait.
const StaffDto* StaffScreenViewModel::find(qint64 id) const {
    if (const auto* l = list())
        for (const StaffDto& m : *l)
            if (m.id == id)
                return &m;
    return nullptr;
}

// A failure shows as "error" only when there is no list at all; with a list present, its rows win.
// "empty" is judged by the visible rows, so a list of deactivated members alone reads as empty
// until they are shown.
QString StaffScreenViewModel::listState() const {
    if (!list())
        return query_->failed() ? QStringLiteral("error") : QStringLiteral("loading");
    return rows().isEmpty() ? QStringLiteral("empty") : QStringLiteral("rows");
}

QString StaffScreenViewModel::errorText() const { return query_->failed() ? query_->errorText() : QString(); }

QVariantList StaffScreenViewModel::rows() const {
    QVariantList out;
    const auto* l = list();
    if (!l)
        return out;
    std::vector<const StaffDto*> shown;
    if (reorderMode_) {
        // In reorder mode the order comes from the pending order and not from the query, so a
        // moved row stays where it was dropped while the save runs. Ids that the list no longer
        // has are skipped, and the show-deactivated switch has no effect.
        for (qint64 id : orderSave_.order())
            if (const StaffDto* m = find(id))
                shown.push_back(m);
    } else {
        for (const StaffDto& m : *l)
            if (m.isActive || showDeactivated_)
                shown.push_back(&m);
    }
    // With no callable, or no mode returned, staffRate is false and each row's commission text
    // stays empty.
    const std::optional<QString> mode = services_.commissionMode ? services_.commissionMode() : std::nullopt;
    const bool staffRate = mode && *mode == u"staff_rate";
    out.reserve(static_cast<qsizetype>(shown.size()));
    for (const StaffDto* m : shown) {
        const StaffRoleLook look = staffRoleLook(m->roleName, dark_);
        QVariantMap row;
        row.insert(QStringLiteral("id"), qint64(m->id));
        row.insert(QStringLiteral("name"), m->name);
        row.insert(QStringLiteral("initial"), m->name.isEmpty() ? QStringLiteral("?") : m->name.left(1).toUpper());
        row.insert(QStringLiteral("roleLabel"), look.label);
        row.insert(QStringLiteral("roleIcon"), look.icon);
        row.insert(QStringLiteral("accent"), look.accent);
        QString commission;
        // The rate is stored as a fraction: 0.4 times 100 rounds to 40 and prints as "40% comm".
        // The arg call replaces "%1" and leaves the second percent sign in place. A flat
        // commission without an amount prints as a zero sum.
        if (staffRate)
            commission = m->commissionType == u"flat"
                             ? tr3("Flat: ", "固定：", "固定：") + utils::formatMoney(m->commissionFlat.value_or(0))
                             : tr3(QStringLiteral("%1% comm"), QStringLiteral("佣 %1%"), QStringLiteral("佣 %1%"))
                                   .arg(std::llround(m->defaultCommissionRate * 100));
        row.insert(QStringLiteral("commissionText"), commission);
        // The row carries only whether there is a phone number, not the number itself.
        row.insert(QStringLiteral("hasPhone"), m->phone && !m->phone->isEmpty());
        row.insert(QStringLiteral("active"), m->isActive);
        row.insert(QStringLiteral("owner"), m->isOwnerRole);
        out.append(row);
    }
    return out;
}

void StaffScreenViewModel::setShowDeactivated(bool show) {
    if (show == showDeactivated_)
        return;
    showDeactivated_ = show;
    emit changed();
}

// While the mode is on, the chip stays visible even if fewer than two active members remain,
// because it is also the way out of the mode. Otherwise two active members are needed for an order
// to have meaning.
bool StaffScreenViewModel::reorderChipShown() const {
    if (reorderMode_)
        return true;
    const auto* l = list();
    if (!l)
        return false;
    return std::count_if(l->begin(), l->end(), [](const StaffDto& m) { return m.isActive; }) >= 2;
}

// The fallback accent in rows() depends on the theme, so the rows have to be read again.
void StaffScreenViewModel::setDark(bool dark) {
    if (dark == dark_)
        return;
    dark_ = dark;
    emit changed();
}

// A screen without a toast host drops the message and the operation goes on.
void StaffScreenViewModel::toastError(const QString& text) const {
    if (services_.screen.toast)
        services_.screen.toast->error(text);
}

void StaffScreenViewModel::toastSuccess(const QString& text) const {
    if (services_.screen.toast)
        services_.screen.toast->success(text);
}

// The primary names the domains a write changed on its reply, and the list reads again through the
// bus; without one (a screen shown alone) it reads again here.
void StaffScreenViewModel::invalidate(const data::DataDomainSet&) const {
    if (!services_.screen.bus)
        query_->reload();
}

// A pin_in_use refusal is neither logged nor filed. For other failures the event message carries
// just the operation and the error type, for example "staff: reactivate failed (...)", while the
// summary goes to the debug log and the exception itself travels in the draft.
void StaffScreenViewModel::report(const char* operation, const std::exception_ptr& failure) const {
    if (mutationErrorCode(failure) == std::optional<std::string>("pin_in_use"))
        return;
    const std::string type = obs::errorTypeName(failure);
    qDebug().noquote() << "[StaffScreen]" << operation << "failed:" << QString::fromStdString(obs::summarizeError(failure));
    obs::ObsEventDraft d;
    d.type = "error";
    d.severity = obs::ObsSeverity::warning;
    d.message = std::string("staff: ") + operation + " failed (" + type + ")";
    d.context = staffReasonContext(operation);
    d.error = failure;
    services_.screen.file(std::move(d));
}

// Does nothing when no grant is held. Clearing the member afterwards keeps a later call, or the
// destructor, from ending the same grant twice.
void StaffScreenViewModel::endReorderGrant() {
    if (reorderGrant_)
        reorderGrant_->end();
    reorderGrant_.reset();
}

// The task is dropped on purpose: a QCoro task starts at once and runs to its end without its
// handle, so this returns at the first suspension.
void StaffScreenViewModel::toggleReorder() { runToggleReorder(); }

QCoro::Task<> StaffScreenViewModel::runToggleReorder() {
    // Leaving needs no privilege. The grant is given back here, so entering the mode again asks
    // for a new one if the role still lacks manageStaff.
    if (reorderMode_) {
        endReorderGrant();
        reorderMode_ = false;
        emit changed();
        co_return;
    }
    // Stays empty when the role itself may manage staff; the order is then sent without a scope
    // token.
    std::optional<staff::PrivilegeGrant> grant;
    if (!services_.can(Permission::manageStaff)) {
        if (!services_.elevate)
            co_return;
        const auto alive = alive_;
        const staff::PrivilegeElevation elevate = services_.elevate;
        grant = co_await elevate(Permission::manageStaff, QString());
        if (!grant)
            co_return;
        // The destructor has already run in this case and cannot end a grant it never saw, so it
        // is ended here. No member may be read before this test.
        if (!*alive) {
            grant->end();
            co_return;
        }
        // A second toggle may have stored its own grant while this one waited, so that one is
        // ended before it is replaced.
        endReorderGrant();
        reorderGrant_ = grant;
    }
    // The order is filled after the wait, from the list as it is now, so changes that arrived
    // during the prompt are included. Without a loaded list it starts empty.
    orderSave_.order().clear();
    if (const auto* l = list())
        for (const StaffDto& m : *l)
            if (m.isActive)
                orderSave_.order().push_back(m.id);
    reorderMode_ = true;
    emit changed();
}

// With four rows, a target of 9 becomes 3 and a target of -2 becomes 0. The test for zero rows
// must come before the clamp, whose upper bound would otherwise be -1 and below its lower one. The
// source index is not clamped; a false result from move ends the call without a signal or a save.
void StaffScreenViewModel::moveRow(int from, int to) {
    // A drop past either end lands at that end.
    const int n = static_cast<int>(orderSave_.order().size());
    if (!reorderMode_ || n == 0 || !orderSave_.move(from, std::clamp(to, 0, n - 1)))
        return;
    // The views are told first, so the row shows in its new place without waiting for the server.
    emit changed();
    orderSave_.save();
}

// Writes the whole order and returns true on success. Exceptions do not leave this coroutine; they
// become a false result for the order saver.
QCoro::Task<bool> StaffScreenViewModel::sendOrder(std::vector<qint64> order) {
    const auto alive = alive_;
    std::vector<staff::StaffOrderRow> rows;
    // Positions count from 0, so the ids 7, 3, 9 are sent as 7 at 0, 3 at 1 and 9 at 2.
    for (std::size_t i = 0; i < order.size(); ++i)
        rows.push_back(staff::StaffOrderRow{order[i], static_cast<int>(i)});
    // The token is copied before the wait, so a grant that is ended or replaced meanwhile does not
    // change this request.
    std::optional<std::string> scope;
    if (reorderGrant_)
        scope = reorderGrant_->token();
    std::exception_ptr failure;
    try {
        staff::StaffRepository repository(services_.screen.requireClient(), scope);
        co_await repository.updateOrder(std::move(rows));
    } catch (...) {
        failure = std::current_exception();
    }
    // With the screen gone the result is still returned, but reporting and invalidating are
    // skipped because both use members.
    if (!*alive)
        co_return !failure;
    if (failure)
        report("updateOrder", failure);
    else
        invalidate({models::DataDomain::staff});
    co_return !failure;
}

// Turning the mode off makes rows() follow the query's list again, which discards the order that
// was not saved. The failure itself was already reported in sendOrder, so only the user is told
// here.
void StaffScreenViewModel::orderFailed() {
    invalidate({models::DataDomain::staff});
    endReorderGrant();
    reorderMode_ = false;
    emit changed();
    toastError(staffListFailureText());
}

void StaffScreenViewModel::add() { runOpenForm(std::nullopt); }

void StaffScreenViewModel::edit(qint64 id) { runOpenForm(id); }

void StaffScreenViewModel::deactivate(qint64 id) { runDeactivate(id); }

void StaffScreenViewModel::reactivate(qint64 id) { runReactivate(id); }

// Opens the form for a new member when id is empty, otherwise for an existing active one; an
// unknown or deactivated id ends the call quietly. The form is shown inside the privileged action,
// so its save can use the token of that grant.
QCoro::Task<> StaffScreenViewModel::runOpenForm(std::optional<qint64> id) {
    std::optional<StaffDto> member;
    if (id) {
        const StaffDto* found = find(*id);
        if (!found || !found->isActive)
            co_return;
        // Copied because the found pointer leads into the query's value, which a reload during the
        // wait can replace.
        member = *found;
    }
    KitDialogs* dialogs = services_.screen.dialogs;
    if (!dialogs)
        co_return;
    const auto alive = alive_;
    const StaffAdminServices services = services_;
    // The action writes its outcome here through a pointer. This is valid because the flag lives
    // in this coroutine's frame, which stays suspended while withPrivilege is awaited.
    bool saved = false;
    StaffScreenViewModel* self = this;
    StaffAdminServices::Action action = [self, services, member, dialogs, alive, &saved](staff::PrivilegeGrant grant) {
        return [](StaffScreenViewModel* self, StaffAdminServices services, std::optional<StaffDto> member, KitDialogs* dialogs,
                  std::shared_ptr<bool> alive, staff::PrivilegeGrant grant, bool* saved) -> QCoro::Task<> {
            // The privilege prompt may have outlived the screen, and self is used below as the
            // form's parent.
            if (!*alive)
                co_return;
            const ScreenServices s = services.screen;
            const std::optional<std::string> scope = grant.token();
            const std::optional<std::int64_t> editId = member ? std::optional<std::int64_t>(member->id) : std::nullopt;
            // The save closure owns copies of the services, token and id, and never reaches for
            // the view model. It catches nothing, so a failed write is thrown to the form that
            // called it. The presence of an id chooses between update and create.
            StaffFormScreenViewModel::Save save = [s, scope, editId](QVariantMap values) {
                return [](ScreenServices s, std::optional<std::string> scope, std::optional<std::int64_t> editId,
                          QVariantMap values) -> QCoro::Task<> {
                    staff::StaffRepository repository(s.requireClient(), scope);
                    if (editId)
                        co_await repository.update(*editId, staffChangesOf(values));
                    else
                        co_await repository.create(staffNewMemberOf(values));
                }(s, scope, editId, std::move(values));
            };
            // Parented to the view model, so the form is destroyed with the screen if that closes
            // first. The guarded pointer then turns null and the deleteLater below is skipped;
            // otherwise the form is released once the dialog has answered.
            auto* form = new StaffFormScreenViewModel(services, member, std::move(save), [s] { return staffFormCategories(s); }, self);
            const QPointer<StaffFormScreenViewModel> held = form;
            const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/settings/presentation/StaffFormScreen.qml"));
            const QVariant answer = co_await dialogs->showSettings(url, staffFormProperties(form));
            if (held)
                held->deleteLater();
            *saved = answer.isValid() && !answer.isNull();
        }(self, services, member, dialogs, alive, std::move(grant), &saved);
    };
    co_await services.withPrivilege(Permission::manageStaff, action);
    // If the action did not run, saved is still false and no success is shown.
    if (!*alive || !saved)
        co_return;
    invalidate({models::DataDomain::staff, models::DataDomain::reporting});
    toastSuccess(tr3("Staff saved", "員工已儲存", "员工已保存"));
}

// Refuses unknown, already deactivated and owner members before asking for a privilege. The
// confirmation comes after the grant, and the dialog host is required because nothing is
// deactivated without that confirmation.
QCoro::Task<> StaffScreenViewModel::runDeactivate(qint64 id) {
    const StaffDto* found = find(id);
    KitDialogs* dialogs = services_.screen.dialogs;
    if (!found || !found->isActive || found->isOwnerRole || !dialogs)
        co_return;
    const StaffDto member = *found;
    const auto alive = alive_;
    const StaffAdminServices services = services_;
    StaffScreenViewModel* self = this;
    StaffAdminServices::Action action = [self, services, member, dialogs, alive](staff::PrivilegeGrant grant) {
        return [](StaffScreenViewModel* self, StaffAdminServices services, StaffDto member, KitDialogs* dialogs,
                  std::shared_ptr<bool> alive, staff::PrivilegeGrant grant) -> QCoro::Task<> {
            if (!*alive)
                co_return;
            const QString message =
                tr3(QStringLiteral("Disable \"%1\"?\nThey will lose access and be removed from schedules."),
                    QStringLiteral("確定要停用「%1」？\n停用後將無法登入或出現在班表中。"),
                    QStringLiteral("确定要停用「%1」？\n停用后将无法登录或出现在班表中。"))
                    .arg(member.name);
            const bool confirmed = co_await dialogs->confirmSettings(tr3("Disable Staff Account", "停用員工帳號", "停用员工账号"),
                                                                     message, tr3("Disable", "停用", "停用"), QString(),
                                                                     true, QStringLiteral("block"));
            // Both the answer and the screen's life are checked before the write, so closing the
            // screen during the question cancels the deactivation.
            if (!confirmed || !*alive)
                co_return;
            std::vector<staff::UnresolvedAppointment> unresolved;
            std::exception_ptr failure;
            try {
                staff::StaffRepository repository(services.screen.requireClient(), grant.token());
                // The reply lists the future appointments that could not be given to someone else;
                // they are shown at the end.
                unresolved = co_await repository.deactivate(member.id);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                if (!*alive)
                    co_return;
                const auto deposit = booking::depositConfigErrorOf(failure);
                // The owner refusal and a deposit settings error have an explanation the user can
                // act on, so they get their own text and are not reported. What remains is filed
                // and shown with the general text.
                if (mutationErrorCode(failure) == std::optional<std::string>("cannot_deactivate_owner"))
                    self->toastError(staffOwnerRefusalText());
                else if (deposit)
                    self->toastError(booking::depositFormErrorText(*deposit));
                else {
                    self->report("deactivate", failure);
                    self->toastError(staffListFailureText());
                }
                co_return;
            }
            if (!*alive)
                co_return;
            self->invalidate({models::DataDomain::staff});
            self->toastSuccess(tr3("Staff deactivated", "員工已停用", "员工已停用"));
            // A missing callable counts as appointments being enabled; only an explicit false
            // hides the list.
            const bool appointments = !services.appointmentsEnabled || services.appointmentsEnabled();
            if (unresolved.empty() || !appointments)
                co_return;
            QStringList lines;
            // The C locale keeps month names and AM/PM in English whatever the app language is. A
            // line reads like "Guest · Haircut · Mar 5, 2:30 PM".
            const QLocale c = QLocale::c();
            for (const auto& a : unresolved)
                lines << a.customerName + QStringLiteral(" · ") + a.serviceName + QStringLiteral(" · ") +
                             c.toString(a.scheduledAt, QStringLiteral("MMM d, h:mm AP"));
            const QString text =
                tr3(QStringLiteral("%1 is disabled. Their future appointments were reassigned automatically where possible — "
                                   "these couldn't be, and need a manual reassignment:"),
                    QStringLiteral("%1 已停用。名下未來的預約已盡量自動改派給其他員工，以下這些無法自動改派，需要手動重新指派："),
                    QStringLiteral("%1 已停用。名下未来的预约已尽量自动改派给其他员工，以下这些无法自动改派，需要手动重新指派："))
                    .arg(member.name);
            const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/settings/presentation/StaffUnresolvedDialog.qml"));
            // The answer is ignored, since the deactivation is already stored and announced by
            // now; this dialog only informs.
            co_await dialogs->showSettings(url, staffUnresolvedProperties(text, lines));
        }(self, services, member, dialogs, alive, std::move(grant));
    };
    co_await services.withPrivilege(Permission::manageStaff, action);
}

// Works on deactivated members only and, unlike deactivation, asks for no confirmation.
QCoro::Task<> StaffScreenViewModel::runReactivate(qint64 id) {
    const StaffDto* found = find(id);
    if (!found || found->isActive)
        co_return;
    // The id is all that is needed later, so it is copied out before the list can change.
    const std::int64_t memberId = found->id;
    const auto alive = alive_;
    const StaffAdminServices services = services_;
    StaffScreenViewModel* self = this;
    StaffAdminServices::Action action = [self, services, memberId, alive](staff::PrivilegeGrant grant) {
        return [](StaffScreenViewModel* self, StaffAdminServices services, std::int64_t memberId, std::shared_ptr<bool> alive,
                  staff::PrivilegeGrant grant) -> QCoro::Task<> {
            if (!*alive)
                co_return;
            std::exception_ptr failure;
            try {
                staff::StaffRepository repository(services.screen.requireClient(), grant.token());
                co_await repository.reactivate(memberId);
            } catch (...) {
                failure = std::current_exception();
            }
            // Both outcomes test the flag before using self, so a reply that arrives after the
            // screen has closed is dropped without a message, even though the write may have
            // succeeded.
            if (!failure) {
                if (!*alive)
                    co_return;
                self->invalidate({models::DataDomain::staff});
                self->toastSuccess(tr3("Staff reactivated", "員工已重新啟用", "员工已重新启用"));
                co_return;
            }
            if (!*alive)
                co_return;
            self->report("reactivate", failure);
            self->toastError(staffListFailureText());
        }(self, services, memberId, alive, std::move(grant));
    };
    co_await services.withPrivilege(Permission::manageStaff, action);
}

} // namespace glimmerpad::settings
