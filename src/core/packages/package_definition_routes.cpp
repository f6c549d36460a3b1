/*
 * Serves the catalogue of package and certificate definitions, turning JSON bodies into table rows
 * and rows back into JSON. Every route runs through guarded, and the writing ones are also wrapped
 * with the sync callback. For create and update a body is first read by type, then judged by
 * isValidPackageDefinition, and only then turned into columns; that order matters because the last
 * step dereferences the name and price unchecked. The certificate flag stays out of the shared
 * column mapping: create sets it, while update only compares it with the stored one.
 */
#include "core/packages/package_definition_routes.h"

#include "core/database/app_database.h"
#include "core/database/ops/package_definitions.h"
#include "core/database/tables/service_packages_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/command_identity.h"
#include "core/network/server/request_values.h"
#include "core/network/server/route_deps.h"
#include "core/network/server/route_support.h"
#include "core/packages/package_definition_rules.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cmath>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

// One code answers a body that isn't a valid object, a definition that breaks the rules and an
// unknown kind in the listing.
constexpr std::string_view kDefinitionRefused = "validation";

// A count sent as a number, its fraction dropped; one no whole count can hold is refused.
std::optional<std::int64_t> definitionCount(const JsonBody& body, const char* key) {
    const auto sent = body.optionalNumber(key);
    if (!sent)
        return std::nullopt;
    const double whole = std::trunc(*sent);
    // Tested before the cast, which is undefined for a double outside int64; 9.2e18 lies just
    // under that type's limit. Written as a negated range, the test would also refuse a NaN, for
    // which both comparisons are false.
    if (!(whole > -9.2e18 && whole < 9.2e18))
        body.refuse(key);
    return static_cast<std::int64_t>(whole);
}

// Every member of a definition body by its type; a member of the wrong type is refused with its path.
PackageDefinitionInput readDefinitionBody(const JsonBody& body) {
    // Only types are checked here. Members left out stay empty, and whether the combination makes
    // sense is decided later by isValidPackageDefinition.
    PackageDefinitionInput in;
    in.isCertificate = body.optionalBool("isCertificate");
    in.name = body.optionalText("name");
    in.nameAlt = body.optionalText("nameAlt");
    in.type = body.optionalText("type");
    in.price = body.optionalMoney("price");
    in.serviceId = body.optionalId("serviceId");
    // A missing list and an empty one both leave categoryIds empty, and both are later stored as
    // null.
    if (const auto categories = body.optionalArray("categoryIds"))
        for (std::size_t i = 0; i < categories->size(); ++i)
            in.categoryIds.push_back(categories->id(i));
    in.allowProducts = body.optionalBool("allowProducts");
    in.totalSessions = definitionCount(body, "totalSessions");
    in.faceValue = body.optionalMoney("faceValue");
    in.dailyLimit = definitionCount(body, "dailyLimit");
    in.weeklyLimit = definitionCount(body, "weeklyLimit");
    in.validDays = definitionCount(body, "validDays");
    in.redemptionBase = body.optionalMoney("redemptionBase");
    // Read as a plain number and not through definitionCount, so a rate keeps its fraction.
    in.saleCommissionRate = body.optionalNumber("saleCommissionRate");
    in.saleCommissionType = body.optionalText("saleCommissionType");
    in.saleCommissionFlat = body.optionalMoney("saleCommissionFlat");
    in.isActive = body.optionalBool("isActive");
    in.sortOrder = definitionCount(body, "sortOrder");
    return in;
}

// Missing and blank stay apart: no text gives nullopt, while a text of spaces gives an empty
// string. A blank nameAlt is therefore stored as empty text, not as null.
std::optional<std::string> trimmedOrNone(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    return QString::fromStdString(*text).trimmed().toStdString();
}

// Gives an explicit null for a missing member, which lets a replacement clear a value that the
// stored row had.
template <class T> db::Value<T> valueOrNull(const std::optional<T>& value) {
    return value ? db::Value<T>(*value) : db::Value<T>(std::nullopt);
}

// Every column a definition body sets: a member left out is stored as null or as its default.
db::ServicePackagesCompanion definitionColumns(const PackageDefinitionInput& in) {
    db::ServicePackagesCompanion row;
    // Name and price must be present, as both are dereferenced without a test; callers run
    // isValidPackageDefinition first.
    row.name = *trimmedOrNone(in.name);
    row.nameAlt = valueOrNull(trimmedOrNone(in.nameAlt));
    row.type = packageDefinitionType(in);
    row.price = *in.price;
    row.serviceId = valueOrNull(in.serviceId);
    // The ids are kept as JSON text in one column: 3 and 7 are stored as [3,7].
    row.categoryIds = in.categoryIds.empty() ? db::Value<std::string>(std::nullopt)
                                             : db::Value<std::string>(nlohmann::json(in.categoryIds).dump());
    row.allowProducts = in.allowProducts.value_or(false);
    row.totalSessions = valueOrNull(in.totalSessions);
    row.faceValue = valueOrNull(in.faceValue);
    row.dailyLimit = valueOrNull(in.dailyLimit);
    row.weeklyLimit = valueOrNull(in.weeklyLimit);
    row.validDays = valueOrNull(in.validDays);
    row.redemptionBase = valueOrNull(in.redemptionBase);
    row.saleCommissionRate = valueOrNull(in.saleCommissionRate);
    row.saleCommissionType = trimmedOrNone(in.saleCommissionType).value_or("percent");
    row.saleCommissionFlat = valueOrNull(in.saleCommissionFlat);
    // Left out means active, in a replacement as well as in a new definition. Replacing an
    // inactive definition therefore switches it on unless the body sends false.
    row.isActive = in.isActive.value_or(true);
    row.sortOrder = in.sortOrder.value_or(0);
    return row;
}

ordered_json definitionJson(const db::ServicePackage& p) {
    ordered_json categories = nullptr;
    if (p.categoryIds) {
        // With exceptions turned off, text that can't be parsed gives a discarded value, which is
        // not an array. One bad row then shows null categories and doesn't fail the whole list.
        const ordered_json decoded = ordered_json::parse(*p.categoryIds, nullptr, false);
        if (decoded.is_array())
            categories = decoded;
    }
    return {{"id", p.id},
            {"name", p.name},
            {"nameAlt", nullable(p.nameAlt)},
            {"type", p.type},
            {"price", p.price},
            {"serviceId", nullable(p.serviceId)},
            {"categoryIds", categories},
            {"totalSessions", nullable(p.totalSessions)},
            {"faceValue", nullable(p.faceValue)},
            {"allowProducts", p.allowProducts},
            {"dailyLimit", nullable(p.dailyLimit)},
            {"weeklyLimit", nullable(p.weeklyLimit)},
            {"validDays", nullable(p.validDays)},
            {"redemptionBase", nullable(p.redemptionBase)},
            {"saleCommissionRate", nullable(p.saleCommissionRate)},
            {"saleCommissionType", p.saleCommissionType},
            {"saleCommissionFlat", nullable(p.saleCommissionFlat)},
            {"isActive", p.isActive},
            {"sortOrder", p.sortOrder},
            {"isCertificate", p.isCertificate}};
}

} // namespace

// The database and token service are dereferenced and held by reference, so both pointers must be
// set and their objects must outlive this handler.
PackageDefinitionHandler::PackageDefinitionHandler(const RouteDeps& deps)
    : db_(*deps.database), tokens_(*deps.actionTokens), clock_(deps.clock), syncNow_(deps.syncNow) {}

void PackageDefinitionHandler::mount(Router& r) {
    // The returned handlers capture this, so the object must live as long as the router can call
    // them.
    auto route = [this](HttpResponse (PackageDefinitionHandler::*op)(HttpRequest&)) {
        return Handler([this, op](HttpRequest& q) { return guarded(q, [&] { return (this->*op)(q); }); });
    };
    // Both switches share setActive; the wanted state is fixed when the route is mounted, not read
    // from the request.
    auto active = [this](bool on) {
        return synced(Handler([this, on](HttpRequest& q) { return guarded(q, [&] { return setActive(q, on); }); }),
                      syncNow_);
    };
    r.get("/api/service-packages", route(&PackageDefinitionHandler::list));
    r.post("/api/service-packages", synced(route(&PackageDefinitionHandler::create), syncNow_));
    r.put("/api/service-packages/<id>", synced(route(&PackageDefinitionHandler::update), syncNow_));
    r.patch("/api/service-packages/<id>/activate", active(true));
    r.patch("/api/service-packages/<id>/deactivate", active(false));
}

HttpResponse PackageDefinitionHandler::list(HttpRequest& q) {
    // No kind in the query means "package"; a name that is not recognised is refused.
    const auto kind = db::packageDefinitionKindFromName(queryValue(q, "kind").value_or("package"));
    if (!kind)
        throw HttpError(400, std::string(kDefinitionRefused));
    auto query = db::packageDefinitions(db_, *kind);
    // Only the exact text "true" lifts the filter; a missing parameter, "1" or "TRUE" still lists
    // active definitions alone.
    if (queryValue(q, "includeInactive") != std::optional<std::string>("true"))
        query.where(db::Where("is_active = 1"));
    ordered_json out = ordered_json::array();
    // The id breaks ties, so definitions with the same sort_order keep a steady order between
    // calls.
    for (const auto& row : query.orderBy("sort_order, id").get())
        out.push_back(definitionJson(row));
    return HttpResponse::json(200, out);
}

HttpResponse PackageDefinitionHandler::create(HttpRequest& q) {
    requirePermission(q, Permission::managePackages, tokens_);
    const PackageDefinitionInput in = readDefinitionBody(JsonBody::parseObject(q.body, kDefinitionRefused));
    // A body without the flag makes an ordinary package, and the same value picks the rules and is
    // stored in the row.
    const bool certificate = in.isCertificate.value_or(false);
    if (!isValidPackageDefinition(in, certificate))
        throw HttpError(400, std::string(kDefinitionRefused));
    db::ServicePackagesCompanion row = definitionColumns(in);
    row.isCertificate = certificate;
    const std::int64_t id = db_.servicePackages().insert(row);
    return HttpResponse::json(200, {{"id", id}});
}

// Replaces the whole definition: optional members missing from the body go back to null or their
// default, so a client must send everything it wants to keep.
HttpResponse PackageDefinitionHandler::update(HttpRequest& q) {
    requirePermission(q, Permission::managePackages, tokens_);
    const std::int64_t id = pathId(q);
    const PackageDefinitionInput in = readDefinitionBody(JsonBody::parseObject(q.body, kDefinitionRefused));
    const auto stored = db_.servicePackages().selectOne(db::Where("id = ?", {id}));
    if (!stored)
        throw HttpError(404, "not_found");
    // Sending the flag with its stored value is fine, as is leaving it out; only a different value
    // is refused.
    if (in.isCertificate && *in.isCertificate != stored->isCertificate)
        throw HttpError(409, "type_locked");
    // The stored kind picks the rules, so a body that omits the flag is still judged correctly for
    // a certificate.
    if (!isValidPackageDefinition(in, stored->isCertificate))
        throw HttpError(400, std::string(kDefinitionRefused));
    db::ServicePackagesCompanion row = definitionColumns(in);
    // Raising the version and clearing the synced mark flags the replaced row as changed since it
    // last went to the cloud.
    row.version = stored->version + 1;
    row.syncedToCloud = false;
    row.updatedAt = instantOf(clock_);
    db_.servicePackages().update(row, db::Where("id = ?", {id}));
    return okReply();
}

HttpResponse PackageDefinitionHandler::setActive(HttpRequest& q, bool active) {
    requirePermission(q, Permission::managePackages, tokens_);
    const std::int64_t id = pathId(q);
    db::ServicePackagesCompanion change;
    change.isActive = active;
    change.updatedAt = instantOf(clock_);
    // The row isn't read first; an update that matches nothing is how an unknown id is noticed.
    if (db_.servicePackages().update(change, db::Where("id = ?", {id})) == 0)
        throw HttpError(404, "not_found");
    return okReply();
}

} // namespace glimmerpad::network
