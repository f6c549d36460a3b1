/*
 * Turns a cart snapshot into lines on one server ticket and can be run again after a failure.
 * write() picks the target ticket: with none it calls create() for services and products in one
 * request, otherwise append() sends them one by one. In both cases tail() then adds gift cards,
 * packages and certificates. Progress lives in the notifier behind d_.cart, which holds persisted
 * ids, idempotency keys and marks on redemption lines whose write may still be undecided. Marks
 * are set before a request goes out and cleared once an answer settles them, so that order must be
 * kept. When a refusal suggests that an earlier attempt already succeeded, the claim methods read
 * the ticket and adopt the line found there.
 */
#include "features/cart/data/cart_ticket_writer.h"

#include "core/network/client/api_client.h"
#include "core/network/client/client_state.h"

#include <map>
#include <set>

namespace glimmerpad::checkin {

using OJson = nlohmann::ordered_json;

// An explicit append target wins. Otherwise the first item with a persisted ticket id decides,
// which is how a retry after a partial write finds the ticket it started instead of creating a
// second one.
std::optional<std::int64_t> cartResumableTicketId(const CartState& state, std::optional<std::int64_t> appendToTicketId) {
    if (appendToTicketId)
        return appendToTicketId;
    for (const auto& i : state.items)
        if (i.persistedTicketId)
            return i.persistedTicketId;
    return std::nullopt;
}

namespace {

// The error is copied into the caller's holder, so the returned pointer is valid only as long as
// that holder lives. Any other exception type gives null.
const network::ApiError* apiErrorOf(const std::exception_ptr& error, std::optional<network::ApiError>& holder) {
    try {
        std::rethrow_exception(error);
    } catch (const network::ApiError& e) {
        holder.emplace(e);
        return &*holder;
    } catch (...) {
        return nullptr;
    }
}

// Parsing runs with exceptions off. A missing reply gives a null value and malformed text a
// discarded one, and both fail the is_object() test that callers make before reading fields.
OJson errorBody(const network::ApiError& e) {
    if (!e.reply)
        return OJson();
    return OJson::parse(e.reply->body, nullptr, false);
}

// Only these codes become a CartRedemptionIssue. An error with any other code stays a plain
// failure and is rethrown as it came.
const std::set<std::string>& voucherRefusalCodes() {
    static const std::set<std::string> codes{
        "voucher_code_taken",    "voucher_not_found",  "voucher_service_mismatch",   "voucher_ticket_mixed",
        "voucher_definition_invalid", "voucher_sale_locked", "invalid_voucher_code", "voucher_not_redeemable",
        "voucher_in_use",        "voucher_line_locked", "voucher_restore_state_mismatch"};
    return codes;
}

// An item that came from a ticket counts as on it whatever id is asked for. An item with no
// persisted id compares unequal to any ticket, so it counts as unwritten.
bool isOn(const CartItem& i, std::int64_t ticket) {
    return i.fromTicket || i.persistedTicketId == ticket;
}

// The refusal names this ticket: what it refuses may be the earlier attempt's own work.
bool refusalOnTicket(const std::exception_ptr& error, const char* code, std::int64_t ticket, int status = 0) {
    // A status of 0 accepts any reply status. Otherwise status, code and ticket id must all match,
    // so a refusal that names another ticket never leads to a claim.
    std::optional<network::ApiError> holder;
    const auto* e = apiErrorOf(error, holder);
    if (!e || !e->reply || (status && e->reply->status != status))
        return false;
    const OJson body = errorBody(*e);
    if (!body.is_object() || body.value("error", std::string()) != code)
        return false;
    const auto t = body.find("ticketId");
    return t != body.end() && t->is_number_integer() && t->get<std::int64_t>() == ticket;
}

} // namespace

// A 409 gives true. A 503, an ApiError without a reply, or any other exception gives false,
// because the write may have been applied all the same.
bool writeAnswered(const std::exception_ptr& error) {
    std::optional<network::ApiError> holder;
    const auto* e = apiErrorOf(error, holder);
    return e && e->reply && e->reply->status < 500;
}

std::optional<CartRedemptionIssue> redemptionRefusal(const CartItem& line, const std::exception_ptr& error) {
    if (!line.isRedemptionLine())
        return std::nullopt;
    std::optional<network::ApiError> holder;
    const auto* e = apiErrorOf(error, holder);
    if (!e)
        return std::nullopt;
    const OJson body = errorBody(*e);
    if (!body.is_object() || !body.contains("error") || !body["error"].is_string())
        return std::nullopt;
    const std::string code = body["error"].get<std::string>();
    if (!voucherRefusalCodes().count(code))
        return std::nullopt;
    std::optional<std::int64_t> order;
    if (body.contains("orderNumber") && body["orderNumber"].is_number_integer())
        order = body["orderNumber"].get<std::int64_t>();
    // An in-use refusal that names neither a ticket nor an order is reported as a duplicate. The
    // test is for the presence of the fields, so an orderNumber of the wrong type still rules a
    // duplicate out while order stays empty.
    const bool duplicate = code == "voucher_in_use" && !body.contains("ticketId") && !body.contains("orderNumber");
    return CartRedemptionIssue(line.id, line.voucherSerial.value_or(QString()), code, order, duplicate);
}

QCoro::Task<std::int64_t> CartTicketWriter::write(std::optional<std::string> actionToken,
                                                  std::optional<std::int64_t> appendToTicketId, CartStatePtr state) {
    const CartState& s = *state;
    const auto blocking = s.blockingRedemptionIssues();
    // Thrown before any request, so known redemption problems leave both the ticket and the marks
    // untouched.
    if (!blocking.empty())
        throw blocking.front();
    // One certificate or redemption line is enough to set the flag for the whole run, including
    // the requests for ordinary services and products on the same ticket.
    bool neverBuffer = false;
    for (const auto& i : s.items)
        neverBuffer = neverBuffer || i.kind == CartItemKind::certificate || i.isRedemptionLine();
    std::optional<std::int64_t> ticket = cartResumableTicketId(s, appendToTicketId);
    // Only a ticket that already exists can have an elevation held for adding to it.
    std::optional<std::string> scope;
    if (ticket && d_.appendScope)
        scope = d_.appendScope(*ticket);
    if (!ticket) {
        ticket = co_await create(s, actionToken, neverBuffer);
    } else {
        // An existing ticket is registered before its first append. create() can do this only
        // after the reply, when the id is known.
        if (neverBuffer && d_.registry)
            d_.registry->add(*ticket);
        co_await append(*ticket, s, actionToken, neverBuffer, scope);
    }
    // tail() handles just the item kinds that create() and append() skip, so it does not depend on
    // the snapshot showing the marks they have made.
    co_await tail(*ticket, s, neverBuffer, scope);
    // Reached only when every step succeeded. An exception anywhere above leaves the sale key in
    // place for the next attempt.
    d_.cart->clearSaleAttemptKey();
    co_return *ticket;
}

QCoro::Task<std::int64_t> CartTicketWriter::create(const CartState& s, std::optional<std::string> token,
                                                   bool neverBuffer) {
    // These pointers refer into s.items and keep cart order. services is filled in the same order,
    // so one index serves the request, a refusal's serviceIndex and the returned serviceLineIds.
    std::vector<const CartItem*> serviceLines;
    std::vector<CartItem> productLines;
    for (const auto& i : s.items) {
        if (i.kind == CartItemKind::service)
            serviceLines.push_back(&i);
        else if (i.kind == CartItemKind::product)
            productLines.push_back(i);
    }
    std::vector<ServiceSelection> services;
    // Maps a cart item id to its position in services, because the ticket lines have no ids yet
    // that an add-on could refer to.
    std::map<std::int64_t, std::int64_t> parentAt;
    std::vector<std::int64_t> redemptionIds;
    bool anyRedemption = false;
    for (const CartItem* l : serviceLines) {
        ServiceSelection sel;
        sel.serviceId = l->service ? l->service->id : 0;
        sel.serviceName = l->service ? l->service->name : QString();
        sel.staffId = l->staffId();
        const Money catalogue = l->service ? l->service->price : Money();
        // A redemption line sends its custom price or else the catalogue price, and other lines
        // send unitPrice(). A line with no service falls back to a default Money as its catalogue
        // price.
        sel.price = l->isRedemptionLine() ? l->customPrice.value_or(catalogue) : l->unitPrice();
        sel.customerPackageId = l->redeemPackageId;
        if (!l->redeemPackageId)
            sel.customPrice = l->customPrice;
        if (l->isRedemptionLine()) {
            sel.voucherCode = l->voucherSerial;
            redemptionIds.push_back(l->id);
            anyRedemption = true;
        }
        bool linked = false;
        // The parent must come earlier in the cart. With A, then B as an add-on of A, then C,
        // parentAt holds A at 0 and C at 2, and B is sent with addOnOfIndex 0. An add-on whose
        // parent is not found is sent as a line of its own and can itself be a parent.
        if (l->addOnOfItemId)
            if (auto it = parentAt.find(*l->addOnOfItemId); it != parentAt.end()) {
                sel.addOnOfIndex = static_cast<std::int64_t>(it->second);
                linked = true;
            }
        if (!linked)
            parentAt[l->id] = services.size();
        services.push_back(std::move(sel));
    }
    const auto products = aggregateCartProducts(productLines);
    const std::optional<QString> notes = s.notes.isEmpty() ? std::nullopt : std::optional<QString>(s.notes);

    // Which redemption lines were marked before this attempt, and under which key.
    std::map<std::int64_t, std::optional<std::string>> earlier;
    // This has to run before markRedemptionsSent below. Afterwards the lines of this attempt would
    // look as if an earlier one had marked them.
    for (const CartItem* l : serviceLines)
        if (const CartItem* now = d_.cart->target()->find(l->id); now && now->unansweredWrite)
            earlier[l->id] = now->unansweredWrite->createKey;
    const std::string key = d_.cart->ensureSaleAttemptKey();
    // Marked before the request goes out, so if the answer is lost the lines still show that a
    // redemption may have happened.
    d_.cart->markRedemptionsSent(redemptionIds, key);

    WriteOptions options;
    options.idempotencyKey = key;
    options.neverBuffer = neverBuffer;
    if (anyRedemption)
        options.actionToken = token;
    TicketCreateResult result;
    std::exception_ptr failure;
    try {
        result = co_await d_.checkIn->createTicket(s.customerId(), services, products, notes, options);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        std::optional<network::ApiError> holder;
        const auto* e = apiErrorOf(failure, holder);
        if (!e)
            std::rethrow_exception(failure);
        std::optional<CartRedemptionIssue> refusal;
        const OJson body = errorBody(*e);
        // serviceIndex points into the services that were sent. With three lines, 0 to 2 are
        // accepted, while -1 or 3 is ignored and the original error is passed on.
        if (body.is_object() && body.contains("serviceIndex") && body["serviceIndex"].is_number_integer()) {
            const auto at = body["serviceIndex"].get<std::int64_t>();
            if (at >= 0 && at < static_cast<std::int64_t>(serviceLines.size()))
                refusal = redemptionRefusal(*serviceLines[static_cast<std::size_t>(at)], failure);
        }
        // An answer settles this attempt but not always an earlier one. A line with no earlier
        // mark is cleared. A line marked before is cleared only when the answer is a voucher
        // refusal and its mark carries this same key. A mark under another key, or under none,
        // stays, since that other write may have landed.
        if (writeAnswered(failure)) {
            std::vector<std::int64_t> clear;
            for (auto id : redemptionIds) {
                auto it = earlier.find(id);
                if (it == earlier.end() || (refusal && it->second == key))
                    clear.push_back(id);
            }
            d_.cart->markRedemptionsNotSaved(clear);
        }
        if (refusal)
            throw *refusal;
        std::rethrow_exception(failure);
    }
    if (neverBuffer && d_.registry)
        d_.registry->add(result.id);
    autoStartSkipped_ = result.autoStartSkipped;
    // Every service line is marked as persisted even if the reply has fewer line ids than lines.
    // Leaving one unmarked would make the next attempt write it again.
    for (std::size_t k = 0; k < serviceLines.size(); ++k)
        d_.cart->markItemPersisted(serviceLines[k]->id, result.id,
                                   k < result.serviceLineIds.size() ? std::optional(result.serviceLineIds[k])
                                                                    : std::nullopt);
    std::map<std::string, std::int64_t> productLineByKey;
    for (std::size_t k = 0; k < products.size() && k < result.productLineIds.size(); ++k) {
        CartItem probe;
        probe.kind = CartItemKind::product;
        // The probe carries just product id, staff id and custom price. If productSelectionKey
        // comes to depend on another field, that field must be set here too, or the lookup below
        // finds nothing.
        probe.product = CartProduct{products[k].productId, {}, {}, {}};
        if (products[k].staffId) {
            probe.assignedStaff = staff::StaffDto{};
            probe.assignedStaff->id = *products[k].staffId;
        }
        probe.customPrice = products[k].customPrice;
        productLineByKey[productSelectionKey(probe)] = result.productLineIds[k];
    }
    for (const auto& p : productLines) {
        auto it = productLineByKey.find(productSelectionKey(p));
        // An item without a match is still marked as on the ticket, only without a line id, so it
        // is not sent twice.
        d_.cart->markItemPersisted(p.id, result.id,
                                   it == productLineByKey.end() ? std::nullopt : std::optional(it->second));
    }
    co_return result.id;
}

QCoro::Task<> CartTicketWriter::append(std::int64_t ticket, const CartState& s, std::optional<std::string> token,
                                       bool neverBuffer, std::optional<std::string> scope) {
    // Maps a cart item id to its ticket line id, starting with the main services already on the
    // ticket. The loop below adds each new one, so add-ons can link to either.
    std::map<std::int64_t, std::int64_t> parentLine;
    for (const auto& i : s.items)
        if (i.kind == CartItemKind::service && isOn(i, ticket) && i.ticketLineId && !i.addOnOfItemId)
            parentLine[i.id] = *i.ticketLineId;
    for (const auto& line : s.items) {
        if (line.kind != CartItemKind::service || isOn(line, ticket))
            continue;
        std::optional<std::int64_t> parent;
        if (line.addOnOfItemId)
            if (auto it = parentLine.find(*line.addOnOfItemId); it != parentLine.end())
                parent = it->second;
        const CartItem* now = d_.cart->target()->find(line.id);
        // Read before the next statement sets a mark, because the failure handling must know
        // whether an earlier attempt was already undecided.
        const bool hadMark = now && now->unansweredWrite;
        if (line.isRedemptionLine())
            d_.cart->markRedemptionsSent({line.id}, std::nullopt);
        AppendService req;
        req.customerId = line.ownerCustomerId;
        req.serviceId = line.service ? line.service->id : 0;
        req.serviceName = line.service ? line.service->name : QString();
        req.price = line.service ? line.service->price : Money();
        req.staffId = line.staffId();
        req.customerPackageId = line.redeemPackageId;
        req.customPrice = line.customPrice;
        req.addOnOfLineId = parent;
        if (line.isRedemptionLine())
            req.voucherCode = line.voucherSerial;
        WriteOptions options;
        // Each line has its own key, separate from the sale key that create() uses, because each
        // is a request of its own.
        options.idempotencyKey = d_.cart->ensureLineWriteKey(line.id);
        options.neverBuffer = neverBuffer;
        options.scopeToken = scope;
        if (line.isRedemptionLine())
            options.actionToken = token;
        std::int64_t newLine = 0;
        std::exception_ptr failure;
        try {
            newLine = co_await d_.tickets->addService(ticket, req, options);
        } catch (...) {
            // The error is stored and handled after the block because C++ does not allow co_await
            // inside a catch handler, and claiming a line has to await.
            failure = std::current_exception();
        }
        if (failure) {
            auto refusal = redemptionRefusal(line, failure);
            std::optional<std::int64_t> claimed;
            // An in-use refusal naming this very ticket, on a line marked earlier, may mean that
            // the lost write went through. If the line is found it is adopted as a success. If
            // not, the refusal stands and the mark is cleared. Should reading the ticket fail,
            // that error leaves the method and the mark stays.
            if (hadMark && refusal && refusal->error == "voucher_in_use" &&
                refusalOnTicket(failure, "voucher_in_use", ticket)) {
                claimed = co_await claimRedeemedLine(ticket, line);
                if (!claimed) {
                    d_.cart->markRedemptionsNotSaved({line.id});
                    throw *refusal;
                }
            }
            if (!claimed) {
                // Without an earlier mark, any answer below 500 proves that nothing is pending.
                // With one, only a voucher refusal settles it: a 403 without a voucher code says
                // nothing about the earlier write, so the mark stays.
                if (writeAnswered(failure) && (!hadMark || refusal))
                    d_.cart->markRedemptionsNotSaved({line.id});
                if (refusal)
                    throw *refusal;
                std::rethrow_exception(failure);
            }
            newLine = *claimed;
        }
        d_.cart->markItemPersisted(line.id, ticket, newLine);
        // Only main services become parents. An add-on placed before its parent in the cart is
        // therefore sent without a link.
        if (!line.addOnOfItemId)
            parentLine[line.id] = newLine;
    }
    std::vector<CartItem> unwrittenProducts;
    for (const auto& i : s.items)
        if (i.kind == CartItemKind::product && !isOn(i, ticket))
            unwrittenProducts.push_back(i);
    // Each group becomes one ticket line. Its request uses the first item's key, and all its items
    // are then marked with the same line id, so three items in a group give one request and three
    // marks.
    for (const auto& group : groupUnwrittenProducts(unwrittenProducts)) {
        const CartItem& first = group.items.front();
        WriteOptions options;
        options.idempotencyKey = d_.cart->ensureLineWriteKey(first.id);
        options.neverBuffer = neverBuffer;
        options.scopeToken = scope;
        const Money price = first.product ? first.product->price : Money();
        const std::int64_t lineId = co_await d_.tickets->addProduct(ticket, group.selection, price, options);
        for (const auto& l : group.items)
            d_.cart->markItemPersisted(l.id, ticket, lineId);
    }
    // Runs after the lines are written, on every append of a cart that has a customer, even when
    // no line was left to send. It carries no idempotency key.
    if (auto customer = s.customerId()) {
        WriteOptions options;
        options.neverBuffer = neverBuffer;
        options.scopeToken = scope;
        co_await d_.tickets->relinkCustomer(ticket, *customer, options);
    }
}

QCoro::Task<> CartTicketWriter::tail(std::int64_t ticket, const CartState& s, bool neverBuffer,
                                     std::optional<std::string> scope) {
    // Three separate passes fix the order as gift cards, packages, then certificates, whatever
    // their order in the cart. Each line is marked as soon as it succeeds, so a failure in a later
    // pass does not cause earlier lines to be sent again.
    for (const auto& line : s.items) {
        if (isOn(line, ticket))
            continue;
        WriteOptions options;
        options.neverBuffer = neverBuffer;
        options.scopeToken = scope;
        if (line.kind == CartItemKind::giftCard) {
            options.idempotencyKey = d_.cart->ensureLineWriteKey(line.id);
            const auto id = co_await d_.tickets->addGiftCardLine(ticket, line.giftCardCode.value_or(QString()),
                                                                 line.unitPrice(), line.promoRuleId, line.bonusAmount,
                                                                 options);
            d_.cart->markItemPersisted(line.id, ticket, id);
        }
    }
    for (const auto& line : s.items) {
        if (isOn(line, ticket) || line.kind != CartItemKind::package)
            continue;
        WriteOptions options;
        options.neverBuffer = neverBuffer;
        options.scopeToken = scope;
        options.idempotencyKey = d_.cart->ensureLineWriteKey(line.id);
        const std::int64_t packageId = line.package ? line.package->id : 0;
        const auto id = co_await d_.tickets->addPackageLine(ticket, s.customerId(), packageId, line.staffId(),
                                                            line.unitPrice(), options);
        d_.cart->markItemPersisted(line.id, ticket, id);
    }
    for (const auto& line : s.items) {
        if (isOn(line, ticket) || line.kind != CartItemKind::certificate)
            continue;
        WriteOptions options;
        options.neverBuffer = true;
        options.scopeToken = scope;
        options.idempotencyKey = d_.cart->ensureLineWriteKey(line.id);
        // The fields are filled by position, so their order must match the declaration of
        // CertificateSale.
        CertificateSale sale{line.certificateSerial.value_or(QString()),
                             line.certificateDefinition ? line.certificateDefinition->id : 0,
                             line.presentedBy,
                             line.recipientName,
                             line.recipientPhone,
                             line.staffId()};
        std::int64_t id = 0;
        std::exception_ptr failure;
        try {
            id = co_await d_.certificates->addVoucherLine(ticket, sale, options);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // The serial is on this ticket already: an earlier attempt whose answer was lost sold it.
            std::optional<std::int64_t> claimed;
            // Only a 409 saying that the code is taken on this same ticket leads to a claim. If no
            // matching sale is found there, the original failure is rethrown.
            if (refusalOnTicket(failure, "voucher_code_taken", ticket, 409))
                claimed = co_await claimCertificateSale(ticket, line);
            if (!claimed)
                std::rethrow_exception(failure);
            id = *claimed;
        }
        d_.cart->markItemPersisted(line.id, ticket, id);
    }
}

// The item is taken by value so that the coroutine keeps its own copy while it waits for the
// ticket.
QCoro::Task<std::optional<std::int64_t>> CartTicketWriter::claimRedeemedLine(std::int64_t ticket, CartItem line) {
    if (!d_.fetchTicket)
        co_return std::nullopt;
    const models::TicketWithDetails read = co_await d_.fetchTicket(ticket);
    std::set<std::int64_t> held;
    for (const auto& i : d_.cart->target()->items)
        if (i.kind == CartItemKind::service && i.ticketLineId)
            held.insert(*i.ticketLineId);
    const QString serial = canonicalVoucherSerial(line.voucherSerial.value_or(QString()));
    // Service, serial and status must all agree. Both serials go through canonicalVoucherSerial,
    // so two spellings of one serial still match, and a voided line never counts as the earlier
    // write.
    for (const auto& s : read.services)
        if (s.status != QLatin1String("voided") && line.service && s.serviceId == line.service->id && s.voucherCode &&
            canonicalVoucherSerial(*s.voucherCode) == serial && !held.count(s.id))
            co_return s.id;
    co_return std::nullopt;
}

QCoro::Task<std::optional<std::int64_t>> CartTicketWriter::claimCertificateSale(std::int64_t ticket, CartItem line) {
    if (!d_.fetchTicket || !line.certificateDefinition)
        co_return std::nullopt;
    const models::TicketWithDetails read = co_await d_.fetchTicket(ticket);
    const QString serial = canonicalVoucherSerial(line.certificateSerial.value_or(QString()));
    // The serial alone is not enough: the voucher must also be of the definition being sold,
    // otherwise the caller reports the refusal.
    for (const auto& v : read.vouchers)
        if (canonicalVoucherSerial(v.code) == serial && v.packageId == line.certificateDefinition->id)
            co_return v.id;
    co_return std::nullopt;
}

} // namespace glimmerpad::checkin
