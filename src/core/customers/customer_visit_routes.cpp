// The visit routes of MembershipHandler: a customer's figure sheet and the paged visit list.

#include "core/customers/customer_records.h"
#include "core/customers/customer_visits.h"
#include "core/customers/membership_handler.h"
#include "core/database/app_database.h"
#include "core/database/tables/customers_table.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/request_values.h"
#include "core/sales/ticket_visits.h"

#include <QString>

#include <algorithm>
#include <map>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

constexpr std::int64_t kRecentVisits = 30;
constexpr std::int64_t kYearSeconds = 31'536'000;

// The fields that both visit lists begin with; each route adds its own after them.
ordered_json visitJsonBase(const CustomerVisitRow& row, const CustomerVisitDetail& detail) {
    ordered_json out = ordered_json::object();
    out["ticketId"] = row.ticketId;
    out["visitDate"] = customerTimeText(db::DateTime::fromSecsSinceEpoch(row.atSeconds));
    out["serviceNames"] = detail.services;
    return out;
}

// A ticket without an entry in `amounts` counts as zero instead of failing the reply.
Money visitAmountOf(const std::map<std::int64_t, Money>& amounts, std::int64_t ticketId) {
    const auto found = amounts.find(ticketId);
    return found == amounts.end() ? Money::zero() : found->second;
}

// Local midnight at the start of the day of a date or date-time text; none when it does not parse.
std::optional<QDate> visitDayOf(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    const auto at = parseCustomerInstant(*text);
    if (!at)
        return std::nullopt;
    return at->date();
}

std::int64_t visitDayStartSeconds(const QDate& day) {
    return day.startOfDay().toSecsSinceEpoch();
}

// SUM over no rows yields NULL in SQL, which is not an integer here and so becomes zero.
Money centsColumn(const db::SqlValue& value) {
    return std::holds_alternative<std::int64_t>(value) ? Money::fromCents(std::get<std::int64_t>(value))
                                                       : Money::zero();
}

} // namespace

// Builds the sheet from separate queries: recent visits, favourites, spend by kind, no-shows, then
// the customer row. An id without a customer row is not refused: its total spend is 0.0 and its
// last visit null.
HttpResponse MembershipHandler::spendSummary(HttpRequest& request) {
    const std::int64_t id = pathId(request);
    // The condition from customerVisitLineSql is spliced into the three favourites queries below,
    // each of which binds the id three times for it. If its number of placeholders changes, this
    // list must change too. All three queries name their tables t and ts.
    const std::vector<db::SqlValue> lineBinds{id, id, id};
    const std::string lineSql = customerVisitLineSql();

    CustomerVisitQuery recentQuery;
    recentQuery.limit = kRecentVisits;
    // The order matters: the details are looked up for the selected rows, and the amounts need
    // both. The loop then expects a detail for each row, as at() throws when the key is missing.
    const auto recent = selectCustomerVisits(db_, id, recentQuery);
    const auto details = customerVisitDetails(db_, id, recent);
    const auto amounts = customerVisitAmounts(db_, recent, details);
    ordered_json recentVisits = ordered_json::array();
    for (const auto& row : recent) {
        const CustomerVisitDetail& detail = details.at(row.ticketId);
        ordered_json visit = visitJsonBase(row, detail);
        // A guest visit shows zero, since its cost belongs to the booker named in paidBy.
        visit["totalAmount"] = detail.isGuestVisit ? 0.0 : visitAmountOf(amounts, row.ticketId).dollars();
        visit["staffNames"] = detail.staff;
        visit["tipAmount"] = 0.0;
        visit["isGuestVisit"] = detail.isGuestVisit;
        visit["paidBy"] = detail.paidBy ? ordered_json(*detail.paidBy) : ordered_json(nullptr);
        recentVisits.push_back(std::move(visit));
    }

    ordered_json favoriteServices = ordered_json::array();
    // Counts service lines, not tickets: the same service twice on one ticket adds two.
    for (const auto& row : db_.select("SELECT ts.service_name, COUNT(*) AS c FROM ticket_services ts JOIN tickets t ON "
                                      "t.id = ts.ticket_id WHERE t.status = 'completed' AND " +
                                          lineSql + " GROUP BY ts.service_name ORDER BY c DESC LIMIT 5",
                                      lineBinds))
        favoriteServices.push_back(std::get<std::string>(row[0]));

    ordered_json favoriteStaff = ordered_json::array();
    // Grouping by staff_id keeps two staff members with the same name apart; grouping by name
    // would merge their counts.
    for (const auto& row : db_.select("SELECT s.name, COUNT(*) AS c FROM staff_assignments sa JOIN ticket_services ts "
                                      "ON ts.id = sa.ticket_service_id JOIN tickets t ON t.id = ts.ticket_id JOIN staff "
                                      "s ON s.id = sa.staff_id WHERE t.status = 'completed' AND " +
                                          lineSql + " GROUP BY sa.staff_id ORDER BY c DESC LIMIT 3",
                                      lineBinds))
        favoriteStaff.push_back(std::get<std::string>(row[0]));

    // The newest line of each service gives its last date and price (the price before a package
    // paid for it).
    struct Favourite {
        std::string name;
        std::int64_t count = 0;
        std::int64_t lastAt = 0;
        Money lastPrice;
    };
    std::vector<Favourite> favourites;
    // Maps a service name to its position in `favourites`. Positions stay valid when the vector
    // grows, where pointers or references to its elements might not.
    std::map<std::string, std::size_t> favouriteIndex;
    for (const auto& row : db_.select("SELECT ts.service_name, CAST(ROUND(COALESCE(ts.pre_redeem_price, ts.price) * "
                                      "100) AS INTEGER), t.updated_at FROM ticket_services ts JOIN tickets t ON t.id = "
                                      "ts.ticket_id WHERE t.status = 'completed' AND " +
                                          lineSql + " ORDER BY t.updated_at DESC, ts.id DESC",
                                      lineBinds)) {
        const std::string name = std::get<std::string>(row[0]);
        // Rows arrive newest first, and try_emplace adds a name only at its first sighting, so
        // that row fixes the date and price while later ones only raise the count. Rows A at 300,
        // B at 200, A at 100 give A position 0, count 2 and lastAt 300, and B position 1, count 1.
        // The size passed in is the position the new element is about to take.
        const auto [slot, added] = favouriteIndex.try_emplace(name, favourites.size());
        if (added)
            favourites.push_back({name, 0, std::get<std::int64_t>(row[2]), centsColumn(row[1])});
        ++favourites[slot->second].count;
    }
    // Equal counts fall back to the name, and each name occurs once, so the order is the same on
    // every call for the same data.
    std::stable_sort(favourites.begin(), favourites.end(), [](const Favourite& a, const Favourite& b) {
        return a.count != b.count ? a.count > b.count : a.name < b.name;
    });
    ordered_json favoriteDetails = ordered_json::array();
    for (std::size_t i = 0; i < favourites.size() && i < 3; ++i)
        favoriteDetails.push_back({{"name", favourites[i].name},
                                   {"count", favourites[i].count},
                                   {"lastAt", customerTimeText(db::DateTime::fromSecsSinceEpoch(favourites[i].lastAt))},
                                   {"lastPrice", favourites[i].lastPrice.dollars()}});

    // Spend by line kind counts the tickets the customer is linked to: a guest's lines were paid by
    // the party's booker.
    const std::string linked = "t.status = 'completed' AND EXISTS (SELECT 1 FROM ticket_customers sb_tc WHERE "
                               "sb_tc.ticket_id = t.id AND sb_tc.customer_id = ?)";
    // Appends the WHERE clause itself, so each query passed in must stop after its joins and call
    // the tickets table t.
    const auto sumOf = [&](const std::string& sql) {
        const auto v = db_.selectValue(sql + " WHERE " + linked, {id});
        return v ? centsColumn(*v) : Money::zero();
    };
    // Prices are rounded to whole cents line by line before they are summed. The rounding must
    // precede the cast, which truncates: 0.29 * 100 can come out just under 29 in floating point
    // and would be cut to 28.
    const Money services = sumOf("SELECT SUM(CAST(ROUND(x.price * 100) AS INTEGER)) FROM ticket_services x JOIN tickets "
                                 "t ON t.id = x.ticket_id");
    // The product price is per unit, so two at 4.50 add 450 * 2 = 900 cents.
    const Money products = sumOf("SELECT SUM(CAST(ROUND(x.price * 100) AS INTEGER) * x.quantity) FROM ticket_products x "
                                 "JOIN tickets t ON t.id = x.ticket_id");
    const Money packages = sumOf("SELECT SUM(CAST(ROUND(x.price * 100) AS INTEGER)) FROM ticket_packages x JOIN tickets "
                                 "t ON t.id = x.ticket_id");

    // Binds are matched by position: the participation condition stands first in the SQL, so its
    // ids come first and the date limit is appended after them.
    const db::Where takesPart = takesPartInAppointment("a", id);
    std::vector<db::SqlValue> noShowBinds = takesPart.binds();
    // The constant is 365 days of 86,400 seconds, so the limit is a rolling span and not a
    // calendar year.
    noShowBinds.emplace_back(instantOf(clock_).storedSeconds() - kYearSeconds);
    const auto noShows = db_.selectValue("SELECT COUNT(*) FROM appointments a WHERE a.status = 'no_show' AND " +
                                             takesPart.condition() + " AND a.scheduled_at >= ?",
                                         noShowBinds);

    const auto customer = db_.customers().selectOne(db::Where("id = ?", {id}));
    ordered_json out = ordered_json::object();
    out["customerId"] = id;
    out["totalSpend"] = customer ? customer->totalSpend.dollars() : 0.0;
    // Counted from the visits at request time, whereas totalSpend and lastVisitAt are read from
    // the stored customer row.
    out["visitCount"] = countCustomerVisits(db_, id);
    out["lastVisitAt"] = customer ? customerTimeJson(customer->lastVisitAt) : ordered_json(nullptr);
    out["recentVisits"] = std::move(recentVisits);
    out["favoriteServices"] = std::move(favoriteServices);
    out["favoriteStaff"] = std::move(favoriteStaff);
    out["favoriteServiceDetails"] = std::move(favoriteDetails);
    out["spendBreakdown"] = {{"services", services.dollars()},
                             {"products", products.dollars()},
                             {"packages", packages.dollars()}};
    out["noShowCount12m"] = noShows ? std::get<std::int64_t>(*noShows) : 0;
    return HttpResponse::json(200, out);
}

// Loads all visits in the date range, filters them by text in memory and only then cuts the page,
// so `total` counts the matches on all pages.
HttpResponse MembershipHandler::visits(HttpRequest& request) {
    const std::int64_t id = pathId(request);
    // Values out of range are pulled in, not refused: a limit of 500 becomes 200, 0 becomes 1, and
    // a negative offset becomes 0.
    const std::int64_t limit = std::clamp<std::int64_t>(queryInt(request, "limit").value_or(20), 1, 200);
    const std::int64_t offset = std::clamp<std::int64_t>(queryInt(request, "offset").value_or(0), 0, 1'073'741'824);
    // Lower-casing through QString also folds letters outside ASCII. A q of spaces alone trims to
    // nothing and leaves the list unfiltered.
    const std::string q = QString::fromStdString(queryValue(request, "q").value_or("")).trimmed().toLower().toStdString();
    CustomerVisitQuery range;
    // Only the day counts, so a time of day in `from` is dropped. A text that does not parse
    // leaves this end of the range open.
    if (const auto from = visitDayOf(queryValue(request, "from")))
        range.fromSeconds = visitDayStartSeconds(*from);
    // The start of the following day is the upper limit, so the whole `to` day falls before it.
    // addDays steps by calendar day, which stays right when a clock change makes a day 23 or 25
    // hours long.
    if (const auto to = visitDayOf(queryValue(request, "to")))
        range.beforeSeconds = visitDayStartSeconds(to->addDays(1));

    std::vector<CustomerVisitRow> rows = selectCustomerVisits(db_, id, range);
    if (!q.empty()) {
        // Names are needed for every row here, but only when there is a text to search; without
        // one, details are read just for the page.
        const auto all = customerVisitDetails(db_, id, rows, false);
        const QString needle = QString::fromStdString(q);
        const auto matches = [&](const std::vector<std::string>& names) {
            return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
                return QString::fromStdString(name).toLower().contains(needle);
            });
        };
        // A visit stays when the text occurs within any service name or any staff name: "ann"
        // keeps a visit served by Joanna.
        std::erase_if(rows, [&](const CustomerVisitRow& row) {
            const CustomerVisitDetail& d = all.at(row.ticketId);
            return !matches(d.services) && !matches(d.staff);
        });
    }
    const std::int64_t total = static_cast<std::int64_t>(rows.size());
    std::vector<CustomerVisitRow> page;
    // With 45 rows, offset 40 and limit 20, the page holds rows 40 to 44. An offset at or past the
    // end gives an empty page, still with the full total.
    for (std::int64_t i = offset; i < total && static_cast<std::int64_t>(page.size()) < limit; ++i)
        page.push_back(rows[static_cast<std::size_t>(i)]);

    const auto details = customerVisitDetails(db_, id, page);
    const auto amounts = customerVisitAmounts(db_, page, details);
    std::map<std::int64_t, std::vector<std::string>> methods;
    // Guest visits are left out, so the booker's payment methods are not looked up for a guest.
    std::vector<db::SqlValue> ownIds;
    for (const auto& row : page)
        if (!details.at(row.ticketId).isGuestVisit)
            ownIds.emplace_back(row.ticketId);
    // An empty list would make an empty IN clause. Only payments with a positive net are listed:
    // 30.00 with an adjustment of -30.00 nets zero and its method is dropped. DISTINCT names a
    // method once per ticket, however many payments used it.
    if (!ownIds.empty())
        for (const auto& row : db_.select("SELECT DISTINCT ticket_id, method FROM payments WHERE ticket_id IN (" +
                                              sqlPlaceholders(ownIds.size()) +
                                              ") AND CAST(ROUND(amount * 100) AS INTEGER) + CAST(ROUND(adjustment * "
                                              "100) AS INTEGER) > 0",
                                          ownIds))
            methods[std::get<std::int64_t>(row[0])].push_back(std::get<std::string>(row[1]));

    ordered_json out = ordered_json::object();
    out["total"] = total;
    ordered_json list = ordered_json::array();
    for (const auto& row : page) {
        const CustomerVisitDetail& detail = details.at(row.ticketId);
        ordered_json visit = visitJsonBase(row, detail);
        visit["staffNames"] = detail.staff;
        const auto paid = methods.find(row.ticketId);
        // A ticket without a positive payment gets an empty list, not null.
        visit["payMethods"] = paid == methods.end() || detail.isGuestVisit ? std::vector<std::string>{} : paid->second;
        visit["totalAmount"] = detail.isGuestVisit ? 0.0 : visitAmountOf(amounts, row.ticketId).dollars();
        visit["isGuestVisit"] = detail.isGuestVisit;
        visit["paidBy"] = detail.paidBy ? ordered_json(*detail.paidBy) : ordered_json(nullptr);
        list.push_back(std::move(visit));
    }
    out["rows"] = std::move(list);
    return HttpResponse::json(200, out);
}

} // namespace glimmerpad::network
