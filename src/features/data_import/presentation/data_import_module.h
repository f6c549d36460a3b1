#pragma once

// The data import's screens: the dialog that runs the jobs a poll found, and the invisible host on
// the dashboard that opens it. Built before the dashboard, which reads the host's maker.

#include "features/data_import/presentation/import_dialog_host_model.h"
#include "shared/boot/app_context.h"
#include "shared/boot/root_module.h"

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::dataimport {

class DataImportModule final : public boot::FeatureModule {
public:
    explicit DataImportModule(boot::RootObjects& objects) : objects_(objects) {}

    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext& context) override;

private:
    boot::RootObjects& objects_;
    MakeImportDialogHost makeHost_;
};

} // namespace glimmerpad::dataimport

// What the data import feature publishes.
namespace glimmerpad::boot::providers {
inline constexpr Provider<dataimport::MakeImportDialogHost> makeImportDialogHost{"makeImportDialogHostProvider"};
} // namespace glimmerpad::boot::providers
