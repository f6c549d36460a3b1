#pragma once

#include "features/staff/data/staff_dto.h"

#include "core/network/client/api_client.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::staff {

// A future appointment of a deactivated member that the primary could not hand to someone else.
struct UnresolvedAppointment {
    QString serviceName;
    QString customerName;
    QDateTime scheduledAt; // local time, as the primary writes it

    // "appointmentId" (an integer) and "scheduledAt" (ISO-8601) are required.
    static UnresolvedAppointment fromJson(models::JsonView object);
};

// A new staff member. The PIN is checked by the caller (the staff form asks for four digits).
struct NewStaffMember {
    QString name;
    QString pin;
    std::optional<std::int64_t> roleId;
    double defaultCommissionRate = 0; // a fraction
    double hourlyRate = 0;
    QString commissionType = QStringLiteral("percent");
    std::optional<double> commissionFlat;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<std::vector<std::int64_t>> serviceCategoryIds;
    bool bookingDepositRequired = false;
    bool providesServices = true;
};

// The members an edit changes: only those given are sent. A phone, an e-mail or a PIN cannot be
// cleared this way; the flat commission can (`commissionFlat` holding an empty value sends null).
struct StaffChanges {
    std::optional<QString> name;
    std::optional<std::int64_t> roleId;
    std::optional<QString> pin;
    std::optional<double> defaultCommissionRate;
    std::optional<double> hourlyRate;
    std::optional<QString> commissionType;
    std::optional<std::optional<double>> commissionFlat;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<std::vector<std::int64_t>> serviceCategoryIds;
    std::optional<bool> isActive;
    std::optional<bool> bookingDepositRequired;
    std::optional<bool> providesServices;
    // Sent as the request's action token in place of the one the client would add.
    std::optional<QString> actionToken;
    bool actionTokenIsElevation = true;
};

// One row of a display order: the member and its position.
struct StaffOrderRow {
    std::int64_t id = 0;
    int displayOrder = 0;
};

// The store's staff directory on the primary. Sign-in and session renewal are StaffAuthRepository's.
// Failures are the API client's errors (network::ApiError) or a JSON read's, raised unchanged; the
// repository keeps no state of its own.
class StaffRepository {
public:
    // `actionScope`: the elevation token of the privileged action every request belongs to, if any.
    explicit StaffRepository(std::shared_ptr<network::ApiClient> client,
                             std::optional<std::string> actionScope = std::nullopt)
        : client_(std::move(client)), actionScope_(std::move(actionScope)) {}

    // Every member, deactivated ones included, in the primary's order.
    QCoro::Task<std::vector<StaffDto>> getAll();
    // The active members only.
    QCoro::Task<std::vector<StaffDto>> getAllActive();
    // The new member's id. A PIN someone else holds is refused with 409 "pin_in_use".
    QCoro::Task<std::int64_t> create(NewStaffMember member);
    QCoro::Task<> update(std::int64_t id, StaffChanges changes);
    QCoro::Task<> reactivate(std::int64_t id);
    // The member's future appointments that nobody else could take.
    QCoro::Task<std::vector<UnresolvedAppointment>> deactivate(std::int64_t id);
    QCoro::Task<> updateOrder(std::vector<StaffOrderRow> rows);

private:
    QCoro::Task<network::ApiReply> send(network::ApiRequest request);

    std::shared_ptr<network::ApiClient> client_;
    std::optional<std::string> actionScope_;
};

} // namespace glimmerpad::staff
