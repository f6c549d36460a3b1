/*
 * Reads staff records from JSON and fetches the staff list. A fetch hands the reply body to the
 * list decoder, which reads each item through StaffDto::fromJson, and the active list is filtered
 * from that result. One bad record therefore fails the whole list instead of silently leaving a
 * member out.
 */
#include "features/staff/data/staff_dto.h"

namespace glimmerpad::staff {

namespace json = models::json;

namespace {

// A missing flag and a null both fail here, where flagOr falls back to a default for a flag that
// is not found.
bool requiredFlag(models::JsonView object, const char* key) {
    const auto it = object.find(key);
    if (!it || !it->isBoolean())
        json::fail(key, "must be a boolean");
    return it->asBool();
}

bool flagOr(models::JsonView object, const char* key, bool absent) {
    return json::member(object, key) ? json::boolean(object, key) : absent;
}

} // namespace

StaffDto StaffDto::fromJson(models::JsonView object) {
    json::requireObject(object, "staff");
    StaffDto s;
    s.id = json::integer(object, "id");
    s.name = json::text(object, "name");
    s.roleId = json::optInteger(object, "roleId");
    s.roleName = json::optText(object, "roleName").value_or(QString());
    s.isOwnerRole = json::boolean(object, "isOwnerRole");
    if (const auto list = json::member(object, "permissions")) {
        if (!list->isList())
            json::fail("permissions", "must be a list");
        s.permissions = permissionsFromJson(list->toText());
    }
    s.defaultCommissionRate = json::decimal(object, "defaultCommissionRate");
    s.hourlyRate = json::optDecimal(object, "hourlyRate").value_or(0);
    s.commissionType = json::optText(object, "commissionType").value_or(QStringLiteral("percent"));
    s.commissionFlat = json::optDecimal(object, "commissionFlat");
    s.isActive = requiredFlag(object, "isActive");
    json::checkDateTime(object, "createdAt");
    s.phone = json::optText(object, "phone");
    s.email = json::optText(object, "email");
    if (const auto ids = json::member(object, "serviceCategoryIds")) {
        if (!ids->isList())
            json::fail("serviceCategoryIds", "must be a list");
        for (const models::JsonView id : ids->elements()) {
            // A bad id fails the record instead of being skipped, because a list that ended up
            // empty would mean every category.
            if (!id.isInteger() || id.isUnsigned())
                json::fail("serviceCategoryIds", "must hold integers");
            s.serviceCategoryIds.push_back(id.asInt64());
        }
    }
    json::checkOptInteger(object, "displayOrder");
    s.bookingDepositRequired = flagOr(object, "bookingDepositRequired", false);
    // Without this flag a member counts as providing services, the same as the struct's own
    // default.
    s.providesServices = flagOr(object, "providesServices", true);
    return s;
}

} // namespace glimmerpad::staff

#include "core/network/client/api_client.h"

namespace glimmerpad::staff {

std::vector<StaffDto> decodeStaffList(const std::string& body) {
    std::vector<StaffDto> out;
    // This is tested before parsing, because blank text is not valid JSON and would throw below.
    if (body.find_first_not_of(" \t\r\n") == std::string::npos)
        return out;
    const auto document = models::JsonDocument::tryParse(body);
    if (!document || !document->root().isList())
        throw models::JsonDecodeError("staff", "must be a list");
    out.reserve(document->root().size());
    for (const models::JsonView item : document->root().elements())
        out.push_back(StaffDto::fromJson(item));
    return out;
}

// The client is taken by value, so the coroutine frame shares ownership of it while the request is
// under way.
QCoro::Task<std::vector<StaffDto>> fetchStaffList(std::shared_ptr<network::ApiClient> client) {
    const network::ApiReply reply = co_await client->get("/api/staff");
    co_return decodeStaffList(reply.body);
}

QCoro::Task<std::vector<StaffDto>> fetchActiveStaff(std::shared_ptr<network::ApiClient> client) {
    std::vector<StaffDto> all = co_await fetchStaffList(std::move(client));
    std::vector<StaffDto> active;
    // `all` belongs to this coroutine, so its members can be moved out; the order of the list is
    // kept.
    for (auto& s : all)
        if (s.isActive)
            active.push_back(std::move(s));
    co_return active;
}

} // namespace glimmerpad::staff
