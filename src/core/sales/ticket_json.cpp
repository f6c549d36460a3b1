#include "core/sales/ticket_json.h"

#include "core/database/ops/row_operations.h"
#include "core/sales/package_sale_void.h"
#include "core/sales/reversal_figures.h"
#include "core/staff/staff_records.h"
#include "core/pricing/money_rounding.h"
#include "core/pricing/refund_cap.h"
#include "core/utils/commission_resolve.h"
#include "core/utils/json_members.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace glimmerpad::network {

using TJson = nlohmann::ordered_json;

namespace {

// The writers below append members whose names they know to be new (core/utils/json_members.h):
// neither a growing object's copies nor a name search per member is paid for every ticket.
TJson tjObject(std::size_t members) { return utils::orderedObject(members); }
TJson tjArray() { return utils::orderedArray(); }

template <class V> void tjPut(TJson& o, const char* key, V&& value) { utils::appendMember(o, key, std::forward<V>(value)); }

template <class T> TJson ticketJsonOpt(const std::optional<T>& v) {
    return v ? TJson(*v) : TJson(nullptr);
}

TJson ticketJsonTime(const std::optional<db::DateTime>& t) {
    return t ? TJson(isoLocalText(*t)) : TJson(nullptr);
}

TJson tjCustomerEntryJson(const db::Customer& c, const std::map<std::int64_t, CustomerAlerts>& alerts,
                          const std::vector<pricing::MembershipTierRow>* tiers) {
    TJson o = tjObject(12);
    tjPut(o, "id", c.id);
    tjPut(o, "name", c.name);
    tjPut(o, "phone", ticketJsonOpt(c.phone));
    tjPut(o, "email", ticketJsonOpt(c.email));
    tjPut(o, "tags", decodeTags(c.tags));
    std::optional<pricing::MembershipTierRow> tier;
    if (tiers)
        tier = pricing::resolveMembershipTier(*tiers, c.totalSpend);
    tjPut(o, "tier", tier ? tier->toJson() : TJson(nullptr));
    tjPut(o, "storeCredit", c.storeCredit);
    if (c.isGuest)
        tjPut(o, "isGuest", true);
    auto it = alerts.find(c.id);
    utils::appendMembers(o, it == alerts.end() ? CustomerAlerts{}.toJson() : it->second.toJson());
    return o;
}

TJson tjAssignmentJson(const AssignedStaff& a, std::int64_t serviceId, const TicketCommissionContext& ctx) {
    const auto* svc = [&]() -> const TicketCommissionContext::ServiceCommission* {
        auto it = ctx.services.find(serviceId);
        return it == ctx.services.end() ? nullptr : &it->second;
    }();
    std::optional<std::string_view> serviceType = "percent";
    if (svc && !svc->type.empty())
        serviceType = svc->type;
    const utils::StoredCommission c = utils::resolveStoredLineCommission(
        ctx.mode, svc ? std::optional<double>(svc->flat) : std::nullopt, serviceType, a.staff.commissionFlat,
        std::string_view(a.staff.commissionType), svc ? svc->rate : 0.0, a.staff.defaultCommissionRate);
    TJson o = tjObject(6);
    tjPut(o, "staffId", a.staff.id);
    tjPut(o, "staffName", a.staff.name);
    tjPut(o, "ratio", a.assignment.ratio);
    tjPut(o, "commissionType", c.type);
    tjPut(o, "commissionRate", c.rate);
    tjPut(o, "commissionFlat", c.flat);
    return o;
}

TJson tjServiceLineJson(const HydratedServiceLine& s, const TicketCommissionContext& ctx) {
    const db::TicketService& l = s.ticketService;
    TJson o = tjObject(26);
    tjPut(o, "id", l.id);
    tjPut(o, "serviceId", l.serviceId);
    tjPut(o, "serviceName", l.serviceName);
    tjPut(o, "price", l.price);
    tjPut(o, "preRedeemPrice", ticketJsonOpt(l.preRedeemPrice));
    tjPut(o, "packageName", ticketJsonOpt(s.packageName));
    tjPut(o, "priceType", ticketJsonOpt(s.priceType));
    tjPut(o, "customerPackageId", ticketJsonOpt(l.customerPackageId));
    tjPut(o, "voucherId", ticketJsonOpt(l.voucherId));
    tjPut(o, "voucherCode", ticketJsonOpt(s.voucherCode));
    tjPut(o, "voucherName", ticketJsonOpt(s.voucherName));
    tjPut(o, "voucherRedemptionValue", ticketJsonOpt(s.voucherRedemptionValue));
    tjPut(o, "status", l.status);
    tjPut(o, "startedAt", ticketJsonTime(l.startedAt));
    tjPut(o, "completedAt", ticketJsonTime(l.completedAt));
    tjPut(o, "extraTimesJson", ticketJsonOpt(s.extraTimesJson));
    tjPut(o, "extrasStartAt", ticketJsonTime(s.extrasStartAt));
    tjPut(o, "resourceId", ticketJsonOpt(l.resourceId));
    tjPut(o, "resourceName", ticketJsonOpt(l.resourceName));
    tjPut(o, "tax", ticketJsonOpt(l.tax));
    tjPut(o, "startOffsetMin", ticketJsonOpt(l.startOffsetMin));
    tjPut(o, "durationOverrideMin", ticketJsonOpt(l.durationOverrideMin));
    tjPut(o, "addOnOfLineId", ticketJsonOpt(l.addOnOfLineId));
    if (s.customer) {
        TJson customer = tjObject(2);
        tjPut(customer, "id", s.customer->id);
        tjPut(customer, "name", s.customer->name);
        tjPut(o, "customer", std::move(customer));
    } else {
        tjPut(o, "customer", nullptr);
    }
    TJson assignments = tjArray();
    for (const auto& a : s.assignments)
        assignments.push_back(tjAssignmentJson(a, l.serviceId, ctx));
    tjPut(o, "assignments", std::move(assignments));
    return o;
}

TJson tjEgiftLegJson(const TicketEgiftLeg& leg) {
    TJson o = tjObject(9);
    tjPut(o, "deductionId", leg.deductionId);
    tjPut(o, "maskedRef", leg.maskedRef);
    tjPut(o, "amountCents", leg.amountCents);
    tjPut(o, "balanceAfterCents", ticketJsonOpt(leg.balanceAfterCents));
    tjPut(o, "status", leg.status);
    tjPut(o, "cardStarted", leg.cardStarted);
    tjPut(o, "errorCode", ticketJsonOpt(leg.errorCode));
    tjPut(o, "retryable", leg.retryable);
    TJson returns = tjArray();
    for (const auto& r : leg.returns)
        returns.push_back(TJson{{"id", r.id},
                                {"source", r.source},
                                {"amountCents", r.amountCents},
                                {"status", r.status},
                                {"errorCode", ticketJsonOpt(r.errorCode)},
                                {"cashPayable", r.cashPayable}});
    tjPut(o, "returns", std::move(returns));
    return o;
}

TJson tjRefundJson(const RefundWithLines& r) {
    TJson o = tjObject(8);
    tjPut(o, "id", r.refund.id);
    tjPut(o, "kind", r.refund.kind);
    tjPut(o, "target", r.refund.target);
    tjPut(o, "method", r.refund.method);
    tjPut(o, "amount", r.refund.amount);
    tjPut(o, "reason", ticketJsonOpt(r.refund.reason));
    tjPut(o, "createdAt", isoLocalText(r.refund.createdAt));
    TJson lines = tjArray();
    for (const auto& l : r.lines)
        lines.push_back(TJson{{"id", l.id},
                              {"sourceType", l.sourceType},
                              {"sourceId", l.sourceId},
                              {"name", l.name},
                              {"quantity", l.quantity},
                              {"amount", l.amount}});
    tjPut(o, "lines", std::move(lines));
    return o;
}

TJson tjExchangeJson(const ExchangeWithLines& e) {
    TJson o = tjObject(9);
    tjPut(o, "id", e.exchange.id);
    tjPut(o, "returnedValue", e.exchange.returnedValue);
    tjPut(o, "addedValue", e.exchange.addedValue);
    tjPut(o, "netAmount", e.exchange.netAmount);
    tjPut(o, "netMethod", e.exchange.netMethod);
    tjPut(o, "netTarget", ticketJsonOpt(e.exchange.netTarget));
    tjPut(o, "reason", ticketJsonOpt(e.exchange.reason));
    tjPut(o, "createdAt", isoLocalText(e.exchange.createdAt));
    TJson lines = tjArray();
    for (const auto& l : e.lines)
        lines.push_back(TJson{{"id", l.id},
                              {"direction", l.direction},
                              {"sourceType", l.sourceType},
                              {"sourceId", l.sourceId},
                              {"productId", l.productId},
                              {"name", l.name},
                              {"quantity", l.quantity},
                              {"price", l.price},
                              {"amount", l.amount}});
    tjPut(o, "lines", std::move(lines));
    return o;
}

} // namespace

TJson CustomerAlerts::toJson() const {
    TJson o = tjObject(4);
    tjPut(o, "allergyNotes", allergyNotes);
    tjPut(o, "isBlacklisted", blacklistCount > 0);
    if (alertNotes.empty()) {
        tjPut(o, "alertNotes", nullptr);
    } else {
        std::string joined;
        for (std::size_t i = 0; i < alertNotes.size(); ++i)
            joined += (i ? "\n" : "") + alertNotes[i];
        tjPut(o, "alertNotes", joined);
    }
    tjPut(o, "alertCount", count());
    return o;
}

std::map<std::int64_t, CustomerAlerts> loadCustomerAlerts(db::AppDatabase& db,
                                                          const std::vector<std::int64_t>& customerIds) {
    std::map<std::int64_t, CustomerAlerts> out;
    if (customerIds.empty())
        return out;
    const auto notes = db.customerNotes().select(
        inIds("customer_id", customerIds) &&
            db::Where("deleted_at IS NULL AND (note_type IN ('allergy', 'blacklist') OR is_pinned = 1)"),
        "ORDER BY is_pinned DESC, created_at DESC, id DESC");
    for (const auto& n : notes) {
        CustomerAlerts& a = out[n.customerId];
        a.allAlertNotes.push_back(n.content);
        if (n.noteType == "allergy")
            a.allergyNotes.push_back(n.content);
        else if (n.noteType == "blacklist")
            ++a.blacklistCount;
        else
            a.alertNotes.push_back(n.content);
    }
    return out;
}

TicketCommissionContext buildCommissionContext(db::AppDatabase& db, const std::vector<const HydratedTicket*>& tickets) {
    TicketCommissionContext ctx;
    const db::StoreSetting settings = db::readStoreSettings(db);
    ctx.mode = settings.commissionMode;
    ctx.productType = settings.productCommissionType;
    ctx.productRate = settings.productCommissionRate;
    ctx.productFlat = settings.productCommissionFlat;
    std::vector<std::int64_t> serviceIds, sellerIds;
    std::unordered_set<std::int64_t> seenServices, seenSellers;
    for (const HydratedTicket* h : tickets) {
        for (const auto& s : h->services)
            if (seenServices.insert(s.ticketService.serviceId).second)
                serviceIds.push_back(s.ticketService.serviceId);
        for (const auto& p : h->products)
            if (p.sellerStaffId && seenSellers.insert(*p.sellerStaffId).second)
                sellerIds.push_back(*p.sellerStaffId);
    }
    if (!serviceIds.empty())
        for (const auto& s : db.services().select(inIds("id", serviceIds)))
            ctx.services[s.id] = {s.commissionFlat.value_or(0), s.defaultCommissionRate, s.commissionType};
    if (!sellerIds.empty())
        for (const auto& s : db.staff().select(inIds("id", sellerIds)))
            ctx.sellerNames[s.id] = s.name;
    return ctx;
}

std::vector<std::string> decodeTags(const std::optional<std::string>& text) {
    std::vector<std::string> out;
    if (!text || text->empty())
        return out;
    const auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (!parsed.is_array())
        return out;
    for (const auto& v : parsed)
        if (v.is_string())
            out.push_back(v.get<std::string>());
    return out;
}

namespace {

std::vector<pricing::RefundAmount> ledgerRefundAmounts(const HydratedTicket& h) {
    std::vector<pricing::RefundAmount> refunds;
    refunds.reserve(h.ledgerRefunds.size());
    for (const auto& r : h.ledgerRefunds)
        refunds.push_back({r.amount, r.kind});
    return refunds;
}

Money ledgerRefundCap(const HydratedTicket& h) {
    return pricing::ticketRefundCap(h.ledgerExchangeNets, ticketMoneyOf(h.ticket),
                                    taxablePrepaidSubtotal(h));
}

} // namespace

double refundRemainderOf(const HydratedTicket& h) {
    return pricing::ticketRefundRemainder(ledgerRefundCap(h),
                                          pricing::ticketRefundedTotal(h.ledgerExchangeNets, ledgerRefundAmounts(h)))
        .dollars();
}

std::pair<double, double> refundPosition(const HydratedTicket& h) {
    const Money cap = ledgerRefundCap(h);
    const Money refunded = pricing::ticketRefundedTotal(h.ledgerExchangeNets, ledgerRefundAmounts(h));
    const Money remaining = h.ticket.status == "completed" ? pricing::ticketRefundRemainder(cap, refunded) : Money();
    return {cap.dollars(), remaining.dollars()};
}

std::map<std::int64_t, std::set<std::int64_t>> splitGuestIndexes(db::AppDatabase& db,
                                                                 const std::vector<std::int64_t>& appointmentIds) {
    std::map<std::int64_t, std::set<std::int64_t>> out;
    if (appointmentIds.empty())
        return out;
    for (const auto& t :
         db.tickets().select(inIds("appointment_id", appointmentIds) &&
                             db::Where("guest_index IS NOT NULL AND status NOT IN ('voided', 'merged')")))
        out[*t.appointmentId].insert(*t.guestIndex);
    return out;
}

std::optional<TJson> partyGuestsJson(db::AppDatabase& db, const db::Ticket& ticket) {
    if (!ticket.appointmentId || ticket.guestIndex)
        return std::nullopt;
    const auto split = splitGuestIndexes(db, {*ticket.appointmentId});
    const auto* splitOff = split.count(*ticket.appointmentId) ? &split.at(*ticket.appointmentId) : nullptr;
    std::vector<db::AppointmentGuest> guests;
    for (auto& g : db.appointmentGuests().select(
             db::Where("appointment_id = ? AND removed_at IS NULL", {*ticket.appointmentId}), "ORDER BY guest_index"))
        if (!splitOff || !splitOff->count(g.guestIndex))
            guests.push_back(std::move(g));
    if (guests.empty())
        return std::nullopt;
    std::vector<std::int64_t> ids;
    for (const auto& g : guests)
        ids.push_back(g.customerId);
    std::unordered_map<std::int64_t, db::Customer> customers;
    for (auto& c : db.customers().select(inIds("id", ids)))
        customers.insert_or_assign(c.id, std::move(c));
    std::unordered_map<std::int64_t, std::int64_t> lineCounts;
    for (const auto& row : db.select("SELECT customer_id, COUNT(*) AS n FROM ticket_services WHERE ticket_id = ? AND "
                                     "customer_id IS NOT NULL GROUP BY customer_id",
                                     {ticket.id}))
        lineCounts[std::get<std::int64_t>(row[0])] = std::get<std::int64_t>(row[1]);
    TJson out = tjArray();
    for (const auto& g : guests) {
        auto c = customers.find(g.customerId);
        auto n = lineCounts.find(g.customerId);
        TJson o = tjObject(8);
        tjPut(o, "guestIndex", g.guestIndex);
        tjPut(o, "customerId", g.customerId);
        tjPut(o, "customerName", c == customers.end() ? TJson(nullptr) : TJson(c->second.name));
        tjPut(o, "isGuest", c != customers.end() && c->second.isGuest);
        tjPut(o, "lineCount", n == lineCounts.end() ? 0 : n->second);
        out.push_back(std::move(o));
    }
    return out;
}

TJson splitLinksJson(db::AppDatabase& db, const db::Ticket& ticket) {
    TJson out = TJson::object();
    if (!ticket.appointmentId)
        return out;
    if (!ticket.guestIndex) {
        const auto splits = db.tickets().select(
            db::Where("appointment_id = ? AND guest_index IS NOT NULL AND status NOT IN ('voided', 'merged')",
                      {*ticket.appointmentId}),
            "ORDER BY guest_index ASC");
        if (splits.empty())
            return out;
        TJson list = tjArray();
        for (const auto& h : hydrateTickets(db, splits)) {
            TJson o = tjObject(7);
            tjPut(o, "id", h.ticket.id);
            tjPut(o, "orderNumber", ticketJsonOpt(h.ticket.orderNumber));
            tjPut(o, "status", h.ticket.status);
            tjPut(o, "guestIndex", ticketJsonOpt(h.ticket.guestIndex));
            tjPut(o, "customerName", h.customers.empty() ? TJson(nullptr) : TJson(h.customers.front().name));
            tjPut(o, "isGuest", !h.customers.empty() && h.customers.front().isGuest);
            tjPut(o, "total", displayFigures(h).amount.dollars());
            list.push_back(std::move(o));
        }
        out["splitTickets"] = std::move(list);
        return out;
    }
    const auto main = db.tickets().selectOne(
        db::Where("appointment_id = ? AND guest_index IS NULL AND status <> 'voided'", {*ticket.appointmentId}),
        "ORDER BY (status = 'merged') ASC, id DESC");
    if (main) {
        out["splitFromTicketId"] = main->id;
        out["splitFromOrderNumber"] = ticketJsonOpt(main->orderNumber);
    }
    return out;
}

std::map<std::int64_t, std::int64_t> loadDepositKeptCents(db::AppDatabase& db,
                                                          const std::vector<std::int64_t>& ticketIds) {
    std::map<std::int64_t, std::int64_t> out;
    if (ticketIds.empty())
        return out;
    std::vector<std::int64_t> appointmentIds;
    for (const auto& t : db.tickets().select(inIds("id", ticketIds) && db::Where("appointment_id IS NOT NULL")))
        appointmentIds.push_back(*t.appointmentId);
    if (appointmentIds.empty())
        return out;
    std::vector<std::string> bookings;
    for (const auto& a :
         db.appointments().select(inIds("id", appointmentIds) && db::Where("cloud_booking_id IS NOT NULL")))
        bookings.push_back(*a.cloudBookingId);
    if (bookings.empty())
        return out;
    std::map<std::string, std::int64_t> kept;
    for (const auto& f : db.depositForfeits().select(inTexts("cloud_booking_id", bookings)))
        kept[f.cloudBookingId] += f.amountCents;
    std::erase_if(kept, [](const auto& entry) { return entry.second < 1; });
    if (kept.empty())
        return out;
    std::vector<std::string> keptBookings;
    for (const auto& [booking, cents] : kept)
        keptBookings.push_back(booking);
    std::map<std::int64_t, std::string> bookingOf;
    for (const auto& a : db.appointments().select(inTexts("cloud_booking_id", keptBookings)))
        bookingOf[a.id] = *a.cloudBookingId;
    std::vector<std::int64_t> bookingAppointments;
    for (const auto& [id, booking] : bookingOf)
        bookingAppointments.push_back(id);
    std::map<std::string, std::int64_t> owner;
    for (const auto& t : db.tickets().select(inIds("appointment_id", bookingAppointments) &&
                                                 db::Where("status NOT IN ('voided', 'merged')"),
                                             "ORDER BY (guest_index IS NULL) DESC, id ASC"))
        owner.try_emplace(bookingOf.at(*t.appointmentId), t.id);
    const std::set<std::int64_t> asked(ticketIds.begin(), ticketIds.end());
    for (const auto& [booking, ticketId] : owner)
        if (asked.count(ticketId))
            out[ticketId] = kept.at(booking);
    return out;
}

std::optional<std::string> packageSaleVoidState(db::AppDatabase& db, const db::Ticket& ticket) {
    return assessPackageSaleVoid(db, ticket).dtoState();
}

TJson ticketToJson(const HydratedTicket& h, const std::map<std::int64_t, CustomerAlerts>& alerts,
                   const TicketCommissionContext& ctx, const EffectiveTotals* current, const DisplayFigures* display,
                   const std::vector<pricing::MembershipTierRow>* tiers) {
    const db::Ticket& t = h.ticket;
    TJson o = tjObject(72);
    tjPut(o, "id", t.id);
    tjPut(o, "orderNumber", ticketJsonOpt(t.orderNumber));
    tjPut(o, "sessionId", ticketJsonOpt(t.sessionId));
    tjPut(o, "status", t.status);
    tjPut(o, "deviceId", t.deviceId);
    tjPut(o, "version", t.version);
    tjPut(o, "createdAt", isoLocalText(t.createdAt));
    tjPut(o, "updatedAt", isoLocalText(t.updatedAt));
    tjPut(o, "voidReason", ticketJsonOpt(t.voidReason));
    tjPut(o, "mergedIntoTicketId", ticketJsonOpt(t.mergedIntoTicketId));
    tjPut(o, "mergedIntoOrderNumber", ticketJsonOpt(h.mergedIntoOrderNumber));
    if (t.taxExempt.value_or(false))
        tjPut(o, "taxExempt", true);
    tjPut(o, "subtotal", t.subtotal);
    tjPut(o, "tax", t.tax);
    tjPut(o, "surcharge", t.surcharge);
    tjPut(o, "cashDiscount", t.cashDiscount);
    tjPut(o, "tip", t.tip);
    tjPut(o, "total", t.total);
    tjPut(o, "discountAmount", ticketJsonOpt(t.discountAmount));
    tjPut(o, "discountSource", ticketJsonOpt(t.discountSource));
    tjPut(o, "pointsEarned", ticketJsonOpt(t.pointsEarned));
    tjPut(o, "pointsRedeemed", ticketJsonOpt(t.pointsRedeemed));
    tjPut(o, "pointsValue", ticketJsonOpt(t.pointsValue));
    tjPut(o, "productsSubtotal", ticketJsonOpt(t.productsSubtotal));
    tjPut(o, "giftCardSubtotal", ticketJsonOpt(t.giftCardSubtotal));
    tjPut(o, "packageSubtotal", ticketJsonOpt(t.packageSubtotal));
    tjPut(o, "packageTax", ticketJsonOpt(t.packageTax));
    const pricing::TicketMoney money = ticketMoneyOf(t);
    tjPut(o, "packageAdjustment",
          pricing::packageAdjustmentShare(money.cashDiscount, money.packageTax.value_or(Money()),
                                          money.productsSubtotal.value_or(Money()), money.subtotal, money.surcharge,
                                          money.tax, taxablePrepaidSubtotal(h))
              .dollars());
    tjPut(o, "notes", ticketJsonOpt(t.notes));

    TJson customers = tjArray();
    for (const auto& c : h.customers)
        customers.push_back(tjCustomerEntryJson(c, alerts, tiers));
    tjPut(o, "customers", std::move(customers));

    TJson services = tjArray();
    for (const auto& s : h.services)
        services.push_back(tjServiceLineJson(s, ctx));
    tjPut(o, "services", std::move(services));

    TJson payments = tjArray();
    for (const auto& p : h.payments) {
        TJson e = tjObject(16);
        tjPut(e, "id", p.id);
        tjPut(e, "method", displayMethod(p.method, p.customerPackageId, h.packageTypeByCardId));
        tjPut(e, "amount", p.amount);
        tjPut(e, "paidAt", isoLocalText(p.paidAt));
        tjPut(e, "tenderedAmount", ticketJsonOpt(p.tenderedAmount));
        tjPut(e, "adjustment", p.adjustment);
        if (p.egiftDeductionId)
            tjPut(e, "egiftDeductionId", *p.egiftDeductionId);
        payments.push_back(std::move(e));
    }
    tjPut(o, "payments", std::move(payments));

    TJson egift = tjArray();
    for (const auto& leg : h.egift)
        egift.push_back(tjEgiftLegJson(leg));
    tjPut(o, "egift", std::move(egift));

    TJson products = tjArray();
    for (const auto& p : h.products) {
        TJson e = tjObject(16);
        tjPut(e, "id", p.id);
        tjPut(e, "productId", p.productId);
        tjPut(e, "name", p.productName);
        tjPut(e, "price", p.price);
        tjPut(e, "quantity", p.quantity);
        tjPut(e, "tax", ticketJsonOpt(p.tax));
        tjPut(e, "sellerStaffId", ticketJsonOpt(p.sellerStaffId));
        TJson seller = nullptr;
        if (p.sellerStaffId)
            if (auto it = ctx.sellerNames.find(*p.sellerStaffId); it != ctx.sellerNames.end())
                seller = it->second;
        tjPut(e, "sellerName", seller);
        tjPut(e, "commissionType", ctx.productType);
        tjPut(e, "commissionRate", ctx.productRate);
        tjPut(e, "commissionFlat", ctx.productFlat);
        products.push_back(std::move(e));
    }
    tjPut(o, "products", std::move(products));

    TJson giftCards = tjArray();
    for (const auto& g : h.giftCards) {
        auto type = h.giftCardTypeByCode.find(g.code);
        auto promo = h.giftCardPromoByCode.find(g.code);
        TJson e = tjObject(16);
        tjPut(e, "id", g.id);
        tjPut(e, "code", g.code);
        tjPut(e, "amount", g.amount);
        tjPut(e, "type", type == h.giftCardTypeByCode.end() ? std::string("issue") : type->second);
        tjPut(e, "promoBonus", promo == h.giftCardPromoByCode.end() ? 0.0 : promo->second);
        giftCards.push_back(std::move(e));
    }
    tjPut(o, "giftCards", std::move(giftCards));

    TJson packages = tjArray();
    for (const auto& p : h.packages) {
        const auto& cat = p.catalog;
        TJson e = tjObject(16);
        tjPut(e, "id", p.line.id);
        tjPut(e, "packageId", p.line.packageId);
        tjPut(e, "name", cat ? cat->name : std::string());
        tjPut(e, "nameAlt", cat ? ticketJsonOpt(cat->nameAlt) : TJson(nullptr));
        tjPut(e, "type", cat ? cat->type : std::string("sessions"));
        tjPut(e, "price", p.line.price);
        tjPut(e, "tax", ticketJsonOpt(p.line.tax));
        tjPut(e, "totalSessions", cat ? ticketJsonOpt(cat->totalSessions) : TJson(nullptr));
        tjPut(e, "faceValue", cat ? ticketJsonOpt(cat->faceValue) : TJson(nullptr));
        tjPut(e, "sellerStaffId", ticketJsonOpt(p.line.sellerStaffId));
        tjPut(e, "sellerName", ticketJsonOpt(p.sellerName));
        tjPut(e, "saleCommissionType",
              p.line.saleCommissionType ? *p.line.saleCommissionType
              : cat                     ? cat->saleCommissionType
                                        : std::string("percent"));
        tjPut(e, "saleCommissionRate",
              p.line.saleCommissionRate ? TJson(*p.line.saleCommissionRate)
              : cat                     ? ticketJsonOpt(cat->saleCommissionRate)
                                        : TJson(nullptr));
        tjPut(e, "saleCommissionFlat",
              p.line.saleCommissionFlat ? TJson(*p.line.saleCommissionFlat)
              : cat                     ? ticketJsonOpt(cat->saleCommissionFlat)
                                        : TJson(nullptr));
        packages.push_back(std::move(e));
    }
    tjPut(o, "packages", std::move(packages));

    TJson vouchers = tjArray();
    for (const auto& v : h.vouchers) {
        TJson e = tjObject(16);
        tjPut(e, "id", v.line.id);
        tjPut(e, "code", v.line.code);
        tjPut(e, "packageId", v.line.packageId);
        std::string name;
        if (v.issued)
            name = v.issued->name;
        else if (v.line.name)
            name = *v.line.name;
        else if (v.catalog)
            name = v.catalog->name;
        tjPut(e, "name", name);
        tjPut(e, "price", v.line.price);
        tjPut(e, "tax", ticketJsonOpt(v.line.tax));
        tjPut(e, "sellerStaffId", ticketJsonOpt(v.line.sellerStaffId));
        tjPut(e, "sellerName", ticketJsonOpt(v.sellerName));
        tjPut(e, "presentedBy", ticketJsonOpt(v.line.presentedBy));
        tjPut(e, "recipientName", ticketJsonOpt(v.line.recipientName));
        tjPut(e, "recipientPhone", ticketJsonOpt(v.line.recipientPhone));
        tjPut(e, "voucherId", v.issued ? TJson(v.issued->id) : TJson(nullptr));
        tjPut(e, "status", v.issued ? TJson(v.issued->status) : TJson(nullptr));
        if (v.refunded)
            tjPut(e, "refunded", true);
        vouchers.push_back(std::move(e));
    }
    tjPut(o, "vouchers", std::move(vouchers));

    TJson refunds = tjArray();
    for (const auto& r : h.refunds)
        refunds.push_back(tjRefundJson(r));
    tjPut(o, "refunds", std::move(refunds));

    tjPut(o, "refundedTotal", pricing::ticketRefundedTotal(h.ledgerExchangeNets, ledgerRefundAmounts(h)).dollars());
    const auto [cap, remaining] = refundPosition(h);
    tjPut(o, "refundableCap", cap);
    tjPut(o, "refundableRemaining", remaining);

    tjPut(o, "currentTax", current ? TJson(current->tax.dollars()) : TJson(nullptr));
    tjPut(o, "currentSurcharge", current ? TJson(current->surcharge.dollars()) : TJson(nullptr));
    tjPut(o, "currentCashDiscount", current ? TJson(current->cashDiscount.dollars()) : TJson(nullptr));
    tjPut(o, "currentTotal", current ? TJson(current->total.dollars()) : TJson(nullptr));
    tjPut(o, "currentAdjustableBase", current ? TJson(current->adjustableBase.dollars()) : TJson(nullptr));

    const DisplayFigures figures = display ? *display : displayFigures(h, current);
    tjPut(o, "displayAmount", figures.amount.dollars());
    tjPut(o, "displaySubtotal", figures.subtotal.dollars());
    tjPut(o, "packageCredit", figures.packageCredit.dollars());
    tjPut(o, "summaryTax", figures.summaryTax.dollars());
    tjPut(o, "summaryDiscount", figures.summary.discount.dollars());
    tjPut(o, "summarySurcharge", figures.summary.surcharge.dollars());
    tjPut(o, "summaryCashDiscount", figures.summary.cashDiscount.dollars());
    tjPut(o, "summaryTip", figures.summary.tip.dollars());

    TJson exchanges = tjArray();
    double exchangedNet = 0;
    for (const auto& e : h.exchanges) {
        exchanges.push_back(tjExchangeJson(e));
        exchangedNet += e.exchange.netAmount;
    }
    tjPut(o, "exchanges", std::move(exchanges));
    tjPut(o, "exchangedNet", exchangedNet);
    return o;
}

TJson ticketDetailJson(db::AppDatabase& db, const db::Ticket& ticket) {
    const HydratedTicket h = hydrateTicket(db, ticket);
    const TicketCommissionContext ctx = buildCommissionContext(db, {&h});
    const auto partyGuests = partyGuestsJson(db, ticket);
    std::vector<std::int64_t> customerIds;
    for (const auto& c : h.customers)
        customerIds.push_back(c.id);
    const auto alerts = loadCustomerAlerts(db, customerIds);
    const EffectiveTotals current = currentEffectiveTotals(h);
    TJson o = ticketToJson(h, alerts, ctx, &current, nullptr, nullptr);

    // Party lines are shown with their owners: each stamped customer gets its guest flag and index.
    std::vector<std::optional<std::int64_t>> owners;
    for (const auto& s : h.services)
        owners.push_back(s.ticketService.customerId);
    const auto guestIndexes = lineOwnerGuestIndexes(db, ticket, owners);
    if (guestIndexes) {
        TJson& services = o["services"];
        for (std::size_t i = 0; i < h.services.size(); ++i) {
            const auto& s = h.services[i];
            if (!s.customer)
                continue;
            TJson customer = services[i]["customer"];
            customer["isGuest"] = s.customer->isGuest;
            auto it = guestIndexes->find(s.customer->id);
            customer["guestIndex"] = it == guestIndexes->end() ? TJson(nullptr) : TJson(it->second);
            services[i]["customer"] = std::move(customer);
        }
    }
    if (ticket.appointmentId)
        tjPut(o, "appointmentId", *ticket.appointmentId);
    if (ticket.guestIndex)
        tjPut(o, "guestIndex", *ticket.guestIndex);
    if (partyGuests)
        tjPut(o, "partyGuests", *partyGuests);
    if (const auto state = packageSaleVoidState(db, ticket))
        tjPut(o, "packageSaleVoid", *state);
    const auto kept = loadDepositKeptCents(db, {ticket.id});
    if (auto it = kept.find(ticket.id); it != kept.end())
        tjPut(o, "depositKeptCents", it->second);
    if (guestIndexes)
        tjPut(o, "showLineOwners", true);
    utils::appendMembers(o, splitLinksJson(db, ticket));
    return o;
}

TJson ticketJsonById(db::AppDatabase& db, std::int64_t ticketId) {
    const auto ticket = db.tickets().selectOne(db::Where("id = ?", {ticketId}));
    if (!ticket)
        return nullptr;
    return ticketDetailJson(db, *ticket);
}

} // namespace glimmerpad::network
