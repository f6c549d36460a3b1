/*
 * Changes or clears the cart's customer after taking back the redemptions already written to
 * tickets. Each redemption is removed through the unredeem port first and then from the cart, one
 * at a time, and the first failure stops the run before the customer changes. The result is landed
 * only when the cart's state shows the wanted customer.
 */
#include "features/cart/data/cart_customer_change.h"

#include <QPointer>

namespace glimmerpad::checkin {

QCoro::Task<CartCustomerChange> changeCartCustomer(CartNotifier& cartRef, std::optional<models::CustomerDto> customer,
                                                   CartCustomerChangePorts ports) {
    // The cart can be destroyed during a wait; the pointer then turns null, which is why it is
    // tested after the waits before further use.
    QPointer<CartNotifier> cart(&cartRef);
    const std::optional<std::int64_t> wanted = customer ? std::optional(customer->id) : std::nullopt;
    // The customer is already the target, so no redemption is touched; if the state lags behind,
    // it is enough to wait for it to settle. Clearing never takes this path.
    if (customer && cart->target()->customerId() == wanted) {
        if (cart->state()->customerId() == wanted)
            co_return CartCustomerChange::landed;
        co_await cart->settled();
        co_return cart && cart->state()->customerId() == wanted ? CartCustomerChange::landed
                                                                : CartCustomerChange::failedReported;
    }
    std::set<std::int64_t> touched;
    bool failed = false;
    for (const CartItem& item : cart->writtenRedemptions()) {
        std::optional<std::int64_t> ticket = item.persistedTicketId;
        if (!ticket && ports.appendToTicketId)
            ticket = ports.appendToTicketId();
        if (!ticket) {
            network::MoneyFailure f;
            f.operation = "cart.unredeem";
            if (ports.reportFailure)
                ports.reportFailure(f);
            failed = true;
            break;
        }
        std::exception_ptr error;
        try {
            co_await ports.unredeem(*ticket, *item.ticketLineId);
        } catch (...) {
            // The error is kept so that the cart's existence is checked first, and a failure is
            // reported only while the cart is still there.
            error = std::current_exception();
        }
        if (!cart)
            co_return CartCustomerChange::failedReported;
        if (error) {
            if (ports.reportFailure)
                ports.reportFailure(network::classifyMoneyFailure(error, "cart.unredeem"));
            failed = true;
            break;
        }
        // Noted before the cart commits, so the ticket is counted even if that commit does not end
        // as quoted.
        touched.insert(*ticket);
        const std::int64_t id = item.id;
        std::function<void(CartNotifier&)> unredeem = [id](CartNotifier& c) { c.setServiceRedemption(id, std::nullopt); };
        const auto commit = co_await cart->commitServerWritten(std::move(unredeem), true);
        if (!cart)
            co_return CartCustomerChange::failedReported;
        if (commit != ServerWrittenCommit::quoted) {
            failed = true;
            break;
        }
    }
    // This also runs after a failure partway: if two lines on ticket 7 were taken back and a third
    // failed, the callback gets 7 once.
    if (!touched.empty() && ports.ticketsTouched)
        ports.ticketsTouched(touched);
    if (failed)
        co_return CartCustomerChange::failedReported;
    bool ok = false;
    if (customer)
        ok = co_await cart->selectCustomer(*customer);
    else
        ok = co_await cart->clearCustomer();
    if (!cart)
        co_return CartCustomerChange::failedReported;
    // Success alone is not enough, since the state may hold a different customer by the time the
    // wait ends.
    co_return ok && cart->state()->customerId() == wanted ? CartCustomerChange::landed
                                                          : CartCustomerChange::failedReported;
}

} // namespace glimmerpad::checkin
