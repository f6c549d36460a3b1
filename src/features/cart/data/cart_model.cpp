/*
 * Derives prices, issues, display rows and the quote request from a cart state, and reads the
 * quote reply back. The parts meet in the numbering of service lines: the request lists them in
 * cart order, the reply refers to them by index, and the issue check counts them again to find
 * each answer. Any change to which service lines are sent must be made in both walks. Keys built
 * from a line's content decide which lines share a display row, and the product key also folds
 * units in the request.
 */
#include "features/cart/data/cart_model.h"

#include "core/models/json_read.h"
#include "features/cart/data/cart_redemption_issue.h"

#include <map>

namespace glimmerpad::checkin {

using OJson = nlohmann::ordered_json;

const char* cartItemKindName(CartItemKind kind) {
    switch (kind) {
    case CartItemKind::service: return "service";
    case CartItemKind::product: return "product";
    case CartItemKind::giftCard: return "giftCard";
    case CartItemKind::package: return "package";
    case CartItemKind::certificate: return "certificate";
    }
    // Reached only for a value outside the enum, since each enumerator returns above.
    return "service";
}

Money CartItem::unitPrice() const {
    if (kind == CartItemKind::service && (redeemPackageId || voucherId))
        return Money();
    if (kind == CartItemKind::certificate)
        return certificateDefinition ? certificateDefinition->price : Money();
    if (customPrice)
        return *customPrice;
    switch (kind) {
    case CartItemKind::service: return service ? service->price : Money();
    case CartItemKind::product: return product ? product->price : Money();
    case CartItemKind::giftCard: return giftCardAmount.value_or(Money());
    case CartItemKind::package: return package ? package->price : Money();
    case CartItemKind::certificate: break;
    }
    return Money();
}

// Canonicalising here matters because the serial is sent in the quote request and then compared
// exactly with the code in the reply. customPrice is left alone, so it applies again after
// clearVoucher().
void CartItem::setVoucher(const CartVoucher& voucher) {
    voucherId = voucher.id;
    voucherSerial = canonicalVoucherSerial(voucher.code);
    voucherName = voucher.name;
    voucherValue = voucher.redemptionBase.value_or(voucher.price);
}

// Resets the same four fields that setVoucher() fills, so no serial or name outlives the id. The
// line is then charged again unless it also redeems a package.
void CartItem::clearVoucher() {
    voucherId.reset();
    voucherSerial.reset();
    voucherName.reset();
    voucherValue.reset();
}

// A reply that is not an object is refused, while absent amounts become zero, so a zero here does
// not prove that the server sent one.
CartQuote CartQuote::fromJson(models::JsonView reply) {
    models::json::requireObject(reply, "quote");
    CartQuote q;
    auto money = [&](const char* key) { return models::json::optMoney(reply, key).value_or(Money()); };
    q.rawSubtotal = money("rawSubtotal");
    q.total = money("total");
    q.amountDue = money("amountDue");
    q.serviceTax = money("serviceTax");
    q.productTax = money("productTax");
    q.packageTax = money("packageTax");
    q.tierDiscountAmount = money("tierDiscountAmount");
    // Without a list the member stays unset, which is distinct from a list with no entries, though
    // redemptionIssues() treats both as no answers.
    if (const auto list = models::json::member(reply, "redemptions"); list && list->isList()) {
        std::vector<QuotedRedemption> answers;
        for (const models::JsonView r : list->elements()) {
            if (!r.isObject())
                continue;
            QuotedRedemption a;
            // A missing index becomes -1, which matches no line because service lines are counted
            // from 0.
            a.serviceIndex = static_cast<int>(models::json::optInteger(r, "serviceIndex").value_or(-1));
            a.code = models::json::optText(r, "code").value_or(QString());
            a.voucherId = models::json::optInteger(r, "voucherId");
            if (auto e = models::json::optText(r, "error"))
                a.error = e->toStdString();
            answers.push_back(std::move(a));
        }
        q.redemptions = std::move(answers);
    }
    // An entry that is not an object still adds an empty string, so positions match those in the
    // reply. The sale issues below carry their own code and skip such entries instead.
    if (const auto list = models::json::member(reply, "voucherIssues"); list && list->isList())
        for (const models::JsonView r : list->elements())
            q.voucherIssues.push_back(r.isObject() ? models::json::optText(r, "error").value_or(QString()).toStdString()
                                                    : std::string());
    if (const auto list = models::json::member(reply, "voucherSaleIssues"); list && list->isList())
        for (const models::JsonView r : list->elements())
            if (r.isObject())
                q.voucherSaleIssues.push_back({models::json::optText(r, "code").value_or(QString()),
                                               models::json::optText(r, "error").value_or(QString()).toStdString(),
                                               models::json::optInteger(r, "orderNumber")});
    if (const auto flag = models::json::member(reply, "depositRefundInProgress"); flag && flag->isBoolean())
        q.depositRefundInProgress = flag->asBool();
    return q;
}

// An empty result can also mean that the lookup for this customer found no tier; tierKnown() tells
// the two cases apart.
std::optional<models::MembershipTierDto> CartState::applicableTier() const {
    if (!selectedCustomer || tierCustomerId != selectedCustomer->id)
        return std::nullopt;
    return tier;
}

bool CartState::containsService(std::int64_t serviceId) const {
    for (const auto& i : items)
        if (i.service && i.service->id == serviceId)
            return true;
    return false;
}

bool CartState::containsProduct(std::int64_t productId) const {
    for (const auto& i : items)
        if (i.kind == CartItemKind::product && i.product && i.product->id == productId)
            return true;
    return false;
}

// The pointer refers into items and is valid only while that vector is unchanged.
const CartItem* CartState::find(std::int64_t itemId) const {
    for (const auto& i : items)
        if (i.id == itemId)
            return &i;
    return nullptr;
}

// Returns nothing only for a confirmed redemption. Without usable answers the issue carries
// "redemption_unconfirmed"; with a refusal it carries the server's error; and when no answer
// matches, or the match has neither error nor voucher id, it carries no error.
std::optional<CartRedemptionIssue> redemptionAnswerIssue(const std::optional<std::vector<QuotedRedemption>>& answers,
                                                         int serviceNumber, const QString& serial,
                                                         std::optional<std::int64_t> itemId) {
    // Both index and serial must match, so an answer given for another serial at the same position
    // is not accepted. If several match, the last one counts.
    const QuotedRedemption* found = nullptr;
    if (answers)
        for (const auto& a : *answers)
            if (a.serviceIndex == serviceNumber && a.code == serial)
                found = &a;
    if (found && !found->error && found->voucherId)
        return std::nullopt;
    std::optional<std::string> error;
    if (!answers)
        error = "redemption_unconfirmed";
    else if (found)
        error = found->error;
    return CartRedemptionIssue(itemId, serial, error);
}

// Checks the service lines whose voucher is not yet on a ticket, in cart order.
std::vector<CartRedemptionIssue> CartState::redemptionIssues() const {
    std::optional<std::vector<QuotedRedemption>> answers;
    // A missing or stale quote leaves the answers unset, so each staged voucher is reported as
    // unconfirmed. A current quote without a redemption list gives an empty one, so the issues
    // carry no error.
    if (quote && !quoteStale)
        answers = quote->redemptions.value_or(std::vector<QuotedRedemption>{});
    std::vector<CartRedemptionIssue> out;
    int number = 0;
    for (const auto& i : items) {
        if (i.kind != CartItemKind::service)
            continue;
        if (i.voucherId && !i.ticketLineId)
            if (auto issue = redemptionAnswerIssue(answers, number, i.voucherSerial.value_or(QString()), i.id))
                out.push_back(std::move(*issue));
        // Counts each service line, redeeming or not, as the request does. In a cart of a product,
        // a plain service and a service with a voucher, the voucher line is number 1, not 0 or 2.
        ++number;
    }
    return out;
}

// Narrows redemptionIssues() to those that should hold up the sale.
std::vector<CartRedemptionIssue> CartState::blockingRedemptionIssues() const {
    std::vector<CartRedemptionIssue> out;
    for (auto& issue : redemptionIssues()) {
        const CartItem* line = issue.itemId ? find(*issue.itemId) : nullptr;
        // A server error on a line whose own write is still unanswered is held back. An
        // unconfirmed redemption, or an issue with no error, blocks even on such a line.
        const bool settling =
            issue.error && *issue.error != "redemption_unconfirmed" && line && line->unansweredWrite.has_value();
        if (!settling)
            out.push_back(std::move(issue));
    }
    return out;
}

// The static is built once and the same pointer is returned each time, so empty carts obtained
// here compare equal by identity.
const CartStatePtr& emptyCart() {
    static const CartStatePtr empty = std::make_shared<const CartState>();
    return empty;
}

namespace {

// A missing id and an id of 0 give the same text, so keys do not tell them apart.
std::string num(std::optional<std::int64_t> v) {
    return std::to_string(v.value_or(0));
}

std::string cents(Money m) {
    return std::to_string(m.cents());
}

QString groupLabel(const CartItem& i) {
    switch (i.kind) {
    case CartItemKind::service: return i.service ? i.service->name : QString();
    case CartItemKind::product: return i.product ? i.product->name : QString();
    case CartItemKind::giftCard: return i.giftCardCode.value_or(QString());
    case CartItemKind::package: return i.package ? i.package->name : QString();
    case CartItemKind::certificate: return i.certificateDefinition ? i.certificateDefinition->name : QString();
    }
    return {};
}

} // namespace

// Units of one ticket line share a key whatever their other fields. Otherwise product, staff,
// origin and custom price must agree: product 7 by staff 3 at a custom 12.50 gives
// "7:3:false:cp1250". Both the display rows and the quote request group by this, so a change here
// alters the two together.
std::string cartProductGroupKey(const CartItem& item) {
    if (item.ticketLineId)
        return "L" + std::to_string(*item.ticketLineId);
    std::string key = num(item.product ? std::optional(item.product->id) : std::nullopt) + ":" + num(item.staffId()) +
                      ":" + (item.fromTicket ? "true" : "false");
    if (item.customPrice)
        key += ":cp" + cents(*item.customPrice);
    return key;
}

std::string cartLineKey(const CartItem& item) {
    switch (item.kind) {
    // Using the cart line's own id keeps every gift card and certificate in a row of its own, even
    // when amounts are equal.
    case CartItemKind::giftCard: return "giftCard:" + std::to_string(item.id);
    case CartItemKind::certificate: return "certificate:" + std::to_string(item.id);
    case CartItemKind::product: return "product:" + cartProductGroupKey(item);
    case CartItemKind::service: {
        // Service, staff, redeemed package and owner must all agree, so the same service for two
        // guests gives two rows.
        std::string key = "svc:" + num(item.service ? std::optional(item.service->id) : std::nullopt) + ":" +
                          num(item.staffId()) + ":" + num(item.redeemPackageId) + ":" + num(item.owner());
        if (item.customPrice)
            key += ":cp" + cents(*item.customPrice);
        // A written voucher is told apart by its ticket line and a staged one by its serial. The
        // differing prefixes keep the two from sharing a row.
        if (item.voucherId)
            key += item.ticketLineId ? ":vL" + std::to_string(*item.ticketLineId)
                                     : ":vs" + item.voucherSerial.value_or(QString()).toStdString();
        return key;
    }
    case CartItemKind::package: {
        // The prefix keeps packages from the ticket apart from newly added ones, and the ticket
        // line id separates two written lines of the same package.
        std::string key = std::string(item.fromTicket ? "pre" : "new") + ":package:" +
                          num(item.package ? std::optional(item.package->id) : std::nullopt) + ":" +
                          num(item.staffId()) + ":" + num(item.redeemPackageId);
        if (item.ticketLineId)
            key += ":L" + std::to_string(*item.ticketLineId);
        return key;
    }
    }
    return {};
}

// Rows appear in the order in which their first line occurs, and that line supplies the
// descriptive fields. The map holds positions rather than pointers because rows may reallocate as
// it grows.
std::vector<CartDisplayGroup> groupCartItems(const std::vector<CartItem>& items) {
    std::vector<CartDisplayGroup> rows;
    std::map<std::string, std::size_t> at;
    for (const auto& i : items) {
        const std::string key = cartLineKey(i);
        auto it = at.find(key);
        if (it == at.end()) {
            CartDisplayGroup g;
            g.kind = i.kind;
            g.label = groupLabel(i);
            g.unitPrice = i.unitPrice();
            g.staff = i.assignedStaff;
            g.service = i.service;
            g.product = i.product;
            g.package = i.kind == CartItemKind::certificate ? i.certificateDefinition : i.package;
            g.itemIds = {i.id};
            g.fromTicket = i.fromTicket;
            g.redeemPackageId = i.redeemPackageId;
            g.ticketLineId = i.ticketLineId;
            g.total = i.unitPrice();
            g.ownerCustomerId = i.owner();
            g.voucherId = i.voucherId;
            g.voucherSerial = i.voucherSerial;
            g.voucherName = i.voucherName;
            g.hasUnansweredWrite = i.unansweredWrite.has_value();
            g.certificateSerial = i.certificateSerial;
            g.addOnOfItemId = i.addOnOfItemId;
            // The size is taken before the push, so it is the index the new row will have.
            at.emplace(key, rows.size());
            rows.push_back(std::move(g));
        } else {
            CartDisplayGroup& g = rows[it->second];
            // Adds each line's own price instead of multiplying the first one. Lines at 20.00 and
            // 15.00 under one key total 35.00, while the row's unitPrice still shows 20.00.
            const Money before = g.groupTotal();
            g.itemIds.push_back(i.id);
            g.total = before + i.unitPrice();
        }
    }
    return rows;
}

// Service, gift card, package and certificate lines give one entry each, while product units are
// folded. Lines on a ticket are identified by ticketLineId.
OJson buildCartQuoteRequest(const CartState& state, std::optional<std::int64_t> appendToTicketId) {
    OJson services = OJson::array();
    OJson products = OJson::array();
    OJson giftCards = OJson::array();
    OJson packages = OJson::array();
    OJson certificates = OJson::array();
    std::map<std::string, std::size_t> productAt;
    for (const auto& i : state.items) {
        switch (i.kind) {
        case CartItemKind::service: {
            // A staged voucher is one not on the ticket yet, and it is sent differently from a
            // redemption already written there.
            const bool staged = i.voucherId && !i.ticketLineId;
            const bool redeemed = i.redeemPackageId || i.voucherId;
            const Money catalogue = i.service ? i.service->price : Money();
            OJson s = OJson::object();
            // A staged line sends its ordinary price although unitPrice() is zero. For a 60.00
            // service with a staged voucher, price and preRedeemPrice are both 60; once written,
            // price is 0 and preRedeemPrice stays 60.
            s["price"] = (staged ? i.customPrice.value_or(catalogue) : i.unitPrice()).dollars();
            s["serviceId"] = i.service ? i.service->id : 0;
            s["isRedeemed"] = static_cast<bool>(redeemed);
            if (redeemed)
                s["preRedeemPrice"] = (staged && i.customPrice ? *i.customPrice : catalogue).dollars();
            if (i.ticketLineId)
                s["ticketLineId"] = *i.ticketLineId;
            else
                s["unwritten"] = true;
            // A custom price has no effect on a redemption that is not staged, since unitPrice()
            // ignores it there, so it is left out.
            if (i.customPrice && (!redeemed || staged))
                s["customPrice"] = i.customPrice->dollars();
            if (staged)
                s["voucherCode"] = i.voucherSerial.value_or(QString()).toStdString();
            // Pushed for every service line, because the entry's position is the number
            // redemptionIssues() looks for in the reply.
            services.push_back(std::move(s));
            break;
        }
        case CartItemKind::product: {
            const std::string key = cartProductGroupKey(i);
            // Later units only raise the quantity of the first entry: three units with one key
            // become a single entry with quantity 3. Its price, staff and custom price come from
            // the first unit.
            if (auto it = productAt.find(key); it != productAt.end()) {
                auto& p = products[it->second];
                p["quantity"] = p["quantity"].get<std::int64_t>() + 1;
                break;
            }
            OJson p = OJson::object();
            p["price"] = i.unitPrice().dollars();
            p["quantity"] = 1;
            p["productId"] = i.product ? i.product->id : 0;
            if (auto staff = i.staffId())
                p["staffId"] = *staff;
            if (i.ticketLineId)
                p["ticketLineId"] = *i.ticketLineId;
            else
                p["unwritten"] = true;
            if (i.customPrice)
                p["customPrice"] = i.customPrice->dollars();
            // Recorded before the push, while the size still equals the index of the new entry.
            productAt.emplace(key, products.size());
            products.push_back(std::move(p));
            break;
        }
        case CartItemKind::giftCard: giftCards.push_back({{"amount", i.unitPrice().dollars()}}); break;
        case CartItemKind::package: {
            OJson p = OJson::object();
            p["price"] = i.unitPrice().dollars();
            p["type"] = i.package ? i.package->type.toStdString() : std::string("sessions");
            // A written package is named by its ticket line and a new one by its definition id,
            // never by both.
            if (i.ticketLineId)
                p["ticketLineId"] = *i.ticketLineId;
            else
                p["packageId"] = i.package ? i.package->id : 0;
            packages.push_back(std::move(p));
            break;
        }
        case CartItemKind::certificate:
            if (i.ticketLineId)
                certificates.push_back({{"ticketLineId", *i.ticketLineId}});
            else
                certificates.push_back(
                    {{"packageId", i.certificateDefinition ? i.certificateDefinition->id : 0},
                     {"code", i.certificateSerial.value_or(QString()).toStdString()}});
            break;
        }
    }
    OJson lines = OJson::object();
    lines["services"] = std::move(services);
    lines["products"] = std::move(products);
    lines["giftCards"] = std::move(giftCards);
    lines["packages"] = std::move(packages);
    // The other four lists are sent even when empty; this one appears only when the cart has
    // certificates.
    if (!certificates.empty())
        lines["certificates"] = std::move(certificates);
    OJson request = OJson::object();
    request["lines"] = std::move(lines);
    if (auto c = state.customerId())
        request["customerId"] = *c;
    if (appendToTicketId)
        request["collectedFromTicketId"] = *appendToTicketId;
    // Goes through applicableTier(), so a rate fetched for a previously selected customer is not
    // sent.
    if (auto tier = state.applicableTier())
        request["tierDiscountRate"] = tier->discountRate;
    request["redeemPointsRequested"] = 0;
    return request;
}

std::vector<models::LineOwner> ownersForAppendedLines(std::optional<std::int64_t> appendTo,
                                                      const std::optional<AppendLineOwners>& owners) {
    // With owners read from ticket 12 and lines being added to ticket 15, the result is empty, as
    // it is when either side is missing.
    if (!appendTo || !owners || owners->ticketId != *appendTo)
        return {};
    return owners->owners;
}

} // namespace glimmerpad::checkin
