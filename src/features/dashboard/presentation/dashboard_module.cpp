/*
 * Connects the dashboard screen to the rest of the application. When the screen is opened,
 * dashboardScreenNeeds() reads services from the context and wraps them in the callbacks of
 * DashboardOverviewPorts, which makeDashboardScreen() then moves into the view model. The key
 * figures, the live panels and the turn sheet are given the same sources where they need the same
 * data. The small coroutines at the top do the asynchronous work behind some of those callbacks.
 * The callbacks run long after this setup, so what they capture by pointer has to stay alive that
 * long.
 */
#include "features/dashboard/presentation/dashboard_module.h"

#include "features/appointment/data/appointment_queries.h"
#include "features/cart/data/front_desk_repository.h"
#include "core/utils/detach.h"
#include "features/cart/presentation/cart_module.h"
#include "features/dashboard/data/dashboard_staff_status.h"
#include "features/front_desk/presentation/front_desk_module.h"
#include "features/front_desk/presentation/front_desk_screens.h"
#include "features/settings/data/catalogue_queries.h"
#include "features/settings/data/settings_repository.h"
#include "features/staff/data/staff_availability.h"
#include "features/staff/data/staff_dto.h"
#include "features/ticket/data/ticket_repository.h"
#include "features/ticket/presentation/ticket_module.h"
#include "features/settings/presentation/catalogue_module.h"
#include "features/reporting/data/report_store.h"
#include "features/reporting/presentation/reporting_module.h"
#include "features/settings/data/settings_providers.h"
#include "features/settings/presentation/settings_module.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "features/staff/presentation/staff_module.h"
#include "shared/boot/privilege_prompt.h"
#include "shared/boot/root_objects.h"
#include "shared/boot/screen_needs.h"
#include "features/data_import/presentation/data_import_module.h"
#include "shared/boot/shell_navigation.h"
#include "shared/boot/staff_session_gate.h"

namespace glimmerpad::dashboard {

namespace {

// The appointment book, as the rail opens it: a staff member without the right is asked for a PIN
// of someone who holds it; refused, the dashboard stays.
QCoro::Task<> openDashboardAppointments(router::StaffSessionGate* gate, router::PrivilegePrompt* prompt,
                                        boot::ShellNavigation* navigation) {
    const QString route = QStringLiteral("/appointments");
    if (gate->canWithElevation(Permission::accessAppointments)) {
        navigation->go(route);
        co_return;
    }
    // Without a prompt nobody can be asked for a PIN, so this ends like a refusal and navigates
    // nowhere.
    if (!prompt)
        co_return;
    const bool granted = co_await prompt->ask(Permission::accessAppointments, route, router::PromptMode::elevate);
    if (granted)
        navigation->go(route);
}

// A named coroutine copies its parameters into its own frame. A capturing lambda that awaited by
// itself would read its captures from the lambda object, which may be gone when it resumes, so the
// callbacks below only forward to functions like this one.
QCoro::Task<std::vector<models::ServiceDto>> dashboardAllServices(settings::CatalogueQueries* catalogue) {
    co_return co_await catalogue->allServices().get();
}

QCoro::Task<staff::OnDutyStaffIds> dashboardDutyAt(QPointer<staff::StaffScheduleCache> schedule, std::optional<QDateTime> at) {
    // The QPointer turns null once the cache is destroyed. The empty answer names nobody as
    // scheduled or on leave, so loadTurnSheetDay then counts the whole roster as not scheduled.
    if (!schedule)
    {
        const staff::OnDutyStaffIds none;
        co_return none;
    }
    // No instant means now, which loadTurnSheetDay asks for only when the day is today; any other
    // day arrives as its noon and is looked up by key.
    if (!at)
        co_return co_await schedule->onDutyStaffIds();
    const QString key = staff::staffPickerSourceKey(at);
    co_return co_await schedule->onDutyStaffIdsAt(key);
}

// Taking the shared_ptr by value keeps the repository alive until the write has ended, even if the
// caller lets go of it meanwhile.
QCoro::Task<> dashboardWriteTurnSheet(std::shared_ptr<settings::SettingsRepository> repository, std::string json) {
    co_await repository->setTurnSheetJson(std::move(json));
}

// Decides which tickets can become cells: one with a status not listed here is not requested, so
// it adds nothing to the sheet or to anyone's load.
std::vector<QString> turnSheetTicketStatuses() {
    return {QStringLiteral("waiting"), QStringLiteral("in_service"), QStringLiteral("ready"), QStringLiteral("completed")};
}

// Uses up the needs: the ports are moved into the view model, so each screen must be given needs
// of its own.
QVariantMap makeDashboardScreen(DashboardScreenNeeds n, const boot::ScreenScope& s) {
    auto* vm = new DashboardOverviewViewModel(std::move(n.overview), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}};
}

} // namespace

DashboardScreenNeeds dashboardScreenNeeds(const boot::AppContext& c, std::shared_ptr<KpiFailureStreak> streak) {
    namespace providers = boot::providers;
    DashboardOverviewPorts p;
    p.screen = c.read(providers::screenServices);
    reporting::ReportStore* reports = c.read(providers::reportStore);
    appointment::AppointmentQueries* appointments = c.read(providers::appointmentQueries);
    p.kpiSources.revenue = [reports](QString key) { return reports->revenueSummary().read(std::move(key)); };
    p.kpiSources.customerAnalytics = [reports](QString key) { return reports->customerAnalytics().read(std::move(key)); };
    p.kpiSources.appointments = [appointments](QString key) { return appointments->window().read(std::move(key)); };
    p.kpiSources.checkedInAppointments = [appointments](QString key) {
        return appointments->checkedInWindow().read(std::move(key));
    };
    const std::shared_ptr<const ScreenServices> screen = p.screen;
    // One repository serves the staff statuses, the active tickets and the current session; the
    // lambdas share it, and it lives as long as the last of them. The client is obtained through
    // the lambda when needed, not stored here.
    auto desk = std::make_shared<checkin::FrontDeskRepository>([screen] { return screen->requireClient(); });
    QPointer<staff::StaffScheduleCache> schedule = c.read(providers::staffSchedule);
    p.staffStatus = [desk, schedule] { return loadDashboardStaffStatuses(desk, schedule); };
    // The key figures and the status panel use the same loader, so both derive a member's status
    // by the same rules.
    p.kpiSources.staffStatus = p.staffStatus;
    p.streak = std::move(streak);
    settings::SettingsProviders* settings = c.read(providers::settingsProviders);
    p.appointmentsEnabled = [settings] { return settings->appointmentsEnabled(); };
    p.appointmentsSetting = &settings->appointmentModuleEnabled;
    router::StaffSessionGate* gate = c.read(providers::staffSession);
    p.session = gate;
    // With no session gate the answer is no, so the reports count as not readable.
    p.kpiSources.mayReadReports = [gate] { return gate && gate->canWithElevation(Permission::accessReports); };
    boot::ShellNavigation* navigation = c.read(providers::shellNavigation);
    p.go = [navigation](const QString& route, const QVariant& argument) { navigation->go(route, argument); };
    // The prompt is optional. When none is provided the pointer is null, which
    // openDashboardAppointments checks before asking.
    router::PrivilegePrompt* prompt = c.readOr(providers::privilegePrompt, static_cast<router::PrivilegePrompt*>(nullptr));
    p.openAppointments = [gate, prompt, navigation] { utils::detach(openDashboardAppointments(gate, prompt, navigation), {}); };
    p.resetCartForNewSale = c.read(providers::resetCartForNewSale);
    p.bookingModal = std::make_shared<appointment::ShowBookingModal>(c.read(providers::showBookingModal));
    p.live.activeTickets = [desk] { return desk->activeTickets(); };
    p.live.currentSession = [desk] { return desk->currentSessionId(); };
    p.live.appointments = p.kpiSources.appointments;
    settings::CatalogueQueries* catalogue = c.read(providers::catalogueQueries);
    p.live.services = [catalogue] { return dashboardAllServices(catalogue); };
    p.live.pendingQueueTab = c.read(providers::pendingQueueTab);
    const checkin::FrontDeskScreenDeps frontDesk = checkin::frontDeskScreenDeps(c);
    p.live.openStartService = [frontDesk](const models::TicketWithDetails& t) { checkin::showStartServiceDialog(frontDesk, t); };
    const appointment::ShowApptDetailFromDto detail = c.read(providers::showApptDetailFromDto);
    // Opens the detail and lets it run by itself, as this callback returns nothing. The turn
    // sheet's version further down returns the task instead, so its caller can wait for the
    // dialog.
    p.live.openAppointment = [detail](const appointment::AppointmentDto& a) { utils::detach(detail(a, std::nullopt), {}); };
    auto tickets = std::make_shared<ticket::TicketRepository>(ticket::TicketClientSource([screen] { return screen->requireClient(); }));
    TurnSheetPorts& t = p.turnSheet;
    t.sources.tickets = [tickets](QDate day) {
        ticket::FetchTicketsArgs args;
        // Both ends of the range are the same day, so the request covers just that one.
        args.statuses = turnSheetTicketStatuses();
        args.startDate = day;
        args.endDate = day;
        return tickets->fetchTickets(std::move(args));
    };
    // loadTurnSheetDay makes its key with kpiAppointmentDayKey, so this source, shared with the
    // key figures, gets the kind of key it expects.
    t.sources.appointments = p.kpiSources.appointments;
    t.sources.allStaff = [screen] { return staff::fetchStaffList(screen->requireClient()); };
    t.sources.duty = [schedule](std::optional<QDateTime> at) { return dashboardDutyAt(schedule, std::move(at)); };
    t.sources.services = p.live.services;
    t.sources.appointmentsEnabled = p.appointmentsEnabled;
    // Falls back to default settings while no value has been loaded, so callers always get
    // something usable.
    t.settings = [settings] { return settings->turnSheetSettings.valueOr(models::TurnSheetSettings{}); };
    t.settingsSource = &settings->turnSheetSettings;
    // Until a unit is known this gives 0, which makes staffLoadOf count services instead of
    // half-turns: three counted services give a load of 3, however long they take.
    t.unitMinutes = [settings] { return settings->staffLoadUnitMinutes.valueOr(0); };
    const std::function<std::shared_ptr<settings::SettingsRepository>()> repositoryOf = c.read(providers::settingsRepository);
    // The repository is fetched anew for each write rather than once at setup.
    t.write = [repositoryOf](std::string json) { return dashboardWriteTurnSheet(repositoryOf(), std::move(json)); };
    t.bookingModal = p.bookingModal;
    t.openAppointment = [detail](const appointment::AppointmentDto& a) { return detail(a, std::nullopt); };
    const auto ticketDialog = c.read(providers::ticketDetailDialog);
    // Only the address is captured, so the context must outlive every callback that can open a
    // ticket.
    const boot::AppContext* context = &c;
    t.openTicket = [ticketDialog, context](std::int64_t id) { return ticketDialog(context, id); };
    p.makeImportHost = c.read(providers::makeImportDialogHost);
    return {std::move(p)};
}

// Nothing to build or publish: this module's one contribution is the screen registered below.
void DashboardModule::build(const boot::AppContext&) {}

void DashboardModule::publish(boot::AppContext&) {}

void DashboardModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    // The lambda captures this shared_ptr copy and not the module itself. Every opening of the
    // dashboard receives the same streak object, so what it holds carries over from one opening to
    // the next, while the other needs are put together anew.
    std::shared_ptr<KpiFailureStreak> streak = streak_;
    screens.add(
        QStringLiteral("dashboard"),
        [streak](const boot::ScreenScope& s) { return dashboardScreenNeeds(s.context, streak); }, makeDashboardScreen);
}

} // namespace glimmerpad::dashboard
