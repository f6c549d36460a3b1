#pragma once

// What the cloud's "roster_changed" command and the log requests for other devices read of the
// store's device roster on the primary.

#include "core/sync/cloud_roster_workers.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace glimmerpad::network {
class LanAuthService;
class RosterStore;
}
namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::sync {

// The ids of the stored roster's devices other than its primary; none when no roster is stored.
std::optional<std::set<std::string>> rosterSecondaryIds(const network::RosterStore& roster);

// Pulls the roster from the cloud once, then ends the LAN sessions and presence of every device
// that is neither the stored roster's primary nor one of its devices (every device when no roster
// is stored). False, with no session ended, when the pull read no roster (the stored one may be
// the very list a revoked device is still on) or something else failed, which is reported.
QCoro::Task<bool> refreshRosterForCommand(std::function<QCoro::Task<RosterPull>()> pull, network::RosterStore* roster,
                                          network::LanAuthService* lan, std::shared_ptr<obs::ObsLogger> logger);

} // namespace glimmerpad::sync
