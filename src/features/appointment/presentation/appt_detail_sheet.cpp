/*
 * Connects the appointment detail sheet to the app and shows it. The wiring is turned into ports
 * and callbacks, mostly closures over shared services; a dependency that is absent leaves its
 * ports empty. Showing the sheet creates its view model, attaches the flows, starts it and awaits
 * the dialog. The cancel, no-show and guest name questions work the same way on a smaller scale: a
 * view model is made, handed to QML as "vm", and deleted by the coroutine that made it once the
 * dialog has answered.
 */
#include "features/appointment/presentation/appt_detail_sheet.h"

#include "core/observability/capture/obs_user_action.h"
#include "core/observability/obs_logger.h"
#include "core/utils/detach.h"
#include "features/appointment/data/cancel_reason_types.h"
#include "features/appointment/presentation/appt_guest_name_view_model.h"
#include "features/appointment/presentation/appt_status_confirm_view_model.h"
#include "features/resources/data/resource_queries.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/screen_services.h"

#include <QPointer>
#include <QUrl>
#include <QVariantMap>

namespace glimmerpad::appointment {

namespace {

QUrl apptDetailUrl(const char* file) {
    return QUrl(QStringLiteral("qrc:/Glimmerpad/features/appointment/presentation/widgets/") + QString::fromLatin1(file));
}

// The parameters are taken by value because they must last across the await: the shared pointer
// keeps the repository alive, while the toast is only watched and may be gone when the reply
// arrives.
QCoro::Task<std::optional<std::int64_t>> writeStatus(std::shared_ptr<AppointmentRepository> repository,
                                                     QPointer<AppToast> toast, bool resourceWarning, std::int64_t id,
                                                     QString status, std::optional<QString> reason,
                                                     std::optional<std::int64_t> refund) {
    const StatusChange change = co_await repository->updateStatus(id, std::move(status), std::move(reason), refund);
    // Reached only when the write went through, since an exception from updateStatus passes
    // straight to the caller. The conflicts are a warning on top of a saved status, and the ticket
    // id is returned either way.
    if (resourceWarning && !change.resourceConflicts.empty() && toast)
        toast->warning(tr3("A required resource is fully booked at this time", "此時段所需資源已被預約滿",
                           "此时段所需资源已被预约满"));
    co_return change.ticketId;
}

// Runs detached beside the open dialog, so the view model may already be deleted when the names
// arrive.
QCoro::Task<> loadCancelReasons(std::shared_ptr<const ScreenServices> services, QPointer<ApptStatusConfirmViewModel> vm) {
    QStringList names;
    bool read = false;
    // The missing client and the failed read end alike: `read` stays false and the list is left as
    // it was. A read that succeeds with no names does replace it with an empty list.
    try {
        names = co_await fetchCancelReasonNames(services->requireClient());
        read = true;
    } catch (...) {
        // The defaults stay.
    }
    if (read && vm)
        vm->setReasons(names);
}

QCoro::Task<QVariant> askStatusConfirm(ApptDetailWiring w, ApptStatusConfirmViewModel::Kind kind, QString summary,
                                       std::int64_t people) {
    if (!w.dialogs)
        co_return QVariant();
    QPointer<ApptStatusConfirmViewModel> vm = new ApptStatusConfirmViewModel(kind, std::move(summary), people);
    // Started before the dialog is awaited, so the names load while it is on screen. The no-show
    // question takes no reason and skips this.
    if (kind == ApptStatusConfirmViewModel::Kind::cancel && w.services)
        utils::detach(loadCancelReasons(w.services, vm), {});
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm.data()));
    const QVariant answer = co_await w.dialogs->showAt(apptDetailUrl("ApptStatusConfirmDialog.qml"), properties);
    // Deleted only after the answer, because the dialog's properties hold a bare pointer to it.
    // deleteLater leaves the deletion to the event loop, so QML code still running in this turn
    // does not lose the object.
    if (vm)
        vm->deleteLater();
    co_return answer;
}

QCoro::Task<std::optional<QString>> askCancel(ApptDetailWiring w, QString summary, std::int64_t people) {
    const QVariant answer = co_await askStatusConfirm(std::move(w), ApptStatusConfirmViewModel::Kind::cancel,
                                                      std::move(summary), people);
    // Only an invalid or null answer counts as backing out. Any other is turned to text and taken
    // as the reason, even if that text is empty.
    if (!answer.isValid() || answer.isNull())
        co_return std::nullopt;
    co_return answer.toString();
}

QCoro::Task<bool> askNoShow(ApptDetailWiring w, QString summary, std::int64_t people) {
    const QVariant answer = co_await askStatusConfirm(std::move(w), ApptStatusConfirmViewModel::Kind::noShow,
                                                      std::move(summary), people);
    co_return answer.isValid() && answer.toBool();
}

// Each label is a function, so its text is made when it is asked for. The string beside it is the
// same in every language and is what the caller compares.
std::vector<KitDialogs::PickerOption> seriesScopeOptions() {
    std::vector<KitDialogs::PickerOption> options;
    options.push_back({[] { return tr3("Only this appointment", "僅此一次", "仅此一次"); }, QStringLiteral("this"), QString()});
    options.push_back({[] { return tr3("This and following", "此次及之後", "此次及之后"); },
                       QStringLiteral("this_and_following"), QString()});
    options.push_back({[] { return tr3("Entire series", "整個系列", "整个系列"); }, QStringLiteral("all"), QString()});
    return options;
}

QCoro::Task<std::optional<QString>> askSeriesScope(KitDialogs* dialogs) {
    if (!dialogs)
        co_return std::nullopt;
    // Options and title are locals of the coroutine, so they live in its frame until the picker
    // has answered.
    const std::vector<KitDialogs::PickerOption> options = seriesScopeOptions();
    const QString title = tr3("Edit recurring appointment", "編輯重複預約", "编辑重复预约");
    co_return co_await dialogs->pickSettingsOption(options, title);
}

QCoro::Task<std::optional<ApptGuestName>> askGuestName(KitDialogs* dialogs) {
    if (!dialogs)
        co_return std::nullopt;
    QPointer<ApptGuestNameViewModel> vm = new ApptGuestNameViewModel();
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm.data()));
    const QVariant answer = co_await dialogs->showAt(apptDetailUrl("ApptGuestNameDialog.qml"), properties);
    if (vm)
        vm->deleteLater();
    // An invalid answer gives an empty map, so reading it before the validity test is harmless. A
    // missing or empty name counts as backing out.
    const QVariantMap given = answer.toMap();
    if (!answer.isValid() || given.value(QStringLiteral("name")).toString().isEmpty())
        co_return std::nullopt;
    ApptGuestName name;
    name.name = given.value(QStringLiteral("name")).toString();
    // Presence of the key decides, not its content: an answer with name "Ann" and phone "" gives
    // an empty phone and no email.
    if (given.contains(QStringLiteral("phone")))
        name.phone = given.value(QStringLiteral("phone")).toString();
    if (given.contains(QStringLiteral("email")))
        name.email = given.value(QStringLiteral("email")).toString();
    co_return name;
}

} // namespace

ApptDetailPorts apptDetailPorts(const ApptDetailWiring& w) {
    ApptDetailPorts p;
    p.appointments = w.appointments;
    p.series = w.series;
    p.refundKeptDeposit = w.refundKeptDeposit;
    p.checkDepositRefund = w.checkDepositRefund;
    p.openTicket = w.openTicket;
    p.storeHours = w.storeHours;
    p.holds = w.holds;
    p.elevate = w.elevate;
    if (w.dialogs) {
        // The closure holds its own copy of the wiring and passes it by value to a free coroutine.
        // Were the lambda itself the coroutine, its captures would live in the closure object and
        // could vanish during the await.
        p.confirmCancel = [w](QString summary, std::int64_t people) { return askCancel(w, std::move(summary), people); };
        p.confirmNoShow = [w](QString summary, std::int64_t people) { return askNoShow(w, std::move(summary), people); };
        p.pickSeriesScope = [dialogs = w.dialogs] { return askSeriesScope(dialogs); };
        p.askGuestName = [dialogs = w.dialogs] { return askGuestName(dialogs); };
        p.ask = [dialogs = w.dialogs](QString title, QString text, QString no, QString yes, bool danger) {
            // The port takes "no" before "yes" and this call passes them the other way round. Both
            // are QStrings, so a mix-up would compile and swap the buttons.
            return dialogs->confirmSettings(title, text, yes, no, danger, QStringLiteral("warning"));
        };
    }
    // Held as a bare pointer by both closures, so the queries must outlive the ports.
    if (resources::ResourceQueries* q = w.resources) {
        p.watchResources = [q](std::function<void()> changed) -> std::shared_ptr<void> {
            // shared_ptr<void> hides the watch's type but remembers how to destroy it, so dropping
            // the last copy releases the real object.
            return std::shared_ptr<void>(q->resources().watch(resources::ResourceQueries::wholeStore(), std::move(changed)));
        };
        p.resources = [q]() -> std::optional<std::vector<resources::ResourceDto>> {
            const QString key = resources::ResourceQueries::wholeStore();
            // Tested before the value, so that a value still held after a failed read is not
            // passed on as current.
            if (q->resources().failure(key))
                return std::nullopt;
            return q->resources().value(key);
        };
    }
    const std::shared_ptr<const ScreenServices> services = w.services;
    if (services) {
        p.toast = [services](ApptToastKind kind, QString text, std::optional<int> ms) {
            // Looked up at each call, because the toast can be absent while the services live on.
            if (!services->toast)
                return;
            switch (kind) {
            // Only success uses the duration, falling back to AppToast::successDurationMs when
            // none is given; for the other kinds it is dropped.
            case ApptToastKind::success: services->toast->success(text, ms.value_or(AppToast::successDurationMs)); break;
            case ApptToastKind::warning: services->toast->warning(text); break;
            case ApptToastKind::error: services->toast->error(text); break;
            }
        };
        p.report = [services](obs::ObsEventDraft draft) { services->file(std::move(draft)); };
        p.clock = [services] { return services->now(); };
        p.leaveInputs = [services](std::vector<std::int64_t> ids) {
            return readStaffLeaveInputs(services->client, std::move(ids), services->timers);
        };
    }
    if (w.logger)
        p.recordAction = [actions = obs::ObsUserAction(w.logger)](std::string action, QString sentence,
                                                                   nlohmann::ordered_json ids) {
            actions.operation(action, "appointment", sentence.toStdString(), obs::OperationRefs::fromJson(ids));
        };
    // The two fillers get the ports last and by reference, so they may replace anything set above.
    // Check-in runs after deposit and wins if both set the same port.
    if (w.depositPorts)
        w.depositPorts(p);
    if (w.checkInPorts)
        w.checkInPorts(p);
    return p;
}

// The callbacks are bound to one appointment id and one resourceWarning choice. Without a
// repository onStatusChange stays empty.
ApptDetailCallbacks apptDetailCallbacks(const ApptDetailWiring& w, std::int64_t id, bool resourceWarning) {
    ApptDetailCallbacks c;
    const std::shared_ptr<AppointmentRepository> repository = w.appointments;
    QPointer<AppToast> toast = w.services ? w.services->toast : QPointer<AppToast>();
    if (repository)
        c.onStatusChange = [repository, toast, resourceWarning, id](QString status, std::optional<QString> reason,
                                                                    std::optional<std::int64_t> refund) {
            return writeStatus(repository, toast, resourceWarning, id, std::move(status), std::move(reason), refund);
        };
    // The domains to read again come with the primary's replies: the rest only keep their places.
    c.onCheckedIn = [] {};
    c.onStaffChanged = [] {};
    c.onResourcesChanged = [] {};
    c.onSeriesCancelled = [] {};
    c.onChanged = [] {};
    return c;
}

QCoro::Task<> showApptDetailDialog(ApptDetailWiring w, ApptItemPtr item, ApptDetailSetup setup, ApptDetailCallbacks callbacks) {
    if (!w.dialogs || !item)
        co_return;
    QPointer<ApptDetailViewModel> vm = new ApptDetailViewModel(item, std::move(setup), apptDetailPorts(w), std::move(callbacks));
    // The flows are attached before start(), so they are in place for whatever it sets off.
    if (w.attachFlows)
        w.attachFlows(*vm);
    vm->start();
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm.data()));
    co_await w.dialogs->showAt(apptDetailUrl("ApptDetailSheet.qml"), properties);
    if (vm) {
        // The dialog can end without the view model having asked for it, so the close is requested
        // here too; after a successful save this is a second request. Once the object is deleted,
        // a save still awaited finds its QPointer null and ends without telling the opener.
        vm->requestClose();
        vm->deleteLater();
    }
}

QCoro::Task<> showApptDetailFromDto(ApptDetailWiring w, AppointmentDto dto, std::optional<std::int64_t> focusGuestIndex) {
    ApptDetailSetup setup;
    setup.use24h = w.use24h && w.use24h();
    setup.focusGuestIndex = focusGuestIndex;
    // Built before the next call, which moves the wiring away. With false, a status change made
    // from this sheet shows no toast about fully booked resources.
    ApptDetailCallbacks callbacks = apptDetailCallbacks(w, dto.id, false);
    co_await showApptDetailDialog(std::move(w), ApptItem::fromDto(dto), std::move(setup), std::move(callbacks));
}

} // namespace glimmerpad::appointment
