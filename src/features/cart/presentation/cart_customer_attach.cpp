/*
 * Turns the add-customer dialog's answer into a change of the cart's customer: it loads the record
 * by id, runs the alert chain for a customer who already existed, and hands the converted record
 * to changeCartCustomer. A newly created customer skips the chain. A stop before the change
 * answers none.
 */
#include "features/cart/presentation/cart_customer_attach.h"

#include <QPointer>

namespace glimmerpad::checkin {

models::CustomerDto cartCustomerOf(const models::CustomerUiModel& c) {
    models::CustomerDto d;
    d.id = c.id;
    d.name = c.name;
    if (!c.phone.isEmpty())
        d.phone = c.phone;
    return d.withAlerts(c.alertNotes.isEmpty() ? std::nullopt : std::optional<QString>(c.alertNotes), c.allergyNotes,
                        c.isBlacklisted);
}

QCoro::Task<std::optional<CartCustomerChange>> attachAddedCustomer(CartNotifier& cartRef,
                                                                   std::optional<AddedCustomer> added,
                                                                   CustomerAlertPorts alerts,
                                                                   CartCustomerChangePorts ports) {
    // The cart can be destroyed during an await, so it is watched from before the first one and
    // checked again after the load and after the chain.
    QPointer<CartNotifier> cart(&cartRef);
    if (!added)
        co_return std::nullopt;
    const auto loaded = co_await alerts.loadCustomer(added->customerId);
    if (!cart || !loaded)
        co_return std::nullopt;
    if (added->existing) {
        // The chain sees the record just read, not a second copy.
        CustomerAlertPorts once = alerts;
        once.loadCustomer = [loaded](std::int64_t) {
            // Passed as a parameter so the coroutine's frame owns a copy; a capture would live in
            // the closure instead.
            return [](std::decay_t<decltype(loaded)> loaded) -> QCoro::Task<std::optional<models::CustomerUiModel>> {
                co_return loaded;
            }(loaded);
        };
        const bool proceed = co_await runCustomerAlertChain(added->customerId, once);
        if (!proceed || !cart)
            co_return std::nullopt;
    }
    co_return co_await changeCartCustomer(*cart, cartCustomerOf(*loaded), std::move(ports));
}

} // namespace glimmerpad::checkin
