#pragma once
// The booking feature's module: fills the one booking form slot, so that the calendar's openers
// and the customer screens' hand-off (a booking, a check-in as a walk-in, a package card) open the
// booking form over the device's repositories and the kit's dialogs.

#include "features/booking/presentation/booking_form_ports.h"
#include "features/booking/presentation/booking_form_view_model.h"
#include "features/card_transactions/presentation/online_deposit_dialogs.h"
#include "features/staff/data/staff_session_service.h"
#include "shared/boot/app_context.h"
#include "shared/boot/root_module.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad {
class KitDialogs;
struct ScreenServices;
}
namespace glimmerpad::appointment {
struct BookingModalRequest;
struct ApptDetailPorts;
}
namespace glimmerpad::customers {
class CustomerDialogPorts;
}
namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::booking {

// What the booking form takes from features that build on this one (the catalogue and the store's
// settings, the desk's tickets, the checkout's customer picker). The composition root fills it;
// any part may be missing.
// Opens a walk-in ticket under the key; the ticket's id.
using BookingWalkInTicket =
    std::function<QCoro::Task<std::int64_t>(std::optional<std::int64_t> customerId, std::vector<WalkInService>,
                                            std::optional<QString> notes, std::string idempotencyKey)>;
// The staff busy on an open ticket now, whom the walk-in's staff picker leaves out.
using BookingBusyStaffNow = std::function<QCoro::Task<std::set<std::int64_t>>()>;

// The catalogue's services as the booking form reads them.
struct BookingServiceReads {
    // The services pickers offer, in catalogue order.
    std::function<QCoro::Task<std::vector<models::ServiceDto>>()> pickableServices;
    std::function<QCoro::Task<std::vector<models::ServiceDto>>()> activeServices;
    std::function<QCoro::Task<std::vector<ServiceAvailabilityRow>>(std::int64_t serviceId)> serviceHours;
};

// The store's hours and the appointment clock.
struct BookingStoreHours {
    std::function<bool(const QDate&, int minute)> isOpenAt;
    std::function<bool()> use24h;
};

struct BookingSettingsReads {
    // The services pickers offer, in catalogue order.
    std::function<QCoro::Task<std::vector<models::ServiceDto>>()> pickableServices;
    std::function<QCoro::Task<std::vector<models::ServiceDto>>()> activeServices;
    std::function<QCoro::Task<std::vector<ServiceAvailabilityRow>>(std::int64_t serviceId)> serviceHours;
    std::function<bool(const QDate&, int minute)> isOpenAt; // the store's hours
    std::function<bool()> use24h;                           // the appointment clock setting
    // Opens a walk-in ticket under the key; the ticket's id.
    std::function<QCoro::Task<std::int64_t>(std::optional<std::int64_t> customerId, std::vector<WalkInService>,
                                            std::optional<QString> notes, std::string idempotencyKey)>
        createTicket;
    // The staff busy on an open ticket now, whom the walk-in's staff picker leaves out.
    std::function<QCoro::Task<std::set<std::int64_t>>()> busyStaffNow;
    // The customer picker, its alerts passed; none when closed without a choice.
    std::function<QCoro::Task<std::optional<models::CustomerDto>>()> pickCustomer;
};

// What the booking form is built over. Any part may be missing: its dialogs then answer nothing
// and its reads nothing.
struct BookingWiring {
    std::shared_ptr<const ScreenServices> services;
    KitDialogs* dialogs = nullptr;
    std::shared_ptr<appointment::AppointmentRepository> appointments;
    std::shared_ptr<appointment::RecurringAppointmentRepository> series;
    std::shared_ptr<resources::ResourceRepository> resources;
    staff::StaffScheduleCache* schedule = nullptr;
    BookingSettingsReads settings;
    customers::CustomerDialogPorts* customerDialogs = nullptr;
    std::shared_ptr<obs::ObsLogger> logger; // the user actions' breadcrumbs
};

// The form's surroundings over the device's repositories and the kit's dialogs.
BookingFormPorts bookingFormPorts(const BookingWiring& wiring);
// The appointment detail sheet's line dialog (the form's service picker, then its staff picker),
// the technician check after it, the customer picker and the deposit questions and check.
void fillApptDetailBookingPorts(const BookingWiring& wiring, appointment::ApptDetailPorts& ports);
// The Online Transactions view's refund dialog, deposit refund check (behind its own PIN, which ends
// with the check) and bill deposit texts, over the kit's dialogs and the staff session.
card_transactions::OnlineDepositDialogs onlineDepositDialogs(KitDialogs* dialogs, std::shared_ptr<const ScreenServices> services,
                                                             QPointer<staff::StaffSessionService> who,
                                                             staff::PrivilegeElevation elevate);
// The form's presets from an opener's request.
BookingFormPresets bookingFormPresets(const appointment::BookingModalRequest& request);

class BookingModule final : public boot::FeatureModule {
public:
    explicit BookingModule(boot::RootObjects& objects) : objects_(objects) {}

    void build(const boot::AppContext& context) override;
    // The Online Transactions view's refund dialog, deposit refund check and bill deposit texts.
    void publish(boot::AppContext& context) override;

private:
    boot::RootObjects& objects_;
};

} // namespace glimmerpad::booking

namespace glimmerpad::boot::providers {
// What the booking form reads of the features built on it, each published by the feature that
// owns it: the walk-in ticket by the check-in, the staff busy now by the front desk, the services
// by the catalogue, the store's hours and clock by the settings.
inline constexpr Provider<booking::BookingWalkInTicket> bookingWalkInTicket{"bookingWalkInTicketProvider"};
inline constexpr Provider<booking::BookingBusyStaffNow> bookingBusyStaffNow{"bookingBusyStaffNowProvider"};
inline constexpr Provider<booking::BookingServiceReads> bookingServiceReads{"bookingServiceReadsProvider"};
inline constexpr Provider<booking::BookingStoreHours> bookingStoreHours{"bookingStoreHoursProvider"};
} // namespace glimmerpad::boot::providers
