/*
 * Builds the shared catalogue reads, publishes them to the rest of the app and registers the two
 * screens that show them. Each screen has a pair of functions: the first reads what the screen
 * needs from the context, the second turns that into a view-model and the properties for its page.
 * Settings reach the view-models mostly as callbacks, so a value is looked up when it is used and
 * not when the screen is made. The build step has to run before the publish step, which hands out
 * the pointer that build sets.
 */
#include "features/settings/presentation/catalogue_module.h"

#include "core/network/providers/api_client_provider.h"
#include "features/booking/presentation/booking_module.h"
#include "features/settings/data/catalogue_queries.h"
#include "features/settings/data/settings_providers.h"
#include "features/settings/presentation/category_items_view_model.h"
#include "features/settings/presentation/menu_screen_view_model.h"
#include "features/settings/presentation/product_form_view_model.h"
#include "features/settings/presentation/service_form_view_model.h"
#include "features/resources/presentation/resources_module.h"
#include "features/settings/presentation/settings_module.h"
#include "shared/boot/root_objects.h"
#include "shared/boot/screen_needs.h"
#include "shared/ui/screen_services.h"

namespace glimmerpad::settings {

namespace {

// The services are shared and must be set, since the screen makers dereference them unchecked; the
// other two are plain pointers that this struct does not own.
struct MenuScreenNeeds {
    std::shared_ptr<const ScreenServices> services;
    CatalogueQueries* queries = nullptr;
    SettingsProviders* settings = nullptr;
};

MenuScreenNeeds menuScreenNeeds(const boot::ScreenScope& s) {
    namespace providers = boot::providers;
    return {s.context.read(providers::screenServices), s.context.read(providers::catalogueQueries),
            s.context.read(providers::settingsProviders)};
}

QVariantMap makeMenuScreen(MenuScreenNeeds n, const boot::ScreenScope& s) {
    MenuScreenViewModel::Deps deps;
    deps.services = *n.services;
    deps.queries = n.queries;
    SettingsProviders* settings = n.settings;
    // The callback captures the settings pointer by value and asks again on each call, so a
    // changed menu language is seen without remaking the screen. Until the setting has a value,
    // the language is "en".
    deps.primaryLocale = [settings] { return settings->menuPrimaryLocale.valueOr(std::string("en")); };
    // No value yet and no second language chosen both come out as nullopt.
    deps.altLocale = [settings] { return settings->menuAltLocale.valueOr(std::nullopt); };
    auto* vm = new MenuScreenViewModel(std::move(deps), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

struct CategoryItemsNeeds {
    MenuScreenNeeds menu;
    resources::ResourceQueries* resources = nullptr;
};

CategoryItemsNeeds categoryItemsNeeds(const boot::ScreenScope& s) {
    // The resource reads are optional: without a provider for them the pointer is null and is
    // passed on as null to the service form.
    return {menuScreenNeeds(s), s.context.readOr(boot::providers::resourceQueries, static_cast<resources::ResourceQueries*>(nullptr))};
}

QVariantMap makeCategoryItemsScreen(CategoryItemsNeeds needs, const boot::ScreenScope& s) {
    const MenuScreenNeeds& n = needs.menu;
    CategoryItemsViewModel::Deps deps;
    deps.services = *n.services;
    deps.queries = n.queries;
    // A missing or non-numeric argument becomes category 0.
    deps.categoryId = s.arguments.value(QStringLiteral("categoryId")).toLongLong();
    SettingsProviders* settings = n.settings;
    deps.primaryLocale = [settings] { return settings->menuPrimaryLocale.valueOr(std::string("en")); };
    deps.altLocale = [settings] { return settings->menuAltLocale.valueOr(std::nullopt); };
    deps.commissionMode = [settings] { return settings->commissionMode.valueOr(std::string()); };
    // The two form openers run long after this function has returned, so they capture their own
    // copy of the services and bare pointers, never a reference to the needs, which end with this
    // call.
    const ScreenServices services = *n.services;
    CatalogueQueries* queries = n.queries;
    deps.openProductForm = [services, queries, settings](CategoryItemsViewModel::ProductFormRequest request,
                                                         QObject* owner) {
        // Here both languages are read once, at the moment the form opens, and handed over as
        // plain values. The owner goes in a QPointer, which turns null if that object is destroyed
        // first.
        return showProductFormPage(services, queries, settings->menuPrimaryLocale.valueOr(std::string("en")),
                                   settings->menuAltLocale.valueOr(std::nullopt), std::move(request.product),
                                   request.categoryId, QPointer<QObject>(owner));
    };
    resources::ResourceQueries* resourceQueries = needs.resources;
    // Fresh dependencies are put together for each opening. The languages are fixed for the life
    // of that form, while the commission mode, the appointments switch and the deposit settings
    // stay callbacks and can change under an open form.
    deps.openServiceForm = [services, queries, settings, resourceQueries](std::optional<models::ServiceDto> service,
                                                                          std::int64_t categoryId, QObject* owner) {
        ServiceFormViewModel::Deps form;
        form.services = services;
        form.queries = queries;
        form.resources = resourceQueries;
        form.primaryLocale = settings->menuPrimaryLocale.valueOr(std::string("en"));
        form.altLocale = settings->menuAltLocale.valueOr(std::nullopt);
        form.commissionMode = [settings] { return settings->commissionMode.valueOr(std::string()); };
        form.appointmentsEnabled = [settings] { return settings->appointmentsEnabled(); };
        form.depositsOn = [settings] {
            // While the deposit settings have no value, a default-constructed set answers for both
            // this and the scope below, so the two stay consistent with each other.
            return settings->bookingDepositSettings.valueOr(booking::BookingDepositSettings()).bookingDepositEnabled;
        };
        form.servicesScope = [settings] {
            return settings->bookingDepositSettings.valueOr(booking::BookingDepositSettings()).bookingDepositServicesScope;
        };
        return showServiceFormPage(std::move(form), std::move(service), categoryId, QPointer<QObject>(owner));
    };
    auto* vm = new CategoryItemsViewModel(std::move(deps), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

// These three reads are free coroutines and not coroutine lambdas: a parameter is copied into the
// coroutine's frame and lives as long as the task, whereas a lambda's captures would go with the
// lambda.
QCoro::Task<std::vector<models::ServiceDto>> bookingPickableServices(CatalogueQueries* catalogue) {
    co_return co_await catalogue->pickableServicesWithin();
}

QCoro::Task<std::vector<models::ServiceDto>> bookingActiveServices(CatalogueQueries* catalogue) {
    co_return co_await catalogue->activeServices().get();
}

QCoro::Task<std::vector<booking::ServiceAvailabilityRow>> bookingServiceHours(CatalogueQueries* catalogue,
                                                                             std::int64_t serviceId) {
    co_return co_await catalogue->serviceAvailabilityRepository().fetchForService(serviceId);
}

} // namespace

void CatalogueModule::build(const boot::AppContext& c) {
    namespace providers = boot::providers;
    network::ApiClientProvider* api = &c.read(providers::networkProviders)->apiClientProvider();
    CatalogueQueries::Deps deps;
    // The client is asked for at each use and not stored, so the reads go through whichever client
    // the provider holds at that time.
    deps.client = [api] { return api->client(); };
    deps.bus = c.read(providers::domainBus);
    // The root objects take ownership; the member is only a borrowed pointer for the publish step.
    queries_ = objects_.keep(std::make_unique<CatalogueQueries>(std::move(deps)));
}

void CatalogueModule::publish(boot::AppContext& c) {
    c.override(boot::providers::catalogueQueries, queries_);
    CatalogueQueries* catalogue = queries_;
    // The booking feature receives these reads as functions, all three over the same cached
    // catalogue object.
    booking::BookingServiceReads reads;
    reads.pickableServices = [catalogue] { return bookingPickableServices(catalogue); };
    reads.activeServices = [catalogue] { return bookingActiveServices(catalogue); };
    reads.serviceHours = [catalogue](std::int64_t id) { return bookingServiceHours(catalogue, id); };
    c.override(boot::providers::bookingServiceReads, reads);
}

void CatalogueModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    // The result type of the first function is the first parameter of the second, so the two must
    // be changed together.
    screens.add(QStringLiteral("menu"), menuScreenNeeds, makeMenuScreen);
    screens.add(QStringLiteral("categoryItems"), categoryItemsNeeds, makeCategoryItemsScreen);
}

} // namespace glimmerpad::settings
