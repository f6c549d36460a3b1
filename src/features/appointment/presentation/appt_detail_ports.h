#pragma once

// What the appointment detail sheet reaches outside itself: the opener's callbacks, the clients it
// writes through, the dialogs it asks its questions in, the store's resources, the toasts and the
// event logger. The appointment module fills them over the device's clients and the kit's dialogs;
// tests give fakes. An empty dialog port answers "backed out", an empty read "nothing there".

#include "core/models/permission.h"
#include "core/observability/obs_event.h"
#include "core/utils/money.h"
#include "features/appointment/data/appointment_dto.h"
#include "core/booking/store_hours.h"
#include "core/models/customer_dto.h"
#include "features/appointment/data/appointment_repository.h"
#include "features/appointment/data/calendar_staff.h"
#include "features/appointment/data/recurring_appointment_repository.h"
#include "features/resources/data/resource_repository.h"
#include "shared/ui/app_toast.h" // money_failure_message.h keeps a QPointer to it
#include "shared/ui/money_failure_message.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace glimmerpad::appointment {

// The opener's side: its status writer and what it is told after a save. The data domains to read
// again come from the primary's replies, so the callbacks only keep their order and roles.
struct ApptDetailCallbacks {
    // The status writer of every target status but "checked_in"; the ticket id of the reply.
    std::function<QCoro::Task<std::optional<std::int64_t>>(QString status, std::optional<QString> cancelReason,
                                                           std::optional<std::int64_t> depositRefundCents)>
        onStatusChange;
    std::function<void()> onCheckedIn;
    std::function<void()> onStaffChanged;
    std::function<void()> onResourcesChanged;
    std::function<void()> onSeriesCancelled;
    std::function<void()> onChanged;
};

enum class ApptToastKind { success, warning, error };

// Why the deposit question is asked.
enum class ApptDepositKind { cancel, noShow };

// A typed failure of the online deposit service.
class OnlineDepositFailure : public std::runtime_error {
public:
    explicit OnlineDepositFailure(OnlineDepositError error)
        : std::runtime_error("OnlineDepositException"), error(error) {}
    OnlineDepositError error;
};

// The name of an online deposit failure as reason codes carry it ("resultUnknown").
const char* onlineDepositErrorName(OnlineDepositError error);

// A service and the technician to take it, as the line dialog answers them.
struct ApptLineChoice {
    std::int64_t serviceId = 0;
    QString serviceName;
    std::int64_t staffId = 0;
    QString staffName;
    std::int64_t blockMinutes = 45; // the service's length with its extra time
    std::optional<std::int64_t> categoryId; // the service's category
};

// What the add-guest dialog answers: the guest's customer (none: a placeholder guest) and lines.
struct ApptNewGuest {
    std::optional<std::int64_t> customerId;
    std::vector<ApptLineChoice> lines;
};

// What the fill-in-name dialog answers.
struct ApptGuestName {
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email;
};

struct ApptDetailPorts {
    // ---- the primary ----
    std::shared_ptr<AppointmentRepository> appointments;
    std::shared_ptr<RecurringAppointmentRepository> series;
    // Refunds part of a kept online deposit by the booking's cloud id. Empty until the device has the
    // online deposits client: it then fails with OnlineDepositError::OldPrimary.
    std::function<QCoro::Task<>(QString cloudBookingId, std::int64_t refundCents)> refundKeptDeposit;
    // Settles a deposit refund whose outcome is unknown: asks the right to refund itself, tells the
    // result itself, and answers true once the outcome is known.
    std::function<QCoro::Task<bool>(QString cloudBookingId)> checkDepositRefund;

    // ---- the store's active resources ----
    // Starts watching them; `changed` is told after each read. The watch ends with the handle.
    std::function<std::shared_ptr<void>(std::function<void()> changed)> watchResources;
    // Their current value: none while loading or after a failed read.
    std::function<std::optional<std::vector<resources::ResourceDto>>()> resources;

    // ---- questions (none or false: backed out) ----
    // The cancel confirmation: the reason chosen.
    std::function<QCoro::Task<std::optional<QString>>(QString summary, std::int64_t people)> confirmCancel;
    std::function<QCoro::Task<bool>(QString summary, std::int64_t people)> confirmNoShow;
    // "this", "this_and_following" or "all".
    std::function<QCoro::Task<std::optional<QString>>()> pickSeriesScope;
    // The cents to refund of the deposit (0 keeps it).
    std::function<QCoro::Task<std::optional<std::int64_t>>(std::int64_t depositCents, QString depositStatus, ApptDepositKind)>
        askDepositRefund;
    // The cents to refund of a kept online deposit (no "keep" choice).
    std::function<QCoro::Task<std::optional<std::int64_t>>(std::int64_t depositCents)> askKeptDepositRefund;
    // The prices of the open-priced lines by line id; none when backed out of one or the sheet
    // went away (`shown` false).
    std::function<QCoro::Task<std::optional<std::map<std::int64_t, Money>>>(std::vector<ApptServiceDto>,
                                                                          std::function<bool()> shown)>
        checkInPrices;
    std::function<QCoro::Task<>(std::vector<ApptPackageFallback>)> showPackageFallbacks;
    // The line dialog: a service other than `currentService` and a technician who can still take
    // it at `at`.
    std::function<QCoro::Task<std::optional<ApptLineChoice>>(QString title, QDateTime at,
                                                             std::optional<std::int64_t> currentService,
                                                             std::optional<std::int64_t> initialStaff)>
        pickLine;
    // The add-guest dialog: a customer or none, and up to three lines starting at `at`.
    std::function<QCoro::Task<std::optional<ApptNewGuest>>(std::int64_t guestNumber, QDateTime at)> pickGuest;
    // Whether the technician can still be chosen at `at` for a service of the category (true when
    // it cannot be told); asked after each pick, before anything is sent.
    std::function<QCoro::Task<bool>(std::int64_t staffId, std::optional<std::int64_t> categoryId, QDateTime at)>
        staffStillPickable;
    // A question with a "no" and a "yes" button, `danger` drawing "yes" in the destructive colour.
    std::function<QCoro::Task<bool>(QString title, QString text, QString no, QString yes, bool danger)> ask;
    std::function<QCoro::Task<std::optional<models::CustomerDto>>()> pickCustomer;
    std::function<QCoro::Task<std::optional<ApptGuestName>>()> askGuestName;
    // The staff members' leave (none: not known) and the store's hours.
    std::function<QCoro::Task<std::optional<StaffLeaveInputs>>(std::vector<std::int64_t>)> leaveInputs;
    std::function<QCoro::Task<booking::StoreHours>()> storeHours;
    // The signed-in staff holds the permission; the privilege dialog's answer (true: approved).
    std::function<bool(Permission)> holds;
    std::function<QCoro::Task<bool>(Permission)> elevate;

    // ---- the surroundings ----
    std::function<void(ApptToastKind, QString, std::optional<int> durationMs)> toast;
    std::function<void(obs::ObsEventDraft)> report;
    // Shows a ticket on the ticket screen; a sheet without it offers no ticket to open.
    std::function<void(std::int64_t ticketId)> openTicket;
    // A user action: code, English sentence, ids.
    std::function<void(std::string, QString, nlohmann::ordered_json)> recordAction;
    std::function<QDateTime()> clock; // the system's local time when empty
};

} // namespace glimmerpad::appointment
