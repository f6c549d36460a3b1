#include "features/staff/data/staff_dto.h"

namespace glimmerpad::staff {

namespace json = models::json;

StaffDto StaffDto::fromJson(const models::Json& object) {
    json::requireObject(object, "staff");
    StaffDto s;
    s.id = json::integer(object, "id");
    s.name = json::text(object, "name");
    s.roleName = json::optText(object, "roleName").value_or(QString());
    s.isOwnerRole = json::flag(object, "isOwnerRole");
    if (const models::Json* list = json::member(object, "permissions"); list && list->is_array())
        s.permissions = permissionsFromJson(list->dump());
    s.email = json::optText(object, "email");
    s.isActive = json::member(object, "isActive") ? json::boolean(object, "isActive") : true;
    s.providesServices = json::member(object, "providesServices") ? json::boolean(object, "providesServices") : true;
    if (const models::Json* ids = json::member(object, "serviceCategoryIds")) {
        if (!ids->is_array())
            json::fail("serviceCategoryIds", "must be a list");
        for (const auto& id : *ids) {
            if (!id.is_number_integer())
                json::fail("serviceCategoryIds", "must hold integers");
            s.serviceCategoryIds.push_back(id.get<std::int64_t>());
        }
    }
    return s;
}

} // namespace glimmerpad::staff

#include "core/network/client/api_client.h"

namespace glimmerpad::staff {

std::vector<StaffDto> decodeStaffList(const std::string& body) {
    std::vector<StaffDto> out;
    if (body.find_first_not_of(" \t\r\n") == std::string::npos)
        return out;
    const models::Json list = models::Json::parse(body, nullptr, false);
    if (!list.is_array())
        throw models::JsonDecodeError("staff", "must be a list");
    for (const auto& item : list)
        out.push_back(StaffDto::fromJson(item));
    return out;
}

QCoro::Task<std::vector<StaffDto>> fetchStaffList(std::shared_ptr<network::ApiClient> client) {
    const network::ApiReply reply = co_await client->get("/api/staff");
    co_return decodeStaffList(reply.body);
}

QCoro::Task<std::vector<StaffDto>> fetchActiveStaff(std::shared_ptr<network::ApiClient> client) {
    std::vector<StaffDto> all = co_await fetchStaffList(std::move(client));
    std::vector<StaffDto> active;
    for (auto& s : all)
        if (s.isActive)
            active.push_back(std::move(s));
    co_return active;
}

} // namespace glimmerpad::staff
