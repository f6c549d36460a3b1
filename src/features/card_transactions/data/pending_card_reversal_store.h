#pragma once

// The device's pending records of card refunds between the terminal and the primary's books: the
// refund payout records (one per ticket, core/terminal) and the card refund records of packages,
// gift certificates and gift cards (one per package, certificate or card, here), with the one change
// counter that every save and clear raises, so that a ticket's pending state is read again after any
// of them.

#include "core/device/change_listeners.h"
#include "core/terminal/pending_record_prefs.h"
#include "core/terminal/pending_refund_payout_store.h"
#include "core/utils/money.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <array>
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

// What a card refund record gives back: each kind keeps its records under its own prefix and id
// ("package_pending_reversal_<customer package>", "certificate_pending_refund_<voucher>",
// "gift_card_pending_refund_<gift card>"), in the form it has always had.
enum class CardRefundKind { package, certificate, giftCard };

// The merchant order number of a booking body's "cardReversal"; "" without one.
QString cardReversalReference(const nlohmann::ordered_json& body);
// The "amount" of a booking body's "cardReversal" when it is a number in range.
std::optional<Money> cardReversalAmount(const nlohmann::ordered_json& body);

// Money returned on the card terminal for a package, a certificate or a gift card and not booked on
// the primary yet.
struct PendingCardRefund {
    CardRefundKind kind = CardRefundKind::package;
    std::int64_t id = 0;        // the customer package, voucher or gift card: the record's key
    std::string idempotencyKey; // of the booking; also the card reversal hold's key on the sale ticket
    // The booking's body with its "cardReversal" (the approved terminal result); a gift card's record
    // keeps that member alone.
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    QDateTime savedAt;
    std::optional<std::int64_t> staffId;
    std::optional<std::string> lastRefusal;
    std::optional<std::int64_t> ticketId; // the sale ticket (a package sold on one, a certificate)
    std::optional<Money> cashAmount;      // the cash leg (certificates, gift cards)
    std::string operation;                // a package's "refund" or "void"
    Money purchaseAmount;                 // a gift card's purchase
    // A gift card's code: SHA-256, lowercase hex (an older record's plain code is read into it too).
    std::optional<std::string> cardCodeHash;

    // The body's "cardReversal" object; an empty one without.
    nlohmann::ordered_json cardReversal() const;
    // The card reversal's "amount" when it is a number in range.
    std::optional<Money> cardAmount() const;
    // The card reversal's merchant order number; "" without one.
    QString reference() const;
    PendingCardRefund withRefusal(std::string code) const;

    // The stored form of its kind. fromJson throws std::invalid_argument on a record this version
    // does not read (another version or kind, a missing or mistyped member, a time that does not
    // parse); `id` comes from the key, save a certificate's, which names its voucher.
    nlohmann::ordered_json toJson() const;
    static PendingCardRefund fromJson(CardRefundKind kind, const nlohmann::ordered_json& value);
};

// The card refund records of every kind in the device preferences. Reads answer at once; writes
// are stored before they return, and `onChanged` runs after each, also after one that failed.
class PendingCardRefundStore {
public:
    // Refuses a stored record that does not belong to what is asked for, by throwing.
    using Check = std::function<void(const PendingCardRefund&)>;

    PendingCardRefundStore(device::DevicePreferences& prefs, std::shared_ptr<obs::ObsLogger> logger,
                           std::function<void()> onChanged = {});

    // Under the record's kind and id.
    void save(const PendingCardRefund& record);
    void clear(CardRefundKind kind, std::int64_t id);
    // The record, or none when absent, unreadable or refused by the check (a certificate's record
    // must name the voucher of its key); an unreadable one is reported.
    std::optional<PendingCardRefund> read(CardRefundKind kind, std::int64_t id, const Check& belongs = {}) const;
    // The same, quietly.
    std::optional<PendingCardRefund> peek(CardRefundKind kind, std::int64_t id, const Check& belongs = {}) const;
    // A value is stored under the key and it does not read.
    bool hasUnreadable(CardRefundKind kind, std::int64_t id, const Check& belongs = {}) const;
    // Every stored id of the kind, readable or not.
    std::vector<std::int64_t> storedIds(CardRefundKind kind) const;
    // Whether a record of the kind that reads names the ticket as its sale.
    bool pendingForTicket(CardRefundKind kind, std::int64_t ticketId) const;
    std::string key(CardRefundKind kind, std::int64_t id) const;
    // A record whose package, voucher or card the primary does not know: reported, never cleared.
    void reportUnknownSubject(CardRefundKind kind, std::int64_t id, const std::string& reason,
                              const std::string& message) const;

private:
    const terminal::PendingRecordPrefs<PendingCardRefund>& records(CardRefundKind kind) const;
    terminal::PendingRecordPrefs<PendingCardRefund>& records(CardRefundKind kind);
    std::optional<PendingCardRefund> parse(CardRefundKind kind, std::int64_t id, const Check& belongs, bool report) const;

    std::shared_ptr<obs::ObsLogger> logger_;
    std::array<terminal::PendingRecordPrefs<PendingCardRefund>, 3> records_;
};

// The pending record stores of this device and their change counter, as the card transactions
// feature publishes them.
struct PendingCardReversalStores {
    std::shared_ptr<PendingCardReversalRevision> revision;
    std::shared_ptr<PendingRefundPayoutStore> refundPayouts;
    std::shared_ptr<PendingCardRefundStore> cardRefunds;

    // Both stores over the preferences, each save and clear raising the counter.
    static PendingCardReversalStores over(device::DevicePreferences& prefs, std::shared_ptr<obs::ObsLogger> logger);

    // Whether this device keeps a refund payout record for the ticket, readable or not.
    bool refundPayoutPendingForTicket(std::int64_t ticketId) const;
    // Whether a package's card refund record that reads names the ticket.
    bool packageReversalPendingForTicket(std::int64_t ticketId) const;
};

} // namespace glimmerpad::card_transactions
