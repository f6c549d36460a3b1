#pragma once

// What the gift card pages are given besides every screen's services: the card reads and client,
// this device's pending refund records, who is signed in and may do what, the store settings of the
// two sale switches, and the user-action trail.

#include "core/device/change_listeners.h"
#include "core/models/card_reversal_hold_dto.h"
#include "core/terminal/pending_refund_payout_store.h"
#include "features/card_transactions/presentation/card_reversal_hold_note.h"
#include "features/gift_cards/data/gift_card_admin_queries.h"
#include "features/gift_cards/data/gift_card_admin_repository.h"
#include "features/gift_cards/data/gift_card_refund_records.h"
#include "features/gift_cards/presentation/gift_card_refund_flow.h"
#include "features/settings/presentation/staff_admin_services.h"

#include <nlohmann/json.hpp>

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::gift_cards {

struct GiftCardScreenServices {
    // The screen services, the role's permissions and the PIN elevation.
    settings::StaffAdminServices admin;
    GiftCardAdminQueries* queries = nullptr;
    std::shared_ptr<GiftCardAdminRepository> repository;
    std::shared_ptr<GiftCardPromoRuleRepository> promoRules;
    std::shared_ptr<PendingCardRefundStore> pendingRefunds;
    // The signed-in member's id; none when nobody is signed in.
    std::function<std::optional<std::int64_t>()> staffId;
    // The stored value of "giftCardSaleEnabled" / "onlineGiftCardEnabled"; none while unknown.
    std::function<std::optional<bool>()> saleEnabled;
    std::function<std::optional<bool>()> onlineEnabled;
    // Calls `fn` whenever one of the two settings may have changed, for as long as `receiver` lives.
    std::function<void(QObject* receiver, std::function<void()> fn)> onSettingsChanged;
    // One-key writes of the two settings.
    std::function<QCoro::Task<>(bool)> setSaleEnabled;
    std::function<QCoro::Task<>(bool)> setOnlineEnabled;
    // The purchase ticket's card reversal hold on the primary, none without one; fails when the
    // primary cannot tell.
    std::function<QCoro::Task<std::optional<models::CardReversalHoldDto>>(std::int64_t ticketId)> cardReversalHold;
    // The manager's clear of the purchase ticket's stale hold (the same flow as the ticket screen's):
    // true when cleared.
    std::function<QCoro::Task<bool>(models::CardReversalHoldDto hold)> clearCardReversalHold;
    // This device's refund payout records (one per ticket).
    std::shared_ptr<terminal::PendingRefundPayoutStore> refundPayouts;
    // Whether a package of the ticket was refunded on the terminal and not recorded.
    std::function<bool(std::int64_t ticketId)> packagePending;
    // Whether a certificate the ticket sold was refunded on the terminal and not recorded.
    std::function<bool(std::int64_t ticketId)> certificatePending;
    // Told after every save and clear of this device's pending card reversal records.
    std::function<device::Subscription(std::function<void()>)> onPendingChanged;
    DeviceNameLookup deviceName;
    // What the purchase refund takes of the client, the records, the terminal, the card journal
    // and the payout driver; the detail page adds its own parts (shown, ledger, dialogs, toasts).
    std::shared_ptr<const GiftCardRefundPorts> refund;
    // A "user_action" breadcrumb: its data and its sentence.
    std::function<void(nlohmann::ordered_json data, QString sentence)> userAction;

    const ScreenServices& screen() const { return admin.screen; }
};

// The user action of a gift card page: action, screen "settings", the card, and for money
// "amountCents" (signed, whole cents).
nlohmann::ordered_json giftCardActionData(const std::string& action, std::optional<std::int64_t> giftCardId,
                                          std::optional<Money> amount = std::nullopt);

} // namespace glimmerpad::gift_cards
