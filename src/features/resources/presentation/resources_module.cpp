/*
 * Connects the resources feature to the app: build() makes the repository and the shared reads,
 * publish() puts them into the container, and registerScreens() adds the resources page. build()
 * has to come before publish(), which hands out the pointers stored there. The page takes its
 * repository from the container, not from the module.
 */
#include "features/resources/presentation/resources_module.h"

#include "features/resources/data/resource_queries.h"
#include "features/resources/data/resource_repository.h"
#include "features/resources/presentation/resources_screen_view_model.h"
#include "shared/boot/screen_needs.h"
#include "shared/boot/root_objects.h"
#include "shared/ui/screen_services.h"

namespace glimmerpad::resources {

namespace {

struct ResourcesScreenNeeds {
    static constexpr bool checkedPorts = true;
    std::shared_ptr<const ScreenServices> services;
    std::shared_ptr<ResourceRepository> repository;
};

ResourcesScreenNeeds resourcesScreenNeeds(const boot::ScreenScope& s) {
    return {s.context.read(boot::providers::screenServices), s.context.read(boot::providers::resourceRepository)};
}

QVariantMap makeResourcesScreen(ResourcesScreenNeeds n, const boot::ScreenScope& s) {
    // The view model gets the scope's owner as its Qt parent, which deletes it.
    return {{QStringLiteral("vm"), QVariant::fromValue(new ResourcesScreenViewModel(n.services, n.repository, s.owner))},
            {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

} // namespace

void ResourcesModule::build(const boot::AppContext& c) {
    const std::shared_ptr<const ScreenServices> services = c.read(boot::providers::screenServices);
    // The lambda shares ownership of the services, so they outlast the repository's last request
    // for a client. The repository comes first because the queries are built on it.
    repository_ = objects_.keep(std::make_shared<ResourceRepository>([services] { return services->requireClient(); }));
    queries_ = objects_.keep(std::make_unique<ResourceQueries>(repository_, c.read(boot::providers::domainBus)));
}

void ResourcesModule::publish(boot::AppContext& c) {
    c.override(boot::providers::resourceRepository, repository_);
    c.override(boot::providers::resourceQueries, queries_);
}

void ResourcesModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    screens.add(QStringLiteral("resources"), resourcesScreenNeeds, makeResourcesScreen);
}

} // namespace glimmerpad::resources
