#pragma once

// The check-in's steps as the appointment detail sheet takes them: the amount of each open-priced
// line not paid by a package, and the notice of the packages the check-in could not apply.

namespace glimmerpad {
class KitDialogs;
}
namespace glimmerpad::appointment {
struct ApptDetailPorts;
}

namespace glimmerpad::checkin {

void fillApptDetailCheckInSteps(appointment::ApptDetailPorts& ports, KitDialogs* dialogs);

} // namespace glimmerpad::checkin
