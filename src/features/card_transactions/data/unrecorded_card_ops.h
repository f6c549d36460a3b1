#pragma once

// The card operations of this device that went through on a terminal but that the primary has no
// record of: the parked terminal sales whose booking failed and the card writes the primary refused
// for good, one entry per operation, a parked sale merged with the refused writes that carry its
// terminal order number.

#include "core/sync/sync_buffer_service.h"
#include "core/terminal/pending_sale_store.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::card_transactions {

using sync::RefusedCardWriteKind;

struct UnrecordedCardOp {
    RefusedCardWriteKind kind = RefusedCardWriteKind::sale;
    std::optional<std::int64_t> ticketId;
    std::optional<std::int64_t> amountCents;
    std::vector<std::string> merchantOrderNos;
    // Why the primary has no record: its refusal code, or "http_" and the status.
    std::optional<std::string> refusal;
    std::vector<std::int64_t> refusedRowIds;
    bool unconfirmed = false;
    bool reported = false;
    std::optional<std::string> storeId;
    // The JSON text of a parked entry that cannot be read.
    std::optional<std::string> unreadableEntry;

    // The order numbers joined with ", "; "unreadable-" and a hash of the entry's text for an
    // unreadable one.
    std::string reference() const;
    // A readable parked sale, alone, neither unconfirmed nor reported, with its store and a number.
    bool canSendToOwnerQueue() const;
    bool operator==(const UnrecordedCardOp&) const = default;
};

// The parked sales in parked order, each with the refused sale writes that carry its order number
// (and the parked sales that share one of theirs); then the refused writes no parked sale took,
// oldest first.
std::vector<UnrecordedCardOp> mergeUnrecordedCardOps(const std::vector<terminal::PendingSale>& parked,
                                                     const std::vector<sync::RefusedCardWrite>& refused);

} // namespace glimmerpad::card_transactions
