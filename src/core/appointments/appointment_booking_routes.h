#pragma once

// The appointment book itself and what a booking is made of: the list and one appointment, a new
// booking and a recurring series, the removal of one, and the changes of its guests, its lines and
// their explicit timing (the "guest", "line", "editLine" and "timing" changes of PATCH).

#include "core/appointments/appointment_book.h"

namespace glimmerpad::network {

class AppointmentBookingRoutes final : public AppointmentBook {
public:
    using AppointmentBook::AppointmentBook;
    void mount(Router& router);

private:
    HttpResponse list(HttpRequest& request);
    HttpResponse get(HttpRequest& request);
    HttpResponse create(HttpRequest& request);
    HttpResponse createRecurring(HttpRequest& request);
    HttpResponse remove(HttpRequest& request);
    HttpResponse change(HttpRequest& request, AppointmentPatchKind kind, const db::Appointment& appt);

    HttpResponse guestChange(HttpRequest& request, const db::Appointment& appt);
    HttpResponse lineChange(HttpRequest& request, const db::Appointment& appt);
    HttpResponse editLineRoute(HttpRequest& request, const db::Appointment& appt);
    HttpResponse timingRoute(HttpRequest& request, const db::Appointment& appt);
};

} // namespace glimmerpad::network
