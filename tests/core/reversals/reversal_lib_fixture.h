/*
 * Builds an in-memory database and fills it with rows in the shape the reversal code reads, so a
 * test can set up a ticket's past without calling the routes. The helpers chain by id: a ticket id
 * goes into a line or a refund, and a line id into an assignment, a refund line or an exchange
 * return. They share one database and one refund clock. Most of them write fixed values, but
 * amountRefund calls the library's own share functions, so the tickets and lines it should split
 * over must exist before it runs.
 */
#pragma once

// A store with completed tickets written row by row, for the reversal libraries: lines, staff
// commission, refunds with their audit rows, exchanges, packages and certificates.

#include "core/sales/commission_reversal.h"
#include "core/tickets/ticket_read_fixture.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace glimmerpad::test {

struct ReversalStore {
    // Declared before rows, which is built from *db; members are initialised in declaration order,
    // so swapping the two would dereference an empty pointer.
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(false);
    TicketRows rows{*db};
    // Raised before each use, so refunds are stamped 1001, 1002 and so on in the order they are
    // written, later than the fixed times of the exchange and audit rows.
    std::int64_t refundClock = 1'000;

    std::int64_t ticket(TicketRows::Cols extra = {}) { return rows.ticket("completed", std::move(extra)); }

    // A service line whose staff earned the given commissions (none: no stored commission).
    std::int64_t serviceLine(std::int64_t ticketId, double price, TicketRows::Cols extra = {}) {
        return rows.serviceLine(ticketId, 1, price, std::move(extra));
    }
    // An empty commission is stored as NULL, which stays distinct from a stored 0.0.
    std::int64_t assignment(std::int64_t lineId, std::optional<double> commission, double ratio = 1.0,
                            TicketRows::Cols extra = {}) {
        // Nothing here drops a duplicate name, so extra should not repeat one of these four
        // columns.
        extra.insert(extra.begin(), {{"ticket_service_id", lineId},
                                     {"staff_id", std::int64_t{1}},
                                     {"ratio", ratio},
                                     {"commission_amount", commission ? db::SqlValue(*commission) : db::SqlValue(nullptr)}});
        return rows.insert("staff_assignments", extra);
    }
    // For products the commission sits on the line itself next to the seller, whereas a service
    // line needs a separate assignment row.
    std::int64_t sellerLine(std::int64_t ticketId, double price, std::int64_t qty, std::optional<double> commission,
                            TicketRows::Cols extra = {}) {
        extra.push_back({"seller_staff_id", std::int64_t{1}});
        extra.push_back({"commission_amount", commission ? db::SqlValue(*commission) : db::SqlValue(nullptr)});
        return rows.productLine(ticketId, 1, price, qty, std::move(extra));
    }

    // Writes the header row alone; a refund by lines also needs a refundLine call with the
    // returned id.
    std::int64_t refund(std::int64_t ticketId, const std::string& kind, double amount) {
        return rows.insert("refunds", {{"order_id", ticketId},
                                       {"kind", kind},
                                       {"target", std::string("original")},
                                       {"method", std::string("cash")},
                                       {"amount", amount},
                                       {"created_at", ++refundClock}});
    }
    // The line's amount is fixed at 0.0, so the money is found on the refund header. An empty
    // reversed is stored as NULL, meaning no reversal was recorded, not that zero was reversed.
    std::int64_t refundLine(std::int64_t refundId, const std::string& type, std::int64_t sourceId, std::int64_t qty,
                            std::optional<double> reversed = std::nullopt) {
        return rows.insert("refund_lines", {{"refund_id", refundId},
                                            {"source_type", type},
                                            {"source_id", sourceId},
                                            {"name", std::string("line")},
                                            {"quantity", qty},
                                            {"amount", 0.0},
                                            {"commission_reversed_amount",
                                             reversed ? db::SqlValue(*reversed) : db::SqlValue(nullptr)}});
    }
    // The rows share one created_at, so two refunds of a ticket can be told apart by row id or by
    // the refundId inside afterJson, but not by time.
    void refundAudit(std::int64_t ticketId, const std::string& afterJson) {
        rows.insert("audit_log", {{"entity_type", std::string("ticket")},
                                  {"entity_id", ticketId},
                                  {"action", std::string("refund")},
                                  {"before_json", std::string("{}")},
                                  {"after_json", afterJson},
                                  {"created_at", std::int64_t{5}}});
    }

    // An amount refund booked the way the refund route books it: the shares are figured before the
    // refund row exists and kept in its audit row.
    struct BookedAmountRefund {
        std::int64_t id = 0;
        network::ServiceShareMap services;
        network::ProductShareMap products;
    };
    // The caller passes what was refunded before; it is not summed from the refunds table, so
    // consecutive bookings must carry the running total themselves.
    BookedAmountRefund amountRefund(std::int64_t ticketId, std::int64_t capCents, std::int64_t refundCents,
                                    std::int64_t refundedBeforeCents) {
        BookedAmountRefund out;
        out.services = network::amountRefundShares(*db, capCents, refundCents, refundedBeforeCents, ticketId);
        out.products = network::amountRefundProductShares(*db, capCents, refundCents, refundedBeforeCents, ticketId);
        // Read before the refund is inserted, like the shares, so the stored mark describes the
        // same state they were figured from.
        const auto upTo = network::productRowsUpTo(*db, ticketId);
        // The table holds dollars while the shares work in cents: 1999 is stored as 19.99.
        out.id = refund(ticketId, "amount", static_cast<double>(refundCents) / 100.0);
        nlohmann::ordered_json after{{"refundId", out.id}};
        after["commissionReversedCents"] = network::serviceSharesJson(out.services);
        after["commissionReversedProductCents"] = network::productSharesJson(out.products);
        after["commissionProductRowsUpTo"] = upTo;
        refundAudit(ticketId, after.dump());
        return out;
    }

    // With qty 0 or less just the exchange header is written, and productLineId and reversed are
    // ignored. The returned id is that of the exchange, not of its line.
    std::int64_t exchangeReturn(std::int64_t ticketId, std::int64_t productLineId, std::int64_t qty, double net = 0,
                                std::optional<double> reversed = std::nullopt) {
        const auto exchange = rows.insert("exchanges", {{"order_id", ticketId},
                                                        {"returned_value", 0.0},
                                                        {"added_value", 0.0},
                                                        {"net_amount", net},
                                                        {"net_method", std::string("cash")},
                                                        {"created_at", std::int64_t{10}}});
        if (qty > 0)
            rows.insert("exchange_lines", {{"exchange_id", exchange},
                                           {"direction", std::string("return")},
                                           {"source_type", std::string("product")},
                                           {"source_id", productLineId},
                                           {"product_id", std::int64_t{1}},
                                           {"name", std::string("p")},
                                           {"quantity", qty},
                                           {"price", 0.0},
                                           {"amount", 0.0},
                                           {"commission_reversed_amount",
                                            reversed ? db::SqlValue(*reversed) : db::SqlValue(nullptr)}});
        return exchange;
    }

    // A query that yields no value gives NULL, so a missing row and a NULL column look the same to
    // the test.
    db::SqlValue value(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        return db->selectValue(sql, binds).value_or(db::SqlValue(nullptr));
    }
};

// Rounding matters because 0.29 * 100 is slightly below 29 in binary, and a plain cast would cut
// it to 28.
inline std::int64_t reversalCentsOf(double dollars) { return static_cast<std::int64_t>(std::llround(dollars * 100)); }

} // namespace glimmerpad::test
