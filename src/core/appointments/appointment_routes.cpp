#include "core/appointments/appointment_routes.h"

#include "core/appointments/appointment_booking_routes.h"
#include "core/appointments/appointment_check_in_routes.h"
#include "core/appointments/appointment_move_routes.h"
#include "core/appointments/appointment_status_routes.h"

namespace glimmerpad::network {

AppointmentMerchantOperations& mountAppointmentRoutes(Router& router, const RouteDeps& deps,
                                                      AppointmentServices services) {
    // PATCH /api/appointments/<id> is mounted by every class, each for its kinds of change; the status
    // class comes last, as it also answers what the others leave.
    router.mount<AppointmentBookingRoutes>(deps, services);
    router.mount<AppointmentMoveRoutes>(deps, services);
    router.mount<AppointmentCheckInRoutes>(deps, services);
    router.mount<AppointmentStatusRoutes>(deps, services);
    return router.keep(std::make_shared<AppointmentMerchantOperations>(deps, std::move(services)));
}

} // namespace glimmerpad::network
