#pragma once

// The device's record of a card refund payout that may have moved money on the terminal while the
// primary has not booked it yet. One per ticket, in the device preferences, written before the
// terminal is asked and removed only once the primary has booked the payout.

#include "core/terminal/pending_record_prefs.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::device {
class DevicePreferences;
}
namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::terminal {

inline constexpr const char* kRefundPayoutPendingPrefix = "refund_payout_pending_";

struct PendingRefundPayout {
    std::string op;                  // refund, void, exchange, package_refund, package_void, gift_card_refund
    std::int64_t ticketId = 0;
    std::string idempotencyKey;      // also the key of the card reversal hold
    std::int64_t amountCents = 0;
    std::string stage = "planned";   // "planned" or "approved"
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    QDateTime savedAt;
    std::optional<std::int64_t> targetId;
    std::optional<std::string> mon;  // merchant order number of the terminal refund, once known
    std::optional<std::int64_t> staffId;
    std::optional<std::string> lastRefusal;
    std::optional<std::string> terminalIp;

    bool approved() const { return stage == "approved"; }
    nlohmann::ordered_json toJson() const;
    // Throws std::invalid_argument on a record this version does not read: another version or op
    // ("unsupported pending refund payout"), a package or gift card op without its target ("pending
    // refund payout without its card"), a member of the wrong kind.
    static PendingRefundPayout fromJson(const nlohmann::ordered_json& value);
};

// Ops that pay back a package or a gift card rather than a ticket's sale.
bool isCardOp(const std::string& op);

// One record per ticket, under "refund_payout_pending_" and the ticket id.
class PendingRefundPayoutStore {
public:
    explicit PendingRefundPayoutStore(device::DevicePreferences& prefs, std::shared_ptr<obs::ObsLogger> logger = nullptr);

    // Write failures of the preferences reach the caller; the revision moves either way.
    void save(const PendingRefundPayout& record);
    void clear(std::int64_t ticketId);
    // None when absent or unreadable, silently.
    std::optional<PendingRefundPayout> peek(std::int64_t ticketId) const;
    // The same, but an unreadable record is reported.
    std::optional<PendingRefundPayout> read(std::int64_t ticketId) const;
    // A key is stored for the ticket, readable or not.
    bool exists(std::int64_t ticketId) const;
    std::vector<std::int64_t> storedIds() const { return records_.storedIds(); }

    // Raised by every save and clear, also a failed one: watchers of a ticket's pending state re-read.
    std::uint64_t revision() const { return revision_; }
    std::function<void()> onChanged;

private:
    void bump();

    std::uint64_t revision_ = 0;
    PendingRecordPrefs<PendingRefundPayout> records_;
};

} // namespace glimmerpad::terminal
