#pragma once
// The booking feature's module: fills the one booking form slot, so that the calendar's openers
// and the customer screens' hand-off (a booking, a check-in as a walk-in, a package card) open the
// booking form over the device's repositories and the kit's dialogs.

#include "features/booking/presentation/booking_form_ports.h"
#include "features/booking/presentation/booking_form_view_model.h"
#include "shared/boot/root_module.h"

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
}
namespace glimmerpad::customers {
class CustomerDialogPorts;
}
namespace glimmerpad::settings {
class CatalogueQueries;
class SettingsProviders;
class StoreInfoProvider;
}

namespace glimmerpad::booking {

// What the booking form is built over. Any part may be missing: its dialogs then answer nothing
// and its reads nothing.
struct BookingWiring {
    std::shared_ptr<const ScreenServices> services;
    KitDialogs* dialogs = nullptr;
    std::shared_ptr<appointment::AppointmentRepository> appointments;
    std::shared_ptr<appointment::RecurringAppointmentRepository> series;
    std::shared_ptr<resources::ResourceRepository> resources;
    staff::StaffScheduleCache* schedule = nullptr;
    settings::CatalogueQueries* catalogue = nullptr;
    settings::SettingsProviders* settings = nullptr;
    settings::StoreInfoProvider* storeInfo = nullptr;
    customers::CustomerDialogPorts* customerDialogs = nullptr;
    std::function<QCoro::Task<std::optional<models::CustomerDto>>()> pickCustomer;
};

// The form's surroundings over the device's repositories and the kit's dialogs.
BookingFormPorts bookingFormPorts(const BookingWiring& wiring);
// The form's presets from an opener's request.
BookingFormPresets bookingFormPresets(const appointment::BookingModalRequest& request);

class BookingModule final : public boot::FeatureModule {
public:
    explicit BookingModule(boot::RootObjects& objects) : objects_(objects) {}

    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext&) override {}

private:
    boot::RootObjects& objects_;
};

} // namespace glimmerpad::booking
