#pragma once

#include "core/models/json_read.h"
#include "core/models/permission.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::staff {

// A staff member as every staff route of the primary writes it, sign-in and renewal replies
// included (the members the devices use).
struct StaffDto {
    std::int64_t id = 0;
    QString name;
    std::optional<std::int64_t> roleId;
    QString roleName; // as stored; compared without regard to case
    bool isOwnerRole = false;
    PermissionSet permissions; // the role's, as the primary reports them; unknown names dropped
    double defaultCommissionRate = 0; // a fraction of the line price: 0.4 is 40 %
    double hourlyRate = 0;
    QString commissionType = QStringLiteral("percent"); // "percent" or "flat"
    std::optional<double> commissionFlat;               // dollars, used with "flat"
    bool isActive = true;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::vector<std::int64_t> serviceCategoryIds; // empty: every category
    bool bookingDepositRequired = false;
    bool providesServices = true;

    // "id", "name", "defaultCommissionRate", "isActive" and an ISO-8601 "createdAt" are required; a
    // member of the wrong type fails the read (models::JsonDecodeError). "createdAt" and "displayOrder"
    // are checked, not kept: the list's order is the primary's.
    static StaffDto fromJson(models::JsonView object);
    // A staff member is its id: the same member read again after a rename is still equal. Lists that
    // show members compare the fields they show.
    bool operator==(const StaffDto& other) const { return id == other.id; }
};

} // namespace glimmerpad::staff

template <> struct std::hash<glimmerpad::staff::StaffDto> {
    std::size_t operator()(const glimmerpad::staff::StaffDto& staff) const noexcept {
        return std::hash<std::int64_t>{}(staff.id);
    }
};

namespace glimmerpad::network {
class ApiClient;
}

#include <QCoro/QCoroTask>

namespace glimmerpad::staff {

// GET /api/staff: every staff member the primary lists, in its order (an empty body: none).
// The staff list of a GET /api/staff reply; an empty body is an empty list. Throws JsonDecodeError for
// anything but a list of staff records.
std::vector<StaffDto> decodeStaffList(const std::string& body);
QCoro::Task<std::vector<StaffDto>> fetchStaffList(std::shared_ptr<network::ApiClient> client);
// The same list without deactivated staff.
QCoro::Task<std::vector<StaffDto>> fetchActiveStaff(std::shared_ptr<network::ApiClient> client);

} // namespace glimmerpad::staff
