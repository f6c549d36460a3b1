#pragma once

// The appointment as every appointment route answers it: the stored row with its booker, live lines,
// party guests, resources, online reschedule requests and deposit advice, read for many appointments
// in a fixed set of batched queries (never one query per appointment), and its JSON object.

#include "core/appointments/appointment_services.h"
#include "core/database/tables/appointments_table.h"
#include "core/database/tables/booking_requests_table.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

struct HydratedLine {
    std::int64_t id = 0;
    std::int64_t serviceId = 0;
    std::string serviceName;
    std::int64_t serviceBaseMin = 45;
    std::optional<std::string> extraTimesJson;
    std::string priceType;
    std::optional<std::int64_t> staffId; // none when the staff row is gone
    std::optional<std::string> staffName;
    std::int64_t sortOrder = 0;
    std::int64_t guestIndex = 0;
    std::optional<std::int64_t> startOffsetMin;
    std::optional<std::int64_t> durationOverrideMin;
    std::optional<std::int64_t> customerPackageId;
};

struct HydratedGuest {
    std::int64_t guestIndex = 0;
    std::int64_t customerId = 0;
    std::string customerName; // "" when the customer row is gone
    std::vector<std::string> customerTags;
    bool hasAlert = false;
    bool isGuest = false;
};

struct DepositAdvice {
    bool canRefund = false;
    std::optional<std::int64_t> keptAfterRefundCents;
    bool needsDecision = false;
};

struct BookerRow {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::string> phone;
    bool isGuest = false;
    std::vector<std::string> tags;
};

struct HydratedAppointment {
    db::Appointment appt;
    std::optional<BookerRow> customer;
    bool customerHasAlert = false;
    std::vector<std::string> customerTags;
    std::optional<DepositAdvice> depositAdvice;
    std::vector<HydratedGuest> guests;
    std::optional<db::BookingRequest> lastReschedule;
    std::int64_t nextGuestIndex = 1;
    std::optional<db::BookingRequest> pendingReschedule;
    std::vector<std::int64_t> resourceIds;
    std::vector<HydratedLine> services;
};

// In the order of the given rows; no read for none.
std::vector<HydratedAppointment> hydrateAppointments(db::AppDatabase& db, const std::vector<db::Appointment>& rows,
                                                     const AppointmentServices& services);

// Only appointments with a deposit status have advice.
std::map<std::int64_t, DepositAdvice> loadAppointmentDepositAdvice(db::AppDatabase& db,
                                                                   const std::vector<db::Appointment>& rows,
                                                                   const AppointmentServices& services);

nlohmann::ordered_json appointmentToJson(const HydratedAppointment& appointment);

// The appointment JSON of one stored appointment; JSON null when it does not exist.
nlohmann::ordered_json appointmentJsonById(db::AppDatabase& db, std::int64_t appointmentId,
                                           const AppointmentServices& services);

// The appointments whose ticket took a positive "online_deposit" payment.
std::set<std::int64_t> appointmentsEverCreditedAtCheckout(db::AppDatabase& db, const std::vector<std::int64_t>& ids);
bool depositEverCreditedAtCheckout(db::AppDatabase& db, std::int64_t appointmentId);

} // namespace glimmerpad::network
