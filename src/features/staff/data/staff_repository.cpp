/*
 * Builds the HTTP requests of the staff directory and decodes their replies. The free functions
 * turn typed input into a path, query or JSON body; every StaffRepository call then passes its
 * request through send, which adds the action scope and hands it to the shared client. Optional
 * fields that are empty are left out of the body, so for an edit a missing key means "unchanged".
 * Reads and creation decode the reply, while update, reactivate and updateOrder drop it and report
 * a failure only by raising.
 */
#include "features/staff/data/staff_repository.h"

#include "core/network/client/api_client.h"

namespace glimmerpad::staff {

using nlohmann::ordered_json;

namespace {

std::string staffPath(std::int64_t id) { return "/api/staff/" + std::to_string(id); }

// Starting from array() matters for an empty input: a default ordered_json is null, whereas this
// gives [].
ordered_json idList(const std::vector<std::int64_t>& ids) {
    ordered_json list = ordered_json::array();
    for (std::int64_t id : ids)
        list.push_back(id);
    return list;
}

ordered_json createBody(const NewStaffMember& m) {
    ordered_json body = ordered_json::object();
    body["name"] = m.name.toStdString();
    // An empty optional leaves its key out altogether; it is not sent as null. The same holds for
    // the other optionals below.
    if (m.roleId)
        body["roleId"] = *m.roleId;
    body["pin"] = m.pin.toStdString();
    body["defaultCommissionRate"] = m.defaultCommissionRate;
    body["hourlyRate"] = m.hourlyRate;
    body["commissionType"] = m.commissionType.toStdString();
    if (m.commissionFlat)
        body["commissionFlat"] = *m.commissionFlat;
    if (m.phone)
        body["phone"] = m.phone->toStdString();
    if (m.email)
        body["email"] = m.email->toStdString();
    if (m.serviceCategoryIds)
        body["serviceCategoryIds"] = idList(*m.serviceCategoryIds);
    body["bookingDepositRequired"] = m.bookingDepositRequired;
    body["providesServices"] = m.providesServices;
    return body;
}

// Each outer optional decides whether its key is written, so changes with nothing set still
// produce a PATCH with the body {}.
network::ApiRequest updateRequest(std::int64_t id, const StaffChanges& c) {
    ordered_json body = ordered_json::object();
    if (c.name)
        body["name"] = c.name->toStdString();
    if (c.roleId)
        body["roleId"] = *c.roleId;
    if (c.pin)
        body["pin"] = c.pin->toStdString();
    if (c.defaultCommissionRate)
        body["defaultCommissionRate"] = *c.defaultCommissionRate;
    if (c.hourlyRate)
        body["hourlyRate"] = *c.hourlyRate;
    if (c.commissionType)
        body["commissionType"] = c.commissionType->toStdString();
    // Three cases: outer empty leaves the key out, outer set with an empty inner value sends null,
    // and both set (say 12.5) sends the number. Both arms are wrapped in ordered_json because the
    // conditional needs one common type.
    if (c.commissionFlat)
        body["commissionFlat"] = *c.commissionFlat ? ordered_json(**c.commissionFlat) : ordered_json(nullptr);
    if (c.phone)
        body["phone"] = c.phone->toStdString();
    if (c.email)
        body["email"] = c.email->toStdString();
    // A list that is given but empty is sent as [], which differs from no list at all.
    if (c.serviceCategoryIds)
        body["serviceCategoryIds"] = idList(*c.serviceCategoryIds);
    if (c.isActive)
        body["isActive"] = *c.isActive;
    if (c.bookingDepositRequired)
        body["bookingDepositRequired"] = *c.bookingDepositRequired;
    if (c.providesServices)
        body["providesServices"] = *c.providesServices;
    network::ApiRequest request = network::ApiClient::make("PATCH", staffPath(id), std::move(body));
    // Setting the header here is what makes send skip the repository's own action scope.
    // actionTokenIsElevation has no effect unless a token is given.
    if (c.actionToken) {
        request.headers.set("X-Action-Token", c.actionToken->toStdString());
        request.setFlag("explicitActionToken", c.actionTokenIsElevation);
    }
    return request;
}

network::ApiRequest orderRequest(const std::vector<StaffOrderRow>& rows) {
    // Rows go out in the order received; the position is carried by displayOrder, which is neither
    // sorted nor renumbered here.
    ordered_json body = ordered_json::array();
    for (const StaffOrderRow& row : rows) {
        ordered_json item = ordered_json::object();
        item["id"] = row.id;
        item["displayOrder"] = row.displayOrder;
        body.push_back(std::move(item));
    }
    return network::ApiClient::make("PUT", "/api/staff/order", std::move(body));
}

network::ApiRequest listRequest(bool includeInactive) {
    network::ApiRequest request = network::ApiClient::make("GET", "/api/staff", std::nullopt);
    if (includeInactive)
        request.queryParameters["includeInactive"] = "true";
    return request;
}

bool blank(const std::string& body) { return body.find_first_not_of(" \t\r\n") == std::string::npos; }

// A blank body or an object without the list both mean that nothing is left unresolved. A member
// that is present but not a list is an error, and so is an item that fails to decode: no partial
// list is returned.
std::vector<UnresolvedAppointment> decodeUnresolved(const std::string& body) {
    std::vector<UnresolvedAppointment> out;
    if (blank(body))
        return out;
    return models::json::readBody(body, [](models::JsonView reply) {
        models::json::requireObject(reply, "deactivation");
        std::vector<UnresolvedAppointment> out;
        const auto items = models::json::member(reply, "unresolvedAppointments");
        if (!items)
            return out;
        if (!items->isList())
            models::json::fail("unresolvedAppointments", "must be a list");
        for (const models::JsonView item : items->elements())
            out.push_back(UnresolvedAppointment::fromJson(item));
        return out;
    });
}

} // namespace

UnresolvedAppointment UnresolvedAppointment::fromJson(models::JsonView object) {
    models::json::requireObject(object, "unresolvedAppointment");
    // The id has to be there as an integer, yet it is not stored in the record.
    models::json::checkInteger(object, "appointmentId");
    UnresolvedAppointment a;
    a.serviceName = models::json::optText(object, "serviceName").value_or(QString());
    a.customerName = models::json::optText(object, "customerName").value_or(QString());
    a.scheduledAt = models::json::dateTime(object, "scheduledAt");
    return a;
}

QCoro::Task<network::ApiReply> StaffRepository::send(network::ApiRequest request) {
    // A token already set on the request wins over the scope, so an update with its own
    // actionToken goes out with that one.
    if (actionScope_ && !request.headers.has("X-Action-Token"))
        request.actionScopeToken = *actionScope_;
    // The coroutine holds its own reference, so the client outlives the suspended call even if the
    // repository is destroyed meanwhile.
    const std::shared_ptr<network::ApiClient> client = client_;
    co_return co_await client->send(std::move(request));
}

QCoro::Task<std::vector<StaffDto>> StaffRepository::getAll() {
    const network::ApiReply reply = co_await send(listRequest(true));
    co_return decodeStaffList(reply.body);
}

QCoro::Task<std::vector<StaffDto>> StaffRepository::getAllActive() {
    const network::ApiReply reply = co_await send(listRequest(false));
    co_return decodeStaffList(reply.body);
}

// Only the id is read from the reply; callers that need the other stored fields have to load the
// list again.
QCoro::Task<std::int64_t> StaffRepository::create(NewStaffMember member) {
    const network::ApiReply reply = co_await send(network::ApiClient::make("POST", "/api/staff", createBody(member)));
    co_return models::json::readBody(reply.body, [](models::JsonView object) {
        models::json::requireObject(object, "staff");
        return models::json::integer(object, "id");
    });
}

QCoro::Task<> StaffRepository::update(std::int64_t id, StaffChanges changes) {
    co_await send(updateRequest(id, changes));
}

// Goes through update with a single field set, giving the body {"isActive":true}. Deactivation has
// its own DELETE request because its reply lists appointments.
QCoro::Task<> StaffRepository::reactivate(std::int64_t id) {
    StaffChanges changes;
    changes.isActive = true;
    co_await update(id, std::move(changes));
}

QCoro::Task<std::vector<UnresolvedAppointment>> StaffRepository::deactivate(std::int64_t id) {
    const network::ApiReply reply = co_await send(network::ApiClient::make("DELETE", staffPath(id), std::nullopt));
    co_return decodeUnresolved(reply.body);
}

QCoro::Task<> StaffRepository::updateOrder(std::vector<StaffOrderRow> rows) {
    co_await send(orderRequest(rows));
}

} // namespace glimmerpad::staff
