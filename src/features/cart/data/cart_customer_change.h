#pragma once

// Changing the cart's customer: package redemptions of the old customer that are already on a
// server ticket are taken back one by one first; the customer changes only when all of them were.

#include "features/cart/data/cart_notifier.h"

#include <functional>
#include <set>

namespace glimmerpad::checkin {

enum class CartCustomerChange { landed, failedReported };

struct CartCustomerChangePorts {
    // PATCH .../services/<line>/redemption with no package; throws on failure.
    std::function<QCoro::Task<>(std::int64_t ticketId, std::int64_t lineId)> unredeem;
    std::function<std::optional<std::int64_t>()> appendToTicketId;
    std::function<void(const network::MoneyFailure&)> reportFailure;
    // The tickets whose lines changed, told once after the loop.
    std::function<void(const std::set<std::int64_t>&)> ticketsTouched;
};

QCoro::Task<CartCustomerChange> changeCartCustomer(CartNotifier& cart, std::optional<models::CustomerDto> customer,
                                                   CartCustomerChangePorts ports);

// The notes already shown in this staff session, by customer and exact text.
class CustomerNotesAck {
public:
    // True (and recorded) the first time the pair is seen.
    bool markShown(std::int64_t customerId, const QString& notes) { return seen_.insert({customerId, notes}).second; }
    void reset() { seen_.clear(); }

private:
    std::set<std::pair<std::int64_t, QString>> seen_;
};

} // namespace glimmerpad::checkin
