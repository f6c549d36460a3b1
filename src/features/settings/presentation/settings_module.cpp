/*
 * Builds the settings side of the program and connects its screens to it. build() makes the
 * long-lived stores, notifiers and controllers together with getter functions for the
 * repositories, publish() puts them into the context under provider keys, and registerScreens()
 * pairs a screen name with one function that gathers its needs and one that makes its view model.
 * build() has to run before publish(), which copies the pointers and functions that build() fills
 * in, and stop() ends the watches before it disposes the stores. Screens get their work as small
 * lambdas, many of which start a free coroutine with its own copies of what it needs. Repositories
 * are bound to one network client, so code passes getters around that make a new repository once
 * the client has changed.
 */
#include "features/booking/presentation/booking_module.h"
#include "features/card_transactions/presentation/card_transactions_module.h"
#include "features/settings/presentation/settings_module.h"

#include "core/network/lan/primary_link.h"
#include "core/observability/capture/obs_user_action.h"
#include "core/observability/obs_logger.h"
#include "core/network/providers/api_client_provider.h"
#include "core/utils/detach.h"
#include "core/terminal/pending_sale_store.h"
#include "core/cloud_sync/cloud_sync_status.h"
#include "core/data/domain_bus.h"
#include "features/settings/data/admin_repository.h"
#include "features/settings/data/booking_url_provider.h"
#include "features/settings/data/cloud_user_status.h"
#include "features/settings/data/device_role_controller.h"
#include "features/settings/data/register_controller.h"
#include "features/settings/presentation/register_flow_view_model.h"
#include "shared/boot/cloud_account.h"
#include "shared/ui/kit_dialogs.h"
#include "core/cloud/accounts_client.h"
#include "core/storage/secure_credential_store.h"
#include "features/settings/presentation/backup_restore_view_model.h"
#include "features/settings/presentation/cloud_sync_view_model.h"
#include "features/settings/presentation/first_backup_dialog_model.h"
#include "features/settings/presentation/device_role_view_model.h"
#include "features/settings/presentation/held_outage_writes_view_model.h"
#include "core/network/lan/primary_discovery.h"
#include "core/sync/primary_locator_provider.h"
#include "shared/boot/become_secondary.h"
#include "shared/boot/device_role_steps.h"
#include "features/settings/presentation/primary_lease_lost_banner_view_model.h"
#include "core/sync/sync_buffer_service.h"
#include "shared/boot/cloud_sync_status_key.h"
#include "shared/boot/device_role_steps.h"
#include "shared/boot/first_backup_passes.h"
#include "shared/boot/local_data_tools.h"
#include "shared/boot/ports.h"
#include "shared/boot/reset_welcome_prompt.h"
#include "features/settings/data/settings_providers.h"
#include "features/settings/data/settings_repository.h"
#include "features/settings/data/store_info.h"
#include "features/settings/data/store_media_repository.h"
#include "features/settings/data/store_settings_store.h"
#include "features/settings/data/void_reason_types.h"
#include "shared/boot/root_objects.h"
#include "shared/l10n/app_localizations.h"
#include "core/device/device_role.h"
#include "features/resources/data/resource_queries.h"
#include "features/resources/presentation/resources_module.h"
#include "features/settings/data/catalogue_queries.h"
#include "features/settings/data/catalogue_repositories.h"
#include "features/settings/presentation/catalogue_module.h"
#include "core/device/notification_sound_service.h"
#include "features/settings/presentation/appointment_general_settings_view_model.h"
#include "features/settings/presentation/appointment_settings_hub_view_model.h"
#include "features/settings/presentation/general_settings_view_model.h"
#include "features/settings/presentation/reference_lists_view_models.h"
#include "features/appointment/data/cancel_reason_types.h"
#include "features/settings/presentation/store_info_view_model.h"
#include "features/settings/presentation/printer_settings_view_model.h"
#include "features/settings/presentation/terminal_settings_view_model.h"
#include "core/printing/logging_receipt_transport.h"
#include "core/printing/network_transport.h"
#include "core/printing/usb_transport.h"
#include "features/appointment/presentation/appointment_module.h"
#include "features/settings/presentation/settings_menu_view_model.h"
#include "features/staff/data/staff_dto.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/privilege_elevation.h"
#include "features/staff/presentation/staff_module.h"
#include "shared/boot/screen_needs.h"
#include "shared/boot/shell_navigation.h"
#include "shared/boot/staff_session_gate.h"
#include "shared/boot/cloud_upload_banner_flag.h"
#include "shared/platform/share_sheet.h"
#include "shared/boot/store_rates.h"
#include "shared/ui/exit_program_flow.h"
#include "shared/ui/screen_services.h"

#include <QDebug>
#include <QUrl>
#include <QGuiApplication>
#include <QPointer>

namespace glimmerpad::settings {

namespace {

// The held outage writes of this device's write buffer.
struct HeldWritesPorts {
    // These ports stay callable after the write buffer is gone: held then gives an empty list,
    // apply gives the text "not_found" and discard does nothing.
    std::function<QCoro::Task<std::vector<sync::HeldOutageWrite>>()> held;
    std::function<QCoro::Task<std::optional<std::string>>(std::int64_t)> apply;
    std::function<QCoro::Task<>(std::int64_t)> discard;
};

// What the settings menu and the language screen read.
struct SettingsScreenNeeds {
    std::shared_ptr<const ScreenServices> services;
    SettingsProviders* settings = nullptr;
    LocaleNotifier* locale = nullptr;
    // Null when nothing provides a catalogue; the appointment settings then read the services
    // through the network client instead.
    CatalogueQueries* catalogue = nullptr;
};

SettingsScreenNeeds settingsScreenNeeds(const boot::ScreenScope& s) {
    namespace providers = boot::providers;
    // The catalogue is the one need read with a fallback, so a program without it can still open
    // these screens.
    return {s.context.read(providers::screenServices), s.context.read(providers::settingsProviders),
            s.context.read(providers::localeNotifier),
            s.context.readOr(providers::catalogueQueries, static_cast<CatalogueQueries*>(nullptr))};
}

// The getter is taken by value, so the coroutine's frame holds it while the read runs, even when
// the lambda that started the count is gone. It is called inside the coroutine, so a count asks
// for the client when it is made and not when the screen was built.
QCoro::Task<std::size_t> countActiveStaff(std::function<std::shared_ptr<network::ApiClient>()> client) {
    const std::vector<staff::StaffDto> staff = co_await staff::fetchActiveStaff(client());
    co_return staff.size();
}

// The active resources, through the read every screen of the program shares.
QCoro::Task<std::size_t> countResources(resources::ResourceQueries* queries) {
    // The count is taken from a read of the whole store, not of a part of it, so the menu's figure
    // covers all the resources that this shared read returns.
    const resources::ResourceList active = co_await queries->resources().read(resources::ResourceQueries::wholeStore());
    co_return active.size();
}

// The action at once while the session holds the right to switch the device's role, else after a
// PIN that holds it; not at all when the PIN is refused.
QCoro::Task<> withSwitchDeviceRole(router::StaffSessionGate* gate, staff::PrivilegeElevation elevate,
                                   std::function<QCoro::Task<>()> action) {
    // A null gate counts as not holding the right, so the action then has to go through the PIN.
    const bool held = gate && gate->canWithElevation(Permission::switchDeviceRole);
    // The grant is dropped because the action takes no argument: it runs the same way whether the
    // right was already held or came from a PIN. The action is moved into the lambda, since action
    // is a parameter and is not needed here afterwards.
    staff::ElevatedAction granted = [action = std::move(action)](staff::PrivilegeGrant) { return action(); };
    co_await staff::runElevated(held, std::move(elevate), Permission::switchDeviceRole, std::move(granted));
}

// The exit flow's exit step gives back a task while the program's exit function is a plain call,
// so this wraps the one in the other. The task ends as soon as exit() has returned.
QCoro::Task<> startExit(std::function<void()> exit) {
    exit();
    co_return;
}

// Like each make function here, it returns a map with the view model under "vm" and the scope's
// router under "pageRouter". The lambdas copy what they need out of s and do not capture s itself,
// so none of them relies on the scope after this call.
QVariantMap makeSettingsMenuScreen(SettingsScreenNeeds n, const boot::ScreenScope& s) {
    namespace providers = boot::providers;
    SettingsMenuViewModel::Deps d;
    d.services = *n.services;
    d.settings = n.settings;
    d.catalogue = n.catalogue;
    d.staff = s.context.read(providers::staffSession);
    d.preferences = s.context.read(providers::sharedPreferences);
    auto client = n.services->client;
    // The lambda shares ownership of the services and calls requireClient() at each count. Taking
    // the client once, here, would tie the menu to the client that was in use when the screen
    // opened.
    d.countActiveStaff = [services = n.services] { return countActiveStaff([services] { return services->requireClient(); }); };
    resources::ResourceQueries* queries = s.context.read(providers::resourceQueries);
    d.countResources = [queries] { return countResources(queries); };
    d.versionLabel = s.context.read(providers::appVersionLabel);
    d.prodBuild = s.context.read(providers::isProdBuild);
    const std::function<void()> exit = s.context.read(providers::exitProgram);
    // Both conditions are needed: a platform that supports leaving the program and an exit
    // function that can be called. If either fails, d.exitFlow stays empty.
    if (device::supportsExitProgram && exit) {
        ExitProgramFlow flow;
        router::StaffSessionGate* gate = d.staff;
        const staff::PrivilegeElevation elevate = s.context.read(providers::privilegeElevation);
        // The right is checked when the flow runs its action and not when the menu opens, so a
        // change of the signed-in person in between is taken into account.
        flow.withSwitchDeviceRole = [gate, elevate](std::function<QCoro::Task<>()> action) {
            return withSwitchDeviceRole(gate, elevate, std::move(action));
        };
        flow.dialogs = n.services->dialogs;
        device::DeviceRoleNotifier* roles = s.context.read(providers::deviceRole);
        // Without a role notifier the device counts as a primary. The role is read at the moment
        // the flow asks, so a role switched while the menu is open is seen.
        flow.isPrimary = [roles] { return !roles || roles->role() == device::DeviceRole::primary; };
        // The exit flow can still be waiting when the screen is closed. The QPointer turns null
        // once the owner is destroyed, and mounted then answers false, so the flow can tell that
        // its screen is gone.
        QPointer<QObject> owner(s.owner);
        flow.mounted = [owner] { return !owner.isNull(); };
        flow.exit = [exit] { return startExit(exit); };
        // The lambda keeps its own copy of the flow with all its ports, because the local one ends
        // with this block while the view model may start the flow much later.
        d.exitFlow = [flow] { return runExitProgramFlow(flow); };
    }
    auto* vm = new SettingsMenuViewModel(std::move(d), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("pageRouter"), QVariant::fromValue(s.router)}};
}

QVariantMap makeLanguageSettingsScreen(SettingsScreenNeeds n, const boot::ScreenScope& s) {
    auto* vm = new LanguageSettingsViewModel(*n.services, n.locale, s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("pageRouter"), QVariant::fromValue(s.router)}};
}

QVariantMap makeGeneralSettingsScreen(SettingsScreenNeeds n, const boot::ScreenScope& s) {
    GeneralSettingsViewModel::Deps d;
    d.services = *n.services;
    d.repository = s.context.read(boot::providers::settingsRepository);
    // The sound service cannot be made without the device preferences, so d.sound stays null when
    // they are not provided; the rest of the screen does not depend on them here.
    if (auto* prefs = s.context.readOr(boot::providers::sharedPreferences, static_cast<device::DevicePreferences*>(nullptr)))
        d.sound = std::make_shared<device::NotificationSoundService>(*prefs);
    auto* vm = new GeneralSettingsViewModel(std::move(d), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("pageRouter"), QVariant::fromValue(s.router)}};
}

// The returned function holds its own recorder, made from the logger, and not the scope, so a view
// model may call it long after the screen was made. When no logger is provided the recorder is
// made with a null one.
UserActionCrumb userActionCrumbs(const boot::ScreenScope& s) {
    const std::shared_ptr<obs::ObsLogger> logger =
        s.context.readOr(boot::providers::obsLogger, std::shared_ptr<obs::ObsLogger>());
    return [actions = obs::ObsUserAction(logger)](nlohmann::ordered_json data, std::string sentence) {
        actions.operation(data, sentence);
    };
}

QVariantMap makeAppointmentSettingsHub(SettingsScreenNeeds n, const boot::ScreenScope& s) {
    auto* vm = new AppointmentSettingsHubViewModel(n.settings, s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("pageRouter"), QVariant::fromValue(s.router)}};
}

// The catalogue's live services when the catalogue is there, else one read of the primary's. The
// read takes its inputs by value: nothing of the caller's needs to outlive it.
QCoro::Task<std::vector<models::ServiceDto>> readAllServices(ScreenServices services) {
    // The repository is a local of the coroutine, so it stays in the frame until getAll() has
    // finished. Returning the inner task from a plain function would destroy the repository while
    // the read was still running.
    ServiceRepository repository([services] { return services.requireClient(); });
    co_return co_await repository.getAll();
}

// Not a coroutine itself: it picks one of two tasks and hands it back. The catalogue is checked
// when the read starts, so if it was destroyed since the screen opened, the QPointer is null and
// the read goes through readAllServices.
QCoro::Task<std::vector<models::ServiceDto>> readActiveServices(QPointer<CatalogueQueries> catalogue,
                                                                ScreenServices services) {
    if (catalogue)
        return catalogue->activeServices().get();
    return readAllServices(std::move(services));
}

// Gives readBookingUrl a task for the case without a provider, so that it can stay a plain
// function that returns one task or the other.
QCoro::Task<std::optional<std::string>> noBookingUrl() {
    co_return std::nullopt;
}

// The store's booking page address, or none while nothing provides it.
QCoro::Task<std::optional<std::string>> readBookingUrl(BookingUrlProvider* urls) {
    if (urls)
        return urls->read();
    return noBookingUrl();
}

QVariantMap makeAppointmentGeneralSettings(SettingsScreenNeeds n, const boot::ScreenScope& s) {
    namespace providers = boot::providers;
    AppointmentGeneralSettingsViewModel::Deps d;
    d.services = *n.services;
    d.repository = s.context.read(providers::settingsRepository);
    QPointer<staff::StaffSessionService> who = s.context.read(providers::staffSessionService);
    // Asked anew for each permission check, so signing out while the screen is open takes the
    // right away at once. The order matters: the service must still exist before it is asked who
    // is signed in, and only then what that person may do. If one test fails, the answer is false.
    d.holds = [who](Permission permission) { return who && who->signedIn() && who->can(permission); };
    d.elevate = s.context.read(providers::privilegeElevation);
    QPointer<CatalogueQueries> catalogue = n.catalogue;
    // A full copy and not a reference to *n.services: n ends with this function, while the lambdas
    // below run later and need services that are still there.
    const ScreenServices services = *n.services;
    d.activeServices = [catalogue, services] { return readActiveServices(catalogue, services); };
    d.activeStaff = [services]() { return staff::fetchActiveStaff(services.requireClient()); };
    boot::ShellNavigation* navigation = s.navigation;
    // Without a shell navigation the request to open the services does nothing, as there is
    // nowhere to push the menu.
    d.openServices = [navigation] {
        if (navigation)
            navigation->push(QStringLiteral("/settings/menu"));
    };
    // The pointer may be null, and readBookingUrl turns that into an answer without an address, so
    // the view model needs no separate case for a missing provider.
    BookingUrlProvider* urls = s.context.readOr(providers::bookingUrl, static_cast<BookingUrlProvider*>(nullptr));
    d.bookingUrl = [urls] { return readBookingUrl(urls); };
    d.shareSheet = s.context.readOr(providers::shareSheet, std::shared_ptr<ShareSheet>());
    d.userAction = userActionCrumbs(s);
    auto* vm = new AppointmentGeneralSettingsViewModel(std::move(d), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("pageRouter"), QVariant::fromValue(s.router)}};
}

QVariantMap makePaymentTypesScreen(SettingsScreenNeeds n, const boot::ScreenScope& s) {
    namespace providers = boot::providers;
    PaymentTypesScreenViewModel::Deps d;
    d.services = *n.services;
    QPointer<staff::StaffSessionService> who = s.context.read(providers::staffSessionService);
    // The same test as on the appointment settings: a session service that is gone, or one with
    // nobody signed in, holds no permission at all.
    d.holds = [who](Permission permission) { return who && who->signedIn() && who->can(permission); };
    d.elevate = s.context.read(providers::privilegeElevation);
    d.userAction = userActionCrumbs(s);
    auto* vm = new PaymentTypesScreenViewModel(std::move(d), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("pageRouter"), QVariant::fromValue(s.router)}};
}

// Gives the cancel and the void reasons one set of operations over different repositories.
// Repository has to be constructible from a client getter and offer fetchAll, create, update and
// remove with the arguments used here. The four lambdas share one repository through a shared_ptr,
// so it lives as long as one of them is kept. userAction stays empty here; withCrumbs adds it.
template <class Repository>
ReasonTypesScreenViewModel::Ops reasonOps(const ScreenServices& services) {
    auto repository = std::make_shared<Repository>([services] { return services.requireClient(); });
    ReasonTypesScreenViewModel::Ops ops;
    ops.fetchAll = [repository] { return repository->fetchAll(); };
    ops.create = [repository](QString name, std::int64_t sortOrder) { return repository->create(std::move(name), sortOrder); };
    ops.update = [repository](std::int64_t id, QString name) { return repository->update(id, std::move(name)); };
    ops.remove = [repository](std::int64_t id) { return repository->remove(id); };
    return ops;
}

// Fills the one operation that reasonOps leaves empty: recording a user action needs the logger
// from the scope, and reasonOps is given the services only. The operations are taken by value and
// handed back, so the caller passes a temporary straight through.
ReasonTypesScreenViewModel::Ops withCrumbs(ReasonTypesScreenViewModel::Ops ops, const boot::ScreenScope& s) {
    ops.userAction = userActionCrumbs(s);
    return ops;
}

// Shares its view model class with the void reasons screen; the kind and the repository type are
// what set the two apart.
QVariantMap makeCancelReasonsScreen(SettingsScreenNeeds n, const boot::ScreenScope& s) {
    auto* vm = new ReasonTypesScreenViewModel(ReasonTypesScreenViewModel::Kind::cancel, *n.services,
                                              withCrumbs(reasonOps<appointment::CancelReasonTypeRepository>(*n.services), s), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("pageRouter"), QVariant::fromValue(s.router)}};
}

QVariantMap makeVoidReasonsScreen(SettingsScreenNeeds n, const boot::ScreenScope& s) {
    // The enumerator carries an underscore because void alone is a C++ keyword.
    auto* vm = new ReasonTypesScreenViewModel(ReasonTypesScreenViewModel::Kind::void_, *n.services,
                                              withCrumbs(reasonOps<settings::VoidReasonTypeRepository>(*n.services), s), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("pageRouter"), QVariant::fromValue(s.router)}};
}

// The appointment client's window read, kept alive by the page that asks.
class OwnedAppointmentWindow final : public AppointmentWindowSource {
public:
    // The parameter is moved into repository_ first, so window_ is made from the member; the
    // parameter is empty by then. The repository must not be null, which makeStoreInfoScreen
    // ensures by making this object only when it has one.
    explicit OwnedAppointmentWindow(std::shared_ptr<appointment::AppointmentRepository> repository)
        : repository_(std::move(repository)), window_(*repository_) {}
    QCoro::Task<std::vector<appointment::AppointmentDto>> list(QDateTime from, QDateTime to) override {
        return window_.list(std::move(from), std::move(to));
    }

private:
    // Has to stay declared before window_. Members are initialised in the order of their
    // declaration, so repository_ is already filled when window_ dereferences it, and they are
    // destroyed in reverse, so the repository outlives the window that uses it.
    std::shared_ptr<appointment::AppointmentRepository> repository_;
    RepositoryAppointmentWindow window_;
};

QVariantMap makeStoreInfoScreen(SettingsScreenNeeds n, const boot::ScreenScope& s) {
    namespace providers = boot::providers;
    StoreInfoViewModel::Deps d;
    d.services = *n.services;
    // This is a getter and not a repository: it returns the one for the client in use at each
    // call, so the screen goes on working after the client was replaced.
    d.repository = s.context.read(providers::storeInfoRepository);
    d.shared = s.context.read(providers::storeInfo);
    d.media = s.context.read(providers::storeMediaRepository);
    d.settings = n.settings;
    // Appointments are optional for this screen. Without their repository d.appointments stays
    // null, and no window is made around an empty pointer.
    if (auto appointments = s.context.readOr(providers::appointmentRepository,
                                             std::shared_ptr<appointment::AppointmentRepository>()))
        d.appointments = std::make_shared<OwnedAppointmentWindow>(std::move(appointments));
    d.dataDirectory = s.context.readOr(providers::dataDirectory, QString());
    d.navigation = s.navigation;
    auto* vm = new StoreInfoViewModel(std::move(d), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("pageRouter"), QVariant::fromValue(s.router)}};
}

// A missing plugin gives an empty list and not an error, so the page can treat it like a search
// that found no printer. The plugin is reached through a plain pointer and has to live at least as
// long as the discovery runs.
QCoro::Task<QList<QPair<QString, QString>>> discoverUsbPrinters(printing::UsbPrinterPlugin* usb) {
    if (!usb)
        co_return QList<QPair<QString, QString>>();
    co_return co_await printing::UsbTransport::discover(*usb);
}

// The scanner is a local of the coroutine and so stays alive in its frame until the scan has
// finished. The port is left to the scanner's own default here, whereas scanTerminalNetwork passes
// one in.
QCoro::Task<QStringList> scanPrinterNetwork() {
    const printing::LanPortScan scan;
    co_return co_await scan.scan();
}

QVariantMap makePrinterSettingsScreen(SettingsScreenNeeds n, const boot::ScreenScope& s) {
    namespace providers = boot::providers;
    PrinterSettingsViewModel::Deps d;
    d.services = *n.services;
    d.repository = s.context.read(providers::settingsRepository);
    d.printer = s.context.readOr(providers::printerConfig, static_cast<printing::PrinterConfigProvider*>(nullptr));
    d.scanNetwork = scanPrinterNetwork;
    printing::UsbPrinterPlugin* usb = s.context.readOr(providers::usbPrinterPlugin, static_cast<printing::UsbPrinterPlugin*>(nullptr));
    d.discoverUsb = [usb] { return discoverUsbPrinters(usb); };
    // Read once here and captured by the transport lambda, so that the transports made later write
    // to the same logger. It may be null when none is provided.
    const std::shared_ptr<obs::ObsLogger> logger = s.context.readOr(providers::obsLogger, std::shared_ptr<obs::ObsLogger>());
    d.navigation = s.navigation;
    // Makes a new transport for the configuration it is given, so a changed address or device
    // takes effect with the next call. USB needs both a configuration that asks for it and a
    // plugin on this device; the other cases go over the network. Either way the transport is
    // wrapped in a logging one, which owns it.
    d.transport = [usb, logger](const printing::PrinterConfig& c) -> std::unique_ptr<printing::ReceiptTransport> {
        if (c.transport == printing::PrinterTransport::usb && usb)
            return std::make_unique<printing::LoggingReceiptTransport>(
                std::make_unique<printing::UsbTransport>(c.usbDevice, *usb, logger), logger, QStringLiteral("USB printer"));
        printing::NetworkTransport::Options options;
        options.timeout = std::chrono::milliseconds(5000);
        // The last argument is the label of this printer in the log, made of host and port: a
        // networkIp of "frontdesk" with networkPort 9100 gives "frontdesk:9100".
        return std::make_unique<printing::LoggingReceiptTransport>(
            std::make_unique<printing::NetworkTransport>(c.networkIp, c.networkPort, options), logger,
            c.networkIp + QLatin1Char(':') + QString::number(c.networkPort));
    };
    auto* vm = new PrinterSettingsViewModel(std::move(d), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("pageRouter"), QVariant::fromValue(s.router)}};
}

// The port comes from the caller, since the terminal's port is a choice made on the page. As with
// the printer scan, the scanner lives in the coroutine's frame for as long as the scan takes.
QCoro::Task<QStringList> scanTerminalNetwork(int port) {
    const printing::LanPortScan scan;
    co_return co_await scan.scan(port);
}

QVariantMap makeTerminalSettingsScreen(SettingsScreenNeeds n, const boot::ScreenScope& s) {
    namespace providers = boot::providers;
    TerminalSettingsViewModel::Deps d;
    d.services = *n.services;
    d.preferences = s.context.read(providers::sharedPreferences);
    const std::shared_ptr<terminal::PendingSaleStore> sales =
        s.context.readOr(providers::pendingSaleStore, std::shared_ptr<terminal::PendingSaleStore>());
    // A copy of the pointer for the lambda below, because d itself is moved into the view model
    // before the lambda is first called.
    device::DevicePreferences* prefs = d.preferences;
    // True while a card operation is still open: a pending sale record, at least one parked sale,
    // or a pending batch close. The stores are read at each question, so the answer follows what
    // they hold now and not what they held when the screen opened. For example, no sale record but
    // one parked sale gives true without looking at the batch close. With neither a sale store nor
    // preferences the answer is false.
    d.unresolvedCardOperation = [sales, prefs] {
        if (sales && (sales->read() || !sales->parked().empty()))
            return true;
        return prefs && terminal::PendingBatchCloseStore(*prefs).read().has_value();
    };
    d.scan = scanTerminalNetwork;
    d.navigation = s.navigation;
    auto* vm = new TerminalSettingsViewModel(std::move(d), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("pageRouter"), QVariant::fromValue(s.router)}};
}

// An already finished task. It lets a plain lambda return a task without being a coroutine itself,
// which build() uses for the callback on a changed store id.
QCoro::Task<> readyTask() { co_return; }

// The cloud sync page reads the sync's status and the controller of its manual pass, the store
// profile for its support code and the cloud user status, and the cloud account's flow with what
// follows it.
struct CloudSyncScreenNeeds {
    std::shared_ptr<const ScreenServices> services;
    DeviceRoleController* controller = nullptr;
    cloudsync::CloudSyncStatusNotifier* status = nullptr;
    StoreInfoProvider* storeInfo = nullptr;
    std::function<std::shared_ptr<StoreInfoRepository>()> storeInfoRepository;
    // The text gives the reason why the port may be absent. cloudSyncScreenNeeds fills the port
    // only when the cloud account brings a flow to open.
    boot::OptionalPort<QCoro::Task<bool>()> registerAccount{
        "a program without the cloud account's flow offers no enable button"};
    // After the flow succeeded: the status read again everywhere, the first backup offered.
    boot::OptionalPort<QCoro::Task<>(std::function<bool()>)> completeEnableCloudUpload{
        "without the registration flow nothing follows it"};
    std::function<void(const std::string&, const std::string&)> userAction;
};

CloudSyncScreenNeeds cloudSyncScreenNeeds(const boot::ScreenScope& s) {
    namespace providers = boot::providers;
    CloudSyncScreenNeeds n;
    n.services = s.context.read(providers::screenServices);
    n.controller = s.context.read(providers::deviceRoleController);
    n.status = s.context.read(providers::cloudSyncStatusNotifier);
    n.storeInfo = s.context.read(providers::storeInfo);
    n.storeInfoRepository = s.context.read(providers::storeInfoRepository);
    // The fallback is an account with no functions set, so a program without a cloud account can
    // still open this page and just lacks the flow.
    const boot::CloudAccount account = s.context.readOr(providers::cloudAccount, boot::CloudAccount{});
    if (account.enableCloudUpload)
        n.registerAccount = account.enableCloudUpload;
    n.completeEnableCloudUpload = account.completeEnableCloudUpload;
    const std::shared_ptr<obs::ObsLogger> logger =
        s.context.readOr(providers::obsLogger, std::shared_ptr<obs::ObsLogger>());
    n.userAction = [actions = obs::ObsUserAction(logger)](const std::string& action, const std::string& screen) {
        actions.userAction(action, screen);
    };
    return n;
}

// The local shared pointer matters: the getter may replace its stored repository when the client
// changes during the wait, and this copy keeps the one in use alive until the answer is there.
QCoro::Task<std::optional<std::string>> readUserStatus(std::function<std::shared_ptr<StoreInfoRepository>()> repository) {
    const std::shared_ptr<StoreInfoRepository> r = repository();
    co_return co_await r->getUserStatus();
}

// The provider may be gone by the time the page asks, and the answer is then none. After the wait
// only the returned profile is used, so this function does not touch the provider again.
QCoro::Task<std::optional<std::string>> readStoreCode(QPointer<StoreInfoProvider> info) {
    if (!info)
        co_return std::nullopt;
    const StoreInfo profile = co_await info->read();
    co_return profile.storeCode;
}

QVariantMap makeCloudSyncScreen(CloudSyncScreenNeeds n, const boot::ScreenScope& s) {
    CloudSyncViewModel::Deps d;
    d.services = *n.services;
    d.controller = n.controller;
    d.status = n.status;
    // The getter is copied out of n, so the lambda below holds just this one function and not the
    // whole set of needs.
    const auto repository = n.storeInfoRepository;
    d.readUserStatus = [repository] { return readUserStatus(repository); };
    QPointer<StoreInfoProvider> info = n.storeInfo;
    d.readStoreCode = [info] { return readStoreCode(info); };
    // The receiver is passed as the context object of the connection, so Qt ends the connection
    // when the receiver is destroyed and changed is not called after that. If the provider is
    // already gone, no connection is made and changed simply does not fire.
    d.onStoreChanged = [info](QObject* receiver, std::function<void()> changed) {
        if (info)
            QObject::connect(info, &StoreInfoProvider::invalidated, receiver, std::move(changed));
    };
    d.registerAccount = n.registerAccount.function();
    d.offerFirstBackup = n.completeEnableCloudUpload.function();
    d.userAction = n.userAction;
    auto* vm = new CloudSyncViewModel(std::move(d), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("pageRouter"), QVariant::fromValue(s.router)}};
}

// The backup page's tools run on this device's own store (the sync module's tools) and through the
// primary's administration route, under the privilege to switch the device's role; what follows
// them reaches the device's role, the staff session, the tours' prompt and the router.
struct BackupRestoreScreenNeeds {
    std::shared_ptr<const ScreenServices> services;
    router::StaffSessionGate* gate = nullptr;
    staff::PrivilegeElevation elevate;
    staff::StaffSessionService* session = nullptr;
    device::DeviceRoleNotifier* roles = nullptr;
    std::function<void()> markOnboarded;
    std::function<void()> markNotOnboarded;
    // Whether resetLocalStore is set in here decides if the page gets its tools;
    // makeBackupRestoreScreen tests that one function for the whole group.
    boot::LocalDataTools tools;
    boot::OptionalPort<void()> resetWelcomePrompt{"a program without the guided tours has no welcome prompt to reset"};
};

BackupRestoreScreenNeeds backupRestoreScreenNeeds(const boot::ScreenScope& s) {
    namespace providers = boot::providers;
    BackupRestoreScreenNeeds n;
    n.services = s.context.read(providers::screenServices);
    n.gate = s.context.read(providers::staffSession);
    n.elevate = s.context.read(providers::privilegeElevation);
    n.session = s.context.read(providers::staffSessionService);
    n.roles = s.context.read(providers::deviceRole);
    n.markOnboarded = s.context.read(providers::markOnboarded);
    n.markNotOnboarded = s.context.read(providers::markNotOnboarded);
    // A program without the cloud sync's tools offers none.
    n.tools = s.context.readOr(providers::localDataTools, boot::LocalDataTools{});
    // The port is set only with a function that can be called, so an empty one leaves it in its
    // absent state with its reason.
    if (auto reset = s.context.readOr(providers::resetWelcomePrompt, std::function<void()>()))
        n.resetWelcomePrompt = std::move(reset);
    return n;
}

// When the session service is gone there is nobody to sign out, and the task ends at once. The
// check and the call lie in the coroutine, so the state counts at the moment of signing out and
// not when the page was made.
QCoro::Task<> signOutOf(QPointer<staff::StaffSessionService> session, bool endShift) {
    if (session)
        co_await session->logout(endShift);
}

QVariantMap makeBackupRestoreScreen(BackupRestoreScreenNeeds n, const boot::ScreenScope& s) {
    BackupRestoreViewModel::Deps d;
    d.services = *n.services;
    // resetLocalStore stands for the local tools as a group. Without it the repository, the
    // suspension of the cloud sync and the privilege check all stay unset together, so the view
    // model does not end up with a repository whose actions lack their check.
    if (n.tools.resetLocalStore) {
        const ScreenServices services = *n.services;
        // One repository serves both ways: requests to the primary through the client getter, and
        // the reset of this device's own store through the tool's function.
        d.repository = std::make_shared<AdminRepository>([services] { return services.requireClient(); },
                                                         n.tools.resetLocalStore);
        d.suspendCloudSync = n.tools.suspendCloudSync;
        router::StaffSessionGate* gate = n.gate;
        const staff::PrivilegeElevation elevate = n.elevate;
        // The view model hands in the action and this puts the check in front of it. The gate is
        // asked for each action, so a right lost since the page opened leads to the PIN.
        d.withSwitchDeviceRole = [gate, elevate](std::function<QCoro::Task<>()> action) {
            return withSwitchDeviceRole(gate, elevate, std::move(action));
        };
    }
    device::DeviceRoleNotifier* roles = n.roles;
    d.switchToPrimary = [roles] { roles->switchToPrimary(); };
    QPointer<staff::StaffSessionService> session = n.session;
    d.logout = [session](bool endShift) { return signOutOf(session, endShift); };
    d.resetWelcomePrompt = n.resetWelcomePrompt.function();
    // Both functions are copied out of n so that the lambda can choose between them later: true
    // calls markOnboarded, false calls markNotOnboarded.
    const auto onboarded = n.markOnboarded;
    const auto notOnboarded = n.markNotOnboarded;
    d.setOnboarded = [onboarded, notOnboarded](bool complete) { complete ? onboarded() : notOnboarded(); };
    boot::ShellNavigation* navigation = s.navigation;
    d.go = [navigation](QString location) {
        if (navigation)
            navigation->go(location);
    };
    auto* vm = new BackupRestoreViewModel(std::move(d), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("pageRouter"), QVariant::fromValue(s.router)}};
}

// The held outage writes page reads, applies and discards through this device's own write buffer,
// under the privilege to switch the device's role.
struct HeldOutageWritesScreenNeeds {
    std::shared_ptr<const ScreenServices> services;
    router::StaffSessionGate* gate = nullptr;
    staff::PrivilegeElevation elevate;
    std::shared_ptr<sync::SyncBufferService> buffer;
};

HeldOutageWritesScreenNeeds heldOutageWritesScreenNeeds(const boot::ScreenScope& s) {
    namespace providers = boot::providers;
    HeldOutageWritesScreenNeeds n;
    n.services = s.context.read(providers::screenServices);
    n.gate = s.context.read(providers::staffSession);
    n.elevate = s.context.read(providers::privilegeElevation);
    n.buffer = s.context.read(providers::syncBufferService);
    return n;
}

// The weak pointer is locked once and the shared pointer stays in the coroutine's frame, so the
// buffer cannot be destroyed in the middle of the read. An empty list therefore has two meanings:
// nothing is held, or the buffer is gone.
QCoro::Task<std::vector<sync::HeldOutageWrite>> readHeldWrites(std::weak_ptr<sync::SyncBufferService> buffer) {
    const std::shared_ptr<sync::SyncBufferService> service = buffer.lock();
    if (!service)
        co_return std::vector<sync::HeldOutageWrite>();
    co_return co_await service->heldForReview();
}

// A buffer that is gone answers with the text "not_found" and not with an empty optional, so the
// caller can tell that case from the one where applyHeld has no text to give.
QCoro::Task<std::optional<std::string>> applyHeldWrite(std::weak_ptr<sync::SyncBufferService> buffer, std::int64_t id) {
    const std::shared_ptr<sync::SyncBufferService> service = buffer.lock();
    if (!service)
        co_return std::string("not_found");
    co_return co_await service->applyHeld(id);
}

// Unlike applying, discarding returns nothing, so the caller is not told whether the buffer was
// still there. The locked pointer again keeps the buffer alive until the discard has finished.
QCoro::Task<> discardHeldWrite(std::weak_ptr<sync::SyncBufferService> buffer, std::int64_t id) {
    const std::shared_ptr<sync::SyncBufferService> service = buffer.lock();
    if (service)
        co_await service->discardHeld(id);
}

// The write buffer's held rows as the pages read them; the buffer is held weakly, as it goes with
// the root's objects.
HeldWritesPorts heldWritesPorts(const std::shared_ptr<sync::SyncBufferService>& service) {
    const std::weak_ptr<sync::SyncBufferService> buffer = service;
    HeldWritesPorts p;
    p.held = [buffer] { return readHeldWrites(buffer); };
    p.apply = [buffer](std::int64_t id) { return applyHeldWrite(buffer, id); };
    p.discard = [buffer](std::int64_t id) { return discardHeldWrite(buffer, id); };
    return p;
}

QVariantMap makeHeldOutageWritesScreen(HeldOutageWritesScreenNeeds n, const boot::ScreenScope& s) {
    HeldOutageWritesViewModel::Deps d;
    d.services = *n.services;
    // The functions are copied into the view model's ports, each with its own weak reference.
    // n.buffer ends with this function, so an open page does not keep the buffer alive beyond the
    // root's objects.
    const HeldWritesPorts ports = heldWritesPorts(n.buffer);
    d.held = ports.held;
    d.apply = ports.apply;
    d.discard = ports.discard;
    router::StaffSessionGate* gate = n.gate;
    const staff::PrivilegeElevation elevate = n.elevate;
    d.withSwitchDeviceRole = [gate, elevate](std::function<QCoro::Task<>()> action) {
        return withSwitchDeviceRole(gate, elevate, std::move(action));
    };
    auto* vm = new HeldOutageWritesViewModel(std::move(d), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("pageRouter"), QVariant::fromValue(s.router)}};
}

// The device role page: the controller and the role with its stored address, this device's own
// address, the rows a former primary left and the held outage writes, the store profile and the
// locator for the address dialog's scan, under the privilege to switch the device's role.
struct DeviceRoleScreenNeeds {
    std::shared_ptr<const ScreenServices> services;
    DeviceRoleController* controller = nullptr;
    device::DeviceRoleNotifier* roles = nullptr;
    device::PrimaryAddressProvider* primaryAddress = nullptr;
    router::StaffSessionGate* gate = nullptr;
    staff::PrivilegeElevation elevate;
    std::shared_ptr<sync::SyncBufferService> buffer;
    StoreInfoProvider* storeInfo = nullptr;
    std::function<std::shared_ptr<network::PrimaryLocator>()> locators;
    // Left unset when the program has no step that counts such rows; makeDeviceRoleScreen then
    // puts noUnsentRows in its place.
    boot::OptionalPort<QCoro::Task<std::int64_t>()> unsentPrimaryRows{
        "a program without the cloud sync keeps no rows of a former primary"};
};

DeviceRoleScreenNeeds deviceRoleScreenNeeds(const boot::ScreenScope& s) {
    namespace providers = boot::providers;
    DeviceRoleScreenNeeds n;
    n.services = s.context.read(providers::screenServices);
    n.controller = s.context.read(providers::deviceRoleController);
    n.roles = s.context.read(providers::deviceRole);
    n.primaryAddress = s.context.read(providers::primaryDeviceIp);
    n.gate = s.context.read(providers::staffSession);
    n.elevate = s.context.read(providers::privilegeElevation);
    n.buffer = s.context.read(providers::syncBufferService);
    n.storeInfo = s.context.read(providers::storeInfo);
    n.locators = s.context.read(providers::primaryLocator);
    // The fallback has no steps set, so a program without the cloud sync passes the test below
    // without filling the port.
    const boot::DeviceRoleSteps steps = s.context.readOr(providers::deviceRoleSteps, boot::DeviceRoleSteps{});
    if (steps.unsyncedPrimaryRows)
        n.unsentPrimaryRows = steps.unsyncedPrimaryRows;
    return n;
}

// Gives the address scan the id of the store whose primary it looks for. It is read when the scan
// asks for it, through the same shared provider as readStoreCode, and is none when the provider is
// gone.
QCoro::Task<std::optional<std::string>> readStoreId(QPointer<StoreInfoProvider> info) {
    if (!info)
        co_return std::nullopt;
    const StoreInfo profile = co_await info->read();
    co_return profile.storeId;
}

// Three cases lead to no address: no getter, a getter that returns null, and a search that found
// no verified primary. The locator is held in the coroutine's frame until its search ends. Of the
// primary found only the host is passed on, as the address dialog needs no more than that text.
QCoro::Task<std::optional<std::string>> locatePrimaryOf(std::function<std::shared_ptr<network::PrimaryLocator>()> locators,
                                                        std::string storeId) {
    const std::shared_ptr<network::PrimaryLocator> locator = locators ? locators() : nullptr;
    if (!locator)
        co_return std::nullopt;
    const std::optional<network::VerifiedPrimary> found = co_await locator->locate(storeId);
    if (!found)
        co_return std::nullopt;
    co_return found->host;
}

// The address comes from a direct call, but the view model's port expects a task. It is looked up
// at each call, so a device that has changed its network gets its present address.
QCoro::Task<std::optional<std::string>> ownWifiAddress() {
    co_return sync::deviceIpv4Address();
}

// Used where the program has no count of a former primary's rows. The view model then has a
// function to call in both cases and simply gets 0, with no test for an absent port.
QCoro::Task<std::int64_t> noUnsentRows() {
    co_return 0;
}

QVariantMap makeDeviceRoleScreen(DeviceRoleScreenNeeds n, const boot::ScreenScope& s) {
    DeviceRoleViewModel::Deps d;
    d.services = *n.services;
    d.controller = n.controller;
    d.roles = n.roles;
    d.primaryAddress = n.primaryAddress;
    d.ownIp = ownWifiAddress;
    d.unsentPrimaryRows = n.unsentPrimaryRows ? n.unsentPrimaryRows.function() : std::function<QCoro::Task<std::int64_t>()>(noUnsentRows);
    // This page only shows the held writes, so it takes the reading port and drops the ones that
    // apply and discard. Those are used on the page that openHeldWrites pushes.
    d.held = heldWritesPorts(n.buffer).held;
    router::StaffSessionGate* gate = n.gate;
    const staff::PrivilegeElevation elevate = n.elevate;
    d.withSwitchDeviceRole = [gate, elevate](std::function<QCoro::Task<>()> action) {
        return withSwitchDeviceRole(gate, elevate, std::move(action));
    };
    // The scan has its own set of ports beside the page's own: the services, the store id and the
    // search. The id is fetched first and then handed to locate, which is why it comes in as a
    // parameter there.
    d.scan.services = *n.services;
    QPointer<StoreInfoProvider> info = n.storeInfo;
    d.scan.storeId = [info] { return readStoreId(info); };
    const auto locators = n.locators;
    d.scan.locate = [locators](std::string storeId) { return locatePrimaryOf(locators, std::move(storeId)); };
    boot::ShellNavigation* navigation = s.navigation;
    d.openHeldWrites = [navigation] {
        if (navigation)
            navigation->push(QStringLiteral("/settings/device-role/held-writes"));
    };
    auto* vm = new DeviceRoleViewModel(std::move(d), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("pageRouter"), QVariant::fromValue(s.router)}};
}

// Whether the store takes or holds online deposits, read fresh from the primary each time.
QCoro::Task<card_transactions::OnlineDepositsUse> readOnlineDepositsUse(std::shared_ptr<SettingsRepository> repository) {
    const booking::BookingDepositSettings settings = co_await repository->getBookingDepositSettings(true);
    // The two flags are separate facts: a store may have switched deposits off and still hold some
    // that were taken before. With bookingDepositEnabled false and bookingDepositsPresent true,
    // the reader still learns that there are deposits to deal with.
    co_return card_transactions::OnlineDepositsUse{settings.bookingDepositEnabled, settings.bookingDepositsPresent};
}

// The getter is called at each read, so a changed client is followed. The repository it returns is
// passed by value into the coroutine, which keeps it alive until the settings have arrived.
std::function<QCoro::Task<card_transactions::OnlineDepositsUse>()>
onlineDepositsUseRead(std::function<std::shared_ptr<SettingsRepository>()> repositoryOf) {
    return [repositoryOf] { return readOnlineDepositsUse(repositoryOf()); };
}

// What the cloud account's flow reads and writes, gathered at start-up.
struct RegisterFlowInputs {
    // The accounts client, the endpoint and the secrets may each be missing in a program without
    // the cloud account. registerFlowCloud tests all three before it uses one of them.
    std::shared_ptr<network::AccountsClient> accounts;
    std::function<QCoro::Task<std::string>()> endpoint;
    storage::SecureCredentialStore* secrets = nullptr;
    std::function<std::shared_ptr<StoreInfoRepository>()> storeInfo;
    std::function<void(obs::ObsEventDraft)> report;
};

// Asks the repository directly and not the shared profile provider, so the flow does not depend on
// what that provider has cached. The getter is called for each read and the local pointer keeps
// its repository until the profile is there.
QCoro::Task<std::optional<std::string>> readRegisterStoreId(std::function<std::shared_ptr<StoreInfoRepository>()> of) {
    const std::shared_ptr<StoreInfoRepository> repository = of();
    const StoreInfo profile = co_await repository->get();
    co_return profile.storeId;
}

QCoro::Task<> writeRegisterUserStatus(std::function<std::shared_ptr<StoreInfoRepository>()> of, std::string status) {
    const std::shared_ptr<StoreInfoRepository> repository = of();
    co_await repository->setUserStatus(std::move(status));
}

// The endpoint and clients of one operation of the flow, read afresh each time.
QCoro::Task<RegisterCloud> registerFlowCloud(RegisterFlowInputs in) {
    // As this is a coroutine, the exception is kept in the task and comes out where the caller
    // awaits it, not at the call itself. An operation of the flow therefore fails like any other
    // failed request, and the program still starts without a cloud account.
    if (!in.accounts || !in.endpoint || !in.secrets)
        throw std::runtime_error("the cloud account is not reachable from this device");
    RegisterCloud cloud;
    // The endpoint is awaited before anything else is filled in; if that fails, the task ends with
    // the failure and no half-filled set is returned.
    cloud.endpoint = co_await in.endpoint();
    cloud.accounts = in.accounts;
    cloud.secrets = in.secrets;
    const auto storeInfo = in.storeInfo;
    // These lambdas capture a copy of the getter and not in, since in belongs to this coroutine
    // and ends with it, while the flow calls them afterwards.
    cloud.storeId = [storeInfo] { return readRegisterStoreId(storeInfo); };
    cloud.setUserStatus = [storeInfo](std::string status) { return writeRegisterUserStatus(storeInfo, std::move(status)); };
    cloud.report = in.report;
    co_return cloud;
}

// The flow as a cover over every screen: true once it reached its end, false when the user left.
QCoro::Task<bool> openRegisterFlow(std::function<RegisterController*()> controllerOf, ScreenServices services) {
    KitDialogs* dialogs = services.dialogs;
    RegisterController* controller = controllerOf();
    // Without dialogs or a controller the flow cannot be shown, which the caller sees as a flow
    // that was not finished.
    if (!dialogs || !controller)
        co_return false;
    // The view model is made for one showing only, while the controller behind it stays. Closing
    // the cover half way thus drops the view model but not the progress. It is made without an
    // owner, so it has to be deleted by hand below.
    auto* vm = new RegisterFlowViewModel(*controller, services);
    // The wait lasts as long as the cover is open, and the view model may be destroyed in that
    // time. The guard turns null then, which prevents a second deletion.
    const QPointer<RegisterFlowViewModel> guard(vm);
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm));
    const QVariant answer =
        co_await dialogs->showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/settings/presentation/RegisterFlow.qml")),
                                 std::move(properties), boot::DialogLayer::cover);
    // deleteLater() puts the deletion off until control is back in the event loop, so the view
    // model does not vanish under code of the closing cover that is still running.
    if (guard)
        guard->deleteLater();
    // A cover that was closed without an answer gives an invalid value, which counts as false just
    // like an explicit no.
    co_return answer.isValid() && answer.toBool();
}

// After the flow: every reader of the cloud user status reads it again, then the first backup is
// offered (a program without the cloud sync offers none).
QCoro::Task<> completeCloudUpload(QPointer<CloudUserStatusNotifier> status, FirstBackupOffer offer,
                                  std::function<std::shared_ptr<SettingsRepository>()> settings,
                                  std::function<bool()> stillShown) {
    // Comes before the test below, so the readers are told about the new status even when there is
    // no backup to offer.
    if (status)
        status->invalidate();
    // The offer needs all three parts. With one of them missing the task ends here, before a
    // settings repository is asked for.
    if (!offer.passes.backlog || !offer.passes.runForcedPass || !offer.passes.status)
        co_return;
    // Filled in here and not when the offer was prepared: the repository then belongs to the
    // client in use after the flow, and stillShown belongs to the page that asked this time.
    offer.settings = settings();
    offer.stillShown = std::move(stillShown);
    co_await offerFirstBackup(std::move(offer));
}

} // namespace

// The root objects own what build() makes: keep() takes each object over and gives back a plain
// pointer for the module. The module therefore deletes none of them itself and must not use them
// after the root objects are gone.
SettingsModule::SettingsModule(boot::RootObjects& objects) : objects_(objects) {}

SettingsModule::~SettingsModule() = default;

// The order inside matters. The repository getter and the store come first, because the other
// objects are built on them, and the watches come after the objects whose plain pointers they
// capture. The locals end with this function, so lambdas that outlive it hold copies or shared
// pointers.
void SettingsModule::build(const boot::AppContext& c) {
    namespace providers = boot::providers;
    const std::shared_ptr<const ScreenServices> screens = c.read(providers::screenServices);
    network::NetworkProviders* network = c.read(providers::networkProviders);
    device::DeviceRoleNotifier* roles = c.read(providers::deviceRole);
    network::PrimaryConnectionMonitor* link = c.read(providers::primaryLink);

    // The store is looked up at each call, never kept by the repository.
    auto storeOf = [this] { return store_; };
    // Keeps one repository per client: while the client stays the same the stored one is returned,
    // and a different client leads to a new one. Whoever still holds the old shared pointer can
    // finish with it. store_ is not set yet at this point; storeOf reads the member when it is
    // called, which is how the store can need the repository and the repository the store.
    repositoryOf_ = [this, network, storeOf]() -> std::shared_ptr<SettingsRepository> {
        const std::shared_ptr<network::ApiClient> client = network->apiClientProvider().client();
        if (!repository_ || repository_->client() != client)
            repository_ = std::make_shared<SettingsRepository>(client, storeOf);
        return repository_;
    };

    StoreSettingsStore::Deps deps;
    deps.repository = repositoryOf_;
    deps.report = screens->report;
    deps.timers = screens->timers;
    store_ = objects_.keep(std::make_unique<StoreSettingsStore>(std::move(deps)));
    providers_ = objects_.keep(std::make_unique<SettingsProviders>(*store_, screens->timers));
    locale_ = objects_.keep(std::make_unique<LocaleNotifier>(repositoryOf_));

    // The profile's writes of the cloud identity tell the card sale records the store they belong to.
    const std::shared_ptr<terminal::PendingSaleStore> sales = c.read(providers::pendingSaleStore);
    // A failure to mark the sale records must not make the profile's write fail, so the exception
    // is only logged and the task ends normally. The lambda is no coroutine: the store id is
    // remembered at once, before the finished task is returned.
    const StoreInfoRepository::StoreIdChanged storeIdChanged = [sales](std::string storeId) -> QCoro::Task<> {
        try {
            if (sales)
                sales->rememberStoreId(storeId);
        } catch (const std::exception& e) {
            qDebug().noquote() << "[storeInfoRepository] marker store not updated:" << e.what();
        }
        return readyTask();
    };
    // Works like repositoryOf_, one repository per client. Each new one is given the store id
    // callback again, so the sale records still hear of a changed id after the client was
    // replaced.
    storeInfoRepositoryOf_ = [this, network, storeOf, storeIdChanged]() -> std::shared_ptr<StoreInfoRepository> {
        const std::shared_ptr<network::ApiClient> client = network->apiClientProvider().client();
        if (!storeInfoRepository_ || storeInfoRepository_->client() != client)
            storeInfoRepository_ = std::make_shared<StoreInfoRepository>(client, storeOf, storeIdChanged);
        return storeInfoRepository_;
    };
    storeInfo_ = objects_.keep(std::make_unique<StoreInfoProvider>(*store_, storeInfoRepositoryOf_));
    // The third getter of this kind. It copies the report function out of the screen services,
    // because the repository needs only that and the client.
    storeMediaRepositoryOf_ = [this, network, report = screens->report]() -> std::shared_ptr<StoreMediaRepository> {
        const std::shared_ptr<network::ApiClient> client = network->apiClientProvider().client();
        if (!storeMediaRepository_ || storeMediaRepository_->client() != client)
            storeMediaRepository_ = std::make_shared<StoreMediaRepository>(client, report);
        return storeMediaRepository_;
    };

    BookingUrlProvider::Deps urls;
    urls.client = [network] { return network->apiClientProvider().client(); };
    urls.report = screens->report;
    bookingUrl_ = objects_.keep(std::make_unique<BookingUrlProvider>(std::move(urls)));

    // The manual cloud sync pass and the role switches over what the sync module published (none:
    // they say they are not available here).
    DeviceRoleController::Deps roleDeps;
    roleDeps.syncRunning = c.readOr(providers::cloudSyncIsRunning, std::function<bool()>());
    roleDeps.runForcedPass = c.readOr(providers::firstBackupPasses, boot::FirstBackupPasses{}).runForcedPass;
    QPointer<cloudsync::CloudSyncStatusNotifier> syncStatus =
        c.readOr(providers::cloudSyncStatusNotifier, static_cast<cloudsync::CloudSyncStatusNotifier*>(nullptr));
    // The notifier is optional and may also go before the controller does. In both cases a default
    // state is returned, so the controller gets a state value whenever it asks.
    roleDeps.status = [syncStatus] { return syncStatus ? syncStatus->state() : cloudsync::CloudSyncStatusState(); };
    roleDeps.report = screens->report;
    roleDeps.steps = c.readOr(providers::deviceRoleSteps, boot::DeviceRoleSteps{});
    roleDeps.timers = screens->timers;
    roleController_ = objects_.keep(std::make_unique<DeviceRoleController>(std::move(roleDeps)));

    // The one "Enable cloud upload" flow, made when it is first opened and kept, so that a flow left
    // half way goes on where it stopped.
    RegisterFlowInputs cloud;
    // The three fallbacks below are empty, so start-up goes through without a cloud account. What
    // is missing shows only when an operation of the flow calls registerFlowCloud.
    cloud.accounts = c.readOr(providers::accountsClient, std::shared_ptr<network::AccountsClient>());
    cloud.endpoint = c.readOr(providers::cloudEndpoint, std::function<QCoro::Task<std::string>()>());
    cloud.secrets = c.readOr(providers::secureStore, static_cast<storage::SecureCredentialStore*>(nullptr));
    cloud.storeInfo = storeInfoRepositoryOf_;
    cloud.report = [screens](obs::ObsEventDraft draft) { screens->file(std::move(draft)); };
    const std::shared_ptr<obs::ObsLogger> logger = c.readOr(providers::obsLogger, std::shared_ptr<obs::ObsLogger>());
    // The first call makes the controller and later calls return the same one through register_.
    // The captures are copies, because the first call normally comes long after the locals of
    // build() have ended.
    registerOf_ = [this, cloud, logger, screens]() -> RegisterController* {
        if (!register_) {
            RegisterController::Deps deps;
            deps.cloud = [cloud] { return registerFlowCloud(cloud); };
            deps.userAction = [actions = obs::ObsUserAction(logger)](const std::string& action, const std::string& screen) {
                actions.userAction(action, screen);
            };
            deps.report = [screens](obs::ObsEventDraft draft) { screens->file(std::move(draft)); };
            register_ = objects_.keep(std::make_unique<RegisterController>(std::move(deps)));
        }
        return register_;
    };
    // Works as the common signal for a changed cloud user status: publish() lets readers connect
    // to invalidated and calls invalidate() for whoever wrote the status.
    userStatus_ = objects_.keep(std::make_unique<CloudUserStatusNotifier>());
    // The notice of a lost primary lease above every main screen.
    PrimaryLeaseLostBannerViewModel::Deps banner;
    banner.roles = roles;
    // The same guarded pointer that the role controller reads its status through; it is null when
    // the program has no cloud sync.
    banner.status = syncStatus;
    boot::ShellNavigation* navigation = c.read(providers::shellNavigation);
    banner.go = [navigation](QString location) {
        if (navigation)
            navigation->go(location);
    };
    banner.userAction = [actions = obs::ObsUserAction(logger)](const std::string& action, const std::string& screen) {
        actions.userAction(action, screen);
    };
    leaseLostBanner_ = objects_.keep(std::make_unique<PrimaryLeaseLostBannerViewModel>(*screens, std::move(banner)));

    StoreSettingsFreshness::Inputs in;
    in.store = storeOf;
    in.role = [roles] { return roles->role(); };
    // The log may be missing. lastHealth then answers with nothing, the same as for a log without
    // an entry, and no health watch is set further down.
    const std::shared_ptr<network::PrimaryHealthLog> health = link->healthLog();
    in.lastHealth = [health]() -> std::optional<network::PrimaryHealth> {
        return health ? health->last() : std::nullopt;
    };
    in.timers = screens->timers;
    freshness_ = objects_.keep(std::make_unique<StoreSettingsFreshness>(std::move(in)));

    // The whole program speaks the store's language, from the first read on.
    QObject::connect(locale_, &LocaleNotifier::changed, locale_, [locale = locale_] {
        // Both a finished read and a language in its result are needed. While a read is running or
        // has failed, the program keeps the language it has, instead of jumping back and forth.
        if (locale->status() == LocaleNotifier::Status::data && locale->locale())
            setActiveLanguageTag(QString::fromStdString(locale->locale()->tag()));
    });

    // A new client (another primary, another role, a tour's sandbox) reads both afresh.
    StoreSettingsStore* store = store_;
    LocaleNotifier* locale = locale_;
    // Read on the next turn of the event loop: the client is rebuilt on its first use after this.
    clientWatch_ = network->apiClientProvider().onInvalidated([store, locale] {
        // The store is the context object of the queued call, so Qt drops the call if the store is
        // destroyed before the event loop reaches it.
        QMetaObject::invokeMethod(
            store,
            [store, locale] {
                store->build();
                locale->build();
            },
            Qt::QueuedConnection);
    });
    StoreSettingsFreshness* freshness = freshness_;
    // The role, health and link watches call freshness through a plain pointer, which is why
    // stop() resets them before it disposes that object. A change of role starts the freshness
    // check over, while health records and link changes are only passed on to it.
    roleWatch_ = roles->onChanged([freshness](device::DeviceRole) { freshness->build(); });
    if (health)
        healthWatch_ = health->onRecorded([freshness](const network::PrimaryHealth& h) { freshness->onHealth(h); });
    linkWatch_ = link->onLinkChanged([freshness](network::PrimaryLink l) { freshness->onLink(l); });

    // Back in the foreground, the row is read again.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        resumeWatch_ = QObject::connect(app, &QGuiApplication::applicationStateChanged, store_,
                                        [store](Qt::ApplicationState state) {
                                            // Other states than active are ignored, and so is a
                                            // store that is still loading: its running read brings
                                            // the row anyway, and a second one would be wasted.
                                            // The refresh is detached because a signal handler
                                            // cannot await it.
                                            if (state == Qt::ApplicationActive &&
                                                store->status() != StoreSettingsStore::Status::loading)
                                                utils::detach(store->refreshInBackground(false), {});
                                        });

    // These come last, with the connections and watches above in place, so a change that they
    // bring about is already listened to. That is how the language from the first read reaches the
    // program.
    store_->build();
    locale_->build();
    freshness_->build();
}

// Repositories go out as getter functions, so a reader that calls the getter at each use follows a
// change of client. The objects kept by the root go out as plain pointers.
void SettingsModule::publish(boot::AppContext& c) {
    namespace providers = boot::providers;
    c.override(providers::settingsRepository, repositoryOf_);
    c.override(providers::storeSettingsStore, store_);
    c.override(providers::storeSettingsFreshness, freshness_);
    c.override(providers::settingsProviders, providers_);
    c.override(providers::localeNotifier, locale_);
    SettingsProviders* settings = providers_;
    // Published as a function, so the theme is looked up at each question and a changed setting
    // needs no new publishing.
    c.override(providers::storeThemeIsDark,
               std::function<bool()>([settings] { return settings->themeMode() == StoreThemeMode::dark; }));
    c.override(providers::storeInfoRepository, storeInfoRepositoryOf_);
    c.override(providers::storeInfo, storeInfo_);
    c.override(providers::onlineTransactionsSettings, onlineDepositsUseRead(repositoryOf_));
    // The booking form's store hours, always open until the profile is read (the first form starts
    // the read), and its clock.
    StoreInfoProvider* info = storeInfo_;
    SettingsProviders* clock = providers_;
    booking::BookingStoreHours hours;
    hours.isOpenAt = [info](const QDate& date, int minute) {
        if (!info->cached()) {
            // isOpenAt has to answer at once and cannot await, so the read is detached. Its result
            // is not used by this call; a later call finds it through cached().
            utils::detach(info->read(), {});
            return true;
        }
        return info->cached()->storeHours().isOpenAt(date, minute);
    };
    // Until the setting is known the form uses the 12-hour clock.
    hours.use24h = [clock] { return clock->apptTimeFormat24h.valueOr(false); };
    c.override(providers::bookingStoreHours, hours);
    c.override(providers::storeMediaRepository, storeMediaRepositoryOf_);
    c.override(providers::bookingUrl, bookingUrl_);
    c.override(providers::deviceRoleController, roleController_);
    boot::CloudAccount account;
    const auto storeInfo = storeInfoRepositoryOf_;
    account.userStatus = [storeInfo] { return readUserStatus(storeInfo); };
    const std::shared_ptr<const ScreenServices> screens = c.read(providers::screenServices);
    const std::function<RegisterController*()> controllerOf = registerOf_;
    // No controller is made by publishing this: controllerOf runs only when the flow is opened.
    // The services are copied into the coroutine, as openRegisterFlow takes them by value.
    account.enableCloudUpload = [controllerOf, screens] { return openRegisterFlow(controllerOf, *screens); };
    // Prepared once and copied for each completed flow. settings and stillShown are left open
    // here, since completeCloudUpload fills them in at the time of the offer.
    FirstBackupOffer offer;
    offer.passes = c.readOr(providers::firstBackupPasses, boot::FirstBackupPasses{});
    offer.timers = screens->timers;
    offer.dialogs = screens->dialogs;
    offer.toast = screens->toast;
    const QPointer<CloudUserStatusNotifier> status = userStatus_;
    const auto settingsOf = repositoryOf_;
    account.completeEnableCloudUpload = [status, offer, settingsOf](std::function<bool()> stillShown) {
        return completeCloudUpload(status, offer, settingsOf, std::move(stillShown));
    };
    // Nothing is connected once the notifier is gone. Otherwise the connection lasts until either
    // the notifier or the receiver is destroyed.
    account.onUserStatusChanged = [status](QObject* receiver, std::function<void()> changed) {
        if (status)
            QObject::connect(status, &CloudUserStatusNotifier::invalidated, receiver, std::move(changed));
    };
    // To be called after the status was written, so that readers connected through
    // onUserStatusChanged read it again.
    account.userStatusWritten = [status] {
        if (status)
            status->invalidate();
    };
    c.override(providers::cloudAccount, account);
    // The cast publishes the banner as a plain QObject, so a reader of this key does not need the
    // view model's type.
    c.override(providers::shellLeaseLostBanner, static_cast<QObject*>(leaseLostBanner_));
    DeviceRoleController* controller = roleController_;
    c.override(providers::becomeSecondary, std::function<QCoro::Task<bool>(std::string)>([controller](std::string primaryIp) {
                   return controller->becomeSecondary(std::move(primaryIp));
               }));
    c.override(providers::cloudUploadBannerDismissed, cloudUploadBannerFlag(repositoryOf_));
    SettingsProviders* rates = providers_;
    StoreSettingsStore* store = store_;
    // Gives nothing until a first snapshot of the settings exists, so a caller can tell "not read
    // yet" from a rate of zero. With a snapshot, a rate that is not known counts as 0.0: a store
    // with a service tax but no product tax gets its service rate and 0.0 for products. The
    // suggested tips are worked out from the values of the snapshot itself.
    c.override(providers::storeRates, std::function<std::optional<boot::StoreRates>()>([rates, store]() -> std::optional<boot::StoreRates> {
        if (!store->snapshot())
            return std::nullopt;
        boot::StoreRates r;
        r.serviceTaxRate = rates->serviceTaxRate.valueOr(0.0);
        r.productTaxRate = rates->productTaxRate.valueOr(0.0);
        r.tipRates = SettingsRepository::suggestedTipRatesOf(store->snapshot()->values);
        return r;
    }));
}

// The type that the needs function returns has to be the first parameter of the make function
// beside it. Eleven screens share settingsScreenNeeds; the last four have their own, because they
// work with the cloud status, the device role or the write buffer.
void SettingsModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    screens.add(QStringLiteral("settingsMenu"), settingsScreenNeeds, makeSettingsMenuScreen);
    screens.add(QStringLiteral("languageSettings"), settingsScreenNeeds, makeLanguageSettingsScreen);
    screens.add(QStringLiteral("generalSettings"), settingsScreenNeeds, makeGeneralSettingsScreen);
    screens.add(QStringLiteral("storeInfo"), settingsScreenNeeds, makeStoreInfoScreen);
    screens.add(QStringLiteral("printerSettings"), settingsScreenNeeds, makePrinterSettingsScreen);
    screens.add(QStringLiteral("terminalSettings"), settingsScreenNeeds, makeTerminalSettingsScreen);
    screens.add(QStringLiteral("appointmentSettings"), settingsScreenNeeds, makeAppointmentSettingsHub);
    screens.add(QStringLiteral("appointmentGeneralSettings"), settingsScreenNeeds, makeAppointmentGeneralSettings);
    screens.add(QStringLiteral("paymentTypes"), settingsScreenNeeds, makePaymentTypesScreen);
    screens.add(QStringLiteral("cancelReasonTypes"), settingsScreenNeeds, makeCancelReasonsScreen);
    screens.add(QStringLiteral("voidReasonTypes"), settingsScreenNeeds, makeVoidReasonsScreen);
    screens.add(QStringLiteral("cloudSync"), cloudSyncScreenNeeds, makeCloudSyncScreen);
    screens.add(QStringLiteral("backupRestore"), backupRestoreScreenNeeds, makeBackupRestoreScreen);
    screens.add(QStringLiteral("heldOutageWrites"), heldOutageWritesScreenNeeds, makeHeldOutageWritesScreen);
    screens.add(QStringLiteral("deviceRole"), deviceRoleScreenNeeds, makeDeviceRoleScreen);
}

// First the sources of calls are cut off, then the objects behind them are disposed; the other way
// round, a late event could reach an object that is already disposed. freshness_ goes before
// store_, because it reads the store. The null checks cover a stop() without a build(), and
// resetting or disconnecting an unset watch does nothing.
void SettingsModule::stop() {
    QObject::disconnect(resumeWatch_);
    clientWatch_.reset();
    roleWatch_.reset();
    healthWatch_.reset();
    linkWatch_.reset();
    if (freshness_)
        freshness_->dispose();
    if (store_)
        store_->dispose();
}

} // namespace glimmerpad::settings
