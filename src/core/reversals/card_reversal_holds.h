#pragma once

// The per-ticket lock a device takes before it moves card money on a terminal, as the ticket's
// reversal routes see it: the guard at the start of a booking, the release as its last write, and the
// manager approval recorded with the hold that a retried commit may reuse.

#include "core/network/http/http_types.h"
#include "core/sales/replay_approvals.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::network {

struct HoldInfo {
    std::int64_t ticketId = 0;
    std::string holdKey;
    std::optional<std::string> purpose;
    std::optional<std::int64_t> staffId;
    std::optional<std::string> staffName;
    std::optional<std::string> deviceId;
    std::optional<QDateTime> acquiredAt;
    std::optional<std::string> origMerchantOrderNo;
    std::optional<double> amount;
    std::optional<PermissionSet> approvedPermissions;
    bool corrupt = false; // an unreadable record is held by nobody

    bool isHeldBy(const std::optional<std::string>& key) const;
    bool isStale(const QDateTime& now) const;
    nlohmann::ordered_json toPublicJson(const QDateTime& now) const;
    nlohmann::ordered_json auditJson() const;
};

class CardReversalInProgressException : public std::runtime_error {
public:
    CardReversalInProgressException(HoldInfo hold, QDateTime at)
        : std::runtime_error("card_reversal_in_progress"), hold_(std::move(hold)), at_(std::move(at)) {}
    const HoldInfo& hold() const { return hold_; }
    HttpResponse toResponse() const;

private:
    HoldInfo hold_;
    QDateTime at_;
};

// The ticket routes whose retried commit may reuse the approval recorded with a hold.
enum class HoldCommitRoute { ticketVoid, ticketRefund, ticketReopen };

// The header "X-Card-Reversal-Hold", trimmed; none when absent or empty.
std::optional<std::string> cardReversalHoldKeyOf(const HttpRequest& request);
// The LAN session's device, else the "x-device-id" header (for audit rows only).
std::string holdRequestDeviceId(const HttpRequest& request);

class CardReversalHolds {
public:
    static std::string keyOf(std::int64_t ticketId);
    static std::optional<HoldInfo> read(db::AppDatabase& db, std::int64_t ticketId);
    // Every hold of the store, by ticket id, with its staff member's name.
    static std::vector<HoldInfo> all(db::AppDatabase& db);

    // Passes when the ticket has no hold or the key holds it. Another device's hold refuses a request
    // that carries no terminal result; one that does is booked, after an audit row and an event.
    static void check(db::AppDatabase& db, bool carriesTerminalResult, const std::optional<std::string>& holdKey,
                      std::int64_t ticketId, std::optional<std::int64_t> actorStaffId, const std::string& deviceId,
                      obs::ObsLogger* logger);

    // Deletes the ticket's hold when the key holds it.
    static void releaseOnCommit(db::AppDatabase& db, const std::optional<std::string>& holdKey, std::int64_t ticketId);

    static std::optional<GrantedApproval> replayApproval(db::AppDatabase& db, const HttpRequest& request,
                                                         const nlohmann::json& body, Permission permission,
                                                         HoldCommitRoute route, std::int64_t ticketId);
};

} // namespace glimmerpad::network
