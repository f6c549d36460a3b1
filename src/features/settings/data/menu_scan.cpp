/*
 * Sends a menu image for recognition, decodes the reply into categories, items and variants, and
 * reads the scan allowance. analyze() and status() take the same path: obtain a client, send one
 * request, turn an ApiError from sending into a MenuScanException, then pass the parsed body to
 * fromJson. A malformed body leaves as a JsonDecodeError instead. merge() joins the results of
 * several pages. Items are held by shared_ptr, so copies of a result share each item's selected
 * flag and a change in one shows in all.
 */
#include "features/settings/data/menu_scan.h"

#include "core/network/client/api_client.h"

#include <chrono>
#include <map>

namespace glimmerpad::settings {

namespace json = models::json;
using models::Json;
using models::JsonView;

namespace {

// An empty source and a source that yields null both end in the same connectionError, so callers
// can use the returned client without a null check.
std::shared_ptr<network::ApiClient> scanClientOf(const CatalogueClient& source) {
    if (auto c = source ? source() : nullptr)
        return c;
    throw network::ApiError(network::ApiErrorKind::connectionError, {}, std::nullopt, "no primary");
}

// The scan reply reads a price as any number; its text members are required texts.
double scanNumber(JsonView object, const char* key) {
    const auto v = json::member(object, key);
    // A missing member fails with the same message as one of the wrong type.
    if (!v || !v->isNumber())
        json::fail(key, "must be a number");
    return v->asDouble();
}

QString scanKey(const QString& name) {
    return name.trimmed().toLower();
}

// Codes outside the table are judged by whether a reply came at all: an unfamiliar code in a reply
// gives unknown, while no reply, and so an empty code, gives network.
MenuScanFailure scanFailureOfCode(const std::string& code, bool replied) {
    static const std::map<std::string, MenuScanFailure> known{
        {"not_onboarded", MenuScanFailure::notOnboarded},   {"device_unauthorized", MenuScanFailure::deviceUnauthorized},
        {"store_forbidden", MenuScanFailure::forbidden},    {"quota_exceeded", MenuScanFailure::quotaExceeded},
        {"recognition_failed", MenuScanFailure::recognitionFailed}, {"network", MenuScanFailure::network}};
    if (const auto found = known.find(code); found != known.end())
        return found->second;
    return replied ? MenuScanFailure::unknown : MenuScanFailure::network;
}

// A transport failure as the kind of its reply's "code" (the bridges answer {"code": ...}).
MenuScanException scanFailureOf(const network::ApiError& error) {
    // Stays empty when there is no reply, its body is not JSON, or "code" is absent or not text;
    // the presence of the reply then decides the kind.
    std::string code;
    if (error.reply) {
        if (const auto body = models::JsonDocument::tryParse(error.reply->body))
            if (const auto found = body->root().find("code"); found && found->isText())
                code = std::string(found->asText());
    }
    const std::string message = error.what();
    // An ApiError without text is described by the name of its kind, so the message says something
    // either way.
    return MenuScanException(scanFailureOfCode(code, error.reply.has_value()),
                             message.empty() ? std::string(network::apiErrorKindName(error.kind)) : message);
}

} // namespace

ScannedVariant ScannedVariant::fromJson(JsonView j) {
    ScannedVariant v;
    v.name = json::text(j, "name");
    v.price = scanNumber(j, "price");
    return v;
}

std::shared_ptr<ScannedItem> ScannedItem::fromJson(JsonView j) {
    auto item = std::make_shared<ScannedItem>();
    item->name = json::text(j, "name");
    if (const auto price = json::member(j, "price")) {
        if (!price->isNumber())
            json::fail("price", "must be a number");
        item->price = price->asDouble();
    }
    item->variants = json::list<ScannedVariant>(j, "variants");
    const auto confidence = json::member(j, "confidence");
    // Only the exact text "low" sets the flag; an absent, non-text or different value is accepted
    // as normal confidence.
    item->lowConfidence = confidence && confidence->isText() && confidence->asText() == "low";
    // An item with neither a price nor variants starts unselected, since importing it would create
    // a service at price 0.
    item->selected = item->price.has_value() || !item->variants.empty();
    return item;
}

ScannedCategory ScannedCategory::fromJson(JsonView j) {
    ScannedCategory c;
    c.name = json::text(j, "name");
    const auto items = json::member(j, "items");
    // An absent list means an empty category, but a member of another type fails the decoding.
    if (!items)
        return c;
    if (!items->isList())
        json::fail("items", "must be a list");
    std::size_t index = 0;
    for (const JsonView element : items->elements()) {
        try {
            json::requireObject(element, "item");
            c.items.push_back(ScannedItem::fromJson(element));
        } catch (const models::JsonDecodeError& e) {
            // Adds the zero-based position to the error's path, so a fault in the third item is
            // reported under items[2].
            throw e.within("items[" + std::to_string(index) + "]");
        }
        ++index;
    }
    return c;
}

MenuScanResult MenuScanResult::fromJson(JsonView j) {
    json::requireObject(j, "menuScan");
    MenuScanResult r;
    r.categories = json::list<ScannedCategory>(j, "categories");
    return r;
}

// Categories keep the order and spelling of their first appearance: "Nails" on page one and "nails
// " on page three become one "Nails", with the later items appended. Equal items are not merged.
// The output holds the same item objects as the input pages, so selecting an item in one changes
// the other.
MenuScanResult MenuScanResult::merge(const std::vector<MenuScanResult>& results) {
    std::vector<ScannedCategory> order;
    std::map<QString, std::size_t> at;
    for (const MenuScanResult& page : results)
        for (const ScannedCategory& category : page.categories) {
            const QString key = scanKey(category.name);
            const auto found = at.find(key);
            if (found == at.end()) {
                // Stores a position rather than a pointer, because order may reallocate as it
                // grows.
                at.emplace(key, order.size());
                order.push_back(category);
                continue;
            }
            ScannedCategory& kept = order[found->second];
            kept.items.insert(kept.items.end(), category.items.begin(), category.items.end());
        }
    MenuScanResult out;
    out.categories = std::move(order);
    return out;
}

int MenuScanResult::itemCount() const {
    int n = 0;
    for (const auto& c : categories)
        n += static_cast<int>(c.items.size());
    return n;
}

// Counts items, not the services an import would make: a selected item with three variants counts
// once.
int MenuScanResult::selectedCount() const {
    int n = 0;
    for (const auto& c : categories)
        for (const auto& item : c.items)
            n += item->selected ? 1 : 0;
    return n;
}

MenuScanStatus MenuScanStatus::fromJson(JsonView j) {
    json::requireObject(j, "menuScanStatus");
    MenuScanStatus s;
    s.used = static_cast<int>(json::integer(j, "used"));
    s.remaining = static_cast<int>(json::integer(j, "remaining"));
    s.limit = static_cast<int>(json::integer(j, "limit"));
    return s;
}

const char* menuScanFailureName(MenuScanFailure kind) {
    switch (kind) {
    case MenuScanFailure::notOnboarded:
        return "notOnboarded";
    case MenuScanFailure::deviceUnauthorized:
        return "deviceUnauthorized";
    case MenuScanFailure::forbidden:
        return "forbidden";
    case MenuScanFailure::quotaExceeded:
        return "quotaExceeded";
    case MenuScanFailure::recognitionFailed:
        return "recognitionFailed";
    case MenuScanFailure::network:
        return "network";
    // Breaks out so that the final return also covers a value outside the enumerators. With no
    // default label, compilers can warn when a new kind lacks a case.
    case MenuScanFailure::unknown:
        break;
    }
    return "unknown";
}

// The base class is initialised before the members, so text is still intact for the what() string
// when it is moved into message afterwards.
MenuScanException::MenuScanException(MenuScanFailure kind, std::string text)
    : std::runtime_error("MenuScanException(MenuScanFailure." + std::string(menuScanFailureName(kind)) + "): " + text),
      failureKind(kind), message(std::move(text)) {}

QCoro::Task<MenuScanResult> MenuScanRepository::analyze(QByteArray bytes, QString mediaType) {
    auto client = scanClientOf(client_);
    Json body = Json::object();
    // Base64 turns three bytes into four characters, so a 3 MB image makes a body of about 4 MB.
    body["imageBase64"] = bytes.toBase64().toStdString();
    body["mediaType"] = mediaType.toStdString();
    network::ApiRequest request = network::ApiClient::make("POST", "/api/menu-scan", std::move(body));
    request.receiveTimeout = std::chrono::seconds(130);
    request.setFlag("noEmergencyBuffer");
    std::optional<network::ApiReply> reply;
    std::optional<MenuScanException> refused;
    try {
        reply = co_await client->send(std::move(request));
    } catch (const network::ApiError& error) {
        refused = scanFailureOf(error);
    }
    // Past this check reply holds a value: send either assigned it or threw, and exceptions other
    // than ApiError have already gone to the caller unchanged.
    if (refused)
        throw *refused;
    const auto parsed = models::JsonDocument::tryParse(reply->body);
    // A body that is not JSON is reported just like JSON of the wrong shape, under the name that
    // fromJson uses.
    if (!parsed)
        throw models::JsonDecodeError("menuScan", "must be an object");
    co_return MenuScanResult::fromJson(parsed->root());
}

// Follows the same steps as analyze(), but sends no body and sets no receive timeout of its own.
QCoro::Task<MenuScanStatus> MenuScanRepository::status() {
    auto client = scanClientOf(client_);
    network::ApiRequest request = network::ApiClient::make("GET", "/api/menu-scan/status", std::nullopt);
    request.setFlag("noEmergencyBuffer");
    std::optional<network::ApiReply> reply;
    std::optional<MenuScanException> refused;
    try {
        reply = co_await client->send(std::move(request));
    } catch (const network::ApiError& error) {
        refused = scanFailureOf(error);
    }
    if (refused)
        throw *refused;
    const auto parsed = models::JsonDocument::tryParse(reply->body);
    if (!parsed)
        throw models::JsonDecodeError("menuScanStatus", "must be an object");
    co_return MenuScanStatus::fromJson(parsed->root());
}

// Looks at the leading bytes only. The size tests come first so that the later reads stay in
// range. A WebP file is a RIFF container: "RIFF", a four-byte length, then "WEBP" at offset 8.
// Whatever matches neither signature, empty input included, is labelled JPEG without a check for a
// JPEG marker.
QString detectMediaType(const QByteArray& bytes) {
    if (bytes.size() >= 8 && static_cast<unsigned char>(bytes[0]) == 0x89 && bytes.mid(1, 3) == "PNG")
        return QStringLiteral("image/png");
    if (bytes.size() >= 12 && bytes.left(4) == "RIFF" && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

} // namespace glimmerpad::settings
