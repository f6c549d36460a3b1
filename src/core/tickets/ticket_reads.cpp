#include "core/tickets/ticket_reads.h"

#include "core/models/json_read.h"
#include "core/network/http/http_types.h"
#include "core/network/server/request_values.h"
#include "core/sales/membership_tier_lookup.h"
#include "core/sales/ticket_json.h"
#include "core/sales/ticket_totals.h"
#include "core/staff/staff_records.h"
#include "core/utils/calendar_days.h"
#include "core/utils/json_members.h"
#include "core/utils/voucher_serial.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace glimmerpad::network {

using RJson = nlohmann::ordered_json;

namespace {

std::optional<std::string> ticketReadParam(const HttpRequest& request, const char* name) {
    auto v = queryValue(request, name);
    if (v && v->empty())
        return std::nullopt;
    return v;
}

std::string ticketReadTrimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> ticketReadSplit(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        out.push_back(
            ticketReadTrimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

std::int64_t ticketReadStrictInt(const std::string& text, const char* what) {
    const auto v = parseDecimal(text);
    if (!v)
        throw std::invalid_argument(std::string(what) + " is not an integer");
    return *v;
}

// A date gives its local midnight, a date-time that instant; `plusDay` moves it one calendar day on.
db::DateTime ticketReadDate(const std::string& text, bool plusDay) {
    auto parsed = models::parseIsoDateTime(text);
    if (!parsed)
        throw std::invalid_argument("date is not ISO 8601");
    if (plusDay)
        parsed = utils::addCalendarDays(*parsed, 1);
    return db::DateTime::fromQDateTime(*parsed);
}

QString ticketReadDigits(const QString& text) {
    QString out;
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

bool ticketReadIsDecimal(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    return pattern.match(text).hasMatch();
}

} // namespace

TicketListQuery readTicketListQuery(const HttpRequest& request) {
    TicketListQuery q;
    if (auto status = ticketReadParam(request, "status"))
        for (auto& s : ticketReadSplit(*status))
            q.statuses.push_back(std::move(s));
    if (auto v = ticketReadParam(request, "customerId"))
        q.customerId = ticketReadStrictInt(*v, "customerId");
    if (auto v = ticketReadParam(request, "staffId"))
        q.staffId = ticketReadStrictInt(*v, "staffId");
    if (auto v = ticketReadParam(request, "startDate"))
        q.from = ticketReadDate(*v, false);
    if (auto v = ticketReadParam(request, "endDate"))
        q.until = ticketReadDate(*v, true);
    if (auto v = ticketReadParam(request, "sort"))
        q.sort = *v;
    if (auto v = ticketReadParam(request, "q"))
        q.q = QString::fromStdString(*v).trimmed().toLower().toStdString();
    return q;
}

int ticketSearchRank(const HydratedTicket& h, const QString& query) {
    const QString digits = ticketReadDigits(query);
    const QString serial = utils::canonicalVoucherSerial(query);
    int rank = 0;
    auto raise = [&](int r) { rank = std::max(rank, r); };

    if (!serial.isEmpty()) {
        for (const auto& v : h.vouchers)
            if (QString::fromStdString(v.line.code) == serial)
                raise(4);
        for (const auto& s : h.services)
            if (s.voucherCode && QString::fromStdString(*s.voucherCode) == serial)
                raise(4);
    }
    if (!digits.isEmpty() && h.ticket.orderNumber && digits == QString::number(*h.ticket.orderNumber))
        raise(4);
    if (rank == 4)
        return rank;

    bool hasLetter = false;
    for (QChar c : query)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            hasLetter = true;
    for (const auto& c : h.customers) {
        const QString name = QString::fromStdString(c.name).toLower();
        const QString phone = c.phone ? ticketReadDigits(QString::fromStdString(*c.phone)) : QString();
        if (!digits.isEmpty() && phone == digits)
            raise(3);
        if (name.startsWith(query))
            raise(2);
        else if (name.contains(query))
            raise(1);
        if (digits.size() >= 4 && !hasLetter && phone.contains(digits))
            raise(1);
    }
    if (h.customers.empty()) {
        const QString guest = QStringLiteral("guest");
        if (guest.startsWith(query))
            raise(2);
        else if (guest.contains(query))
            raise(1);
    }
    if (rank >= 1)
        return rank;
    for (const auto& s : h.services)
        for (const auto& a : s.assignments)
            if (QString::fromStdString(a.staff.name).toLower().contains(query))
                return 1;
    if (ticketReadIsDecimal(query)) {
        const auto asked = Money::fromDollars(query.toDouble());
        const auto total = h.ticket.total.cents();
        if (total != 0 && asked && asked->cents() == total)
            return 1;
    }
    return rank;
}

std::map<std::int64_t, std::int64_t> ticketPartySizes(db::AppDatabase& db, const std::vector<HydratedTicket>& tickets) {
    std::map<std::int64_t, std::vector<std::int64_t>> mainByAppointment;
    for (const auto& h : tickets)
        if (h.ticket.appointmentId && !h.ticket.guestIndex)
            mainByAppointment[*h.ticket.appointmentId].push_back(h.ticket.id);
    std::map<std::int64_t, std::int64_t> out;
    if (mainByAppointment.empty())
        return out;
    std::vector<std::int64_t> appointmentIds;
    for (const auto& [id, mains] : mainByAppointment)
        appointmentIds.push_back(id);
    const auto split = splitGuestIndexes(db, appointmentIds);
    std::map<std::int64_t, std::int64_t> counted;
    for (const auto& g :
         db.appointmentGuests().select(inIds("appointment_id", appointmentIds) && db::Where("removed_at IS NULL"))) {
        auto it = split.find(g.appointmentId);
        if (it == split.end() || !it->second.count(g.guestIndex))
            ++counted[g.appointmentId];
    }
    for (const auto& [appointment, guests] : counted)
        if (guests > 0)
            for (std::int64_t ticketId : mainByAppointment[appointment])
                out[ticketId] = 1 + guests;
    return out;
}

std::string listTicketsJson(db::AppDatabase& db, const TicketListQuery& query) {
    std::string condition = "1 = 1";
    std::vector<db::SqlValue> binds;
    if (query.customerId) {
        condition = "id IN (SELECT ticket_id FROM ticket_customers WHERE customer_id = ?)";
        binds.push_back(*query.customerId);
    } else if (query.staffId) {
        condition = "id IN (SELECT ts.ticket_id FROM ticket_services ts JOIN staff_assignments sa "
                    "ON sa.ticket_service_id = ts.id WHERE sa.staff_id = ?)";
        binds.push_back(*query.staffId);
    }
    if (std::find(query.statuses.begin(), query.statuses.end(), "merged") == query.statuses.end())
        condition += " AND status <> 'merged'";
    if (!query.statuses.empty()) {
        condition += " AND status IN (SELECT value FROM json_each(?))";
        binds.push_back(nlohmann::json(query.statuses).dump());
    }
    if (query.from) {
        condition += " AND created_at >= ?";
        binds.push_back(query.from->storedSeconds());
    }
    if (query.until) {
        condition += " AND created_at < ?";
        binds.push_back(query.until->storedSeconds());
    }
    const char* order =
        query.sort == "oldest" ? "ORDER BY created_at ASC, id ASC" : "ORDER BY created_at DESC, id DESC";
    const auto rows = db.tickets().select(db::Where(condition, binds), order);

    const std::vector<HydratedTicket> hydrated = hydrateTickets(db, rows);
    std::vector<const HydratedTicket*> all;
    std::vector<std::int64_t> customerIds;
    for (const auto& h : hydrated) {
        all.push_back(&h);
        for (const auto& c : h.customers)
            customerIds.push_back(c.id);
    }
    std::sort(customerIds.begin(), customerIds.end());
    customerIds.erase(std::unique(customerIds.begin(), customerIds.end()), customerIds.end());
    const TicketCommissionContext ctx = buildCommissionContext(db, all);
    const auto tiers = fetchMembershipTiers(db);
    const auto partySizes = ticketPartySizes(db, hydrated);
    const auto alerts = loadCustomerAlerts(db, customerIds);
    // By the ticket's place in `hydrated`, which the picked pointers point into.
    std::vector<DisplayFigures> figures;
    figures.reserve(hydrated.size());
    for (const auto& h : hydrated)
        figures.push_back(displayFigures(h));
    const auto figuresOf = [&](const HydratedTicket* h) -> const DisplayFigures& {
        return figures[static_cast<std::size_t>(h - hydrated.data())];
    };

    std::vector<const HydratedTicket*> picked = all;
    if (!query.q.empty()) {
        const QString q = QString::fromStdString(query.q);
        std::vector<std::pair<int, const HydratedTicket*>> ranked;
        for (const HydratedTicket* h : all)
            if (const int r = ticketSearchRank(*h, q); r > 0)
                ranked.emplace_back(r, h);
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first)
                return a.first > b.first;
            return a.second->ticket.createdAt > b.second->ticket.createdAt;
        });
        picked.clear();
        for (const auto& [r, h] : ranked)
            picked.push_back(h);
    } else if (query.sort == "amountHigh" || query.sort == "amountLow") {
        const bool high = query.sort == "amountHigh";
        std::stable_sort(picked.begin(), picked.end(), [&](const HydratedTicket* a, const HydratedTicket* b) {
            const Money x = figuresOf(a).amount, y = figuresOf(b).amount;
            return high ? x > y : x < y;
        });
    }

    // A ticket of the demonstration store writes about 3.1 KB with its lines. Room for 3.5 KB a ticket
    // spares the text a growth, which copies all that was written and touches twice its memory.
    utils::JsonTextSink w(picked.size() * 3584);
    w.beginArray();
    for (const HydratedTicket* h : picked) {
        const auto party = partySizes.find(h->ticket.id);
        writeListedTicketJson(w, *h, alerts, ctx, figuresOf(h), tiers,
                              party == partySizes.end() ? std::nullopt : std::optional(party->second));
    }
    w.endArray();
    return w.take();
}

TicketCountsQuery readTicketCountsQuery(const HttpRequest& request) {
    TicketCountsQuery q;
    const auto start = ticketReadParam(request, "startDate");
    const auto end = ticketReadParam(request, "endDate");
    if (start && end) {
        q.from = ticketReadDate(*start, false);
        q.until = ticketReadDate(*end, true);
    }
    if (auto v = ticketReadParam(request, "customerId"))
        q.customerId = parseDecimal(*v);
    auto ids = [&](const char* name) {
        std::vector<std::int64_t> out;
        if (auto v = ticketReadParam(request, name))
            for (const auto& part : ticketReadSplit(*v))
                if (auto id = parseDecimal(part))
                    out.push_back(*id);
        return out;
    };
    q.serviceIds = ids("serviceIds");
    q.staffIds = ids("staffIds");
    return q;
}

RJson ticketCountsJson(db::AppDatabase& db, const TicketCountsQuery& query) {
    std::string sql = "SELECT t.status AS status, COUNT(DISTINCT t.id) AS c FROM tickets t";
    std::vector<std::string> conditions;
    std::vector<db::SqlValue> binds;
    if (query.customerId)
        sql += " JOIN ticket_customers tc ON tc.ticket_id = t.id";
    if (!query.serviceIds.empty() || !query.staffIds.empty())
        sql += " JOIN ticket_services ts ON ts.ticket_id = t.id";
    if (!query.staffIds.empty())
        sql += " JOIN staff_assignments sa ON sa.ticket_service_id = ts.id";
    if (query.from && query.until) {
        conditions.push_back("t.created_at >= ? AND t.created_at < ?");
        binds.push_back(query.from->storedSeconds());
        binds.push_back(query.until->storedSeconds());
    }
    if (query.customerId) {
        conditions.push_back("tc.customer_id = ?");
        binds.push_back(*query.customerId);
    }
    auto placeholders = [&](const char* column, const std::vector<std::int64_t>& ids) {
        std::string text = std::string(column) + " IN (";
        for (std::size_t i = 0; i < ids.size(); ++i) {
            text += i ? ",?" : "?";
            binds.emplace_back(ids[i]);
        }
        conditions.push_back(text + ")");
    };
    if (!query.serviceIds.empty())
        placeholders("ts.service_id", query.serviceIds);
    if (!query.staffIds.empty())
        placeholders("sa.staff_id", query.staffIds);
    for (std::size_t i = 0; i < conditions.size(); ++i)
        sql += (i ? " AND " : " WHERE ") + conditions[i];
    sql += " GROUP BY t.status";

    RJson out = RJson::object();
    for (const char* status : {"waiting", "in_service", "ready", "completed", "voided"})
        out[status] = 0;
    for (const auto& row : db.select(sql, binds))
        out[std::get<std::string>(row[0])] = std::get<std::int64_t>(row[1]);
    return out;
}

std::optional<RJson> ticketAuditJson(db::AppDatabase& db, std::int64_t ticketId) {
    if (!db.tickets().selectOne(db::Where("id = ?", {ticketId})))
        return std::nullopt;
    const auto rows = db.auditLog().select(db::Where("entity_type = 'ticket' AND entity_id = ?", {ticketId}),
                                           "ORDER BY created_at ASC, id ASC");
    std::vector<std::int64_t> actorIds;
    for (const auto& r : rows)
        if (r.actorStaffId)
            actorIds.push_back(*r.actorStaffId);
    std::unordered_map<std::int64_t, std::string> names;
    if (!actorIds.empty())
        for (const auto& s : db.staff().select(inIds("id", actorIds)))
            names[s.id] = s.name;
    // A stored text that is not JSON is passed on as text rather than lost.
    auto decoded = [](const std::string& text) {
        RJson v = RJson::parse(text, nullptr, false);
        return v.is_discarded() ? RJson(text) : v;
    };
    RJson out = RJson::array();
    for (const auto& r : rows) {
        RJson o = utils::orderedObject(10);
        utils::appendMember(o, "id", r.id);
        utils::appendMember(o, "entityType", r.entityType);
        utils::appendMember(o, "entityId", r.entityId);
        utils::appendMember(o, "action", r.action);
        auto name = r.actorStaffId ? names.find(*r.actorStaffId) : names.end();
        utils::appendMember(o, "actorName", name == names.end() ? RJson(nullptr) : RJson(name->second));
        utils::appendMember(o, "reason", r.reason ? RJson(*r.reason) : RJson(nullptr));
        utils::appendMember(o, "beforeJson", decoded(r.beforeJson));
        utils::appendMember(o, "afterJson", decoded(r.afterJson));
        utils::appendMember(o, "createdAt", isoLocalText(r.createdAt));
        out.push_back(std::move(o));
    }
    return out;
}

} // namespace glimmerpad::network
