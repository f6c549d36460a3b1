/*
 * Sends edits of cart rows to the ticket on the primary and then brings the cart in line. The row
 * methods split a group into unwritten and written lines; purely local changes go straight to the
 * cart notifier, the others become a CartLineEdit handed to editLine. That writes each distinct
 * ticket line in turn through the port, then commits either the ticket read back or the caller's
 * callback as a server-written change. When a write fails, the cart is moved to what was already
 * applied before CartEditFailed is thrown.
 */
#include "features/cart/data/cart_row_editor.h"

#include "core/network/client/api_client.h"

#include <QDebug>

namespace glimmerpad::checkin {

namespace {

using OJson = nlohmann::ordered_json;

std::string linePath(std::int64_t ticketId, const char* kind, std::int64_t lineId) {
    return "/api/tickets/" + std::to_string(ticketId) + "/" + kind + "/" + std::to_string(lineId);
}

// The switch has no default, so a compiler that warns about unhandled enum values can point at a
// new kind. The return after it is reached only by a value outside the enum.
const char* lineFolder(CartItemKind kind) {
    switch (kind) {
    case CartItemKind::service: return "services";
    case CartItemKind::product: return "products";
    case CartItemKind::giftCard: return "gift-cards";
    case CartItemKind::package: return "packages";
    case CartItemKind::certificate: return "vouchers";
    }
    return "services";
}

// An approval's token for this one write.
void withLineToken(network::ApiRequest& r, const std::optional<std::string>& token) {
    // An empty token counts as none. The header and the flag are set together or not at all.
    if (token && !token->empty()) {
        r.headers.set("X-Action-Token", *token);
        r.setFlag("explicitActionToken");
    }
}

} // namespace

QCoro::Task<> ApiCartLinePort::setLineRedemption(std::int64_t ticketId, std::int64_t lineId,
                                                 std::optional<std::int64_t> customerPackageId,
                                                 std::optional<QString> voucherCode, bool clearsVoucher,
                                                 std::optional<std::string> actionToken) {
    OJson body = OJson::object();
    // A certificate code wins over a package, whose key is then left out of the body. Without a
    // code the package key is always present, and null is what takes the redemption off.
    if (voucherCode) {
        body["voucherCode"] = voucherCode->toStdString();
        // Makes a code's write never-buffer too, whatever the caller passed.
        clearsVoucher = true;
    } else {
        body["customerPackageId"] = customerPackageId ? OJson(*customerPackageId) : OJson(nullptr);
    }
    auto r = network::ApiClient::make("PATCH", linePath(ticketId, "services", lineId) + "/redemption", std::move(body));
    if (clearsVoucher)
        r.setFlag("neverBuffer");
    withLineToken(r, actionToken);
    co_await client_()->send(std::move(r));
}

QCoro::Task<> ApiCartLinePort::editNotes(std::int64_t ticketId, QString notes, std::optional<std::string> actionToken) {
    auto r = network::ApiClient::make("PATCH", "/api/tickets/" + std::to_string(ticketId) + "/notes",
                                      OJson{{"notes", notes.toStdString()}});
    withLineToken(r, actionToken);
    co_await client_()->send(std::move(r));
}

QCoro::Task<> ApiCartLinePort::overrideServicePrice(std::int64_t ticketId, std::int64_t lineId, Money price,
                                                    std::optional<std::string> actionToken) {
    auto r = network::ApiClient::make("PATCH", linePath(ticketId, "services", lineId) + "/price",
                                      OJson{{"price", price.dollars()}});
    withLineToken(r, actionToken);
    co_await client_()->send(std::move(r));
}

QCoro::Task<> ApiCartLinePort::removeLine(CartItemKind kind, std::int64_t ticketId, std::int64_t lineId,
                                          bool neverBuffer) {
    auto r = network::ApiClient::make("DELETE", linePath(ticketId, lineFolder(kind), lineId), std::nullopt);
    // A certificate line is recognised by its kind. A service line that redeems one looks like any
    // other here, so the caller has to say so.
    if (neverBuffer || kind == CartItemKind::certificate)
        r.setFlag("neverBuffer");
    co_await client_()->send(std::move(r));
}

QCoro::Task<> ApiCartLinePort::reassignStaff(std::int64_t ticketId, std::int64_t lineId, std::int64_t staffId) {
    OJson body = {{"ticketServiceId", lineId}, {"staffId", staffId}};
    co_await client_()->send(
        network::ApiClient::make("PATCH", "/api/tickets/" + std::to_string(ticketId) + "/reassign-staff", body));
}

QCoro::Task<> ApiCartLinePort::setProductQuantity(std::int64_t ticketId, std::int64_t lineId, int quantity) {
    OJson body = {{"quantity", quantity}};
    co_await client_()->send(network::ApiClient::make("PATCH", linePath(ticketId, "products", lineId), body));
}

QCoro::Task<models::TicketWithDetails> ApiCartLinePort::fetchTicket(std::int64_t ticketId) {
    const auto reply = co_await client_()->get("/api/tickets/" + std::to_string(ticketId));
    co_return models::json::decodeObject<models::TicketWithDetails>(reply.body, "ticket");
}

QCoro::Task<> ApiCartLinePort::duplicateService(std::int64_t ticketId, std::int64_t copyOfLineId, CartService service,
                                                std::optional<std::int64_t> staffId,
                                                std::optional<std::int64_t> customerId) {
    OJson body = OJson::object();
    body["serviceId"] = service.id;
    body["serviceName"] = service.name.toStdString();
    body["price"] = service.price.dollars();
    // Absent staff or guest leave their key out of the body instead of sending null.
    if (staffId)
        body["staffId"] = *staffId;
    if (customerId)
        body["customerId"] = *customerId;
    body["copyOfLineId"] = copyOfLineId;
    co_await client_()->send(
        network::ApiClient::make("POST", "/api/tickets/" + std::to_string(ticketId) + "/services", std::move(body)));
}

// Sends at most one request. A combination that does not fit, such as a quantity on a service line
// or staff without an id, sends nothing and ends normally.
QCoro::Task<> CartLineEdit::apply(CartLinePort& port, CartItemKind kind, std::int64_t lineId,
                                  std::int64_t ticketId) const {
    // The parameter hides the member of the same name: this->kind is the sort of edit, plain kind
    // is the sort of cart line.
    switch (this->kind) {
    case Kind::remove:
        co_await port.removeLine(kind, ticketId, lineId, certificateLineIds.count(lineId) > 0);
        break;
    case Kind::setQuantity:
        if (kind != CartItemKind::product)
            break;
        // Zero or less becomes a delete, so taking the last unit off removes the ticket line.
        if (quantity > 0)
            co_await port.setProductQuantity(ticketId, lineId, quantity);
        else
            co_await port.removeLine(kind, ticketId, lineId, false);
        break;
    case Kind::assignStaff:
        if (kind == CartItemKind::service && staffId)
            co_await port.reassignStaff(ticketId, lineId, *staffId);
        break;
    case Kind::duplicate:
        if (kind == CartItemKind::service && service)
            co_await port.duplicateService(ticketId, lineId, *service, staffId, customerId);
        break;
    }
}

std::optional<std::int64_t> CartRowEditor::serverTicketOf(const CartItem& line) const {
    if (line.persistedTicketId)
        return line.persistedTicketId;
    return d_.appendToTicketId ? d_.appendToTicketId() : std::nullopt;
}

// Reads the target, not the shown state, so changes still waiting for their quote are included.
// Ids of the group that have left the target are skipped. A line counts as written by its
// ticketLineId alone.
std::pair<std::vector<CartItem>, std::vector<CartItem>> CartRowEditor::partition(const CartDisplayGroup& group) const {
    const std::set<std::int64_t> ids(group.itemIds.begin(), group.itemIds.end());
    std::pair<std::vector<CartItem>, std::vector<CartItem>> out;
    for (const auto& i : d_.cart->target()->items)
        if (ids.count(i.id))
            (i.ticketLineId ? out.second : out.first).push_back(i);
    return out;
}

std::optional<QString> CartRowEditor::keptSerial(const std::vector<std::int64_t>& ids) const {
    const std::set<std::int64_t> chosen(ids.begin(), ids.end());
    // An unanswered line without a serial gives an empty string, so that none keeps meaning that
    // no such line was found.
    for (const auto& i : d_.cart->target()->items)
        if (chosen.count(i.id) && i.unansweredWrite)
            return i.voucherSerial.value_or(QString());
    return std::nullopt;
}

// The group is held by reference and read again between writes, so the caller must keep it alive
// until the task ends.
QCoro::Task<bool> CartRowEditor::editLine(const CartDisplayGroup& group, CartLineEdit edit, EditOptions options) {
    // The narrowest choice wins: onlyItemId, then itemIds, then the whole row.
    std::vector<std::int64_t> chosenIds = options.onlyItemId ? std::vector<std::int64_t>{*options.onlyItemId}
                                          : !options.itemIds.empty() ? options.itemIds
                                                                     : group.itemIds;
    const std::set<std::int64_t> chosen(chosenIds.begin(), chosenIds.end());
    std::vector<CartItem> targets;
    for (const auto& i : d_.cart->target()->items)
        if (chosen.count(i.id))
            targets.push_back(i);
    std::vector<std::int64_t> lineIds;
    std::optional<std::int64_t> ticket;
    bool anyFromTicket = false;
    for (const auto& t : targets) {
        anyFromTicket = anyFromTicket || t.fromTicket;
        if (!t.ticketLineId)
            continue;
        if (std::find(lineIds.begin(), lineIds.end(), *t.ticketLineId) == lineIds.end())
            lineIds.push_back(*t.ticketLineId);
        // The first written target names the ticket used for all the writes, so the chosen lines
        // must belong to the same ticket.
        if (!ticket)
            ticket = serverTicketOf(t);
    }
    // Without a written line the task ends before anything is sent, and localEdit does not run
    // either.
    if (lineIds.empty() || !ticket)
        co_return false;
    // The edit is this call's own copy, so the certificate lines can be added here. Their deletes
    // then carry the never-buffer flag, which apply works out per line.
    if (edit.kind == CartLineEdit::Kind::remove)
        for (const auto& t : targets)
            if (t.voucherId && t.ticketLineId)
                edit.certificateLineIds.insert(*t.ticketLineId);

    std::set<std::int64_t> applied;
    std::exception_ptr failure;
    try {
        for (const auto lineId : lineIds) {
            co_await edit.apply(*d_.lines, group.kind, lineId, *ticket);
            applied.insert(lineId);
        }
        std::optional<models::TicketWithDetails> fetched;
        // One line loaded from the ticket is enough to read the whole ticket back. This happens
        // before the commit because the callback below is a plain function and cannot await.
        if (anyFromTicket)
            fetched = co_await d_.lines->fetchTicket(*ticket);
        // The local edit goes first, so the rebuild from the ticket starts from a cart that
        // already has it. applyToCart is left out after a read, since the fetched ticket already
        // shows the written change.
        const std::function<void(CartNotifier&)> write = [&](CartNotifier& cart) {
            if (options.localEdit)
                options.localEdit(cart);
            if (fetched)
                cart.submitReloadedFrom(*fetched);
            else if (options.applyToCart)
                options.applyToCart(cart);
        };
        co_await d_.cart->commitServerWritten(write);
    } catch (...) {
        // C++ does not allow co_await inside a handler, so the exception is kept and the resync
        // runs after it.
        failure = std::current_exception();
    }
    if (failure) {
        qWarning() << "[CartRowEditor] a line edit failed";
        // Nothing applied means the cart has nothing to follow. This branch also runs when all
        // writes went through and the read or the commit after them failed.
        if (!applied.empty()) {
            // The cart follows what the primary did apply; a failure here leaves the next read to mend it.
            try {
                if (anyFromTicket) {
                    const auto again = co_await d_.lines->fetchTicket(*ticket);
                    co_await d_.cart->reloadFromTicket(again);
                } else if (options.onPartialFailure) {
                    const std::function<void(CartNotifier&)> mend = [&](CartNotifier& cart) {
                        options.onPartialFailure(cart, applied);
                    };
                    co_await d_.cart->commitServerWritten(mend);
                }
            } catch (...) {
                qWarning() << "[CartRowEditor] the resync after a partial edit failed";
            }
        }
        // The cause is the first failure, even when the resync failed as well.
        throw CartEditFailed(failure, *ticket);
    }
    co_return true;
}

namespace {

std::vector<std::int64_t> idsOf(const std::vector<CartItem>& lines) {
    std::vector<std::int64_t> out;
    for (const auto& l : lines)
        out.push_back(l.id);
    return out;
}

// Ids of the lines whose ticket line is among the applied ones.
std::vector<std::int64_t> appliedIds(const std::vector<CartItem>& lines, const std::set<std::int64_t>& applied) {
    std::vector<std::int64_t> out;
    for (const auto& l : lines)
        if (l.ticketLineId && applied.count(*l.ticketLineId))
            out.push_back(l.id);
    return out;
}

} // namespace

// The group must hold at least one id, since back() on an empty vector is undefined.
QCoro::Task<bool> CartRowEditor::incrementRow(const CartDisplayGroup& group) {
    const CartItem* last = d_.cart->target()->find(group.itemIds.back());
    if (!last)
        co_return false;
    // No applyToCart is given: the line is fromTicket, so editLine reads the ticket back and the
    // copy arrives with it.
    if (last->fromTicket && last->service && last->ticketLineId) {
        EditOptions o;
        o.onlyItemId = last->id;
        co_return co_await editLine(
            group, CartLineEdit::duplicate(*last->service, last->staffId(), last->guestCustomerId), std::move(o));
    }
    co_return co_await d_.cart->incrementQuantity(group);
}

QCoro::Task<bool> CartRowEditor::decrementRow(const CartDisplayGroup& group) {
    const auto parts = partition(group);
    const std::vector<CartItem>& unwritten = parts.first;
    const std::vector<CartItem>& written = parts.second;
    // Unwritten lines go first, so the ticket is not touched while one is left. With two written
    // lines and one unwritten, the first decrement is local and the second reaches the ticket.
    if (!unwritten.empty()) {
        std::vector<std::int64_t> last(1, unwritten.back().id);
        co_return co_await d_.cart->removeItems(std::move(last));
    }
    if (written.empty())
        co_return false;
    const CartItem last = written.back();
    if (group.kind == CartItemKind::product) {
        // One ticket line holds the units: its quantity goes down by one.
        int onLine = 0;
        // Counts the row's items on the same ticket line as the last one. Three items send a
        // quantity of 2; a single item sends 0, which apply turns into a delete.
        for (const auto& w : written)
            onLine += w.ticketLineId == last.ticketLineId ? 1 : 0;
        EditOptions o;
        o.onlyItemId = last.id;
        // Drops one cart item only, as the others still stand for the units left on the ticket
        // line.
        o.applyToCart = [id = last.id](CartNotifier& cart) { cart.dropLines(std::vector<std::int64_t>(1, id)); };
        co_return co_await editLine(group, CartLineEdit::setQuantity(onLine - 1), std::move(o));
    }
    EditOptions o;
    o.onlyItemId = last.id;
    o.applyToCart = [id = last.id](CartNotifier& cart) { cart.dropLines(std::vector<std::int64_t>(1, id)); };
    co_return co_await editLine(group, CartLineEdit::remove(), std::move(o));
}

QCoro::Task<bool> CartRowEditor::removeRow(const CartDisplayGroup& group) {
    const auto parts = partition(group);
    const std::vector<CartItem>& unwritten = parts.first;
    const std::vector<CartItem>& written = parts.second;
    if (written.empty())
        co_return co_await d_.cart->removeItems(group.itemIds);
    EditOptions o;
    // When the ticket is read back applyToCart does not run, so the unwritten lines need this drop
    // of their own.
    o.localEdit = [ids = idsOf(unwritten)](CartNotifier& cart) { cart.dropLines(ids); };
    o.applyToCart = [ids = group.itemIds](CartNotifier& cart) { cart.dropLines(ids); };
    // After a partial failure only the items whose ticket line was deleted leave the cart; the
    // unwritten ones stay, because localEdit belongs to the commit that was not reached.
    o.onPartialFailure = [written](CartNotifier& cart, const std::set<std::int64_t>& applied) {
        cart.dropLines(appliedIds(written, applied));
    };
    co_return co_await editLine(group, CartLineEdit::remove(), std::move(o));
}

QCoro::Task<bool> CartRowEditor::changeServiceRowStaff(const CartDisplayGroup& group,
                                                       std::optional<staff::StaffDto> staff) {
    const auto parts = partition(group);
    const std::vector<CartItem>& unwritten = parts.first;
    const std::vector<CartItem>& written = parts.second;
    std::set<std::int64_t> writtenFollowers;
    // Followers are looked up only when someone is named. They can lie outside the row, so a row
    // with no written line may still need ticket writes.
    if (staff)
        writtenFollowers = d_.cart->staffFollowersOf(group.itemIds, staff, true);
    if (written.empty() && writtenFollowers.empty())
        co_return co_await d_.cart->assignStaffToItems(group.itemIds, staff);
    if (!staff) {
        // The primary keeps a written line's staff until another one is named.
        const CartLineEdit clearStaff = CartLineEdit::assignStaff(std::nullopt);
        const EditOptions noOptions;
        co_return co_await editLine(group, clearStaff, noOptions);
    }
    std::vector<std::int64_t> writtenIds = idsOf(written);
    writtenIds.insert(writtenIds.end(), writtenFollowers.begin(), writtenFollowers.end());
    // These change in the cart alone: the row's unwritten lines, and the followers of its written
    // lines that need no ticket write.
    std::vector<std::int64_t> localIds = idsOf(unwritten);
    for (const auto id : d_.cart->staffFollowersOf(idsOf(written), staff, false))
        localIds.push_back(id);
    // Full items are kept, not just ids, because a partial failure reports ticket line ids and
    // appliedIds has to map them back to cart ids.
    std::vector<CartItem> writtenTargets;
    for (const auto& i : d_.cart->target()->items)
        if (std::find(writtenIds.begin(), writtenIds.end(), i.id) != writtenIds.end())
            writtenTargets.push_back(i);
    EditOptions o;
    // itemIds replaces the group's own list in editLine, so the row's ids must be repeated before
    // the followers are added. Unwritten ids among them do no harm, since editLine sends nothing
    // for a line without a ticketLineId.
    o.itemIds = group.itemIds;
    o.itemIds.insert(o.itemIds.end(), writtenFollowers.begin(), writtenFollowers.end());
    // The returned task is not awaited. A QCoro task starts at once, so the call runs up to its
    // first suspension inside the callback.
    o.localEdit = [localIds, staff](CartNotifier& cart) { cart.assignStaffToItems(localIds, staff); };
    o.applyToCart = [writtenIds, staff](CartNotifier& cart) { cart.assignStaffToItems(writtenIds, staff); };
    o.onPartialFailure = [writtenTargets, staff](CartNotifier& cart, const std::set<std::int64_t>& applied) {
        cart.assignStaffToItems(appliedIds(writtenTargets, applied), staff);
    };
    // editLine passes the group's kind for followers too, so the row must be a service row: for
    // another kind apply sends nothing. The staff is known to be set here, as the case without one
    // returned above.
    co_return co_await editLine(group, CartLineEdit::assignStaff(staff->id), std::move(o));
}

} // namespace glimmerpad::checkin
