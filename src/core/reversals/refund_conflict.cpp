/*
 * Turns a refusal code into the 409 answer sent to the client. The code itself is always in the
 * body, while the readable message is looked up in a fixed table and added when there is one. A
 * new code therefore works without a table entry, but its answer then carries no text.
 */
#include "core/reversals/refund_conflict.h"

#include <nlohmann/json.hpp>

#include <map>

namespace glimmerpad::network {

std::optional<std::string> refundConflictMessage(const std::string& code) {
    static const std::map<std::string, std::string> texts{
        {"payout_method_invalid", "This refund cannot be paid out that way."},
        {"payout_conflict", "A refund of this bill is paid out one way only."},
        {"deposit_reversal_pending",
         "A deposit refund of this bill from an older version is waiting to be settled. Settle it first (Online "
         "Transactions)."},
        {"deposit_surplus_booked",
         "This booking's unused deposit was already booked as income, so the bill cannot be reopened."},
        {"reopen_card_paid_out", "Part of this bill was already paid back, so the card sale cannot be voided any more."},
        {"deposit_refund_in_progress",
         "A refund of this booking's online deposit is still being finished (from Online Transactions / the "
         "appointment, or left by an older version). Finish or resolve it first."},
    };
    const auto it = texts.find(code);
    // An unknown code is a normal case and not an error.
    if (it == texts.end())
        return std::nullopt;
    return it->second;
}

HttpResponse refundConflictResponse(const std::string& code, std::optional<std::int64_t> ticketId) {
    // The ordered body keeps the members in the sequence they are added: error, ticketId, message.
    // Absent values are left out and not sent as null.
    nlohmann::ordered_json body{{"error", code}};
    if (ticketId)
        body["ticketId"] = *ticketId;
    if (const auto message = refundConflictMessage(code))
        body["message"] = *message;
    return HttpResponse::json(409, body);
}

} // namespace glimmerpad::network
