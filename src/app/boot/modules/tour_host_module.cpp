#include "app/boot/modules/tour_host_module.h"

#include "app/boot/providers.h"
#include "app/router/dialog_host.h"
#include "app/tour/tour_sandbox_controller.h"
#include "core/device/device_role.h"
#include "core/network/providers/api_client_provider.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/staff_module.h"
#include "features/tour/data/tour_sandbox_provider.h"
#include "features/tour/presentation/tour_module.h"
#include "shared/boot/shell_navigation.h"

namespace glimmerpad::boot {

void TourHostModule::buildSandbox(const AppContext& c) {
    tour::TourSandboxController::Inputs in;
    device::DeviceRoleNotifier* roles = c.read(providers::deviceRole);
    in.isPrimary = [roles] { return roles->role() == device::DeviceRole::primary; };
    const std::shared_ptr<const tour::TourSandboxDeps> deps = c.read(providers::tourSandboxDeps);
    in.deps = [deps] { return deps; };
    staff::StaffSessionService* session = c.read(providers::staffSessionService);
    in.session = [session] { return session->current(); };
    in.real = c.read(providers::database);
    network::ApiClientProvider* api = &c.read(providers::networkProviders)->apiClientProvider();
    in.sandboxPort = [api](std::optional<std::uint16_t> port) { api->setSandboxPort(port); };
    in.logger = c.read(providers::obsLogger);
    tour::TourSandboxController* sandbox = objects_.keep(std::make_unique<tour::TourSandboxController>(std::move(in)));
    QObject::connect(session, &staff::StaffSessionService::sessionChanged, sandbox, [sandbox] { sandbox->sessionChanged(); });
    sandbox_ = sandbox;
}

void TourHostModule::publish(AppContext& c) {
    c.override(providers::tourSandboxController, sandbox_);
    c.override(providers::tourSandbox, static_cast<tour::TourSandboxPort*>(sandbox_));
    c.override(providers::tourSandboxRunning, std::function<bool()>([guard = QPointer<tour::TourSandboxController>(sandbox_)] {
                   return guard && guard->running();
               }));
}

void TourHostModule::publishRootContext(AppContext& c, QPointer<tour::TourRunner> runner,
                                        tour::TourSandboxPort* sandboxStandIn) {
    if (sandboxStandIn)
        c.override(providers::tourSandbox, sandboxStandIn);
    c.override(providers::tourRunner, runner);
    tour::TourContext root;
    const QPointer<router::DialogHost> host = c.read(providers::dialogHost);
    ShellNavigation* navigation = c.read(providers::shellNavigation);
    root.mounted = [host] { return host && host->mounted(); };
    root.go = [navigation](const QString& route, const QVariantMap& extra) {
        navigation->go(route, extra.isEmpty() ? QVariant() : QVariant(extra));
    };
    // A sale's checkout is one of the host's dialogs: the top one when no other is in view.
    root.closeTopDialog = [host] {
        if (host)
            host->closeTop();
    };
    c.override(providers::tourRootContext, root);
}

} // namespace glimmerpad::boot
