#pragma once

#include "core/models/json_read.h"
#include "core/models/permission.h"

#include <QString>

#include <cstdint>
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
    QString roleName;
    bool isOwnerRole = false;
    PermissionSet permissions; // the role's, as the primary reports them; unknown names dropped
    std::optional<QString> email;
    bool isActive = true;
    bool providesServices = true;
    std::vector<std::int64_t> serviceCategoryIds; // empty: every category

    static StaffDto fromJson(const models::Json& object);
    bool operator==(const StaffDto& other) const = default;
};

} // namespace glimmerpad::staff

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
