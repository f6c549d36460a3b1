/*
 * Builds the JSON of tickets and the figures and flags that go with it. A ticket is hydrated
 * first, commission settings and customer alerts are loaded around it, and one template then
 * writes the members to whichever sink it is given: a DOM for the detail, text for the list. The
 * detail goes on to append what concerns one ticket at a time, such as party guests, links between
 * split tickets and kept deposits. The loaders take vectors of ids, so a caller with many tickets
 * can run them once for the batch, and most leave out ids with nothing to report. Refund figures
 * come from the ledger lists of the hydrated ticket, which both the batch read and the single read
 * fill.
 */
#include "core/sales/ticket_json.h"

#include "core/database/ops/row_operations.h"
#include "core/network/server/local_time_text.h"
#include "core/pricing/refund_cap.h"
#include "core/sales/package_sale_void.h"
#include "core/sales/reversal_figures.h"
#include "core/utils/commission_resolve.h"
#include "core/utils/json_members.h"
#include "core/utils/json_sink.h"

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

// An empty optional becomes JSON null, so the member stays in the object instead of disappearing.
template <class T> TJson ticketJsonOpt(const std::optional<T>& v) {
    return v ? TJson(*v) : TJson(nullptr);
}

// The ticket's wire form is written once, against either end of core/utils/json_sink.h: the DOM for
// the detail (whose callers add members to it) and text for the list.

// A local time's text, written from a buffer on the stack: a list writes tens of thousands of them.
template <class W> void tjTime(W& w, utils::JsonName name, const db::DateTime& t) {
    // The view handed to the sink spans the whole array by sizeof, so the text must fill all 23
    // characters and no terminator is looked for. A time for which isoLocalDigits returns false
    // takes the slower path through isoLocalText.
    char text[23];
    if (isoLocalDigits(t, text))
        w.member(name, std::string_view(text, sizeof text));
    else
        w.member(name, isoLocalText(t));
}

// An unset time is written as null, so startedAt and similar members are present on a line that
// has not started.
template <class W> void tjTime(W& w, utils::JsonName name, const std::optional<db::DateTime>& t) {
    if (t)
        tjTime(w, name, *t);
    else
        w.member(name, nullptr);
}

// `tiers` may be null: then no lookup is made and "tier" is null, the same result as a customer
// whose totalSpend matches no tier. ticketDetailJson passes null, while the list passes its tier
// table.
template <class W>
void tjCustomerEntry(W& w, const db::Customer& c, const std::map<std::int64_t, CustomerAlerts>& alerts,
                     const std::vector<pricing::MembershipTierRow>* tiers) {
    w.beginObject(12);
    w.member("id", c.id);
    w.member("name", c.name);
    w.member("phone", c.phone);
    w.member("email", c.email);
    w.member("tags", decodeTags(c.tags));
    const pricing::MembershipTierRow* tier = tiers ? pricing::findMembershipTier(*tiers, c.totalSpend) : nullptr;
    if (tier) {
        w.key("tier");
        w.beginObject(6);
        tier->writeMembers(w);
        w.endObject();
    } else {
        w.member("tier", nullptr);
    }
    w.member("storeCredit", c.storeCredit);
    if (c.isGuest)
        w.member("isGuest", true);
    // loadCustomerAlerts has no entry for a customer without alert notes, so an empty value stands
    // in and goes through the same writeMembers. Being static it is built once, and since both
    // branches are const lvalues the choice copies nothing.
    static const CustomerAlerts kNoAlerts;
    auto it = alerts.find(c.id);
    (it == alerts.end() ? kNoAlerts : it->second).writeMembers(w);
    w.endObject();
}

// Resolves the commission from three sources: the store's mode, the service and the staff member.
// The service figures come from the context by id, so buildCommissionContext must have been run
// over a batch that holds this ticket; otherwise the line is resolved as if its service had no
// row.
template <class W>
void tjAssignment(W& w, const AssignedStaff& a, std::int64_t serviceId, const TicketCommissionContext& ctx) {
    const auto* svc = [&]() -> const TicketCommissionContext::ServiceCommission* {
        auto it = ctx.services.find(serviceId);
        return it == ctx.services.end() ? nullptr : &it->second;
    }();
    // The type falls back to "percent" both when the service is not in the context and when its
    // stored type is empty.
    std::optional<std::string_view> serviceType = "percent";
    if (svc && !svc->type.empty())
        serviceType = svc->type;
    // A known service with no flat amount passes 0 here, because buildCommissionContext stores
    // value_or(0). An unknown service passes no flat at all, with a rate of 0.0, so the two cases
    // stay distinct for the resolver.
    const utils::StoredCommission c = utils::resolveStoredLineCommission(
        ctx.mode, svc ? std::optional<double>(svc->flat) : std::nullopt, serviceType, a.staff.commissionFlat,
        std::string_view(a.staff.commissionType), svc ? svc->rate : 0.0, a.staff.defaultCommissionRate);
    w.beginObject(6);
    w.member("staffId", a.staff.id);
    w.member("staffName", a.staff.name);
    w.member("ratio", a.assignment.ratio);
    w.member("commissionType", c.type);
    w.member("commissionRate", c.rate);
    w.member("commissionFlat", c.flat);
    w.endObject();
}

// Writes the stored line together with what hydration joined to it. The service id is handed on to
// tjAssignment, since the commission of each assigned staff member depends on the service as well
// as on the person.
template <class W> void tjServiceLine(W& w, const HydratedServiceLine& s, const TicketCommissionContext& ctx) {
    const db::TicketService& l = s.ticketService;
    w.beginObject(26);
    w.member("id", l.id);
    w.member("serviceId", l.serviceId);
    w.member("serviceName", l.serviceName);
    w.member("price", l.price);
    w.member("preRedeemPrice", l.preRedeemPrice);
    w.member("packageName", s.packageName);
    w.member("priceType", s.priceType);
    w.member("customerPackageId", l.customerPackageId);
    w.member("voucherId", l.voucherId);
    w.member("voucherCode", s.voucherCode);
    w.member("voucherName", s.voucherName);
    w.member("voucherRedemptionValue", s.voucherRedemptionValue);
    w.member("status", l.status);
    tjTime(w, "startedAt", l.startedAt);
    tjTime(w, "completedAt", l.completedAt);
    w.member("extraTimesJson", s.extraTimesJson);
    tjTime(w, "extrasStartAt", s.extrasStartAt);
    w.member("resourceId", l.resourceId);
    w.member("resourceName", l.resourceName);
    w.member("tax", l.tax);
    w.member("startOffsetMin", l.startOffsetMin);
    w.member("durationOverrideMin", l.durationOverrideMin);
    w.member("addOnOfLineId", l.addOnOfLineId);
    // Just id and name are written at this point. For a party, ticketDetailJson later replaces
    // this object with one that also has isGuest and guestIndex, and it skips lines whose customer
    // is null.
    if (s.customer) {
        w.key("customer");
        w.beginObject(2);
        w.member("id", s.customer->id);
        w.member("name", s.customer->name);
        w.endObject();
    } else {
        w.member("customer", nullptr);
    }
    w.key("assignments");
    w.beginArray();
    for (const auto& a : s.assignments)
        tjAssignment(w, a, l.serviceId, ctx);
    w.endArray();
    w.endObject();
}

// Amounts here are whole cents, as the member names say, whereas the display and summary figures
// of the ticket are written in dollars. A reader must not add the two without converting:
// amountCents 2500 stands beside a displayAmount of 25.
template <class W> void tjEgiftLeg(W& w, const TicketEgiftLeg& leg) {
    w.beginObject(9);
    w.member("deductionId", leg.deductionId);
    w.member("maskedRef", leg.maskedRef);
    w.member("amountCents", leg.amountCents);
    w.member("balanceAfterCents", leg.balanceAfterCents);
    w.member("status", leg.status);
    w.member("cardStarted", leg.cardStarted);
    w.member("errorCode", leg.errorCode);
    w.member("retryable", leg.retryable);
    w.key("returns");
    w.beginArray();
    for (const auto& r : leg.returns) {
        w.beginObject(6);
        w.member("id", r.id);
        w.member("source", r.source);
        w.member("amountCents", r.amountCents);
        w.member("status", r.status);
        w.member("errorCode", r.errorCode);
        w.member("cashPayable", r.cashPayable);
        w.endObject();
    }
    w.endArray();
    w.endObject();
}

template <class W> void tjRefund(W& w, const RefundWithLines& r) {
    w.beginObject(8);
    w.member("id", r.refund.id);
    w.member("kind", r.refund.kind);
    w.member("target", r.refund.target);
    w.member("method", r.refund.method);
    w.member("amount", r.refund.amount);
    w.member("reason", r.refund.reason);
    tjTime(w, "createdAt", r.refund.createdAt);
    w.key("lines");
    w.beginArray();
    for (const auto& l : r.lines) {
        w.beginObject(6);
        w.member("id", l.id);
        w.member("sourceType", l.sourceType);
        w.member("sourceId", l.sourceId);
        w.member("name", l.name);
        w.member("quantity", l.quantity);
        w.member("amount", l.amount);
        w.endObject();
    }
    w.endArray();
    w.endObject();
}

template <class W> void tjExchange(W& w, const ExchangeWithLines& e) {
    w.beginObject(9);
    w.member("id", e.exchange.id);
    w.member("returnedValue", e.exchange.returnedValue);
    w.member("addedValue", e.exchange.addedValue);
    w.member("netAmount", e.exchange.netAmount);
    w.member("netMethod", e.exchange.netMethod);
    w.member("netTarget", e.exchange.netTarget);
    w.member("reason", e.exchange.reason);
    tjTime(w, "createdAt", e.exchange.createdAt);
    w.key("lines");
    w.beginArray();
    for (const auto& l : e.lines) {
        w.beginObject(9);
        w.member("id", l.id);
        w.member("direction", l.direction);
        w.member("sourceType", l.sourceType);
        w.member("sourceId", l.sourceId);
        w.member("productId", l.productId);
        w.member("name", l.name);
        w.member("quantity", l.quantity);
        w.member("price", l.price);
        w.member("amount", l.amount);
        w.endObject();
    }
    w.endArray();
    w.endObject();
}

} // namespace

// Uses the same writeMembers as the customer entry inside a ticket, so an alert member added there
// appears in both places.
TJson CustomerAlerts::toJson() const {
    utils::JsonDomSink w;
    w.beginObject(4);
    writeMembers(w);
    w.endObject();
    return w.take();
}

// One query covers all the customers. A customer without matching notes gets no entry, and callers
// must handle the missing key as tjCustomerEntry does.
std::map<std::int64_t, CustomerAlerts> loadCustomerAlerts(db::AppDatabase& db,
                                                          const std::vector<std::int64_t>& customerIds) {
    std::map<std::int64_t, CustomerAlerts> out;
    if (customerIds.empty())
        return out;
    // Rows are pushed into the lists in query order, so this ORDER BY is the order of the alert
    // texts: pinned notes first, then newest, with the id breaking ties between equal times.
    // Allergy and blacklist notes are selected even when not pinned; other notes need the pin.
    const auto notes = db.customerNotes().select(
        inIds("customer_id", customerIds) &&
            db::Where("deleted_at IS NULL AND (note_type IN ('allergy', 'blacklist') OR is_pinned = 1)"),
        "ORDER BY is_pinned DESC, created_at DESC, id DESC");
    for (const auto& n : notes) {
        // The full list takes the text of each selected note, and the note type then decides on
        // one further place. A blacklist note is just counted there. For example a pinned allergy
        // note, a blacklist note and a pinned note of another type give three texts in
        // allAlertNotes, one in allergyNotes, a blacklistCount of 1 and one in alertNotes.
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

// Collects service and seller ids over the whole batch before querying, so the statement count
// does not grow with the number of tickets. Sellers are taken from product lines alone, because
// package and voucher lines already arrive with their sellerName.
TicketCommissionContext buildCommissionContext(db::AppDatabase& db, const std::vector<const HydratedTicket*>& tickets) {
    TicketCommissionContext ctx;
    const db::StoreSetting settings = db::readStoreSettings(db);
    ctx.mode = settings.commissionMode;
    ctx.productType = settings.productCommissionType;
    ctx.productRate = settings.productCommissionRate;
    ctx.productFlat = settings.productCommissionFlat;
    std::vector<std::int64_t> serviceIds, sellerIds;
    // The sets drop repeated ids while the vectors hold what is sent to the query: service ids 4,
    // 7, 4 become 4, 7.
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
    // A seller whose staff row is not found gets no entry, and the product line then shows a null
    // sellerName beside its sellerStaffId.
    if (!sellerIds.empty())
        for (const auto& s : db.staff().select(inIds("id", sellerIds)))
            ctx.sellerNames[s.id] = s.name;
    return ctx;
}

// Bad stored text yields an empty list instead of an error, so one damaged customer row cannot
// stop a ticket from being written. Elements that are not strings are skipped: ["vip", 3, "new"]
// gives vip and new.
std::vector<std::string> decodeTags(const std::optional<std::string>& text) {
    std::vector<std::string> out;
    if (!text || text->empty())
        return out;
    // With exceptions turned off, a parse failure returns a discarded value. That value is not an
    // array, so the check below covers malformed text as well as valid JSON of another shape.
    const auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (!parsed.is_array())
        return out;
    for (const auto& v : parsed)
        if (v.is_string())
            out.push_back(v.get<std::string>());
    return out;
}

namespace {

// Reads ledgerRefunds and not `refunds`, because the batch read leaves the latter empty and a
// listed ticket would then look as if nothing had been refunded.
std::vector<pricing::RefundAmount> ledgerRefundAmounts(const HydratedTicket& h) {
    std::vector<pricing::RefundAmount> refunds;
    refunds.reserve(h.ledgerRefunds.size());
    for (const auto& r : h.ledgerRefunds)
        refunds.push_back({r.amount, r.kind});
    return refunds;
}

// Shared by refundRemainderOf and refundPosition, so both measure against the same cap.
Money ledgerRefundCap(const HydratedTicket& h) {
    return pricing::ticketRefundCap(h.ledgerExchangeNets, ticketMoneyOf(h.ticket),
                                    taxablePrepaidSubtotal(h));
}

} // namespace

// Takes no account of the ticket's status. refundPosition does, and reports nothing remaining
// unless the ticket is completed.
Money refundRemainderOf(const HydratedTicket& h) {
    return pricing::ticketRefundRemainder(ledgerRefundCap(h),
                                          pricing::ticketRefundedTotal(h.ledgerExchangeNets, ledgerRefundAmounts(h)));
}

// Returns the cap first and the remainder second. The cap is reported whatever the status, so a
// ticket that is not completed can show a cap above zero with a remainder of zero.
std::pair<Money, Money> refundPosition(const HydratedTicket& h) {
    const Money cap = ledgerRefundCap(h);
    const Money refunded = pricing::ticketRefundedTotal(h.ledgerExchangeNets, ledgerRefundAmounts(h));
    const Money remaining = h.ticket.status == "completed" ? pricing::ticketRefundRemainder(cap, refunded) : Money();
    return {cap, remaining};
}

// Tells which party guests have a live ticket of their own, per appointment. Guests whose split
// ticket was voided or merged are not counted, which puts them back in the party list of the main
// ticket.
std::map<std::int64_t, std::set<std::int64_t>> splitGuestIndexes(db::AppDatabase& db,
                                                                 const std::vector<std::int64_t>& appointmentIds) {
    std::map<std::int64_t, std::set<std::int64_t>> out;
    if (appointmentIds.empty())
        return out;
    // Both dereferences below rest on this filter: the IN match rules out a null appointment_id,
    // and guest_index is tested for null directly.
    for (const auto& t :
         db.tickets().select(inIds("appointment_id", appointmentIds) &&
                             db::Where("guest_index IS NOT NULL AND status NOT IN ('voided', 'merged')")))
        out[*t.appointmentId].insert(*t.guestIndex);
    return out;
}

// Answers for the main ticket of an appointment; a split guest ticket or a ticket without
// appointment gets none. Guests already split off are left out: with guests 1, 2 and 3 and a live
// ticket for guest 2, the result lists 1 and 3. When no guest is left the result is none and not
// an empty array, so ticketDetailJson writes no member.
std::optional<TJson> partyGuestsJson(db::AppDatabase& db, const db::Ticket& ticket) {
    if (!ticket.appointmentId || ticket.guestIndex)
        return std::nullopt;
    const auto split = splitGuestIndexes(db, {*ticket.appointmentId});
    // The map has an entry just when at least one guest was split off, so null means that nobody
    // is to be excluded.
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
    // Counts lines on this ticket only, so lines of a split ticket do not show up here. The null
    // filter keeps lines without an owner from forming a group whose key could not be read as an
    // integer. Guests without lines have no row and get 0 below.
    for (const auto& row : db.select("SELECT customer_id, COUNT(*) AS n FROM ticket_services WHERE ticket_id = ? AND "
                                     "customer_id IS NOT NULL GROUP BY customer_id",
                                     {ticket.id}))
        lineCounts[std::get<std::int64_t>(row[0])] = std::get<std::int64_t>(row[1]);
    TJson out = tjArray();
    // A guest whose customer row is missing still gets an entry, with a null name and isGuest
    // false, so the guest index remains visible.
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

// The direction depends on the ticket: a main ticket lists the tickets split from it, a guest
// ticket points back to its main one. Without an appointment, or with nothing on the other side,
// the object stays empty and adds no members to the detail.
TJson splitLinksJson(db::AppDatabase& db, const db::Ticket& ticket) {
    TJson out = TJson::object();
    if (!ticket.appointmentId)
        return out;
    if (!ticket.guestIndex) {
        // The status filter must match the one in splitGuestIndexes. If they differed, a guest
        // could appear both as a party guest and as a split ticket, or in neither place.
        const auto splits = db.tickets().select(
            db::Where("appointment_id = ? AND guest_index IS NOT NULL AND status NOT IN ('voided', 'merged')",
                      {*ticket.appointmentId}),
            "ORDER BY guest_index ASC");
        if (splits.empty())
            return out;
        TJson list = tjArray();
        // The splits are hydrated as one batch because the total shown comes from displayFigures,
        // which needs the lines and ledger and not just the ticket row.
        for (const auto& h : hydrateTickets(db, splits)) {
            TJson o = tjObject(8);
            tjPut(o, "id", h.ticket.id);
            tjPut(o, "orderNumber", ticketJsonOpt(h.ticket.orderNumber));
            if (h.sessionNumber)
                tjPut(o, "sessionNumber", *h.sessionNumber);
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
    // A merged main ticket is accepted, but as the last resort: the comparison sorts 0 before 1,
    // so tickets that are not merged come first, and among those the highest id wins. With tickets
    // 7 open, 8 open and 10 merged, the link goes to 8.
    const auto main = db.tickets().selectOne(
        db::Where("appointment_id = ? AND guest_index IS NULL AND status <> 'voided'", {*ticket.appointmentId}),
        "ORDER BY (status = 'merged') ASC, id DESC");
    if (main) {
        out["splitFromTicketId"] = main->id;
        out["splitFromOrderNumber"] = ticketJsonOpt(main->orderNumber);
        if (main->sessionId) {
            // The lookup leaves out a session that was alone on its date, so the member is written
            // just where the order number needs it to be told apart.
            const auto numbers = sessionNumbersOnTheirDate(db, {*main->sessionId});
            if (const auto it = numbers.find(*main->sessionId); it != numbers.end())
                out["splitFromSessionNumber"] = it->second;
        }
    }
    return out;
}

// Forfeited deposits belong to a booking, while the result is per ticket, so each booking's sum is
// given to a single owning ticket; otherwise a party with split tickets would show the same money
// several times. Each step narrows the next query, and the function returns early as soon as
// nothing is left. Asked tickets that own no kept deposit are absent from the result.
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
    // A booking may have several forfeit rows, so they are added up first and totals below one
    // cent are dropped afterwards. Testing row by row would give a different answer, for example
    // for 2500 and -2500, which sum to 0 and are removed.
    for (const auto& f : db.depositForfeits().select(inTexts("cloud_booking_id", bookings)))
        kept[f.cloudBookingId] += f.amountCents;
    std::erase_if(kept, [](const auto& entry) { return entry.second < 1; });
    if (kept.empty())
        return out;
    std::vector<std::string> keptBookings;
    for (const auto& [booking, cents] : kept)
        keptBookings.push_back(booking);
    // Goes back from the bookings to all of their appointments, not just those of the asked
    // tickets. The owner has to be chosen among all tickets of a booking, or the answer for a
    // ticket would depend on which others were asked about.
    std::map<std::int64_t, std::string> bookingOf;
    for (const auto& a : db.appointments().select(inTexts("cloud_booking_id", keptBookings)))
        bookingOf[a.id] = *a.cloudBookingId;
    std::vector<std::int64_t> bookingAppointments;
    for (const auto& [id, booking] : bookingOf)
        bookingAppointments.push_back(id);
    // The first ticket seen for a booking keeps it, since try_emplace ignores later ones, so the
    // ORDER BY decides the owner: main tickets before guest tickets, then the lowest id. With 12
    // as a guest ticket and 15 and 18 as main tickets, the order is 15, 18, 12 and the owner is
    // 15.
    std::map<std::string, std::int64_t> owner;
    for (const auto& t : db.tickets().select(inIds("appointment_id", bookingAppointments) &&
                                                 db::Where("status NOT IN ('voided', 'merged')"),
                                             "ORDER BY (guest_index IS NULL) DESC, id ASC"))
        owner.try_emplace(bookingOf.at(*t.appointmentId), t.id);
    // An owner that was not asked about is dropped and not replaced: asking for guest ticket 12
    // alone gives nothing, although its booking kept a deposit.
    const std::set<std::int64_t> asked(ticketIds.begin(), ticketIds.end());
    for (const auto& [booking, ticketId] : owner)
        if (asked.count(ticketId))
            out[ticketId] = kept.at(booking);
    return out;
}

std::optional<std::string> packageSaleVoidState(db::AppDatabase& db, const db::Ticket& ticket) {
    return assessPackageSaleVoid(db, ticket).dtoState();
}

namespace {

// Writes the members without opening or closing the object, so that each caller can add its own
// afterwards. A null `current` makes the current figures null, and a null `display` has the
// display figures worked out here. As one body serves both sinks, a member added here reaches the
// list and the detail alike.
template <class W>
void tjTicketMembers(W& w, const HydratedTicket& h, const std::map<std::int64_t, CustomerAlerts>& alerts,
                     const TicketCommissionContext& ctx, const EffectiveTotals* current, const DisplayFigures* display,
                     const std::vector<pricing::MembershipTierRow>* tiers) {
    const db::Ticket& t = h.ticket;
    w.member("id", t.id);
    w.member("orderNumber", t.orderNumber);
    // Only where the ticket's business date had more than one session: beside the number, it tells
    // the day's tickets apart.
    if (h.sessionNumber)
        w.member("sessionNumber", *h.sessionNumber);
    w.member("sessionId", t.sessionId);
    w.member("status", t.status);
    w.member("deviceId", t.deviceId);
    w.member("version", t.version);
    tjTime(w, "createdAt", t.createdAt);
    tjTime(w, "updatedAt", t.updatedAt);
    w.member("voidReason", t.voidReason);
    w.member("mergedIntoTicketId", t.mergedIntoTicketId);
    w.member("mergedIntoOrderNumber", h.mergedIntoOrderNumber);
    if (h.mergedIntoSessionNumber)
        w.member("mergedIntoSessionNumber", *h.mergedIntoSessionNumber);
    // Unset and false are treated alike: the member is left out, so readers must take its absence
    // as not exempt.
    if (t.taxExempt.value_or(false))
        w.member("taxExempt", true);
    w.member("subtotal", t.subtotal);
    w.member("tax", t.tax);
    w.member("surcharge", t.surcharge);
    w.member("cashDiscount", t.cashDiscount);
    w.member("tip", t.tip);
    w.member("total", t.total);
    w.member("discountAmount", t.discountAmount);
    w.member("discountSource", t.discountSource);
    w.member("pointsEarned", t.pointsEarned);
    w.member("pointsRedeemed", t.pointsRedeemed);
    w.member("pointsValue", t.pointsValue);
    w.member("productsSubtotal", t.productsSubtotal);
    w.member("giftCardSubtotal", t.giftCardSubtotal);
    w.member("packageSubtotal", t.packageSubtotal);
    w.member("packageTax", t.packageTax);
    // The share is derived on each write and not stored on the ticket. An unset packageTax or
    // productsSubtotal counts as zero. The arguments are matched by position and several are plain
    // Money values, so swapping two of them would still compile.
    const pricing::TicketMoney money = ticketMoneyOf(t);
    w.member("packageAdjustment",
             pricing::packageAdjustmentShare(money.cashDiscount, money.packageTax.value_or(Money()),
                                             money.productsSubtotal.value_or(Money()), money.subtotal, money.surcharge,
                                             money.tax, taxablePrepaidSubtotal(h))
                 .dollars());
    w.member("notes", t.notes);

    w.key("customers");
    w.beginArray();
    for (const auto& c : h.customers)
        tjCustomerEntry(w, c, alerts, tiers);
    w.endArray();

    // Keep one array element per service line, in the same order: ticketDetailJson finds its way
    // back from a line to its JSON by index.
    w.key("services");
    w.beginArray();
    for (const auto& s : h.services)
        tjServiceLine(w, s, ctx);
    w.endArray();

    w.key("payments");
    w.beginArray();
    for (const auto& p : h.payments) {
        // The 16 is not an exact count, as a payment has seven members at most. Adding a member
        // does not call for changing it unless the object outgrows it.
        w.beginObject(16);
        w.member("id", p.id);
        w.member("method", displayMethod(p.method, p.customerPackageId, h.packageTypeByCardId));
        w.member("amount", p.amount);
        tjTime(w, "paidAt", p.paidAt);
        w.member("tenderedAmount", p.tenderedAmount);
        w.member("adjustment", p.adjustment);
        if (p.egiftDeductionId)
            w.member("egiftDeductionId", *p.egiftDeductionId);
        w.endObject();
    }
    w.endArray();

    w.key("egift");
    w.beginArray();
    for (const auto& leg : h.egift)
        tjEgiftLeg(w, leg);
    w.endArray();

    w.key("products");
    w.beginArray();
    for (const auto& p : h.products) {
        w.beginObject(16);
        w.member("id", p.id);
        w.member("productId", p.productId);
        w.member("name", p.productName);
        w.member("price", p.price);
        w.member("quantity", p.quantity);
        w.member("tax", p.tax);
        w.member("sellerStaffId", p.sellerStaffId);
        // Points into the context instead of copying the name, and stays null both for a line
        // without a seller and for a seller whose row was not found.
        const std::string* seller = nullptr;
        if (p.sellerStaffId)
            if (auto it = ctx.sellerNames.find(*p.sellerStaffId); it != ctx.sellerNames.end())
                seller = &it->second;
        if (seller)
            w.member("sellerName", *seller);
        else
            w.member("sellerName", nullptr);
        // Product commission is one store-wide setting, so these three values repeat on each
        // product line whoever the seller is.
        w.member("commissionType", ctx.productType);
        w.member("commissionRate", ctx.productRate);
        w.member("commissionFlat", ctx.productFlat);
        w.endObject();
    }
    w.endArray();

    w.key("giftCards");
    w.beginArray();
    for (const auto& g : h.giftCards) {
        // Type and promo are looked up by card code. A code without a recorded type is written as
        // "issue", and one without a promo gets a zero bonus.
        auto type = h.giftCardTypeByCode.find(g.code);
        auto promo = h.giftCardPromoByCode.find(g.code);
        w.beginObject(16);
        w.member("id", g.id);
        w.member("code", g.code);
        w.member("amount", g.amount);
        if (type == h.giftCardTypeByCode.end())
            w.member("type", "issue");
        else
            w.member("type", type->second);
        w.member("promoBonus", promo == h.giftCardPromoByCode.end() ? Money() : promo->second);
        w.endObject();
    }
    w.endArray();

    w.key("packages");
    w.beginArray();
    for (const auto& p : h.packages) {
        // The catalog row can be missing, so the members taken from it have fallbacks: an empty
        // name, the type "sessions" and null for the rest. Price and tax come from the sale line
        // itself and do not depend on it.
        const auto& cat = p.catalog;
        w.beginObject(16);
        w.member("id", p.line.id);
        w.member("packageId", p.line.packageId);
        if (cat)
            w.member("name", cat->name);
        else
            w.member("name", "");
        w.member("nameAlt", cat ? cat->nameAlt : std::nullopt);
        if (cat)
            w.member("type", cat->type);
        else
            w.member("type", "sessions");
        w.member("price", p.line.price);
        w.member("tax", p.line.tax);
        w.member("totalSessions", cat ? cat->totalSessions : std::nullopt);
        w.member("faceValue", cat ? cat->faceValue : std::nullopt);
        w.member("sellerStaffId", p.line.sellerStaffId);
        w.member("sellerName", p.sellerName);
        // The value on the sale line wins over the catalog, decided separately for type, rate and
        // flat. A line with its own rate but no type thus shows its rate with the catalog's type.
        // With neither source the type is "percent" and the other two are null.
        if (p.line.saleCommissionType)
            w.member("saleCommissionType", *p.line.saleCommissionType);
        else if (cat)
            w.member("saleCommissionType", cat->saleCommissionType);
        else
            w.member("saleCommissionType", "percent");
        w.member("saleCommissionRate", p.line.saleCommissionRate ? p.line.saleCommissionRate
                                       : cat                      ? cat->saleCommissionRate
                                                                  : std::nullopt);
        w.member("saleCommissionFlat", p.line.saleCommissionFlat ? p.line.saleCommissionFlat
                                       : cat                      ? cat->saleCommissionFlat
                                                                  : std::nullopt);
        w.endObject();
    }
    w.endArray();

    w.key("vouchers");
    w.beginArray();
    for (const auto& v : h.vouchers) {
        w.beginObject(16);
        w.member("id", v.line.id);
        w.member("code", v.line.code);
        w.member("packageId", v.line.packageId);
        // The name is taken from the issued certificate first, then from the sale line, then from
        // the catalog; an empty string is written when none of them has one.
        const std::string* name = nullptr;
        if (v.issued)
            name = &v.issued->name;
        else if (v.line.name)
            name = &*v.line.name;
        else if (v.catalog)
            name = &v.catalog->name;
        if (name)
            w.member("name", *name);
        else
            w.member("name", "");
        w.member("price", v.line.price);
        w.member("tax", v.line.tax);
        w.member("sellerStaffId", v.line.sellerStaffId);
        w.member("sellerName", v.sellerName);
        w.member("presentedBy", v.line.presentedBy);
        w.member("recipientName", v.line.recipientName);
        w.member("recipientPhone", v.line.recipientPhone);
        // Until a certificate has been issued for the line, both members are written as null, so
        // the shape of the entry does not change.
        if (v.issued) {
            w.member("voucherId", v.issued->id);
            w.member("status", v.issued->status);
        } else {
            w.member("voucherId", nullptr);
            w.member("status", nullptr);
        }
        if (v.refunded)
            w.member("refunded", true);
        w.endObject();
    }
    w.endArray();

    w.key("refunds");
    w.beginArray();
    for (const auto& r : h.refunds)
        tjRefund(w, r);
    w.endArray();

    // Computed from the ledger lists and not from the array above. A ticket from the batch read
    // can therefore show an empty "refunds" beside a refundedTotal above zero.
    w.member("refundedTotal", pricing::ticketRefundedTotal(h.ledgerExchangeNets, ledgerRefundAmounts(h)).dollars());
    const auto [cap, remaining] = refundPosition(h);
    w.member("refundableCap", cap);
    w.member("refundableRemaining", remaining);

    // Picks one figure by pointer to member, so the null case is written once for all five. The
    // names remain present with null when no current totals were given, as in the list.
    const auto currentFigure = [&](utils::JsonName name, Money EffectiveTotals::*figure) {
        if (current)
            w.member(name, ((*current).*figure).dollars());
        else
            w.member(name, nullptr);
    };
    currentFigure("currentTax", &EffectiveTotals::tax);
    currentFigure("currentSurcharge", &EffectiveTotals::surcharge);
    currentFigure("currentCashDiscount", &EffectiveTotals::cashDiscount);
    currentFigure("currentTotal", &EffectiveTotals::total);
    currentFigure("currentAdjustableBase", &EffectiveTotals::adjustableBase);

    // The list hands in figures it already has; the detail passes none, and they are computed from
    // its current totals.
    const DisplayFigures figures = display ? *display : displayFigures(h, current);
    w.member("displayAmount", figures.amount.dollars());
    w.member("displaySubtotal", figures.subtotal.dollars());
    w.member("packageCredit", figures.packageCredit.dollars());
    w.member("summaryTax", figures.summaryTax.dollars());
    w.member("summaryDiscount", figures.summary.discount.dollars());
    w.member("summarySurcharge", figures.summary.surcharge.dollars());
    w.member("summaryCashDiscount", figures.summary.cashDiscount.dollars());
    w.member("summaryTip", figures.summary.tip.dollars());

    w.key("exchanges");
    w.beginArray();
    // Summed from `exchanges`, which the batch read leaves empty, so this net is meaningful just
    // for a ticket from the single read. The refund figures use ledgerExchangeNets instead.
    Money exchangedNet;
    for (const auto& e : h.exchanges) {
        tjExchange(w, e);
        exchangedNet += e.exchange.netAmount;
    }
    w.endArray();
    w.member("exchangedNet", exchangedNet);
}

} // namespace

TJson ticketToJson(const HydratedTicket& h, const std::map<std::int64_t, CustomerAlerts>& alerts,
                   const TicketCommissionContext& ctx, const EffectiveTotals* current, const DisplayFigures* display,
                   const std::vector<pricing::MembershipTierRow>* tiers) {
    utils::JsonDomSink w;
    // The template writes at most 58 members and ticketDetailJson appends fewer than ten, so 72
    // covers both. Raise it if the ticket grows past that.
    w.beginObject(72);
    tjTicketMembers(w, h, alerts, ctx, current, display, tiers);
    w.endObject();
    return w.take();
}

// Passes no current totals, so the five current figures are null in a list. `partySize` is added
// after the shared members and left out when there is none.
void writeListedTicketJson(utils::JsonTextSink& w, const HydratedTicket& h,
                           const std::map<std::int64_t, CustomerAlerts>& alerts, const TicketCommissionContext& ctx,
                           const DisplayFigures& display, const std::vector<pricing::MembershipTierRow>& tiers,
                           std::optional<std::int64_t> partySize) {
    w.beginObject();
    tjTicketMembers(w, h, alerts, ctx, nullptr, &display, &tiers);
    if (partySize)
        w.member("partySize", *partySize);
    w.endObject();
}

// Hydrates once and feeds that same value to the commission context, the alerts, the current
// totals and the writer, so these parts agree on the ticket's state. Members that need further
// queries for this one ticket are appended after the shared form has been built.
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
    // None means the lines should not be shown with owners; then the customers keep their short
    // form and showLineOwners is left out.
    const auto guestIndexes = lineOwnerGuestIndexes(db, ticket, owners);
    if (guestIndexes) {
        TJson& services = o["services"];
        for (std::size_t i = 0; i < h.services.size(); ++i) {
            const auto& s = h.services[i];
            if (!s.customer)
                continue;
            TJson customer = services[i]["customer"];
            customer["isGuest"] = s.customer->isGuest;
            // An owner who has no party guest index still gets the member, as null, which sets
            // that person apart from the indexed guests.
            auto it = guestIndexes->find(s.customer->id);
            customer["guestIndex"] = it == guestIndexes->end() ? TJson(nullptr) : TJson(it->second);
            services[i]["customer"] = std::move(customer);
        }
    }
    // From here on members are appended without a search for an existing name, so none of these
    // names may also be written by tjTicketMembers. The same holds for the names splitLinksJson
    // returns.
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

// An unknown id gives JSON null and not an exception, so callers must check for null before
// reading members.
TJson ticketJsonById(db::AppDatabase& db, std::int64_t ticketId) {
    const auto ticket = db.tickets().selectOne(db::Where("id = ?", {ticketId}));
    if (!ticket)
        return nullptr;
    return ticketDetailJson(db, *ticket);
}

} // namespace glimmerpad::network
