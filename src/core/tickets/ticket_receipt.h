#pragma once

// The ticket receipt of the primary: everything one ticket prints, gathered from its read model, the
// store settings and the app settings, laid out and encoded as ESC/POS bytes. Reads only.

#include "core/sales/ticket_hydration.h"
#include "core/receipt/receipt_builder.h"
#include "core/receipt/receipt_data.h"
#include "core/receipt/receipt_language.h"
#include "core/utils/money.h"

#include <QByteArray>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {

// The app settings rows, with the receipt's store settings written over them.
using ReceiptSettingsMap = std::map<std::string, std::string>;
ReceiptSettingsMap receiptSettingsMap(db::AppDatabase& db);

// The card sales of a ticket that still stand. `totalQualifyingCount` counts them all; `slips` holds
// them all, or only the one with `cardTransactionId` when given.
struct ReceiptCardSlipList {
    std::vector<receipt::ReceiptCardSlip> slips;
    int totalQualifyingCount = 0;
};
ReceiptCardSlipList receiptCardSlipsForTicket(db::AppDatabase& db, std::int64_t ticketId,
                                              std::optional<std::int64_t> cardTransactionId);

// What the receipt route loads besides the hydrated ticket.
struct ReceiptGathered {
    ReceiptSettingsMap settings;
    receipt::ReceiptLanguage language = receipt::ReceiptLanguage::en;
    ReceiptCardSlipList cardSlips;
    std::optional<std::string> checkoutStaffName;
    std::optional<std::int64_t> keptDepositCents;
    std::optional<std::map<std::int64_t, std::int64_t>> ownerGuestIndexes;
    std::optional<std::string> productSellerName;
    std::optional<Money> remainingRefundable;
    std::optional<QString> logoPath; // the primary's logo copy, while the store has a logo
};

// The receipt record of a hydrated ticket. Reads no database.
receipt::ReceiptData toReceiptData(const HydratedTicket& ticket, const ReceiptGathered& gathered);

// Everything the route reads for the ticket.
ReceiptGathered gatherReceiptInputs(db::AppDatabase& db, const HydratedTicket& ticket,
                                    std::optional<std::int64_t> cardTransactionId);

// The ESC/POS bytes of the ticket's receipt; none when there is no such ticket.
std::optional<QByteArray> ticketReceiptBytes(db::AppDatabase& db, std::int64_t ticketId, receipt::ReceiptCopyKind copy,
                                             std::optional<std::int64_t> cardTransactionId);

} // namespace glimmerpad::network
