#pragma once

// Mounts the appointment routes, class by class, and answers the merchant operations over the same
// services: the one line of the handler registry for the appointment book.

#include "core/appointments/appointment_merchant_operations.h"

namespace glimmerpad::network {

AppointmentMerchantOperations& mountAppointmentRoutes(Router& router, const RouteDeps& deps,
                                                      AppointmentServices services = {});

} // namespace glimmerpad::network
