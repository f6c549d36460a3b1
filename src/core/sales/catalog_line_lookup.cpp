#include "core/sales/catalog_line_lookup.h"

#include "core/database/app_database.h"
#include "core/database/tables/appointment_guests_table.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/resources_table.h"
#include "core/database/tables/ticket_customers_table.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/staff/staff_records.h"
#include "core/utils/ticket_status.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace glimmerpad::network {

const nlohmann::json& jsonMember(const nlohmann::json& object, const std::string& key) {
    static const nlohmann::json kNull;
    if (!object.is_object())
        return kNull;
    const auto it = object.find(key);
    return it == object.end() ? kNull : *it;
}

std::optional<std::int64_t> jsonInteger(const nlohmann::json& value) {
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    return std::nullopt;
}

std::optional<db::Service> catalogService(db::AppDatabase& db, const nlohmann::json& sentId) {
    const auto id = jsonInteger(sentId);
    return id ? db.services().selectOne(db::Where("id = ?", {*id})) : std::nullopt;
}

std::optional<db::Product> catalogProduct(db::AppDatabase& db, const nlohmann::json& sentId) {
    const auto id = jsonInteger(sentId);
    return id ? db.products().selectOne(db::Where("id = ?", {*id})) : std::nullopt;
}

std::optional<db::ServicePackage> catalogPackage(db::AppDatabase& db, const nlohmann::json& sentId) {
    const auto id = jsonInteger(sentId);
    return id ? db.servicePackages().selectOne(db::Where("id = ?", {*id})) : std::nullopt;
}

std::optional<double> resolveLinePrice(const nlohmann::json& value, bool overrideApproved, bool openPriced,
                                       double catalogPrice) {
    if ((openPriced || overrideApproved) && isValidLinePrice(value))
        return value.get<double>();
    if (value.is_null() && !openPriced)
        return catalogPrice;
    return std::nullopt;
}

std::optional<LinePrice> newLinePrice(const HttpRequest& request, ActionTokenService& tokens,
                                      const nlohmann::json& customPrice, const std::string& priceType,
                                      const nlohmann::json& price, double catalogPrice) {
    const bool open = priceType == "open";
    std::optional<std::int64_t> actor;
    if (!open && !customPrice.is_null() && isValidLinePrice(customPrice))
        actor = requirePermission(request, Permission::overridePrice, tokens);
    const nlohmann::json& value = open && customPrice.is_null() ? price : customPrice;
    const auto resolved = resolveLinePrice(value, actor.has_value(), open, catalogPrice);
    if (!resolved)
        return std::nullopt;
    return LinePrice{actor, *resolved};
}

bool resourceHeldElsewhere(db::AppDatabase& db, std::int64_t resourceId,
                           std::optional<std::int64_t> excludeTicketServiceId) {
    std::string sql = "SELECT COUNT(*) FROM ticket_services s JOIN tickets t ON t.id = s.ticket_id "
                      "WHERE s.resource_id = ? AND s.status IN ('pending', 'in_service') "
                      "AND t.status IN ('waiting', 'in_service')";
    std::vector<db::SqlValue> binds{resourceId};
    if (excludeTicketServiceId) {
        sql += " AND s.id <> ?";
        binds.emplace_back(*excludeTicketServiceId);
    }
    const auto n = db.selectValue(sql, binds);
    return n && std::get<std::int64_t>(*n) > 0;
}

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

std::optional<std::int64_t> validQuantity(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > 2147483647ULL)
            return std::nullopt;
        return v >= 1 && v <= 2147483647 ? std::optional(v) : std::nullopt;
    }
    if (!value.is_number_float())
        return std::nullopt;
    const double v = value.get<double>();
    if (!std::isfinite(v) || std::trunc(v) != v || v < 1 || v > 2147483647.0)
        return std::nullopt;
    return static_cast<std::int64_t>(v);
}

void adjustStock(db::AppDatabase& db, std::int64_t productId, std::int64_t change, const QDateTime& now) {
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

void requireNoEgiftLock(db::AppDatabase& db, std::int64_t ticketId) {
    const auto open = db.selectValue(
        "SELECT COUNT(*) FROM egift_deductions WHERE ticket_id = ? AND status IN ('pending', 'succeeded')", {ticketId});
    if (open && std::get<std::int64_t>(*open) > 0)
        throw HttpError(409, "egift_lock", {{"ticketId", ticketId}});
}

bool ticketHasVoucherLines(db::AppDatabase& db, std::int64_t ticketId) {
    return !db.select("SELECT 1 FROM ticket_vouchers WHERE ticket_id = ? LIMIT 1", {ticketId}).empty();
}

void dropMixedCertificateExemptIntent(db::AppDatabase& db, std::int64_t ticketId) {
    if (ticketHasVoucherLines(db, ticketId))
        db.execute("UPDATE tickets SET tax_exempt = NULL WHERE id = ? AND tax_exempt = 1", {ticketId});
}

bool isEditableTicket(const db::Ticket& ticket) {
    return utils::isEditableTicketStatus(QString::fromStdString(ticket.status));
}

std::optional<std::int64_t> ticketCustomerId(db::AppDatabase& db, std::int64_t ticketId) {
    const auto link = db.ticketCustomers().selectOne(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id LIMIT 1");
    return link ? link->customerId : std::nullopt;
}

std::vector<std::int64_t> partyGuestCustomerIds(db::AppDatabase& db, const db::Ticket& ticket) {
    std::vector<std::int64_t> ids;
    if (!ticket.appointmentId)
        return ids;
    for (const auto& guest : db.appointmentGuests().select(
             db::Where("appointment_id = ? AND removed_at IS NULL AND guest_index >= 1", {*ticket.appointmentId}),
             "ORDER BY guest_index"))
        ids.push_back(guest.customerId);
    return ids;
}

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
                return v.is_number_integer() && v.get<std::int64_t>() == *lineCategoryId;
            });
        }
    }
    return true;
}

void requirePackageRedeemable(db::AppDatabase& db, std::int64_t customerPackageId, const db::Ticket& ticket,
                              std::optional<std::int64_t> lineCustomerId, std::int64_t serviceId,
                              const QDateTime& now) {
    const auto package = db.customerPackages().selectOne(db::Where("id = ?", {customerPackageId}));
    if (!package || package->status != "active" || package->type == "value")
        throw HttpError(409, "package_invalid");
    if (package->expiresAt && package->expiresAt->msSinceEpoch() < now.toMSecsSinceEpoch())
        throw HttpError(409, "package_expired");
    const auto guests = partyGuestCustomerIds(db, ticket);
    std::optional<std::int64_t> owner = ticketCustomerId(db, ticket.id);
    if (lineCustomerId && std::find(guests.begin(), guests.end(), *lineCustomerId) != guests.end())
        owner = lineCustomerId;
    if (!owner || *owner != package->customerId)
        throw HttpError(409, "package_wrong_customer");
    const auto service = db.services().selectOne(db::Where("id = ?", {serviceId}));
    if (!packageCoversCategory(package->categoryIds, package->serviceId,
                               service ? std::optional(service->categoryId) : std::nullopt, serviceId))
        throw HttpError(409, "package_wrong_service");
}

} // namespace glimmerpad::network
