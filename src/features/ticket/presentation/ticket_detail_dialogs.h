#pragma once

// The dialogs the ticket panel opens itself: the staff picker and the amount pad, on the kit's
// overlay of the screen's engine.

#include "features/ticket/presentation/ticket_detail_view_model.h"
#include "shared/ui/screen_services.h"

namespace glimmerpad::ticket {

// Fills the picker, the amount pad and the staff names of the ports; leaves them empty when the
// screen has no dialogs (a screen shown alone).
void addTicketDetailDialogs(TicketDetailPorts& ports, const ScreenServices& services);

} // namespace glimmerpad::ticket
