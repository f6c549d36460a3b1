#pragma once

// The device's record of a gift card purchase refund whose card part the terminal has approved and
// the primary has not booked yet: one per gift card, in the device preferences, so that a crash, a
// restart or a refused booking never loses that money went back, and nobody refunds it twice.

#include "core/models/ticket_with_details.h"
#include "core/terminal/pending_record_prefs.h"
#include "core/utils/money.h"
#include "features/gift_cards/data/gift_card_admin_repository.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::gift_cards {

inline constexpr const char* kGiftCardPendingRefundPrefix = "gift_card_pending_refund_";

struct PendingGiftCardRefund {
    std::string idempotencyKey; // of the refund command; also the card reversal hold's key
    nlohmann::ordered_json cardReversal = nlohmann::ordered_json::object(); // the approved terminal result
    Money purchaseAmount;
    QDateTime savedAt;
    std::optional<std::int64_t> staffId;
    std::optional<std::string> lastRefusal;
    // SHA-256 of the card's code, lowercase hex (an older record's plain code is read into it too).
    std::optional<std::string> cardCodeHash;
    std::optional<Money> cashAmount;

    nlohmann::ordered_json toJson() const;
    // Throws on a record this version does not read (a missing or mistyped member, a time that
    // does not parse).
    static PendingGiftCardRefund fromJson(const nlohmann::ordered_json& value);

    // The terminal's "amount" when it is a number, else the purchase.
    Money cardAmount() const;
    // The cash leg, else what the card did not cover; never below 0.
    Money cashBack() const;
    // The terminal's merchant order number; "" without one.
    QString reference() const;
    PendingGiftCardRefund withRefusal(std::string code) const;
    // True without a stored hash, for the code whose hash is stored, or for an older record's plain
    // code.
    bool isForCode(const QString& code) const;
};

// Lowercase hex SHA-256 of the code's UTF-8 bytes.
std::string giftCardCodeHash(const QString& code);

// The codes of the ticket's gift card sale lines in line order, joined by line feeds; none without one.
std::optional<QString> giftCardCodesKey(const models::TicketWithDetails& ticket);

class PendingGiftCardRefundStore {
public:
    // `onChanged` runs after every save and clear, also after one that failed.
    PendingGiftCardRefundStore(device::DevicePreferences& prefs, std::shared_ptr<obs::ObsLogger> logger,
                               std::function<void()> onChanged);

    std::vector<std::int64_t> storedCardIds() const;
    void save(std::int64_t giftCardId, const PendingGiftCardRefund& record);
    void clear(std::int64_t giftCardId);
    // The record when one is stored, reads and belongs to the code; one that does not is reported
    // and gives none.
    std::optional<PendingGiftCardRefund> read(std::int64_t giftCardId, const QString& code) const;
    // Without the code check and without a report.
    std::optional<PendingGiftCardRefund> peek(std::int64_t giftCardId) const;
    bool hasUnreadable(std::int64_t giftCardId, const QString& code) const;
    // A record whose card the primary does not know: reported, not cleared.
    void reportDeadRecord(std::int64_t giftCardId) const;

private:
    terminal::PendingRecordPrefs<PendingGiftCardRefund> records_;
    std::shared_ptr<obs::ObsLogger> logger_;
};

// Whether a stored record belongs to one of the codes (the key's lines). Records matched here
// answer at once; the others (unreadable, or without a hash) are looked up on the primary one by
// one, each within `limit`: a card the primary does not know (404) is a dead record, reported and
// skipped; any other failure answers true. Every doubt keeps the sale blocked.
QCoro::Task<bool> giftCardRefundPendingForCodes(std::shared_ptr<PendingGiftCardRefundStore> store,
                                                std::shared_ptr<GiftCardAdminRepository> repository, QString codesKey,
                                                std::chrono::milliseconds limit = std::chrono::seconds(5));

// Whether a stored record belongs to one of the ticket's gift cards: false at once when no record is
// stored or the ticket sold no gift card.
QCoro::Task<bool> giftCardRefundPendingForTicket(std::shared_ptr<PendingGiftCardRefundStore> store,
                                                 std::shared_ptr<GiftCardAdminRepository> repository,
                                                 models::TicketWithDetails ticket);

} // namespace glimmerpad::gift_cards
