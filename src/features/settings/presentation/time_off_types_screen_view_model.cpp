/*
 * Backs a settings list of time-off types: one query loads them, rows() turns the loaded value
 * into maps for QML, and coroutines carry out move, delete and add. Row actions take a position in
 * the loaded list, not an id, and copy the entries they need before the first suspension, since a
 * reload can replace the list. The move, delete and add coroutines each hold the shared alive_
 * flag and test it after waiting, before they touch members again. Nothing edits the list locally;
 * a change shows up through query_->reload() and the changed signal.
 */
#include "features/settings/presentation/time_off_types_screen_view_model.h"

#include "features/settings/presentation/settings_form_frame.h"
#include "core/network/client/api_client.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/guarded_mutation.h"
#include "shared/ui/kit_dialogs.h"

#include <QColor>
#include <QDebug>
#include <QPointer>
#include <QUrl>

namespace glimmerpad::settings {

namespace {

QString timeOffTypeSaveFailureText() { return tr3("Couldn't save. Please try again.", "儲存失敗，請再試一次。", "保存失败，请再试一次。"); }

// Rethrows the stored exception because an exception_ptr can't be inspected directly. None stands
// for an ApiError without a reply as well as for other exception types, so a test such as == 409
// is simply false for both.
std::optional<int> timeOffTypeReplyStatus(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        if (e.reply)
            return e.reply->status;
    } catch (...) {
    }
    return std::nullopt;
}

nlohmann::ordered_json timeOffTypeDeleteContext(std::int64_t id) {
    nlohmann::ordered_json c = nlohmann::ordered_json::object();
    c["timeOffTypeId"] = id;
    return c;
}

nlohmann::ordered_json timeOffTypeCreateContext() {
    nlohmann::ordered_json c = nlohmann::ordered_json::object();
    c["reason"] = "time_off_type_create_failed";
    c["screen"] = "settings";
    return c;
}

QVariantMap timeOffTypeDialogProperties() {
    QStringList palette;
    for (const QString& c : staff::timeOffTypePalette())
        palette << c;
    return {{QStringLiteral("palette"), palette}};
}

// Takes its arguments by value so the coroutine frame owns them. The repository is a local of the
// same frame and lives until the request has finished.
QCoro::Task<> timeOffTypeRemove(ScreenServices s, std::int64_t id) {
    staff::TimeOffTypeRepository repository(s.requireClient());
    co_await repository.remove(id);
}

} // namespace

TimeOffTypesScreenViewModel::TimeOffTypesScreenViewModel(StaffAdminServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)),
      query_(new QueryOf<std::vector<staff::TimeOffTypeDto>>(QStringLiteral("timeOffTypes"), this)) {
    const ScreenServices s = services_.screen;
    // The fetch captures a copy of the screen services, not this. The inner lambda captures
    // nothing and gets them as a parameter: parameters are copied into the coroutine frame, while
    // captures would stay in the lambda object, a temporary that is gone while the request is
    // still running.
    query_->setFetch([s]() {
        return [](ScreenServices s) -> QCoro::Task<std::vector<staff::TimeOffTypeDto>> {
            staff::TimeOffTypeRepository repository(s.requireClient());
            co_return co_await repository.list();
        }(s);
    });
    // Connected before the first reload(), so a change raised during that call already reaches the
    // view.
    connect(query_, &Query::changed, this, &TimeOffTypesScreenViewModel::changed);
    // The texts in rows() are picked by tr3 at each read, so a language change needs no new
    // request, only a signal that makes QML read again.
    services_.screen.onLanguageChange(this, [this] { emit changed(); });
    query_->reload();
}

// Nothing is cancelled here. A coroutine that resumes later still owns the flag through its
// shared_ptr, reads false and leaves without using the destroyed object.
TimeOffTypesScreenViewModel::~TimeOffTypesScreenViewModel() {
    *alive_ = false;
}

// Null until the query holds a value. The pointer looks into the query's own storage, so don't
// keep it across a co_await or a reload.
const std::vector<staff::TimeOffTypeDto>* TimeOffTypesScreenViewModel::list() const {
    const auto& v = query_->value();
    return v ? &*v : nullptr;
}

// The value is tested before the failure: when both are present the rows stay on view, while
// errorText() still reports the error.
QString TimeOffTypesScreenViewModel::listState() const {
    const auto* l = list();
    if (!l)
        return query_->failed() ? QStringLiteral("error") : QStringLiteral("loading");
    return l->empty() ? QStringLiteral("empty") : QStringLiteral("rows");
}

QString TimeOffTypesScreenViewModel::errorText() const { return query_->failed() ? query_->errorText() : QString(); }

QVariantList TimeOffTypesScreenViewModel::rows() const {
    QVariantList out;
    const auto* l = list();
    if (!l)
        return out;
    for (std::size_t i = 0; i < l->size(); ++i) {
        const staff::TimeOffTypeDto& t = (*l)[i];
        QVariantMap row;
        // A type without an id gets an invalid QVariant; moving or deleting such a row returns
        // early.
        row.insert(QStringLiteral("id"), t.id ? QVariant(qint64(*t.id)) : QVariant());
        row.insert(QStringLiteral("name"), t.name);
        // name() drops the alpha channel: 0xFF336699 becomes "#336699".
        row.insert(QStringLiteral("color"), QColor::fromRgba(staff::timeOffTypeColor(t.color)).name());
        // Only the exact text "available" counts as adding time; any other effect is shown as
        // blocking.
        row.insert(QStringLiteral("effectText"), t.effect == u"available"
                                                     ? tr3("Adds availability (overtime)", "加時數（加班）", "加时数（加班）")
                                                     : tr3("Blocks availability (time off)", "扣時數（請假）", "扣时数（请假）"));
        row.insert(QStringLiteral("system"), t.isSystem);
        // With three types, index 0 is first and index 2 is last, as 2 + 1 == 3. A single type is
        // both.
        row.insert(QStringLiteral("first"), i == 0);
        row.insert(QStringLiteral("last"), i + 1 == l->size());
        out.append(row);
    }
    return out;
}

void TimeOffTypesScreenViewModel::toastError(const QString& text) const {
    if (services_.screen.toast)
        services_.screen.toast->error(text);
}

// The returned task is dropped. A QCoro task starts running when called and goes on without an
// awaiter, but nobody would see its exception, so runMove catches its own.
void TimeOffTypesScreenViewModel::moveUp(int position) { runMove(position, -1); }

void TimeOffTypesScreenViewModel::moveDown(int position) { runMove(position, 1); }

void TimeOffTypesScreenViewModel::remove(int position) { runRemove(position); }

// Two types swap their sort orders, one request after the other.
QCoro::Task<> TimeOffTypesScreenViewModel::runMove(int position, int by) {
    const auto* l = list();
    if (!l)
        co_return;
    const int n = static_cast<int>(l->size());
    // Moving the top row up gives other = -1, and moving the last of three rows down gives 3; the
    // range check below turns both into no action.
    const int other = position + by;
    if (position < 0 || position >= n || other < 0 || other >= n)
        co_return;
    // Copies, not references: the list may be replaced while the requests are under way.
    const staff::TimeOffTypeDto row = (*l)[static_cast<std::size_t>(position)];
    const staff::TimeOffTypeDto neighbour = (*l)[static_cast<std::size_t>(other)];
    if (!row.id || !neighbour.id)
        co_return;
    const auto alive = alive_;
    try {
        staff::TimeOffTypeRepository repository(services_.screen.requireClient());
        // With sort orders 10 and 20, the row is sent 20 and the neighbour then gets 10. The 10
        // comes from the copy taken above, so the first patch can't affect it.
        co_await repository.patch(*row.id, neighbour.sortOrder);
        if (!*alive)
            co_return;
        co_await repository.patch(*neighbour.id, row.sortOrder);
    } catch (...) {
        // A move that did not go through leaves the list as it was read.
        qDebug() << "[TimeOffTypesScreen] move failed";
        co_return;
    }
    if (*alive)
        query_->reload();
}

QCoro::Task<> TimeOffTypesScreenViewModel::runRemove(int position) {
    const auto* l = list();
    KitDialogs* dialogs = services_.screen.dialogs;
    if (!l || position < 0 || position >= static_cast<int>(l->size()) || !dialogs)
        co_return;
    const staff::TimeOffTypeDto type = (*l)[static_cast<std::size_t>(position)];
    // Built-in types stop here, before a dialog opens. The system_time_off_type message below
    // covers the case where the refusal comes from the reply instead.
    if (type.isSystem || !type.id)
        co_return;
    const auto alive = alive_;
    // The dialog texts are callables, so the language is chosen when they are called, not when
    // they are made.
    DialogText title = [] { return tr3("Delete this type?", "刪除此假別類型？", "删除此假别类型？"); };
    DialogText message = [] {
        return tr3("Existing time-off entries with this type will keep displaying its name, but it can no longer be selected for new entries.",
                   "已使用此類型的假期記錄仍會顯示其名稱，但往後將無法為新假期選取此類型。",
                   "已使用此类型的假期记录仍会显示其名称，但往后将无法为新假期选取此类型。");
    };
    DialogText confirm = [] { return tr3("Delete", "刪除", "删除"); };
    const bool confirmed = co_await dialogs->confirmSettings(std::move(title), std::move(message), std::move(confirm),
                                                             QString(), true, QStringLiteral("trash"));
    // The screen may have closed while the dialog was open, so the flag has to be read before
    // services_ is used again.
    if (!confirmed || !*alive)
        co_return;
    const ScreenServices s = services_.screen;
    const std::int64_t id = *type.id;
    GuardedMutation m = settingsWrite(s, "time_off_type_delete", timeOffTypeSaveFailureText(), timeOffTypeDeleteContext(id),
                                      [alive] { return *alive; }, SettingsWriteNotice::error);
    // Captures copies only, so the request doesn't depend on this object still being there.
    m.mutation = [s, id] { return timeOffTypeRemove(s, id); };
    // Supplies a special sentence for one error code. An absent code compares unequal to it and
    // gives std::nullopt, as other codes do.
    m.messageFor = [](const std::optional<std::string>& code) -> std::optional<QString> {
        if (code == std::optional<std::string>("system_time_off_type"))
            return tr3("Leave, Sick and Extra hours are built in and can't be deleted.", "請假、病假、加班是系統內建的，不能刪除。",
                       "请假、病假、加班是系统内建的，不能删除。");
        return std::nullopt;
    };
    const bool ok = co_await runGuardedMutation(std::move(m));
    if (ok && *alive)
        query_->reload();
}

void TimeOffTypesScreenViewModel::add() {
    KitDialogs* dialogs = services_.screen.dialogs;
    if (!dialogs)
        return;
    // self is a raw pointer and may dangle while the dialog is open, so the coroutine tests its
    // own alive copy before using it.
    [](TimeOffTypesScreenViewModel* self, KitDialogs* dialogs, std::shared_ptr<bool> alive) -> QCoro::Task<> {
        const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/settings/presentation/TimeOffTypeDialog.qml"));
        const QVariant reply = co_await dialogs->showSettings(url, timeOffTypeDialogProperties());
        const QVariantMap answer = reply.toMap();
        // toMap() on a reply that holds no map gives an empty map, so a dialog closed without an
        // answer ends here and sends nothing.
        if (!*alive || answer.isEmpty())
            co_return;
        co_await self->runAdd(answer.value(QStringLiteral("name")).toString(), answer.value(QStringLiteral("color")).toString(),
                              answer.value(QStringLiteral("effect")).toString());
    }(this, dialogs, alive_);
}

QCoro::Task<> TimeOffTypesScreenViewModel::runAdd(QString name, QString color, QString effect) {
    const auto alive = alive_;
    std::exception_ptr failure;
    try {
        staff::TimeOffTypeRepository repository(services_.screen.requireClient());
        co_await repository.create(name, color, effect);
    } catch (...) {
        // Only stores the exception; the handling waits until the alive test has passed.
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    // Runs after a failure too: a 409 means the name is already taken, perhaps by a type the
    // loaded list doesn't show yet.
    query_->reload();
    if (!failure)
        co_return;
    // A duplicate name is something the user can correct, so it gets its own toast and is not
    // filed as an error event. Every other failure is logged, filed and answered with the general
    // text.
    if (timeOffTypeReplyStatus(failure) == 409) {
        toastError(tr3(QStringLiteral("\"%1\" already exists — pick a different name"), QStringLiteral("「%1」已存在，請換一個名稱"),
                       QStringLiteral("「%1」已存在，请换一个名称"))
                       .arg(name));
        co_return;
    }
    qDebug().noquote() << "[TimeOffTypesScreen] create failed:" << QString::fromStdString(obs::summarizeError(failure));
    obs::ObsEventDraft d;
    d.type = "error";
    d.severity = obs::ObsSeverity::error;
    d.message = "time-off type create failed (" + obs::errorTypeName(failure) + ")";
    d.context = timeOffTypeCreateContext();
    d.error = failure;
    services_.screen.file(std::move(d));
    toastError(timeOffTypeSaveFailureText());
}

} // namespace glimmerpad::settings
