#pragma once

// Why a refund of a ticket would give nothing back, and the refund breakdown relabelled for the
// way staff chose to pay a refund out. Pure: the panel, the refund flow and its dialog share them.

#include "core/models/ticket_queries.h"
#include "core/models/ticket_with_details.h"

#include <QString>

#include <optional>
#include <vector>

namespace glimmerpad::ticket {

enum class RefundNothingReason { giftCardSale, packageSale, voucherSale, certificateLeft, packageRefunded };

// `remaining` is the refundable remainder the caller shows (the ticket's, or a fresh preview's).
std::optional<RefundNothingReason> refundNothingReasonOf(const models::TicketWithDetails& ticket,
                                                         std::optional<Money> remaining);
// The sentence the refund dialog shows for the reason, in the active language.
QString refundNothingReasonText(RefundNothingReason reason, const models::TicketWithDetails& ticket);

// A planned cash payout shown as the way it is paid out: "cash" legs take the method's name.
std::vector<models::RefundAllocationPreviewEntry>
relabelPayoutAllocations(std::vector<models::RefundAllocationPreviewEntry> entries, const std::optional<QString>& method);

// The Refund action may open the dialog: paid, something left, no other reversal running, and not
// one of the sales that are taken back elsewhere.
bool refundActionOpen(const models::TicketWithDetails& ticket);

} // namespace glimmerpad::ticket
