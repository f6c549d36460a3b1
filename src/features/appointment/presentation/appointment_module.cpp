/*
 * Builds the appointment feature's objects and connects them to the rest of the app. The module's
 * build step makes the repositories, shared queries and inbox dependencies, then fills the detail
 * slots with closures over them. The publish step hands the same objects out through providers, so
 * it has to follow build: the pointers it passes on are null before that. The free functions ahead
 * of the class are adapters that turn context services into the ports used by the booking
 * decisions and the detail sheet. Closures made here outlive the calls that make them, so they
 * capture shared pointers, weak session pointers or objects kept by the root.
 */
#include "features/appointment/presentation/appointment_module.h"

#include "core/network/providers/api_client_provider.h"
#include "core/observability/capture/obs_user_action.h"
#include "core/observability/obs_logger.h"
#include "features/appointment/data/appointment_queries.h"
#include "features/appointment/data/appointment_repository.h"
#include "features/appointment/data/booking_request_queries.h"
#include "features/appointment/data/booking_request_repository.h"
#include "features/appointment/data/recurring_appointment_repository.h"
#include "features/appointment/presentation/appt_detail_flows.h"
#include "features/appointment/presentation/appt_detail_sheet.h"
#include "features/appointment/presentation/booking_request_dialogs.h"
#include "features/resources/data/resource_queries.h"
#include "features/resources/presentation/resources_module.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/staff_module.h"
#include "features/customers/data/customer_overview.h"
#include "features/customers/presentation/customer_dialog_ports.h"
#include "features/customers/presentation/customers_module.h"
#include "shared/boot/root_objects.h"
#include "shared/boot/shell_navigation.h"

namespace glimmerpad::appointment {

namespace {

// A task that is already finished, for places where a coroutine is required but there is nothing
// to do. approveWithPrivilege uses it as the work done under a grant.
QCoro::Task<> apptSlotDone() { co_return; }

// The customer screens' hand-off, as the booking form's presets.
QCoro::Task<> bookFromCustomer(ShowBookingModal::Function open, customers::CustomerBookingRequest request) {
    // Only the mode, customer and package card come from the request. Date, staff and time stay
    // empty in the presets, so the form receives no preselected slot from a customer screen.
    BookingModalRequest presets;
    // The two modes are separate enum types, so the value is mapped and not cast; whatever is not
    // a walk-in becomes an appointment.
    presets.mode = request.mode == customers::BookingMode::walkin ? BookingMode::walkin : BookingMode::appointment;
    presets.initialCustomer = std::move(request.customer);
    presets.initialPackageCardId = request.packageId;
    co_await open(std::move(presets));
}

// A decision and every attempt it leads to inside one grant of the booking request permission.
QCoro::Task<bool> decideWithPrivilege(QPointer<staff::StaffSessionService> session, router::PrivilegePrompt* prompt,
                                      std::function<QCoro::Task<>()> action) {
    // The session is held weakly because the ports can outlive it. When it is gone the answer is
    // false and the action never starts.
    if (!session)
        co_return false;
    // The permission set offered by the caller is dropped: the prompt is asked for the single
    // permission, in elevate mode.
    const staff::PrivilegeAsk ask = [prompt](Permission p, PermissionSet, QString route) {
        return prompt->ask(p, std::move(route), router::PromptMode::elevate);
    };
    // The grant itself is not needed by the decision, so this wrapper only adapts the signature.
    // It holds its own copy of the action, and the task it returns covers the whole action, which
    // keeps later attempts inside the same grant.
    std::function<QCoro::Task<>(const staff::PrivilegeGrant&)> inside = [action](const staff::PrivilegeGrant&) {
        return action();
    };
    co_return co_await staff::withPrivilege(*session, ask, Permission::manageBookingRequests, std::move(inside));
}

// The decisions' ports over the device's clients, dialogs, session and settings.
BookingDecisionPorts decisionPorts(const boot::AppContext& c, std::shared_ptr<BookingRequestRepository> requests,
                                   std::shared_ptr<CustomerRescheduleRepository> reschedules, AppointmentQueries* appointments,
                                   BookingRequestQueries* requestQueries, std::shared_ptr<obs::ObsLogger> logger) {
    namespace providers = boot::providers;
    // Whatever the closures below need is captured by value, since the context reference is only
    // good for this call while the ports stay in use as part of the inbox dependencies.
    BookingDecisionPorts p;
    p.requests = std::move(requests);
    p.reschedules = std::move(reschedules);
    const QPointer<staff::StaffSessionService> session = c.read(providers::staffSessionService);
    router::PrivilegePrompt* prompt = c.read(providers::privilegePrompt);
    p.withPrivilege = [session, prompt](std::function<QCoro::Task<>()> action) {
        return decideWithPrivilege(session, prompt, std::move(action));
    };
    const std::shared_ptr<const ScreenServices> services = c.read(providers::screenServices);
    p.chooseCustomer = [services](std::vector<SamePhoneCustomer> candidates) {
        return askWhoIsBooking(services, std::move(candidates));
    };
    p.confirmOverride = [services](std::function<RequestQuestionTexts()> words) {
        return askRequestOverride(services, std::move(words));
    };
    // Reloads the request lists, the single requests, the reschedules and the appointment windows
    // together, so the inbox and the calendar do not disagree after a decision. The two query
    // objects are captured as raw pointers and must outlive these ports; build gives both to the
    // root objects to keep.
    p.reread = [appointments, requestQueries] {
        requestQueries->lists().reloadLive();
        requestQueries->byId().reloadLive();
        requestQueries->reschedules().reloadLive();
        appointments->window().reloadLive();
    };
    // The setting is kept as a function and called at each use, so a change of clock format is
    // seen without rebuilding the ports. An unset function counts as false.
    const std::function<bool()> use24h = c.read(providers::apptCalendarSettings).use24h;
    p.use24h = [use24h] { return use24h && use24h(); };
    // Without a logger the port is left as it was default constructed, and no user action is
    // recorded.
    if (logger)
        p.userAction = [actions = obs::ObsUserAction(logger)](const std::string& action, const QString& text) {
            actions.operation(action, "appointment", text.toStdString());
        };
    return p;
}

// The privilege dialog for one permission: true when a staff member who holds it approved.
QCoro::Task<bool> approveWithPrivilege(QPointer<staff::StaffSessionService> session, router::PrivilegePrompt* prompt,
                                       Permission permission) {
    // Without a session or a prompt nobody can approve, so the answer is false and no dialog is
    // opened.
    if (!session || !prompt)
        co_return false;
    const staff::PrivilegeAsk ask = [prompt](Permission p, PermissionSet, QString route) {
        return prompt->ask(p, std::move(route), router::PromptMode::elevate);
    };
    // Nothing runs under the grant. The caller only wants to know whether it was given, which is
    // the result of withPrivilege below.
    std::function<QCoro::Task<>(const staff::PrivilegeGrant&)> approved = [](const staff::PrivilegeGrant&) {
        return apptSlotDone();
    };
    co_return co_await staff::withPrivilege(*session, ask, permission, std::move(approved));
}

// The calendar's opener: the item it shows, or the appointment read by its id.
QCoro::Task<> openApptDetail(ApptDetailWiring w, ApptDetailRequest request) {
    // A request from the calendar carries its item and needs no read. One with only an id, such as
    // the customer screens send, goes through the repository first.
    ApptItemPtr item = request.item;
    if (!item) {
        if (!w.appointments)
            co_return;
        const std::optional<AppointmentDto> dto = co_await w.appointments->fetchById(request.appointmentId);
        // An id that finds no appointment ends here with a message, and the task finishes
        // normally. A read that throws is not caught and reaches whoever awaits the task.
        if (!dto) {
            if (w.services && w.services->toast)
                w.services->toast->error(::glimmerpad::tr3("This appointment is no longer there.", "這筆預約已不存在。", "这笔预约已不存在。"));
            co_return;
        }
        item = ApptItem::fromDto(*dto);
    }
    ApptDetailSetup setup;
    setup.use24h = w.use24h && w.use24h();
    setup.focusGuestIndex = request.focusGuestIndex;
    // The callbacks are made from the wiring and the item's id before the next statement moves
    // both away; swapping the two steps would build them from emptied values.
    ApptDetailCallbacks callbacks = apptDetailCallbacks(w, item->appointmentId, true);
    co_await showApptDetailDialog(std::move(w), std::move(item), std::move(setup), std::move(callbacks));
}

// The detail sheet over the device's clients and dialogs.
ApptDetailWiring apptDetailWiring(const boot::AppContext& c, std::shared_ptr<AppointmentRepository> repository,
                                  std::shared_ptr<RecurringAppointmentRepository> series, std::shared_ptr<obs::ObsLogger> logger) {
    namespace providers = boot::providers;
    // Services read with readOr may be absent and are then null, while those taken with read are
    // expected to be there. The two port slots and the sheet flows are not set here; build adds
    // them to the returned value.
    ApptDetailWiring w;
    w.services = c.read(providers::screenServices);
    w.dialogs = c.readOr(providers::kitDialogs, static_cast<KitDialogs*>(nullptr));
    w.appointments = std::move(repository);
    w.series = std::move(series);
    w.resources = c.readOr(providers::resourceQueries, static_cast<resources::ResourceQueries*>(nullptr));
    w.logger = std::move(logger);
    const ApptCalendarSettings calendar = c.read(providers::apptCalendarSettings);
    const std::function<bool()> use24h = calendar.use24h;
    w.use24h = [use24h] { return use24h && use24h(); };
    w.storeHours = calendar.storeHours;
    const QPointer<staff::StaffSessionService> session = c.read(providers::staffSessionService);
    router::PrivilegePrompt* prompt = c.read(providers::privilegePrompt);
    // A permission counts as not held once the session is gone, so the closure stays valid after
    // the session ends.
    w.holds = [session](Permission p) { return session && session->can(p); };
    // The ticket opener is set only when there is a shell to navigate in; otherwise the function
    // stays empty. The id travels as a qlonglong inside a QVariant.
    if (boot::ShellNavigation* navigation = c.readOr(providers::shellNavigation, static_cast<boot::ShellNavigation*>(nullptr)))
        w.openTicket = [navigation](std::int64_t ticketId) {
            navigation->go(QStringLiteral("/tickets"), QVariant::fromValue(static_cast<qlonglong>(ticketId)));
        };
    w.elevate = [session, prompt](Permission p) { return approveWithPrivilege(session, prompt, p); };
    return w;
}

} // namespace

// Each slot starts with a function that does nothing, so it can be called or awaited before it is
// filled: the dialog slots return finished tasks, and the two port slots leave the ports they are
// given untouched. The build step fills the three detail openers; the booking form and the two
// port slots are only read and published by this module.
AppointmentModule::AppointmentModule(boot::RootObjects& objects)
    : objects_(objects),
      bookingModal_("showBookingModal", [](BookingModalRequest) -> QCoro::Task<> { co_return; }),
      detail_("showApptDetailDialog", [](ApptDetailRequest) -> QCoro::Task<> { co_return; }),
      detailFromDto_("showApptDetailFromDto", [](AppointmentDto, std::optional<std::int64_t>) -> QCoro::Task<> { co_return; }),
      detailDepositPorts_("apptDetailDepositPorts", [](ApptDetailPorts&) {}),
      detailCheckInPorts_("apptDetailCheckInPorts", [](ApptDetailPorts&) {}),
      requestDetail_("showBookingRequestDetailDialog", [](std::int64_t) -> QCoro::Task<> { co_return; }) {}

// The order follows the dependencies: repositories, the queries over them, the inbox with its
// ports, then the sheet wiring, and last the customer dialogs that read the slots.
void AppointmentModule::build(const boot::AppContext& c) {
    namespace providers = boot::providers;
    network::ApiClientProvider* api = &c.read(providers::networkProviders)->apiClientProvider();
    // The client is asked for on every use and not stored, so the repositories follow the provider
    // if its client changes.
    const AppointmentRepository::ClientSource client = [api] { return api->client(); };
    const std::shared_ptr<obs::ObsLogger> logger = c.readOr(providers::obsLogger, std::shared_ptr<obs::ObsLogger>());
    AppointmentRepository::Report report;
    // With no logger the report function stays empty.
    if (logger)
        report = [logger](obs::ObsEventDraft draft) { logger->reportError(std::move(draft)); };
    // The root objects own what is passed to keep. For the query and focus objects the module
    // holds only the raw pointers it gets back, so their life is the root's and not the module's.
    repository_ = objects_.keep(std::make_shared<AppointmentRepository>(client, report));
    series_ = objects_.keep(std::make_shared<RecurringAppointmentRepository>(client));
    queries_ = objects_.keep(std::make_unique<AppointmentQueries>(repository_, c.read(providers::domainBus)));
    focus_ = objects_.keep(std::make_unique<AppointmentFocusNotifier>());
    auto requests = objects_.keep(std::make_shared<BookingRequestRepository>(client));
    auto reschedules = objects_.keep(std::make_shared<CustomerRescheduleRepository>(client));
    requestQueries_ = objects_.keep(std::make_unique<BookingRequestQueries>(requests, reschedules, c.read(providers::domainBus)));
    // The inbox dependencies live in one shared object. The closures here and in publish hold it
    // by shared pointer, so they do not rely on the module still existing.
    inbox_ = std::make_shared<BookingInboxDeps>();
    inbox_->services = c.read(providers::screenServices);
    inbox_->queries = requestQueries_;
    inbox_->appointments = repository_;
    inbox_->focus = focus_;
    inbox_->navigation = c.read(providers::shellNavigation);
    inbox_->ports = decisionPorts(c, requests, reschedules, queries_, requestQueries_, logger);
    requestDetail_.fill([inbox = inbox_](std::int64_t id) { return showBookingRequestDetail(*inbox, id); });

    ApptDetailWiring sheet = apptDetailWiring(c, repository_, series_, logger);
    // This function never fills these two slots itself, so the sheet is given readers of them and
    // what they add depends on whoever fills the published slots.
    sheet.depositPorts = detailDepositPorts_.reader();
    sheet.checkInPorts = detailCheckInPorts_.reader();
    ApptSheetFlowWiring flows;
    flows.services = sheet.services;
    flows.dialogs = sheet.dialogs;
    flows.schedule = c.readOr(providers::staffSchedule, static_cast<staff::StaffScheduleCache*>(nullptr));
    flows.storeHours = c.read(providers::apptCalendarSettings).storeHours;
    flows.viewRequest = [open = requestDetail_.reader()](std::int64_t id) { return open(id); };
    sheet.attachFlows = [flows](ApptDetailViewModel& vm) { attachApptSheetFlows(vm, flows); };
    // The closures copy the wiring at this point, so every port must be set on it before these two
    // fills; a later assignment would not reach the opened sheets.
    detail_.fill([sheet](ApptDetailRequest request) { return openApptDetail(sheet, std::move(request)); });
    detailFromDto_.fill([sheet](AppointmentDto dto, std::optional<std::int64_t> focus) {
        return showApptDetailFromDto(sheet, std::move(dto), focus);
    });

    customers::CustomerDialogPorts* customerDialogs = c.read(providers::customerDialogs);
    customerDialogs->setBookingForm([open = bookingModal_.reader()](customers::CustomerBookingRequest request) {
        return bookFromCustomer(open, std::move(request));
    });
    customerDialogs->setOpenAppointment(
        [open = detail_.reader()](const customers::CustomerAppointment& appointment, std::optional<std::int64_t> guest) {
            // The task is dropped because the customer screen does not wait for the dialog to
            // close. The null item makes openApptDetail read the appointment by its id.
            open(ApptDetailRequest{appointment.id, guest, nullptr});
        });
}

// Publishes what build has made, so build must have run first: the repositories, query pointers
// and inbox dependencies are empty until then.
void AppointmentModule::publish(boot::AppContext& c) {
    namespace providers = boot::providers;
    c.override(providers::appointmentRepository, repository_);
    c.override(providers::recurringAppointmentRepository, series_);
    c.override(providers::appointmentQueries, queries_);
    c.override(providers::appointmentFocus, focus_);
    c.override(providers::showBookingModal, bookingModal_);
    c.override(providers::showApptDetailDialog, detail_);
    c.override(providers::showApptDetailFromDto, detailFromDto_);
    c.override(providers::apptDetailDepositPorts, detailDepositPorts_);
    c.override(providers::apptDetailCheckInPorts, detailCheckInPorts_);
    c.override(providers::showBookingRequestDetailDialog, requestDetail_);
    c.override(providers::bookingRequestQueries, requestQueries_);
    // A local copy lets the published functions capture the shared object itself and not the
    // module, so the dependencies live as long as any of these functions does.
    const std::shared_ptr<BookingInboxDeps> inbox = inbox_;
    c.override(providers::showBookingRequestsSheet, ShowBookingRequests([inbox] { return showBookingRequestsSheet(*inbox); }));
    c.override(providers::showBookingRequestsDialog, ShowBookingRequests([inbox] { return showBookingRequestsDialog(*inbox); }));
    c.override(providers::showConfirmedBookingDialog,
               ShowConfirmedBooking([inbox](std::int64_t id, std::optional<QString> bellType, std::optional<QString> title) {
                   return showConfirmedBooking(*inbox, id, std::move(bellType), std::move(title));
               }));
}

} // namespace glimmerpad::appointment
