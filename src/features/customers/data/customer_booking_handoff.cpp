/*
 * Builds the customer for a booking by copying the directory row and adding the alerts summed up
 * from the notes.
 */
#include "features/customers/data/customer_booking_handoff.h"

namespace glimmerpad::customers {

models::CustomerDto bookingCustomerOf(const CustomerMembershipDto& row, const std::vector<CustomerNoteDto>& notes) {
    const CustomerAlertSummary alerts = customerAlertsOf(notes);
    models::CustomerDto c;
    c.id = row.customerId;
    c.name = row.customerName;
    c.phone = row.phone;
    c.email = row.email;
    c.tags = row.tags;
    c.tier = row.tier;
    c.birthday = row.birthday;
    c.storeCredit = row.storeCredit;
    // The alert fields come from the notes, so an outdated list gives outdated warnings.
    c.alertNotes = alerts.alertNotes;
    c.allergyNotes = alerts.allergyNotes;
    c.isBlacklisted = alerts.isBlacklisted;
    c.isGuest = false;
    return c;
}

} // namespace glimmerpad::customers
