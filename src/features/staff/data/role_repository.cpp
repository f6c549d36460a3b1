/*
 * Reads and writes the store's roles over the primary's REST paths. getAll decodes the list,
 * create and update share the body built by roleBody, and remove needs only the id in the path. No
 * role is kept here, so a caller has to call getAll again to see the effect of a write.
 */
#include "features/staff/data/role_repository.h"

#include "core/network/client/api_client.h"

namespace glimmerpad::staff {

using nlohmann::ordered_json;

namespace {

// Builds the complete permission list, not a difference: two known permissions and one unknown
// name give three entries, the known ones first. The unknown names must be passed on an update, or
// they would be missing from the list sent.
ordered_json roleBody(const QString& name, const PermissionSet& permissions,
                      const std::vector<std::string>& unknownPermissions = {}) {
    ordered_json names = ordered_json::array();
    for (Permission p : permissions)
        names.push_back(permissionWire(p));
    for (const std::string& other : unknownPermissions)
        names.push_back(other);
    return ordered_json{{"name", name.toStdString()}, {"permissions", names}};
}

} // namespace

QCoro::Task<std::vector<RoleDto>> RoleRepository::getAll() {
    const network::ApiReply reply = co_await client_->get("/api/roles");
    std::vector<RoleDto> roles;
    // A blank body means no roles and is caught before parsing, as it isn't valid JSON.
    if (reply.body.find_first_not_of(" \t\r\n") == std::string::npos)
        co_return roles;
    const models::JsonDocument list(reply.body, "roles");
    if (!list.root().isList())
        throw models::JsonDecodeError("roles", "must be a list");
    for (const models::JsonView item : list.root().elements())
        roles.push_back(RoleDto::fromJson(item));
    co_return roles;
}

QCoro::Task<std::int64_t> RoleRepository::create(QString name, PermissionSet permissions) {
    // No unknown names are passed, as a new role has none to preserve.
    const network::ApiReply reply = co_await client_->post("/api/roles", roleBody(name, permissions));
    // The temporary document lives until the end of this statement, long enough for the id to be
    // read from it.
    co_return models::json::integer(models::JsonDocument(reply.body, "role").root(), "id");
}

QCoro::Task<> RoleRepository::update(std::int64_t id, QString name, PermissionSet permissions,
                                     std::vector<std::string> unknownPermissions) {
    co_await client_->send(network::ApiClient::make("PATCH", "/api/roles/" + std::to_string(id),
                                                    roleBody(name, permissions, unknownPermissions)));
}

QCoro::Task<> RoleRepository::remove(std::int64_t id) {
    co_await client_->send(network::ApiClient::make("DELETE", "/api/roles/" + std::to_string(id), std::nullopt));
}

} // namespace glimmerpad::staff
