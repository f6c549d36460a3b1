/*
 * Builds the staff view of deposits by joining each one with local facts: its appointment or
 * booking request, guests, service lines, checkout credit and refund records. One private pass
 * collects the facts for the whole list in bulk queries, then visits the deposits in input order.
 * Each visit hands the deposit and its facts to one shared writer, which targets either a JSON
 * tree or a text stream, so both outputs have the same members in the same order. The facts point
 * into maps owned by that pass and hold only during the visit. The single-deposit entry point
 * reports a failure and falls back to default facts with no actions.
 */
#include "core/deposits/deposit_enricher.h"

#include "core/appointments/appointment_read_model.h"
#include "core/appointments/appointment_text.h"
#include "core/network/server/local_time_text.h"
#include "core/utils/json_sink.h"
#include "core/booking/booking_items.h"
#include "core/database/app_database.h"
#include "core/deposits/deposit_action_rules.h"
#include "core/deposits/deposit_refund_proofs.h"
#include "core/deposits/online_deposits_gateway.h"
#include "core/online_booking/deposit_ledger.h"
#include "core/online_booking/deposit_refund_intents.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace glimmerpad::deposits {

namespace {

using nlohmann::ordered_json;
using online_booking::OnlineDeposit;

// Takes text only and converts nothing: a null, number or other value gives none.
std::optional<std::string> enrichText(const db::SqlValue& v) {
    if (const auto* t = std::get_if<std::string>(&v))
        return *t;
    return std::nullopt;
}

// Accepts a real as well as an integer, cutting it toward zero (3.9 gives 3). Null and text give
// none, so callers that dereference the result directly rely on the column holding a number.
std::optional<std::int64_t> enrichInt(const db::SqlValue& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return *i;
    if (const auto* d = std::get_if<double>(&v))
        return static_cast<std::int64_t>(*d);
    return std::nullopt;
}

ordered_json textOrNull(const std::optional<std::string>& v) {
    return v ? ordered_json(*v) : ordered_json(nullptr);
}

// Three ids give "?, ?, ?". Zero gives an empty string, so callers skip their query when the id
// list is empty.
std::string enrichPlaceholders(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += i ? ", ?" : "?";
    return out;
}

// Works for the vectors and sets of text or integer ids used here. The values follow the
// container's own order and there is one per placeholder, so pass the same container's size to
// enrichPlaceholders.
template <class T>
std::vector<db::SqlValue> enrichBinds(const T& ids) {
    std::vector<db::SqlValue> out;
    for (const auto& id : ids)
        out.emplace_back(id);
    return out;
}

// Dollars of a price column as whole cents, halves away from zero.
std::int64_t priceCentsOf(double price) {
    // Rounding matters because prices are binary fractions: 0.29 * 100 comes to just under 29,
    // which a plain cast would turn into 28.
    return static_cast<std::int64_t>(std::llround(price * 100.0));
}

// The column holds whole seconds since the epoch. A value that is not a number gives none, which
// ends up as null in the output rather than as a 1970 date.
std::optional<std::string> localTimeOf(const db::SqlValue& v) {
    const auto secs = enrichInt(v);
    if (!secs)
        return std::nullopt;
    return network::isoLocalText(db::DateTime::fromSecsSinceEpoch(*secs));
}

// None, empty text and text of whitespace alone all count as blank. The lambda takes unsigned char
// because std::isspace is undefined for negative values, which bytes of UTF-8 text can be where
// char is signed.
bool blank(const std::optional<std::string>& v) {
    if (!v)
        return true;
    return std::all_of(v->begin(), v->end(), [](unsigned char c) { return std::isspace(c); });
}

// One service line of a booking: the guest it is for, the service's name and price (none for an
// open price) and the staff member's name.
struct ServiceLine {
    std::int64_t guestIndex = 0;
    std::string name;
    std::optional<std::int64_t> priceCents;
    std::optional<std::string> staffName;
};

// Who booked and for what, from the booking's appointment or its online booking request.
struct BookedFacts {
    std::optional<std::string> customerName, customerPhone;
    // Not owned. The vector must outlive every copy of this struct, as copying it copies only the
    // pointer.
    const std::vector<ServiceLine>* lines = nullptr; // none: null names and lines
    std::optional<std::string> scheduledAt, scheduledEndAt;
    std::optional<std::int64_t> guestCount;
    std::optional<bool> isGroup;
};

// A shared empty list for an appointment with no service lines. Pointing at it makes the writer
// emit empty arrays, while a null pointer makes it emit null. It is static so that the pointer
// stays valid.
const std::vector<ServiceLine>& noLines() {
    static const std::vector<ServiceLine> none;
    return none;
}

// One appointment row of a booking. A booking can have several; one is chosen for display, but the
// credit and refund facts are gathered over all of them.
struct AppointmentFacts {
    std::int64_t id = 0;
    std::string bookingId;
    std::optional<std::int64_t> customerId;
    std::optional<std::string> bookedName;
    std::optional<std::string> status;
    std::optional<std::string> depositStatus;
    db::SqlValue scheduledAt;
    db::SqlValue endAt;
};

// The default keys of the store's facts, in their order.
ordered_json enrichmentDefaults() {
    // Used only when enrichment fails. The keys must match the store facts written by
    // writeEnriched, so a member added there needs a default here too, or the fallback object will
    // lack it.
    ordered_json out = ordered_json::object();
    for (const char* key : {"appointmentId", "customerName", "customerPhone", "serviceNames", "serviceLines",
                            "scheduledAt", "scheduledEndAt", "guestCount", "isGroup", "appointmentStatus"})
        out[key] = nullptr;
    out["bookingLive"] = false;
    out["creditedAtCheckout"] = false;
    out["creditedTicketId"] = nullptr;
    out["creditedTicketNumber"] = nullptr;
    out["returnedByBill"] = false;
    out["surplusBooked"] = false;
    out["refundCheckPending"] = false;
    out["pendingProofTicketId"] = nullptr;
    out["corruptProofTicketId"] = nullptr;
    out["corruptIntent"] = false;
    out["handledExternally"] = false;
    return out;
}

// The lines of the items, each with its service's name and price and its staff member's name.
std::vector<ServiceLine> serviceLinesOf(const std::vector<booking::BookingServiceItem>& items,
                                       const std::map<std::int64_t, std::pair<std::string, std::optional<std::int64_t>>>& services,
                                       const std::map<std::int64_t, std::string>& staff) {
    std::vector<ServiceLine> lines;
    for (const auto& item : items) {
        const auto service = services.find(item.serviceId);
        // An item whose service is not found gives no line, since there is no name or price to
        // show. An unknown staff member only leaves the staff name empty.
        if (service == services.end())
            continue;
        const auto member = staff.find(item.staffId);
        lines.push_back(ServiceLine{item.guestIndex, service->second.first, service->second.second,
                                    member == staff.end() ? std::nullopt : std::optional<std::string>(member->second)});
    }
    return lines;
}

// The booking requests' facts, with the lines they own.
struct RequestFacts {
    BookedFacts booked;
    std::vector<ServiceLine> lines;
};

// The facts of the booking requests of bookings without an appointment, keyed by booking id.
std::map<std::string, RequestFacts> requestFacts(db::AppDatabase& db, const std::vector<std::string>& bookingIds) {
    std::map<std::string, RequestFacts> out;
    if (bookingIds.empty())
        return out;
    // Ordering by id matters: when several requests share a booking id, the loop further down
    // keeps the first row, so the lowest id wins.
    const auto rows = db.select("SELECT cloud_booking_id, services_json, guests_json, customer_name, customer_phone, "
                                "requested_start, requested_end FROM booking_requests WHERE cloud_booking_id IN (" +
                                    enrichPlaceholders(bookingIds.size()) + ") ORDER BY id",
                                enrichBinds(bookingIds));
    if (rows.empty())
        return out;
    std::vector<std::vector<booking::BookingServiceItem>> items;
    std::set<std::int64_t> serviceIds, staffIds;
    for (const auto& row : rows) {
        auto decoded = booking::decodeBookingServices(enrichText(row[1]).value_or(""));
        // Puts the lines in guest order, then in their order within the guest, like the ORDER BY
        // used for appointment lines. The stable sort keeps the decoded order for ties.
        std::stable_sort(decoded.begin(), decoded.end(), [](const auto& a, const auto& b) {
            return a.guestIndex != b.guestIndex ? a.guestIndex < b.guestIndex : a.sortOrder < b.sortOrder;
        });
        for (const auto& item : decoded) {
            serviceIds.insert(item.serviceId);
            staffIds.insert(item.staffId);
        }
        // Added for every row, even one skipped later as a duplicate, so that items[i] always
        // belongs to rows[i].
        items.push_back(std::move(decoded));
    }
    std::map<std::int64_t, std::pair<std::string, std::optional<std::int64_t>>> services;
    if (!serviceIds.empty())
        for (const auto& s : db.select("SELECT id, name, price, price_type FROM services WHERE id IN (" +
                                           enrichPlaceholders(serviceIds.size()) + ")",
                                       enrichBinds(serviceIds))) {
            // A price column may come back as a real or an integer, so both are read. A null price
            // counts as 0.
            const double price = std::holds_alternative<double>(s[2]) ? std::get<double>(s[2])
                                                                       : static_cast<double>(enrichInt(s[2]).value_or(0));
            // An open price is stored as none instead of 0, so the output tells "set at checkout"
            // from "free".
            services[*enrichInt(s[0])] = {enrichText(s[1]).value_or(""),
                                          enrichText(s[3]) == "open" ? std::nullopt
                                                                     : std::optional<std::int64_t>(priceCentsOf(price))};
        }
    std::map<std::int64_t, std::string> staff;
    if (!staffIds.empty())
        for (const auto& s : db.select("SELECT id, name FROM staff WHERE id IN (" + enrichPlaceholders(staffIds.size()) + ")",
                                       enrichBinds(staffIds)))
            staff[*enrichInt(s[0])] = enrichText(s[1]).value_or("");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const auto booking = enrichText(row[0]);
        if (!booking || out.count(*booking))
            continue;
        auto guests = booking::decodeBookingGuests(enrichText(row[2]));
        std::stable_sort(guests.begin(), guests.end(), [](const auto& a, const auto& b) { return a.guestIndex < b.guestIndex; });
        // Points into this iteration's guests vector, which must not change while the pointer is
        // in use. After the sort it is the guest with the lowest index.
        const booking::BookingGuestItem* first = guests.empty() ? nullptr : &guests.front();
        const auto name = enrichText(row[3]);
        const auto phone = enrichText(row[4]);
        RequestFacts& facts = out[*booking];
        // The request's own name comes first, then the first guest's, then none. Blank text is
        // passed over, so a request named "  " whose first guest is "Ann" gives "Ann". The phone
        // is picked separately by the same rule, so the two can come from different places.
        facts.booked.customerName = !blank(name) ? name : first && !blank(first->name) ? first->name : std::nullopt;
        facts.booked.customerPhone = !blank(phone) ? phone : first && !blank(first->phone) ? first->phone : std::nullopt;
        facts.lines = serviceLinesOf(items[i], services, staff);
        facts.booked.scheduledAt = localTimeOf(row[5]);
        facts.booked.scheduledEndAt = localTimeOf(row[6]);
        // Starts with 0 so that the booker counts even if nothing mentions guest 0. Indexes from
        // guests and items are merged: guest 1 plus items for guests 0 and 2 give {0, 1, 2}, a
        // count of 3 and a group. Items whose service is unknown still count here, although they
        // produce no line.
        std::set<std::int64_t> indexes{0};
        for (const auto& g : guests)
            indexes.insert(g.guestIndex);
        for (const auto& item : items[i])
            indexes.insert(item.guestIndex);
        facts.booked.guestCount = static_cast<std::int64_t>(indexes.size());
        facts.booked.isGroup = indexes.size() > 1;
        // Returning the map keeps its elements in place too, so this pointer remains good for the
        // caller as long as the map itself lives.
        facts.booked.lines = &facts.lines; // a map's element stays where it is
    }
    return out;
}

// The store's facts of one deposit, before they are written out.
struct EnrichedFacts {
    std::optional<std::int64_t> appointmentId;
    // The lines pointer in here, like the ticket number pointer below, refers to maps local to
    // forEachEnriched. Do not keep this struct after the visit returns.
    BookedFacts booked;
    std::optional<std::string> appointmentStatus;
    bool bookingLive = false, creditedAtCheckout = false, returnedByBill = false, surplusBooked = false;
    std::optional<std::int64_t> creditedTicketId;
    const std::optional<std::string>* creditedTicketNumber = nullptr; // none: the ticket's id
    bool refundCheckPending = false;
    std::optional<std::int64_t> pendingProofTicketId;
    std::optional<std::int64_t> corruptProofTicketId;
    bool corruptIntent = false, handledExternally = false;
};

// The instant as UTC text with milliseconds and a trailing Z, as the deposit's own JSON writes it.
std::string utcIsoText(const QDateTime& at) {
    // An invalid time has no usable millisecond value to split up, so it is left to Qt's
    // formatter.
    if (!at.isValid())
        return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString() + "Z";
    const std::int64_t ms = at.toMSecsSinceEpoch();
    std::int64_t days = ms / 86400000, rest = ms % 86400000;
    // Division cuts toward zero, so a time before 1970 leaves a negative remainder. Borrowing a
    // day fixes that: -1 ms becomes day -1 with 86399999 ms left, which is 1969-12-31 at
    // 23:59:59.999.
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    // Days since 1970-01-01 to the civil date (the proleptic Gregorian calendar).
    const std::int64_t z = days + 719468;
    // An era is 400 years, or 146097 days, counted from 1 March of year 0. Negative days are
    // shifted first so that the division rounds down. Day 0 of 1970 gives z = 719468 and era 4.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // The year within the era, 0 to 399, after taking leap days out. For 1970-01-01, doe is 135080
    // and this gives 369.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    // Day of a year that starts on 1 March, which puts the leap day last so that it shifts no
    // other month. The example gives 306.
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March as 0. The 153 is the number of days in five months running from
    // March, which reproduces the 31 and 30 day pattern. Day 306 gives month 10, and then day 1.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    // Turns the March-based month back into 1 to 12: 10 becomes January. January and February
    // belong to the next calendar year, hence the 1 added below: 369 + 1600 + 1 = 1970.
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    // Outside four-digit years the fixed-width text below no longer applies, so Qt formats these
    // as well.
    if (year < 1000 || year > 9999)
        return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString() + "Z";
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", int(year), int(month), int(day),
                  int(rest / 3600000), int(rest / 60000 % 60), int(rest / 1000 % 60), int(rest % 1000));
    return text;
}

// One enriched deposit: its own members, the store's facts, the actions on offer and a failed
// refund's amount, into either end of the JSON writer.
template <class Sink>
void writeEnriched(Sink& w, const OnlineDeposit& d, const EnrichedFacts& f) {
    w.beginObject(42);
    w.member("id", d.id);
    w.member("kind", d.kind);
    w.member("bookingId", d.bookingId);
    w.member("status", d.status);
    w.member("amountCents", d.amountCents);
    w.member("remainingCents", d.remainingCents);
    w.member("capturedAmountCents", d.capturedAmountCents);
    w.member("refundCents", d.refundCents);
    w.member("refundedCents", d.refundedCents);
    w.member("refundableCents", d.refundableCents);
    w.member("currency", d.currency);
    w.member("cardBrand", d.cardBrand);
    w.member("cardLast4", d.cardLast4);
    w.member("createdAt", utcIsoText(d.createdAt));
    w.member("updatedAt", utcIsoText(d.updatedAt));
    w.member("voidReason", d.voidReason);
    w.member("voidedAt", d.voidedAt ? std::optional<std::string>(utcIsoText(*d.voidedAt)) : std::nullopt);
    const BookedFacts& b = f.booked;
    w.member("appointmentId", f.appointmentId);
    w.member("customerName", b.customerName);
    w.member("customerPhone", b.customerPhone);
    // Names and lines come from the same list in the same order, so entry n of one matches entry n
    // of the other. Both are null when nothing is known of the booking.
    w.key("serviceNames");
    if (b.lines) {
        w.beginArray();
        for (const auto& line : *b.lines)
            w.value(line.name);
        w.endArray();
    } else {
        w.value(nullptr);
    }
    w.key("serviceLines");
    if (b.lines) {
        w.beginArray();
        for (const auto& line : *b.lines) {
            w.beginObject(4);
            w.member("guestIndex", line.guestIndex);
            w.member("name", line.name);
            w.member("priceCents", line.priceCents);
            w.member("staffName", line.staffName);
            w.endObject();
        }
        w.endArray();
    } else {
        w.value(nullptr);
    }
    w.member("scheduledAt", b.scheduledAt);
    w.member("scheduledEndAt", b.scheduledEndAt);
    w.member("guestCount", b.guestCount);
    w.member("isGroup", b.isGroup);
    w.member("appointmentStatus", f.appointmentStatus);
    w.member("bookingLive", f.bookingLive);
    w.member("creditedAtCheckout", f.creditedAtCheckout);
    w.member("creditedTicketId", f.creditedTicketId);
    // Prefers the ticket's order number and falls back to its id: ticket 512 without an order
    // number is shown as 512. With no credited ticket, the id is none as well and the member is
    // null.
    w.key("creditedTicketNumber");
    if (f.creditedTicketNumber && f.creditedTicketNumber->has_value())
        w.value(**f.creditedTicketNumber);
    else
        w.value(f.creditedTicketId);
    w.member("returnedByBill", f.returnedByBill);
    w.member("surplusBooked", f.surplusBooked);
    w.member("refundCheckPending", f.refundCheckPending);
    w.member("pendingProofTicketId", f.pendingProofTicketId);
    w.member("corruptProofTicketId", f.corruptProofTicketId);
    w.member("corruptIntent", f.corruptIntent);
    w.member("handledExternally", f.handledExternally);
    // The actions are worked out from the same facts that were just written, so the two cannot
    // disagree within one object. The unreadable-record members are not passed on themselves; they
    // reach the rules only where they also set refundCheckPending.
    DepositActionFacts facts;
    facts.hasBookingId = d.bookingId.has_value();
    facts.pendingRefundItem = d.kind == "pending_refund";
    facts.creditedAtCheckout = f.creditedAtCheckout;
    facts.returnedByBill = f.returnedByBill;
    facts.surplusBooked = f.surplusBooked;
    facts.handled = f.handledExternally;
    facts.refundPending = f.refundCheckPending;
    w.member("allowedActions", allowedDepositActions(facts, d.capturedAmountCents.value_or(0), d.refundableCents, d.status));
    if (d.status == "refund_failed") {
        // The amount the refund was meant to return: the requested refund if known, else what was
        // captured, else the deposit's amount.
        const std::int64_t base = d.refundCents ? *d.refundCents : d.capturedAmountCents ? *d.capturedAmountCents : d.amountCents;
        if (!d.refundedCents || *d.refundedCents <= 0) {
            w.member("failedRefundCents", base);
        } else {
            // After a partial refund only the rest has failed, and never more than what is left of
            // the capture. With 5000 requested, 4000 captured and 1500 refunded, 5000 - 1500 =
            // 3500 is cut to 4000 - 1500 = 2500.
            std::int64_t failed = base - *d.refundedCents;
            if (d.capturedAmountCents)
                failed = std::min(failed, *d.capturedAmountCents - *d.refundedCents);
            // When nothing is left, the member is left out entirely, so readers must treat it as
            // optional even for a failed refund.
            if (failed >= 1)
                w.member("failedRefundCents", failed);
        }
    }
    w.endObject();
}

} // namespace

// The id of a list item that stands for a refund proof without a booking, such as
// "pending:ticket:42". forEachEnriched compares deposit ids with this text to find the proof
// again, so whoever creates such items must use this function.
std::string orphanProofItemId(std::int64_t ticketId) {
    return "pending:ticket:" + std::to_string(ticketId);
}

// Calls visit once per deposit, in input order. All queries run before the first visit and take
// whole id lists, so their number does not grow with the list. A given set of handled ids replaces
// the gateway's own, even when it is empty.
template <class Emit>
void DepositEnricher::forEachEnriched(const std::vector<OnlineDeposit>& deposits,
                                      const std::optional<std::set<std::string>>& given, Emit&& visit) {
    db::AppDatabase& db = gateway_.database();
    // 1-2. The bookings and their appointments, each booking's chosen one.
    std::vector<std::string> bookingIds;
    {
        // Several deposits can share a booking, so each id is kept once, in order of first
        // appearance.
        std::set<std::string> seen;
        for (const auto& d : deposits)
            if (d.bookingId && seen.insert(*d.bookingId).second)
                bookingIds.push_back(*d.bookingId);
    }
    std::map<std::string, std::vector<AppointmentFacts>> byBooking;
    std::vector<std::int64_t> appointmentIds;
    if (!bookingIds.empty())
        for (const auto& row : db.select("SELECT id, cloud_booking_id, customer_id, booked_name, status, deposit_status, "
                                         "scheduled_at, end_at FROM appointments WHERE cloud_booking_id IN (" +
                                             enrichPlaceholders(bookingIds.size()) + ") ORDER BY id",
                                         enrichBinds(bookingIds))) {
            AppointmentFacts a;
            a.id = *enrichInt(row[0]);
            a.bookingId = enrichText(row[1]).value_or("");
            a.customerId = enrichInt(row[2]);
            a.bookedName = enrichText(row[3]);
            a.status = enrichText(row[4]);
            a.depositStatus = enrichText(row[5]);
            a.scheduledAt = row[6];
            a.endAt = row[7];
            // Ids of all the appointments are kept, not just the chosen ones, because a credit or
            // refund may sit on another appointment of the same booking.
            appointmentIds.push_back(a.id);
            byBooking[a.bookingId].push_back(std::move(a));
        }
    // Points into the vectors of byBooking, so that map must not gain or lose appointments from
    // here on.
    std::map<std::string, const AppointmentFacts*> chosen;
    for (const auto& [booking, list] : byBooking) {
        // Rows arrive in id order. The first appointment with a deposit status is taken, otherwise
        // the oldest: for ids 7, 9 and 12 where 9 and 12 have a status, 9 is picked.
        const AppointmentFacts* pick = &list.front();
        for (const auto& a : list)
            if (a.depositStatus) {
                pick = &a;
                break;
            }
        chosen[booking] = pick;
    }
    // 3. The facts of every appointment of those bookings, and of the bookings.
    const auto credited = network::appointmentsEverCreditedAtCheckout(db, appointmentIds);
    std::map<std::int64_t, std::pair<std::int64_t, std::optional<std::string>>> creditTickets;
    if (!appointmentIds.empty())
        for (const auto& row : db.select("SELECT t.appointment_id AS appt, t.id AS id, t.order_number AS num FROM payments p "
                                         "JOIN tickets t ON t.id = p.ticket_id WHERE p.method = ? AND p.amount > 0 AND "
                                         "t.appointment_id IN (" +
                                             enrichPlaceholders(appointmentIds.size()) + ") ORDER BY t.id",
                                         [&] {
                                             // The method comes first because its placeholder
                                             // stands before the id list in the query.
                                             std::vector<db::SqlValue> binds{std::string("online_deposit")};
                                             for (auto id : appointmentIds)
                                                 binds.emplace_back(id);
                                             return binds;
                                         }())) {
            const auto appt = *enrichInt(row[0]);
            // Keeps the ticket with the lowest id. A ticket with several matching payments appears
            // in several rows, and those repeats are dropped here too.
            if (creditTickets.count(appt))
                continue;
            const auto id = *enrichInt(row[1]);
            creditTickets[appt] = {id, enrichText(row[2])};
        }
    const auto returned = appointmentsReturnedByBill(db, appointmentIds);
    const auto proofTickets = DepositRefundProofs::proofTicketsByAppointment(db, appointmentIds);
    const auto surplus = online_booking::bookingsWithDepositSurplus(db, bookingIds);
    const auto withIntent = online_booking::DepositRefundIntents::bookingsWithIntent(db, bookingIds);
    // 4-5. Unreadable refund records, read only when any record exists.
    std::set<std::string> corruptIntents;
    if (online_booking::DepositRefundIntents::anyExist(db))
        for (const auto& intent : online_booking::DepositRefundIntents::all(db))
            if (intent.corrupt)
                corruptIntents.insert(intent.bookingId);
    std::vector<std::pair<std::optional<std::string>, std::int64_t>> corruptProofs;
    if (DepositRefundProofs::anyExist(db))
        for (const auto& [booking, proof] : DepositRefundProofs::all(db))
            if (proof.corrupt)
                corruptProofs.emplace_back(booking, proof.ticketId);
    // 6. The deposits paid back on the terminal.
    const std::set<std::string> handled = given ? *given : gateway_.handledDepositIds();
    // 7. A deposit paid back on the terminal that the cloud refunded as well: said once per status.
    for (const auto& d : deposits) {
        if (!handled.count(d.id) || (d.status != "refunding" && d.status != "refunded"))
            continue;
        // The set is a member, so the report is not repeated when the same enricher sees the
        // deposit again. The status is part of the key: moving from "refunding" to "refunded" is
        // reported once more.
        if (!warnedDoubleRefunds_.insert(d.id + ":" + d.status).second)
            continue;
        gateway_.report("online_deposit_handled_then_cloud_refunded",
                        "a deposit marked as refunded on the terminal was refunded by the cloud too: possible double refund",
                        ordered_json{{"depositId", d.id},
                                     {"bookingId", textOrNull(d.bookingId)},
                                     {"status", d.status},
                                     {"refundCents", d.refundCents ? ordered_json(*d.refundCents) : ordered_json(nullptr)},
                                     {"moneyRisk", true}});
    }
    // 8-9. Customers, lines and guests of the chosen appointments; requests of the other bookings.
    std::set<std::int64_t> customerIds, chosenIds;
    std::vector<std::string> withoutAppointment;
    for (const auto& booking : bookingIds) {
        const auto it = chosen.find(booking);
        if (it == chosen.end()) {
            // These bookings have only their online request to describe them, so they are looked
            // up in requestFacts below.
            withoutAppointment.push_back(booking);
            continue;
        }
        chosenIds.insert(it->second->id);
        if (it->second->customerId)
            customerIds.insert(*it->second->customerId);
    }
    std::map<std::int64_t, std::pair<std::optional<std::string>, std::optional<std::string>>> customers;
    if (!customerIds.empty())
        for (const auto& row : db.select("SELECT id, name, phone FROM customers WHERE id IN (" +
                                             enrichPlaceholders(customerIds.size()) + ")",
                                         enrichBinds(customerIds)))
            customers[*enrichInt(row[0])] = {enrichText(row[1]), enrichText(row[2])};
    std::map<std::int64_t, std::vector<ServiceLine>> lines;
    std::map<std::int64_t, std::set<std::int64_t>> guests;
    if (!chosenIds.empty()) {
        // The plain join drops a line whose service is gone, while the left join keeps one without
        // a staff member. This matches what serviceLinesOf does for requests.
        for (const auto& row : db.select("SELECT l.appointment_id, l.guest_index, s.name, s.price, s.price_type, st.name "
                                         "FROM appointment_services l JOIN services s ON s.id = l.service_id LEFT JOIN "
                                         "staff st ON st.id = l.staff_id WHERE l.appointment_id IN (" +
                                             enrichPlaceholders(chosenIds.size()) +
                                             ") ORDER BY l.appointment_id, l.guest_index, l.sort_order, l.id",
                                         enrichBinds(chosenIds))) {
            const double price = std::holds_alternative<double>(row[3]) ? std::get<double>(row[3])
                                                                         : static_cast<double>(enrichInt(row[3]).value_or(0));
            lines[*enrichInt(row[0])].push_back(
                ServiceLine{enrichInt(row[1]).value_or(0), enrichText(row[2]).value_or(""),
                            enrichText(row[4]) == "open" ? std::nullopt : std::optional<std::int64_t>(priceCentsOf(price)),
                            enrichText(row[5])});
        }
        // Removed guests are excluded and the set ignores repeated indexes. Guest numbers on
        // service lines are not counted here, unlike for booking requests.
        for (const auto& row : db.select("SELECT appointment_id, guest_index FROM appointment_guests WHERE removed_at IS NULL "
                                         "AND appointment_id IN (" +
                                             enrichPlaceholders(chosenIds.size()) + ")",
                                         enrichBinds(chosenIds)))
            guests[*enrichInt(row[0])].insert(enrichInt(row[1]).value_or(0));
    }
    const auto requests = requestFacts(db, withoutAppointment);

    // 10-11. One object per deposit, its members written in their order once.
    for (const auto& d : deposits) {
        EnrichedFacts f;
        // A deposit without a booking gets end(), so it takes the same branch as a booking without
        // an appointment.
        const auto pick = d.bookingId ? chosen.find(*d.bookingId) : chosen.end();
        // A proof is matched by booking id when the deposit has one. Otherwise the deposit may
        // itself be the item made for that ticket, which its id shows. The first match is enough.
        for (const auto& [booking, ticket] : corruptProofs)
            if ((d.bookingId && booking == d.bookingId) || (!d.bookingId && d.id == orphanProofItemId(ticket))) {
                f.corruptProofTicketId = ticket;
                break;
            }
        const bool intent = d.bookingId && withIntent.count(*d.bookingId);
        if (pick != chosen.end()) {
            const AppointmentFacts& a = *pick->second;
            const auto& all = byBooking[*d.bookingId];
            f.appointmentId = a.id;
            const auto customer = a.customerId ? customers.find(*a.customerId) : customers.end();
            // Any booked name that is not null wins over the customer record. The phone has no
            // such override and comes from the customer alone.
            if (a.bookedName)
                f.booked.customerName = a.bookedName;
            else if (customer != customers.end())
                f.booked.customerName = customer->second.first;
            if (customer != customers.end())
                f.booked.customerPhone = customer->second.second;
            const auto l = lines.find(a.id);
            f.booked.lines = l == lines.end() ? &noLines() : &l->second;
            f.booked.scheduledAt = localTimeOf(a.scheduledAt);
            f.booked.scheduledEndAt = localTimeOf(a.endAt);
            std::size_t guestCount = 1; // the booker, guest 0, always counts
            // Guest 0 is added only if the rows lack it: guests {1, 2} count as 3, guests {0, 1}
            // as 2.
            if (const auto g = guests.find(a.id); g != guests.end())
                guestCount = g->second.size() + (g->second.count(0) ? 0 : 1);
            f.booked.guestCount = static_cast<std::int64_t>(guestCount);
            f.booked.isGroup = guestCount > 1;
            f.appointmentStatus = a.status;
            f.bookingLive = a.status == "scheduled" || a.status == "checked_in";
            // One credited or returned appointment marks the whole booking, even if it is not the
            // one displayed. For the proof ticket, the first appointment in id order that has one
            // wins.
            for (const auto& each : all) {
                f.creditedAtCheckout = f.creditedAtCheckout || credited.count(each.id);
                f.returnedByBill = f.returnedByBill || returned.count(each.id);
                if (!f.pendingProofTicketId)
                    if (const auto pt = proofTickets.find(each.id); pt != proofTickets.end())
                        f.pendingProofTicketId = pt->second;
            }
            // Stops at the first appointment with a crediting ticket, so id and number always come
            // from the same ticket. The number is a pointer into creditTickets, which outlives the
            // loop.
            for (const auto& each : all)
                if (const auto ct = creditTickets.find(each.id); ct != creditTickets.end()) {
                    f.creditedTicketId = ct->second.first;
                    f.creditedTicketNumber = &ct->second.second;
                    break;
                }
            f.surplusBooked = surplus.count(*d.bookingId) > 0;
            // Either record alone marks the refund as still to be checked: an intent on the
            // booking or a proof on any of its appointments.
            f.refundCheckPending = intent || f.pendingProofTicketId.has_value();
        } else {
            // Copies the request's facts, whose lines pointer still refers to the entry in
            // requests. If no request is found either, the facts stay null.
            if (d.bookingId)
                if (const auto r = requests.find(*d.bookingId); r != requests.end())
                    f.booked = r->second.booked;
            if (!d.bookingId) {
                // Only a proof with no booking counts here. It makes the item pending as well as
                // corrupt, so the action rules see an open refund check.
                for (const auto& [booking, ticket] : corruptProofs)
                    if (!booking && d.id == orphanProofItemId(ticket)) {
                        f.pendingProofTicketId = ticket;
                        break;
                    }
                f.refundCheckPending = f.pendingProofTicketId.has_value();
            } else {
                // Proof tickets are looked up through appointments, so without one only an intent
                // can make the check pending.
                f.refundCheckPending = intent;
            }
        }
        f.corruptIntent = d.bookingId && corruptIntents.count(*d.bookingId) > 0;
        f.handledExternally = handled.count(d.id) > 0;
        visit(d, f);
    }
}

std::vector<ordered_json> DepositEnricher::enrich(const std::vector<OnlineDeposit>& deposits,
                                                  const std::optional<std::set<std::string>>& handled) {
    std::vector<ordered_json> out;
    out.reserve(deposits.size());
    forEachEnriched(deposits, handled, [&out](const OnlineDeposit& d, const EnrichedFacts& f) {
        // A new sink for each deposit, since take() hands over the finished object.
        utils::JsonDomSink w;
        writeEnriched(w, d, f);
        out.push_back(w.take());
    });
    return out;
}

// Writes the array straight into the caller's text instead of building a tree first. The elements
// come from the same pass and writer as in enrich.
void DepositEnricher::enrichInto(utils::JsonTextSink& w, const std::vector<OnlineDeposit>& deposits,
                                 const std::optional<std::set<std::string>>& handled) {
    w.beginArray();
    forEachEnriched(deposits, handled, [&w](const OnlineDeposit& d, const EnrichedFacts& f) { writeEnriched(w, d, f); });
    w.endArray();
}

ordered_json DepositEnricher::enrichOneSafely(const OnlineDeposit& deposit, const std::optional<std::set<std::string>>& handled) {
    try {
        // One deposit in always gives one object out, so front() is there.
        auto list = enrich({deposit}, handled);
        return std::move(list.front());
    } catch (const std::exception& e) {
        // The failure is reported with the original exception and does not reach the caller. Only
        // exceptions derived from std::exception are handled this way.
        gateway_.report("online_deposit_enrich_failed", e.what(),
                        ordered_json{{"bookingId", textOrNull(deposit.bookingId)}, {"depositId", deposit.id}},
                        std::current_exception());
        ordered_json o = deposit.toJson();
        const ordered_json defaults = enrichmentDefaults();
        // Lays the defaults over the deposit's own JSON, so readers still find every store member,
        // with null or false in place of facts that could not be read.
        for (const auto& [key, value] : defaults.items())
            o[key] = value;
        // With the facts unknown, no action is offered: the false defaults could otherwise make a
        // deposit that was already credited or paid back look refundable.
        o["allowedActions"] = ordered_json::array();
        return o;
    }
}

} // namespace glimmerpad::deposits
