/*
 * Sends catalogue reads and writes for categories, services and products to the primary and
 * decodes what comes back. Each repository method is a coroutine that builds its request first,
 * then asks client_ for the client of the moment, sends, and after the await works only with the
 * reply. Lists are decoded whole, creates hand back the new id or the new service, and the other
 * writes drop the reply. The body builders decide for each field whether it is left out, sent as a
 * value or sent as null. Nothing is cached or retried here: a failure reaches the awaiting caller
 * as an exception.
 */
#include "features/settings/data/catalogue_repositories.h"

#include "core/network/client/api_client.h"

namespace glimmerpad::settings {

namespace json = models::json;
using models::Json;

namespace {

// Asks the source anew on each call, so a client replaced between two requests is picked up by the
// next one. Callers keep the returned pointer in a local, which holds the client alive across the
// await even if the source moves on to another.
std::shared_ptr<network::ApiClient> catalogueClientOf(const CatalogueClient& source) {
    if (auto c = source ? source() : nullptr)
        return c;
    // An empty source and a source that yields null both end here. The callers are coroutines, so
    // the throw surfaces when their task is awaited, in the same way as a failed send.
    throw network::ApiError(network::ApiErrorKind::connectionError, {}, std::nullopt, "no primary");
}

// Without a body argument the request is made with nullopt, as for the GET reads and the activate
// and deactivate calls.
network::ApiRequest catalogueRequest(const char* method, std::string path, std::optional<Json> body = std::nullopt) {
    return network::ApiClient::make(method, std::move(path), std::move(body));
}

// For example "/api/categories", 12 and "/activate" give "/api/categories/12/activate"; without a
// tail the path ends at the id.
std::string catalogueItemPath(const char* base, std::int64_t id, const char* tail = "") {
    return std::string(base) + "/" + std::to_string(id) + tail;
}

// Keeps the order of the entries and sends their sortOrder as given, without sorting, renumbering
// or dropping duplicates: {7, 0}, {3, 1} becomes [{"id":7,"sortOrder":0},{"id":3,"sortOrder":1}].
// No entries give [].
Json sortBody(const std::vector<SortEntry>& entries) {
    Json out = Json::array();
    for (const auto& e : entries) {
        Json item = Json::object();
        item["id"] = e.id;
        item["sortOrder"] = e.sortOrder;
        out.push_back(std::move(item));
    }
    return out;
}

// Starts from an array, so a service without segments sends [] and not null.
Json segmentsBody(const std::vector<models::ExtraTimeSegment>& segments) {
    Json out = Json::array();
    for (const auto& s : segments)
        out.push_back(models::extraTimeSegmentJson(s));
    return out;
}

// Writes one of three states: not given leaves the key out, given with a value sends the value,
// and given without a value sends null. Use it where a caller must be able to clear a field;
// putGiven cannot express that.
template <class T>
void putNullable(Json& body, const char* key, const FieldUpdate<T>& update) {
    // Tested before the value, so a value that is set while given is false is not sent.
    if (!update.given)
        return;
    if (update.value)
        body[key] = *update.value;
    else
        body[key] = nullptr;
}

// Tests presence, not truth: a stock of 0 or a flag of false is still sent, and only an empty
// optional leaves the key out.
template <class T>
void putGiven(Json& body, const char* key, const std::optional<T>& value) {
    if (value)
        body[key] = *value;
}

// Turns both unparsable text and a root that is not an object into one JsonDecodeError naming what
// was being read, so callers may look up fields on the root straight away.
models::JsonDocument replyObject(const network::ApiReply& reply, const char* what) {
    auto parsed = models::JsonDocument::tryParse(reply.body);
    if (!parsed || !parsed->root().isObject())
        throw models::JsonDecodeError(what, "must be an object");
    // The document sits inside the optional, so a plain return of *parsed would copy it; the move
    // hands it over.
    return std::move(*parsed);
}

// Reads the id from a create reply. The document stays in a named local because root() is read
// from it. replyObject stands outside the try since its error already carries the name in what;
// only an error about the id field still needs it added.
std::int64_t createdId(const network::ApiReply& reply, const char* what) {
    const models::JsonDocument body = replyObject(reply, what);
    try {
        return json::integer(body.root(), "id");
    } catch (const models::JsonDecodeError& e) {
        throw e.within(what);
    }
}

Json categoryCreateBody(const QString& name, CategoryType type, const std::optional<QString>& nameAlt) {
    Json body = Json::object();
    body["name"] = name.toStdString();
    if (nameAlt)
        body["nameAlt"] = nameAlt->toStdString();
    body["type"] = categoryTypeName(type);
    return body;
}

// Holds only what changes: no name, nameAlt given without a value and no type make
// {"nameAlt":null}. With nothing to change the body is {}, and update still sends it.
Json categoryUpdateBody(const std::optional<QString>& name, const FieldUpdate<QString>& nameAlt,
                        const std::optional<CategoryType> type) {
    Json body = Json::object();
    if (name)
        body["name"] = name->toStdString();
    // Both arms are wrapped in Json so that the conditional has a single type able to hold text or
    // null.
    if (nameAlt.given)
        body["nameAlt"] = nameAlt.value ? Json(nameAlt.value->toStdString()) : Json(nullptr);
    if (type)
        body["type"] = categoryTypeName(*type);
    return body;
}

// Presence is kept as it is: an empty but present text goes out as "", which differs from no text
// at all.
std::optional<std::string> wireText(const std::optional<QString>& v) {
    return v ? std::optional<std::string>(v->toStdString()) : std::nullopt;
}

// Carries the given flag over unchanged, so a request to clear a field still reaches putNullable
// as given without a value.
FieldUpdate<std::string> wireText(const FieldUpdate<QString>& v) {
    return {v.given, wireText(v.value)};
}

} // namespace

// ---- categories ----

QCoro::Task<std::vector<CategoryDto>> CategoryRepository::list(bool includeInactive) {
    // The parameter is added only when true; includeInactive=false is never sent, and the
    // primary's default applies.
    network::ApiRequest request = catalogueRequest("GET", "/api/categories");
    if (includeInactive)
        request.queryParameters["includeInactive"] = "true";
    const auto client = catalogueClientOf(client_);
    const auto reply = co_await client->send(std::move(request));
    co_return json::decodeList<CategoryDto>(reply.body, "categories");
}

// Cannot ask for inactive categories: type is the only filter sent.
QCoro::Task<std::vector<CategoryDto>> CategoryRepository::listByType(CategoryType type) {
    network::ApiRequest request = catalogueRequest("GET", "/api/categories");
    request.queryParameters["type"] = categoryTypeName(type);
    const auto client = catalogueClientOf(client_);
    const auto reply = co_await client->send(std::move(request));
    co_return json::decodeList<CategoryDto>(reply.body, "categories");
}

QCoro::Task<std::int64_t> CategoryRepository::create(QString name, CategoryType type, std::optional<QString> nameAlt) {
    network::ApiRequest request = catalogueRequest("POST", "/api/categories", categoryCreateBody(name, type, nameAlt));
    const auto client = catalogueClientOf(client_);
    const auto reply = co_await client->send(std::move(request));
    co_return createdId(reply, "category");
}

// Yields nothing on success. The reply is not looked at, so a failure shows only as an exception
// from the send.
QCoro::Task<> CategoryRepository::update(std::int64_t id, std::optional<QString> name, FieldUpdate<QString> nameAlt,
                                         std::optional<CategoryType> type) {
    network::ApiRequest request = catalogueRequest("PATCH", catalogueItemPath("/api/categories", id),
                                                   categoryUpdateBody(name, nameAlt, type));
    const auto client = catalogueClientOf(client_);
    co_await client->send(std::move(request));
}

QCoro::Task<> CategoryRepository::activate(std::int64_t id) {
    network::ApiRequest request = catalogueRequest("PATCH", catalogueItemPath("/api/categories", id, "/activate"));
    const auto client = catalogueClientOf(client_);
    co_await client->send(std::move(request));
}

QCoro::Task<> CategoryRepository::deactivate(std::int64_t id) {
    network::ApiRequest request = catalogueRequest("PATCH", catalogueItemPath("/api/categories", id, "/deactivate"));
    const auto client = catalogueClientOf(client_);
    co_await client->send(std::move(request));
}

// The word reorder takes the place of an id in the path, and one request carries the whole list.
QCoro::Task<> CategoryRepository::reorder(std::vector<SortEntry> entries) {
    network::ApiRequest request = catalogueRequest("PATCH", "/api/categories/reorder", sortBody(entries));
    const auto client = catalogueClientOf(client_);
    co_await client->send(std::move(request));
}

// ---- services ----

Json serviceCreateBody(const ServiceCreate& in) {
    // Optional fields without a value are left out, never sent as null; everything else goes out
    // on each create, including an empty extraTimes as [].
    Json body = Json::object();
    body["name"] = in.name.toStdString();
    putGiven(body, "nameAlt", wireText(in.nameAlt));
    body["price"] = in.price;
    body["categoryId"] = in.categoryId;
    body["estimatedMinutes"] = in.estimatedMinutes;
    body["defaultCommissionRate"] = in.defaultCommissionRate;
    body["commissionType"] = in.commissionType.toStdString();
    putGiven(body, "commissionFlat", in.commissionFlat);
    body["extraTimes"] = segmentsBody(in.extraTimes);
    body["priceType"] = in.priceType.toStdString();
    body["bookingDepositRequired"] = in.bookingDepositRequired;
    putGiven(body, "bookingDepositMode", wireText(in.bookingDepositMode));
    putGiven(body, "bookingDepositValue", in.bookingDepositValue);
    body["addOnAutoPrompt"] = in.addOnAutoPrompt;
    return body;
}

Json serviceUpdateBody(const ServiceUpdate& in) {
    // Mixes three kinds of field. Plain ones, such as price and extraTimes, are sent on every
    // update, so the caller must fill them with the current values even when they do not change.
    // putGiven fields can be left out but not cleared. putNullable fields can also be cleared:
    // commissionFlat given without a value sends null.
    Json body = Json::object();
    body["name"] = in.name.toStdString();
    putNullable(body, "nameAlt", wireText(in.nameAlt));
    body["price"] = in.price;
    body["categoryId"] = in.categoryId;
    body["estimatedMinutes"] = in.estimatedMinutes;
    body["defaultCommissionRate"] = in.defaultCommissionRate;
    body["commissionType"] = in.commissionType.toStdString();
    putNullable(body, "commissionFlat", in.commissionFlat);
    body["extraTimes"] = segmentsBody(in.extraTimes);
    putGiven(body, "priceType", wireText(in.priceType));
    putGiven(body, "bookingDepositRequired", in.bookingDepositRequired);
    putNullable(body, "bookingDepositMode", wireText(in.bookingDepositMode));
    putNullable(body, "bookingDepositValue", in.bookingDepositValue);
    putGiven(body, "addOnAutoPrompt", in.addOnAutoPrompt);
    return body;
}

QCoro::Task<std::vector<ServiceDto>> ServiceRepository::getAll(bool includeInactive) {
    network::ApiRequest request = catalogueRequest("GET", "/api/services");
    if (includeInactive)
        request.queryParameters["includeInactive"] = "true";
    const auto client = catalogueClientOf(client_);
    const auto reply = co_await client->send(std::move(request));
    co_return models::decodeServiceList(reply.body);
}

// Sends the category filter alone, so unlike getAll it has no way to ask for inactive services.
QCoro::Task<std::vector<ServiceDto>> ServiceRepository::fetchByCategory(std::int64_t categoryId) {
    network::ApiRequest request = catalogueRequest("GET", "/api/services");
    request.queryParameters["categoryId"] = std::to_string(categoryId);
    const auto client = catalogueClientOf(client_);
    const auto reply = co_await client->send(std::move(request));
    co_return models::decodeServiceList(reply.body);
}

// Returns the whole service decoded from the reply, where the category and product creates return
// just the id.
QCoro::Task<ServiceDto> ServiceRepository::create(ServiceCreate in) {
    network::ApiRequest request = catalogueRequest("POST", "/api/services", serviceCreateBody(in));
    const auto client = catalogueClientOf(client_);
    const auto reply = co_await client->send(std::move(request));
    // The document from replyObject is a temporary that lives until the end of this statement,
    // long enough for fromJson to read its root.
    co_return ServiceDto::fromJson(replyObject(reply, "service").root());
}

QCoro::Task<> ServiceRepository::update(ServiceUpdate in) {
    network::ApiRequest request =
        catalogueRequest("PATCH", catalogueItemPath("/api/services", in.id), serviceUpdateBody(in));
    const auto client = catalogueClientOf(client_);
    co_await client->send(std::move(request));
}

// Services use other verbs than categories and products: POST to activate, and for deactivate a
// DELETE on the bare item path, such as /api/services/12. Do not copy the PATCH pattern here.
QCoro::Task<> ServiceRepository::activate(std::int64_t id) {
    network::ApiRequest request = catalogueRequest("POST", catalogueItemPath("/api/services", id, "/activate"));
    const auto client = catalogueClientOf(client_);
    co_await client->send(std::move(request));
}

QCoro::Task<> ServiceRepository::deactivate(std::int64_t id) {
    network::ApiRequest request = catalogueRequest("DELETE", catalogueItemPath("/api/services", id));
    const auto client = catalogueClientOf(client_);
    co_await client->send(std::move(request));
}

QCoro::Task<> ServiceRepository::reorder(std::vector<SortEntry> entries) {
    network::ApiRequest request = catalogueRequest("PATCH", "/api/services/reorder", sortBody(entries));
    const auto client = catalogueClientOf(client_);
    co_await client->send(std::move(request));
}

// ---- products ----

Json productCreateBody(const ProductCreate& in) {
    // stock and trackInventory are always sent on a create, while sku, costPrice and nameAlt are
    // left out when they have no value.
    Json body = Json::object();
    body["name"] = in.name.toStdString();
    putGiven(body, "nameAlt", wireText(in.nameAlt));
    body["categoryId"] = in.categoryId;
    body["price"] = in.price;
    putGiven(body, "sku", wireText(in.sku));
    body["stock"] = in.stock;
    putGiven(body, "costPrice", in.costPrice);
    body["trackInventory"] = in.trackInventory;
    body["priceType"] = in.priceType.toStdString();
    return body;
}

Json productUpdateBody(const ProductUpdate& in) {
    // stock, trackInventory and priceType may be left out here, which a create does not allow.
    // sku, costPrice and nameAlt can be cleared with null, and the name, category and price go out
    // every time.
    Json body = Json::object();
    body["name"] = in.name.toStdString();
    putNullable(body, "nameAlt", wireText(in.nameAlt));
    body["categoryId"] = in.categoryId;
    body["price"] = in.price;
    putNullable(body, "sku", wireText(in.sku));
    putGiven(body, "stock", in.stock);
    putNullable(body, "costPrice", in.costPrice);
    putGiven(body, "trackInventory", in.trackInventory);
    putGiven(body, "priceType", wireText(in.priceType));
    return body;
}

// Sends no parameters, so which products are listed is up to the primary's default.
QCoro::Task<std::vector<ProductDto>> ProductRepository::listAll() {
    network::ApiRequest request = catalogueRequest("GET", "/api/products");
    const auto client = catalogueClientOf(client_);
    const auto reply = co_await client->send(std::move(request));
    co_return json::decodeList<ProductDto>(reply.body, "products");
}

// The two filters are independent: category 4 with inactive products sends categoryId=4 and
// includeInactive=true, and without them categoryId=4 alone.
QCoro::Task<std::vector<ProductDto>> ProductRepository::listByCategory(std::int64_t categoryId, bool includeInactive) {
    network::ApiRequest request = catalogueRequest("GET", "/api/products");
    request.queryParameters["categoryId"] = std::to_string(categoryId);
    if (includeInactive)
        request.queryParameters["includeInactive"] = "true";
    const auto client = catalogueClientOf(client_);
    const auto reply = co_await client->send(std::move(request));
    co_return json::decodeList<ProductDto>(reply.body, "products");
}

QCoro::Task<std::int64_t> ProductRepository::create(ProductCreate in) {
    network::ApiRequest request = catalogueRequest("POST", "/api/products", productCreateBody(in));
    const auto client = catalogueClientOf(client_);
    const auto reply = co_await client->send(std::move(request));
    co_return createdId(reply, "product");
}

// The id goes into the path only; productUpdateBody does not repeat it.
QCoro::Task<> ProductRepository::update(ProductUpdate in) {
    network::ApiRequest request =
        catalogueRequest("PATCH", catalogueItemPath("/api/products", in.id), productUpdateBody(in));
    const auto client = catalogueClientOf(client_);
    co_await client->send(std::move(request));
}

QCoro::Task<> ProductRepository::activate(std::int64_t id) {
    network::ApiRequest request = catalogueRequest("PATCH", catalogueItemPath("/api/products", id, "/activate"));
    const auto client = catalogueClientOf(client_);
    co_await client->send(std::move(request));
}

QCoro::Task<> ProductRepository::deactivate(std::int64_t id) {
    network::ApiRequest request = catalogueRequest("PATCH", catalogueItemPath("/api/products", id, "/deactivate"));
    const auto client = catalogueClientOf(client_);
    co_await client->send(std::move(request));
}

QCoro::Task<> ProductRepository::reorder(std::vector<SortEntry> entries) {
    network::ApiRequest request = catalogueRequest("PATCH", "/api/products/reorder", sortBody(entries));
    const auto client = catalogueClientOf(client_);
    co_await client->send(std::move(request));
}

} // namespace glimmerpad::settings
