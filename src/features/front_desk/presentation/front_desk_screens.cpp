/*
 * Builds the front desk view-model and runs the two flows its cards lead to: starting service on a
 * waiting ticket and checking in an appointment. makeFrontDeskViewModel turns the ports in
 * FrontDeskScreenDeps into the view-model's callbacks, with one repository and one resource client
 * behind them. Both flows are coroutines started without being awaited, so they own copies of what
 * they need and finish by themselves. Each one fills a set of ports, hands them to the dialog
 * view-model or the check-in routine, and keeps the objects behind raw pointers alive in its own
 * frame until that work ends.
 */
#include "features/front_desk/presentation/front_desk_screens.h"

#include "core/observability/obs_event.h"
#include "core/utils/money_format.h"
#include "features/cart/data/cart_notifier.h"
#include "features/cart/presentation/desk_dialogs.h"
#include "features/check_in/data/appointment_check_in_flow.h"
#include "features/check_in/presentation/walk_in_screen.h"
#include "features/customers/presentation/customer_dialog_ports.h"
#include "features/customers/presentation/customer_dialogs.h"
#include "features/front_desk/data/queue_card_figures.h"
#include "features/front_desk/data/resource_busy_warning.h"
#include "features/front_desk/data/start_service_flow.h"
#include "features/front_desk/presentation/front_desk_view_model.h"
#include "features/front_desk/presentation/start_service_dialog_view_model.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QUrl>

namespace glimmerpad::checkin {

namespace {

// The repository gets a way to ask for the client, not a client. The lambda shares ownership of
// the services, so the repository may outlive the deps it was made from.
std::shared_ptr<FrontDeskRepository> frontDeskRepositoryOf(const FrontDeskScreenDeps& deps) {
    auto services = deps.services;
    return std::make_shared<FrontDeskRepository>([services] { return services->requireClient(); });
}

// The container's resource client; a desk made by hand without one reads through its own.
std::shared_ptr<resources::ResourceRepository> resourceClientOf(const FrontDeskScreenDeps& deps) {
    if (deps.resources)
        return deps.resources;
    auto services = deps.services;
    return std::make_shared<resources::ResourceRepository>([services] { return services->requireClient(); });
}

// Opens the start-service dialog for a waiting ticket, with the staff it may offer.
// Holds its inputs itself while it asks and warns.
QCoro::Task<> warnStartServiceResourceBusy(std::shared_ptr<ResourceAvailabilitySource> resources,
                                           std::shared_ptr<const ScreenServices> services,
                                           std::shared_ptr<QPointer<QObject>> shownDialog, std::int64_t serviceId) {
    // Reads the shared pointer box when called, not when made, so a dialog that is destroyed
    // during the availability read is noticed before the toast.
    std::function<bool()> stillShown = [shownDialog] { return !shownDialog->isNull(); };
    std::function<void(const ResourceBusyNotice&)> warn = [services](const ResourceBusyNotice& notice) {
        if (services->toast)
            services->toast->warning(resourceBusyText(notice));
    };
    co_await warnIfResourceBusy(*resources, serviceId, std::move(stillShown), std::move(warn));
}

// Reads the staff and who is busy, then stays suspended while the dialog is shown. The parameters
// are taken by value because callers drop the task without awaiting it: references to their
// objects could dangle after the first co_await. Without a dialog host nothing is read or opened.
QCoro::Task<> openStartService(FrontDeskScreenDeps deps, std::shared_ptr<FrontDeskRepository> repo,
                               models::TicketWithDetails ticket) {
    auto services = deps.services;
    KitDialogs* dialogs = services->dialogs;
    if (!dialogs)
        co_return;
    StartServiceDialogViewModel::Deps d;
    // The fields of d are filled as the reads return, so a failure keeps what came before it. If
    // settings() throws, d.staff is already set while d.busy is never assigned, and the dialog
    // still opens.
    try {
        d.staff = co_await repo->activeStaff();
        const auto settings = co_await repo->settings();
        const auto active = co_await repo->activeTickets();
        const auto working = inServiceTickets(active);
        staff::OnDutyStaffIds duty;
        // With no schedule cache dutyKnown is left alone, and duty stays default-made for the
        // status step below.
        if (deps.schedule) {
            duty = co_await deps.schedule->onDutyStaffIds();
            d.dutyKnown = true;
            d.scheduledToday = duty.scheduledToday;
        }
        const std::optional<std::int64_t> session = co_await repo->currentSessionId();
        // The statuses are derived for the whole active staff list, not for the shorter list the
        // dashboard strip shows, since the picker is given that same whole list.
        d.busy = busyStaffIdsToExclude(settings.allowBookingDuringProcessing, services->now(),
                                       deriveStaffStatuses(d.staff, session, working, duty.onLeaveNow));
    } catch (...) {
        // The picker then offers everyone: the start itself is checked by the primary.
    }
    // d.ports.tickets is a bare pointer, so this local is what keeps the port alive while the
    // dialog is awaited.
    auto port = std::make_shared<ApiFrontDeskTicketPort>([services] { return services->requireClient(); });
    d.ports.tickets = port.get();
    d.ports.canEditOrderItems = deps.canEditOrderItems;
    d.ports.askEditOrderItems = deps.askEditOrderItems;
    std::shared_ptr<ResourceAvailabilitySource> resources =
        std::make_shared<ResourceClientAvailability>(resourceClientOf(deps));
    // The warning callback is moved into the view-model with d, so it has to exist before the
    // view-model does. This shared box starts out null, is filled once the view-model is made, and
    // turns null again when that object is destroyed.
    auto shownDialog = std::make_shared<QPointer<QObject>>();
    d.ports.warnIfResourceBusy = [resources, services, shownDialog](std::int64_t serviceId) {
        return warnStartServiceResourceBusy(resources, services, shownDialog, serviceId);
    };
    d.clock = [services] { return services->now(); };
    // Copied out because d is moved into the view-model below; the picker callback needs a list of
    // its own.
    const auto staffList = d.staff;
    d.pickStaff = [dialogs, staffList](QString title, std::optional<std::int64_t> current,
                                       std::set<std::int64_t> exclude) {
        return pickStaffFromList(dialogs, staffList, std::move(title), current, std::move(exclude));
    };
    d.errorToast = [services](const QString& text) {
        if (services->toast)
            services->toast->error(text);
    };
    d.report = [services](const std::string& reason, std::exception_ptr error) {
        reportDeskFailure(*services, reason, "start service failed (" + obs::failureText(error) + ")", error,
                      obs::ObsSeverity::error, "checkin");
    };
    // No parent is passed, so this flow has to delete the view-model itself once the dialog has
    // closed.
    auto* vm = new StartServiceDialogViewModel(std::move(ticket), std::move(d));
    *shownDialog = vm;
    QVariantMap properties{{QStringLiteral("vm"), QVariant::fromValue(vm)}};
    co_await dialogs->showAt(deskDialogUrl("features/front_desk/presentation/StartServiceDialog.qml"), properties);
    // Deletion waits for the event loop, so a call still running on the view-model as the dialog
    // closes doesn't return into a deleted object.
    vm->deleteLater();
    // Called after the dialog closes whether or not it asked for the permission, so the port must
    // accept an end without a grant.
    if (deps.endEditOrderItems)
        deps.endEditOrderItems();
}

// Supplies the questions and notices of a check-in as ports; handleAppointmentCheckIn decides when
// to use them. Only its failed outcome is dealt with here.
QCoro::Task<> runAppointmentCheckIn(FrontDeskScreenDeps deps, std::shared_ptr<FrontDeskRepository> repo,
                                    QueueAppointment appointment, QPointer<QObject> screen) {
    auto services = deps.services;
    KitDialogs* dialogs = services->dialogs;
    AppointmentCheckInPorts p;
    // A raw pointer: the repo parameter in this frame must stay held until
    // handleAppointmentCheckIn has finished.
    p.repository = repo.get();
    p.stillShown = [screen] { return !screen.isNull(); };
    customers::CustomerDialogPorts* customerDialogs = deps.customerDialogs;
    if (customerDialogs)
        p.passesAlerts = [customerDialogs](const QueueAppointment& a) {
            // The inner lambda captures nothing and takes the pointer as a parameter, because
            // parameters are copied into the coroutine frame while captures stay in the lambda
            // object, which may be gone when the task resumes. The appointment is still a
            // reference, so the caller has to keep it alive until the task ends.
            return [](std::decay_t<decltype(customerDialogs)> customerDialogs,
                      const QueueAppointment& a) -> QCoro::Task<bool> {
                co_return co_await runCustomerAlertChain(a.customerId, customerDialogs->alertPorts());
            }(customerDialogs, a);
        };
    p.confirm = [dialogs](const QueueAppointment& a) {
        return [](std::decay_t<decltype(dialogs)> dialogs, const QueueAppointment& a) -> QCoro::Task<bool> {
            // With nothing to ask through, the answer is no: a check-in is not confirmed by
            // default.
            if (!dialogs)
                co_return false;
            QStringList lines;
            // One line per service, such as "Haircut · Amy", or just "Haircut" when no staff name
            // is set.
            for (const auto& l : a.services)
                lines << (l.staffName.isEmpty() ? l.serviceName : l.serviceName + QStringLiteral(" · ") + l.staffName);
            QVariantMap properties{{QStringLiteral("customerName"), a.customerName},
                                   {QStringLiteral("partySize"), static_cast<int>(a.partySize)},
                                   {QStringLiteral("timeRange"), formatApptTimeRange(a)},
                                   {QStringLiteral("lines"), lines},
                                   {QStringLiteral("notes"), a.notes.value_or(QString()).trimmed()}};
            const QVariant answer = co_await dialogs->showAt(
                deskDialogUrl("features/check_in/presentation/AppointmentCheckInDialog.qml"), properties);
            // A dialog closed without a result gives an invalid variant, which counts as no.
            co_return answer.isValid() && answer.toBool();
        }(dialogs, a);
    };
    // A plain lambda is enough here: it only builds the title and passes on the task askDeskAmount
    // returns, so nothing of its own is needed after a suspension.
    p.askPrice = [dialogs](const QueueAppointmentLine& l) {
        return askDeskAmount(dialogs, tr3("Enter Amount", "輸入金額", "输入金额"),
                                  l.staffName.isEmpty() ? l.serviceName
                                                        : l.serviceName + QStringLiteral(" · ") + l.staffName);
    };
    p.showFallbacks = [dialogs](std::vector<std::pair<QString, QString>> fallbacks) {
        return [](std::decay_t<decltype(dialogs)> dialogs,
                  std::vector<std::pair<QString, QString>> fallbacks) -> QCoro::Task<> {
            if (!dialogs)
                co_return;
            QStringList lines;
            for (const auto& [name, reason] : fallbacks)
                lines << packageFallbackLine(name, reason);
            QVariantMap properties{{QStringLiteral("lines"), lines}};
            co_await dialogs->showAt(deskDialogUrl("features/check_in/presentation/PackageFallbackDialog.qml"),
                                     properties);
        }(dialogs, std::move(fallbacks));
    };
    const AppointmentCheckInResult result = co_await handleAppointmentCheckIn(std::move(appointment), std::move(p));
    // A failure is neither reported nor shown once the view-model is gone; the other outcomes end
    // here without a message.
    if (result.outcome != AppointmentCheckInOutcome::failed || screen.isNull())
        co_return;
    QString text = tr3("Couldn't check in this appointment. Please try again.", "報到失敗，請再試一次。",
                       "报到失败，请再试一次。");
    reportDeskFailure(*services, "appt_check_in_failed", "appointment check-in failed (" + obs::failureText(result.error) + ")",
                  result.error, obs::ObsSeverity::error, "dashboard");
    if (services->toast)
        services->toast->error(text);
}

} // namespace

// The sentence is joined around the names, so each translation has to keep them between its two
// halves.
QString resourceBusyText(const ResourceBusyNotice& notice) {
    if (notice.onlyBooked)
        return tr3(QStringLiteral("Heads up: ") + notice.names + QStringLiteral(" is booked for an appointment soon"),
                   QString::fromUtf8("提醒：") + notice.names + QString::fromUtf8(" 即將有預約使用"),
                   QString::fromUtf8("提醒：") + notice.names + QString::fromUtf8(" 即将有预约使用"));
    return tr3(QStringLiteral("Heads up: ") + notice.names + QStringLiteral(" is already in use"),
               QString::fromUtf8("提醒：") + notice.names + QString::fromUtf8(" 目前正在使用中"),
               QString::fromUtf8("提醒：") + notice.names + QString::fromUtf8(" 目前正在使用中"));
}

// Reasons are matched exactly, case included. "Gel Manicure" with "depleted" gives "Gel Manicure:
// the package card is used up"; an empty or unlisted reason falls through to the general wording
// at the end.
QString packageFallbackLine(const QString& serviceName, const QString& reason) {
    if (reason == QLatin1String("expired"))
        return serviceName + tr3(": the package card has expired", "：套餐卡已過期", "：套餐卡已过期");
    if (reason == QLatin1String("depleted"))
        return serviceName + tr3(": the package card is used up", "：套餐卡次數已用完", "：套餐卡次数已用完");
    if (reason == QLatin1String("not_covered"))
        return serviceName + tr3(": this card doesn't cover this service", "：此套餐卡不適用於這項服務",
                                 "：此套餐卡不适用于这项服务");
    if (reason == QLatin1String("invalid_type"))
        return serviceName +
               tr3(": this card can't redeem services", "：此套餐卡無法折抵服務", "：此套餐卡无法折抵服务");
    if (reason == QLatin1String("wrong_customer"))
        return serviceName + tr3(": this package card belongs to another customer", "：此套餐卡屬於其他客人",
                                 "：此套餐卡属于其他客人");
    return serviceName + tr3(": the package card is no longer valid", "：套餐卡已失效", "：套餐卡已失效");
}

FrontDeskViewModel* makeFrontDeskViewModel(const FrontDeskScreenDeps& deps, QObject* owner) {
    auto repo = frontDeskRepositoryOf(deps);
    FrontDeskViewModel::Deps d;
    d.repository = repo;
    d.cart = deps.cart;
    d.pendingQueueTab = deps.pendingQueueTab;
    d.schedule = deps.schedule;
    d.go = deps.go;
    d.resetCartForNewSale = deps.resetCartForNewSale;
    d.pendingBookingRequests = deps.pendingBookingRequests;
    d.openBookingRequests = deps.openBookingRequests;
    // The returned task is dropped on purpose: the flow runs on by itself with its copies of deps,
    // repo and the ticket.
    d.openStartService = [deps, repo](const models::TicketWithDetails& t) { openStartService(deps, repo, t); };
    // Both resource readers share this one client, also when deps brings none and a new one is
    // made.
    const std::shared_ptr<resources::ResourceRepository> resources = resourceClientOf(deps);
    d.resources = [resources] { return resources->fetchAll(); };
    d.serviceResources = [resources] { return resources->fetchAllServiceLinks(); };
    auto* vm = new FrontDeskViewModel(deps.services, std::move(d), owner);
    // The check-in callback is set after construction because it needs the view-model's own
    // address. Holding it as a QPointer lets a check-in still under way see that the screen has
    // gone.
    QPointer<QObject> screen = vm;
    vm->setCheckIn([deps, repo, screen](const QueueAppointment& a) { runAppointmentCheckIn(deps, repo, a, screen); });
    return vm;
}

// Works without a front desk view-model: it makes a repository just for this dialog, which the
// flow then keeps alive.
void showStartServiceDialog(const FrontDeskScreenDeps& deps, const models::TicketWithDetails& ticket) {
    openStartService(deps, frontDeskRepositoryOf(deps), ticket);
}

} // namespace glimmerpad::checkin
