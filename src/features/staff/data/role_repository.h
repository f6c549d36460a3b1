#pragma once

#include "features/staff/data/role_dto.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::staff {

// The store's roles, through the primary's API. Failures are the client's errors (network::ApiError),
// raised unchanged.
class RoleRepository {
public:
    explicit RoleRepository(std::shared_ptr<network::ApiClient> client)
        : client_(std::move(client)) {}

    // Every role, in the order the primary lists them.
    QCoro::Task<std::vector<RoleDto>> getAll();
    // The new role's id.
    QCoro::Task<std::int64_t> create(QString name, PermissionSet permissions);
    // `unknownPermissions`: the names of the role this device does not know (RoleDto), sent back as read.
    QCoro::Task<> update(std::int64_t id, QString name, PermissionSet permissions,
                         std::vector<std::string> unknownPermissions = {});
    QCoro::Task<> remove(std::int64_t id);

private:
    std::shared_ptr<network::ApiClient> client_;
};

} // namespace glimmerpad::staff
