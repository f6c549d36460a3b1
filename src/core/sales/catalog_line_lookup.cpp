/*
 * Checks what a device sent for a ticket line against the stored catalogue, ticket and
 * appointment, and works out the price, resource and stock change that go with it. newLinePrice
 * settles who may change a price and leaves the choice of amount to resolveLinePrice. Resource,
 * customer and package checks read the tables afresh on each call and keep nothing between calls,
 * so they see what the running transaction has already written. An empty optional leaves the
 * answer to the caller, while the require functions end the request with a 409.
 */
#include "core/sales/catalog_line_lookup.h"

#include "core/database/app_database.h"
#include "core/database/tables/appointment_guests_table.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/resources_table.h"
#include "core/database/tables/ticket_customers_table.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/local_time_text.h"
#include "core/utils/ticket_status.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace glimmerpad::network {

std::optional<db::Service> catalogService(db::AppDatabase& db, std::optional<std::int64_t> sentId) {
    return sentId ? db.services().selectOne(db::Where("id = ?", {*sentId})) : std::nullopt;
}

std::optional<db::Product> catalogProduct(db::AppDatabase& db, std::optional<std::int64_t> sentId) {
    return sentId ? db.products().selectOne(db::Where("id = ?", {*sentId})) : std::nullopt;
}

std::optional<db::ServicePackage> catalogPackage(db::AppDatabase& db, std::optional<std::int64_t> sentId) {
    return sentId ? db.servicePackages().selectOne(db::Where("id = ?", {*sentId})) : std::nullopt;
}

bool isValidLinePrice(Money price) {
    return !price.isNegative();
}

// A value that may not be used gives none instead of falling back to the catalogue price, so the
// caller can refuse the line. For a fixed price of 45.00, a sent 30.00 without approval gives
// none, and nothing sent gives 45.00.
std::optional<Money> resolveLinePrice(std::optional<Money> value, bool overrideApproved, bool openPriced,
                                      Money catalogPrice) {
    if (value) {
        if ((openPriced || overrideApproved) && isValidLinePrice(*value))
            return value;
        return std::nullopt;
    }
    // An open-priced item has no price of its own to fall back on, so with nothing sent the result
    // is none.
    if (!openPriced)
        return catalogPrice;
    return std::nullopt;
}

std::optional<LinePrice> newLinePrice(const HttpRequest& request, ActionTokenService& tokens,
                                      std::optional<Money> customPrice, const std::string& priceType,
                                      std::optional<Money> price, Money catalogPrice) {
    const bool open = priceType == "open";
    std::optional<std::int64_t> actor;
    // The permission is asked for only when it can matter. A negative custom price on a
    // fixed-priced item skips it, leaves `actor` empty and is then refused by resolveLinePrice.
    if (!open && customPrice && isValidLinePrice(*customPrice))
        actor = requirePermission(request, Permission::overridePrice, tokens);
    // `price` counts only for an open-priced item. For a fixed-priced one at 45.00, a sent `price`
    // of 20.00 without a custom price leaves `value` empty, and the line costs 45.00.
    const std::optional<Money> value = open && !customPrice ? price : customPrice;
    const auto resolved = resolveLinePrice(value, actor.has_value(), open, catalogPrice);
    if (!resolved)
        return std::nullopt;
    return LinePrice{actor, *resolved};
}

// A line holds its resource only while both its own status and its ticket's status are live, so
// finishing either one frees the resource. Passing the line's own id keeps it from blocking itself
// when it is checked again.
bool resourceHeldElsewhere(db::AppDatabase& db, std::int64_t resourceId,
                           std::optional<std::int64_t> excludeTicketServiceId) {
    std::string sql = "SELECT COUNT(*) FROM ticket_services s JOIN tickets t ON t.id = s.ticket_id "
                      "WHERE s.resource_id = ? AND s.status IN ('pending', 'in_service') "
                      "AND t.status IN ('waiting', 'in_service')";
    std::vector<db::SqlValue> binds{resourceId};
    if (excludeTicketServiceId) {
        sql += " AND s.id <> ?";
        // The values bind by position, so this one must follow the resource id just as its
        // condition follows in the text.
        binds.emplace_back(*excludeTicketServiceId);
    }
    const auto n = db.selectValue(sql, binds);
    return n && std::get<std::int64_t>(*n) > 0;
}

// Nothing is reserved here. When several lines need a resource, each result must be stored on its
// line before the next call, or the same resource is returned again.
std::optional<ResourceChoice> autoAssignResource(db::AppDatabase& db, std::int64_t serviceId,
                                                 std::optional<std::int64_t> excludeTicketServiceId) {
    const auto candidates = db.select("SELECT r.id, r.name FROM resources r WHERE r.is_active = 1 AND r.id IN "
                                      "(SELECT resource_id FROM service_resources WHERE service_id = ?) "
                                      "ORDER BY r.sort_order, r.id",
                                      {serviceId});
    for (const auto& row : candidates) {
        const std::int64_t id = std::get<std::int64_t>(row[0]);
        if (!resourceHeldElsewhere(db, id, excludeTicketServiceId))
            return ResourceChoice{id, std::get<std::string>(row[1])};
    }
    return std::nullopt;
}

std::optional<std::int64_t> validQuantity(double value) {
    // The range is checked before the cast because converting a double that does not fit the
    // integer type is undefined. 3.0 gives 3; 2.5, 0 and NaN give none.
    if (!std::isfinite(value) || std::trunc(value) != value || value < 1 || value > 2147483647.0)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

void adjustStock(db::AppDatabase& db, std::int64_t productId, std::int64_t change, const QDateTime& now) {
    // Without this return a change of 0 would still raise the version and mark the product as not
    // synced.
    if (change == 0)
        return;
    // Counted on the row itself: one statement instead of a read and a write per line.
    db.execute("UPDATE products SET stock = stock + ?, version = version + 1, synced_to_cloud = 0, updated_at = ? "
               "WHERE id = ? AND track_inventory = 1",
               {change, db::toSqlValue(toDbTime(now)), productId});
}

void adjustStockOfLines(db::AppDatabase& db, const std::vector<std::pair<std::int64_t, std::int64_t>>& changes,
                        const QDateTime& now) {
    // Each update also queues the product for the cloud: twenty lines of one product queue it once.
    std::vector<std::pair<std::int64_t, std::int64_t>> perProduct;
    // The changes (7, -2), (9, -1), (7, -3) become (7, -5), (9, -1). Changes that cancel out sum
    // to 0, which adjustStock skips.
    for (const auto& [productId, change] : changes) {
        const auto it = std::find_if(perProduct.begin(), perProduct.end(),
                                     [id = productId](const auto& p) { return p.first == id; });
        if (it == perProduct.end())
            perProduct.emplace_back(productId, change);
        else
            it->second += change;
    }
    for (const auto& [productId, change] : perProduct)
        adjustStock(db, productId, change, now);
}

std::optional<std::int64_t> openEgiftDeduction(db::AppDatabase& db, std::int64_t ticketId) {
    const auto open = db.selectValue(
        "SELECT id FROM egift_deductions WHERE ticket_id = ? AND status IN ('pending', 'succeeded') ORDER BY id LIMIT 1",
        {ticketId});
    if (!open || !std::holds_alternative<std::int64_t>(*open))
        return std::nullopt;
    return std::get<std::int64_t>(*open);
}

void requireNoEgiftLock(db::AppDatabase& db, std::int64_t ticketId) {
    if (openEgiftDeduction(db, ticketId))
        throw HttpError(409, "egift_lock", {{"ticketId", ticketId}});
}

// This does not look for other lines itself: it clears the intent as soon as the ticket has
// certificate lines. Call it when something other than a certificate is sold. A ticket without
// certificates keeps its exemption.
void dropMixedCertificateExemptIntent(db::AppDatabase& db, std::int64_t ticketId) {
    if (ticketHasVoucherLines(db, ticketId))
        db.execute("UPDATE tickets SET tax_exempt = NULL WHERE id = ? AND tax_exempt = 1", {ticketId});
}

bool isEditableTicket(const db::Ticket& ticket) {
    return utils::isEditableTicketStatus(QString::fromStdString(ticket.status));
}

// Only the link with the lowest id is read. If that link names no customer the answer is none,
// even when a later link has one.
std::optional<std::int64_t> ticketCustomerId(db::AppDatabase& db, std::int64_t ticketId) {
    const auto link = db.ticketCustomers().selectOne(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id LIMIT 1");
    return link ? link->customerId : std::nullopt;
}

std::vector<std::int64_t> partyGuestCustomerIds(db::AppDatabase& db, const db::Ticket& ticket) {
    std::vector<std::int64_t> ids;
    if (!ticket.appointmentId)
        return ids;
    // Guest index 0 is left out, as are guests marked as removed.
    for (const auto& guest : db.appointmentGuests().select(
             db::Where("appointment_id = ? AND removed_at IS NULL AND guest_index >= 1", {*ticket.appointmentId}),
             "ORDER BY guest_index"))
        ids.push_back(guest.customerId);
    return ids;
}

// A bound service decides alone, and the categories are then not read. With the list [3, 5], a
// line of category 5 is covered, while one of category 4 or without a category is not.
bool packageCoversCategory(const std::optional<std::string>& categoryIdsJson,
                           std::optional<std::int64_t> packageServiceId, std::optional<std::int64_t> lineCategoryId,
                           std::int64_t lineServiceId) {
    if (packageServiceId)
        return *packageServiceId == lineServiceId;
    if (categoryIdsJson) {
        const auto list = nlohmann::json::parse(*categoryIdsJson, nullptr, false);
        if (list.is_array() && !list.empty()) {
            if (!lineCategoryId)
                return false;
            return std::any_of(list.begin(), list.end(), [&](const nlohmann::json& v) {
                // The type is tested before the value is read, so an entry such as the text "5"
                // does not match.
                return v.is_number_integer() && v.get<std::int64_t>() == *lineCategoryId;
            });
        }
    }
    return true;
}

// The checks run in a fixed order and the first that fails names the error, so an expired package
// of another customer answers "package_expired".
void requirePackageRedeemable(db::AppDatabase& db, std::int64_t customerPackageId, const db::Ticket& ticket,
                              std::optional<std::int64_t> lineCustomerId, std::int64_t serviceId,
                              const QDateTime& now) {
    const auto package = db.customerPackages().selectOne(db::Where("id = ?", {customerPackageId}));
    if (!package || package->status != "active" || package->type == "value")
        throw HttpError(409, "package_invalid");
    // A package is still good at the exact millisecond it expires, and one without an expiry date
    // never runs out.
    if (package->expiresAt && package->expiresAt->msSinceEpoch() < now.toMSecsSinceEpoch())
        throw HttpError(409, "package_expired");
    const auto guests = partyGuestCustomerIds(db, ticket);
    std::optional<std::int64_t> owner = ticketCustomerId(db, ticket.id);
    // The line's customer replaces the ticket's only when found among the party guests. Any other
    // customer named on the line is ignored, and the package must belong to the ticket's customer.
    if (lineCustomerId && std::find(guests.begin(), guests.end(), *lineCustomerId) != guests.end())
        owner = lineCustomerId;
    if (!owner || *owner != package->customerId)
        throw HttpError(409, "package_wrong_customer");
    // An unknown service has no category, so a package limited to categories refuses it.
    const auto service = db.services().selectOne(db::Where("id = ?", {serviceId}));
    if (!packageCoversCategory(package->categoryIds, package->serviceId,
                               service ? std::optional(service->categoryId) : std::nullopt, serviceId))
        throw HttpError(409, "package_wrong_service");
}

} // namespace glimmerpad::network
