/*
 * Drives the resources page from one watched read of all resources, active and deactivated.
 * Groups, subtitle and empty text are computed on each call from that value and the search, filter
 * and reorder state, and changed() tells the page to ask again. Writes run as detached coroutines
 * that leave the list alone; it follows when the watched read is fetched again. Coroutines share
 * the alive flag and test it after an await before they touch this object.
 */
#include "features/resources/presentation/resources_screen_view_model.h"

#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QDebug>

#include <iostream>
#include <typeinfo>

namespace glimmerpad::resources {

namespace {

// A static empty list lets all() return a reference before anything has loaded; a reference to a
// temporary would dangle.
const std::vector<ResourceDto>& noResources() {
    static const std::vector<ResourceDto> none;
    return none;
}

// The gear also serves unknown types and the untyped group ("") that a search gives.
QString typeIcon(const QString& type) {
    if (type == u"room")
        return QStringLiteral("dashboard");
    if (type == u"chair")
        return QStringLiteral("chair");
    return QStringLiteral("gear");
}

QString typeHeader(const QString& type) {
    if (type == u"room")
        return tr3("Room", "房間", "房间");
    if (type == u"chair")
        return tr3("Chair", "座位", "座位");
    return tr3("Equipment", "設備", "设备");
}

QVariantMap rowOf(const ResourceDto& r) {
    QVariantMap row;
    // The cast gives the variant Qt's own 64-bit type on platforms where int64_t is a different
    // one.
    row.insert(QStringLiteral("id"), QVariant::fromValue(static_cast<qint64>(r.id)));
    row.insert(QStringLiteral("name"), r.name);
    // In English a room for two reads "Room · Capacity: 2".
    row.insert(QStringLiteral("meta"), resourceTypeLabel(activeLanguage(), r.type) + QStringLiteral(" · ") +
                                           tr3("Capacity", "容量", "容量") + QStringLiteral(": ") +
                                           QString::number(r.capacity));
    row.insert(QStringLiteral("icon"), typeIcon(r.type));
    row.insert(QStringLiteral("active"), r.isActive);
    return row;
}

// Rethrowing is the way to look inside an exception_ptr, which must not be null here. typeid on
// the caught reference gives the name of the thrown type itself, not of std::exception; the
// spelling depends on the compiler. A thrown value of another kind gives "unknown".
std::string failureKindOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return typeid(e).name();
    } catch (...) {
    }
    return "unknown";
}

// What the page does not catch (a failed reorder): printed and filed as a "crash" event.
utils::DetachedFailure uncaughtResourceFailure(std::shared_ptr<const ScreenServices> services) {
    // Captures the services and not the view model, because the failure can arrive after the page
    // has gone.
    return [services](std::exception_ptr error) {
        const std::string text = obs::failureText(error);
        std::cerr << "Uncaught zone error: " << text << std::endl;
        obs::ObsEventDraft draft;
        draft.type = "crash";
        draft.severity = obs::ObsSeverity::fatal;
        draft.message = text;
        draft.error = error;
        services->file(std::move(draft));
    };
}

std::vector<ResourceDto> activeOf(const std::vector<ResourceDto>& all) {
    std::vector<ResourceDto> out;
    for (const auto& r : all)
        if (r.isActive)
            out.push_back(r);
    return out;
}

} // namespace

ResourcesScreenViewModel::ResourcesScreenViewModel(std::shared_ptr<const ScreenServices> services,
                                                   std::shared_ptr<ResourceRepository> repository, QObject* parent)
    : QObject(parent), services_(std::move(services)), repository_(std::move(repository)),
      query_(new QueryOf<std::vector<ResourceDto>>(QStringLiteral("allResources"), this)) {
    const auto repo = repository_;
    // The fetch owns the repository pointer and does not go through this object.
    query_->setFetch([repo] { return repo->fetchAll(true); });
    query_->watch(*services_, data::DataDomainSet{models::DataDomain::resources});
    connect(query_, &Query::changed, this, &ResourcesScreenViewModel::changed);
    // The texts are made when asked for, so a new language needs no fresh read, only the signal.
    services_->onLanguageChange(this, [this] { emit changed(); });
    // The first read starts last, when the fetch, the watch and the signal connection are in
    // place.
    query_->reload();
}

// Coroutines hold their own copy of the flag's pointer, so they can still read it after this
// object is destroyed and stop there.
ResourcesScreenViewModel::~ResourcesScreenViewModel() {
    *alive_ = false;
}

const std::vector<ResourceDto>& ResourcesScreenViewModel::all() const {
    return query_->value() ? *query_->value() : noResources();
}

// Counts active resources whatever the search or filter shows: five resources, two of them
// deactivated, give "3 resources". With none active it names the kinds instead.
QString ResourcesScreenViewModel::subtitle() const {
    const auto active = activeOf(all()).size();
    if (active == 0)
        return tr3("Rooms · Chairs · Equipment", "房間 · 座位 · 設備", "房间 · 座位 · 设备");
    return QString::number(active) + tr3(" resources", " 項資源", " 项资源");
}

void ResourcesScreenViewModel::setShowDeactivated(bool on) {
    // An unchanged value emits nothing, so a control that writes its value back does not cause
    // another refresh.
    if (on == showDeactivated_)
        return;
    showDeactivated_ = on;
    emit changed();
}

void ResourcesScreenViewModel::setSearch(const QString& text) {
    if (text == search_)
        return;
    search_ = text;
    emit changed();
}

void ResourcesScreenViewModel::toggleReorder() {
    reorderMode_ = !reorderMode_;
    // The search and filter are reset on entering, so leaving the mode does not bring the old ones
    // back.
    if (reorderMode_) {
        search_.clear();
        showDeactivated_ = false;
    }
    emit changed();
}

QVariantList ResourcesScreenViewModel::groups() const {
    QVariantList out;
    std::vector<ResourceGroup> shown;
    // Reordering shows every active resource of each type, unfiltered, because the row numbers
    // come back in move() as from and to. A filtered list would number the rows differently from
    // the group that orderAfterMove() builds.
    if (reorderMode_) {
        const auto active = activeOf(all());
        for (const QString& type : reorderTypeOrder(active)) {
            ResourceGroup g{type, {}};
            for (const auto& r : active)
                if (r.type == type)
                    g.resources.push_back(r);
            // The type order names room, chair and equipment even when the store has none of them,
            // so empty groups are dropped here.
            if (!g.resources.empty())
                shown.push_back(std::move(g));
        }
    } else {
        shown = browseGroups(all(), showDeactivated_, search_);
    }
    for (const auto& g : shown) {
        QVariantMap group;
        group.insert(QStringLiteral("type"), g.type);
        // A search gives one group with an empty type, which gets no header.
        group.insert(QStringLiteral("header"), g.type.isEmpty() ? QString() : typeHeader(g.type));
        group.insert(QStringLiteral("icon"), typeIcon(g.type));
        QVariantList rows;
        for (const auto& r : g.resources)
            rows.push_back(rowOf(r));
        group.insert(QStringLiteral("rows"), rows);
        out.push_back(group);
    }
    return out;
}

// Empty while the read has not loaded, so the page does not claim there are no resources too
// early. The search is ignored in reorder mode, so only browsing can say that nothing matched.
QString ResourcesScreenViewModel::emptyText() const {
    if (!loaded() || !groups().isEmpty())
        return {};
    if (!reorderMode_ && !search_.trimmed().isEmpty())
        return tr3("No matching items", "沒有符合的項目", "没有符合的项目");
    return tr3("No resources configured", "尚未設定資源", "尚未设置资源");
}

// Picks the group in the same way and order as groups(), so from and to mean the rows on screen.
// The index to counts places before the item is taken out: with active A (room), B (chair), C
// (room), moving room 0 to 2 makes the rooms C, A and the whole order C, B, A.
std::vector<ResourceOrder> ResourcesScreenViewModel::orderAfterMove(const QString& type, int from, int to) const {
    const auto active = activeOf(all());
    std::vector<ResourceDto> group;
    for (const auto& r : active)
        if (r.type == type)
            group.push_back(r);
    return reorderWithinGroup(active, group, from, to);
}

void ResourcesScreenViewModel::move(const QString& type, int from, int to) {
    if (from == to)
        return;
    // The rows are not moved here; the new order shows once the list is read again. A failure goes
    // to the uncaught handler and shows no toast.
    utils::detach(repository_->reorder(orderAfterMove(type, from, to)), uncaughtResourceFailure(services_));
}

// Returns a copy, so a coroutine keeps the resource's values even if the list is read again while
// its dialog is open.
std::optional<ResourceDto> ResourcesScreenViewModel::find(std::int64_t id) const {
    for (const auto& r : all())
        if (r.id == id)
            return r;
    return std::nullopt;
}

// The debug log gets the full failure text. The filed message holds only the operation and the
// exception's type, with the exception itself attached.
void ResourcesScreenViewModel::reportFailure(const char* operation, std::exception_ptr error) {
    const std::string text = obs::failureText(error);
    qDebug().noquote() << QString::fromStdString(std::string("[ResourcesScreen] ") + operation + " failed: " + text);
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::error;
    draft.message = std::string("resource: ") + operation + " failed (" + failureKindOf(error) + ")";
    draft.context = {{"reason", operation}, {"screen", "settings"}};
    draft.error = error;
    services_->file(std::move(draft));
}

void ResourcesScreenViewModel::showError() {
    if (services_->toast)
        services_->toast->error(tr3("Couldn't complete that action. Please try again.", "無法完成操作，請再試一次。",
                                    "无法完成操作，请再试一次。"));
}

// Tells whether the name has more than blanks, and shows a toast if not. runEdit() applies the
// same test after trimming, but ends silently.
bool ResourcesScreenViewModel::acceptName(const QString& name) {
    if (!name.trimmed().isEmpty())
        return true;
    if (services_->toast)
        services_->toast->error(tr3("Please fill in all required fields", "請填寫所有必填欄位", "请填写所有必填栏位"));
    return false;
}

void ResourcesScreenViewModel::openAdd() {
    // No failure handler is passed, because runEdit() catches and reports a failed write itself.
    utils::detach(runEdit(std::nullopt), {});
}

// An id that is not in the current list opens nothing.
void ResourcesScreenViewModel::openEdit(int id) {
    if (const auto r = find(id))
        utils::detach(runEdit(*r), {});
}

QCoro::Task<> ResourcesScreenViewModel::runEdit(std::optional<ResourceDto> resource) {
    // These copies live in the coroutine, so neither the flag nor the repository depends on this
    // object while the dialog or the request is pending.
    const std::shared_ptr<bool> alive = alive_;
    const auto services = services_;
    const auto repository = repository_;
    if (!services->dialogs)
        co_return;
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(this));
    properties.insert(QStringLiteral("editing"), resource.has_value());
    properties.insert(QStringLiteral("initialName"), resource ? resource->name : QString());
    properties.insert(QStringLiteral("initialType"), resource ? resource->type : QStringLiteral("room"));
    properties.insert(QStringLiteral("initialCapacity"),
                      resource ? QString::number(resource->capacity) : QStringLiteral("1"));
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/resources/presentation/ResourceFormDialog.qml"));
    const QVariant answer = co_await services->dialogs->showSettings(url, properties);
    // The flag is tested first, since the page may have gone while the dialog was open. An answer
    // that is not a map ends the edit without a write.
    if (!*alive || !answer.canConvert<QVariantMap>())
        co_return;
    const QVariantMap form = answer.toMap();
    const QString name = form.value(QStringLiteral("name")).toString().trimmed();
    const QString type = form.value(QStringLiteral("type")).toString();
    bool readable = false;
    const qlonglong sent = form.value(QStringLiteral("capacity")).toString().trimmed().toLongLong(&readable);
    // Only unreadable text falls back: " 3 " is sent as 3, while "two" or an empty field becomes
    // 1.
    const std::int64_t capacity = readable ? sent : 1;
    if (name.isEmpty())
        co_return;
    const char* operation = resource ? "update" : "create";
    std::exception_ptr failure;
    try {
        if (resource) {
            // isActive stays unset, so an edit does not send the active state.
            ResourceChanges changes;
            changes.name = name;
            changes.type = type;
            changes.capacity = capacity;
            co_await repository->update(resource->id, changes);
        } else {
            co_await repository->create(name, type, capacity);
        }
    } catch (...) {
        // The exception is only stored here, so that the alive test below comes before any
        // reporting through this object.
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    if (!*alive)
        co_return;
    reportFailure(operation, failure);
    showError();
}

void ResourcesScreenViewModel::deactivate(int id) {
    if (const auto r = find(id))
        utils::detach(runDeactivate(*r), {});
}

QCoro::Task<> ResourcesScreenViewModel::runDeactivate(ResourceDto resource) {
    const std::shared_ptr<bool> alive = alive_;
    const auto services = services_;
    const auto repository = repository_;
    const QString question = tr3("Deactivate this resource? Existing appointments are not affected.",
                                 "要停用這項資源嗎？現有的預約不受影響。", "要停用这项资源吗？现有的预约不受影响。");
    // Set before the dialog opens, so it starts with the plain question and the loading mark
    // instead of the text of the resource asked about before.
    usageText_ = question;
    usageLoading_ = true;
    emit usageChanged();
    // The use is read while the dialog shows; it only informs.
    [](ResourcesScreenViewModel* self, std::shared_ptr<ResourceRepository> repo, std::shared_ptr<bool> alive,
       std::int64_t id, QString question) -> QCoro::Task<> {
        // The lambda captures nothing and takes all it needs as parameters: these are copied into
        // the coroutine, while captures would die with the lambda object at the end of the
        // statement. A failed read leaves usage empty and falls back to the plain question.
        std::optional<ResourceUsage> usage;
        try {
            usage = co_await repo->fetchUsage(id);
        } catch (...) {
        }
        if (!*alive)
            co_return;
        self->usageLoading_ = false;
        // One count above 0 is enough, and then both are shown: 2 services and no appointments
        // read "Used by 2 active service(s) and 0 upcoming appointment(s)."
        if (usage && (usage->serviceCount > 0 || usage->upcomingAppointmentCount > 0))
            self->usageText_ =
                tr3("Used by ", "有 ", "有 ") + QString::number(usage->serviceCount) +
                tr3(" active service(s) and ", " 項服務使用中，另有 ", " 项服务使用中，另有 ") +
                QString::number(usage->upcomingAppointmentCount) +
                tr3(" upcoming appointment(s). Deactivating removes it from them.", " 個即將到來的預約。停用後會從中移除。",
                    " 个即将到来的预约。停用后会从中移除。");
        else
            self->usageText_ = question;
        emit self->usageChanged();
    }(this, repository, alive, resource.id, question);
    if (!services->dialogs)
        co_return;

    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(this));
    properties.insert(QStringLiteral("resourceName"), resource.name);
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/resources/presentation/DeleteResourceDialog.qml"));
    const QVariant answer = co_await services->dialogs->showSettings(url, properties);
    // An invalid answer converts to false, so only a true one goes on to the write.
    if (!*alive || answer.toBool() != true)
        co_return;
    std::exception_ptr failure;
    try {
        co_await repository->remove(resource.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !*alive)
        co_return;
    reportFailure("delete", failure);
    showError();
}

void ResourcesScreenViewModel::reactivate(int id) {
    // The id is sent without a lookup, so this does not depend on the list being loaded.
    utils::detach(runReactivate(id), {});
}

QCoro::Task<> ResourcesScreenViewModel::runReactivate(std::int64_t id) {
    const std::shared_ptr<bool> alive = alive_;
    const auto repository = repository_;
    std::exception_ptr failure;
    try {
        // Only isActive is set, so the name, type and capacity are not sent and cannot overwrite
        // newer values.
        ResourceChanges changes;
        changes.isActive = true;
        co_await repository->update(id, changes);
    } catch (...) {
        failure = std::current_exception();
    }
    // One test covers both outcomes, as each of them uses this object's members.
    if (!*alive)
        co_return;
    if (failure) {
        reportFailure("reactivate", failure);
        showError();
        co_return;
    }
    // The one write on this page that confirms success with a toast.
    if (services_->toast)
        services_->toast->success(tr3("Resource reactivated", "資源已重新啟用", "资源已重新启用"));
}

} // namespace glimmerpad::resources
