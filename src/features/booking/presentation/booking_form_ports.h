#pragma once
// What the booking form reaches outside itself: the dialogs it opens, the reads and writes it makes,
// the clock, the store's hours and the toasts. The booking module fills them from the device's
// repositories and the kit's dialogs; tests give fakes. An empty read counts as "nothing there".

#include "core/booking/explicit_timing.h"
#include "core/booking/recurrence.h"
#include "core/booking/service_availability.h"
#include "core/models/customer_dto.h"
#include "core/models/service_dto.h"
#include "core/observability/obs_event.h"
#include "features/appointment/data/appointment_repository.h"
#include "features/appointment/data/calendar_staff.h"
#include "features/appointment/data/recurring_appointment_repository.h"
#include "features/customers/data/customer_package_repository.h"
#include "features/resources/data/resource_repository.h"
#include "features/staff/data/staff_availability.h"
#include "features/staff/data/staff_schedule_cache.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::booking {

// The service picker's limit: how many more services the person may get, and the text to show when full.
struct ServicePickLimit {
    int left = 0;
    QString message;
};

// What the staff picker is opened with for one line.
struct StaffPickRequest {
    std::int64_t categoryId = 0;
    std::optional<QDateTime> at;           // none: now
    std::optional<std::int64_t> currentStaffId;
    std::set<std::int64_t> excludeIds;
    bool showBusy = false;
};

// What the line timing dialog is opened with.
struct LineTimingRequest {
    QString serviceName;
    std::int64_t baseMinutes = 0;
    std::int64_t extraTimeMinutes = 0;
    LineTiming initialTiming;
    QDateTime orderStart;
    bool use24h = false;
    std::function<std::optional<QString>(const LineTiming&)> problemFor;
};

enum class ToastKind { success, warning, error };

// One line of a walk-in ticket as the form opens it: the price in cents (0 on a package card), the
// typed price only when no card pays.
struct WalkInService {
    std::int64_t serviceId = 0;
    QString serviceName;
    Money price;
    std::optional<std::int64_t> staffId;
    std::optional<std::int64_t> customerPackageId;
    std::optional<std::int64_t> resourceId;
    std::optional<Money> customPrice;
};

struct BookingFormPorts {
    // ---- dialogs: none when dismissed ----
    std::function<QCoro::Task<std::optional<std::vector<models::ServiceDto>>>(std::optional<ServicePickLimit>)> pickServices;
    std::function<QCoro::Task<std::optional<models::CustomerDto>>()> pickCustomer;
    std::function<QCoro::Task<std::optional<std::int64_t>>()> addCustomer; // the new customer's id
    std::function<QCoro::Task<bool>(models::CustomerDto)> customerAlerts;  // true: go on with the customer
    // The answer's staff id is none for the "Unassigned" tile.
    std::function<QCoro::Task<std::optional<std::optional<std::int64_t>>>(StaffPickRequest)> pickStaff;
    std::function<QCoro::Task<std::optional<Money>>(QString serviceName)> enterAmount;
    std::function<QCoro::Task<std::optional<LineTiming>>(LineTimingRequest)> editTiming;
    // A question with a "no" and a "yes" button: true only for "yes".
    std::function<QCoro::Task<bool>(QString title, QString text, QString no, QString yes)> ask;
    std::function<QCoro::Task<std::optional<QDate>>(QDate initial, QDate first, QDate last)> pickDate;
    std::function<QCoro::Task<std::optional<QTime>>(QTime initial)> pickTime;
    std::function<void(ToastKind, QString)> toast;

    // ---- reads ----
    std::function<QCoro::Task<std::vector<models::CustomerDto>>()> customers;
    std::function<QCoro::Task<std::vector<staff::StaffDto>>()> activeStaff;
    std::function<QCoro::Task<staff::OnDutyStaffIds>(QDateTime)> onDutyAt;
    std::function<QCoro::Task<staff::StaffPickerSource>(QDateTime)> staffSourceAt;
    std::function<QCoro::Task<std::optional<appointment::StaffLeaveInputs>>(std::vector<std::int64_t>)> leaveInputs;
    std::function<QCoro::Task<std::vector<ServiceAvailabilityRow>>(std::int64_t serviceId)> serviceHours;
    std::function<QCoro::Task<std::vector<models::ServiceDto>>()> activeServices;
    std::function<QCoro::Task<std::vector<customers::CustomerPackageDto>>(std::int64_t customerId)> packages;
    std::function<QCoro::Task<network::CustomerRisk>(std::int64_t customerId)> customerRisk;
    std::function<QCoro::Task<std::set<std::int64_t>>()> busyStaffNow;
    std::function<QCoro::Task<std::vector<resources::ResourceDto>>(std::int64_t serviceId)> serviceResources;
    std::function<QCoro::Task<std::vector<resources::ResourceDto>>()> allResources;
    std::function<QCoro::Task<std::set<std::int64_t>>()> resourcesInUse;
    std::function<QCoro::Task<std::vector<resources::BusyResource>>(std::int64_t serviceId)> busyResources;

    // ---- writes ----
    std::function<QCoro::Task<appointment::CreatedAppointment>(appointment::NewAppointment)> createAppointment;
    std::function<QCoro::Task<appointment::RecurrenceResult>(appointment::NewSeries)> createSeries;
    // The new ticket's id.
    std::function<QCoro::Task<std::int64_t>(std::optional<std::int64_t> customerId, std::vector<WalkInService>,
                                            std::optional<QString> notes, std::string idempotencyKey)>
        createTicket;

    // ---- the surroundings ----
    std::function<QDateTime()> clock;                     // the system's local time when empty
    std::function<bool(const QDate&, int minute)> isOpenAt; // the store's hours; open when empty
    std::function<bool()> use24h;                         // the store's appointment clock; 12-hour when empty
    std::function<void(obs::ObsEventDraft)> report;       // the event logger
    // A user action: code, English sentence, ids.
    std::function<void(std::string, QString, nlohmann::ordered_json)> recordAction;
};

} // namespace glimmerpad::booking
