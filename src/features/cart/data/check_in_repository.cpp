/*
 * Turns cart lines into JSON writes for the primary, either one request that opens a ticket or
 * single lines appended to an existing ticket. The grouping helpers reduce cart items and picked
 * services to selections, the form that ticketCreateBody puts into the create request. The writes
 * share withOptions for headers and flags, and lineIdOf reads the id out of an append's reply.
 * Each write asks client_ for the client when it sends, so pairing the device again takes effect
 * on the next write. The remaining classes refuse certificate and gift card calls, or forward a
 * gift card lookup to the checkout repository.
 */
#include "features/cart/data/check_in_repository.h"

#include "core/models/json_read.h"
#include "core/network/client/api_client.h"
#include "features/checkout/data/gift_card_repository.h"

#include <QUrl>

#include <cmath>
#include <map>

namespace glimmerpad::checkin {

using OJson = nlohmann::ordered_json;

namespace {

// Takes the request by value and hands it back changed, so a call can sit directly inside send().
// Absent options leave no header or flag behind.
network::ApiRequest withOptions(network::ApiRequest r, const WriteOptions& o) {
    if (o.idempotencyKey)
        r.headers.set("Idempotency-Key", *o.idempotencyKey);
    // The header and the flag go together: the flag marks the token as the request's own, beside
    // any scope token set below.
    if (o.actionToken) {
        r.headers.set("X-Action-Token", *o.actionToken);
        r.setFlag("explicitActionToken");
    }
    if (o.neverBuffer)
        r.setFlag("neverBuffer");
    // Assigned without a test because both sides can be empty; no scope token simply leaves the
    // field empty.
    r.actionScopeToken = o.scopeToken;
    return r;
}

// The appends depend on this id, so a reply without an integer lineId ends in a decode error and
// not in a made-up id.
std::int64_t lineIdOf(const network::ApiReply& reply) {
    return models::json::readBody(reply.body,
                                  [](models::JsonView body) { return models::json::integer(body, "lineId"); });
}

// A missing key or a value that is no list gives an empty result, so an older or shorter reply
// still decodes.
std::vector<std::int64_t> idList(models::JsonView body, const char* key) {
    std::vector<std::int64_t> out;
    const auto list = models::json::member(body, key);
    if (!list || !list->isList())
        return out;
    // Entries that are not numbers are skipped, so the result can be shorter than the list.
    // Fractions are cut toward zero: 12.9 gives 12 and -12.9 gives -12.
    for (const models::JsonView v : list->elements())
        if (v.isNumber())
            out.push_back(v.isInteger() && !v.isUnsigned() ? v.asInt64()
                                                           : static_cast<std::int64_t>(std::trunc(v.asDouble())));
    return out;
}

std::string ticketPath(std::int64_t ticketId, const char* tail) {
    return "/api/tickets/" + std::to_string(ticketId) + tail;
}

} // namespace

// Unset optionals are left out and not written as null. The price is always present, and
// customPrice travels beside it without replacing it.
OJson ServiceSelection::toJson() const {
    OJson o = OJson::object();
    o["serviceId"] = serviceId;
    o["serviceName"] = serviceName.toStdString();
    o["price"] = price.dollars();
    if (staffId)
        o["staffId"] = *staffId;
    if (customerPackageId)
        o["customerPackageId"] = *customerPackageId;
    if (resourceId)
        o["resourceId"] = *resourceId;
    if (customPrice)
        o["customPrice"] = customPrice->dollars();
    if (addOnOfIndex)
        o["addOnOfIndex"] = *addOnOfIndex;
    if (voucherCode)
        o["voucherCode"] = voucherCode->toStdString();
    return o;
}

// Follows the same rule for unset optionals as the service form. The quantity is that of the whole
// group, so one object can stand for several cart lines.
OJson ProductSelection::toJson() const {
    OJson o = OJson::object();
    o["productId"] = productId;
    o["productName"] = productName.toStdString();
    o["price"] = price.dollars();
    o["quantity"] = quantity;
    if (staffId)
        o["staffId"] = *staffId;
    if (customPrice)
        o["customPrice"] = customPrice->dollars();
    return o;
}

// Only the id is required. The line id lists and the skipped count fall back to empty and 0 when
// the reply lacks them.
TicketCreateResult TicketCreateResult::fromJson(models::JsonView reply) {
    models::json::requireObject(reply, "ticket create reply");
    TicketCreateResult r;
    r.id = models::json::integer(reply, "id");
    // Anything but a number leaves the count at 0; a fraction such as 2.7 becomes 2.
    if (const auto skipped = models::json::member(reply, "autoStartSkipped"); skipped && skipped->isNumber())
        r.autoStartSkipped = static_cast<int>(std::trunc(skipped->asDouble()));
    r.serviceLineIds = idList(reply, "serviceLineIds");
    r.productLineIds = idList(reply, "productLineIds");
    return r;
}

// Product 7 with staff 3 gives "7:3", and with a custom price of 1250 cents "7:3:cp1250". A
// missing product or staff member counts as 0. Both grouping functions below must use this same
// key, or their results no longer line up.
std::string productSelectionKey(const CartItem& line) {
    std::string key = std::to_string(line.product ? line.product->id : 0) + ":" + std::to_string(line.staffId().value_or(0));
    // The marker keeps a custom price of zero (":cp0") apart from a line that has no custom price.
    if (line.customPrice)
        key += ":cp" + std::to_string(line.customPrice->cents());
    return key;
}

// Merges product lines with equal keys into one selection and counts them. Results stand in the
// order in which each key first appears, which groupUnwrittenProducts relies on; the map only
// holds positions in out.
std::vector<ProductSelection> aggregateCartProducts(const std::vector<CartItem>& lines) {
    std::vector<ProductSelection> out;
    std::map<std::string, std::size_t> at;
    for (const auto& l : lines) {
        if (l.kind != CartItemKind::product)
            continue;
        const std::string key = productSelectionKey(l);
        if (auto it = at.find(key); it != at.end()) {
            // Each cart line stands for one unit, so a repeat adds one. Name and price stay those
            // of the first line with this key.
            ++out[it->second].quantity;
            continue;
        }
        ProductSelection s;
        s.productId = l.product ? l.product->id : 0;
        s.productName = l.product ? l.product->name : QString();
        s.price = l.unitPrice();
        s.quantity = 1;
        s.staffId = l.staffId();
        s.customPrice = l.customPrice;
        // The position must be taken before push_back, while out.size() is still the index the new
        // selection will get.
        at.emplace(key, out.size());
        out.push_back(std::move(s));
    }
    return out;
}

// Pairs each selection with the cart items it was made from, so a caller can tell which items one
// product write covers. Lines A, B, A give two groups: A with two items and quantity 2, then B
// with one item and quantity 1.
std::vector<ProductGroup> groupUnwrittenProducts(const std::vector<CartItem>& lines) {
    std::vector<ProductGroup> out;
    std::map<std::string, std::size_t> at;
    const auto selections = aggregateCartProducts(lines);
    for (const auto& l : lines) {
        if (l.kind != CartItemKind::product)
            continue;
        const std::string key = productSelectionKey(l);
        auto it = at.find(key);
        if (it == at.end()) {
            it = at.emplace(key, out.size()).first;
            // The nth new key met here is also the nth selection, since both passes walk the same
            // lines with the same filter and key. Changing the order or filter in one pass alone
            // would attach items to the wrong selection.
            out.push_back({{}, selections[out.size()]});
        }
        out[it->second].items.push_back(l);
    }
    return out;
}

// The map goes from service id to customer package id. Every pick of a mapped service gets that
// package, as the lookup does not use up entries.
std::vector<ServiceSelection> buildServiceSelections(const std::vector<PickedService>& picked,
                                                     const std::map<std::int64_t, std::int64_t>& packageByServiceId) {
    std::vector<ServiceSelection> out;
    for (const auto& p : picked) {
        ServiceSelection s;
        s.serviceId = p.serviceId;
        s.serviceName = p.serviceName;
        s.staffId = p.staffId;
        if (auto it = packageByServiceId.find(p.serviceId); it != packageByServiceId.end())
            s.customerPackageId = it->second;
        // A service paid from a package carries a default Money in place of its list price; the
        // others keep the picked price.
        s.price = s.customerPackageId ? Money() : p.price;
        out.push_back(std::move(s));
    }
    return out;
}

// Services are written even when empty, as an empty list, while products, customer and notes
// disappear when there are none. The ordered JSON type keeps the keys in the order they are set
// here.
OJson ticketCreateBody(std::optional<std::int64_t> customerId, const std::vector<ServiceSelection>& services,
                       const std::vector<ProductSelection>& products, const std::optional<QString>& notes) {
    OJson body = OJson::object();
    if (customerId)
        body["customerId"] = *customerId;
    body["deviceId"] = "local";
    body["services"] = OJson::array();
    for (const auto& s : services)
        body["services"].push_back(s.toJson());
    if (!products.empty()) {
        body["products"] = OJson::array();
        for (const auto& p : products)
            body["products"].push_back(p.toJson());
    }
    if (notes)
        body["notes"] = notes->toStdString();
    return body;
}

// The arguments are taken by value because the coroutine can suspend, and references to a caller's
// temporaries might not outlive that.
QCoro::Task<TicketCreateResult> CheckInRepository::createTicket(std::optional<std::int64_t> customerId,
                                                                std::vector<ServiceSelection> services,
                                                                std::vector<ProductSelection> products,
                                                                std::optional<QString> notes, WriteOptions options) {
    auto request = withOptions(
        network::ApiClient::make("POST", "/api/tickets", ticketCreateBody(customerId, services, products, notes)),
        options);
    // The shared pointer returned by client_() lives until this whole expression ends, so the
    // client stays alive during the wait even if the source moves on to another one.
    const network::ApiReply reply = co_await client_()->send(std::move(request));
    co_return models::json::readBody<TicketCreateResult>(reply.body);
}

// Differs from the create body in that an add-on names its parent through addOnOfLineId, not
// addOnOfIndex, and the line can carry a customer of its own.
QCoro::Task<std::int64_t> ApiCartTicketPort::addService(std::int64_t ticketId, AppendService line,
                                                        WriteOptions options) {
    OJson body = OJson::object();
    if (line.customerId)
        body["customerId"] = *line.customerId;
    body["serviceId"] = line.serviceId;
    body["serviceName"] = line.serviceName.toStdString();
    body["price"] = line.price.dollars();
    if (line.staffId)
        body["staffId"] = *line.staffId;
    if (line.customerPackageId)
        body["customerPackageId"] = *line.customerPackageId;
    if (line.customPrice)
        body["customPrice"] = line.customPrice->dollars();
    if (line.addOnOfLineId)
        body["addOnOfLineId"] = *line.addOnOfLineId;
    if (line.voucherCode)
        body["voucherCode"] = line.voucherCode->toStdString();
    const auto reply = co_await client_()->send(
        withOptions(network::ApiClient::make("POST", ticketPath(ticketId, "/services"), body), options));
    co_return lineIdOf(reply);
}

QCoro::Task<std::int64_t> ApiCartTicketPort::addProduct(std::int64_t ticketId, ProductSelection line,
                                                        Money catalogPrice, WriteOptions options) {
    OJson body = OJson::object();
    body["productId"] = line.productId;
    body["productName"] = line.productName.toStdString();
    body["price"] = catalogPrice.dollars();
    body["quantity"] = line.quantity;
    if (line.staffId)
        body["staffId"] = *line.staffId;
    if (line.customPrice)
        body["customPrice"] = line.customPrice->dollars();
    const auto reply = co_await client_()->send(
        withOptions(network::ApiClient::make("POST", ticketPath(ticketId, "/products"), body), options));
    co_return lineIdOf(reply);
}

// There is no new line and so no id to read: finishing without an exception is the whole answer,
// and the reply body is dropped.
QCoro::Task<> ApiCartTicketPort::relinkCustomer(std::int64_t ticketId, std::int64_t customerId,
                                                WriteOptions options) {
    OJson body = OJson::object();
    body["customerId"] = customerId;
    auto request = withOptions(network::ApiClient::make("PATCH", ticketPath(ticketId, "/customer"), body), options);
    const network::ApiReply reply = co_await client_()->send(std::move(request));
    Q_UNUSED(reply);
}

// The promotion rule and the bonus are independent; either can be sent without the other. The
// bonus is sent under the key bonusAmount.
QCoro::Task<std::int64_t> ApiCartTicketPort::addGiftCardLine(std::int64_t ticketId, QString code, Money amount,
                                                             std::optional<std::int64_t> promoRuleId,
                                                             std::optional<Money> bonus, WriteOptions options) {
    OJson body = OJson::object();
    body["code"] = code.toStdString();
    body["amount"] = amount.dollars();
    if (promoRuleId)
        body["promoRuleId"] = *promoRuleId;
    if (bonus)
        body["bonusAmount"] = bonus->dollars();
    const auto reply = co_await client_()->send(
        withOptions(network::ApiClient::make("POST", ticketPath(ticketId, "/gift-cards"), body), options));
    co_return lineIdOf(reply);
}

// Customer and staff are left out when unset, while the price always comes from the caller.
QCoro::Task<std::int64_t> ApiCartTicketPort::addPackageLine(std::int64_t ticketId,
                                                            std::optional<std::int64_t> customerId,
                                                            std::int64_t packageId,
                                                            std::optional<std::int64_t> staffId, Money price,
                                                            WriteOptions options) {
    OJson body = OJson::object();
    if (customerId)
        body["customerId"] = *customerId;
    body["packageId"] = packageId;
    if (staffId)
        body["staffId"] = *staffId;
    body["price"] = price.dollars();
    const auto reply = co_await client_()->send(
        withOptions(network::ApiClient::make("POST", ticketPath(ticketId, "/packages"), body), options));
    co_return lineIdOf(reply);
}

QCoro::Task<std::int64_t> UnavailableCertificates::addVoucherLine(std::int64_t, CertificateSale, WriteOptions) {
    throw SubsystemUnavailable("gift_certificates");
    // Never reached, but a co_return makes the function a coroutine. The exception is therefore
    // kept in the task and reaches the caller when it awaits the result.
    co_return 0;
}

// Refuses with the same subsystem name as the write above, so both carry the code
// "gift_certificates_unavailable". It throws instead of answering none, which would read as an
// unknown serial.
QCoro::Task<std::optional<CartVoucher>> UnavailableCertificates::lookup(QString) {
    throw SubsystemUnavailable("gift_certificates");
    co_return std::nullopt;
}

} // namespace glimmerpad::checkin

namespace glimmerpad::checkin {

// Carries the code "gift_cards_unavailable", which keeps a refused lookup apart from a number that
// was not found.
QCoro::Task<std::optional<GiftCardInfo>> UnavailableGiftCardLookup::lookup(QString) {
    throw SubsystemUnavailable("gift_cards");
    co_return std::nullopt;
}

// Only the balance and the active mark are passed on. An inactive card comes back with active
// false, so callers must test that mark as well as whether there is a card.
QCoro::Task<std::optional<GiftCardInfo>> PrimaryGiftCardLookup::lookup(QString code) {
    const std::optional<checkout::GiftCardDto> card = co_await cards_->lookup(std::move(code), true);
    if (!card)
        co_return std::nullopt;
    co_return GiftCardInfo{card->balance, card->active};
}

} // namespace glimmerpad::checkin
