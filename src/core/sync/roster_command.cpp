/*
 * Answers who is on the stored roster and applies a changed roster to the LAN sessions. The
 * refresh pulls first, then reads the roster store again and hands the ids found there to the LAN
 * service, which evicts the rest. Failures end as false instead of reaching the caller.
 */
#include "core/sync/roster_command.h"

#include "core/network/lan/lan_auth.h"
#include "core/network/lan/roster_store.h"
#include "core/observability/obs_logger.h"

#include <QDebug>

#include <vector>

namespace glimmerpad::sync {

// With primary A and devices A, B and C this gives B and C. A roster listing only its primary
// gives an empty set, which is not the same as none; one without a primary gives all its devices.
std::optional<std::set<std::string>> rosterSecondaryIds(const network::RosterStore& roster) {
    const std::optional<network::RosterResult> stored = roster.load();
    if (!stored)
        return std::nullopt;
    std::set<std::string> ids;
    for (const auto& device : stored->devices)
        if (!stored->primary || device.deviceId != stored->primary->deviceId)
            ids.insert(device.deviceId);
    return ids;
}

namespace {

std::vector<std::string> allowedIds(const network::RosterStore& roster) {
    std::vector<std::string> ids;
    if (const std::optional<network::RosterResult> stored = roster.load()) {
        // Added apart from the devices, since the primary need not be among them and would
        // otherwise be evicted. When it is listed there too, its id simply appears twice.
        if (stored->primary)
            ids.push_back(stored->primary->deviceId);
        for (const auto& device : stored->devices)
            ids.push_back(device.deviceId);
    }
    return ids;
}

} // namespace

QCoro::Task<bool> refreshRosterForCommand(std::function<QCoro::Task<RosterPull>()> pull, network::RosterStore* roster,
                                          network::LanAuthService* lan, std::shared_ptr<obs::ObsLogger> logger) {
    std::exception_ptr failure;
    try {
        const RosterPull outcome = co_await pull();
        if (outcome == RosterPull::failed) {
            qDebug().noquote() << "[obs] roster_refresh command: no roster read, left for the next poll";
            co_return false;
        }
        // The ids are loaded only after the pull has ended; a list made before it would miss what
        // the pull stored and judge devices by the old roster.
        lan->evictDevicesNotIn(allowedIds(*roster));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    const std::string message = "roster_refresh command failed: " + obs::failureText(failure);
    qDebug().noquote() << QString::fromStdString("[obs] " + message);
    if (logger) {
        obs::ObsEventDraft draft = obs::failureEvent(message, failure);
        draft.type = "sync_failure";
        logger->reportError(std::move(draft));
    }
    co_return false;
}

} // namespace glimmerpad::sync
