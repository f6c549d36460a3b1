#pragma once

// Whether a terminal refund a device reports may be booked against the card sale it names: the
// check of the refunds that pay stored value back (certificates, gift cards) before they write.

#include "core/reversals/reversal_steps.h"
#include "core/utils/money.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::network {

struct TerminalRefundRefusal {
    std::string code;
    // With "card_reversal_exceeds_sale": what the terminal refunded and what the sale had left.
    std::optional<Money> cardAmount;
    std::optional<Money> saleRemaining;
};

// None when the result may be booked. Without a result: "card_reversal_required" when card money
// goes back on a ticket with a card sale and the refund is not booked by hand. With one:
// "card_reversal_invalid" (no merchant order number), "card_reversal_amount_mismatch" (more than half
// a cent from `cardAmount`), "card_reversal_orig_mismatch" (not a sale of the ticket), and
// "card_reversal_exceeds_sale" when it is more than the sale has left: the money already went back, so
// that one is also filed as a money-risk event with `message` and `logContext`.
std::optional<TerminalRefundRefusal> terminalRefundRefusal(db::AppDatabase& db, bool bookOnly,
                                                           const std::optional<TerminalReversal>& cardReversal,
                                                           const nlohmann::ordered_json& logContext,
                                                           const std::string& message, obs::ObsLogger* logger,
                                                           Money cardAmount, std::int64_t ticketId);

} // namespace glimmerpad::network
