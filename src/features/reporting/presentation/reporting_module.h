#pragma once

// The reporting feature's module: the report figures every report screen shares, read through the
// device's API client as it is at each read and read again when a write names `reporting`; and the
// reports screen at "/reports".

#include "shared/boot/app_context.h"
#include "shared/boot/root_module.h"

#include <memory>

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::reporting {

class CloudReportsPort;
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
};

} // namespace glimmerpad::reporting

// What the reporting feature publishes.
namespace glimmerpad::boot::providers {
inline constexpr Provider<reporting::ReportStore*> reportStore{"reportStoreProvider"};
// What the reports entry asks of the store cloud's dashboard: here both of its gates are off.
inline constexpr Provider<std::shared_ptr<reporting::CloudReportsPort>> cloudReportsPort{"cloudReportsPortProvider"};
} // namespace glimmerpad::boot::providers
