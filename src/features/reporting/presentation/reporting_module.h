#pragma once

// The reporting feature's module: the report figures every report screen shares, read through the
// device's API client as it is at each read and read again when a write names `reporting`; and the
// reports screen at "/reports".

#include "shared/boot/app_context.h"
#include "shared/boot/root_module.h"
#include "features/reporting/presentation/reports_web_view_host.h"

#include <functional>
#include <memory>

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::reporting {

class CloudReportsPort;
class CloudReportsRepository;
class ReportStore;

class ReportingModule final : public boot::FeatureModule {
public:
    explicit ReportingModule(boot::RootObjects& objects) : objects_(objects) {}

    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext& context) override;
    void registerScreens(boot::ScreenNeedsRegistry& screens) override;

private:
    boot::RootObjects& objects_;
    ReportStore* store_ = nullptr;
    std::shared_ptr<CloudReportsPort> cloud_;
    // On the API client there is at each call.
    std::function<std::shared_ptr<CloudReportsRepository>()> cloudRepository_;
};

} // namespace glimmerpad::reporting

// What the reporting feature publishes.
namespace glimmerpad::boot::providers {
inline constexpr Provider<reporting::ReportStore*> reportStore{"reportStoreProvider"};
// What the reports entry asks of the store cloud's dashboard: its gates are the build's web reports
// option, its origin GLIMMERPAD_CLOUD_DASHBOARD.
inline constexpr Provider<std::shared_ptr<reporting::CloudReportsPort>> cloudReportsPort{"cloudReportsPortProvider"};
// The client of the primary's cloud report routes, on the API client there is at each call.
inline constexpr Provider<std::function<std::shared_ptr<reporting::CloudReportsRepository>()>> cloudReportsRepository{
    "cloudReportsRepositoryProvider"};
// The dashboard's web view hosts the program links (none: cloud reports are not offered here).
inline constexpr Provider<reporting::EmbeddedReportsHosts> embeddedReportsHosts{"embeddedReportsHostsProvider"};
} // namespace glimmerpad::boot::providers
