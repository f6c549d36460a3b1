#pragma once

// Moving an appointment: a move with its staff, the previews of a move or a line edit, and the
// "reschedule" (a new start or length), "resources" and "staff" changes of PATCH.

#include "core/appointments/appointment_book.h"

namespace glimmerpad::network {

class AppointmentMoveRoutes final : public AppointmentBook {
public:
    using AppointmentBook::AppointmentBook;
    void mount(Router& router);

private:
    HttpResponse move(HttpRequest& request);
    HttpResponse preview(HttpRequest& request);
    HttpResponse change(HttpRequest& request, AppointmentPatchKind kind, const db::Appointment& appt);

    HttpResponse rescheduleRoute(HttpRequest& request, const db::Appointment& appt);
    HttpResponse replaceResources(HttpRequest& request, const db::Appointment& appt);
    HttpResponse reassignStaff(HttpRequest& request, const db::Appointment& appt);
};

} // namespace glimmerpad::network
