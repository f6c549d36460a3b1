/*
 * Reloads one customer's notes and hands the alerts derived from them to the cart, through two
 * functions the cart supplies. The work counts only while the cart holds that customer, and
 * anything thrown on the way ends as a filed event.
 */
#include "features/customers/presentation/customer_cart_alerts.h"

#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "features/customers/data/customer_notes_repository.h"

namespace glimmerpad::customers {

QCoro::Task<> syncCartCustomerAlerts(CartCustomerPort cart, ScreenServices services, std::int64_t customerId) {
    if (!cart.selectedCustomerId || !cart.refreshAlerts || cart.selectedCustomerId() != customerId)
        co_return;
    try {
        CustomerNotesRepository repository(services.requireClient());
        const std::vector<CustomerNoteDto> notes = co_await repository.list(customerId);
        // The selection may have changed while the read was suspended; notes read for the earlier
        // customer are then dropped.
        if (cart.selectedCustomerId() != customerId)
            co_return;
        const CustomerAlertSummary alerts = customerAlertsOf(notes);
        // The alerts are captured by value, so the function does not depend on this coroutine's
        // locals.
        cart.refreshAlerts(customerId, [alerts](const models::CustomerDto& c) {
            return c.withAlerts(alerts.alertNotes, alerts.allergyNotes, alerts.isBlacklisted);
        });
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        obs::ObsEventDraft draft =
            obs::failureEvent("cart: customer alert refresh failed (" + obs::errorTypeName(error) + ")", error);
        draft.context["reason"] = "cart_customer_alert_refresh_failed";
        draft.context["customerId"] = customerId;
        services.file(std::move(draft));
    }
}

} // namespace glimmerpad::customers
