/*
 * Decodes the ticket JSON into the read model and answers the questions asked of it afterwards.
 * TicketWithDetails::fromJson is the entry: it reads the header from the same object and hands
 * each nested list to the fromJson of its element type. Members the model does not keep are still
 * checked for their kind. The later methods are const and derive closing, checkout, refund and
 * exchange states from the decoded fields on each call, with nothing cached, so they follow a
 * change to those fields at once.
 */
#include "core/models/ticket_with_details.h"

#include <QHash>
#include <QStringList>

namespace glimmerpad::models {

using namespace json;

namespace {

// Reads an optional text with a default for when it is absent. The fallback is taken as Latin-1,
// so it must stay within that character set.
QString textOr(JsonView object, const char* key, const char* fallback) {
    auto v = optText(object, key);
    return v ? std::move(*v) : QString::fromLatin1(fallback);
}

} // namespace

TicketPartyGuest TicketPartyGuest::fromJson(JsonView o) {
    requireObject(o, "party guest");
    TicketPartyGuest g;
    g.guestIndex = whole(o, "guestIndex");
    g.customerId = whole(o, "customerId");
    g.customerName = optText(o, "customerName");
    g.isGuest = boolean(o, "isGuest");
    // A payload without lineCount reads as a guest with no lines, not as an error.
    g.lineCount = optWhole(o, "lineCount").value_or(0);
    return g;
}

TicketSplitLink TicketSplitLink::fromJson(JsonView o) {
    requireObject(o, "split ticket");
    TicketSplitLink s;
    s.id = whole(o, "id");
    s.orderNumber = optWhole(o, "orderNumber");
    s.sessionNumber = optWhole(o, "sessionNumber");
    s.status = text(o, "status");
    s.guestIndex = optWhole(o, "guestIndex");
    s.customerName = optText(o, "customerName");
    s.isGuest = boolean(o, "isGuest");
    // An absent total becomes zero here, so a reader of the link cannot tell it from a real zero.
    s.total = optMoney(o, "total").value_or(Money::zero());
    return s;
}

// Reads only the header members, although the object also holds the line lists that
// TicketWithDetails::fromJson takes from it. Figures that a reader must be able to tell from zero
// stay optional; tip and total fall back to zero.
TicketDto TicketDto::fromJson(JsonView o) {
    requireObject(o, "ticket");
    TicketDto t;
    t.id = integer(o, "id");
    t.orderNumber = optInteger(o, "orderNumber");
    t.sessionNumber = optWhole(o, "sessionNumber");
    t.sessionId = optInteger(o, "sessionId");
    t.status = text(o, "status");
    t.version = integer(o, "version");
    t.createdAt = dateTime(o, "createdAt");
    t.updatedAt = dateTime(o, "updatedAt");
    t.voidReason = optText(o, "voidReason");
    t.mergedIntoTicketId = optInteger(o, "mergedIntoTicketId");
    t.mergedIntoOrderNumber = optInteger(o, "mergedIntoOrderNumber");
    t.mergedIntoSessionNumber = optWhole(o, "mergedIntoSessionNumber");
    t.taxExempt = flag(o, "taxExempt");
    t.tip = optMoney(o, "tip").value_or(Money::zero());
    t.total = optMoney(o, "total").value_or(Money::zero());
    t.pointsEarned = optWhole(o, "pointsEarned");
    t.pointsRedeemed = optWhole(o, "pointsRedeemed");
    t.pointsValue = optMoney(o, "pointsValue");
    t.giftCardSubtotal = optMoney(o, "giftCardSubtotal");
    t.packageSubtotal = optMoney(o, "packageSubtotal");
    t.notes = optText(o, "notes");
    t.appointmentId = optWhole(o, "appointmentId");
    // These guests leave out the main customer, which is why partySize adds one to their count.
    t.partyGuests = list<TicketPartyGuest>(o, "partyGuests");
    t.storedPartySize = optWhole(o, "partySize");
    t.guestIndex = optWhole(o, "guestIndex");
    t.splitFromTicketId = optWhole(o, "splitFromTicketId");
    t.splitFromOrderNumber = optWhole(o, "splitFromOrderNumber");
    t.splitFromSessionNumber = optWhole(o, "splitFromSessionNumber");
    t.splitTickets = list<TicketSplitLink>(o, "splitTickets");
    t.depositKeptCents = optWhole(o, "depositKeptCents");
    t.refundableRemaining = optMoney(o, "refundableRemaining");
    t.displayAmount = optMoney(o, "displayAmount");
    t.displaySubtotal = optMoney(o, "displaySubtotal");
    t.packageCredit = optMoney(o, "packageCredit");
    t.summaryTax = optMoney(o, "summaryTax");
    t.summaryDiscount = optMoney(o, "summaryDiscount");
    t.summarySurcharge = optMoney(o, "summarySurcharge");
    t.summaryCashDiscount = optMoney(o, "summaryCashDiscount");
    t.summaryTip = optMoney(o, "summaryTip");

    checkText(o, "deviceId");
    checkOptText(o, "voidReason");
    checkOptText(o, "discountSource");
    // None of these figures is stored. They are looked at only so that a member of the wrong kind
    // refuses the ticket. A figure that becomes a field should move from this list to a read
    // above.
    for (const char* key : {"subtotal", "tax", "surcharge", "cashDiscount", "discountAmount", "productsSubtotal",
                            "packageTax", "packageAdjustment", "currentTax", "currentSurcharge",
                            "currentCashDiscount", "currentTotal", "currentAdjustableBase", "refundableCap"}) {
        checkOptNumber(o, key);
    }
    return t;
}

// A stored size wins whatever it is, zero included. Without one, three party guests give 3 + 1 =
// 4.
std::int64_t TicketDto::partySize() const {
    return storedPartySize ? *storedPartySize : static_cast<std::int64_t>(partyGuests.size()) + 1;
}

// With id 340 and order number 12 this gives "#12"; without an order number it gives "#340".
QString TicketDto::displayNumber() const { return QLatin1Char('#') + QString::number(orderNumber.value_or(id)); }

StaffAssignmentDto StaffAssignmentDto::fromJson(JsonView o) {
    requireObject(o, "assignment");
    StaffAssignmentDto a;
    a.staffId = integer(o, "staffId");
    a.staffName = text(o, "staffName");
    a.ratio = decimal(o, "ratio");
    // An assignment without commission members reads as "percent" at a rate of 0.0 with a zero
    // flat amount, so all three fields have a value.
    a.commissionType = textOr(o, "commissionType", "percent");
    a.commissionRate = optDecimal(o, "commissionRate").value_or(0.0);
    a.commissionFlat = optMoney(o, "commissionFlat").value_or(Money::zero());
    return a;
}

TicketServiceDto TicketServiceDto::fromJson(JsonView o) {
    requireObject(o, "service line");
    TicketServiceDto s;
    s.id = integer(o, "id");
    s.serviceId = integer(o, "serviceId");
    s.serviceName = text(o, "serviceName");
    s.price = money(o, "price");
    s.status = text(o, "status");
    s.startedAt = optDateTime(o, "startedAt");
    s.completedAt = optDateTime(o, "completedAt");
    // The customer stays empty when absent, and the owner functions in ticket_queries.cpp then
    // return nothing for the line.
    s.customer = optObject<CustomerDto>(o, "customer");
    s.assignments = list<StaffAssignmentDto>(o, "assignments");
    // Kept as raw text; its content is not parsed here, so malformed text inside it does not
    // refuse the ticket.
    s.extraTimesJson = optText(o, "extraTimesJson");
    s.extrasStartAt = optDateTime(o, "extrasStartAt");
    s.resourceId = optInteger(o, "resourceId");
    s.resourceName = optText(o, "resourceName");
    // customerPackageId and voucherId must stay empty when absent: isRedeemed tests only whether
    // they are present, so a default of 0 would mark the line as redeemed.
    s.customerPackageId = optInteger(o, "customerPackageId");
    s.preRedeemPrice = optMoney(o, "preRedeemPrice");
    s.packageName = optText(o, "packageName");
    s.voucherId = optWhole(o, "voucherId");
    s.voucherCode = optText(o, "voucherCode");
    s.voucherName = optText(o, "voucherName");
    s.voucherRedemptionValue = optMoney(o, "voucherRedemptionValue");
    s.startOffsetMin = optWhole(o, "startOffsetMin");
    s.durationOverrideMin = optWhole(o, "durationOverrideMin");
    s.priceType = optText(o, "priceType");
    s.addOnOfLineId = optWhole(o, "addOnOfLineId");
    checkOptNumber(o, "tax");
    return s;
}

PaymentDto PaymentDto::fromJson(JsonView o) {
    requireObject(o, "payment");
    PaymentDto p;
    p.id = integer(o, "id");
    p.method = text(o, "method");
    p.amount = money(o, "amount");
    p.tenderedAmount = optMoney(o, "tenderedAmount");
    p.adjustment = optMoney(o, "adjustment").value_or(Money::zero());
    p.egiftDeductionId = optWhole(o, "egiftDeductionId");
    // The payment time is checked but not kept; a reader that needs it must first add a field.
    checkDateTime(o, "paidAt");
    return p;
}

TicketProductLine TicketProductLine::fromJson(JsonView o) {
    requireObject(o, "product line");
    TicketProductLine p;
    p.id = integer(o, "id");
    p.productId = integer(o, "productId");
    p.name = text(o, "name");
    p.price = money(o, "price");
    // This is the quantity sold. Exchanges do not change it here; activeProducts subtracts them
    // later.
    p.quantity = whole(o, "quantity");
    p.sellerStaffId = optInteger(o, "sellerStaffId");
    p.sellerName = optText(o, "sellerName");
    p.commissionType = textOr(o, "commissionType", "percent");
    p.commissionRate = optDecimal(o, "commissionRate").value_or(0.0);
    p.commissionFlat = optMoney(o, "commissionFlat").value_or(Money::zero());
    p.tax = optMoney(o, "tax");
    return p;
}

TicketGiftCardDto TicketGiftCardDto::fromJson(JsonView o) {
    requireObject(o, "gift card line");
    TicketGiftCardDto g;
    g.id = integer(o, "id");
    g.code = text(o, "code");
    g.amount = money(o, "amount");
    // A gift card line without a type counts as "issue".
    g.type = textOr(o, "type", "issue");
    g.promoBonus = optMoney(o, "promoBonus").value_or(Money::zero());
    return g;
}

TicketPackageDto TicketPackageDto::fromJson(JsonView o) {
    requireObject(o, "package line");
    TicketPackageDto p;
    p.id = integer(o, "id");
    p.packageId = integer(o, "packageId");
    p.name = textOr(o, "name", "");
    // A package without a type reads as "sessions", so neither isPeriodPass nor isValueCard holds
    // for it.
    p.type = textOr(o, "type", "sessions");
    p.price = optMoney(o, "price").value_or(Money::zero());
    p.nameAlt = optText(o, "nameAlt");
    p.totalSessions = optWhole(o, "totalSessions");
    p.faceValue = optMoney(o, "faceValue");
    p.sellerStaffId = optInteger(o, "sellerStaffId");
    p.sellerName = optText(o, "sellerName");
    checkOptNumber(o, "tax");
    return p;
}

// Code and packageId are read as required members, while a missing name gives "" and a missing
// price gives zero.
TicketVoucherDto TicketVoucherDto::fromJson(JsonView o) {
    requireObject(o, "voucher line");
    TicketVoucherDto v;
    v.id = integer(o, "id");
    v.code = text(o, "code");
    v.packageId = integer(o, "packageId");
    v.name = textOr(o, "name", "");
    v.price = optMoney(o, "price").value_or(Money::zero());
    v.sellerStaffId = optInteger(o, "sellerStaffId");
    v.sellerName = optText(o, "sellerName");
    v.presentedBy = optText(o, "presentedBy");
    v.recipientName = optText(o, "recipientName");
    v.recipientPhone = optText(o, "recipientPhone");
    v.status = optText(o, "status");
    v.refunded = flag(o, "refunded");
    checkOptNumber(o, "tax");
    // The voucher id is checked but dropped; the id kept above is the line's own.
    checkOptInteger(o, "voucherId");
    return v;
}

RefundLineDto RefundLineDto::fromJson(JsonView o) {
    requireObject(o, "refund line");
    RefundLineDto l;
    l.sourceType = text(o, "sourceType");
    // For a "service" line this is matched against TicketServiceDto::id in hasRedemptionToReturn,
    // so it names the ticket line and not the serviceId.
    l.sourceId = integer(o, "sourceId");
    l.name = text(o, "name");
    l.quantity = whole(o, "quantity");
    // The amount per line is not kept; the refunded money of the ticket comes from refundedTotal.
    checkNumber(o, "amount");
    return l;
}

RefundDto RefundDto::fromJson(JsonView o) {
    requireObject(o, "refund");
    RefundDto r;
    r.id = integer(o, "id");
    r.kind = text(o, "kind");
    r.reason = optText(o, "reason");
    r.lines = list<RefundLineDto>(o, "lines");
    // From here on the members are only checked. The refund keeps its id, kind, reason and lines,
    // which is what the refund queries below work from.
    checkText(o, "target");
    checkText(o, "method");
    checkNumber(o, "amount");
    checkDateTime(o, "createdAt");
    return r;
}

// direction and sourceType together decide whether a line counts as a product taken back, and
// sourceId tells activeProducts which product line it lowers.
ExchangeLineDto ExchangeLineDto::fromJson(JsonView o) {
    requireObject(o, "exchange line");
    ExchangeLineDto l;
    l.direction = text(o, "direction");
    l.sourceType = text(o, "sourceType");
    l.sourceId = integer(o, "sourceId");
    l.name = text(o, "name");
    l.quantity = whole(o, "quantity");
    l.productId = integer(o, "productId");
    checkNumber(o, "price");
    checkNumber(o, "amount");
    return l;
}

ExchangeDto ExchangeDto::fromJson(JsonView o) {
    requireObject(o, "exchange");
    ExchangeDto e;
    e.id = integer(o, "id");
    e.reason = optText(o, "reason");
    e.lines = list<ExchangeLineDto>(o, "lines");
    // The values of a single exchange are checked and dropped; the model keeps money only for all
    // exchanges together, in exchangedNet.
    checkNumber(o, "returnedValue");
    checkNumber(o, "addedValue");
    checkNumber(o, "netAmount");
    checkText(o, "netMethod");
    checkOptText(o, "netTarget");
    checkDateTime(o, "createdAt");
    return e;
}

// Amounts here are whole cents in an integer and not Money, so they must be converted before they
// are added to the ticket's other figures.
TicketEgiftReturnDto TicketEgiftReturnDto::fromJson(JsonView o) {
    requireObject(o, "e-gift return");
    TicketEgiftReturnDto r;
    r.id = whole(o, "id");
    r.source = text(o, "source");
    r.amountCents = whole(o, "amountCents");
    r.status = text(o, "status");
    r.errorCode = optText(o, "errorCode");
    r.cashPayable = flag(o, "cashPayable");
    return r;
}

TicketEgiftDto TicketEgiftDto::fromJson(JsonView o) {
    requireObject(o, "e-gift deduction");
    TicketEgiftDto e;
    e.deductionId = whole(o, "deductionId");
    // A missing reference reads as "", so the deduction stays in the list without one.
    e.maskedRef = textOr(o, "maskedRef", "");
    e.amountCents = whole(o, "amountCents");
    e.balanceAfterCents = optWhole(o, "balanceAfterCents");
    e.status = text(o, "status");
    e.cardStarted = flag(o, "cardStarted");
    e.errorCode = optText(o, "errorCode");
    e.retryable = flag(o, "retryable");
    e.returns = list<TicketEgiftReturnDto>(o, "returns");
    return e;
}

// Returns the first match, or null when there is none. The pointer leads into this object's own
// returns, so it must not outlive the object or a change to that vector.
const TicketEgiftReturnDto* TicketEgiftDto::releaseReturn() const {
    for (const auto& r : returns) {
        if (r.source == QLatin1String("release")) {
            return &r;
        }
    }
    return nullptr;
}

// The same object is read several times, once for the header and then for each list. An exception
// from a nested fromJson leaves before the return, so a caller never gets a half-filled ticket.
TicketWithDetails TicketWithDetails::fromJson(JsonView o) {
    requireObject(o, "ticket");
    TicketWithDetails t;
    t.ticket = TicketDto::fromJson(o);
    t.customers = list<CustomerDto>(o, "customers", true);
    t.services = list<TicketServiceDto>(o, "services", true);
    t.payments = list<PaymentDto>(o, "payments", true);
    t.products = list<TicketProductLine>(o, "products");
    t.giftCards = list<TicketGiftCardDto>(o, "giftCards");
    t.packages = list<TicketPackageDto>(o, "packages");
    t.vouchers = list<TicketVoucherDto>(o, "vouchers");
    t.refunds = list<RefundDto>(o, "refunds");
    // Zero stands for both no refund and no figure; isFullyRefunded and isPartiallyRefunded need
    // it above zero before they look at what remains.
    t.refundedTotal = optMoney(o, "refundedTotal").value_or(Money::zero());
    t.exchanges = list<ExchangeDto>(o, "exchanges");
    t.exchangedNet = optMoney(o, "exchangedNet").value_or(Money::zero());
    t.showLineOwners = flag(o, "showLineOwners");
    t.packageSaleVoid = optText(o, "packageSaleVoid");
    t.egift = list<TicketEgiftDto>(o, "egift");
    return t;
}

// The three statuses after which the ticket is no longer open; a status text unknown to this code
// counts as not closed.
bool TicketWithDetails::isClosed() const {
    return isPaid() || isVoided() || isMerged();
}

bool TicketWithDetails::hasPackageRefund() const {
    for (const auto& r : refunds) {
        if (r.kind == QLatin1String("package")) {
            return true;
        }
    }
    return false;
}

// Joins the names in stored order: Ann and Bo give "Ann, Bo". Without customers the result is the
// fixed English word, not a translated label.
QString TicketWithDetails::displayName() const {
    if (customers.empty()) {
        return QStringLiteral("Guest");
    }
    QString out;
    for (std::size_t i = 0; i < customers.size(); ++i) {
        if (i > 0) {
            out.append(QStringLiteral(", "));
        }
        out.append(customers[i].name);
    }
    return out;
}

// Counts lines whatever their status, so a voided service line is enough.
bool TicketWithDetails::hasBillableLine() const {
    return !services.empty() || !products.empty() || !giftCards.empty() || !packages.empty() || !vouchers.empty();
}

// True when no service line is left unvoided and the ticket has at least one line. A ticket with
// one product passes; an empty ticket passes the loop as well, and the final test turns it down.
bool TicketWithDetails::hasNoServiceWork() const {
    for (const auto& s : services) {
        if (s.status != QLatin1String("voided")) {
            return false;
        }
    }
    return hasBillableLine();
}

// A waiting ticket normally still has service work ahead. One that only sells products, cards,
// packages or certificates has none, so it may go straight to checkout.
bool TicketWithDetails::canCheckout() const {
    const QString& s = ticket.status;
    if (s == QLatin1String("in_service") || s == QLatin1String("ready")) {
        return true;
    }
    return s == QLatin1String("waiting") && hasNoServiceWork();
}

// With 40.00 refunded and 0.00 remaining this is true; with 0.01 remaining it is false. Without a
// refundableRemaining figure both this and isPartiallyRefunded are false, since nothing can be
// concluded.
bool TicketWithDetails::isFullyRefunded() const {
    // The remaining figure is whole cents: a paid ticket with nothing left to refund is refunded.
    return isPaid() && refundedTotal.isPositive() && ticket.refundableRemaining &&
           !ticket.refundableRemaining->isPositive();
}

// Unlike isFullyRefunded this does not ask for the paid status. The two never hold together,
// because one needs a positive remainder and the other excludes it.
bool TicketWithDetails::isPartiallyRefunded() const {
    // A cent left to refund is enough.
    return refundedTotal.isPositive() && ticket.refundableRemaining && ticket.refundableRemaining->isPositive();
}

// Collects service line ids from all refunds; the set absorbs a line that is refunded more than
// once. Ids of other source types are left out, since they could equal a service line's id.
QSet<Id> TicketWithDetails::refundedServiceIds() const {
    QSet<Id> ids;
    for (const auto& r : refunds) {
        for (const auto& line : r.lines) {
            if (line.sourceType == QLatin1String("service")) {
                ids.insert(line.sourceId);
            }
        }
    }
    return ids;
}

// One redeemed line without a refund is enough. The set is built once before the loop, so the
// refunds are not walked again for each line.
bool TicketWithDetails::hasRedemptionToReturn() const {
    const QSet<Id> refunded = refundedServiceIds();
    for (const auto& s : services) {
        if (s.isRedeemed() && !refunded.contains(s.id)) {
            return true;
        }
    }
    return false;
}

// Sums what was taken back per product line over all exchanges, then lowers copies of the lines.
// With 3 sold and returns of 2 and 1, away is 3 and the line is left out; with only the 2
// returned, it stays with quantity 1.
std::vector<TicketProductLine> TicketWithDetails::activeProducts() const {
    QHash<Id, std::int64_t> away;
    for (const auto& e : exchanges) {
        for (const auto& line : e.lines) {
            if (line.direction == QLatin1String("return") && line.sourceType == QLatin1String("product")) {
                // The operator inserts 0 for an id met for the first time, so returns of one line
                // add up across exchanges.
                away[line.sourceId] += line.quantity;
            }
        }
    }
    std::vector<TicketProductLine> out;
    out.reserve(products.size());
    for (const auto& p : products) {
        const std::int64_t left = p.quantity - away.value(p.id, 0);
        if (left <= 0) {
            continue;
        }
        // Only the quantity of the copy changes; price, tax and commission stay as they were sold,
        // and the stored products are untouched.
        TicketProductLine copy = p;
        copy.quantity = left;
        out.push_back(std::move(copy));
    }
    return out;
}

// Returns copies, so a pointer from releaseReturn on one of them lasts only as long as this
// result.
std::vector<TicketEgiftDto> TicketWithDetails::shownEgift() const {
    std::vector<TicketEgiftDto> out;
    for (const auto& e : egift) {
        if (e.status != QLatin1String("failed")) {
            out.push_back(e);
        }
    }
    return out;
}

} // namespace glimmerpad::models
