#pragma once

// The check-in of an appointment (the "checkIn" change of PATCH): its ticket and lines.

#include "core/appointments/appointment_book.h"

namespace glimmerpad::network {

class AppointmentCheckInRoutes final : public AppointmentBook {
public:
    using AppointmentBook::AppointmentBook;
    void mount(Router& router);

private:
    HttpResponse checkIn(HttpRequest& request, const db::Appointment& appt);
};

} // namespace glimmerpad::network
