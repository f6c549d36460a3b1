#pragma once

// Opening the appointment detail sheet: from the calendar with the item it shows, and from an
// appointment as the primary sent it (a customer's overview, the dashboard, the turn sheet). The
// sheet is built over the device's clients and the kit's dialogs, shown on the dialog host, and
// gone when it closes.

#include "features/appointment/data/appt_item.h"
#include "features/appointment/presentation/appt_detail_view_model.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad {
class KitDialogs;
struct ScreenServices;
}
namespace glimmerpad::obs {
class ObsLogger;
}
namespace glimmerpad::resources {
class ResourceQueries;
}

namespace glimmerpad::appointment {

// What the sheet is built over; any part may be missing (its dialogs then answer nothing, its reads
// nothing).
struct ApptDetailWiring {
    std::shared_ptr<const ScreenServices> services;
    KitDialogs* dialogs = nullptr;
    std::shared_ptr<AppointmentRepository> appointments;
    std::shared_ptr<RecurringAppointmentRepository> series;
    resources::ResourceQueries* resources = nullptr;
    std::shared_ptr<obs::ObsLogger> logger;
    std::function<bool()> use24h; // the appointment clock setting; 12-hour when empty
    std::function<QCoro::Task<booking::StoreHours>()> storeHours; // open at every moment when empty
    std::function<bool(Permission)> holds;
    std::function<QCoro::Task<bool>(Permission)> elevate;
    std::function<QCoro::Task<bool>(QString cloudBookingId)> checkDepositRefund;
    std::function<void(std::int64_t ticketId)> openTicket;
    // Stays empty until the device has the online deposits client.
    std::function<QCoro::Task<>(QString cloudBookingId, std::int64_t refundCents)> refundKeptDeposit;
    // What later features add: the deposit questions and check, the check-in's prices and package
    // notice.
    std::function<void(ApptDetailPorts&)> depositPorts;
    std::function<void(ApptDetailPorts&)> checkInPorts;
    // Fills the hooks of the flows other sources add.
    std::function<void(ApptDetailViewModel&)> attachFlows;
};

// The sheet's surroundings over the wiring.
ApptDetailPorts apptDetailPorts(const ApptDetailWiring& wiring);

// The status writer of the appointment and the callbacks of both openers; `resourceWarning` (the calendar's) toasts when
// the status change left a resource over-booked.
ApptDetailCallbacks apptDetailCallbacks(const ApptDetailWiring& wiring, std::int64_t appointmentId, bool resourceWarning);

// Shows the sheet for the item until it closes.
QCoro::Task<> showApptDetailDialog(ApptDetailWiring wiring, ApptItemPtr item, ApptDetailSetup setup,
                                   ApptDetailCallbacks callbacks);
// Shows the sheet for an appointment as the primary sent it, with the openers' callbacks and the
// store's clock setting (12-hour while it is not known).
QCoro::Task<> showApptDetailFromDto(ApptDetailWiring wiring, AppointmentDto dto, std::optional<std::int64_t> focusGuestIndex);

} // namespace glimmerpad::appointment
