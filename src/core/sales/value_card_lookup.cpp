/*
 * Gathers the database rows that the pricing rules need to judge value cards, and leaves the
 * judging of amounts to them. Both public functions collect the distinct service ids of the sale,
 * resolve them to categories with one query, then build plain line structs and pass them on with
 * the store's tax rates. The quote path takes its lines from the caller, while the checkout path
 * reads them from the stored ticket. A service whose category is not found travels as -1 on the
 * first path and as an empty optional on the second.
 */
#include "core/sales/value_card_lookup.h"

#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/services_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"

#include <map>
#include <set>

namespace glimmerpad::network {

namespace {

// Category of each of the services named, by one query; unknown services are absent.
std::map<std::int64_t, std::int64_t> serviceCategories(db::AppDatabase& db, const std::set<std::int64_t>& ids) {
    std::map<std::int64_t, std::int64_t> categories;
    // With no ids there is nothing to ask, so the query is skipped; the condition would otherwise
    // end up as "id IN ()".
    if (ids.empty()) {
        return categories;
    }
    std::string condition = "id IN (";
    std::vector<db::SqlValue> binds;
    for (std::int64_t id : ids) {
        // The separator is chosen before the id is bound, while binds still shows whether this is
        // the first one: ids 4 and 7 give "id IN (?, ?)" with 4 and 7 bound in that order.
        condition += binds.empty() ? "?" : ", ?";
        binds.emplace_back(id);
    }
    condition += ")";
    for (const auto& service : db.services().select(db::Where(condition, std::move(binds)))) {
        categories[service.id] = service.categoryId;
    }
    return categories;
}

// Both entry points build the scope here, so a card is quoted and charged under the same
// restrictions. The category ids are kept on the card as JSON text and decoded on each call.
pricing::ValueCardScope scopeOf(const db::CustomerPackage& card) {
    return {card.serviceId, pricing::categoryIdsFromJson(card.categoryIds), card.allowProducts};
}

} // namespace

std::vector<pricing::CheckoutValueCard> customerValueCards(db::AppDatabase& db, std::optional<std::int64_t> customerId,
                                                           const std::vector<Money>& productAmounts,
                                                           const std::vector<SaleServiceRedemption>& serviceLines,
                                                           std::int64_t nowSeconds) {
    if (!customerId) {
        return {};
    }
    // Neither status nor expiry is part of the condition; each value card found is passed on with
    // a flag saying whether it is usable at nowSeconds.
    const auto rows = db.customerPackages().select(
        db::Where("customer_id = ? AND type = ?", {*customerId, std::string("value")}), "ORDER BY id");
    if (rows.empty()) {
        return {};
    }
    std::set<std::int64_t> serviceIds;
    for (const auto& line : serviceLines) {
        if (line.serviceId) {
            serviceIds.insert(*line.serviceId);
        }
    }
    const auto categories = serviceCategories(db, serviceIds);
    const db::StoreSetting settings = db::readStoreSettings(db);

    std::vector<pricing::ValueCardCandidate> candidates;
    for (const auto& row : rows) {
        // The expiry is turned into seconds so that it has the same unit as nowSeconds; a card
        // without one keeps an empty optional.
        const std::optional<std::int64_t> expiresAt =
            row.expiresAt ? std::optional<std::int64_t>(row.expiresAt->storedSeconds()) : std::nullopt;
        const auto remaining =
            row.remainingValue ? std::optional(*row.remainingValue) : std::nullopt;
        candidates.push_back({scopeOf(row), expiresAt, row.id, row.name, remaining, row.type,
                              pricing::isUsableValueCard(row.status, expiresAt, nowSeconds)});
    }
    std::vector<pricing::SaleServiceLine> lines;
    for (const auto& line : serviceLines) {
        // A line without a service id takes end() directly, so it gets the same category of -1 as
        // a line whose service was not found.
        const auto category = line.serviceId ? categories.find(*line.serviceId) : categories.end();
        lines.push_back({category == categories.end() ? -1 : category->second, line.isRedeemed, line.price,
                         line.serviceId.value_or(-1)});
    }
    return pricing::buildValueCards(candidates, productAmounts, lines, settings.productTaxRate,
                                    settings.serviceTaxRate);
}

std::optional<pricing::PricingRefusal> valueCardScopeRefusal(db::AppDatabase& db, const db::CustomerPackage& card,
                                                             std::int64_t ticketId, Money amount) {
    const pricing::ValueCardScope scope = scopeOf(card);
    // A card without a service or category limit that also covers products cannot be refused for
    // its scope, so the ticket is not read at all.
    if (scope.unrestricted() && scope.allowProducts) {
        return std::nullopt;
    }
    const db::StoreSetting settings = db::readStoreSettings(db);
    const auto serviceRows = db.ticketServices().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id");
    std::set<std::int64_t> serviceIds;
    for (const auto& row : serviceRows) {
        serviceIds.insert(row.serviceId);
    }
    const auto categories = serviceCategories(db, serviceIds);
    std::vector<pricing::ScopedServiceLine> lines;
    for (const auto& row : serviceRows) {
        const auto category = categories.find(row.serviceId);
        // The last value is true when the line already carries a package or a voucher, which lets
        // pricing tell it from a line still to be paid.
        lines.push_back({row.price, row.serviceId,
                         category == categories.end() ? std::nullopt : std::optional<std::int64_t>(category->second),
                         row.customerPackageId.has_value() || row.voucherId.has_value()});
    }
    std::vector<Money> productAmounts;
    // When the card does not cover products, the list stays empty and the product rows are not
    // queried.
    if (scope.allowProducts) {
        for (const auto& row : db.ticketProducts().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id")) {
            // The row holds the price of one piece, so 3 pieces at 12.50 count as 37.50.
            productAmounts.push_back(row.price.times(row.quantity));
        }
    }
    return pricing::valueCardScopeRefusal(scope, lines, productAmounts, settings.productTaxRate,
                                          settings.serviceTaxRate, amount);
}

} // namespace glimmerpad::network
