#include "app/boot/composition_root.h"

#include "app/boot/modules/cart_module.h"
#include "app/boot/modules/checkout_module.h"
#include "app/boot/modules/customers_module.h"
#include "app/boot/modules/device_module.h"
#include "app/boot/modules/identity_module.h"
#include "app/boot/modules/network_module.h"
#include "app/boot/modules/observability_module.h"
#include "app/boot/modules/printing_module.h"
#include "app/boot/modules/server_module.h"
#include "app/boot/modules/session_module.h"
#include "app/boot/modules/shell_module.h"
#include "app/boot/modules/sign_in_module.h"
#include "app/boot/modules/staff_module.h"
#include "app/boot/modules/sync_module.h"
#include "app/boot/modules/terminal_module.h"
#include "app/boot/startup_clock.h"
#include "app/router/screen_needs.h"
#include "core/database/app_database.h"
#include "core/database/demo/demo_store.h"
#include "core/database/upgrade/schema_upgrade.h"
#include "core/device/device_preferences.h"
#include "core/network/providers/api_client_provider.h"
#include "core/network/providers/obs_wiring.h"
#include "core/network/server/api_server.h"
#include "core/storage/app_paths.h"
#include "core/sync/sync_buffer_service.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/staff_session_model.h"
#include "features/ticket/presentation/ticket_module.h"

#include <QDir>
#include <QLoggingCategory>
#include <QPointer>

#include <cstdio>

Q_LOGGING_CATEGORY(lcStartup, "glimmerpad.startup")

namespace glimmerpad::boot {

RootEnvironment RootEnvironment::fromProcess(HostBridge& bridge) {
    RootEnvironment env;
    env.bridge = &bridge;
    // GLIMMERPAD_DEMO_STORE=1 (scripts/run.sh --demo): a store without staff that has not been
    // onboarded becomes the demonstration store before anything reads it. PINs made for it are told
    // to the person at the console, once, and never to the log.
    env.database.seedDemonstrationStore = [](db::AppDatabase& database) -> QCoro::Task<> {
        const QString configPath = db::firstRunConfigPath();
        const db::DemoStartOutcome outcome = co_await db::seedDemoStoreOnStartIfAsked(database, configPath);
        if (outcome.newPins) {
            const std::string notice = db::demoStaffPinsNotice(*outcome.newPins, configPath);
            std::fwrite(notice.data(), 1, notice.size(), stdout);
            std::fflush(stdout);
        }
    };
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
      clientSlot_("apiClient", [] { return std::shared_ptr<network::ApiClient>(); }),
      bellsChangedSlot_("bellsChanged", [] {}) {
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

    if (env_.serverSettingsError)
        throw std::invalid_argument(env_.serverSettingsError->toStdString());
    identity_ = &add<IdentityModule>();
    identity_->build(dataDirectory_, device_->preferences(), env_.secureStore);
    mark("identity");

    obs_ = &add<ObservabilityModule>();
    ObservabilityModule::Inputs oi;
    oi.dataDirectory = dataDirectory_;
    oi.preferences = &device_->preferences();
    oi.deviceId = device_->deviceId();
    oi.database = &device_->database();
    oi.secrets = &identity_->secrets();
    oi.primaryAddress = &device_->primaryAddress();
    oi.roster = &identity_->roster();
    oi.apiPort = env_.server.port;
    obs_->build(oi);
    mark("observability");

    server_ = &add<ServerModule>();
    ServerModule::Inputs si;
    si.dataDirectory = dataDirectory_;
    si.settings = env_.server;
    si.cloudTrust = env_.cloudTrust;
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
    si.bellsChanged = bellsChangedSlot_.reader();
    server_->build(si, *device_, *identity_, *obs_);
    mark("server built");

    // A primary serves from here on; a request that needs an object built later gets that
    // object's empty behaviour meanwhile.
    if (roleStart_ == RoleStart::primary) {
        server_->serve();
        qCInfo(lcStartup).noquote() << "[startup] serving the local API on"
                                    << QString::fromStdString(env_.server.bindAddress)
                                    << server_->host().server().boundPort().value_or(0);
        mark("server");
    }

    device_->buildDomainBus();
    signIn_ = &add<SignInModule>();
    signIn_->build(clientSlot_.reader(), device_->domainBus(), *obs_, env_.timers);

    network_ = &add<NetworkModule>();
    NetworkModule::Inputs ni;
    ni.role = roleStart_;
    ni.apiPort = env_.server.port;
    ni.startBuffer = [this](const std::string& primary) {
        if (sync_ && sync_->buffer())
            sync_->buffer()->start(primary);
    };
    network_->build(ni, *device_, *identity_, *obs_, *server_, *signIn_);
    NetworkModule* network = network_;
    clientSlot_.fill([network] { return network->client(); });

    sync_ = &add<SyncModule>();
    sync_->build(env_.server.port, *device_, *identity_, *obs_, *network_);
    printing_ = &add<PrintingModule>();
    printing_->build(*device_, *network_, *obs_);

    ServerModule::ExitInputs exit;
    exit.bridge = env_.bridge;
    exit.timers = env_.timers;
    exit.endProcess = env_.endProcess;
    exit.stopBackground = [this]() -> QCoro::Task<> { co_await stopPrimaryBackground(); };
    server_->buildExit(std::move(exit), *obs_);

    shell_ = &add<ShellModule>();
    shell_->buildDialogs(*device_, *network_, *obs_, env_.timers,
                         ShellModule::EngineKit{env_.toast, env_.localizations});
    customers_ = &add<CustomersModule>();
    customers_->build(*network_, *obs_, *shell_);
    SessionModule& sessions = add<SessionModule>();
    sessions.buildStore(*device_, *network_, env_.timers);
    cart_ = &add<CartModule>();
    cart_->build(*network_, *obs_, *shell_, env_.toast);
    cart_->attachStaffSession(&signIn_->session());
    cart_->attachCustomerDialogs(customers_->dialogs());
    staff_ = &add<StaffModule>();
    StaffModule::Inputs staffIn;
    staffIn.cashSession = [port = sessions.port()] { return port; };
    SessionModule* sessionModule = &sessions;
    staffIn.sessionPanel = [sessionModule] { return sessionModule->panel(); };
    staffIn.gate = env_.staffSession;
    staffIn.prompt = env_.privilegePrompt;
    staffIn.cloudTrust = env_.cloudTrust;
    staffIn.afterSignIn = [this]() -> QCoro::Task<> { co_await afterSignIn(); };
    staff_->build(std::move(staffIn), *device_, *network_, *obs_, *signIn_, *sync_, *shell_);
    cart_->attachPrivilegePrompt(&staff_->prompt());
    cart_->attachStaffSchedule(staff_->scheduleCache());
    shell_->buildNavigation(*device_, *network_, *obs_, *signIn_, *staff_, env_.timers);
    sessions.buildScreens(*shell_, *staff_, *signIn_, *printing_, *obs_, dataDirectory_);
    TerminalModule& terminal = add<TerminalModule>();
    terminal.build(*device_, *identity_, *network_, *obs_, *signIn_, *shell_, *staff_, env_.toast);
    // A card operation left unresolved is looked up and told after every sign-in.
    terminalRecoveryPrompt_ = [&terminal]() -> QCoro::Task<> { return terminal.promptRecovery(); };
    checkout_ = &add<CheckoutModule>();
    checkout_->build(*network_, *obs_, *printing_, *signIn_, *sync_, terminal, staff_->prompt(), env_.toast, *cart_,
                     device_->domainBusOrNull(), staff_->scheduleCache());
    mark("container");

    // The relay client exists now: a secondary's events reach its primary through it.
    obs_->buildRelay(network_->providers(), device_->roles());

    // The container, module by module in build order: the order the screens expect its overrides.
    for (const auto& module : modules_)
        module->publish(context_);
    context_.override(providers::appEnv, std::string("uat"));
    context_.override(providers::isProdBuild, false);
    context_.override(providers::appVersionLabel, "v" + QCoreApplication::applicationVersion().toStdString());
    // The features' own modules, each built, published and its screens registered before the next.
    addFeature<ticket::TicketModule>();
    router::registerScreenNeeds(screenNeeds_);
    shell_->buildScreenFactory(context_, screenNeeds_);

    sync_->startRole(roleStart_, *device_);
    // Whatever an earlier run left unreported goes to the primary now, without holding up start-up.
    sync_->reportUnbookedCharges();
    server_->buildReviver(device_->domainBus(), *obs_);
    mark("wired");
    co_return true;
}

QCoro::Task<> CompositionRoot::afterSignIn() {
    const std::shared_ptr<bool> alive = alive_;
    // Copies: a prompt given while this one runs does not change the sequence under way.
    const std::function<QCoro::Task<>()> recovery =
        pendingSaleRecoveryPrompt_ ? pendingSaleRecoveryPrompt_ : terminalRecoveryPrompt_;
    const std::function<QCoro::Task<>()> tour = welcomeTourPrompt_;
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
    // The cloud tick, the push service, the heartbeat and the cloud roster service stop here once
    // they exist; none of them does yet.
    co_return;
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
    return shell_ ? shell_->router() : nullptr;
}

router::ScreenFactory* CompositionRoot::screenFactory() const {
    return shell_ ? shell_->screenFactory() : nullptr;
}

router::DialogHost* CompositionRoot::dialogs() const {
    return shell_ ? shell_->dialogs() : nullptr;
}

KitDialogs* CompositionRoot::kitDialogs() const {
    return shell_ ? shell_->kitDialogs() : nullptr;
}

router::StaffSessionGate* CompositionRoot::staffSession() const {
    return staff_ ? &staff_->gate() : nullptr;
}

router::OnboardingState* CompositionRoot::onboarding() const {
    return device_ ? device_->onboardingOrNull() : nullptr;
}

scaffold::MainScaffoldModel* CompositionRoot::scaffold() const {
    return shell_ ? shell_->scaffold() : nullptr;
}

platform::ExitProgramService* CompositionRoot::exitService() const {
    return server_ ? server_->exitService() : nullptr;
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

staff::StaffSessionModel* CompositionRoot::staffSessionModel() const {
    return staff_ ? &staff_->model() : nullptr;
}

checkout::CheckoutLauncher* CompositionRoot::checkoutLauncher() const {
    return checkout_ ? checkout_->launcher() : nullptr;
}

staff::ShiftBadgeViewModel* CompositionRoot::shiftBadge() const {
    return staff_ ? staff_->shiftBadge() : nullptr;
}

} // namespace glimmerpad::boot
