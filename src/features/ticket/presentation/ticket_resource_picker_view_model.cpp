/*
 * Loads the resources a service can use, offers them as tiles and sends the chosen one to the
 * ticket line. Loading runs in two reads: the resource list decides between ready and failed, then
 * the active assignments mark tiles as in use. Both coroutines can outlast the view model, so they
 * hold the shared alive flag and test it before they touch a member after an await.
 */
#include "features/ticket/presentation/ticket_resource_picker_view_model.h"

#include "core/observability/error_summary.h"
#include "shared/l10n/app_localizations.h"

#include <QDebug>

namespace glimmerpad::ticket {

TicketResourcePickerViewModel::TicketResourcePickerViewModel(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)) {}

void TicketResourcePickerViewModel::load() {
    runLoad();
}

QCoro::Task<> TicketResourcePickerViewModel::runLoad() {
    const auto alive = alive_;
    // A local copy keeps the source alive across both awaits, even if the view model and its deps
    // are destroyed meanwhile.
    const auto source = deps_.source;
    state_ = QStringLiteral("loading");
    emit changed();
    try {
        // Thrown inside the try so that a missing source is reported and shown like a failed read.
        // The second read below can then use source without a test.
        if (!source)
            throw ResourcesUnavailable();
        auto list = co_await source->serviceResources(deps_.serviceId);
        if (!*alive)
            co_return;
        resources_ = std::move(list);
        state_ = QStringLiteral("ready");
        emit changed();
    } catch (...) {
        if (!*alive)
            co_return;
        const auto error = std::current_exception();
        // The error's type name goes into the log and the report; its message text does not.
        const std::string kind = obs::errorTypeName(error);
        qDebug().noquote() << "[ResourcePicker] resources load failed:" << QString::fromStdString(kind);
        if (deps_.report) {
            obs::ObsEventDraft draft;
            draft.type = "error";
            draft.severity = obs::ObsSeverity::warning;
            draft.message = "ResourcePicker resources load failed: " + kind;
            draft.context = {{"kind", kind}, {"ticketId", deps_.ticketId}};
            deps_.report(std::move(draft));
        }
        state_ = QStringLiteral("failed");
        emit changed();
        co_return;
    }
    // Until the assignments are read none shows as in use.
    try {
        // The tiles are already usable here, so a failure of this read leaves the state at ready
        // and inUse_ as it was.
        auto held = co_await source->activeAssignments();
        if (!*alive)
            co_return;
        inUse_ = std::move(held);
        emit changed();
    } catch (...) {
    }
}

QVariantList TicketResourcePickerViewModel::tiles() const {
    QVariantList out;
    if (state_ != QLatin1String("ready"))
        return out;
    // Id 0 stands for no resource; pick() turns it into an empty optional, which clears the line.
    out << QVariantMap{{"id", QVariant::fromValue<qlonglong>(0)},
                       {"label", tr3("No Resource", "不指派資源", "不指派资源")},
                       {"selected", !deps_.resourceId.has_value()},
                       {"inUse", false},
                       {"none", true}};
    // With resource 7 on the line and 7 and 9 assigned, tile 7 is selected but not in use, and
    // tile 9 is in use.
    for (const auto& r : resources_)
        out << QVariantMap{{"id", QVariant::fromValue<qlonglong>(r.id)},
                           {"label", r.name},
                           {"selected", deps_.resourceId == r.id},
                           // The line's own resource is never shown as in use.
                           {"inUse", inUse_.contains(r.id) && deps_.resourceId != r.id},
                           {"none", false}};
    return out;
}

QVariantMap TicketResourcePickerViewModel::texts() const {
    return {{"title", tr3("Select Resource", "選擇資源", "选择资源")},
            {"subtitle", deps_.serviceName},
            {"inUse", tr3("In use", "使用中", "使用中")},
            {"failed", tr3("Couldn't load resources. Please try again.", "無法載入資源清單，請再試一次。",
                           "无法载入资源清单，请再试一次。")}};
}

void TicketResourcePickerViewModel::pick(qlonglong resourceId) {
    runPick(resourceId > 0 ? std::optional<std::int64_t>(resourceId) : std::nullopt);
}

QCoro::Task<> TicketResourcePickerViewModel::runPick(std::optional<std::int64_t> resourceId) {
    const auto alive = alive_;
    const auto repository = deps_.repository;
    if (!repository)
        co_return;
    try {
        co_await repository->patchServiceResource(deps_.ticketId, deps_.lineId, resourceId);
    } catch (...) {
        if (!*alive)
            co_return;
        const auto error = std::current_exception();
        const std::string kind = obs::errorTypeName(error);
        qDebug().noquote() << "[ResourcePicker] patchServiceResource error:" << QString::fromStdString(kind);
        if (deps_.report) {
            obs::ObsEventDraft draft;
            draft.type = "error";
            draft.severity = obs::ObsSeverity::error;
            draft.message = "ticket resource assign failed (" + kind + ")";
            draft.context["reason"] = "ticket_resource_assign_failed";
            draft.context["screen"] = "ticket_detail";
            draft.context["ticketId"] = deps_.ticketId;
            deps_.report(std::move(draft));
        }
        // A picker closed while the request ran gets no toast, though the failure has been logged
        // and reported above.
        if (shown_ && deps_.errorToast)
            deps_.errorToast(tr3("Couldn't assign the resource. Please try again.", "無法指派資源，請再試一次。",
                                 "无法指派资源，请再试一次。"));
        co_return;
    }
    if (!*alive)
        co_return;
    // Called even when the picker was closed during the request, because the line has changed all
    // the same. The test below keeps closeRequested from being emitted again for a closed picker.
    if (deps_.picked)
        deps_.picked();
    if (shown_)
        close();
}

} // namespace glimmerpad::ticket
