/*
 * Creates tickets and edits their service and product lines over HTTP, keeping stock, staff,
 * resources, certificates and the price audit in step. A request passes through a wrapper built in
 * mount, then the route reads the path and body, and the lookups and writes that belong together
 * run in one database transaction. Errors leave a route as exceptions, apart from a missing ticket
 * and a refused certificate, which are turned into replies here. Adding a service also recomputes
 * the ticket's work status once its transaction is done. Prices, quantities and merge rules come
 * from shared helpers, so creation and later edits apply the same ones.
 */
#include "core/tickets/ticket_editing.h"
#include "core/sales/sale_session.h"
#include "core/tickets/ticket_edit_support.h"

#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/business_sessions_table.h"
#include "core/database/tables/staff_assignments_table.h"
#include "core/database/tables/ticket_customers_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/command_identity.h"
#include "core/sales/catalog_line_lookup.h"
#include "core/sales/request_readers.h"
#include "core/network/server/route_deps.h"
#include "core/tickets/product_line_merge.h"
#include "core/network/server/request_values.h"
#include "core/staff/staff_records.h"
#include "core/network/server/idempotency_guard.h"
#include "core/staff/staff_auto_assignment.h"

#include <set>
#include <stdexcept>

namespace glimmerpad::network {

using nlohmann::json;
using nlohmann::ordered_json;
using namespace ticket_edit;

namespace {

// A custom price a line was sent: an amount of at least 0; null, another type or a negative amount is
// refused 400 "bad_price" with its path.
Money ticketEditCustomPrice(const JsonBody& line) {
    const Money price = line.money("customPrice", "bad_price");
    if (!isValidLinePrice(price))
        line.refuse("customPrice", "bad_price");
    return price;
}

// Numbers run per session. A session without numbers yields 0 through COALESCE and so starts at 1;
// with 1, 2 and 5 taken the next is 6, as gaps are not filled. The aggregate returns a row even
// for an empty session, which is why the value is dereferenced unchecked. Read it in the
// transaction that stores the number, or two tickets could get the same one.
std::int64_t ticketEditNextOrderNumber(db::AppDatabase& db, std::int64_t sessionId) {
    const auto m =
        db.selectValue("SELECT COALESCE(MAX(order_number), 0) AS m FROM tickets WHERE session_id = ?", {sessionId});
    return std::get<std::int64_t>(*m) + 1;
}

// The requested resource of a new line: linked to the service, active and free, else 409
// "resource_conflict" with the resource id.
ResourceChoice ticketEditRequestedResource(db::AppDatabase& db, std::int64_t resourceId, std::int64_t serviceId) {
    // All three checks answer with the same error, so the client sees a conflict on this resource
    // and not which check failed.
    const auto refuse = [&] { return HttpError(409, "resource_conflict", {{"resourceId", resourceId}}); };
    if (db.select("SELECT 1 FROM service_resources WHERE service_id = ? AND resource_id = ? LIMIT 1",
                  {serviceId, resourceId})
            .empty())
        throw refuse();
    const auto rows = db.select("SELECT name FROM resources WHERE id = ? AND is_active = 1", {resourceId});
    if (rows.empty())
        throw refuse();
    if (resourceHeldElsewhere(db, resourceId))
        throw refuse();
    return {resourceId, std::get<std::string>(rows[0][0])};
}

// The name is stored on the line next to the id, so both have to be written together.
void ticketEditSetLineResource(db::AppDatabase& db, std::int64_t lineId, const ResourceChoice& resource) {
    db::TicketServicesCompanion update;
    update.resourceId = resource.id;
    update.resourceName = resource.name;
    db.ticketServices().update(update, db::Where("id = ?", {lineId}));
}

// Inserts without looking for an earlier assignment; the callers use it right after inserting the
// line, when there can't be one.
void ticketEditAssignStaff(db::AppDatabase& db, std::int64_t lineId, std::int64_t staffId) {
    db.staffAssignments().insert(db::StaffAssignmentsCompanion::insert(lineId, staffId, 1.0));
}

// Picks a staff member for a service from the loaded context, or none if the service doesn't
// exist. `extraBusy` adds people already taken by the ticket being built, and `onlyStaffId` cuts
// the candidates down to one person, which turns the pick into a test of whether that person can
// take the service.
std::optional<std::int64_t> ticketEditAutoPickStaff(db::AppDatabase& db, const QSet<std::int64_t>& extraBusy,
                                                    const staff::StaffAssignContext& context, std::int64_t serviceId,
                                                    std::optional<std::int64_t> onlyStaffId = std::nullopt) {
    const auto service = db.services().selectOne(db::Where("id = ?", {serviceId}));
    if (!service)
        return std::nullopt;
    std::vector<utils::StaffCandidate> candidates;
    for (const auto& c : context.candidates)
        if (!onlyStaffId || c.staffId == *onlyStaffId)
            candidates.push_back(c);
    // A copy, so the context stays as loaded and can serve the next line.
    QSet<std::int64_t> busy = context.busyIds;
    busy.unite(extraBusy);
    return utils::pickStaffForService(busy, candidates, service->categoryId, context.onDutyIds);
}

} // namespace

// Derives the ticket's status from its service lines. Of three lines, three completed give
// "ready", two completed and one in service give "in_service", and two completed and one pending
// give "waiting". A missing or closed ticket and one without service lines are left as they are.
void refreshTicketWorkStatus(db::AppDatabase& db, std::int64_t ticketId, const QDateTime& now) {
    const auto ticket = db.tickets().selectOne(db::Where("id = ?", {ticketId}));
    if (!ticket || !isEditableTicket(*ticket))
        return;
    // Each comparison counts as 0 or 1, so the sums are counts. Over no rows SUM is NULL, and
    // COALESCE turns that into the integer that std::get expects.
    const auto rows = db.select("SELECT COUNT(*), COALESCE(SUM(status = 'completed'), 0), "
                                "COALESCE(SUM(status = 'in_service'), 0) FROM ticket_services WHERE ticket_id = ?",
                                {ticketId});
    const auto total = std::get<std::int64_t>(rows[0][0]);
    if (total == 0)
        return;
    const auto completed = std::get<std::int64_t>(rows[0][1]);
    const auto inService = std::get<std::int64_t>(rows[0][2]);
    const std::string status = completed == total ? "ready" : inService > 0 ? "in_service" : "waiting";
    // Returning here keeps updatedAt from moving when nothing has changed.
    if (status == ticket->status)
        return;
    db::TicketsCompanion update;
    update.status = status;
    update.updatedAt = toDbTime(now);
    db.tickets().update(update, db::Where("id = ?", {ticketId}));
}

// Fills in the system clock and the plain session lookup when the caller gave none. The
// certificate service has no fallback: the routes call it without a null check, so its absence has
// to stop construction.
TicketEditRoutes::TicketEditRoutes(const RouteDeps& deps, TicketEditServices services, TicketJsonLookup ticketJson)
    : db_(*deps.database), tokens_(*deps.actionTokens), clock_(deps.clock ? deps.clock : systemClock()),
      services_(std::move(services)), ticketJson_(std::move(ticketJson)) {
    if (!services_.ensureOpenSession)
        services_.ensureOpenSession = currentOpenSession;
    if (!services_.vouchers)
        throw std::logic_error("ticket routes need the certificate service");
}

void TicketEditRoutes::mount(Router& r) {
    const auto edit = Permission::editOrderItems;
    // Creation has no ticket to name as a target yet, and it carries no fixed permission because
    // create asks for one itself when an entry has a voucher code. The two routes that add lines
    // name both; the PATCH routes below set absolute values and go without the idempotency
    // wrapper.
    r.post("/api/tickets", idempotent(&TicketEditRoutes::create, std::nullopt, false));
    r.post("/api/tickets/<id>/services", idempotent(&TicketEditRoutes::addService, edit, true));
    r.post("/api/tickets/<id>/products", idempotent(&TicketEditRoutes::addProduct, edit, true));
    r.patch("/api/tickets/<id>/services/<lineId>/price", direct(&TicketEditRoutes::overrideServicePrice));
    r.patch("/api/tickets/<id>/products/<lineId>/price", direct(&TicketEditRoutes::overrideProductPrice));
    r.patch("/api/tickets/<id>/products/<lineId>", direct(&TicketEditRoutes::setProductQuantity));
    mountWorkRoutes(r);
    mountSaleRoutes(r);
    mountSplitMergeRoutes(r);
}

// The handler captures `this`, so this object must outlive the router it is mounted on. The same
// holds for idempotent.
Handler TicketEditRoutes::direct(Route route) {
    return Handler([this, route](HttpRequest& q) { return guarded(q, [&] { return (this->*route)(q); }); });
}

// Wraps a route so that the command is identified before it runs. The identity is resolved from
// the request, the permission and the target ticket, then withIdempotency gets two callbacks: one
// that checks the permission and one that runs the route.
Handler TicketEditRoutes::idempotent(Route route, std::optional<Permission> permission, bool targetsTicket) {
    return Handler([this, route, permission, targetsTicket](HttpRequest& q) {
        return guarded(q, [&] {
            std::vector<std::string> targets;
            if (targetsTicket)
                targets.push_back("ticket:" + q.params.at(0));
            // From here on the resolved request is used in place of `q`, for the permission check
            // as well as for the route, so both see the same command.
            ResolvedCommand command = resolveCommandIdentity(db_, q, permission, targets);
            return withIdempotency(
                db_, command.identity,
                [&]() -> std::optional<long long> {
                    if (!permission)
                        return std::nullopt;
                    return requirePermission(command.request, *permission, tokens_);
                },
                [&] { return (this->*route)(command.request); });
        });
    });
}

QDateTime TicketEditRoutes::now() const {
    return toLocalDateTime(clock_());
}

// Tells its two failures apart by type: a missing ticket throws TicketEditMissing, which the
// routes turn into a 404, and a ticket that can't be edited any more throws a 409 that passes
// through them.
db::Ticket TicketEditRoutes::editableTicket(std::int64_t ticketId) {
    auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
    if (!ticket)
        throw TicketEditMissing{};
    if (!isEditableTicket(*ticket))
        throw HttpError(409, "ticket_closed");
    return std::move(*ticket);
}

// For routes that need the check but not the ticket itself. It returns a reply just for a missing
// ticket; the 409 for a closed one still escapes as an exception.
std::optional<HttpResponse> TicketEditRoutes::missingTicketReply(std::int64_t ticketId) {
    try {
        editableTicket(ticketId);
    } catch (const TicketEditMissing&) {
        return ticketEditNotFound();
    }
    return std::nullopt;
}

// ---- creation --------------------------------------------------------------------------------

HttpResponse TicketEditRoutes::create(HttpRequest& q) {
    // The body is read in full before the transaction starts, so a malformed entry is refused
    // without touching the database. Catalogue lookups, certificates and packages are checked
    // later, inside the transaction.
    const JsonBody body = JsonBody::parseObject(q.body);
    const auto customerId = body.optionalId("customerId");
    const auto notes = body.optionalText("notes");
    // The value is dropped; the ticket's device comes from requestDevice below.
    body.optionalText("deviceId");
    const JsonList services = body.requiredArray("services");
    const auto productList = body.optionalArray("products");

    struct ServiceEntry {
        std::optional<std::int64_t> serviceId, staffId, resourceId, customerPackageId, addOnOfIndex;
        std::optional<std::string> voucherCode;
        bool hasCustomPrice = false;
        std::optional<Money> customPrice, price;
    };
    std::vector<ServiceEntry> entries;
    for (std::size_t i = 0; i < services.size(); ++i) {
        const JsonBody e = services.object(i);
        ServiceEntry entry;
        entry.serviceId = e.optionalId("serviceId");
        entry.staffId = e.optionalId("staffId");
        entry.resourceId = e.optionalId("resourceId");
        entry.customerPackageId = e.optionalId("customerPackageId");
        entry.voucherCode = e.optionalText("voucherCode");
        entry.addOnOfIndex = e.optionalInt("addOnOfIndex", "invalid_add_on_of_index");
        // Presence is what counts, not the value: a null that was sent still goes through the
        // price check and is refused there.
        entry.hasCustomPrice = e.state("customPrice") != JsonBody::State::absent;
        if (entry.hasCustomPrice)
            entry.customPrice = ticketEditCustomPrice(e);
        entry.price = e.optionalMoney("price");
        const auto a = entry.addOnOfIndex;
        // An add-on must point to an earlier entry that is no add-on itself. For entry 2 the
        // values 0 and 1 can pass, while -1 and 2 are refused. The range tests come first because
        // the last test indexes `entries`, which holds just the entries read so far.
        if (a && (*a < 0 || *a >= static_cast<std::int64_t>(i) || entries[static_cast<std::size_t>(*a)].addOnOfIndex))
            e.refuse("addOnOfIndex", "invalid_add_on_of_index");
        // A line is redeemed by a certificate or by a package, not by both.
        if (entry.voucherCode && entry.customerPackageId)
            e.refuse("customerPackageId");
        entries.push_back(std::move(entry));
    }
    // Creating a ticket needs no permission in itself, but putting a certificate on a line does.
    // The staff id found here is later handed to stageOnLine as the one who did it.
    bool anyVoucher = false;
    for (const auto& e : entries)
        anyVoucher = anyVoucher || e.voucherCode.has_value();
    std::optional<std::int64_t> voucherActor;
    if (anyVoucher)
        voucherActor = requirePermission(q, Permission::editOrderItems, tokens_);

    struct ProductEntry {
        std::optional<std::int64_t> productId, staffId;
        std::int64_t quantity = 1;
        bool hasCustomPrice = false;
        std::optional<Money> customPrice, price;
    };
    std::vector<ProductEntry> products;
    // Without a "products" member the condition fails at once and the ticket gets no product
    // lines.
    for (std::size_t i = 0; productList && i < productList->size(); ++i) {
        const JsonBody p = productList->object(i);
        ProductEntry entry;
        entry.productId = p.optionalId("productId");
        entry.staffId = p.optionalId("staffId");
        entry.hasCustomPrice = p.state("customPrice") != JsonBody::State::absent;
        entry.customPrice = p.optionalMoney("customPrice");
        entry.price = p.optionalMoney("price");
        // An absent quantity means 1. One that was sent but yields no number is checked as 0 and
        // not silently taken as 1.
        const auto quantity = p.state("quantity") == JsonBody::State::absent
                                  ? std::optional<std::int64_t>(1)
                                  : validQuantity(p.optionalNumber("quantity").value_or(0));
        if (!quantity)
            throw HttpError(409, "bad_quantity");
        entry.quantity = *quantity;
        products.push_back(entry);
    }

    const QDateTime at = now();
    const std::string deviceId = requestDevice(q, "unknown");
    // Lives outside the transaction so that the catch below can still read which service entry was
    // being handled when a certificate was refused.
    std::optional<std::size_t> failingIndex;
    try {
        return db_.transaction([&] {
            // One element per service entry, null where there is no code, so the positions in
            // `repeated` are service indexes.
            std::vector<json> codes;
            for (const auto& e : entries)
                codes.push_back(e.voucherCode ? json(*e.voucherCode) : json(nullptr));
            const auto repeated = services_.vouchers->repeatedSerials(codes);
            // Every certificate is checked before the first row is written. A code used twice
            // within the request is refused ahead of the check against the database, which
            // couldn't see the other entry.
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (!entries[i].voucherCode)
                    continue;
                failingIndex = i;
                if (const auto it = repeated.find(i); it != repeated.end())
                    throw it->second;
                const auto service = catalogService(db_, entries[i].serviceId);
                if (!service)
                    throw HttpError(409, "invalid_line");
                services_.vouchers->checkForNewLine(db_, *entries[i].voucherCode, service->id);
            }
            // Cleared so that a later refusal isn't blamed on the last entry checked here.
            failingIndex.reset();

            // The session comes first because the ticket row, the staff context and the order
            // number all depend on its id.
            const std::int64_t sessionId = services_.ensureOpenSession(db_, at);
            auto ticketRow = db::TicketsCompanion::insert(std::string("waiting"));
            ticketRow.deviceId = deviceId;
            ticketRow.notes = notes ? db::Value<std::string>(*notes) : db::Value<std::string>::null();
            ticketRow.sessionId = sessionId;
            ticketRow.createdAt = toDbTime(at);
            ticketRow.updatedAt = toDbTime(at);
            const std::int64_t ticketId = db_.tickets().insert(ticketRow);
            if (customerId) {
                auto link = db::TicketCustomersCompanion::insert(ticketId);
                link.customerId = *customerId;
                db_.ticketCustomers().insert(link);
            }
            // Read back because the package check below takes a full ticket row, not the companion
            // that was inserted.
            const db::Ticket ticket = *db_.tickets().selectOne(db::Where("id = ?", {ticketId}));

            const auto settings = db::readStoreSettings(db_);
            std::optional<staff::StaffAssignContext> context;
            // Loaded once, and just when it can be used: automatic assignment is on and at least
            // one entry names no staff member.
            if (settings.autoAssignStaff &&
                std::any_of(entries.begin(), entries.end(), [](const ServiceEntry& e) { return !e.staffId; }))
                context = staff::StaffAssignRepository(db_).loadContext(at, sessionId);
            // The context was loaded before these lines existed, so this set carries who has been
            // given work on this ticket from one line to the next.
            QSet<std::int64_t> staffOnTicket;

            std::vector<std::int64_t> serviceLineIds;
            // Holds one element per service line, empty ones included, so that addOnOfIndex can
            // index it just like serviceLineIds.
            std::vector<std::optional<std::int64_t>> lineStaff;
            std::vector<staff::AutoStartLine> startLines;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const ServiceEntry& e = entries[i];
                const auto service = catalogService(db_, e.serviceId);
                if (!service)
                    throw HttpError(409, "invalid_line");
                const Money cataloguePrice = Money::fromDollarsChecked(service->price);
                LinePrice price;
                // A package line skips newLinePrice and keeps the default LinePrice, so a price
                // sent with it has no effect. The catalogue price is kept in preRedeemPrice
                // further down.
                if (e.customerPackageId) {
                    requirePackageRedeemable(db_, *e.customerPackageId, ticket, customerId, service->id, at);
                } else {
                    const auto resolved =
                        newLinePrice(q, tokens_, e.customPrice, service->priceType, e.price, cataloguePrice);
                    if (!resolved)
                        throw HttpError(409, "invalid_line");
                    price = *resolved;
                }
                auto line = db::TicketServicesCompanion::insert(ticketId, service->id, service->name, price.price,
                                                                std::string("pending"));
                line.customerId = customerId ? db::Value<std::int64_t>(*customerId) : db::Value<std::int64_t>::null();
                if (e.customerPackageId) {
                    line.customerPackageId = *e.customerPackageId;
                    line.preRedeemPrice = cataloguePrice;
                }
                // The base line has its id already, since the body check allowed references to
                // earlier entries alone.
                if (e.addOnOfIndex)
                    line.addOnOfLineId = serviceLineIds[static_cast<std::size_t>(*e.addOnOfIndex)];
                const std::int64_t lineId = db_.ticketServices().insert(line);
                serviceLineIds.push_back(lineId);
                // Written after the insert because the entry names the new line's id. Package
                // lines are left out, as their custom price was not applied.
                if (e.hasCustomPrice && !e.customerPackageId)
                    ticketEditAuditPrice(db_, "override_service_price", price.actorStaffId, ticketId,
                                         {{"price", service->price}}, {{"price", price.price}, {"lineId", lineId}}, at);
                if (e.voucherCode) {
                    // Staging can still refuse a code that passed the first check, so the index is
                    // set again for just this call.
                    failingIndex = i;
                    services_.vouchers->stageOnLine(db_, voucherActor, lineId, at, *e.voucherCode, ticketId);
                    failingIndex.reset();
                }
                // A requested resource that can't be had fails the whole ticket with a 409, while
                // an automatic pick that finds none leaves the line without a resource.
                const auto resource = e.resourceId
                                          ? std::optional(ticketEditRequestedResource(db_, *e.resourceId, service->id))
                                          : autoAssignResource(db_, service->id);
                if (resource)
                    ticketEditSetLineResource(db_, lineId, *resource);

                std::optional<std::int64_t> staffId = e.staffId;
                // A staff member named in the request is kept as sent. Otherwise an add-on first
                // tries the person on its base line, then falls back to the general pick.
                if (!staffId && context) {
                    if (e.addOnOfIndex)
                        if (const auto base = lineStaff[static_cast<std::size_t>(*e.addOnOfIndex)])
                            staffId = ticketEditAutoPickStaff(db_, {}, *context, service->id, *base);
                    if (!staffId)
                        staffId = ticketEditAutoPickStaff(db_, staffOnTicket, *context, service->id);
                }
                if (staffId) {
                    // Named staff are entered too, so the automatic picks for later lines treat
                    // them as taken.
                    staffOnTicket.insert(*staffId);
                    ticketEditAssignStaff(db_, lineId, *staffId);
                }
                // Pushed even when empty; skipping it would shift the indexes of all later lines.
                lineStaff.push_back(staffId);
                startLines.emplace_back(staffId, lineId);
            }

            // Runs once all service lines and their staff are stored, because it works on the
            // whole list. It returns how many lines it could not start, which the reply passes on.
            int autoStartSkipped = 0;
            if (settings.autoStartService)
                autoStartSkipped = staff::applyAutoStartService(db_, settings.allowBookingDuringProcessing, sessionId,
                                                                startLines, now());

            std::vector<std::int64_t> productLineIds;
            for (const ProductEntry& p : products) {
                const auto product = catalogProduct(db_, p.productId);
                if (!product)
                    throw HttpError(409, "invalid_line");
                const auto price = newLinePrice(q, tokens_, p.customPrice, product->priceType, p.price,
                                                Money::fromDollarsChecked(product->price));
                if (!price)
                    throw HttpError(409, "invalid_line");
                auto line = db::TicketProductsCompanion::insert(ticketId, product->id, product->name, price->price);
                line.quantity = p.quantity;
                line.sellerStaffId = db::Value<std::int64_t>(p.staffId);
                const std::int64_t lineId = db_.ticketProducts().insert(line);
                productLineIds.push_back(lineId);
                if (p.hasCustomPrice)
                    ticketEditAuditPrice(db_, "override_product_price", price->actorStaffId, ticketId,
                                         {{"price", product->price}}, {{"price", price->price}, {"lineId", lineId}},
                                         QDateTime::currentDateTime());
                // A sale is a negative change: 3 units sold pass -3. It runs in the same
                // transaction as the line, so stock and lines change together.
                adjustStock(db_, product->id, -p.quantity, at);
            }

            // The new ticket has no number until this update, and MAX skips NULL, so its own row
            // doesn't affect the result.
            db::TicketsCompanion number;
            number.orderNumber = ticketEditNextOrderNumber(db_, sessionId);
            db_.tickets().update(number, db::Where("id = ?", {ticketId}));

            // Both id lists follow the order of the request, so the client can match its entries
            // by position.
            return HttpResponse::json(201, ordered_json{{"id", ticketId},
                                                        {"autoStartSkipped", autoStartSkipped},
                                                        {"serviceLineIds", serviceLineIds},
                                                        {"productLineIds", productLineIds}});
        });
    } catch (const VoucherRefusal& refusal) {
        // Caught outside the transaction call, so the refusal has already ended the transaction
        // when the reply is built. The index is sent when the refusal came from a particular
        // entry.
        return ticketEditVoucherReply(refusal, failingIndex);
    }
}

// ---- adding lines ----------------------------------------------------------------------------

HttpResponse TicketEditRoutes::addService(HttpRequest& q) {
    // The wrapper is given this permission as well; it is asked for again here because the audit
    // entry and the certificate need the staff id.
    const std::int64_t actor = requirePermission(q, Permission::editOrderItems, tokens_);
    const std::int64_t ticketId = pathId(q, 0);
    std::optional<db::Ticket> found;
    // Spelled out instead of using missingTicketReply because the ticket itself is needed below.
    try {
        found = editableTicket(ticketId);
    } catch (const TicketEditMissing&) {
        return ticketEditNotFound();
    }
    const db::Ticket& ticket = *found;
    const JsonBody body = JsonBody::parseObject(q.body);
    const auto staffId = body.optionalId("staffId");
    const auto sentCustomer = body.optionalInt("customerId", "invalid_line_customer");
    const auto sentAddOn = body.optionalInt("addOnOfLineId", "invalid_add_on_of_line_id");
    const auto voucherCode = body.optionalText("voucherCode");
    const auto customerPackageId = body.optionalId("customerPackageId");
    if (voucherCode && customerPackageId)
        body.refuse("customerPackageId");
    const auto serviceId = body.optionalId("serviceId");
    const auto copyOfLineId = body.optionalInt("copyOfLineId");
    const bool hasCustomPrice = body.state("customPrice") != JsonBody::State::absent;
    const std::optional<Money> customPrice = hasCustomPrice ? std::optional(ticketEditCustomPrice(body)) : std::nullopt;
    const std::optional<Money> sentPrice = body.optionalMoney("price");
    const QDateTime at = now();

    std::int64_t lineId = 0;
    try {
        db_.transaction([&] {
            requireNoEgiftLock(db_, ticketId);
            // The line belongs to the ticket's customer unless another is sent, and that one must
            // be a guest of the ticket's party. Sending the ticket's own customer skips the guest
            // lookup.
            std::optional<std::int64_t> lineCustomer = ticketCustomerId(db_, ticketId);
            if (sentCustomer && sentCustomer != lineCustomer) {
                const auto guests = partyGuestCustomerIds(db_, ticket);
                if (std::find(guests.begin(), guests.end(), *sentCustomer) == guests.end())
                    body.refuse("customerId", "invalid_line_customer");
                lineCustomer = sentCustomer;
            }
            const auto service = catalogService(db_, serviceId);
            if (!service)
                throw HttpError(409, "invalid_line");
            if (voucherCode)
                services_.vouchers->checkForNewLine(db_, *voucherCode, service->id);

            // The source must be on the same ticket. If it isn't found, the line is added as if no
            // copy had been asked for.
            std::optional<db::TicketService> source;
            if (copyOfLineId)
                source =
                    db_.ticketServices().selectOne(db::Where("id = ? AND ticket_id = ?", {*copyOfLineId, ticketId}));
            // A copy hangs on the same base line as its source unless the request names one. A
            // named base must be on this ticket and must not be an add-on, which keeps add-ons one
            // level deep.
            std::optional<std::int64_t> addOnOf = source ? source->addOnOfLineId : std::nullopt;
            if (sentAddOn) {
                const auto baseLine = db_.ticketServices().selectOne(
                    db::Where("id = ? AND ticket_id = ? AND add_on_of_line_id IS NULL", {*sentAddOn, ticketId}));
                if (!baseLine)
                    body.refuse("addOnOfLineId", "invalid_add_on_of_line_id");
                addOnOf = baseLine->id;
            }

            const Money cataloguePrice = Money::fromDollarsChecked(service->price);
            LinePrice price;
            // The first case that fits decides: a package leaves the default price, a copy of the
            // same service takes over the source's price, and the rest goes through newLinePrice.
            // A custom price overrides the copied one.
            if (customerPackageId) {
                requirePackageRedeemable(db_, *customerPackageId, ticket, lineCustomer, service->id, at);
            } else if (!hasCustomPrice && source && source->serviceId == service->id) {
                // The price from before redemption comes first, because the copy doesn't inherit
                // the redemption. A source now at 0.00 that had 45.00 before gives a copy at
                // 45.00.
                price.price = source->preRedeemPrice.value_or(source->price);
            } else {
                const auto resolved =
                    newLinePrice(q, tokens_, customPrice, service->priceType, sentPrice, cataloguePrice);
                if (!resolved)
                    throw HttpError(409, "invalid_line");
                price = *resolved;
            }

            auto line = db::TicketServicesCompanion::insert(ticketId, service->id, service->name, price.price,
                                                            std::string("pending"));
            line.customerId = lineCustomer ? db::Value<std::int64_t>(*lineCustomer) : db::Value<std::int64_t>::null();
            if (customerPackageId) {
                line.customerPackageId = *customerPackageId;
                line.preRedeemPrice = cataloguePrice;
            }
            // Timing is copied even when the new line is for another service; just the price asks
            // for the same one.
            if (source) {
                line.startOffsetMin = source->startOffsetMin;
                line.durationOverrideMin = source->durationOverrideMin;
            }
            line.addOnOfLineId = db::Value<std::int64_t>(addOnOf);
            lineId = db_.ticketServices().insert(line);
            if (hasCustomPrice && !customerPackageId)
                ticketEditAuditPrice(db_, "override_service_price", actor, ticketId, {{"price", service->price}},
                                     {{"price", price.price}, {"lineId", lineId}}, QDateTime::currentDateTime());
            // Needs the line's id, so it follows the insert. A refusal here leaves the transaction
            // by exception and is answered by the catch below.
            if (voucherCode)
                services_.vouchers->stageOnLine(db_, actor, lineId, at, *voucherCode, ticketId);
            if (const auto resource = autoAssignResource(db_, service->id))
                ticketEditSetLineResource(db_, lineId, *resource);
            // Unlike create, no staff member is picked automatically here.
            if (staffId)
                ticketEditAssignStaff(db_, lineId, *staffId);
        });
    } catch (const VoucherRefusal& refusal) {
        return ticketEditVoucherReply(refusal, std::nullopt);
    }
    dropMixedCertificateExemptIntent(db_, ticketId);
    // A pending line can move the status back: a ticket with 2 of 2 lines completed is "ready",
    // and with the new line it has 2 of 3 and becomes "waiting".
    refreshTicketWorkStatus(db_, ticketId, now());
    return ticketEditOk({{"lineId", lineId}});
}

// Either raises the quantity of a matching line or inserts a new one. The work status isn't
// refreshed, since it is counted from service lines alone.
HttpResponse TicketEditRoutes::addProduct(HttpRequest& q) {
    const std::int64_t actor = requirePermission(q, Permission::editOrderItems, tokens_);
    const std::int64_t ticketId = pathId(q, 0);
    if (auto missing = missingTicketReply(ticketId))
        return *missing;
    const JsonBody body = JsonBody::parseObject(q.body);
    const auto sentQuantity = body.optionalNumber("quantity");
    // A missing quantity means 1; one that was sent must pass validQuantity.
    const auto quantity = sentQuantity ? validQuantity(*sentQuantity) : std::optional<std::int64_t>(1);
    if (!quantity)
        throw HttpError(409, "bad_quantity");
    const auto seller = body.optionalId("staffId");
    const auto productId = body.optionalId("productId");
    const bool hasCustomPrice = body.state("customPrice") != JsonBody::State::absent;
    const std::optional<Money> customPrice = body.optionalMoney("customPrice");
    const std::optional<Money> sentPrice = body.optionalMoney("price");
    const QDateTime at = now();

    std::int64_t lineId = 0;
    bool folded = false;
    db_.transaction([&] {
        requireNoEgiftLock(db_, ticketId);
        const auto product = catalogProduct(db_, productId);
        if (!product)
            throw HttpError(409, "invalid_line");
        // The price has to be settled before the search for a line to merge with, because it is
        // part of the merge key.
        const auto price = newLinePrice(q, tokens_, customPrice, product->priceType, sentPrice,
                                        Money::fromDollarsChecked(product->price));
        if (!price)
            throw HttpError(409, "invalid_line");
        std::vector<ProductLineCandidate> candidates;
        for (const auto& stored :
             db_.ticketProducts().select(db::Where("ticket_id = ? AND product_id = ?", {ticketId, product->id})))
            candidates.push_back(productLineCandidate(stored));
        if (const auto target = pickMergeTarget(candidates, product->id, seller, price->price)) {
            // Added in SQL to whatever the row holds: a line of 2 with 3 more becomes 5. The price
            // stays as it is, being equal by the key.
            db_.execute("UPDATE ticket_products SET quantity = quantity + ? WHERE id = ?", {*quantity, target->id});
            lineId = target->id;
            folded = true;
        } else {
            auto line = db::TicketProductsCompanion::insert(ticketId, product->id, product->name, price->price);
            line.quantity = *quantity;
            line.sellerStaffId = seller ? db::Value<std::int64_t>(*seller) : db::Value<std::int64_t>::null();
            lineId = db_.ticketProducts().insert(line);
        }
        // Stock falls by the units added now, merged or not, and not by the line's new total.
        adjustStock(db_, product->id, -*quantity, at);
        // A merged product changes no line price, so there is nothing to audit.
        if (hasCustomPrice && !folded)
            ticketEditAuditPrice(db_, "override_product_price", actor, ticketId, {{"price", product->price}},
                                 {{"price", price->price}, {"lineId", lineId}}, QDateTime::currentDateTime());
    });
    dropMixedCertificateExemptIntent(db_, ticketId);
    ordered_json extra{{"lineId", lineId}};
    // The member is sent just when a merge took place; its absence means that lineId is a new
    // line.
    if (folded)
        extra["foldedIntoExisting"] = true;
    return ticketEditOk(extra);
}

// ---- prices and quantities -------------------------------------------------------------------

namespace {

// The price of an override body: an amount of at least 0, else 409 "bad_price"; a member that is no
// amount is refused 400 with its path.
Money ticketEditOverridePrice(const std::string& text) {
    const JsonBody body = JsonBody::parseObject(text);
    const auto price = body.optionalMoney("price");
    if (!price || !isValidLinePrice(*price))
        throw HttpError(409, "bad_price");
    return *price;
}

} // namespace

// Permission and price are checked before the ticket is looked up, so a bad price is reported even
// for a ticket that doesn't exist.
HttpResponse TicketEditRoutes::overrideServicePrice(HttpRequest& q) {
    const std::int64_t actor = requirePermission(q, Permission::overridePrice, tokens_);
    const std::int64_t ticketId = pathId(q, 0);
    const std::int64_t lineId = pathId(q, 1);
    const Money price = ticketEditOverridePrice(q.body);
    if (auto missing = missingTicketReply(ticketId))
        return *missing;
    const bool found = db_.transaction([&] {
        requireNoEgiftLock(db_, ticketId);
        // Looked up by both ids, so a line of another ticket is answered as not found and can't be
        // changed through this path.
        const auto line = db_.ticketServices().selectOne(db::Where("id = ? AND ticket_id = ?", {lineId, ticketId}));
        if (!line)
            return false;
        // A line paid by a package or carrying a certificate keeps its price, as the redemption
        // was made against it.
        if (line->customerPackageId || line->voucherId)
            throw HttpError(409, "line_redeemed");
        db::TicketServicesCompanion update;
        update.price = price;
        db_.ticketServices().update(update, db::Where("id = ?", {lineId}));
        // `line` was read before the update, so it still holds the old price for the audit entry.
        ticketEditAuditPrice(db_, "override_service_price", actor, ticketId,
                             {{"price", line->price}, {"lineId", lineId}}, {{"price", price}, {"lineId", lineId}},
                             QDateTime::currentDateTime());
        return true;
    });
    return found ? ticketEditOk() : ticketEditNotFound();
}

// Takes the same path as overrideServicePrice, on product lines and without the redemption test.
// The price change and its audit entry share one transaction.
HttpResponse TicketEditRoutes::overrideProductPrice(HttpRequest& q) {
    const std::int64_t actor = requirePermission(q, Permission::overridePrice, tokens_);
    const std::int64_t ticketId = pathId(q, 0);
    const std::int64_t lineId = pathId(q, 1);
    const Money price = ticketEditOverridePrice(q.body);
    if (auto missing = missingTicketReply(ticketId))
        return *missing;
    const bool found = db_.transaction([&] {
        requireNoEgiftLock(db_, ticketId);
        const auto line = db_.ticketProducts().selectOne(db::Where("id = ? AND ticket_id = ?", {lineId, ticketId}));
        if (!line)
            return false;
        db::TicketProductsCompanion update;
        update.price = price;
        db_.ticketProducts().update(update, db::Where("id = ?", {lineId}));
        ticketEditAuditPrice(db_, "override_product_price", actor, ticketId,
                             {{"price", line->price}, {"lineId", lineId}}, {{"price", price}, {"lineId", lineId}},
                             QDateTime::currentDateTime());
        return true;
    });
    return found ? ticketEditOk() : ticketEditNotFound();
}

// Sets the quantity to the value sent instead of adding to it, so sending the same request twice
// ends in the same state.
HttpResponse TicketEditRoutes::setProductQuantity(HttpRequest& q) {
    requirePermission(q, Permission::editOrderItems, tokens_);
    const std::int64_t ticketId = pathId(q, 0);
    const std::int64_t lineId = pathId(q, 1);
    const JsonBody body = JsonBody::parseObject(q.body);
    // Cut toward zero; a value near the 64-bit range is no quantity a line can hold.
    const auto sent = optionalTruncated(body, "quantity");
    // The test runs on the cut value: 2.9 is taken as 2, and 0.9 becomes 0 and is refused.
    if (!sent || *sent < 1 || *sent > 9'000'000'000'000'000'000)
        throw HttpError(409, "bad_quantity");
    const std::int64_t quantity = *sent;
    if (auto missing = missingTicketReply(ticketId))
        return *missing;
    const QDateTime at = now();
    const bool found = db_.transaction([&] {
        requireNoEgiftLock(db_, ticketId);
        const auto line = db_.ticketProducts().selectOne(db::Where("id = ? AND ticket_id = ?", {lineId, ticketId}));
        if (!line)
            return false;
        // Nothing to write, but the line was found, so the answer is still ok.
        if (line->quantity == quantity)
            return true;
        db::TicketProductsCompanion update;
        update.quantity = quantity;
        db_.ticketProducts().update(update, db::Where("id = ?", {lineId}));
        // The change is old minus new: from 5 to 2 puts 3 back into stock, and from 2 to 5 takes 3
        // out. It relies on the quantity read before the update.
        adjustStock(db_, line->productId, line->quantity - quantity, at);
        return true;
    });
    return found ? ticketEditOk() : ticketEditNotFound();
}

} // namespace glimmerpad::network
