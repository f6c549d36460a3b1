#include "app/boot/composition_root.h"

#include "app/host_bridge.h"

#include "app/boot/modules/device_module.h"
#include "app/boot/providers.h"
#include "app/boot/modules/identity_module.h"
#include "app/boot/modules/network_module.h"
#include "app/boot/modules/observability_module.h"
#include "app/boot/modules/printing_module.h"
#include "app/boot/modules/router_module.h"
#include "app/boot/modules/online_booking_module.h"
#include "app/boot/modules/server_module.h"
#include "app/boot/modules/shell_module.h"
#include "app/boot/modules/sign_in_module.h"
#include "app/boot/modules/sync_module.h"
#include "app/boot/modules/tour_host_module.h"
#include "app/boot/startup_clock.h"
#include "core/admin/demo_sales.h"
#include "core/database/app_database.h"
#include "core/database/demo/demo_store.h"
#include "core/database/upgrade/schema_upgrade.h"
#include "core/device/device_preferences.h"
#include "core/device/device_role.h"
#include "core/network/providers/obs_wiring.h"
#include "core/network/server/api_server.h"
#include "core/storage/app_paths.h"
#include "core/sync/sync_buffer_service.h"
#include "core/utils/detach.h"
#include "features/appointment/presentation/appointment_module.h"
#include "features/booking/presentation/booking_module.h"
#include "features/card_transactions/presentation/card_transactions_module.h"
#include "features/card_transactions/presentation/card_transactions_screen_module.h"
#include "features/cart/presentation/cart_module.h"
#include "features/check_in/presentation/check_in_module.h"
#include "features/checkout/presentation/checkout_module.h"
#include "features/customers/presentation/customers_module.h"
#include "features/dashboard/presentation/dashboard_module.h"
#include "features/data_import/presentation/data_import_module.h"
#include "features/front_desk/presentation/front_desk_module.h"
#include "features/gift_cards/presentation/gift_cards_module.h"
#include "features/vouchers/presentation/voucher_screens_module.h"
#include "features/vouchers/presentation/vouchers_module.h"
#include "features/reporting/presentation/reporting_module.h"
#include "features/resources/presentation/resources_module.h"
#include "features/sales/presentation/sales_module.h"
#include "features/session/presentation/session_module.h"
#include "features/settings/presentation/appt_calendar_settings_module.h"
#include "features/settings/presentation/catalogue_module.h"
#include "features/settings/presentation/menu_import_module.h"
#include "features/settings/presentation/package_definitions_module.h"
#include "features/settings/presentation/settings_module.h"
#include "features/settings/presentation/staff_admin_module.h"
#include "shared/platform/platform_registry.h"
#include "shared/platform/share_sheet.h"
#include "features/notifications/presentation/notifications_module.h"
#include "features/onboarding/presentation/onboarding_module.h"
#include "features/waitlist/presentation/waitlist_module.h"
#include "features/staff/presentation/staff_module.h"
#include "features/terminal/presentation/terminal_module.h"
#include "features/ticket/presentation/ticket_module.h"
#include "features/tour/presentation/tour_module.h"
#include "features/tour/presentation/tour_runner.h"
#include "shared/boot/staff_session_gate.h"
#include "shared/ui/screen_services.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QDir>
#include <QLoggingCategory>
#include <QPointer>

#include <cstdio>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcStartup, "glimmerpad.startup")

namespace glimmerpad::boot {

namespace {

QCoro::Task<> playChime(std::shared_ptr<NotificationChimePlayer> player) {
    if (!player->play())
        throw std::runtime_error("the notification chime cannot be played");
    co_return;
}

// The host's chime player; none (silent) when the host registered none.
notifications::NotificationChime platformChime(HostBridge* bridge) {
    const PlatformRegistry* platform = bridge ? bridge->platform() : nullptr;
    std::shared_ptr<NotificationChimePlayer> player = platform ? platform->get<NotificationChimePlayer>() : nullptr;
    if (!player)
        return {};
    return [player] { return playChime(player); };
}

} // namespace

RootEnvironment RootEnvironment::fromProcess(HostBridge& bridge) {
    RootEnvironment env;
    env.bridge = &bridge;
    // GLIMMERPAD_DEMO_STORE=1 (scripts/run.sh --demo): a store without staff that has not been
    // onboarded becomes the demonstration store before anything reads it. PINs made for it are told
    // to the person at the console, once, and never to the log.
    env.database.seedDemonstrationStore = [](db::AppDatabase& database) -> QCoro::Task<bool> {
        const QString configPath = db::firstRunConfigPath();
        const db::DemoStartOutcome outcome = co_await db::seedDemoStoreOnStartIfAsked(database, configPath, network::seedDemoSalesIfMissing);
        if (outcome.newPins) {
            const std::string notice = db::demoStaffPinsNotice(*outcome.newPins, configPath);
            std::fwrite(notice.data(), 1, notice.size(), stdout);
            std::fflush(stdout);
        }
        co_return outcome.seeded;
    };
    env.cloudAddress = qEnvironmentVariable("GLIMMERPAD_CLOUD_URL").trimmed().toStdString();
    env.reportsWebHosts = reporting::installedEmbeddedReportsHosts();
    // A dashboard on this machine (the stand-in's) shows a certificate of its own: trusted by its
    // fingerprint, for a loopback dashboard only.
    const auto dashboard = utils::parseDashboardOrigin(qEnvironmentVariable("GLIMMERPAD_CLOUD_DASHBOARD").trimmed().toStdString());
    const QString certPath = qEnvironmentVariable("GLIMMERPAD_CLOUD_DASHBOARD_CERT");
    if (dashboard && !certPath.isEmpty() && QHostAddress(QString::fromStdString(dashboard->host)).isLoopback()) {
        QFile pem(certPath);
        const QList<QSslCertificate> certs =
            pem.open(QIODevice::ReadOnly) ? QSslCertificate::fromData(pem.readAll(), QSsl::Pem) : QList<QSslCertificate>();
        if (!certs.isEmpty())
            env.cloudTrust.extraCertificateFingerprint =
                "sha256:" + certs.first().digest(QCryptographicHash::Sha256).toHex().toStdString();
    }
    if (const QString bind = qEnvironmentVariable("GLIMMERPAD_API_BIND"); !bind.isEmpty())
        env.server.bindAddress = bind.toStdString();
    if (const QString port = qEnvironmentVariable("GLIMMERPAD_API_PORT"); !port.isEmpty()) {
        bool ok = false;
        const uint value = port.toUInt(&ok);
        if (ok && value <= 65535)
            env.server.port = static_cast<std::uint16_t>(value);
        else
            env.serverSettingsError = QStringLiteral("GLIMMERPAD_API_PORT is not a port number: ") + port;
    }
    return env;
}

CompositionRoot::CompositionRoot(RootEnvironment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)),
      syncNowSlot_("syncNow", [] { return SyncNowOutcome::starting; }),
      clientSlot_("apiClient", [] { return std::shared_ptr<network::ApiClient>(); }) {
    if (!env_.bridge)
        throw std::logic_error("start-up needs the host bridge");
    env_.timers = utils::orEventLoopTimers(std::move(env_.timers));
}

CompositionRoot::~CompositionRoot() {
    *alive_ = false;
    shutdown();
    // The one teardown: everything built, last built first, then the modules that pointed at it.
    objects_.clear();
    modules_.clear();
}

void CompositionRoot::shutdown() {
    if (shutDown_)
        return;
    shutDown_ = true;
    for (auto it = modules_.rbegin(); it != modules_.rend(); ++it)
        (*it)->stop();
}

template <class M>
M& CompositionRoot::add() {
    auto module = std::make_unique<M>(objects_);
    M& ref = *module;
    modules_.push_back(std::move(module));
    return ref;
}

template <class M>
M& CompositionRoot::addFeature() {
    M& module = add<M>();
    module.build(context_);
    module.publish(context_);
    module.registerScreens(screenNeeds_);
    return module;
}

void CompositionRoot::mark(const char* step) {
    stepTimes_.emplace_back(QString::fromLatin1(step), msSinceProgramLoad() - startedAt_);
}

QCoro::Task<bool> CompositionRoot::start() {
    // The root may go away while start-up waits (the window closed): nothing of it is touched then.
    const std::shared_ptr<bool> alive = alive_;
    startedAt_ = msSinceProgramLoad();
    dataDirectory_ = env_.dataDirectory.isEmpty() ? storage::appDataDirectory() : env_.dataDirectory;
    storage::makePrivateDirectory(dataDirectory_);

    // The device-local preferences and the role they give.
    device_ = &add<DeviceModule>();
    device_->buildPreferences(env_.preferences ? env_.preferences(dataDirectory_)
                                               : std::make_shared<device::FileDevicePreferences>(
                                                     QDir(dataDirectory_).filePath(QStringLiteral("device_prefs.ini"))));
    roleStart_ = roleStartFor(device_->preferences().get("device_role"), device_->preferences().get("primary_device_ip"));
    qCInfo(lcStartup).noquote() << "[startup] boot role:" << roleStartName(roleStart_);

    // The store. Nothing else starts without it.
    if (!env_.database.makeDatabase) {
        const QString path = QDir(dataDirectory_).filePath(QString::fromLatin1(db::AppDatabase::kFileName));
        env_.database.makeDatabase = [path] {
            auto store = std::make_unique<db::AppDatabase>(db::AppDatabase::Options{path, true});
            // Files of older releases are brought up to date.
            db::upgrade::installSchemaUpgrade(*store);
            return store;
        };
    }
    const bool opened = co_await device_->openStore(env_.database);
    if (!*alive || !opened)
        co_return false;
    mark("store open");
    co_await device_->readSettings();
    if (!*alive)
        co_return false;
    mark("app settings");
    device_->buildDomainBus();
    // What the environment gives every module: its data directory and the cloud certificates the
    // account calls accept. From here on each module builds over what the ones before it published,
    // and publishes before the next one builds.
    context_.override(providers::dataDirectory, dataDirectory_);
    context_.override(providers::cloudTrust, env_.cloudTrust);
    context_.override(providers::embeddedReportsHosts, env_.reportsWebHosts);
    device_->publish(context_);
    // The one cloud configuration, which every cloud reader built from here on asks.
    SyncModule::buildConfig(objects_, context_, env_.cloudAddress);

    if (env_.serverSettingsError)
        throw std::invalid_argument(env_.serverSettingsError->toStdString());
    identity_ = &add<IdentityModule>();
    identity_->build(context_, env_.secureStore);
    identity_->publish(context_);
    mark("identity");

    obs_ = &add<ObservabilityModule>();
    obs_->build(context_, env_.server.port);
    obs_->publish(context_);
    mark("observability");

    // The online booking intake runs on a primary: its cloud client before the server, its worker
    // after the cloud push.
    OnlineBookingModule* booking = nullptr;
    if (roleStart_ == RoleStart::primary) {
        booking = &add<OnlineBookingModule>();
        booking->buildClients(context_);
    }
    server_ = &add<ServerModule>();
    ServerModule::Inputs si;
    if (booking) {
        si.bookingOutboxPull = booking->serverPull();
        si.onRejectBooking = booking->serverRejectKick();
        si.onCustomerRequestAnswered = booking->serverCustomerRequestAnswered();
        si.refreshCustomerRequests = booking->serverRefreshCustomerRequests();
        si.bookingDeposits = booking->depositsClient();
    }
    si.settings = env_.server;
    // Handlers call it on the store thread; the sync worker lives on this one.
    si.syncNow = [this, guard = QPointer<CompositionRoot>(this)] {
        QMetaObject::invokeMethod(
            this,
            [guard] {
                if (guard)
                    guard->syncNow();
            },
            Qt::QueuedConnection);
    };
    si.cloudAddress = env_.cloudAddress;
    // The cloud push stands between the local server and its bells in the start-up order.
    sync_ = &add<SyncModule>();
    si.afterServer = [this, booking] {
        sync_->buildPush(context_, [this, booking] {
            if (booking)
                booking->buildLogPruner(context_);
        });
        if (booking)
            booking->buildWorker(context_);
    };
    server_->build(context_, si);
    ServerModule::ExitInputs exit;
    exit.bridge = env_.bridge;
    exit.timers = env_.timers;
    exit.endProcess = env_.endProcess;
    exit.stopBackground = [this] { return stopPrimaryBackground(); };
    server_->buildExit(context_, std::move(exit));
    server_->publish(context_);
    mark("server built");

    // A primary serves from here on; a request that needs an object built later gets that
    // object's empty behaviour meanwhile.
    if (roleStart_ == RoleStart::primary) {
        server_->serve();
        qCInfo(lcStartup).noquote() << "[startup] serving the local API on"
                                    << QString::fromStdString(env_.server.bindAddress)
                                    << server_->host().server().boundPort().value_or(0);
        mark("server");
        if (booking)
            booking->afterServing();
    }

    signIn_ = &add<SignInModule>();
    signIn_->build(context_, clientSlot_.reader(), env_.timers, env_.staffSession);
    signIn_->publish(context_);

    network_ = &add<NetworkModule>();
    network_->build(context_, NetworkModule::Inputs{roleStart_, env_.server.port});
    network_->publish(context_);
    NetworkModule* network = network_;
    clientSlot_.fill([network] { return network->client(); });
    tours_ = &add<TourHostModule>();
    tours_->buildSandbox(context_);
    tours_->publish(context_);

    sync_->build(context_, env_.server.port, device_->cloudSyncIntervalSetting());
    sync_->publish(context_);
    obs_->buildCommands(context_);
    // A primary that loses its cloud lease hands over to the store's new primary by itself.
    sync_->buildDemotion(context_, env_.timers);
    if (booking) {
        booking->joinCloudTick(context_);
        sync_->joinScheduler(booking->schedulerStarted(), booking->schedulerStopped());
    }
    // Saves of the menu and the appointment settings are followed to the cloud on the screens' toast.
    sync_->buildSaveFeedback(context_, env_.toast, env_.cloudSaveNotices);
    // The local server's nudge after a write starts a forced pass from here on.
    syncNowSlot_.fill([sync = sync_] {
        sync->syncNow();
        return SyncNowOutcome::started;
    });
    printing_ = &add<PrintingModule>();
    printing_->build(context_);
    printing_->publish(context_);

    // What the sign-in runs before the staff member works, and a test's stand-in PIN prompt (the
    // staff feature's otherwise).
    context_.override(providers::afterSignIn, std::function<QCoro::Task<>()>([this] { return afterSignIn(); }));
    if (env_.privilegePrompt)
        context_.override(providers::privilegePrompt, env_.privilegePrompt);

    shell_ = &add<ShellModule>();
    shell_->build(context_, env_.timers, ShellModule::EngineKit{env_.toast, env_.localizations});
    shell_->publish(context_);
    shell_->registerScreens(screenNeeds_);
    // The features, from the bottom up as their modules read each other: each is built, publishes and
    // registers its screens before the next.
    context_.override(providers::notificationChime, platformChime(env_.bridge));
    const PlatformRegistry* platform = env_.bridge ? env_.bridge->platform() : nullptr;
    context_.override(providers::shareSheet, platform ? platform->get<ShareSheet>() : std::shared_ptr<ShareSheet>());
    addFeature<settings::SettingsModule>();
    addFeature<resources::ResourcesModule>();
    addFeature<card_transactions::CardTransactionsModule>();
    addFeature<gift_cards::GiftCardsModule>();
    addFeature<vouchers::VouchersModule>();
    addFeature<customers::CustomersModule>();
    addFeature<staff::StaffModule>();
    addFeature<onboarding::OnboardingModule>();
    addFeature<session::SessionModule>();
    addFeature<terminal::TerminalModule>();
    addFeature<checkout::CheckoutModule>();
    addFeature<settings::CatalogueModule>();
    addFeature<settings::PackageDefinitionsModule>();
    addFeature<settings::MenuImportModule>();
    addFeature<settings::StaffAdminModule>();
    addFeature<settings::ApptCalendarSettingsModule>();
    addFeature<appointment::AppointmentModule>();
    addFeature<reporting::ReportingModule>();
    addFeature<checkin::CartModule>();
    addFeature<ticket::TicketModule>();
    addFeature<checkin::SalesModule>();
    addFeature<checkin::CheckInModule>();
    addFeature<checkin::FrontDeskModule>();
    addFeature<dataimport::DataImportModule>();
    addFeature<dashboard::DashboardModule>();
    addFeature<booking::BookingModule>();
    addFeature<card_transactions::CardTransactionsScreenModule>();
    addFeature<vouchers::VoucherScreensModule>();
    addFeature<waitlist::WaitlistModule>();
    addFeature<notifications::NotificationsModule>();
    // The guided tours, over the engine's runner and the sample-data store: the program's own
    // sandbox, or the environment's stand-in when it gives one.
    tours_->publishRootContext(context_, env_.tourRunner, env_.tourSandbox);
    addFeature<tour::TourModule>();
    // The router, once everything it shows is there.
    router_ = &add<RouterModule>();
    router_->build(context_, screenNeeds_);
    router_->publish(context_);
    mark("container");

    // The relay client exists now: a secondary's events reach its primary through it.
    obs_->buildRelay(context_);
    // The data import's jobs reach the dashboard from here on; a primary polls for them once.
    sync_->startImports(context_, roleStart_);
    context_.override(providers::appEnv, std::string("uat"));
    context_.override(providers::isProdBuild, false);
    context_.override(providers::appVersionLabel, "v" + QCoreApplication::applicationVersion().toStdString());

    sync_->startRole(roleStart_);
    // The demonstration store registers by the new store's road, which the feature modules built.
    if (roleStart_ == RoleStart::primary)
        server_->linkDemonstrationCloud(context_);
    // Whatever an earlier run left unreported goes to the primary now, without holding up start-up.
    sync_->reportUnbookedCharges();
    server_->buildReviver(context_);
    mark("wired");
    co_return true;
}

QCoro::Task<> CompositionRoot::afterSignIn() {
    const std::shared_ptr<bool> alive = alive_;
    // Copies: a prompt given while this one runs does not change the sequence under way.
    const std::function<QCoro::Task<>()> recovery =
        pendingSaleRecoveryPrompt_ ? pendingSaleRecoveryPrompt_ : context_.read(providers::terminalRecoveryPrompt);
    const std::function<QCoro::Task<>()> tour =
        welcomeTourPrompt_ ? welcomeTourPrompt_ : context_.read(providers::welcomeTourPrompt);
    if (recovery)
        co_await recovery();
    if (*alive && tour)
        co_await tour();
}

std::exception_ptr CompositionRoot::bootError() const {
    return device_ ? device_->error() : nullptr;
}

SyncNowOutcome CompositionRoot::syncNow() {
    const SyncNowOutcome outcome = syncNowSlot_();
    if (outcome == SyncNowOutcome::starting)
        qCDebug(lcStartup) << "[startup] sync now: not run, the sync worker does not exist yet";
    return outcome;
}

QCoro::Task<> CompositionRoot::stopPrimaryBackground() {
    // The cloud tick, and the ticks under way, first; then the push service, the heartbeat and the
    // cloud roster service.
    if (sync_) {
        co_await sync_->stopCloudTick();
        co_await sync_->stopPush();
        sync_->stopCloudDevices();
    }
}

void CompositionRoot::onPendingSaleRecoveryPrompt(std::function<QCoro::Task<>()> prompt) {
    if (pendingSaleRecoveryPrompt_)
        throw std::logic_error("maybePromptPendingSaleRecovery is already initialised");
    pendingSaleRecoveryPrompt_ = std::move(prompt);
}

void CompositionRoot::onWelcomeTourPrompt(std::function<QCoro::Task<>()> prompt) {
    if (welcomeTourPrompt_)
        throw std::logic_error("maybePromptWelcomeTour is already initialised");
    welcomeTourPrompt_ = std::move(prompt);
}

db::AppDatabase* CompositionRoot::database() const {
    return device_ ? device_->databaseOrNull() : nullptr;
}

device::DevicePreferences* CompositionRoot::preferences() const {
    return device_ ? &device_->preferences() : nullptr;
}

data::DomainBus* CompositionRoot::domainBus() const {
    return device_ ? device_->domainBusOrNull() : nullptr;
}

network::ApiServerHost* CompositionRoot::serverHost() const {
    return server_ ? server_->hostOrNull() : nullptr;
}

network::NetworkProviders* CompositionRoot::networkProviders() const {
    return network_ ? &network_->providers() : nullptr;
}

obs::ObsServices* CompositionRoot::observability() const {
    return obs_ ? obs_->servicesOrNull() : nullptr;
}

std::shared_ptr<obs::ObsLogger> CompositionRoot::logger() const {
    return obs_ ? obs_->logger() : nullptr;
}

router::AppRouter* CompositionRoot::router() const {
    return router_ ? router_->router() : nullptr;
}

router::ScreenFactory* CompositionRoot::screenFactory() const {
    return router_ ? router_->screenFactory() : nullptr;
}

router::DialogHost* CompositionRoot::dialogs() const {
    return shell_ ? shell_->dialogs() : nullptr;
}

KitDialogs* CompositionRoot::kitDialogs() const {
    return shell_ ? shell_->kitDialogs() : nullptr;
}

router::StaffSessionGate* CompositionRoot::staffSession() const {
    return signIn_ ? &signIn_->gate() : nullptr;
}

router::OnboardingState* CompositionRoot::onboarding() const {
    return device_ ? device_->onboardingOrNull() : nullptr;
}

scaffold::MainScaffoldModel* CompositionRoot::scaffold() const {
    return router_ ? router_->scaffold() : nullptr;
}

platform::ExitProgramService* CompositionRoot::exitService() const {
    return server_ ? server_->exitService() : nullptr;
}

bool CompositionRoot::featuresBuilt() const {
    // The router module is built once every feature has published.
    return router_ != nullptr;
}

settings::LocaleNotifier* CompositionRoot::localeNotifier() const {
    return featuresBuilt() ? context_.read(providers::localeNotifier) : nullptr;
}

ThemeModeState CompositionRoot::themeModeState() const {
    ThemeModeState state;
    if (featuresBuilt()) {
        state.status = ThemeModeState::Status::Loaded;
        state.value = context_.read(providers::storeThemeIsDark)() ? ThemeMode::Dark : ThemeMode::Light;
    }
    return state;
}

tour::TourSandboxController* CompositionRoot::tourSandbox() const {
    return tours_ ? tours_->sandbox() : nullptr;
}

std::optional<std::string> CompositionRoot::localeSetting() const {
    return device_ ? device_->localeSetting() : std::nullopt;
}

network::AuthorizationRecovery* CompositionRoot::authorizationRecovery() const {
    return signIn_ ? &signIn_->recovery() : nullptr;
}

staff::StaffSessionService* CompositionRoot::staffSessionService() const {
    return signIn_ ? &signIn_->session() : nullptr;
}

QObject* CompositionRoot::staffSessionModel() const {
    return featuresBuilt() ? context_.read(providers::shellStaffSession) : nullptr;
}

QObject* CompositionRoot::shiftBadge() const {
    return featuresBuilt() ? context_.read(providers::shellShiftBadge) : nullptr;
}

QObject* CompositionRoot::notifications() const {
    return featuresBuilt() ? context_.read(providers::shellNotifications) : nullptr;
}

QObject* CompositionRoot::tours() const {
    return featuresBuilt() ? context_.read(providers::shellTours) : nullptr;
}

} // namespace glimmerpad::boot
