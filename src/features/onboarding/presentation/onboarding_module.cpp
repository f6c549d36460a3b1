#include "features/onboarding/presentation/onboarding_module.h"

#include "core/observability/obs_logger.h"
#include "core/utils/timezone_util.h"
#include "features/onboarding/data/demonstration_link.h"
#include "features/onboarding/data/onboarding_controller.h"
#include "features/settings/data/store_info.h"
#include "features/settings/presentation/settings_module.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/staff_module.h"
#include "shared/boot/poll_imports_now.h"
#include "shared/boot/root_objects.h"
#include "shared/ui/screen_services.h"

namespace glimmerpad::onboarding {

namespace {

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

} // namespace

void OnboardingModule::build(const boot::AppContext& c) {
    namespace p = boot::providers;
    const std::shared_ptr<obs::ObsLogger> logger = c.readOr(p::obsLogger, std::shared_ptr<obs::ObsLogger>());
    const auto report = reporterOf(logger);
    const auto timezone = timezoneOf(report);
    const std::shared_ptr<const ScreenServices> services = c.read(p::screenServices);
    const auto storeInfo = c.read(p::storeInfoRepository);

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
    s.registrar = [registration, storeInfo] {
        CloudStoreRegistrar::Inputs in = registration;
        in.storeInfo = storeInfo();
        return std::make_unique<CloudStoreRegistrar>(std::move(in));
    };
    s.publishPrimaryClaim = c.read(p::publishPrimaryClaim);
    // The demonstration store keeps the time zone it was seeded with, and reaches the stand-in cloud
    // on this machine over loopback whatever the device's network.
    const auto claim = s.publishPrimaryClaim;
    demonstration_ = [registration, storeInfo, claim] {
        CloudStoreRegistrar::Inputs in = registration;
        in.storeInfo = storeInfo();
        in.writeLocalTimezone = [](std::string) -> QCoro::Task<> { co_return; };
        in.online = []() -> QCoro::Task<bool> { co_return true; };
        const std::shared_ptr<settings::StoreInfoRepository> repository = in.storeInfo;
        return registerDemonstrationStore(repository, std::make_unique<CloudStoreRegistrar>(std::move(in)), claim);
    };
    // One data-import poll once the new store is made (the container's, read when it is called).
    s.pollImportsNow = [context] { boot::pollImportsNow(*context); };
    s.timezone = timezone;
    s.report = report;
    controller_ = objects_.keep(std::make_unique<OnboardingController>(std::move(s)));
    drafts_ = objects_.keep(std::make_shared<OnboardingDraftStore>(*c.read(p::sharedPreferences)));
}

void OnboardingModule::publish(boot::AppContext& c) {
    c.override(boot::providers::onboardingController, controller_);
    c.override(boot::providers::onboardingDraftStore, drafts_);
    c.override(boot::providers::registerDemonstrationStore, demonstration_);
}

} // namespace glimmerpad::onboarding
