#include "features/reporting/presentation/reporting_module.h"

#include "core/network/providers/api_client_provider.h"
#include "features/reporting/data/report_repository.h"
#include "features/reporting/data/report_store.h"
#include "shared/boot/root_objects.h"

namespace glimmerpad::reporting {

void ReportingModule::build(const boot::AppContext& c) {
    namespace providers = boot::providers;
    network::ApiClientProvider* api = &c.read(providers::networkProviders)->apiClientProvider();
    // A role or primary change builds a new API client; each read takes the one there is then.
    auto repository = [api] { return std::make_shared<ReportRepository>(api->client()); };
    store_ = objects_.keep(std::make_unique<ReportStore>(repository, c.read(providers::domainBus)));
}

void ReportingModule::publish(boot::AppContext& c) {
    c.override(boot::providers::reportStore, store_);
}

} // namespace glimmerpad::reporting
