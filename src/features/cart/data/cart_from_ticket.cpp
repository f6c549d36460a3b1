/*
 * Turns a ticket read from the server into cart lines and hands the resulting state to the
 * notifier. Loading submits only what the ticket holds, while reloading also carries over lines of
 * the current cart that are not on the ticket yet, plus a tier fetched for the same customer.
 * Rebuilt lines get cart ids of their own, so links between lines are translated through ticket
 * line ids. Dropping and reloading both start from target_ and submit a new state instead of
 * editing the shared one.
 */
#include "features/cart/data/cart_notifier.h"

#include <map>

namespace glimmerpad::checkin {

namespace {

staff::StaffDto minimalStaff(std::int64_t id, QString name) {
    staff::StaffDto s;
    s.id = id;
    s.name = std::move(name);
    return s;
}

// Keeps a missing serial apart from a present one, so two lines without a voucher compare equal
// and a line with one does not match a line without.
std::optional<QString> canonicalOrNone(const std::optional<QString>& serial) {
    return serial ? std::optional(canonicalVoucherSerial(*serial)) : std::nullopt;
}

std::optional<std::int64_t> serviceIdOf(const CartItem& i) {
    return i.service ? std::optional(i.service->id) : std::nullopt;
}

} // namespace

// Sections are appended in a fixed order: services, products, gift cards, packages, certificates.
// The add-on links depend on running between the first two.
CartState CartNotifier::cartFromTicket(const models::TicketWithDetails& ticket) {
    std::set<std::int64_t> guests;
    for (const auto& g : ticket.ticket.partyGuests)
        guests.insert(g.customerId);

    CartState s;
    std::map<std::int64_t, std::int64_t> parentOfLine; // ticket line -> its parent's ticket line
    std::map<std::int64_t, std::int64_t> cartIdOfLine; // ticket line -> cart line
    for (const auto& line : ticket.services) {
        if (line.status == QLatin1String("voided"))
            continue;
        CartItem i = newLine(CartItemKind::service);
        CartService service;
        service.id = line.serviceId;
        service.name = line.serviceName;
        // A redeemed line is priced at nothing; the service keeps what it would have cost.
        service.price = line.preRedeemPrice.value_or(line.price);
        service.priceType = line.priceType.value_or(QStringLiteral("fixed"));
        i.service = std::move(service);
        // The cart line has room for one staff member, so only the first assignment is taken over.
        if (!line.assignments.empty())
            i.assignedStaff = minimalStaff(line.assignments.front().staffId, line.assignments.front().staffName);
        // Either id makes unitPrice() return zero. A line redeemed from 50.00 thus keeps 50.00 as
        // its service price while it adds nothing to the sale.
        i.redeemPackageId = line.customerPackageId;
        i.voucherId = line.voucherId;
        i.voucherSerial = line.voucherCode;
        i.voucherName = line.voucherName;
        i.voucherValue = line.voucherRedemptionValue;
        i.fromTicket = true;
        i.ticketLineId = line.id;
        // Only a customer among the party guests becomes the line's guest; for other customers the
        // field stays empty.
        if (line.customer && guests.count(line.customer->id))
            i.guestCustomerId = line.customer->id;
        // An add-on may be listed before its parent, whose cart id is then not known yet. The link
        // is only noted here and resolved once the service lines all have ids.
        if (line.addOnOfLineId)
            parentOfLine[line.id] = *line.addOnOfLineId;
        cartIdOfLine[line.id] = i.id;
        s.items.push_back(std::move(i));
    }
    // At this point the cart holds service lines only, each with a ticket line id, which the
    // dereference below relies on. Run after the later sections, this loop would also look up
    // their line ids in a map made for service lines.
    for (auto& i : s.items) {
        const auto parent = parentOfLine.find(*i.ticketLineId);
        if (parent == parentOfLine.end())
            continue;
        // A parent that is not in the cart (a voided one) leaves the add-on on its own.
        if (const auto cartParent = cartIdOfLine.find(parent->second); cartParent != cartIdOfLine.end())
            i.addOnOfItemId = cartParent->second;
    }
    for (const auto& line : ticket.products) {
        // A quantity of 3 becomes three cart lines with the same ticket line id, which
        // cartProductGroupKey() later folds into one row. A quantity of zero adds nothing.
        for (std::int64_t unit = 0; unit < line.quantity; ++unit) {
            CartItem i = newLine(CartItemKind::product);
            i.product = CartProduct{line.productId, line.name, line.price, QStringLiteral("fixed")};
            i.fromTicket = true;
            i.ticketLineId = line.id;
            s.items.push_back(std::move(i));
        }
    }
    for (const auto& line : ticket.giftCards) {
        CartItem i = newLine(CartItemKind::giftCard);
        i.giftCardCode = line.code;
        i.giftCardAmount = line.amount;
        i.fromTicket = true;
        i.ticketLineId = line.id;
        s.items.push_back(std::move(i));
    }
    for (const auto& line : ticket.packages) {
        CartItem i = newLine(CartItemKind::package);
        CartPackage p;
        p.id = line.packageId;
        p.name = line.name;
        p.nameAlt = line.nameAlt;
        p.type = line.type;
        p.price = line.price;
        p.totalSessions = line.totalSessions;
        p.faceValue = line.faceValue;
        i.package = std::move(p);
        if (line.sellerStaffId)
            i.assignedStaff = minimalStaff(*line.sellerStaffId, line.sellerName.value_or(QString()));
        i.fromTicket = true;
        i.ticketLineId = line.id;
        s.items.push_back(std::move(i));
    }
    for (const auto& line : ticket.vouchers) {
        CartItem i = newLine(CartItemKind::certificate);
        CartPackage p;
        p.id = line.packageId;
        p.name = line.name;
        p.price = line.price;
        p.type = QStringLiteral("sessions");
        p.totalSessions = 1;
        p.isCertificate = true;
        i.certificateDefinition = std::move(p);
        i.certificateSerial = line.code;
        i.presentedBy = line.presentedBy;
        i.recipientName = line.recipientName;
        i.recipientPhone = line.recipientPhone;
        if (line.sellerStaffId)
            i.assignedStaff = minimalStaff(*line.sellerStaffId, line.sellerName.value_or(QString()));
        i.fromTicket = true;
        i.ticketLineId = line.id;
        s.items.push_back(std::move(i));
    }
    // The tier is left unset, so with a customer selected tierKnown() is false until a tier lookup
    // is recorded for them.
    if (!ticket.customers.empty())
        s.selectedCustomer = ticket.customers.front();
    return s;
}

QCoro::Task<bool> CartNotifier::loadFromTicket(models::TicketWithDetails ticket) {
    co_return co_await submit(cartFromTicket(ticket));
}

QCoro::Task<ServerWrittenCommit> CartNotifier::reloadFromTicket(models::TicketWithDetails ticket) {
    // The lambda refers to the by-value ticket parameter, which lives in this coroutine's frame.
    // It may therefore run only while the commit is being awaited.
    const std::function<void(CartNotifier&)> reload = [&ticket](CartNotifier& cart) { cart.submitReloadedFrom(ticket); };
    co_return co_await commitServerWritten(reload);
}

// Ids that match no line are ignored, and an empty list submits no new state at all.
void CartNotifier::dropLines(const std::vector<std::int64_t>& ids) {
    if (ids.empty())
        return;
    const std::set<std::int64_t> gone(ids.begin(), ids.end());
    CartState next = *target_;
    std::erase_if(next.items, [&](const CartItem& i) { return gone.count(i.id) > 0; });
    // The attempt key stays only while sameSaleAttempt() still matches the cart before and after
    // the removal.
    if (next.saleAttemptKey && !sameSaleAttempt(*target_, next))
        next.saleAttemptKey.reset();
    submitDetailed(std::make_shared<CartState>(std::move(next)));
}

// The reference to the old state points into what target_ holds, so everything needed from it is
// read before the new state is submitted at the end.
void CartNotifier::submitReloadedFrom(const models::TicketWithDetails& ticket) {
    {
        CartNotifier& cart = *this;
        CartState next = cart.cartFromTicket(ticket);
        const CartState& old = *cart.target_;
        // The rebuilt line of each written service line of the old cart, by ticket line.
        std::map<std::int64_t, std::int64_t> rebuiltOfLine;
        // The kind check matters because product, gift card, package and certificate lines carry a
        // ticketLineId too, and must not be taken for the parent of an add-on.
        for (const auto& i : next.items)
            if (i.kind == CartItemKind::service && i.ticketLineId)
                rebuiltOfLine.emplace(*i.ticketLineId, i.id);
        // Applies only to a line whose write got no answer. It is looked for among the rebuilt
        // service lines by service id and canonical serial; a line without such a write is never
        // treated as landed.
        auto landed = [&](const CartItem& local) {
            if (!local.unansweredWrite)
                return false;
            for (const auto& i : next.items)
                if (i.kind == CartItemKind::service && serviceIdOf(i) == serviceIdOf(local) &&
                    canonicalOrNone(i.voucherSerial) == canonicalOrNone(local.voucherSerial))
                    return true;
            return false;
        };
        std::vector<CartItem> kept;
        for (const auto& i : old.items) {
            // Lines from the ticket or already persisted are represented by the rebuilt state, so
            // keeping them would list them twice.
            if (i.fromTicket || i.persistedTicketId || landed(i))
                continue;
            CartItem line = i;
            if (line.addOnOfItemId) {
                const CartItem* parent = old.find(*line.addOnOfItemId);
                if (parent && parent->kind == CartItemKind::service && parent->ticketLineId) {
                    if (const auto it = rebuiltOfLine.find(*parent->ticketLineId); it != rebuiltOfLine.end())
                        line.addOnOfItemId = it->second;
                }
            }
            kept.push_back(std::move(line));
        }
        // Carrying the tier over spares a new lookup for the same customer. For another customer
        // both fields stay empty, so the old discount cannot apply.
        if (next.selectedCustomer && old.tierCustomerId == next.selectedCustomer->id) {
            next.tierCustomerId = old.tierCustomerId;
            next.tier = old.tier;
        }
        next.items.insert(next.items.end(), kept.begin(), kept.end());
        cart.submitDetailed(std::make_shared<CartState>(std::move(next)));
    }
}

} // namespace glimmerpad::checkin
