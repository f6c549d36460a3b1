/*
 * Drives two kinds of settings list, payment methods and cancel or void reasons: each loads its
 * rows, writes the user's changes and loads again after a successful write. The entry points that
 * need an answer start a coroutine that opens a dialog, then call a matching step that does the
 * write. Since a screen can be destroyed during a wait, coroutines copy alive_ or hold a QPointer
 * and test it before touching the object again. Payment method changes all pass through write,
 * which handles permission, the busy flag and reporting; reason changes go through the callbacks
 * in ops_.
 */
#include "features/settings/presentation/reference_lists_view_models.h"

#include "core/network/http/api_error.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "features/settings/data/payment_type_repository.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QDebug>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

namespace glimmerpad::settings {

namespace {

QString saveFailedText() { return tr3("Couldn't save. Please try again.", "儲存失敗，請再試一次。", "保存失败，请再试一次。"); }

// Whether a list is held decides first: a held list shows as rows or empty, even while it is being
// loaded again. Without one, a stored failure gives "error", and no failure means the first load
// has not ended yet.
QString stateOf(bool known, bool empty, const std::exception_ptr& failure) {
    if (!known)
        return failure ? QStringLiteral("error") : QStringLiteral("loading");
    return empty ? QStringLiteral("empty") : QStringLiteral("rows");
}

// An exception_ptr can't be read directly, so it is rethrown to reach the text. Anything not
// derived from std::exception ends as "unknown error".
QString failureText(const std::exception_ptr& failure) {
    if (!failure)
        return QString();
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

obs::ObsEventDraft failureEvent(std::string message, std::string reason, obs::ObsSeverity severity,
                                const std::exception_ptr& failure) {
    obs::ObsEventDraft d;
    d.type = "error";
    d.severity = severity;
    d.message = std::move(message);
    d.context = nlohmann::ordered_json::object();
    d.context["reason"] = std::move(reason);
    d.context["screen"] = "settings";
    d.error = failure;
    return d;
}

// None covers missing dialogs, a dialog closed without text, and a name of blanks only. Callers
// can therefore take a returned name as trimmed and not empty.
QCoro::Task<std::optional<QString>> askForName(KitDialogs* dialogs, QVariantMap properties) {
    if (!dialogs)
        co_return std::nullopt;
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/settings/presentation/SettingsNameDialog.qml"));
    const QVariant answer = co_await dialogs->showSettings(url, properties);
    const QString name = answer.toString().trimmed();
    if (name.isEmpty())
        co_return std::nullopt;
    co_return name;
}

} // namespace

// idKey is used only when there is an id, so a create carries just action and screen. Switching
// payment type 7 gives action "payment_type_set_active", screen "settings" and paymentTypeId 7.
nlohmann::ordered_json userActionData(const std::string& action, const char* idKey, std::optional<std::int64_t> id) {
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    data["action"] = action;
    data["screen"] = "settings";
    if (id)
        data[idKey] = *id;
    return data;
}

QString paymentTypeWriteFailureText(const std::exception_ptr& failure) {
    const std::string code = network::replyCode(failure);
    if (code == "payment_type_name_invalid")
        return tr3("Enter a name of 1 to 30 characters.", "請輸入 1 到 30 個字元的名稱。", "请输入 1 到 30 个字符的名称。");
    if (code == "payment_type_name_reserved")
        return tr3("That name belongs to a built-in payment method. Choose another one.",
                   "這個名稱屬於內建付款方式，請換一個。", "这个名称属于内建付款方式，请换一个。");
    if (code == "payment_type_name_taken")
        return tr3("That payment method already exists. If it is off, turn it back on.",
                   "這個付款方式已存在。若已關閉，請重新開啟。", "这个付款方式已存在。若已关闭，请重新开启。");
    return saveFailedText();
}

// ---- payment methods ----

PaymentTypesScreenViewModel::PaymentTypesScreenViewModel(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)) {
    deps_.services.onLanguageChange(this, [this] { emit changed(); });
    reloadNow();
}

// Coroutines still waiting hold their own copy of alive_, so they can read the flag after the
// object is gone and stop there.
PaymentTypesScreenViewModel::~PaymentTypesScreenViewModel() { *alive_ = false; }

QString PaymentTypesScreenViewModel::listState() const { return stateOf(list_.has_value(), list_ && list_->empty(), failure_); }
QString PaymentTypesScreenViewModel::errorText() const { return list_ ? QString() : failureText(failure_); }

QVariantList PaymentTypesScreenViewModel::rows() const {
    QVariantList out;
    if (!list_)
        return out;
    // first and last mark the ends of the list: with three rows, index 0 is first and index 2 is
    // last, and a single row is both.
    for (std::size_t i = 0; i < list_->size(); ++i) {
        const auto& t = (*list_)[i];
        out.append(QVariantMap{{QStringLiteral("id"), qint64(t.id)},
                               {QStringLiteral("name"), t.name},
                               {QStringLiteral("isActive"), t.isActive},
                               {QStringLiteral("first"), i == 0},
                               {QStringLiteral("last"), i + 1 == list_->size()}});
    }
    return out;
}

// The old list stays in place during the load, so rows don't vanish while waiting. A failed load
// drops it, which makes listState give "error" instead of rows that may be out of date. The flag
// is tested on both paths before any member is written.
QCoro::Task<> PaymentTypesScreenViewModel::reloadNow() {
    const auto alive = alive_;
    PaymentTypeRepository repository([s = deps_.services] { return s.requireClient(); });
    try {
        std::vector<models::PaymentTypeDto> list = co_await repository.fetchAll();
        if (!*alive)
            co_return;
        list_ = std::move(list);
        failure_ = nullptr;
    } catch (...) {
        if (!*alive)
            co_return;
        list_.reset();
        failure_ = std::current_exception();
    }
    emit changed();
}

// Runs one change from start to end: permission, write, report, reload. busy_ covers all of it,
// including the wait for approval, so a second change asked for meanwhile is ignored, not queued.
// action gets the token of a temporary grant, or none when the user already holds the permission.
QCoro::Task<> PaymentTypesScreenViewModel::write(std::string kind, Action action, QString success,
                                                 std::optional<std::int64_t> id) {
    if (busy_)
        co_return;
    const auto alive = alive_;
    busy_ = true;
    emit changed();
    std::optional<staff::PrivilegeGrant> grant;
    bool allowed = deps_.holds && deps_.holds(Permission::accessSettings);
    if (!allowed && deps_.elevate) {
        grant = co_await deps_.elevate(Permission::accessSettings, QString());
        allowed = grant.has_value();
    }
    // The screen may have closed while approval was pending, so a grant can arrive with nobody
    // left to use it; it is ended here all the same. A refusal frees busy_ so that the user can
    // try again.
    if (!allowed || !*alive) {
        if (grant)
            grant->end();
        if (*alive) {
            busy_ = false;
            emit changed();
        }
        co_return;
    }
    std::optional<std::string> scope;
    if (grant)
        scope = grant->token();
    // The failure is kept in a variable because C++ doesn't allow co_await inside a catch handler,
    // and the reload below has to run after a failure too.
    std::exception_ptr failure;
    try {
        co_await action(std::move(scope));
    } catch (...) {
        failure = std::current_exception();
    }
    // Ended before the alive test, so the grant is given up whether the write succeeded, failed or
    // lost its screen.
    if (grant)
        grant->end();
    if (!*alive)
        co_return;
    if (failure) {
        deps_.services.file(failureEvent(kind + " failed (" + obs::errorTypeName(failure) + ")", kind,
                                         obs::ObsSeverity::warning, failure));
        if (deps_.services.toast)
            deps_.services.toast->error(paymentTypeWriteFailureText(failure));
    } else if (deps_.userAction) {
        deps_.userAction(userActionData(kind, "paymentTypeId", id), "Payment method changed (" + kind + ")");
    }
    // busy_ stays set until this load is done, so no other change starts from rows about to be
    // replaced.
    co_await reloadNow();
    if (!*alive)
        co_return;
    if (!failure && !success.isEmpty() && deps_.services.toast)
        deps_.services.toast->success(success);
    busy_ = false;
    emit changed();
}

void PaymentTypesScreenViewModel::add() {
    if (busy_)
        return;
    // This coroutine lambda captures nothing: captures belong to the lambda object, which is gone
    // after this statement, whereas parameters are copied into the coroutine's frame. The body
    // starts at once, so self needs no test before the first co_await, but it must be tested after
    // it.
    [](QPointer<PaymentTypesScreenViewModel> self) -> QCoro::Task<> {
        QVariantMap properties;
        properties.insert(QStringLiteral("title"), tr3("Add Payment Method", "新增付款方式", "新增付款方式"));
        properties.insert(QStringLiteral("hint"), tr3("e.g. Zelle", "例如：Zelle", "例如：Zelle"));
        // Matches the 30 characters named in paymentTypeWriteFailureText.
        properties.insert(QStringLiteral("maxLength"), 30);
        properties.insert(QStringLiteral("capitalWords"), true);
        const std::optional<QString> name = co_await askForName(self->deps_.services.dialogs, properties);
        if (!self || !name)
            co_return;
        co_await self->addNamed(*name);
    }(QPointer<PaymentTypesScreenViewModel>(this));
}

QCoro::Task<> PaymentTypesScreenViewModel::addNamed(QString name) {
    const ScreenServices services = deps_.services;
    // The inner lambda is the coroutine and gets everything as parameters, so the request owns its
    // data even if the outer lambda is destroyed. A repository is built for each call because the
    // scope token belongs to this one write. The other actions follow the same pattern.
    Action action = [services, name](std::optional<std::string> scope) {
        return [](ScreenServices services, QString name, std::optional<std::string> scope) -> QCoro::Task<> {
            PaymentTypeRepository repository([services] { return services.requireClient(); }, std::move(scope));
            co_await repository.add(std::move(name));
        }(services, name, std::move(scope));
    };
    co_await write("payment_type_create", std::move(action), tr3("Payment method added", "已新增付款方式", "已新增付款方式"));
}

void PaymentTypesScreenViewModel::setActive(int position, bool active) { setActiveNow(position, active); }

QCoro::Task<> PaymentTypesScreenViewModel::setActiveNow(int position, bool active) {
    if (!list_ || position < 0 || position >= static_cast<int>(list_->size()))
        co_return;
    // Copied out now: list_ can be replaced during the waits in write, and the id still names the
    // row that was chosen.
    const std::int64_t id = (*list_)[static_cast<std::size_t>(position)].id;
    const ScreenServices services = deps_.services;
    Action action = [services, id, active](std::optional<std::string> scope) {
        return [](ScreenServices services, std::int64_t id, bool active, std::optional<std::string> scope) -> QCoro::Task<> {
            PaymentTypeRepository repository([services] { return services.requireClient(); }, std::move(scope));
            co_await repository.setActive(id, active);
        }(services, id, active, std::move(scope));
    };
    co_await write("payment_type_set_active", std::move(action), QString(), id);
}

void PaymentTypesScreenViewModel::move(int from, int to) { moveNow(from, to); }

QCoro::Task<> PaymentTypesScreenViewModel::moveNow(int from, int to) {
    if (!list_)
        co_return;
    const int n = static_cast<int>(list_->size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        co_return;
    // Works on a copy, so the shown order changes only once the reload brings the new one. The
    // target is an index in the finished list: with A, B, C, moving 0 to 2 erases A and inserts it
    // at the end, giving B, C, A, while moving 2 to 0 gives C, A, B.
    std::vector<models::PaymentTypeDto> order = *list_;
    const models::PaymentTypeDto moved = order[static_cast<std::size_t>(from)];
    order.erase(order.begin() + from);
    order.insert(order.begin() + to, moved);
    const ScreenServices services = deps_.services;
    Action action = [services, order](std::optional<std::string> scope) {
        return [](ScreenServices services, std::vector<models::PaymentTypeDto> order,
                  std::optional<std::string> scope) -> QCoro::Task<> {
            PaymentTypeRepository repository([services] { return services.requireClient(); }, std::move(scope));
            co_await repository.reorder(std::move(order));
        }(services, order, std::move(scope));
    };
    co_await write("payment_type_reorder", std::move(action), QString());
}

// ---- cancel and void reasons ----

ReasonTypesScreenViewModel::ReasonTypesScreenViewModel(Kind kind, ScreenServices services, Ops ops, QObject* parent)
    : QObject(parent), kind_(kind), services_(std::move(services)), ops_(std::move(ops)) {
    services_.onLanguageChange(this, [this] { emit changed(); });
    reloadNow();
}

ReasonTypesScreenViewModel::~ReasonTypesScreenViewModel() { *alive_ = false; }

QString ReasonTypesScreenViewModel::listState() const { return stateOf(list_.has_value(), list_ && list_->empty(), failure_); }
QString ReasonTypesScreenViewModel::errorText() const { return list_ ? QString() : failureText(failure_); }

QVariantList ReasonTypesScreenViewModel::rows() const {
    QVariantList out;
    if (list_)
        for (const auto& r : *list_)
            out.append(QVariantMap{{QStringLiteral("id"), qint64(r.id)}, {QStringLiteral("name"), r.name}});
    return out;
}

// Rows come from ops_.fetchAll, so the load is the same for cancel and void reasons.
QCoro::Task<> ReasonTypesScreenViewModel::reloadNow() {
    const auto alive = alive_;
    try {
        std::vector<models::ReasonTypeDto> list = co_await ops_.fetchAll();
        if (!*alive)
            co_return;
        list_ = std::move(list);
        failure_ = nullptr;
    } catch (...) {
        if (!*alive)
            co_return;
        list_.reset();
        failure_ = std::current_exception();
    }
    emit changed();
}

// The verb passed in must end in "e", since the sentence adds a "d": "create" with the cancel kind
// gives the action "cancel_reason_type_create" and the text "Cancel reason created".
void ReasonTypesScreenViewModel::crumb(const char* what, std::optional<std::int64_t> id) const {
    if (!ops_.userAction)
        return;
    const std::string list = kind_ == Kind::cancel ? "cancel_reason_type_" : "void_reason_type_";
    ops_.userAction(userActionData(list + what, "reasonTypeId", id),
                    (kind_ == Kind::cancel ? "Cancel reason " : "Void reason ") + std::string(what) + "d");
}

// Reads members, so callers test the alive flag before they call it.
void ReasonTypesScreenViewModel::reportFailure(const char* what, const std::exception_ptr& failure) const {
    const char* prefix = kind_ == Kind::cancel ? "cancel reason type: " : "void reason type: ";
    qDebug().noquote() << (kind_ == Kind::cancel ? "[CancelReasonTypesScreen]" : "[VoidReasonTypesScreen]") << what
                       << "failed:" << failureText(failure);
    services_.file(failureEvent(std::string(prefix) + what + " failed (" + obs::errorTypeName(failure) + ")", what,
                                obs::ObsSeverity::error, failure));
    if (services_.toast)
        services_.toast->error(saveFailedText());
}

// Not a coroutine itself: it reads the members at once and hands askForName copies, so the wait
// that follows doesn't touch this object.
QCoro::Task<std::optional<QString>> ReasonTypesScreenViewModel::askName(QString current) {
    QVariantMap properties;
    const bool cancel = kind_ == Kind::cancel;
    properties.insert(QStringLiteral("title"), cancel ? tr3("Cancel Reasons", "取消原因", "取消原因")
                                                      : tr3("Void Reasons", "作廢原因", "作废原因"));
    properties.insert(QStringLiteral("hint"), cancel ? tr3("e.g. Customer Request", "例如：顧客要求", "例如：顾客要求")
                                                     : tr3("e.g. Wrong ticket", "例如：開錯工單", "例如：开错工单"));
    properties.insert(QStringLiteral("maxLength"), cancel ? 0 : 100);
    properties.insert(QStringLiteral("initialText"), current);
    return askForName(services_.dialogs, properties);
}

void ReasonTypesScreenViewModel::add() {
    [](QPointer<ReasonTypesScreenViewModel> self) -> QCoro::Task<> {
        const std::optional<QString> name = co_await self->askName(QString());
        if (self && name)
            co_await self->addNamed(*name);
    }(QPointer<ReasonTypesScreenViewModel>(this));
}

// The count is the number of rows held, 0 while there is no list, and goes to create with the
// name: with three reasons held, the new one is sent with 3.
QCoro::Task<> ReasonTypesScreenViewModel::addNamed(QString name) {
    const auto alive = alive_;
    const std::int64_t count = list_ ? static_cast<std::int64_t>(list_->size()) : 0;
    try {
        co_await ops_.create(name.trimmed(), count);
    } catch (...) {
        if (*alive)
            reportFailure("create", std::current_exception());
        co_return;
    }
    if (!*alive)
        co_return;
    // Recorded once the create went through and before the reload, so a failed reload doesn't lose
    // it.
    crumb("create", std::nullopt);
    co_await reloadNow();
    if (*alive && services_.toast)
        services_.toast->success(tr3("Reason saved", "原因已儲存", "原因已保存"));
}

void ReasonTypesScreenViewModel::edit(int position) {
    if (!list_ || position < 0 || position >= static_cast<int>(list_->size()))
        return;
    const QString current = (*list_)[static_cast<std::size_t>(position)].name;
    [](QPointer<ReasonTypesScreenViewModel> self, int position, QString current) -> QCoro::Task<> {
        const std::optional<QString> name = co_await self->askName(current);
        if (self && name)
            co_await self->editNamed(position, *name);
    }(QPointer<ReasonTypesScreenViewModel>(this), position, current);
}

// The id is taken before the wait because a reload can replace list_ during it. After a failure
// the list is left as it is, without a reload.
QCoro::Task<> ReasonTypesScreenViewModel::editNamed(int position, QString name) {
    if (!list_ || position < 0 || position >= static_cast<int>(list_->size()))
        co_return;
    const auto alive = alive_;
    const std::int64_t id = (*list_)[static_cast<std::size_t>(position)].id;
    try {
        co_await ops_.update(id, name.trimmed());
    } catch (...) {
        if (*alive)
            reportFailure("edit", std::current_exception());
        co_return;
    }
    if (!*alive)
        co_return;
    // crumb needs "update", not the "edit" used for failures, because it appends a "d" to form the
    // past tense.
    crumb("update", id);
    co_await reloadNow();
    if (*alive && services_.toast)
        services_.toast->success(tr3("Reason saved", "原因已儲存", "原因已保存"));
}

void ReasonTypesScreenViewModel::remove(int position) {
    if (!list_ || position < 0 || position >= static_cast<int>(list_->size()) || !services_.dialogs)
        return;
    const QString name = (*list_)[static_cast<std::size_t>(position)].name;
    [](QPointer<ReasonTypesScreenViewModel> self, KitDialogs* dialogs, int position, QString name) -> QCoro::Task<> {
        // Read before the first wait, while self surely exists; after the answer self has to be
        // tested again.
        const bool cancel = self->kind_ == Kind::cancel;
        const QString title = tr3("Delete \"%1\"?", "刪除「%1」？", "删除「%1」？").arg(name);
        const QString message =
            cancel ? tr3("Past cancellations that used this reason will keep showing it, but it can no longer be selected for new cancellations.",
                         "使用過此原因的取消紀錄仍會顯示它，但之後的取消將無法再選擇。",
                         "使用过此原因的取消记录仍会显示它，但之后的取消将无法再选择。")
                   : tr3("Past voided tickets that used this reason will keep showing it, but it can no longer be selected for new voids.",
                         "使用過此原因的作廢工單仍會顯示它，但之後的作廢將無法再選擇。",
                         "使用过此原因的作废工单仍会显示它，但之后的作废将无法再选择。");
        const QString confirm = tr3("Delete", "刪除", "删除");
        const bool confirmed = co_await dialogs->confirmSettings(title, message, confirm, QString(), true, QStringLiteral("trash"));
        if (self && confirmed)
            co_await self->removeConfirmed(position);
    }(QPointer<ReasonTypesScreenViewModel>(this), services_.dialogs, position, name);
}

// Deletes without asking, so callers must have the user's yes already. A position outside the
// list, or no list, ends it quietly.
QCoro::Task<> ReasonTypesScreenViewModel::removeConfirmed(int position) {
    if (!list_ || position < 0 || position >= static_cast<int>(list_->size()))
        co_return;
    const auto alive = alive_;
    const std::int64_t id = (*list_)[static_cast<std::size_t>(position)].id;
    try {
        co_await ops_.remove(id);
    } catch (...) {
        if (*alive)
            reportFailure("delete", std::current_exception());
        co_return;
    }
    if (!*alive)
        co_return;
    crumb("delete", id);
    co_await reloadNow();
    if (*alive && services_.toast)
        services_.toast->success(tr3("Reason deleted", "原因已刪除", "原因已删除"));
}

} // namespace glimmerpad::settings
