#pragma once

// How the money of a give-back on a ticket that took an online deposit leaves the store: cash, a card
// refund (with the terminal's result, or booked only), or one of the store's own payment types. The
// parsing, every refusal, the card journal row and audit row of a card payout, and the payout block of
// the previews. Nothing here keeps state; the store operations run inside the caller's transaction.

#include "core/database/table_layer.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class RefundPayoutRequest {
public:
    // The default payout: cash, nothing else set.
    static const RefundPayoutRequest& cash();

    std::string method = "cash";            // "cash", "credit_card" or "custom:<payment type name>"
    std::optional<Money> amount;            // card payouts only
    std::optional<nlohmann::ordered_json> card; // the terminal result object; none when book-only
    bool bookOnly = false;
    std::optional<std::int64_t> managerStaffId;

    bool isCard() const;
    bool isCustom() const;
    // A card payout whose money already moved on a terminal.
    bool carriesTerminalResult() const;
    // A terminal payout without a clear answer that a manager confirmed.
    bool manual() const;
    // The card result's "merchantOrderNo", trimmed, when it is a text.
    std::optional<std::string> merchantOrderNo() const;
    // The name an allocation method is booked under: "cash" becomes the payout's own method.
    std::string labelOf(const std::string& allocationMethod) const;

    bool operator==(const RefundPayoutRequest&) const = default;
};

// A refusal code, or a payout; never both. A refusal comes with no payout.
struct ParsedRefundPayout {
    std::optional<std::string> refusal;
    std::optional<RefundPayoutRequest> payout;
};

// Reads the raw "refundPayout" member (null when absent). Never throws.
ParsedRefundPayout parseRefundPayout(const nlohmann::json& raw);

// Checks a parsed payout against the store and the amount it pays out; none when it may go ahead.
std::optional<std::string> refundPayoutRefusal(db::AppDatabase& db, const RefundPayoutRequest& payout,
                                               Money amount);

struct ResolvedRefundPayout {
    RefundPayoutRequest payout;         // the default cash payout whenever there is a refusal
    std::optional<std::string> refusal;
};

// The payout of a request body. `cardResultSent`: the body also carries a card terminal's result of its
// own; `payoutAllowed` is the caller's decision whether a payout choice may be made at all.
ResolvedRefundPayout resolveRefundPayout(db::AppDatabase& db, const nlohmann::json& body, bool cardResultSent,
                                         bool payoutAllowed, Money amount);

// The raw member asks for a card or custom payout.
bool asksForNonCashPayout(const nlohmann::json& raw);
// The raw member parses into a payout whose money already moved on a terminal.
bool payoutCarriesTerminalResult(const nlohmann::json& raw);
// The body's "refundPayout" member, null when absent.
const nlohmann::json& refundPayoutMember(const nlohmann::json& body);

// One "refund" card journal row for a payout with a card result; nothing otherwise.
void insertPayoutCardRow(db::AppDatabase& db, const RefundPayoutRequest& payout, const db::DateTime& time,
                         std::optional<std::int64_t> paymentId, std::int64_t ticketId, Money amount);

// One "refund_payout_card" audit row for a card payout (book-only included); nothing otherwise.
void auditCardPayout(db::AppDatabase& db, const RefundPayoutRequest& payout, std::optional<std::int64_t> actorStaffId,
                     std::int64_t entityId, const std::string& entityType, const db::DateTime& time,
                     const std::string& via, std::optional<std::int64_t> ticketId = std::nullopt);

// "custom:<name>" of each active payment type, in sort order then id.
std::vector<std::string> activeCustomPayoutMethods(db::AppDatabase& db);

// The payout choices a preview offers for a money total.
nlohmann::ordered_json payoutPreviewBlock(const std::vector<std::string>& customMethods, Money moneyTotal,
                                          bool cardAllowed = true);

} // namespace glimmerpad::network
