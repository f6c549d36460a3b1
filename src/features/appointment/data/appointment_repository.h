#pragma once

// The one client of the primary's appointment routes. Each operation is one request through the
// client; replies are read into the appointment values, and refused writes become the typed
// failures of appointment_refusals.h (or stay the client's network::ApiError). A write that fails
// at the primary is reported to the observability logger. Nothing is kept between calls: caching
// and reading again belong to the window queries.

#include "core/booking/explicit_timing.h"
#include "core/customers/customer_risk.h"
#include "core/utils/money.h"
#include "features/appointment/data/appointment_dto.h"
#include "features/appointment/data/appointment_refusals.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}
namespace glimmerpad::obs {
struct ObsEventDraft;
}

namespace glimmerpad::appointment {

// An edit of one line as the detail sheet makes it.
struct ApptLineEdit {
    std::int64_t lineId = 0;
    std::optional<std::int64_t> staffId;          // a new staff member
    std::optional<std::int64_t> startOffsetMin;   // a start set by hand
    // Set when the length override is to change; an inner none clears it.
    std::optional<std::optional<std::int64_t>> durationOverrideMin;
    bool moveStartToFirstService = false;
    std::optional<QDateTime> expectedStart;       // the start the editor saw, sent in UTC

    models::Json toJson() const;
};

// {"id"?, "startOffsetMin", "durationOverrideMin"?}: "id" only with a line id.
models::Json lineTimingJson(const booking::LineTiming& timing, std::optional<std::int64_t> lineId = std::nullopt);

// One service of a new booking.
struct ApptServiceChoice {
    std::int64_t serviceId = 0;
    std::int64_t staffId = 0;
    std::optional<std::int64_t> customerPackageId;
    std::int64_t guestIndex = 0;
};

struct ApptGuestChoice {
    std::int64_t guestIndex = 0;
    std::optional<std::int64_t> customerId;
};

// What was typed for a guest without a customer record.
struct TypedGuest {
    QString name;
    std::optional<QString> phone;
};

struct NewAppointment {
    std::int64_t customerId = 0;
    QDateTime scheduledAt;
    std::vector<ApptServiceChoice> services;
    std::vector<ApptGuestChoice> guests;
    std::map<std::int64_t, TypedGuest> typedGuests;
    std::optional<QString> notes;
    std::optional<std::vector<std::int64_t>> resourceIds;
    bool ignoreStaffConflict = false;
    std::optional<std::vector<booking::LineTiming>> timing;
    // Sent as the request's Idempotency-Key when set (a fresh key otherwise); not part of the body.
    std::optional<std::string> idempotencyKey;
};

// The body POST /api/appointments carries for a booking.
models::Json newAppointmentBody(const NewAppointment& booking);

// The resources a booking or status change left over-booked ("resourceConflicts" of its reply):
// the caller shows the resource warning when any.
struct CreatedAppointment {
    std::int64_t id = 0;
    std::vector<std::int64_t> resourceConflicts;
};
struct StatusChange {
    std::optional<std::int64_t> ticketId; // the ticket the change opened or linked
    std::vector<std::int64_t> resourceConflicts;
};
struct ReopenOutcome {
    std::vector<std::int64_t> resourceConflicts;
};

struct CheckInOutcome {
    std::vector<ApptPackageFallback> fallbacks;
    std::optional<std::int64_t> orderNumber;
    std::optional<std::int64_t> ticketId;
};

struct AppointmentListFilter {
    std::optional<QDateTime> from, to, checkedInFrom, checkedInTo;
    std::optional<std::int64_t> customerId;
};

struct GuestServiceChoice {
    std::int64_t serviceId = 0;
    std::int64_t staffId = 0;
    std::optional<std::int64_t> customerPackageId;
};

class AppointmentRepository {
public:
    using ClientSource = std::function<std::shared_ptr<network::ApiClient>()>;
    using Report = std::function<void(obs::ObsEventDraft)>;

    // `client` is read at each call; without `report` nothing is reported.
    explicit AppointmentRepository(ClientSource client, Report report = {});
    virtual ~AppointmentRepository() = default;

    // ---- reads (nothing reported) ----
    virtual QCoro::Task<std::vector<AppointmentDto>> list(AppointmentListFilter filter);
    // None when the primary does not know the appointment (404) or answers without a body.
    QCoro::Task<std::optional<AppointmentDto>> fetchById(std::int64_t id);
    // Reported as "reopenPreview", then passed on as it failed.
    QCoro::Task<ReopenPreview> reopenPreview(std::int64_t id);
    QCoro::Task<network::CustomerRisk> fetchCustomerRisk(std::int64_t customerId);

    // ---- writes ----
    QCoro::Task<CreatedAppointment> create(NewAppointment booking);
    QCoro::Task<StatusChange> updateStatus(std::int64_t id, QString status, std::optional<QString> cancelReason = std::nullopt,
                                           std::optional<std::int64_t> depositRefundCents = std::nullopt);
    // The prices of open-priced lines by line id, sent in dollars; "linePrices" only when any.
    QCoro::Task<CheckInOutcome> checkIn(std::int64_t id, std::map<std::int64_t, Money> linePrices);
    QCoro::Task<ReopenOutcome> reopen(std::int64_t id);
    QCoro::Task<> setResources(std::int64_t id, std::vector<std::int64_t> resourceIds);
    // None clears the explicit timing ("timing": null).
    QCoro::Task<> setTiming(std::int64_t id, std::optional<std::vector<std::pair<std::int64_t, booking::LineTiming>>> timing);
    QCoro::Task<> reschedule(std::int64_t id, QDateTime newStart);
    // (line id, staff id) pairs. AppointmentMoveUnsupportedException when the primary has no move route.
    QCoro::Task<> moveWithStaff(std::int64_t id, QDateTime newStart, std::vector<std::pair<std::int64_t, std::int64_t>> moves);
    // How far the start moved when the edit asked it to follow the first service.
    QCoro::Task<std::optional<std::int64_t>> editLine(std::int64_t id, ApptLineEdit edit);
    QCoro::Task<> addLine(std::int64_t id, std::int64_t guestIndex, std::int64_t serviceId, std::int64_t staffId,
                          std::optional<std::int64_t> startOffsetMin = std::nullopt);
    QCoro::Task<> replaceLine(std::int64_t id, std::int64_t lineId, std::int64_t serviceId,
                              std::optional<std::int64_t> staffId = std::nullopt);
    QCoro::Task<> removeLine(std::int64_t id, std::int64_t lineId);
    QCoro::Task<> addGuest(std::int64_t id, std::optional<std::int64_t> customerId, std::vector<GuestServiceChoice> services,
                           std::optional<std::vector<booking::LineTiming>> timing = std::nullopt);
    QCoro::Task<> removeGuest(std::int64_t id, std::int64_t guestIndex);
    QCoro::Task<> linkGuest(std::int64_t id, std::int64_t guestIndex, std::int64_t customerId);
    QCoro::Task<> renameGuest(std::int64_t id, std::int64_t guestIndex, QString name,
                              std::optional<QString> phone = std::nullopt, std::optional<QString> email = std::nullopt);

    // ---- previews: none when no preview arrived (any status but 200, no body, a reply that does
    // not read, a time-out); never fail, report nothing ----
    QCoro::Task<std::optional<ReschedulePreview>> previewReschedule(std::int64_t id, QDateTime newStart);
    QCoro::Task<std::optional<EditLinePreview>> previewEditLine(std::int64_t id, ApptLineEdit edit,
                                                                std::vector<std::int64_t> alsoStaffIds = {});

private:
    // How a write is sent and what its failure becomes.
    struct WriteCall {
        std::string kind;                  // the report's kind
        std::optional<std::int64_t> id;    // the report's appointment id
        std::string method;
        std::string path;
        RefusalMapping mapping = RefusalMapping::write;
        bool noEmergencyBuffer = false;
        bool moveRoute = false;            // 3 s limits; a 404 without a code: no move route
        std::optional<std::string> idempotencyKey;
    };
    // The reply's body, or the write's failure (reported, then typed or passed on).
    static QCoro::Task<std::string> sendWrite(ClientSource client, Report report, WriteCall call, models::Json body);
    static QCoro::Task<> sendWriteIgnoringReply(ClientSource client, Report report, WriteCall call, models::Json body);
    // A line edit whose reply must hold the appointment's "services": else std::logic_error
    // "<kind>: the Primary did not apply the change".
    static QCoro::Task<std::string> sendLineWrite(ClientSource client, Report report, WriteCall call, models::Json body,
                                                   std::string notApplied);
    // The text of the primary's preview when it answered with an object; none otherwise.
    static QCoro::Task<std::optional<std::string>> sendPreview(ClientSource client, std::int64_t id, models::Json body);
    WriteCall patchCall(std::string kind, std::int64_t id) const;

    ClientSource client_;
    Report report_;
};

// The client's failure as the appointment writes report it: type "api_failure", warning,
// "AppointmentRepository.<kind> failed (ApiError)", context {"reason": kind, "appointmentId"?}.
obs::ObsEventDraft appointmentFailureReport(const std::string& kind, std::exception_ptr failure,
                                            std::optional<std::int64_t> appointmentId);

} // namespace glimmerpad::appointment
