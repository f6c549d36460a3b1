#pragma once

// The device's pending records of card refunds between the terminal and the primary's books: the
// refund payout records (one per ticket, core/terminal) and the package reversal records (one per
// customer package, here), with the one change counter that every save and clear raises, so that a
// ticket's pending state is read again after any of them.

#include "core/device/change_listeners.h"
#include "core/terminal/pending_record_prefs.h"
#include "core/terminal/pending_refund_payout_store.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::card_transactions {

using terminal::PendingRefundPayout;
using terminal::PendingRefundPayoutStore;

// Raised by every save and clear of the pending record stores, also a failed one.
class PendingCardReversalRevision {
public:
    std::uint64_t value() const { return value_; }
    void raise() {
        ++value_;
        changed_.notify();
    }
    [[nodiscard]] device::Subscription onChanged(std::function<void()> listener) { return changed_.add(std::move(listener)); }

private:
    std::uint64_t value_ = 0;
    device::ChangeListeners<> changed_;
};

// A customer package refunded or voided on the card terminal and not booked on the primary yet.
struct PendingPackageReversal {
    std::string kind; // "refund" or "void"
    std::string idempotencyKey; // of the booking; also the card reversal hold's key on the sale ticket
    std::optional<std::int64_t> ticketId; // the ticket that sold the package
    nlohmann::ordered_json body = nlohmann::ordered_json::object(); // the booking's body, with "cardReversal"
    QDateTime savedAt;
    std::optional<std::int64_t> staffId;
    std::optional<std::string> lastRefusal;

    nlohmann::ordered_json toJson() const;
    // Throws std::invalid_argument on a record this version does not read ("unsupported pending
    // package record" for another version or kind).
    static PendingPackageReversal fromJson(const nlohmann::ordered_json& value);
    PendingPackageReversal withRefusal(std::string code) const;
};

inline constexpr const char* kPackagePendingReversalPrefix = "package_pending_reversal_";

// One record per customer package, under "package_pending_reversal_" and the package's id.
class PendingPackageReversalStore {
public:
    PendingPackageReversalStore(device::DevicePreferences& prefs, std::shared_ptr<obs::ObsLogger> logger,
                                std::function<void()> onChanged);

    void save(std::int64_t customerPackageId, const PendingPackageReversal& record);
    void clear(std::int64_t customerPackageId);
    std::optional<PendingPackageReversal> peek(std::int64_t customerPackageId) const;
    std::optional<PendingPackageReversal> read(std::int64_t customerPackageId) const;
    bool hasUnreadable(std::int64_t customerPackageId) const;
    std::vector<std::int64_t> storedIds() const;
    // A stored record that reads names the ticket; an unreadable one names none.
    bool pendingForTicket(std::int64_t ticketId) const;

private:
    terminal::PendingRecordPrefs<PendingPackageReversal> records_;
};

// The pending record stores of this device and their change counter, as the card transactions
// feature publishes them.
struct PendingCardReversalStores {
    std::shared_ptr<PendingCardReversalRevision> revision;
    std::shared_ptr<PendingRefundPayoutStore> refundPayouts;
    std::shared_ptr<PendingPackageReversalStore> packageReversals;

    // Both stores over the preferences, each save and clear raising the counter.
    static PendingCardReversalStores over(device::DevicePreferences& prefs, std::shared_ptr<obs::ObsLogger> logger);

    // Whether this device keeps a refund payout record for the ticket, readable or not.
    bool refundPayoutPendingForTicket(std::int64_t ticketId) const;
    // Whether a package reversal record that reads names the ticket.
    bool packageReversalPendingForTicket(std::int64_t ticketId) const;
};

} // namespace glimmerpad::card_transactions
