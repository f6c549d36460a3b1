#pragma once

// The void and refund of the card transactions screen over the program's services: the primary's
// card journal client and holds, the staff session and its PIN prompt, the card terminal, this
// device's pending records and write buffer, the toasts and the kit's dialogs.

#include "features/card_transactions/presentation/card_reversal_panel.h"
#include "features/card_transactions/presentation/card_transaction_actions.h"
#include "features/card_transactions/presentation/card_transactions_module.h"
#include "features/staff/presentation/privilege_elevation.h"
#include "shared/boot/app_context.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad {

// This device's records of card money that went back without being booked yet, for something a
// ticket sold: while one stands, no void or refund of that ticket's card sale starts.
struct CardSaleLocalRecords {
    std::shared_ptr<const card_transactions::PendingCardReversalStores> stores;
    // Whether a gift card refund record stands for a card the ticket sold; none checks nothing.
    card_transactions::CardSaleRecordCheck giftCardRefundPending;
};

// The screen's note for the first such record of the ticket; none when none stands. A check that
// cannot tell raises or answers pending.
QCoro::Task<std::optional<QString>> cardSaleLocalPending(CardSaleLocalRecords records, std::int64_t ticketId);

// One manager's clear of a stale hold on the primary's clear route: the attestation, then a PIN for
// settling the card batch unless the signed-in staff holds it; that PIN lasts for this clear only
// and its token goes with the request. True when cleared.
QCoro::Task<bool> clearHoldWithManagerPin(ClearHoldPorts ports, staff::PrivilegeElevation elevate,
                                          std::shared_ptr<const ScreenServices> screen,
                                          models::CardReversalHoldDto hold);

// `mounted` tells whether the screen is still shown.
CardReversalDeps cardReversalDeps(const boot::AppContext& context, std::shared_ptr<const ScreenServices> screen,
                                  std::function<bool()> mounted);

// The panel's ports over the same services (the screen adds the hold read and the permission check).
CardReversalPanelPorts cardReversalPanelPorts(const boot::AppContext& context,
                                              std::shared_ptr<const ScreenServices> screen);

} // namespace glimmerpad
