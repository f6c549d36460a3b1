#include "features/settings/presentation/catalogue_module.h"

#include "core/network/providers/api_client_provider.h"
#include "features/settings/data/catalogue_queries.h"
#include "shared/boot/root_objects.h"

namespace glimmerpad::settings {

void CatalogueModule::build(const boot::AppContext& c) {
    namespace providers = boot::providers;
    network::ApiClientProvider* api = &c.read(providers::networkProviders)->apiClientProvider();
    CatalogueQueries::Deps deps;
    deps.client = [api] { return api->client(); };
    deps.bus = c.read(providers::domainBus);
    queries_ = objects_.keep(std::make_unique<CatalogueQueries>(std::move(deps)));
}

void CatalogueModule::publish(boot::AppContext& c) { c.override(boot::providers::catalogueQueries, queries_); }

} // namespace glimmerpad::settings
