#include "standin_cloud/standin_modules.h"

#include "standin_cloud/accounts/accounts_module.h"
#include "standin_cloud/booking_link/booking_link_module.h"
#include "standin_cloud/bridges/bridges_module.h"
#include "standin_cloud/deposits/deposits_module.h"
#include "standin_cloud/diagnostics/diagnostics_module.h"
#include "standin_cloud/online_booking/online_booking_module.h"
#include "standin_cloud/push/push_module.h"
#include "standin_cloud/restore/restore_module.h"
#include "standin_cloud/egift/egift_module.h"
#include "standin_cloud/imports/imports_module.h"
#include "standin_cloud/reports/reports_module.h"
#include "standin_cloud/roster/roster_module.h"
#include "standin_cloud/sync/sync_module.h"

namespace glimmerpad::standin {

// The caller owns the modules through the returned vector, and they are destroyed with it. A new
// module needs its include above and a line here to become part of the list.
std::vector<std::unique_ptr<StandinModule>> standinModules(std::uint16_t dashboardPort, bool dashboardAtStart) {
    std::vector<std::unique_ptr<StandinModule>> modules;
    modules.push_back(std::make_unique<BridgesModule>());
    modules.push_back(std::make_unique<SyncModule>());
    modules.push_back(std::make_unique<OnlineBookingModule>());
    modules.push_back(std::make_unique<DepositsModule>());
    modules.push_back(std::make_unique<RestoreModule>());
    modules.push_back(std::make_unique<EgiftModule>());
    modules.push_back(std::make_unique<AccountsModule>());
    modules.push_back(std::make_unique<RosterModule>());
    modules.push_back(std::make_unique<BookingLinkModule>());
    modules.push_back(std::make_unique<DiagnosticsModule>());
    modules.push_back(std::make_unique<ImportsModule>());
    modules.push_back(std::make_unique<PushModule>());
    // The two parameters of this function go to this module alone; the others are built without
    // arguments.
    modules.push_back(std::make_unique<ReportsModule>(dashboardPort, dashboardAtStart));
    return modules;
}

} // namespace glimmerpad::standin
