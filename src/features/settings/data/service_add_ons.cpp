#include "features/settings/data/service_add_ons.h"

#include "core/network/client/api_client.h"

#include <algorithm>

namespace glimmerpad::settings {

namespace json = models::json;
using models::Json;

namespace {

std::shared_ptr<network::ApiClient> addOnClientOf(const CatalogueClient& source) {
    if (auto c = source ? source() : nullptr)
        return c;
    throw network::ApiError(network::ApiErrorKind::connectionError, {}, std::nullopt, "no primary");
}

struct AddOnLinkRecord {
    std::int64_t serviceId = 0;
    std::int64_t addOnServiceId = 0;
    std::int64_t sortOrder = 0;
    static AddOnLinkRecord fromJson(models::JsonView o) {
        return {json::integer(o, "serviceId"), json::integer(o, "addOnServiceId"), json::integer(o, "sortOrder")};
    }
};

Json addOnReplaceBody(const std::vector<std::int64_t>& ids) {
    Json body = Json::object();
    body["addOnServiceIds"] = Json::array();
    for (auto id : ids)
        body["addOnServiceIds"].push_back(id);
    return body;
}

Json availabilityReplaceBody(std::int64_t serviceId, const std::vector<booking::ServiceAvailabilityRow>& rows) {
    Json body = Json::object();
    body["serviceId"] = serviceId;
    body["rows"] = Json::array();
    for (const auto& r : rows)
        body["rows"].push_back(r.toJson());
    return body;
}

} // namespace

const std::vector<std::int64_t>& ServiceAddOnLinks::of(std::int64_t serviceId) const {
    static const std::vector<std::int64_t> kNone;
    const auto it = byService.find(serviceId);
    return it == byService.end() ? kNone : it->second;
}

bool isMissingRoute(const std::exception_ptr& failure) {
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        return e.reply && e.reply->status == 404 && e.errorCode().empty();
    } catch (...) {
    }
    return false;
}

QCoro::Task<ServiceAddOnLinks> ServiceAddOnRepository::fetchAll() {
    const auto client = addOnClientOf(client_);
    std::exception_ptr failure;
    network::ApiReply reply;
    try {
        reply = co_await client->get("/api/service-add-ons");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (isMissingRoute(failure)) {
            ServiceAddOnLinks marker;
            marker.noAddOnEndpoint = true;
            co_return marker;
        }
        std::rethrow_exception(failure);
    }
    auto records = json::decodeList<AddOnLinkRecord>(reply.body, "service add-ons");
    std::stable_sort(records.begin(), records.end(),
                     [](const AddOnLinkRecord& a, const AddOnLinkRecord& b) { return a.sortOrder < b.sortOrder; });
    ServiceAddOnLinks links;
    for (const auto& r : records)
        links.byService[r.serviceId].push_back(r.addOnServiceId);
    co_return links;
}

QCoro::Task<> ServiceAddOnRepository::replace(std::int64_t serviceId, std::vector<std::int64_t> addOnServiceIds) {
    network::ApiRequest request = network::ApiClient::make(
        "PUT", "/api/services/" + std::to_string(serviceId) + "/add-ons", addOnReplaceBody(addOnServiceIds));
    const auto client = addOnClientOf(client_);
    std::exception_ptr failure;
    try {
        co_await client->send(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    if (isMissingRoute(failure))
        throw AddOnsNeedPrimaryUpdate();
    if (network::replyStatus(failure) == 400) {
        const std::string code = network::replyCode(failure);
        if (!code.empty())
            throw ServiceAddOnRefused(code);
    }
    std::rethrow_exception(failure);
}

QCoro::Task<std::vector<booking::ServiceAvailabilityRow>>
ServiceAvailabilityRepository::fetchForService(std::int64_t serviceId) {
    network::ApiRequest request = network::ApiClient::make("GET", "/api/service-availability", std::nullopt);
    request.queryParameters["serviceId"] = std::to_string(serviceId);
    const auto client = addOnClientOf(client_);
    const auto reply = co_await client->send(std::move(request));
    co_return json::decodeList<booking::ServiceAvailabilityRow>(reply.body, "service availability");
}

QCoro::Task<> ServiceAvailabilityRepository::replace(std::int64_t serviceId,
                                                     std::vector<booking::ServiceAvailabilityRow> rows) {
    network::ApiRequest request = network::ApiClient::make("PUT", "/api/service-availability/replace",
                                                           availabilityReplaceBody(serviceId, rows));
    const auto client = addOnClientOf(client_);
    co_await client->send(std::move(request));
}

std::vector<ServiceDto> activeAddOnsFor(std::int64_t serviceId, const ServiceAddOnLinks& links,
                                        const std::vector<ServiceDto>& pickable) {
    std::map<std::int64_t, const ServiceDto*> byId;
    for (const auto& s : pickable)
        byId[s.id] = &s;
    std::vector<ServiceDto> out;
    for (const auto id : links.of(serviceId)) {
        if (id == serviceId)
            continue;
        const auto found = byId.find(id);
        if (found == byId.end() || !found->second->isActive || found->second->priceType == QLatin1String("open"))
            continue;
        out.push_back(*found->second);
    }
    return out;
}

} // namespace glimmerpad::settings
