#pragma once

// The appointment operations the cloud's merchant requests ask for: they answer a refusal code (none
// when done) instead of HTTP, and write nothing when refused.

#include "core/appointments/appointment_book.h"

namespace glimmerpad::network {

class AppointmentMerchantOperations final : public AppointmentBook {
public:
    using AppointmentBook::AppointmentBook;

    MerchantCreateResult createForMerchant(const MerchantCreateRequest& request);
    std::optional<std::string> checkRescheduleForMerchant(std::int64_t appointmentId, const QDateTime& newStart,
                                                          const MerchantCheck& check);
    std::optional<std::string> rescheduleForMerchant(std::int64_t appointmentId, const QDateTime& newStart,
                                                     const MerchantCheck& check, const std::string& deviceId,
                                                     bool ignoreConflicts = false);
    std::optional<std::string> moveStatusForMerchant(std::int64_t appointmentId, const std::string& status,
                                                     const std::string& deviceId,
                                                     std::optional<std::string> cancelReason = std::nullopt,
                                                     std::optional<std::int64_t> depositRefundCents = std::nullopt);
    std::optional<std::string> reviveStrict(std::int64_t appointmentId, const std::string& deviceId);
    std::optional<std::string> editLineForMerchant(std::int64_t appointmentId, const nlohmann::json& edit,
                                                   const MerchantCheck& check, const std::string& deviceId);
    // Picks staff for the open lines of a merchant booking; refuses with the most telling code.
    MerchantStaffChoice staffForMerchantLines(const MerchantCreateRequest& request);
};

} // namespace glimmerpad::network
