/*
 * Wires the onboarding wizard and the account sign-in into the program. Building reads the
 * container's providers, bundles them into the services of the two controllers and the cloud
 * registrar, and creates the objects; publishing then hands these out under their own providers,
 * so it has to come second. For a screen, one function gathers what it needs from the container
 * and another turns that into a view model with callbacks. The two controllers share most of their
 * services, and a single shared flag links the sign-in, which sets it, to the published reader
 * that keeps the finish screen open.
 */
#include "features/onboarding/presentation/onboarding_module.h"

#include "core/observability/error_summary.h"
#include "core/observability/obs_logger.h"
#include "core/device/device_role.h"
#include "core/utils/timezone_util.h"
#include "features/onboarding/data/demonstration_link.h"
#include "features/onboarding/data/onboarding_controller.h"
#include "features/onboarding/data/sign_in_controller.h"
#include "core/cloud/cloud_sync_client.h"
#include "shared/boot/cloud_account.h"
#include "shared/boot/cloud_restore_ports.h"
#include "features/onboarding/presentation/onboarding_screen_view_model.h"
#include "features/settings/data/settings_providers.h"
#include "features/settings/data/store_info.h"
#include "features/settings/presentation/first_backup_dialog_model.h"
#include "features/settings/presentation/settings_module.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/staff_module.h"
#include "features/tour/presentation/tour_module.h"
#include "shared/boot/first_backup_passes.h"
#include "shared/boot/ports.h"
#include "shared/boot/shell_navigation.h"
#include "shared/boot/poll_imports_now.h"
#include "shared/boot/register_push_now.h"
#include "shared/boot/root_objects.h"
#include "shared/ui/screen_services.h"

namespace glimmerpad::onboarding {

namespace {

// A null logger gives a reporter that drops its drafts, so callers can use it without a check.
std::function<void(obs::ObsEventDraft)> reporterOf(std::shared_ptr<obs::ObsLogger> logger) {
    return [logger](obs::ObsEventDraft draft) {
        if (logger)
            (void)logger->reportError(std::move(draft));
    };
}

// The device's zone, with a failed lookup filed as a warning.
std::function<std::string()> timezoneOf(std::function<void(obs::ObsEventDraft)> report) {
    return [report] {
        return utils::resolveIanaTimezone([report](const QString& message, const QString& kind) {
                   obs::ObsEventDraft draft;
                   draft.type = "error";
                   draft.severity = obs::ObsSeverity::warning;
                   draft.message = message.toStdString();
                   draft.context = {{"kind", kind.toStdString()}};
                   report(std::move(draft));
               })
            .toStdString();
    };
}

// The wizard reads its controller and kept draft, the screens' services, the online check of the
// moment, the store's language and the prompts that follow a finish.
struct OnboardingScreenNeeds {
    OnboardingController* controller = nullptr;
    std::shared_ptr<OnboardingDraftStore> drafts;
    std::shared_ptr<const ScreenServices> services;
    std::function<QCoro::Task<bool>()> online;
    settings::LocaleNotifier* locale = nullptr;
    boot::OptionalPort<QCoro::Task<>()> welcomeTour{"a program without the tour feature offers no tour"};
    boot::OptionalPort<QCoro::Task<>()> registerPush{"a program without the push service registers no device"};
    std::function<std::shared_ptr<settings::SettingsRepository>()> settings;
    boot::FirstBackupPasses passes;
    // The account sign-in; a program without it keeps the welcome page's sign-in closed.
    SignInController* signIn = nullptr;
    device::DeviceRoleNotifier* roles = nullptr;
};

// What is read with readOr may be absent: the two prompts then keep their default with its stated
// reason, signIn and roles become null, and passes stays empty. makeOnboardingScreen relies on
// these defaults.
OnboardingScreenNeeds onboardingScreenNeeds(const boot::ScreenScope& s) {
    namespace p = boot::providers;
    OnboardingScreenNeeds n;
    n.controller = s.context.read(p::onboardingController);
    n.drafts = s.context.read(p::onboardingDraftStore);
    n.services = s.context.read(p::screenServices);
    // Read when the check runs: the container's of the moment (a test replaces it).
    const boot::AppContext* context = &s.context;
    // Only the container's address is captured, so the container must outlive this check; the
    // lookup happens at each call.
    n.online = [context] { return context->read(boot::providers::onlineCheck)(); };
    n.locale = s.context.read(p::localeNotifier);
    if (auto tour = s.context.readOr(p::welcomeTourPrompt, std::function<QCoro::Task<>()>()))
        n.welcomeTour = std::move(tour);
    if (auto push = s.context.readOr(p::registerPushNow, std::function<QCoro::Task<>()>()))
        n.registerPush = std::move(push);
    n.settings = s.context.read(p::settingsRepository);
    // A program without the cloud sync offers no first backup.
    n.passes = s.context.readOr(p::firstBackupPasses, boot::FirstBackupPasses{});
    n.signIn = s.context.readOr(p::signInController, static_cast<SignInController*>(nullptr));
    n.roles = s.context.readOr(p::deviceRole, static_cast<device::DeviceRoleNotifier*>(nullptr));
    return n;
}

// The pointer and the tag are parameters of a coroutine and so live in its frame; the lambda that
// calls it may be gone before setLocale finishes. The notifier itself must outlive the wait.
QCoro::Task<> setStoreLanguage(settings::LocaleNotifier* locale, std::string tag) {
    co_await locale->setLocale(settings::parseLocaleTag(tag));
}

QVariantMap makeOnboardingScreen(OnboardingScreenNeeds n, const boot::ScreenScope& s) {
    OnboardingScreenViewModel::Deps d;
    d.controller = n.controller;
    d.drafts = n.drafts;
    d.online = n.online;
    d.welcomeTour = n.welcomeTour.function();
    d.registerPush = n.registerPush.function();
    settings::FirstBackupOffer offer;
    offer.passes = n.passes;
    offer.timers = n.services->timers;
    offer.dialogs = n.services->dialogs;
    offer.toast = n.services->toast;
    const auto repository = n.settings;
    // An offer needs all three functions; with backlog and status but no runForcedPass, for
    // instance, firstBackup stays unset.
    if (offer.passes.backlog && offer.passes.runForcedPass && offer.passes.status)
        d.firstBackup = [offer, repository](std::function<bool()> stillShown) {
        // Each offer works on its own copy, so it gets the repository of that moment, and the
        // stillShown of one call does not reach the next.
        settings::FirstBackupOffer o = offer;
        o.settings = repository();
        o.stillShown = std::move(stillShown);
        return settings::offerFirstBackup(std::move(o));
    };
    settings::LocaleNotifier* locale = n.locale;
    d.setLanguage = [locale](std::string tag) { return setStoreLanguage(locale, std::move(tag)); };
    boot::ShellNavigation* navigation = s.navigation;
    d.go = [navigation](const QString& location) {
        if (navigation)
            navigation->go(location);
    };
    d.timers = n.services->timers;
    d.localizations = n.services->localizations;
    const auto services = n.services;
    d.report = [services](std::exception_ptr error) {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::error;
        // Only the type of the error goes into the message, not its text.
        draft.message = "onboarding: finish failed (" + obs::errorTypeName(error) + ")";
        draft.context = {{"reason", "finish_failed"}};
        services->file(std::move(draft));
    };
    d.signIn = n.signIn;
    // The callback may outlive the bus, so it holds a guarded pointer and does nothing once the
    // bus is destroyed.
    QPointer<data::DomainBus> bus = n.services->bus;
    d.invalidateAllDomains = [bus] {
        if (bus)
            bus->invalidateAllDomains();
    };
    device::DeviceRoleNotifier* roles = n.roles;
    // Until it is connected to its primary, an enrolled device waits as a secondary without one.
    d.enrolledAsSecondary = [roles] {
        if (roles)
            roles->switchToSecondary("");
    };
    // Nothing here deletes the view model: s.owner is passed to it, and the returned map carries
    // only the pointer.
    auto* vm = new OnboardingScreenViewModel(std::move(d), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

} // namespace

// The demonstration store's registration, then the readers of the cloud user status told that it
// was written (the dashboard's notice read it before the link had answered).
QCoro::Task<std::optional<std::string>> registerDemonstrationAndTell(QCoro::Task<std::optional<std::string>> registration,
                                                                     const boot::AppContext* context) {
    // No value means success, and only then are the status readers told. A failure code skips them
    // and is returned unchanged, and an exception leaves before either. The account is looked up
    // after the await, so the container must still be alive then.
    const std::optional<std::string> failure = co_await std::move(registration);
    if (!failure) {
        const boot::CloudAccount account = context->readOr(boot::providers::cloudAccount, boot::CloudAccount{});
        if (account.userStatusWritten)
            account.userStatusWritten();
    }
    co_return failure;
}

void OnboardingModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    screens.add(QStringLiteral("onboardingScreen"), onboardingScreenNeeds, makeOnboardingScreen);
}

// Fills the members that publish hands out. Several callbacks keep the address of c and look up
// their provider when they run, so the container has to outlive both controllers and the
// demonstration function.
void OnboardingModule::build(const boot::AppContext& c) {
    namespace p = boot::providers;
    const std::shared_ptr<obs::ObsLogger> logger = c.readOr(p::obsLogger, std::shared_ptr<obs::ObsLogger>());
    const auto report = reporterOf(logger);
    const auto timezone = timezoneOf(report);
    const std::shared_ptr<const ScreenServices> services = c.read(p::screenServices);
    const auto storeInfo = c.read(p::storeInfoRepository);

    // A template that lacks its store info: the new store's registrar and the demonstration store
    // each take a copy and fill storeInfo in at the moment of use.
    CloudStoreRegistrar::Inputs registration;
    registration.accounts = c.read(p::accountsClient);
    registration.secrets = c.read(p::secureStore);
    registration.writeLocalTimezone = c.read(p::localStoreTimezone);
    registration.endpoint = c.read(p::cloudEndpoint);
    // Read when the finish runs: the container's check of the moment (a test replaces it).
    const boot::AppContext* context = &c;
    registration.online = [context] { return context->read(boot::providers::onlineCheck)(); };
    registration.deviceId = c.read(p::deviceIdSync);
    registration.publicKey = c.read(p::devicePublicKey);
    registration.deviceModel = c.read(p::deviceModelSync);
    registration.timezone = timezone;
    registration.report = report;

    OnboardingController::Services s;
    s.client = [services] { return services->requireClient(); };
    s.storeInfo = storeInfo;
    s.settings = c.read(p::settingsRepository);
    settings::StoreInfoProvider* profile = c.read(p::storeInfo);
    s.storeInfoChanged = [profile] { profile->invalidate(); };
    // The owner's staff write names its domain on the primary's reply, which tells the staff lists.
    s.seedFirstRunDefaults = c.read(p::firstRunSeeds);
    staff::StaffSessionService* session = c.read(p::staffSessionService);
    s.signIn = [session](QString pin) { return session->login(std::move(pin)); };
    s.markOnboarded = c.read(p::markOnboarded);
    const auto residue = c.read(p::restoreResidueCleaner);
    s.clearRestoreResidue = [residue, logger] { return residue(logger); };
    // Each call builds a fresh registrar from a copy, so moving that copy away leaves the captured
    // template whole for the next attempt.
    s.registrar = [registration, storeInfo] {
        CloudStoreRegistrar::Inputs in = registration;
        in.storeInfo = storeInfo();
        return std::make_unique<CloudStoreRegistrar>(std::move(in));
    };
    s.publishPrimaryClaim = c.read(p::publishPrimaryClaim);
    // The demonstration store keeps the time zone it was seeded with, and reaches the stand-in cloud
    // on this machine over loopback whatever the device's network.
    const auto claim = s.publishPrimaryClaim;
    demonstration_ = [registration, storeInfo, claim, context] {
        CloudStoreRegistrar::Inputs in = registration;
        in.storeInfo = storeInfo();
        in.writeLocalTimezone = [](std::string) -> QCoro::Task<> { co_return; };
        in.online = []() -> QCoro::Task<bool> { co_return true; };
        // Taken before the inputs are moved: both are arguments of one call, and C++ leaves open
        // which is evaluated first, so reading in.storeInfo there could find it emptied.
        const std::shared_ptr<settings::StoreInfoRepository> repository = in.storeInfo;
        return registerDemonstrationAndTell(
            registerDemonstrationStore(repository, std::make_unique<CloudStoreRegistrar>(std::move(in)), claim), context);
    };
    // One data-import poll once the new store is made (the container's, read when it is called).
    s.pollImportsNow = [context] { boot::pollImportsNow(*context); };
    s.timezone = timezone;
    s.report = report;
    // Takes many of its services from registration and from s, so that the sign-in and the wizard
    // work on the same repositories, keys and staff session. It has to be filled while s is still
    // whole, before the move at the end.
    SignInController::Services in;
    in.endpoint = registration.endpoint;
    in.accounts = registration.accounts;
    in.secrets = registration.secrets;
    in.roster = c.read(p::rosterStore);
    in.deviceId = registration.deviceId;
    in.deviceModel = registration.deviceModel;
    in.publicKey = registration.publicKey;
    in.client = s.client;
    in.storeInfo = s.storeInfo;
    in.settings = s.settings;
    in.storeInfoChanged = s.storeInfoChanged;
    in.writeLocalTimezone = registration.writeLocalTimezone;
    in.timezone = timezone;
    in.seedFirstRunDefaults = s.seedFirstRunDefaults;
    // The same login as the wizard's signIn, with the PIN converted from the standard string this
    // port takes.
    in.signInStaff = [session](std::string pin) { return session->login(QString::fromStdString(pin)); };
    in.markOnboarded = s.markOnboarded;
    // The flag is shared, not copied: the sign-in writes it here, and publish hands out a reader
    // of the same bool. The shared pointer keeps it alive for both.
    in.holdRestoreFinish = [hold = finishHold_](bool on) { *hold = on; };
    in.clearRestoreResidue = s.clearRestoreResidue;
    in.publishPrimaryClaim = s.publishPrimaryClaim;
    in.pollImportsNow = s.pollImportsNow;
    in.logger = logger;
    // A program without the cloud sync restores nothing: its restore ports stay empty.
    const boot::CloudRestorePorts restore = c.readOr(p::cloudRestorePorts, boot::CloudRestorePorts{});
    in.markPartialCopy = restore.markPartialCopy;
    in.boundStoreId = restore.boundStoreId;
    in.applyRestore = restore.applyRestore;
    in.suspendCloudSync = restore.suspendCloudSync;
    in.setRestoreInProgress = restore.setRestoreInProgress;
    const network::CloudTlsTrust trust = c.readOr(p::cloudTrust, network::CloudTlsTrust{});
    // Used by runRestore in place of its plain fallback, so pages are fetched with the program's
    // cloud trust, or a default one when none is provided. One client is made per call and shared
    // by the page requests of that restore.
    in.restorePages = [trust](std::string endpoint, std::string storeId, std::string token) {
        auto client = std::make_shared<network::CloudSyncClient>(trust);
        return cloudsync::RestorePageFetch([client, endpoint, storeId, token](std::optional<std::string> cursor) {
            return client->getRestoreRows(std::move(cursor), endpoint, storeId, token);
        });
    };
    in.report = report;
    // Both bundles are given away here, so nothing may read s or in after these lines. The root
    // objects keep the controllers, and the members only point to them.
    controller_ = objects_.keep(std::make_unique<OnboardingController>(std::move(s)));
    signIn_ = objects_.keep(std::make_unique<SignInController>(std::move(in)));
    drafts_ = objects_.keep(std::make_shared<OnboardingDraftStore>(*c.read(p::sharedPreferences)));
}

// Must follow build: before it the controllers and the drafts are null and the demonstration
// function is empty.
void OnboardingModule::publish(boot::AppContext& c) {
    c.override(boot::providers::onboardingController, controller_);
    c.override(boot::providers::onboardingDraftStore, drafts_);
    c.override(boot::providers::signInController, signIn_);
    // Reads the flag when called, so a hold raised after publishing is seen too.
    c.override(boot::providers::restoreFinishHold, std::function<bool()>([hold = finishHold_] { return *hold; }));
    c.override(boot::providers::registerDemonstrationStore, demonstration_);
}

} // namespace glimmerpad::onboarding
