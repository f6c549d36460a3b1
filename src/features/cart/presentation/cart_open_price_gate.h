#pragma once

// Before a sale goes to checkout, every open-price service line needs a price. Changing a price
// that was set before, or one already on a ticket, needs approval, asked once per dialog.

#include "features/cart/data/cart_notifier.h"
#include "shared/ui/open_price_gate.h"

#include <functional>
#include <set>

namespace glimmerpad::checkin {

struct CartOpenPriceGatePorts {
    // Shows the open-price dialog over the lines; true when staff continued to payment.
    std::function<QCoro::Task<bool>(std::vector<OpenPriceGateLine> lines, OpenPriceGateViewModel::Write apply)> confirm;
    OpenPriceApproval approval;
    // The ticket a line is on, when it was written.
    std::function<std::optional<std::int64_t>(const CartItem& line)> serverTicketOf;
    std::function<QCoro::Task<>(std::int64_t ticketId, std::int64_t lineId, Money price,
                                std::optional<std::string> actionToken)>
        overrideServiceLinePrice;
    std::function<void(const std::exception_ptr& error)> priceWriteFailed;
    std::function<void(const std::set<std::int64_t>& ticketIds)> ticketsChanged;
};

QCoro::Task<bool> passCartOpenPriceGate(CartNotifier& cart, CartOpenPriceGatePorts ports);

} // namespace glimmerpad::checkin
