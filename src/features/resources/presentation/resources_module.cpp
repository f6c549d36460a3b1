#include "features/resources/presentation/resources_module.h"

#include "features/resources/data/resource_queries.h"
#include "features/resources/data/resource_repository.h"
#include "shared/boot/root_objects.h"
#include "shared/ui/screen_services.h"

namespace glimmerpad::resources {

void ResourcesModule::build(const boot::AppContext& c) {
    const std::shared_ptr<const ScreenServices> services = c.read(boot::providers::screenServices);
    repository_ = objects_.keep(std::make_shared<ResourceRepository>([services] { return services->requireClient(); }));
    queries_ = objects_.keep(std::make_unique<ResourceQueries>(repository_, c.read(boot::providers::domainBus)));
}

void ResourcesModule::publish(boot::AppContext& c) {
    c.override(boot::providers::resourceRepository, repository_);
    c.override(boot::providers::resourceQueries, queries_);
}

} // namespace glimmerpad::resources
