#include "features/front_desk/data/resource_busy_warning.h"

#include "core/models/json_read.h"
#include "core/network/client/api_client.h"

namespace glimmerpad::checkin {

QCoro::Task<std::vector<BusyResource>> ApiResourceAvailability::fetchBusyResources(std::int64_t serviceId) {
    const std::shared_ptr<network::ApiClient> client = client_ ? client_() : nullptr;
    if (!client)
        throw std::runtime_error("no primary");
    network::ApiReply reply;
    try {
        reply = co_await client->send(network::ApiClient::make(
            "GET", "/api/resources/availability?serviceId=" + std::to_string(serviceId), std::nullopt));
    } catch (const network::ApiError& e) {
        // A refusal of the route itself carries an error code; an unserved route does not.
        if (e.reply && e.reply->status == 404 && e.errorCode().empty())
            throw ResourceAvailabilityUnavailable();
        throw;
    }
    const models::Json body = models::Json::parse(reply.body);
    models::json::requireObject(body, "resource availability");
    std::vector<BusyResource> out;
    if (const models::Json* busy = models::json::member(body, "busy"); busy && busy->is_array())
        for (const auto& item : *busy)
            if (item.is_object())
                out.push_back({models::json::optText(item, "name").value_or(QString()),
                               models::json::flag(item, "hasAppointment")});
    co_return out;
}

std::optional<ResourceBusyNotice> resourceBusyNotice(const std::vector<BusyResource>& busy) {
    if (busy.empty())
        return std::nullopt;
    ResourceBusyNotice notice;
    QStringList names;
    notice.onlyBooked = true;
    for (const auto& r : busy) {
        names << r.name;
        notice.onlyBooked = notice.onlyBooked && r.hasAppointment;
    }
    notice.names = names.join(QStringLiteral(", "));
    return notice;
}

QCoro::Task<> warnIfResourceBusy(ResourceAvailabilitySource& source, std::int64_t serviceId,
                                 std::function<bool()> stillShown,
                                 std::function<void(const ResourceBusyNotice&)> warn) {
    std::vector<BusyResource> busy;
    try {
        busy = co_await source.fetchBusyResources(serviceId);
    } catch (const ResourceAvailabilityUnavailable&) {
        co_return;
    }
    const auto notice = resourceBusyNotice(busy);
    if (!notice || (stillShown && !stillShown()))
        co_return;
    if (warn)
        warn(*notice);
}

} // namespace glimmerpad::checkin
