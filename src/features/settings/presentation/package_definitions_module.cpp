/*
 * Makes the service package and gift certificate screens from one shared bundle of dependencies.
 * build() fills the bundle from the app context and stores it in needs_; registerScreens() adds
 * two factories that pass it to makePackageScreen(), differing in the certificate flag alone.
 * build() has to run before a screen is made, because the factories dereference the bundle.
 */
#include "features/settings/presentation/package_definitions_module.h"

#include "core/observability/capture/obs_user_action.h"
#include "core/observability/obs_logger.h"
#include "features/settings/data/settings_providers.h"
#include "features/settings/presentation/catalogue_module.h"
#include "features/settings/presentation/service_packages_view_model.h"
#include "features/settings/presentation/settings_module.h"
#include "features/settings/presentation/staff_admin_services.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/staff_module.h"
#include "shared/boot/screen_needs.h"
#include "shared/ui/screen_services.h"

#include <QPointer>

namespace glimmerpad::settings {

// Filled once in build() and then shared as const, so the screens read the same instance and its
// shared_ptr keeps it alive for as long as a factory holds it.
struct PackageDefinitionScreenNeeds {
    StaffAdminServices staff;
    CatalogueQueries* queries = nullptr;
    SettingsProviders* settings = nullptr;
    std::shared_ptr<obs::ObsLogger> logger;
};

namespace {

// What a package screen is made from, shared by every screen the module makes.
struct PackageScreenNeeds {
    std::shared_ptr<const PackageDefinitionScreenNeeds> shared;
};

QVariantMap makePackageScreen(const PackageDefinitionScreenNeeds& n, bool certificates, const boot::ScreenScope& s) {
    ServicePackagesViewModel::Deps deps;
    deps.services = n.staff.screen;
    deps.certificateMode = certificates;
    // Copied so the callback does not depend on the reference n once this function has returned.
    const StaffAdminServices staff = n.staff;
    deps.withPrivilege = [staff](ServicePackagesViewModel::Action action) {
        // Adapts the view model's action, which takes no argument, to the form that receives a
        // grant; the grant itself is not used.
        StaffAdminServices::Action granted = [action](staff::PrivilegeGrant) { return action(); };
        return staff.withPrivilege(Permission::managePackages, std::move(granted));
    };
    const ScreenServices services = n.staff.screen;
    CatalogueQueries* queries = n.queries;
    SettingsProviders* settings = n.settings;
    deps.openForm = [services, queries, settings](std::optional<ServicePackageDto> initial, bool certificate,
                                                  ServicePackageFormViewModel::Save save, QObject* owner) {
        // The menu languages are read when the form opens, not when the screen is made, so a
        // change in between is picked up. Without settings or a stored value they fall back to
        // "en" and no second language.
        const std::string primary = settings ? settings->menuPrimaryLocale.valueOr(std::string("en")) : std::string("en");
        const std::optional<std::string> alt =
            settings ? settings->menuAltLocale.valueOr(std::nullopt) : std::optional<std::string>();
        return showServicePackageFormPage(services, queries, primary, alt, std::move(initial), certificate,
                                          std::move(save), QPointer<QObject>(owner));
    };
    // Without a logger logStep stays unset.
    if (n.logger)
        deps.logStep = [actions = obs::ObsUserAction(n.logger)](std::string action, QString text) {
            actions.operation(action, "settings", text.toStdString());
        };
    auto* vm = new ServicePackagesViewModel(std::move(deps), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

} // namespace

void PackageDefinitionsModule::build(const boot::AppContext& c) {
    namespace providers = boot::providers;
    auto n = std::make_shared<PackageDefinitionScreenNeeds>();
    n->staff.screen = *c.read(providers::screenServices);
    QPointer<staff::StaffSessionService> who = c.read(providers::staffSessionService);
    // The QPointer makes this answer false once the session service is gone, as it does when
    // nobody is signed in.
    n->staff.holds = [who](Permission permission) { return who && who->signedIn() && who->can(permission); };
    n->staff.elevate = c.readOr(providers::privilegeElevation, staff::PrivilegeElevation());
    // Values fetched with readOr may be missing from the context and then become null or empty;
    // makePackageScreen() handles a null settings or logger.
    n->queries = c.readOr(providers::catalogueQueries, static_cast<CatalogueQueries*>(nullptr));
    n->settings = c.readOr(providers::settingsProviders, static_cast<SettingsProviders*>(nullptr));
    n->logger = c.readOr(providers::obsLogger, std::shared_ptr<obs::ObsLogger>());
    needs_ = n;
}

void PackageDefinitionsModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    // needs_ is read when a screen is made, not at registration, so the module must outlive the
    // registry's use of this lambda.
    const auto needs = [this](const boot::ScreenScope&) { return PackageScreenNeeds{needs_}; };
    screens.add(QStringLiteral("servicePackages"), needs,
                [](PackageScreenNeeds n, const boot::ScreenScope& s) {
                    return makePackageScreen(*n.shared, false, s);
                });
    screens.add(QStringLiteral("giftCertificates"), needs,
                [](PackageScreenNeeds n, const boot::ScreenScope& s) {
                    return makePackageScreen(*n.shared, true, s);
                });
}

} // namespace glimmerpad::settings
