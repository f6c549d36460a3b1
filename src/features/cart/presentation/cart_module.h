#pragma once

#include "shared/boot/app_context.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace glimmerpad::checkin {
class AppendPrivilegeNotifier;
class CartNotifier;
class CartPanelViewModel;
} // namespace glimmerpad::checkin

// What the cart publishes.
namespace glimmerpad::boot::providers {
// The cart of the front desk and its panel.
inline constexpr Provider<checkin::CartNotifier*> cart{"cartProvider"};
inline constexpr Provider<checkin::CartPanelViewModel*> cartPanel{"cartPanelProvider"};
// The elevation the cart keeps while it adds to the ticket it was asked for.
inline constexpr Provider<checkin::AppendPrivilegeNotifier*> appendPrivilege{"appendPrivilegeProvider"};
// "Add Items" of an open ticket: loads it into the cart to add to it, asking for the right first.
// True when the cart took the ticket; fails with the ticket read's or the cart's error.
inline constexpr Provider<std::function<QCoro::Task<bool>(std::int64_t)>> cartAddItems{"cartAddItemsProvider"};
// The tab the dashboard's queue views open on next ("waiting" after a hold), or none.
inline constexpr Provider<std::optional<QString>*> pendingQueueTab{"pendingQueueTabProvider"};
// Empties the cart and forgets the ticket the next sale would be added to.
inline constexpr Provider<std::function<void()>> resetCartForNewSale{"resetCartForNewSaleProvider"};
} // namespace glimmerpad::boot::providers
