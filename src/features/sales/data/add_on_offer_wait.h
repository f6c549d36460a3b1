#pragma once

// A tapped service's add-ons, waited for a bounded time: a slow primary must not hold the sale.
// Add-ons that fail to load, or take longer than the limit, count as none; the load goes on in
// the background and fills the cache, so a later tap finds them in memory.

#include "core/utils/timer.h"
#include "features/cart/data/cart_add_ons.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace glimmerpad::checkin {

inline constexpr std::chrono::milliseconds kAddOnLoadLimit{1500};

// `catalogue` is the source `addOns` reads; both are kept alive until the load ends, even when
// the caller has gone.
QCoro::Task<std::vector<AddOnService>> addOnsWithin(std::shared_ptr<CartAddOns> addOns,
                                                    std::shared_ptr<AddOnCatalogue> catalogue,
                                                    std::int64_t serviceId, std::unique_ptr<utils::Timer> timer,
                                                    std::chrono::milliseconds limit = kAddOnLoadLimit);

} // namespace glimmerpad::checkin
