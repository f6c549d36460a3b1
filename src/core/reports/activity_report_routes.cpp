// The reports of ReportHandler on stored value, deposits, voids, customers, appointments and
// resources.

#include "core/booking/store_hours.h"
#include "core/database/app_database.h"
#include "core/sales/ticket_hydration.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/appointment_resources_table.h"
#include "core/database/tables/appointments_table.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/deposit_forfeits_table.h"
#include "core/database/tables/gift_card_transactions_table.h"
#include "core/database/tables/gift_cards_table.h"
#include "core/database/tables/loyalty_transactions_table.h"
#include "core/database/tables/resources_table.h"
#include "core/database/tables/store_settings_table.h"
#include "core/database/tables/ticket_customers_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/request_values.h"
#include "core/reports/adjustment_loaders.h"
#include "core/reports/report_handler.h"
#include "core/models/report_json.h"
#include "core/reports/summary_calcs.h"

#include <algorithm>

namespace glimmerpad::network {

using nlohmann::ordered_json;
using namespace glimmerpad::reports;

namespace {

// The window is half open: a row stamped exactly at toSeconds belongs to the next window, so
// adjoining windows never count it twice. The column name becomes part of the SQL text while the
// two bounds are bound as values, so pass only names fixed in code, never text from a request.
db::Where createdInWindow(const ReportWindow& window, const std::string& column = "created_at") {
    return db::Where(column + " >= ? AND " + column + " < ?", {window.fromSeconds(), window.toSeconds()});
}

// A missing date stays missing instead of turning into instant 0, which would read as a real date
// in 1970.
std::optional<InstantMs> activityInstant(const std::optional<db::DateTime>& at) {
    return at ? std::optional<InstantMs>(at->msSinceEpoch()) : std::nullopt;
}

} // namespace

HttpResponse ReportHandler::giftCards(HttpRequest& q) {
    requirePermission(q, Permission::accessReports, tokens_);
    const ReportWindow window = reportWindowOf(q);
    return answer([&] {
        const auto transactions = db_.giftCardTransactions().select(createdInWindow(window), "ORDER BY id");
        // A reversal can fall in the window while the entry it reverses lies before it. The
        // originals are therefore fetched by id and not looked for among the transactions already
        // read: a redemption on Monday reversed on Tuesday is still found for a report of Tuesday
        // alone.
        std::vector<std::int64_t> reversedIds;
        for (const auto& t : transactions)
            if (t.reversedTxnId)
                reversedIds.push_back(*t.reversedTxnId);
        const auto reversed = mapByIds(db_.giftCardTransactions(), reversedIds);
        std::vector<GiftCardTxnInput> inputs;
        for (const auto& t : transactions) {
            GiftCardTxnInput in{t.giftCardId, t.type, fine(t.amount), std::nullopt};
            // reversedType stays none both for entries that reverse nothing and for those whose
            // original row is not found.
            if (t.reversedTxnId)
                if (const auto r = reversed.find(*t.reversedTxnId); r != reversed.end())
                    in.reversedType = r->second.type;
            inputs.push_back(std::move(in));
        }
        std::vector<GiftCardSnapshot> cards;
        // The cards are read without the window, so balances and active flags are those of the
        // moment of the request, even for a report on a past period.
        for (const auto& c : db_.giftCards().selectAll("ORDER BY id"))
            cards.push_back({c.id, c.code, fine(c.balance), c.active});
        GiftCardSummary summary = computeGiftCardSummary(cards, inputs);
        summary.egift = outside_.egift->summary(db_, window);
        return toJson(summary);
    });
}

HttpResponse ReportHandler::loyalty(HttpRequest& q) {
    requirePermission(q, Permission::accessReports, tokens_);
    const ReportWindow window = reportWindowOf(q);
    return answer([&] {
        const auto transactions = db_.loyaltyTransactions().select(createdInWindow(window), "ORDER BY id");
        std::vector<std::int64_t> ticketIds;
        // Only redemptions and their reversals ask for their ticket, because the ticket's
        // pointsValue is the money the redeemed points stood for.
        for (const auto& t : transactions)
            if (t.ticketId && (t.type == "redeem" || t.type == "redeem_reversal"))
                ticketIds.push_back(*t.ticketId);
        const auto tickets = mapByIds(db_.tickets(), ticketIds);
        std::vector<LoyaltyTxnInput> inputs;
        for (const auto& t : transactions) {
            LoyaltyTxnInput in{t.customerId, t.type, t.points, std::nullopt};
            // The match is by ticket alone. Another kind of entry also gets a value when its
            // ticket has a redemption in the same window, so a set value does not by itself mark a
            // redemption; the type does.
            if (t.ticketId)
                if (const auto ticket = tickets.find(*t.ticketId); ticket != tickets.end())
                    in.value = fineOrNone(ticket->second.pointsValue);
            inputs.push_back(std::move(in));
        }
        return toJson(computeLoyaltySummary(inputs));
    });
}

HttpResponse ReportHandler::packageLiability(HttpRequest& q) {
    requirePermission(q, Permission::accessReports, tokens_);
    return answer([&] {
        // The liability is a snapshot and takes no window. The clock is read once, so every
        // package is judged against the same instant.
        const InstantMs at = now().msSinceEpoch();
        // The filter goes by the stored status and not by the date: a package past its expiry but
        // still marked active is listed, and flagged as expired further down.
        const auto packages = db_.customerPackages().select(db::Where("status = ?", {std::string("active")}), "ORDER BY id");
        // An aggregate without GROUP BY yields one row even when nothing matches, which is why
        // front() can be used below. SUM over no rows would be NULL; COALESCE makes it 0.0.
        const auto unused = db_.select("SELECT COUNT(*), COALESCE(SUM(price), 0.0) FROM vouchers WHERE status = ?",
                                       {std::string("unused")});
        const std::int64_t unusedCount = std::get<std::int64_t>(unused.front()[0]);
        const Money unusedTotal = fine(sqlDollars(unused.front()[1]).value_or(0.0)).toMoney();
        std::vector<std::int64_t> customerIds;
        for (const auto& p : packages)
            customerIds.push_back(p.customerId);
        const auto customers = mapByIds(db_.customers(), customerIds);
        std::vector<PackageLiabilityRow> rows;
        for (const auto& p : packages) {
            const auto customer = customers.find(p.customerId);
            // The terms keep the amounts in their finer unit, and packageOutstanding works from
            // them. The row holds the same amounts rounded to cents for output, so the outstanding
            // value is not built on already rounded figures.
            PackageTerms terms{p.type,           fine(p.paidAmount),        p.totalSessions,
                               p.remainingSessions, fineOrNone(p.faceValue), fineOrNone(p.remainingValue),
                               p.purchasedAt.msSinceEpoch(), activityInstant(p.expiresAt)};
            PackageLiabilityRow row;
            row.cardId = p.id;
            row.customerId = p.customerId;
            row.customerName = customer == customers.end() ? missingName(p.customerId) : customer->second.name;
            row.packageName = p.name;
            row.type = p.type;
            row.remainingSessions = p.remainingSessions;
            row.totalSessions = p.totalSessions;
            // An absent remaining or face value is left unset in the row, so it stays distinct
            // from a value of zero.
            if (terms.remainingValue)
                row.remainingValue = terms.remainingValue->toMoney();
            if (terms.faceValue)
                row.faceValue = terms.faceValue->toMoney();
            row.paidAmount = terms.paidAmount.toMoney();
            row.expiresAt = terms.expiresAt;
            row.purchasedAt = terms.purchasedAt;
            // The comparison is strict: a package expiring at exactly this instant is not yet
            // expired, and one without an expiry date never is.
            row.expired = terms.expiresAt && *terms.expiresAt < at;
            row.outstanding = packageOutstanding(terms, at);
            rows.push_back(std::move(row));
        }
        return toJson(computePackageLiability(rows, unusedCount, unusedTotal));
    });
}

HttpResponse ReportHandler::forfeitedDeposits(HttpRequest& q) {
    requirePermission(q, Permission::accessReports, tokens_);
    const ReportWindow window = reportWindowOf(q);
    return answer([&] {
        // Newest first, with the id settling ties within the same second. The output loop walks
        // these rows in order, so this is also the order of the answer.
        const auto rows = db_.depositForfeits().select(createdInWindow(window), "ORDER BY created_at DESC, id DESC");
        std::vector<std::int64_t> appointmentIds;
        for (const auto& f : rows)
            if (f.appointmentId)
                appointmentIds.push_back(*f.appointmentId);
        std::map<std::int64_t, std::string> names;
        const auto ids = distinctIds(appointmentIds);
        // The ids are queried in slices, which bounds the number of bound values in one statement.
        // With 5 ids and a slice size of 2 the ranges would be 0 to 2, 2 to 4 and 4 to 5; std::min
        // cuts the last one short.
        for (std::size_t at = 0; at < ids.size(); at += kReportIdBatch) {
            const db::Where batch = reportIdsIn("a.id", ids, at, std::min(ids.size(), at + kReportIdBatch));
            // The inner join returns nothing for an appointment that is gone or whose customer row
            // is gone, so such an id gets no entry in names.
            for (const auto& row : db_.select("SELECT a.id, c.name FROM appointments a JOIN customers c ON c.id = a.customer_id" +
                                                  batch.clause(),
                                              batch.binds()))
                names[std::get<std::int64_t>(row[0])] = std::get<std::string>(row[1]);
        }
        ordered_json out = ordered_json::array();
        for (const auto& f : rows) {
            // A forfeit without an appointment and one whose name was not found both end up at
            // names.end(), so one test below covers the two cases.
            const auto name = f.appointmentId ? names.find(*f.appointmentId) : names.end();
            // Unknown appointment ids and names are written as null and not left out, so each
            // object has the same keys.
            out.push_back(ordered_json{{"createdAt", isoLocalText(f.createdAt.msSinceEpoch())},
                                       {"kind", f.kind},
                                       {"amount", Money::fromCents(f.amountCents).dollars()},
                                       {"cloudBookingId", f.cloudBookingId},
                                       {"appointmentId", f.appointmentId ? ordered_json(*f.appointmentId) : nullptr},
                                       {"customerName", name == names.end() ? ordered_json(nullptr) : ordered_json(name->second)}});
        }
        return out;
    });
}

HttpResponse ReportHandler::voidedTickets(HttpRequest& q) {
    requirePermission(q, Permission::accessReports, tokens_);
    const ReportWindow window = reportWindowOf(q);
    return answer([&] {
        // The window is matched against updated_at, not created_at: a ticket opened on Monday and
        // voided on Tuesday counts for Tuesday, as long as nothing touches the row later. The same
        // condition serves both queries below, which keeps the list and the totals on the same set
        // of tickets.
        const db::Where voided = db::Where("status = ?", {std::string("voided")}) && createdInWindow(window, "updated_at");
        const auto latest = db_.tickets().select(voided, "ORDER BY updated_at DESC, id DESC LIMIT 50");
        VoidedTicketsSummary summary;
        // Count and total run over all voided tickets of the window, while the list stops at 50.
        // With 60 voids the summary reports 60 and their full sum but shows the latest 50.
        for (const auto& row : db_.select("SELECT total FROM tickets" + voided.clause(), voided.binds())) {
            ++summary.count;
            // Each total is rounded to cents before it is added, so the sum agrees with ticket
            // amounts that are rounded one by one.
            summary.totalAmount += fine(sqlDollars(row[0]).value_or(0.0)).toMoney();
        }
        std::vector<std::int64_t> ticketIds;
        for (const auto& t : latest)
            ticketIds.push_back(t.id);
        const auto links = selectByIds(db_.ticketCustomers(), "ticket_id", ticketIds);
        std::vector<std::int64_t> customerIds;
        for (const auto& l : links)
            if (l.customerId)
                customerIds.push_back(*l.customerId);
        const auto customers = mapByIds(db_.customers(), customerIds);
        std::map<std::int64_t, std::optional<std::string>> customerOf;
        for (const auto& l : links) {
            // The row read last names the ticket's customer.
            const auto c = l.customerId ? customers.find(*l.customerId) : customers.end();
            // A later link without a known customer also replaces an earlier name, leaving the
            // ticket without one.
            customerOf[l.ticketId] = c == customers.end() ? std::nullopt : std::optional<std::string>(c->second.name);
        }
        std::vector<std::int64_t> sessionIds;
        for (const auto& t : latest)
            if (t.sessionId)
                sessionIds.push_back(*t.sessionId);
        const auto sessionNumbers = sessionNumbersOnTheirDate(db_, sessionIds);
        // Walking latest and not one of the maps keeps the newest-first order of the query.
        for (const auto& t : latest) {
            const auto c = customerOf.find(t.id);
            const auto n = t.sessionId ? sessionNumbers.find(*t.sessionId) : sessionNumbers.end();
            summary.tickets.push_back({t.id, t.orderNumber, t.updatedAt.msSinceEpoch(), fine(t.total).toMoney(),
                                       t.voidReason, c == customerOf.end() ? std::nullopt : c->second,
                                       n == sessionNumbers.end() ? std::nullopt : std::optional<std::int64_t>(n->second)});
        }
        return toJson(summary);
    });
}

HttpResponse ReportHandler::customerAnalytics(HttpRequest& q) {
    requirePermission(q, Permission::accessReports, tokens_);
    const ReportWindow window = reportWindowOf(q);
    return answer([&] {
        const InstantMs from = window.from.msSinceEpoch(), to = window.toExclusive.msSinceEpoch();
        // Holds guests and deleted customers too, since later steps need the flags and names of
        // both. live points into this map, so no entry may be removed while live is in use.
        std::map<std::int64_t, db::Customer> customers;
        std::set<std::int64_t> guests;
        std::vector<const db::Customer*> live;
        for (auto& c : db_.customers().selectAll("ORDER BY id")) {
            if (c.isGuest)
                guests.insert(c.id);
            customers.emplace(c.id, std::move(c));
        }
        for (const auto& [id, c] : customers)
            if (!c.isGuest && !c.deletedAt)
                live.push_back(&c);

        // A customer is new in the window when their first ticket (of any status but voided and
        // merged) was created in it.
        std::int64_t newCount = 0;
        // The query has no window on purpose: the first ticket must be sought over the whole
        // history, and only then is its date compared with the window. Limiting the SQL would make
        // every returning customer look new.
        for (const auto& row : db_.select("SELECT tc.customer_id, MIN(t.created_at) FROM tickets t JOIN ticket_customers tc "
                                          "ON tc.ticket_id = t.id WHERE t.status NOT IN ('voided', 'merged') AND "
                                          "tc.customer_id IS NOT NULL GROUP BY tc.customer_id")) {
            const auto c = customers.find(std::get<std::int64_t>(row[0]));
            // The raw query returns created_at in seconds, while from and to are in milliseconds.
            const InstantMs first = std::get<std::int64_t>(row[1]) * 1000;
            if (c != customers.end() && !c->second.isGuest && !c->second.deletedAt && first >= from && first < to)
                ++newCount;
        }
        // Unlike the count of new customers, this one leaves out guests only; a customer deleted
        // since then still counts as having visited.
        std::set<std::int64_t> visited;
        for (const auto& row : db_.select("SELECT DISTINCT tc.customer_id FROM ticket_customers tc JOIN tickets t ON "
                                          "t.id = tc.ticket_id WHERE t.created_at >= ? AND t.created_at < ? AND "
                                          "t.status NOT IN ('voided', 'merged') AND tc.customer_id IS NOT NULL",
                                          {window.fromSeconds(), window.toSeconds()}))
            if (!guests.count(std::get<std::int64_t>(row[0])))
                visited.insert(std::get<std::int64_t>(row[0]));

        // Ranks by lifetime spend, not by spend in the window. live was filled in id order, and
        // the stable sort keeps that order among customers with equal spend.
        std::stable_sort(live.begin(), live.end(), [](const db::Customer* a, const db::Customer* b) {
            return fine(a->totalSpend) > fine(b->totalSpend);
        });
        std::vector<CustomerTopRow> ltvTop;
        for (std::size_t i = 0; i < live.size() && i < 10; ++i)
            ltvTop.push_back({live[i]->id, live[i]->name, live[i]->visitCount, fine(live[i]->totalSpend).toMoney(),
                              activityInstant(live[i]->lastVisitAt)});

        const auto sales = windowSales(db_, window);
        const std::vector<std::int64_t> saleIds = ticketIdsOf(sales);
        std::map<std::int64_t, InstantMs> saleAt;
        for (const auto& s : sales)
            saleAt[s.ticketId] = s.at.msSinceEpoch();
        std::map<std::int64_t, FineMoney> spend;
        // What was settled with a package, a gift card or an e-gift card is not counted as spend.
        // A ticket paid with 30.00 in cash and 20.00 from a gift card contributes 30.00, plus any
        // adjustment on the cash payment.
        forEachIdBatch("ticket_id", saleIds, [&](const db::Where& batch) {
            const db::Where paid = db::Where("method NOT IN ('package', 'gift_card', 'egift_card')") && batch;
            for (const auto& row : db_.select("SELECT ticket_id, amount, adjustment FROM payments" + paid.clause(), paid.binds()))
                spend[std::get<std::int64_t>(row[0])] += fine(sqlDollars(row[1])) + fine(sqlDollars(row[2]));
        });

        std::vector<CustomerPeriodRow> period;
        // Maps a customer to an index in period and not to a pointer, because the vector may move
        // its rows as it grows.
        std::map<std::int64_t, std::size_t> rowOf;
        std::set<std::int64_t> primaryTaken;
        for (const auto& link :
             selectByIds(db_.ticketCustomers(), "ticket_id", saleIds, db::Where("customer_id IS NOT NULL"))) {
            const std::int64_t customerId = *link.customerId;
            // The first linked customer of a ticket is the one who paid it.
            const bool primary = primaryTaken.insert(link.ticketId).second;
            // The skip comes after the ticket's primary place has been taken. If a guest is linked
            // first and a regular customer second on a 40.00 ticket, the regular customer gets the
            // visit, but the 40.00 goes to nobody.
            if (guests.count(customerId))
                continue;
            // For a new customer, period.size() is the index of the row about to be appended, so
            // the push_back below must follow within the same pass.
            auto [it, fresh] = rowOf.try_emplace(customerId, period.size());
            if (fresh) {
                const auto c = customers.find(customerId);
                CustomerPeriodRow row;
                row.customerId = customerId;
                row.name = c == customers.end() ? missingName(customerId)
                                                : c->second.name + (c->second.deletedAt ? " (Deleted)" : "");
                // Without a customer record the creation date falls back to the start of 1970 in
                // local time, which lies before any later window.
                row.createdAt = c == customers.end() ? QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch()
                                                     : c->second.createdAt.msSinceEpoch();
                period.push_back(std::move(row));
            }
            // The reference is taken only after the possible push_back, which could otherwise
            // leave it dangling.
            CustomerPeriodRow& row = period[it->second];
            // Every linked customer is credited with the visit, but only the primary one with the
            // money, so a shared ticket is not added to the spend twice.
            ++row.visitCount;
            if (primary)
                row.spend += spend[link.ticketId];
            row.lastVisitAt = std::max(row.lastVisitAt, saleAt[link.ticketId]);
        }
        return toJson(computeCustomerAnalytics(from, to, period, newCount,
                                               static_cast<std::int64_t>(visited.size()), std::move(ltvTop)));
    });
}

HttpResponse ReportHandler::appointmentStats(HttpRequest& q) {
    requirePermission(q, Permission::accessReports, tokens_);
    const ReportWindow window = reportWindowOf(q);
    return answer([&] {
        std::vector<std::string> statuses;
        // The window applies to the time the appointment is scheduled for, not to when it was
        // booked. One status is collected per appointment, repeats included, since the statistics
        // are counted from them.
        for (const auto& row : db_.select("SELECT status FROM appointments WHERE scheduled_at >= ? AND scheduled_at < ?",
                                          {window.fromSeconds(), window.toSeconds()}))
            statuses.push_back(std::get<std::string>(row[0]));
        return toJson(computeAppointmentStats(statuses));
    });
}

HttpResponse ReportHandler::resourceUtilization(HttpRequest& q) {
    requirePermission(q, Permission::accessReports, tokens_);
    const ReportWindow window = reportWindowOf(q, false);
    return answer([&] {
        const db::StoreSetting settings = db::readStoreSettings(db_);
        const booking::StoreHours hours = booking::StoreHours::parseStored(settings.storeHoursJson, settings.holidaysJson);
        std::map<std::int64_t, std::vector<Booking>> bookings;
        // Selects bookings that overlap the window, not just those that start in it. For a window
        // opening at 10:00, a booking from 9:00 to 11:00 is taken and one ending at exactly 10:00
        // is not. The full times are passed on, uncut at the window's edges.
        for (const auto& b : db_.appointmentResources().select(
                 db::Where("start_at < ? AND end_at > ?", {window.toSeconds(), window.fromSeconds()}), "ORDER BY id"))
            bookings[b.resourceId].push_back({b.startAt.msSinceEpoch(), b.endAt.msSinceEpoch()});
        std::vector<ResourceUtilizationRow> rows;
        for (const auto& r : db_.resources().select(db::Where("is_active = 1"), "ORDER BY id")) {
            // The index operator supplies an empty list for a resource without bookings, so idle
            // resources still get a row. The bounds are converted to local time because the
            // opening minutes are asked for per calendar day.
            const auto u = computeUtilization(bookings[r.id], r.capacity, window.from.toLocalTime(),
                                              window.toExclusive.toLocalTime(),
                                              [&](QDate day) { return hours.openMinutesOn(day); });
            rows.push_back({r.id, r.name, r.type, r.capacity, u.bookedMinutes, u.bookingCount, u.utilizationPct});
        }
        // Busiest first; resources with the same percentage stay in id order.
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a.utilizationPct > b.utilizationPct;
        });
        return toJsonArray(rows);
    });
}

} // namespace glimmerpad::network
