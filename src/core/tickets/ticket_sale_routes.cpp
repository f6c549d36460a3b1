// Stored-value sales on a ticket (packages, gift cards, gift certificates), what a service line
// carries (redemption, resource), the ticket's customer and the discard of an empty ticket.

#include "core/database/app_database.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/gift_card_promo_rules_table.h"
#include "core/database/tables/gift_cards_table.h"
#include "core/database/tables/idempotency_keys_table.h"
#include "core/database/tables/ticket_customers_table.h"
#include "core/database/tables/ticket_gift_cards_table.h"
#include "core/database/tables/ticket_packages_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/ticket_vouchers_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/command_identity.h"
#include "core/network/server/request_values.h"
#include "core/sales/package_rules.h"
#include "core/sales/ticket_vouchers.h"
#include "core/staff/staff_records.h"
#include "core/tickets/ticket_edit_support.h"
#include "core/tickets/ticket_editing.h"

#include <cmath>

namespace glimmerpad::network {

using namespace ticket_edit;

namespace {

// Serves the routes that put stored-value lines on a ticket, stage or clear what a service line
// redeems or occupies, change the ticket's customer and void an empty ticket. mountSaleRoutes
// binds the paths; a handler then checks the ids, body and ticket state, and refuses with an
// HttpError or an error reply before it writes. Most writes share a transaction with
// requireNoEgiftLock, called ahead of them. The reason text below is stored on a discarded ticket
// and compared again by discardEmpty, so changing it makes tickets discarded earlier
// unrecognisable to a repeated call.
constexpr const char* kTicketSaleEmptyDiscardReason = "Empty voucher sale discarded";

// The bonus a gift card sale earns: the enabled rule sent, in force now and reached by the amount,
// gives its own bonus; a bonus without such a rule is refused.
std::optional<Money> ticketSaleGiftCardBonus(db::AppDatabase& db, std::optional<std::int64_t> ruleId, Money amount,
                                             std::optional<Money> sentBonus, const QDateTime& now) {
    // With no rule there can be no bonus: a sent bonus of zero passes as none, while any other
    // value is refused instead of being silently dropped.
    if (!ruleId) {
        if (sentBonus && !sentBonus->isZero())
            throw HttpError(409, "promo_rule_invalid");
        return std::nullopt;
    }
    const auto rule = db.giftCardPromoRules().selectOne(db::Where("id = ?", {*ruleId}));
    const std::int64_t nowMs = now.toMSecsSinceEpoch();
    // The window includes its start and excludes its end: with startsAt 1000 and endsAt 2000, a
    // sale at 1000 or 1999 qualifies and one at 2000 does not. A missing bound leaves that side
    // open, and an amount equal to the threshold is enough.
    if (!rule || !rule->enabled || amount < rule->threshold ||
        (rule->startsAt && rule->startsAt->msSinceEpoch() > nowMs) ||
        (rule->endsAt && rule->endsAt->msSinceEpoch() <= nowMs))
        throw HttpError(409, "promo_rule_invalid");
    // The bonus comes from the stored rule, so whatever bonusAmount the client sent next to a rule
    // id has no effect.
    return rule->bonus;
}

// A body that is no JSON object is refused "invalid_body", the code these routes have always answered.
JsonBody ticketSaleObjectBody(const std::string& text) {
    return JsonBody::parseObject(text, kInvalidBody, kInvalidBody);
}

} // namespace

void TicketEditRoutes::mountSaleRoutes(Router& r) {
    // The three sales insert a new line on each run, so they go through the idempotent wrapper.
    // The handlers mounted with direct set or clear state on existing rows, and a repeated discard
    // is answered by discardEmpty itself.
    r.post("/api/tickets/<id>/packages", idempotent(&TicketEditRoutes::addPackage, std::nullopt, true));
    r.post("/api/tickets/<id>/gift-cards", idempotent(&TicketEditRoutes::addGiftCard, std::nullopt, true));
    r.post("/api/tickets/<id>/vouchers", idempotent(&TicketEditRoutes::addVoucher, std::nullopt, true));
    r.patch("/api/tickets/<id>/services/<lineId>/redemption", direct(&TicketEditRoutes::setLineRedemption));
    r.patch("/api/tickets/<id>/services/<lineId>/resource", direct(&TicketEditRoutes::patchServiceResource));
    r.patch("/api/tickets/<id>/customer", direct(&TicketEditRoutes::relinkCustomer));
    r.post("/api/tickets/<id>/discard-empty", direct(&TicketEditRoutes::discardEmpty));
}

// ---- stored-value sales ----------------------------------------------------------------------

HttpResponse TicketEditRoutes::addPackage(HttpRequest& q) {
    // Sells a catalog package to the customer named in the body. The price is taken from the
    // catalog definition, never from the request, and the customer is required although the seller
    // is not.
    const std::int64_t ticketId = pathId(q, 0);
    if (auto missing = missingTicketReply(ticketId))
        return *missing;
    const JsonBody body = JsonBody::parseObject(q.body);
    const std::int64_t customerId = body.requiredId("customerId");
    const auto seller = body.optionalId("staffId");
    const auto definition = catalogPackage(db_, body.optionalId("packageId"));
    if (!definition)
        throw HttpError(409, "invalid_line");
    // Certificates live in the same catalog but are sold through addVoucher, which gives them a
    // code and its uniqueness checks, so one sent here is refused.
    if (definition->isCertificate)
        throw HttpError(409, "certificate_not_a_package");
    const std::int64_t lineId = db_.transaction([&] {
        requireNoEgiftLock(db_, ticketId);
        auto line = db::TicketPackagesCompanion::insert(ticketId, definition->id, customerId, definition->price);
        // A sale without a seller stores an explicit null in the column.
        line.sellerStaffId = seller ? db::Value<std::int64_t>(*seller) : db::Value<std::int64_t>::null();
        return db_.ticketPackages().insert(line);
    });
    dropMixedCertificateExemptIntent(db_, ticketId);
    return ticketEditOk({{"lineId", lineId}});
}

// Sells or loads a gift card by code. The amount, the card and the promotion are settled first,
// and only then is the line inserted; the sale line keeps both the rule id and the bonus it
// produced.
HttpResponse TicketEditRoutes::addGiftCard(HttpRequest& q) {
    const std::int64_t ticketId = pathId(q, 0);
    if (auto missing = missingTicketReply(ticketId))
        return *missing;
    const JsonBody body = JsonBody::parseObject(q.body);
    const std::string code = body.requiredText("code");
    const auto sentAmount = body.optionalMoney("amount");
    // An absent amount, zero and a negative amount all get the same refusal, so the code below can
    // dereference the amount.
    if (!sentAmount || !sentAmount->isPositive())
        throw HttpError(409, "invalid_line");
    const Money amount = *sentAmount;
    // Only a known card that is inactive blocks the sale; a code with no card row yet passes.
    if (const auto card = db_.giftCards().selectOne(db::Where("code = ?", {code})); card && !card->active)
        throw HttpError(409, "gift_card_code_inactive", {{"code", code}});
    const auto sentBonus = body.optionalMoney("bonusAmount");
    const auto ruleId = body.optionalId("promoRuleId");
    const auto bonus = ticketSaleGiftCardBonus(db_, ruleId, amount, sentBonus, now());
    const std::int64_t lineId = db_.transaction([&] {
        requireNoEgiftLock(db_, ticketId);
        auto line = db::TicketGiftCardsCompanion::insert(ticketId, code, amount);
        line.promoRuleId = db::Value<std::int64_t>(ruleId);
        line.bonusAmount = db::Value<Money>(bonus);
        return db_.ticketGiftCards().insert(line);
    });
    dropMixedCertificateExemptIntent(db_, ticketId);
    return ticketEditOk({{"lineId", lineId}});
}

// Sells a gift certificate under a code. Text checks and the catalog lookup come first; whatever
// depends on the ticket or on other holders of the code is checked inside the transaction that
// inserts the line, so the answers still hold when the row is written.
HttpResponse TicketEditRoutes::addVoucher(HttpRequest& q) {
    const std::int64_t ticketId = pathId(q, 0);
    if (auto missing = missingTicketReply(ticketId))
        return *missing;
    const JsonBody body = ticketSaleObjectBody(q.body);
    // The normalised code is used for the duplicate lookups, the staged list and the stored line
    // alike. Using the raw text in one of them would let two spellings of one code slip past each
    // other.
    const auto code = normalizeVoucherCode(body.optionalText("code", "invalid_voucher_code"));
    if (!code)
        body.refuse("code", "invalid_voucher_code");
    const auto taxExempt = body.optionalBool("taxExempt");
    const auto seller = body.optionalInt("staffId");
    std::map<std::string, std::optional<std::string>> texts;
    // Length is measured after trimming, in UTF-16 units: 80 letters surrounded by spaces pass, 81
    // letters are refused. Text that is blank after trimming is stored as no value instead of an
    // empty string.
    for (const char* key : {"presentedBy", "recipientName", "recipientPhone"}) {
        const QString trimmed = QString::fromStdString(body.optionalText(key).value_or(std::string())).trimmed();
        if (trimmed.size() > 80)
            body.refuse(key, "voucher_text_too_long");
        texts[key] = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed.toStdString());
    }
    const auto definition = catalogPackage(db_, body.optionalId("packageId"));
    if (!definition || !isVoucherEligibleDefinition(*definition))
        throw HttpError(409, "voucher_definition_invalid");

    return db_.transaction([&] {
        const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
        if (!ticket || !isEditableTicket(*ticket))
            throw HttpError(409, "ticket_closed");
        requireNoEgiftLock(db_, ticketId);
        const auto orderNumber = ticket->orderNumber;
        // Tax exemption can only be switched on while the ticket holds no service, product, gift
        // card or package. Certificate lines are left out of the list, so several certificates can
        // share an exempt ticket. Table names cannot be bound as SQL parameters, which is why they
        // come from this fixed list while the id is bound.
        if (taxExempt.value_or(false)) {
            for (const char* table : {"ticket_services", "ticket_products", "ticket_gift_cards", "ticket_packages"})
                if (!db_.select(std::string("SELECT 1 FROM ") + table + " WHERE ticket_id = ? LIMIT 1", {ticketId})
                         .empty())
                    throw HttpError(409, "certificate_mixed_tax_exempt");
        }
        if (seller && db_.select("SELECT 1 FROM staff WHERE id = ? AND is_active = 1", {*seller}).empty())
            body.refuse("staffId", "invalid_staff");
        // A voided voucher does not hold its code, so that code can be sold again. The second
        // query covers a code that so far exists only as a sale line on this ticket.
        const auto live =
            db_.select("SELECT ticket_id FROM vouchers WHERE code = ? AND status <> 'void' LIMIT 1", {*code});
        const bool onThisTicket =
            !db_.select("SELECT 1 FROM ticket_vouchers WHERE ticket_id = ? AND code = ? LIMIT 1", {ticketId, *code})
                 .empty();
        if (!live.empty() || onThisTicket) {
            // The refusal names the ticket holding the code so the client can point to it. It
            // starts as this ticket, for the case where only the sale line matched, and moves to
            // the voucher's own ticket when that column holds an integer; reading a null with
            // std::get would throw.
            std::int64_t holder = ticketId;
            if (!live.empty() && std::holds_alternative<std::int64_t>(live[0][0]))
                holder = std::get<std::int64_t>(live[0][0]);
            const auto holderTicket = db_.tickets().selectOne(db::Where("id = ?", {holder}));
            throw HttpError(
                409, "voucher_code_taken",
                {{"ticketId", holder},
                 {"orderNumber",
                  holderTicket && holderTicket->orderNumber ? json(*holderTicket->orderNumber) : json(nullptr)}});
        }
        // The same code waiting on another open ticket is reported, not refused. This ticket
        // cannot appear in the list, because a line of its own with the code was refused above and
        // the new line is inserted only afterwards.
        json stagedIds = json::array();
        json staged = json::array();
        for (const auto& row : db_.select("SELECT DISTINCT t.id, t.order_number FROM ticket_vouchers v JOIN tickets t "
                                          "ON t.id = v.ticket_id WHERE v.code = ? AND t.status IN ('waiting', "
                                          "'in_service', 'ready') ORDER BY t.id",
                                          {*code})) {
            stagedIds.push_back(std::get<std::int64_t>(row[0]));
            staged.push_back(
                {{"id", std::get<std::int64_t>(row[0])},
                 {"orderNumber", std::holds_alternative<std::int64_t>(row[1]) ? json(std::get<std::int64_t>(row[1]))
                                                                              : json(nullptr)}});
        }
        // The definition's name, price, redemption base and commission terms are written onto the
        // line itself, next to the definition's id.
        auto line = db::TicketVouchersCompanion::insert(ticketId, definition->id, *code, definition->price);
        line.serviceId = definition->serviceId;
        line.name = definition->name;
        line.redemptionBase = definition->redemptionBase;
        line.saleCommissionRate = definition->saleCommissionRate;
        line.saleCommissionType = definition->saleCommissionType;
        line.saleCommissionFlat = definition->saleCommissionFlat;
        line.sellerStaffId = db::Value<std::int64_t>(seller);
        line.presentedBy = texts["presentedBy"];
        line.recipientName = texts["recipientName"];
        line.recipientPhone = texts["recipientPhone"];
        const std::int64_t lineId = db_.ticketVouchers().insert(line);
        // The flag has three states: absent leaves the ticket's tax_exempt as it is, true writes
        // 1, and false writes NULL instead of 0.
        if (taxExempt)
            db_.execute("UPDATE tickets SET tax_exempt = ? WHERE id = ?",
                        {*taxExempt ? db::SqlValue(std::int64_t{1}) : db::SqlValue(nullptr), ticketId});
        return HttpResponse::json(200, ordered_json{{"ok", true},
                                                    {"lineId", lineId},
                                                    {"stagedOnTicketIds", stagedIds},
                                                    {"stagedOnTickets", staged},
                                                    {"orderNumber", orderNumber ? json(*orderNumber) : json(nullptr)}});
    });
}

// ---- what a service line carries -------------------------------------------------------------

HttpResponse TicketEditRoutes::setLineRedemption(HttpRequest& q) {
    // Stages a customer package or a voucher code on a service line, or clears what is staged when
    // the body has neither. The permission check runs before any ticket or line is looked up.
    const std::int64_t actor = requirePermission(q, Permission::editOrderItems, tokens_);
    const std::int64_t ticketId = pathId(q, 0);
    const std::int64_t lineId = pathId(q, 1);
    const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
    if (!ticket)
        return ticketEditNotFound();
    if (!isEditableTicket(*ticket))
        throw HttpError(409, "ticket_not_open");
    // Matching on both ids makes a line of another ticket look the same as one that does not
    // exist.
    const auto line = db_.ticketServices().selectOne(db::Where("id = ? AND ticket_id = ?", {lineId, ticketId}));
    if (!line)
        return ticketEditNotFound();
    const JsonBody body = ticketSaleObjectBody(q.body);
    const auto sentPackageId = body.optionalId("customerPackageId");
    const auto code = body.optionalText("voucherCode", "invalid_voucher_code");
    // A line can carry one redemption at a time, so sending both a package and a code is refused.
    if (sentPackageId && code)
        body.refuse("voucherCode");
    const QDateTime at = now();
    // The refusal is caught outside the transaction call, so it leaves the transaction body as an
    // exception before it becomes a reply. An HttpError is not caught here and passes through to
    // the caller.
    try {
        db_.transaction([&] {
            requireNoEgiftLock(db_, ticketId);
            if (code) {
                services_.vouchers->stageOnLine(db_, actor, lineId, at, *code, ticketId);
                return;
            }
            // Clearing takes one of two paths: a line with a voucher is handed to the voucher
            // service, while a package is undone here by putting the saved price back. A line
            // without a saved price keeps its current one.
            if (!sentPackageId) {
                if (line->voucherId) {
                    services_.vouchers->clearOnLine(db_, actor, lineId, at);
                    return;
                }
                db::TicketServicesCompanion cleared;
                if (line->preRedeemPrice)
                    cleared.price = *line->preRedeemPrice;
                cleared.customerPackageId = db::Value<std::int64_t>::null();
                cleared.preRedeemPrice = db::Value<Money>::null();
                cleared.voucherId = db::Value<std::int64_t>::null();
                cleared.syncedToCloud = false;
                db_.ticketServices().update(cleared, db::Where("id = ?", {lineId}));
                return;
            }
            // A line that ever drew a certificate keeps its history with that certificate.
            if (!db_.select(
                        "SELECT 1 FROM voucher_transactions WHERE ticket_service_id = ? AND type = 'redeem' LIMIT 1",
                        {lineId})
                     .empty())
                throw HttpError(409, "voucher_line_locked");
            const std::int64_t packageId = *sentPackageId;
            // The package is checked against the ticket, the line's customer and service, and the
            // current time before the line is changed.
            requirePackageRedeemable(db_, packageId, *ticket, line->customerId, line->serviceId, at);
            db::TicketServicesCompanion staged;
            staged.price = Money();
            staged.customerPackageId = packageId;
            // The first staging saves the real price, and later ones keep it. A 50.00 line staged
            // with package A has price 0 and saved price 50.00; switching to package B must keep
            // 50.00, since saving the current price would store 0 and clearing could no longer
            // restore the charge.
            staged.preRedeemPrice = line->preRedeemPrice.value_or(line->price);
            staged.voucherId = db::Value<std::int64_t>::null();
            staged.syncedToCloud = false;
            db_.ticketServices().update(staged, db::Where("id = ?", {lineId}));
        });
    } catch (const VoucherRefusal& refusal) {
        return ticketEditVoucherReply(refusal, std::nullopt);
    }
    return ticketEditOk();
}

// Assigns a resource to a service line or, without a resourceId, removes it. The resource id and
// name are set and cleared together, so the line does not show the name of a resource it no longer
// has.
HttpResponse TicketEditRoutes::patchServiceResource(HttpRequest& q) {
    const std::int64_t ticketId = pathId(q, 0);
    const std::int64_t lineId = pathId(q, 1);
    const JsonBody body = JsonBody::parseObject(q.body);
    const auto resourceId = body.optionalId("resourceId");
    if (!resourceId) {
        // The ticket id in the condition keeps a line of another ticket untouched; clearing needs
        // none of the checks below.
        db_.execute(
            "UPDATE ticket_services SET resource_id = NULL, resource_name = NULL WHERE id = ? AND ticket_id = ?",
            {lineId, ticketId});
        return ticketEditOk();
    }
    // The line is looked up by its id alone so that one from another ticket gets its own 400
    // answer instead of a 404.
    const auto line = db_.ticketServices().selectOne(db::Where("id = ?", {lineId}));
    if (!line)
        return ticketEditNotFound();
    if (line->ticketId != ticketId)
        return HttpResponse::json(400, ordered_json{{"error", "Service does not belong to this ticket"}});
    // The resource must be linked to this line's service, and then also exist and be active; the
    // two cases give different errors.
    if (db_.select("SELECT 1 FROM service_resources WHERE service_id = ? AND resource_id = ? LIMIT 1",
                   {line->serviceId, *resourceId})
            .empty())
        return HttpResponse::json(400, ordered_json{{"error", "resource_not_linked"}});
    const auto resource = db_.select("SELECT name FROM resources WHERE id = ? AND is_active = 1", {*resourceId});
    if (resource.empty())
        return HttpResponse::text(404, R"({"error":"resource_not_found"})");
    if (resourceHeldElsewhere(db_, *resourceId, lineId))
        throw HttpError(409, "resource_conflict", {{"resourceId", *resourceId}});
    db::TicketServicesCompanion update;
    update.resourceId = *resourceId;
    update.resourceName = std::get<std::string>(resource[0][0]);
    db_.ticketServices().update(update, db::Where("id = ?", {lineId}));
    return ticketEditOk();
}

// ---- customer and discard --------------------------------------------------------------------

HttpResponse TicketEditRoutes::relinkCustomer(HttpRequest& q) {
    // The actor is the action token's staff member; an actor id in the body is not believed.
    const std::int64_t actor = requirePermission(q, Permission::editOrderItems, tokens_);
    const std::int64_t ticketId = pathId(q, 0);
    const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
    if (!ticket)
        return ticketEditNotFound();
    // Completed tickets are let through here, unlike voided and merged ones, because a settled
    // sale can still move to another customer.
    if (ticket->status == "voided" || ticket->status == "merged")
        throw HttpError(409, "ticket_closed");
    const JsonBody body = JsonBody::parseObject(q.body);
    const auto newCustomer = body.optionalId("customerId");
    const auto oldCustomer = ticketCustomerId(db_, ticketId);
    // An unchanged customer, including none before and none now, succeeds without a write or an
    // audit entry.
    if (newCustomer == oldCustomer)
        return ticketEditOk();
    const bool completed = ticket->status == "completed";
    // The function that moves a settled sale may be unset. Checking it up front refuses the
    // request before the link changes, since changing the link alone would leave the settled sale
    // with the old customer.
    if (completed && !services_.moveSettledSale)
        throw HttpError(409, "settled_sale_move_unavailable");

    // A staged package blocks the move when it counts as the old customer's. With old customer 7,
    // a line of party guest 9 counts as 9's and does not block, while a line with no customer, or
    // with one who is not a party guest, counts as 7's and does.
    const auto guests = partyGuestCustomerIds(db_, *ticket);
    for (const auto& line :
         db_.ticketServices().select(db::Where("ticket_id = ? AND customer_package_id IS NOT NULL", {ticketId}))) {
        const bool guestLine =
            line.customerId && std::find(guests.begin(), guests.end(), *line.customerId) != guests.end();
        const auto owner = guestLine ? line.customerId : oldCustomer;
        if (owner && owner == oldCustomer)
            throw HttpError(409, "package_bound");
    }
    // A package sold by this ticket, or a payment on it drawn from a package, also ties the ticket
    // to its present customer.
    if (!db_.select("SELECT 1 FROM customer_packages WHERE ticket_id = ? LIMIT 1", {ticketId}).empty() ||
        !db_.select("SELECT 1 FROM payments WHERE ticket_id = ? AND customer_package_id IS NOT NULL LIMIT 1",
                    {ticketId})
             .empty())
        throw HttpError(409, "package_bound");

    const auto nameOf = [&](std::optional<std::int64_t> id) -> json {
        if (!id)
            return nullptr;
        const auto rows = db_.select("SELECT name FROM customers WHERE id = ?", {*id});
        return rows.empty() ? json(nullptr) : json(std::get<std::string>(rows[0][0]));
    };
    const auto idOrNull = [](std::optional<std::int64_t> id) { return id ? json(*id) : json(nullptr); };
    const QDateTime at = now();
    // The link, the audit entry and the move of a settled sale share one transaction, so they take
    // effect together.
    db_.transaction([&] {
        requireNoEgiftLock(db_, ticketId);
        const db::Value<std::int64_t> value =
            newCustomer ? db::Value<std::int64_t>(*newCustomer) : db::Value<std::int64_t>::null();
        // A ticket may have no link row yet, so the row is updated or inserted. Removing the
        // customer keeps the row and stores a null in it.
        if (db_.ticketCustomers().selectOne(db::Where("ticket_id = ?", {ticketId}))) {
            db::TicketCustomersCompanion link;
            link.customerId = value;
            db_.ticketCustomers().update(link, db::Where("ticket_id = ?", {ticketId}));
        } else {
            auto link = db::TicketCustomersCompanion::insert(ticketId);
            link.customerId = value;
            db_.ticketCustomers().insert(link);
        }
        writeAuditLog(db_, "relink_customer", actor,
                      ordered_json{{"customerId", idOrNull(newCustomer)}, {"customerName", nameOf(newCustomer)}},
                      ordered_json{{"customerId", idOrNull(oldCustomer)}, {"customerName", nameOf(oldCustomer)}},
                      ticketId, "ticket", at.toMSecsSinceEpoch());
        if (completed)
            services_.moveSettledSale(db_, *ticket, oldCustomer, newCustomer, at);
    });
    return ticketEditOk();
}

// Voids a ticket that was created empty and is still empty, for the client that created it. A
// token known to the store is enough; the right to discard is proved by createKey, the idempotency
// key of the request that created the ticket.
HttpResponse TicketEditRoutes::discardEmpty(HttpRequest& q) {
    const std::string token = q.header("X-Action-Token");
    const auto record = token.empty() ? std::nullopt : tokens_.lookup(token);
    if (!record)
        throw HttpError(401, "missing_action_token");
    const auto ticketId = pathIdIfValid(q, 0);
    if (!ticketId)
        return ticketEditNotFound();
    const JsonBody body = ticketSaleObjectBody(q.body);
    const std::string createKey = body.requiredText("createKey");
    if (createKey.empty())
        body.refuse("createKey");
    const std::string deviceId =
        body.state("deviceId") != JsonBody::State::absent ? body.requiredText("deviceId") : "local";
    // Rebuilds the hash of a create request with this device and no services. A ticket created
    // with a service, or from another device, has a different recorded hash and fails the
    // comparison below, so the JSON here must keep the form the create route hashes.
    const std::string expectedHash =
        commandHash("POST", "/api/tickets", json{{"deviceId", deviceId}, {"services", json::array()}});
    const QDateTime at = now();

    return db_.transaction([&] {
        const auto receipt = db_.idempotencyKeys().selectOne(db::Where("key = ?", {createKey}));
        std::optional<std::int64_t> createdId;
        if (receipt && receipt->responseJson) {
            // Parsing with exceptions turned off yields a discarded value for malformed text. That
            // is no object, so createdId stays empty.
            const json reply = json::parse(*receipt->responseJson, nullptr, false);
            const auto id = reply.is_object() ? reply.find("id") : reply.end();
            if (reply.is_object() && id != reply.end() && id->is_number_integer())
                createdId = id->get<std::int64_t>();
        }
        // An empty createdId compares unequal to any ticket id, so a receipt without a usable
        // reply is refused just like one that belongs to another ticket.
        if (!receipt || receipt->commandHash != expectedHash || createdId != *ticketId)
            throw HttpError(403, "not_ticket_creator");
        const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {*ticketId}));
        // This must come before the editable check, so that repeating a successful discard answers
        // ok. A ticket voided for another reason is not matched here and goes on to that check.
        if (ticket && ticket->status == "voided" && ticket->voidReason == kTicketSaleEmptyDiscardReason)
            return ticketEditOk({{"alreadyDiscarded", true}});
        if (!ticket || !isEditableTicket(*ticket))
            throw HttpError(409, "ticket_closed");
        requireNoEgiftLock(db_, *ticketId);
        // Empty means more than having no lines: an appointment, a guest position, a merge, a
        // linked customer row, a payment or a card transaction also counts as content. A customer
        // row counts even when its customer is null.
        bool empty = !ticket->appointmentId && !ticket->guestIndex && !ticket->mergedIntoTicketId;
        for (const char* table : {"ticket_services", "ticket_products", "ticket_gift_cards", "ticket_packages",
                                  "ticket_vouchers", "payments", "ticket_customers", "card_transactions"})
            empty =
                empty &&
                db_.select(std::string("SELECT 1 FROM ") + table + " WHERE ticket_id = ? LIMIT 1", {*ticketId}).empty();
        if (!empty)
            throw HttpError(409, "ticket_not_empty");
        // The ticket row is kept and marked voided, not deleted, which lets a later call find the
        // reason. The emptiness checks run in this same transaction.
        db::TicketsCompanion voided;
        voided.status = std::string("voided");
        voided.voidReason = std::string(kTicketSaleEmptyDiscardReason);
        voided.updatedAt = toDbTime(at);
        db_.tickets().update(voided, db::Where("id = ?", {*ticketId}));
        writeAuditLog(db_, "discard_empty", static_cast<std::int64_t>(record->staffId),
                      ordered_json{{"status", "voided"}}, ordered_json{{"status", "open"}}, *ticketId, "ticket",
                      at.toMSecsSinceEpoch());
        return ticketEditOk();
    });
}

} // namespace glimmerpad::network
