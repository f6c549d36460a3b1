#pragma once

// What every route that writes a line onto a ticket shares: the catalogue row the client named, the
// price of the new line, a free resource, the quantity rule, stock, the e-gift lock guard and the
// tax-exemption intent of certificate sales. Everything that touches the database runs inside the
// calling route's transaction on the store thread.

#include "core/database/tables/products_table.h"
#include "core/database/tables/service_packages_table.h"
#include "core/database/tables/services_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/network/http/http_types.h"
#include "core/sales/cart_pricing.h"
#include "core/sales/ticket_vouchers.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;

// The catalogue row of a sent id; none when no id was sent or no row has it. Inactive items are found
// too: an item switched off can still be sold by id.
std::optional<db::Service> catalogService(db::AppDatabase& db, std::optional<std::int64_t> sentId);
std::optional<db::Product> catalogProduct(db::AppDatabase& db, std::optional<std::int64_t> sentId);
std::optional<db::ServicePackage> catalogPackage(db::AppDatabase& db, std::optional<std::int64_t> sentId);

// A price a line may take: at least 0 (a body's money reader has bounded it already).
bool isValidLinePrice(Money price);

// The valid value when the line is open-priced or its override was approved; the catalogue price
// when nothing was sent for a fixed-priced line; else none.
std::optional<Money> resolveLinePrice(std::optional<Money> value, bool overrideApproved, bool openPriced,
                                      Money catalogPrice);

struct LinePrice {
    std::optional<std::int64_t> actorStaffId; // who approved an override
    Money price;
};
// The price of a new line of a catalogue item. An open-priced item takes the custom price, else the
// sent one, without any permission; a closed-priced item with a valid custom price needs
// `overridePrice` (PermissionDeniedException otherwise); without one it takes the catalogue price,
// whatever the device sent. None: no acceptable price.
std::optional<LinePrice> newLinePrice(const HttpRequest& request, ActionTokenService& tokens,
                                      std::optional<Money> customPrice, const std::string& priceType,
                                      std::optional<Money> price, Money catalogPrice);

struct ResourceChoice {
    std::int64_t id = 0;
    std::string name;
};
// The first active resource linked to the service, by sort order, that no pending or in-service line
// of a waiting or in-service ticket holds (lines written earlier in the transaction count).
std::optional<ResourceChoice> autoAssignResource(db::AppDatabase& db, std::int64_t serviceId,
                                                 std::optional<std::int64_t> excludeTicketServiceId = std::nullopt);
// Whether another live line holds the resource (see above).
bool resourceHeldElsewhere(db::AppDatabase& db, std::int64_t resourceId,
                           std::optional<std::int64_t> excludeTicketServiceId = std::nullopt);

// A whole quantity from 1 to 2147483647 sent as a number (1.0 counts); none otherwise.
std::optional<std::int64_t> validQuantity(double value);

// Moves a tracked product's stock by `change` units (negative for a sale); unclamped. An untracked
// or missing product, or a change of 0, writes nothing.
void adjustStock(db::AppDatabase& db, std::int64_t productId, std::int64_t change, const QDateTime& now);
// The changes of several lines (product id, units), summed per product and written once for each,
// in the order the products first appear.
void adjustStockOfLines(db::AppDatabase& db, const std::vector<std::pair<std::int64_t, std::int64_t>>& changes,
                        const QDateTime& now);

// The ticket's open e-gift deduction (pending or succeeded: at most one), which locks its money.
std::optional<std::int64_t> openEgiftDeduction(db::AppDatabase& db, std::int64_t ticketId);
// HttpError 409 {"error": "egift_lock", "ticketId"} while the ticket has an open e-gift deduction.
void requireNoEgiftLock(db::AppDatabase& db, std::int64_t ticketId);

// A tax-exempt certificate sale may only stand alone: once the ticket sells anything else, the
// exemption intent is dropped.
void dropMixedCertificateExemptIntent(db::AppDatabase& db, std::int64_t ticketId);

// The editable ticket statuses: "waiting", "in_service", "ready".
bool isEditableTicket(const db::Ticket& ticket);

// The customer of the ticket's first customer link, or none.
std::optional<std::int64_t> ticketCustomerId(db::AppDatabase& db, std::int64_t ticketId);
// The customers of the party guests still on the ticket's appointment; empty without one.
std::vector<std::int64_t> partyGuestCustomerIds(db::AppDatabase& db, const db::Ticket& ticket);

// The checks of staging a customer package on a service line, without writing: HttpError 409
// "package_invalid", "package_expired", "package_wrong_customer" or "package_wrong_service".
// `lineCustomerId` is the line's own customer (a party guest's line names the guest).
void requirePackageRedeemable(db::AppDatabase& db, std::int64_t customerPackageId, const db::Ticket& ticket,
                              std::optional<std::int64_t> lineCustomerId, std::int64_t serviceId, const QDateTime& now);

// Whether a package bound to a service, or else to a non-empty list of categories, covers the line.
bool packageCoversCategory(const std::optional<std::string>& categoryIdsJson,
                           std::optional<std::int64_t> packageServiceId, std::optional<std::int64_t> lineCategoryId,
                           std::int64_t lineServiceId);

} // namespace glimmerpad::network
