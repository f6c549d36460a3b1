#pragma once

#include "features/customers/data/customer_booking_handoff.h"
#include "features/customers/data/customer_overview.h"
#include "features/customers/presentation/customer_dialogs.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad {
class KitDialogs;
}

namespace glimmerpad::customers {

class CustomerDialogSource;

// The shared customer dialogs over the primary: the alert chain's ports, the same-phone check and
// the add-customer dialog's model, each reading and writing through the customer data source and
// opening its dialogs on the kit's overlay.
class CustomerDialogPorts {
public:
    using ReportFailure = AddCustomerDialogModel::ReportFailure;
    CustomerDialogPorts(KitDialogs& dialogs, CustomerDialogSource& source, ReportFailure report = {})
        : dialogs_(dialogs), source_(source), report_(std::move(report)) {}

    // The blacklist warning, the allergies and the notes not shown before, for a customer by id.
    CustomerAlertPorts alertPorts();
    // A customer a screen picked from its own list: the alerts name them.
    void remember(const models::CustomerDto& customer);

    // Before a customer is saved with a phone: the other customers on that phone to pick from or
    // to set aside. Without a match, or when the look-up fails, the save goes on (a different
    // person); none when staff cancelled.
    QCoro::Task<std::optional<SamePhoneChoice>> confirmSamePhone(std::optional<QString> phone,
                                                                 bool canPickExisting = true,
                                                                 std::optional<std::int64_t> excludeId = std::nullopt);

    // A new add-customer dialog's model, owned by `parent`.
    AddCustomerDialogModel* newAddCustomerDialog(QObject* parent = nullptr);

    // Where the customer screens hand a customer to the booking form. Until the booking form fills
    // it, a hand-off ends at once and opens nothing; callers read it at each use.
    void setBookingForm(OpenBooking open) { *booking_ = std::move(open); }
    OpenBooking bookingForm() const {
        return [slot = booking_](CustomerBookingRequest request) {
            return [](std::decay_t<decltype(slot)> slot, CustomerBookingRequest request) -> QCoro::Task<> {
                if (*slot)
                    co_await (*slot)(std::move(request));
            }(slot, std::move(request));
        };
    }

    // Where the customer screens open one of the customer's appointments (the appointment and the
    // customer's guest index in it). Until the appointment detail fills it, opening shows nothing.
    using OpenAppointment = std::function<void(const CustomerAppointment&, std::optional<std::int64_t> focusGuestIndex)>;
    void setOpenAppointment(OpenAppointment open) { *appointment_ = std::move(open); }
    OpenAppointment openAppointment() const {
        return [slot = appointment_](const CustomerAppointment& appointment, std::optional<std::int64_t> focusGuestIndex) {
            if (*slot)
                (*slot)(appointment, focusGuestIndex);
        };
    }

private:
    KitDialogs& dialogs_;
    CustomerDialogSource& source_;
    ReportFailure report_;
    std::shared_ptr<OpenBooking> booking_ = std::make_shared<OpenBooking>();
    std::shared_ptr<OpenAppointment> appointment_ = std::make_shared<OpenAppointment>();
};

} // namespace glimmerpad::customers
