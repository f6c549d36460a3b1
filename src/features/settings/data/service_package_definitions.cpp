/*
 * Translates package and certificate definitions between the primary's JSON and ServicePackageDto,
 * and sends the requests that list, create, change and switch them. Each repository method first
 * resolves the client through packageClientOf, so without a primary it fails before a request is
 * made. Decoding is strict about kinds and lenient about absence, while encoding writes out every
 * member, so a definition survives toJson followed by fromJson. Nothing is kept between calls: a
 * caller that wants to see its change has to call list again.
 */
#include "features/settings/data/service_package_definitions.h"

#include "core/models/json_read.h"
#include "core/network/client/api_client.h"

namespace glimmerpad::settings {

namespace json = models::json;
using models::Json;

namespace {

// An unset source and a source that returns null end the same way, as a connectionError, so
// callers handle one kind of failure. The shared pointer returned sits in the caller's coroutine
// frame and keeps the client alive across its co_await.
std::shared_ptr<network::ApiClient> packageClientOf(const CatalogueClient& source) {
    if (auto c = source ? source() : nullptr)
        return c;
    throw network::ApiError(network::ApiErrorKind::connectionError, {}, std::nullopt, "no primary");
}

// A boolean member whose absence means `fallback`; another kind than a boolean fails.
bool packageBoolean(models::JsonView object, const char* key, bool fallback) {
    const auto v = json::member(object, key);
    if (!v)
        return fallback;
    if (!v->isBoolean())
        json::fail(key, "must be a boolean");
    return v->asBool();
}

// An absent list reads as empty. One bad element refuses the whole list: [3, "4"] fails instead of
// giving [3].
std::vector<std::int64_t> packageIds(models::JsonView object, const char* key) {
    std::vector<std::int64_t> out;
    const auto v = json::member(object, key);
    if (!v)
        return out;
    if (!v->isList())
        json::fail(key, "must be a list");
    for (const models::JsonView id : v->elements()) {
        if (!id.isInteger() || id.isUnsigned())
            json::fail(key, "must hold integers");
        out.push_back(id.asInt64());
    }
    return out;
}

// An empty optional becomes an explicit null, not a left-out key.
template <class T>
Json packageNullable(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// Separate from packageNullable because a QString has to become UTF-8 text before Json can hold
// it.
Json packageNullableText(const std::optional<QString>& v) {
    return v ? Json(v->toStdString()) : Json(nullptr);
}

// The tail carries its own slash: packagePath(7, "/activate") gives
// /api/service-packages/7/activate, and without a tail the path ends at the id.
std::string packagePath(std::int64_t id, const char* tail = "") {
    return "/api/service-packages/" + std::to_string(id) + tail;
}

} // namespace

ServicePackageDto ServicePackageDto::fromJson(models::JsonView j) {
    json::requireObject(j, "servicePackage");
    ServicePackageDto d;
    d.id = json::integer(j, "id");
    d.name = json::text(j, "name");
    d.nameAlt = json::optText(j, "nameAlt");
    // The fallbacks written out in this method repeat the struct's initialisers; change both
    // together, or a decoded definition and a default-made one will differ.
    d.type = json::optText(j, "type").value_or(QStringLiteral("sessions"));
    d.price = json::money(j, "price");
    d.serviceId = json::optInteger(j, "serviceId");
    d.categoryIds = packageIds(j, "categoryIds");
    d.totalSessions = json::optInteger(j, "totalSessions");
    d.validDays = json::optInteger(j, "validDays");
    d.redemptionBase = json::optMoney(j, "redemptionBase");
    d.saleCommissionRate = json::optDecimal(j, "saleCommissionRate");
    d.saleCommissionType = json::optText(j, "saleCommissionType").value_or(QStringLiteral("percent"));
    d.saleCommissionFlat = json::optMoney(j, "saleCommissionFlat");
    d.isActive = packageBoolean(j, "isActive", true);
    d.sortOrder = json::optInteger(j, "sortOrder").value_or(0);
    d.faceValue = json::optMoney(j, "faceValue");
    d.allowProducts = packageBoolean(j, "allowProducts", false);
    d.dailyLimit = json::optInteger(j, "dailyLimit");
    d.weeklyLimit = json::optInteger(j, "weeklyLimit");
    d.isCertificate = packageBoolean(j, "isCertificate", false);
    return d;
}

Json ServicePackageDto::toJson() const {
    Json ids = Json::array();
    // The loop variable hides the member id only within this loop; the "id" written below is the
    // definition's own.
    for (const std::int64_t id : categoryIds)
        ids.push_back(id);
    Json out = Json::object();
    out["id"] = id;
    out["name"] = name.toStdString();
    out["nameAlt"] = packageNullableText(nameAlt);
    out["type"] = type.toStdString();
    out["price"] = price;
    out["serviceId"] = packageNullable(serviceId);
    out["categoryIds"] = std::move(ids);
    out["totalSessions"] = packageNullable(totalSessions);
    out["validDays"] = packageNullable(validDays);
    out["redemptionBase"] = packageNullable(redemptionBase);
    out["saleCommissionRate"] = packageNullable(saleCommissionRate);
    out["saleCommissionType"] = saleCommissionType.toStdString();
    out["saleCommissionFlat"] = packageNullable(saleCommissionFlat);
    out["isActive"] = isActive;
    out["sortOrder"] = sortOrder;
    out["faceValue"] = packageNullable(faceValue);
    out["allowProducts"] = allowProducts;
    out["dailyLimit"] = packageNullable(dailyLimit);
    out["weeklyLimit"] = packageNullable(weeklyLimit);
    out["isCertificate"] = isCertificate;
    return out;
}

QCoro::Task<std::vector<ServicePackageDto>> ServicePackageAdminRepository::list(bool includeInactive, bool certificates) {
    auto client = packageClientOf(client_);
    network::ApiRequest request = network::ApiClient::make("GET", "/api/service-packages", std::nullopt);
    // Both parameters are sent only when asked for; neither is ever sent as "false".
    if (includeInactive)
        request.queryParameters["includeInactive"] = "true";
    if (certificates)
        request.queryParameters["kind"] = "certificate";
    const network::ApiReply reply = co_await client->send(std::move(request));
    std::vector<ServicePackageDto> out;
    // The reply's own isCertificate decides, since a request for packages names no kind. Two
    // packages and one certificate in the reply give two entries when certificates is false, and
    // one when it is true.
    for (ServicePackageDto& d : json::decodeList<ServicePackageDto>(reply.body, "servicePackages"))
        if (d.isCertificate == certificates)
            out.push_back(std::move(d));
    co_return out;
}

QCoro::Task<std::int64_t> ServicePackageAdminRepository::create(Json body) {
    auto client = packageClientOf(client_);
    const network::ApiReply reply = co_await client->post("/api/service-packages", std::move(body));
    const auto parsed = models::JsonDocument::tryParse(reply.body);
    // The POST has been answered by now, so a decode error here is no proof that nothing was
    // created.
    if (!parsed || !parsed->root().isObject())
        throw models::JsonDecodeError("servicePackage", "must be an object");
    co_return json::integer(parsed->root(), "id");
}

QCoro::Task<> ServicePackageAdminRepository::update(std::int64_t id, Json body) {
    auto client = packageClientOf(client_);
    co_await client->send(network::ApiClient::make("PUT", packagePath(id), std::move(body)));
}

QCoro::Task<> ServicePackageAdminRepository::setActive(std::int64_t id, bool active) {
    auto client = packageClientOf(client_);
    // The wanted state is in the path, so repeating a call asks for the same state again and does
    // not toggle it.
    const std::string path = packagePath(id, active ? "/activate" : "/deactivate");
    co_await client->send(network::ApiClient::make("PATCH", path, std::nullopt));
}

} // namespace glimmerpad::settings
