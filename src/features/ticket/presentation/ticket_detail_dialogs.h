#pragma once

// The dialogs the ticket panel opens itself: the staff picker and the amount pad, on the kit's
// overlay of the screen's engine.

#include "features/ticket/presentation/ticket_detail_view_model.h"
#include "features/staff/data/staff_session_service.h"
#include "shared/ui/screen_services.h"

namespace glimmerpad::checkin {
class CartAddOns;
}

namespace glimmerpad::ticket {

// Fills the picker, the amount pad and the staff names of the ports; leaves them empty when the
// screen has no dialogs (a screen shown alone).
// The customer picker lists the primary's customers; `addCustomer` (the add-customer dialog with a
// name filled in) adds the row that makes a new one.
// The add-on offer of an added service goes through the cart's add-ons; none without them.
void addTicketDetailDialogs(TicketDetailPorts& ports, const ScreenServices& services,
                            std::function<QCoro::Task<std::optional<std::int64_t>>(QString name)> addCustomer = {},
                            checkin::CartAddOns* addOns = nullptr);

// Asks for a PIN of someone who holds the permission (the shared privilege dialog); none when that
// was refused or cancelled.
using PrivilegeElevate = std::function<QCoro::Task<std::optional<staff::PrivilegeGrant>>(Permission)>;

// The panel's privilege port over the shared dialog: the approver's token for the one edit that
// asked. The device keeps no elevation afterwards, so the approval covers that edit only; an
// approval without a token answers an empty text and the signed-in staff's own token goes.
std::function<QCoro::Task<std::optional<std::string>>(Permission)> privilegeTokenPort(PrivilegeElevate elevate);

} // namespace glimmerpad::ticket
