#pragma once

// The appointment feature's module: the device's one appointment client and series client, the
// appointment reads every screen shares (by window, by check-in window, by customer), the
// calendar's focus request, and the slots through which the screens open the booking form, the
// appointment detail and the booking request detail. Each slot does nothing until the feature that
// shows that dialog fills it; the customer screens open the booking form and an appointment
// through them.

#include "core/booking/store_hours.h"
#include "core/models/customer_dto.h"
#include "features/appointment/data/appointment_dto.h"
#include "features/appointment/data/appt_item.h"
#include "shared/boot/app_context.h"
#include "shared/boot/late_slot.h"
#include "shared/boot/root_module.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QString>
#include <QTime>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::appointment {

class AppointmentFocusNotifier;
class AppointmentQueries;
class BookingRequestQueries;
struct BookingInboxDeps;
class AppointmentRepository;
class RecurringAppointmentRepository;
struct ApptDetailPorts;

// How the booking form opens: a walk-in ticket now, or an appointment (the calendar's way).
enum class BookingMode { walkin, appointment };

// The booking form's presets.
struct BookingModalRequest {
    BookingMode mode = BookingMode::appointment;
    std::optional<models::CustomerDto> initialCustomer;
    std::optional<QDate> initialDate;
    std::optional<std::int64_t> initialPackageCardId;
    std::optional<std::int64_t> initialStaffId;
    std::optional<QTime> initialTime;
};

// One appointment's detail, opened on a guest's lines when given: the item as the calendar shows it,
// or, without one, the appointment read by its id.
struct ApptDetailRequest {
    std::int64_t appointmentId = 0;
    std::optional<std::int64_t> focusGuestIndex;
    ApptItemPtr item;
};

// The store settings the calendar reads, filled by the settings feature: the slot interval (15, 30
// or 60 minutes), the 24-hour clock, the store's hours, and a way to hear when the first two change
// (for as long as `receiver` lives).
struct ApptCalendarSettings {
    std::function<int()> slotMinutes;
    std::function<bool()> use24h;
    std::function<QCoro::Task<booking::StoreHours>()> storeHours;
    std::function<void(QObject* receiver, std::function<void()> changed)> onChange;
};

// Each finishes when its dialog closed.
using ShowBookingModal = boot::LateSlot<QCoro::Task<>(BookingModalRequest)>;
using ShowApptDetail = boot::LateSlot<QCoro::Task<>(ApptDetailRequest)>;
using ShowApptDetailFromDto = boot::LateSlot<QCoro::Task<>(AppointmentDto, std::optional<std::int64_t> focusGuestIndex)>;
// What later features add to the detail sheet's surroundings: the deposit questions and the refund
// check (the booking feature), the check-in's line prices and package notice (the front desk).
using ApptDetailPortsSlot = boot::LateSlot<void(ApptDetailPorts&)>;
using ShowBookingRequestDetail = boot::LateSlot<QCoro::Task<>(std::int64_t requestId)>;
// The booking request inbox, as a sheet from the bottom or as a dialog; each finishes when it closed.
using ShowBookingRequests = std::function<QCoro::Task<>()>;
// An online booking's appointment (a bell's related id), with the bell's type and title for a
// follow-up notification.
using ShowConfirmedBooking =
    std::function<QCoro::Task<>(std::int64_t relatedId, std::optional<QString> bellType, std::optional<QString> title)>;

class AppointmentModule final : public boot::FeatureModule {
public:
    explicit AppointmentModule(boot::RootObjects& objects);

    // The clients over the device's API client, the shared reads on the domain bus, the focus, and
    // the customer screens' booking form and appointment opener pointed at the slots.
    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext& context) override;
    // "appointments": the appointment book.
    void registerScreens(boot::ScreenNeedsRegistry& screens) override;

private:
    boot::RootObjects& objects_;
    std::shared_ptr<AppointmentRepository> repository_;
    std::shared_ptr<RecurringAppointmentRepository> series_;
    AppointmentQueries* queries_ = nullptr;
    AppointmentFocusNotifier* focus_ = nullptr;
    BookingRequestQueries* requestQueries_ = nullptr;
    std::shared_ptr<BookingInboxDeps> inbox_;
    ShowBookingModal bookingModal_;
    ShowApptDetail detail_;
    ShowApptDetailFromDto detailFromDto_;
    ApptDetailPortsSlot detailDepositPorts_;
    ApptDetailPortsSlot detailCheckInPorts_;
    ShowBookingRequestDetail requestDetail_;
};

} // namespace glimmerpad::appointment

// What the appointment feature publishes.
namespace glimmerpad::boot::providers {
inline constexpr Provider<std::shared_ptr<appointment::AppointmentRepository>> appointmentRepository{
    "appointmentRepositoryProvider"};
inline constexpr Provider<std::shared_ptr<appointment::RecurringAppointmentRepository>> recurringAppointmentRepository{
    "recurringAppointmentRepositoryProvider"};
// The appointment reads by window, check-in window and customer.
inline constexpr Provider<appointment::AppointmentQueries*> appointmentQueries{"appointmentQueriesProvider"};
inline constexpr Provider<appointment::AppointmentFocusNotifier*> appointmentFocus{"appointmentFocusProvider"};
inline constexpr Provider<appointment::ApptCalendarSettings> apptCalendarSettings{"apptCalendarSettingsProvider"};
inline constexpr Provider<appointment::ShowBookingModal> showBookingModal{"showBookingModalProvider"};
inline constexpr Provider<appointment::ShowApptDetail> showApptDetailDialog{"showApptDetailDialogProvider"};
inline constexpr Provider<appointment::ShowApptDetailFromDto> showApptDetailFromDto{"showApptDetailFromDtoProvider"};
inline constexpr Provider<appointment::ApptDetailPortsSlot> apptDetailDepositPorts{"apptDetailDepositPortsProvider"};
inline constexpr Provider<appointment::ApptDetailPortsSlot> apptDetailCheckInPorts{"apptDetailCheckInPortsProvider"};
inline constexpr Provider<appointment::ShowBookingRequestDetail> showBookingRequestDetailDialog{
    "showBookingRequestDetailDialogProvider"};
// The booking request and customer reschedule reads (the lists, one request, the count).
inline constexpr Provider<appointment::BookingRequestQueries*> bookingRequestQueries{"bookingRequestQueriesProvider"};
inline constexpr Provider<appointment::ShowBookingRequests> showBookingRequestsSheet{"showBookingRequestsSheetProvider"};
inline constexpr Provider<appointment::ShowBookingRequests> showBookingRequestsDialog{"showBookingRequestsDialogProvider"};
inline constexpr Provider<appointment::ShowConfirmedBooking> showConfirmedBookingDialog{"showConfirmedBookingDialogProvider"};
} // namespace glimmerpad::boot::providers
