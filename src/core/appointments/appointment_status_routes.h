#pragma once

// An appointment's status: the "reopen", "revive" and status changes of PATCH (which also answers a
// body that is no change at all), the reopen preview and the changes of a recurring series.

#include "core/appointments/appointment_book.h"

namespace glimmerpad::network {

class AppointmentStatusRoutes final : public AppointmentBook {
public:
    using AppointmentBook::AppointmentBook;
    void mount(Router& router);

private:
    HttpResponse reopenPreview(HttpRequest& request);
    HttpResponse seriesScope(HttpRequest& request);
    HttpResponse change(HttpRequest& request, AppointmentPatchKind kind, const db::Appointment& appt);

    HttpResponse reopen(HttpRequest& request, const db::Appointment& appt);
    HttpResponse revive(HttpRequest& request, const db::Appointment& appt);
    HttpResponse statusMove(HttpRequest& request, const db::Appointment& appt);
};

} // namespace glimmerpad::network
