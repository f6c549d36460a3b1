/*
 * Fills a test's database through plain SQL inserts. The row writers of TicketRows all go through
 * insert and, apart from link, hand back the new row's id, which callers put into the rows that
 * refer to it, so parents are written before their children. SharedTicketFixtures uses those
 * writers in its constructor to lay down five tickets and keeps the ids that assertions need. Some
 * tests rely on the order of these inserts, so moving one can change the ids and positions they
 * check.
 */
#pragma once

// Rows of tickets and everything that hangs off them, written straight into a store for the read
// side's tests, and a few whole tickets (the shared fixtures) that every ticket reader must agree on.

#include "core/database/app_database.h"

#include <QDateTime>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace glimmerpad::test {

// Instants of the fixtures, as stored (whole seconds).
inline std::int64_t ticketReadSecs(int y, int mo, int d, int h = 12, int mi = 0) {
    // The wall-clock time is read in the machine's own time zone, so the stored number differs
    // between machines while the local date and hour stay the same. A call with just a date gives
    // noon, well away from both ends of that day.
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime).toSecsSinceEpoch();
}

// Borrows the database through a reference, so the store must outlive this object. It keeps no
// state of its own, which lets a test make another TicketRows on a store that SharedTicketFixtures
// has already filled.
struct TicketRows {
    db::AppDatabase& db;

    using Cols = std::vector<std::pair<std::string, db::SqlValue>>;

    // Builds one statement with a placeholder per column, such as INSERT INTO customers (name,
    // phone) VALUES (?, ?), and binds the values in the same order. Table and column names are
    // pasted into the text as they stand, so they must be valid SQL names, and cols needs at least
    // one entry because SQLite rejects an empty column list.
    std::int64_t insert(const std::string& table, const Cols& cols) {
        std::string names, marks;
        std::vector<db::SqlValue> binds;
        for (const auto& [name, value] : cols) {
            names += (names.empty() ? "" : ", ") + name;
            marks += marks.empty() ? "?" : ", ?";
            binds.push_back(value);
        }
        db.execute("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", binds);
        // SQLite keeps the last row id per connection, so it has to be read before anything else
        // is inserted through db.
        return std::get<std::int64_t>(*db.selectValue("SELECT last_insert_rowid()"));
    }

    // Adds a column value unless `extra` already gives one.
    static void withDefault(Cols& extra, const std::string& name, db::SqlValue value) {
        // Names are compared exactly, and the first match leaves the caller's value in place.
        for (const auto& [n, v] : extra)
            if (n == name)
                return;
        extra.push_back({name, std::move(value)});
    }

    std::int64_t ticket(const std::string& status, Cols extra = {}) {
        // The status comes from the parameter, so extra should not name it again. extra is a copy,
        // which leaves the caller's list untouched when columns are added.
        extra.insert(extra.begin(), {"status", status});
        bool hasCreated = false;
        for (const auto& [name, v] : extra)
            hasCreated |= name == "created_at";
        // Tickets given no created_at share noon on 15 January 2025 and tie in any order by date,
        // so a test about dates has to pass its own.
        if (!hasCreated)
            extra.push_back({"created_at", ticketReadSecs(2025, 1, 15)});
        return insert("tickets", extra);
    }
    std::int64_t customer(const std::string& name, Cols extra = {}) {
        extra.insert(extra.begin(), {"name", name});
        return insert("customers", extra);
    }
    void link(std::int64_t ticketId, std::int64_t customerId) {
        insert("ticket_customers", {{"ticket_id", ticketId}, {"customer_id", customerId}});
    }
    std::int64_t staff(const std::string& name, Cols extra = {}) {
        extra.insert(extra.begin(), {"name", name});
        // PINs are unique: number them by the rows already there.
        const auto existing = std::get<std::int64_t>(*db.selectValue("SELECT COUNT(*) FROM staff"));
        extra.push_back({"pin", "pin-" + std::to_string(existing)});
        return insert("staff", extra);
    }
    std::int64_t service(const std::string& name, double price, Cols extra = {}) {
        extra.insert(extra.begin(), {"name", name});
        extra.push_back({"price", price});
        extra.push_back({"category_id", std::int64_t{1}});
        return insert("services", extra);
    }
    std::int64_t serviceLine(std::int64_t ticketId, std::int64_t serviceId, double price, Cols extra = {}) {
        extra.insert(extra.begin(), {{"ticket_id", ticketId}, {"service_id", serviceId}, {"price", price}});
        // The name is made from the id, such as Service 5, without reading the services row. A
        // line for the service Cut therefore does not say Cut unless the caller passes
        // service_name.
        withDefault(extra, "service_name", std::string("Service ") + std::to_string(serviceId));
        withDefault(extra, "status", std::string("pending"));
        return insert("ticket_services", extra);
    }
    std::int64_t assign(std::int64_t lineId, std::int64_t staffId, double ratio = 1.0) {
        return insert("staff_assignments", {{"ticket_service_id", lineId}, {"staff_id", staffId}, {"ratio", ratio}});
    }
    std::int64_t productLine(std::int64_t ticketId, std::int64_t productId, double price, std::int64_t qty,
                             Cols extra = {}) {
        // price is for one unit: the shared fixture passes 15 with a quantity of 2 against a
        // products_subtotal of 30.
        extra.insert(extra.begin(),
                     {{"ticket_id", ticketId}, {"product_id", productId}, {"price", price}, {"quantity", qty}});
        withDefault(extra, "product_name", std::string("Product ") + std::to_string(productId));
        return insert("ticket_products", extra);
    }
    std::int64_t payment(std::int64_t ticketId, const std::string& method, double amount, Cols extra = {}) {
        // One hour after a ticket's default created_at, so a payment given no time still falls
        // after the ticket was opened.
        withDefault(extra, "paid_at", ticketReadSecs(2025, 1, 15, 13));
        extra.insert(extra.begin(), {{"ticket_id", ticketId}, {"method", method}, {"amount", amount}});
        return insert("payments", extra);
    }
};

// The shared fixtures: whole tickets that every reader of the ticket JSON must decode alike.
struct SharedTicketFixtures {
    std::int64_t openEmpty = 0;     // waiting, no customer, no lines
    std::int64_t completedFull = 0; // a customer with alerts and every kind of line, refund and exchange
    std::int64_t partyMain = 0;     // a party's main ticket with one unsplit and one split guest
    std::int64_t partySplit = 0;    // the split guest's ticket
    std::int64_t merged = 0;        // merged into completedFull
    std::int64_t customer = 0;      // the customer of completedFull
    std::int64_t stylist = 0;       // the staff member on completedFull's service line
    std::string giftCardCode;       // the gift card sold on completedFull

    explicit SharedTicketFixtures(db::AppDatabase& db) {
        // None of the five tickets below passes created_at, so they tie on it and the id decides
        // their place in a newest-first list.
        TicketRows r{db};
        openEmpty = r.ticket("waiting", {{"order_number", std::int64_t{7}}});

        // A spend of 600 lies between the thresholds of 500 and 1000 that a route test inserts, so
        // this customer lands in the middle tier there. tags is stored as JSON text.
        customer = r.customer("Ada Lovelace", {{"phone", std::string("(555) 123-4567")},
                                               {"tags", std::string(R"(["vip","regular"])")},
                                               {"total_spend", 600.0}});
        r.insert("customer_notes", {{"customer_id", customer},
                                    {"content", std::string("Latex")},
                                    {"note_type", std::string("allergy")},
                                    {"created_at", ticketReadSecs(2025, 1, 1)},
                                    {"updated_at", ticketReadSecs(2025, 1, 1)}});
        stylist = r.staff("Grace", {{"commission_type", std::string("flat")}, {"commission_flat", 5.0}});
        const std::int64_t seller = r.staff("Linus");
        const std::int64_t cut = r.service("Cut", 40, {{"estimated_minutes", std::int64_t{30}}});

        // The figures add up: 40 of services, 30 of products, 7 of tax (4 on the service line, 3
        // on the product line) and a tip of 5 make the total of 82. The 25 of gift cards stands
        // outside that total. Changing a line below means changing these columns too.
        completedFull = r.ticket("completed", {{"order_number", std::int64_t{45}},
                                               {"subtotal", 40.0},
                                               {"products_subtotal", 30.0},
                                               {"tax", 7.0},
                                               {"tip", 5.0},
                                               {"total", 82.0},
                                               {"gift_card_subtotal", 25.0},
                                               {"package_subtotal", 0.0},
                                               {"tax_exempt", std::int64_t{0}}});
        r.link(completedFull, customer);
        const std::int64_t line = r.serviceLine(
            completedFull, cut, 40,
            {{"status", std::string("completed")}, {"started_at", ticketReadSecs(2025, 1, 15, 12)}, {"tax", 4.0}});
        r.assign(line, stylist);
        const std::int64_t product = r.insert("products", {{"name", std::string("Shampoo")},
                                                           {"category_id", std::int64_t{2}},
                                                           {"price", 15.0},
                                                           {"name_alt", std::string("洗髮精")}});
        const std::int64_t productLine =
            r.productLine(completedFull, product, 15, 2, {{"tax", 3.0}, {"seller_staff_id", seller}});
        // This payment must stay ahead of the package one, because the reader test picks the
        // second payment by index.
        r.payment(completedFull, "card", 82.0);
        const std::int64_t card = r.insert("customer_packages", {{"customer_id", customer},
                                                                 {"package_id", std::int64_t{1}},
                                                                 {"name", std::string("Value card")},
                                                                 {"type", std::string("value")},
                                                                 {"paid_amount", 100.0},
                                                                 {"purchased_at", ticketReadSecs(2024, 12, 1)}});
        // Stored as package but drawn on a card of type value; the reader test expects the method
        // back as stored_value.
        r.payment(completedFull, "package", 10.0, {{"customer_package_id", card}});
        // The code holds the ticket's id and is written to both ticket_gift_cards and gift_cards,
        // where it is the value the two rows have in common.
        giftCardCode = "GC-" + std::to_string(completedFull);
        r.insert("ticket_gift_cards", {{"ticket_id", completedFull}, {"code", giftCardCode}, {"amount", 25.0}});
        const std::int64_t giftCard = r.insert("gift_cards", {{"code", giftCardCode}, {"balance", 30.0}});
        // The issue of 25 brings the balance to 25 and the promo of 5 brings it to 30, the balance
        // stored on the card. The reader test expects just the 5 as promoBonus.
        r.insert("gift_card_transactions", {{"gift_card_id", giftCard},
                                            {"type", std::string("issue")},
                                            {"amount", 25.0},
                                            {"balance_after", 25.0},
                                            {"ticket_id", completedFull},
                                            {"created_at", ticketReadSecs(2025, 1, 15, 13)}});
        r.insert("gift_card_transactions", {{"gift_card_id", giftCard},
                                            {"type", std::string("promo")},
                                            {"amount", 5.0},
                                            {"balance_after", 30.0},
                                            {"ticket_id", completedFull},
                                            {"created_at", ticketReadSecs(2025, 1, 15, 13)}});
        // order_id holds the ticket's id, here and in exchanges. The amount equals that of the
        // single refund line.
        const std::int64_t refund = r.insert("refunds", {{"order_id", completedFull},
                                                         {"kind", std::string("amount")},
                                                         {"target", std::string("original")},
                                                         {"method", std::string("card")},
                                                         {"amount", 10.0},
                                                         {"created_at", ticketReadSecs(2025, 1, 16)}});
        r.insert("refund_lines", {{"refund_id", refund},
                                  {"source_type", std::string("service")},
                                  {"source_id", line},
                                  {"name", std::string("Cut")},
                                  {"quantity", std::int64_t{1}},
                                  {"amount", 10.0}});
        // One of the two shampoos comes back at 15 and goods worth 15 are added, so the net is 0
        // and the method is none. Just the returned side is written as a line.
        const std::int64_t exchange = r.insert("exchanges", {{"order_id", completedFull},
                                                             {"returned_value", 15.0},
                                                             {"added_value", 15.0},
                                                             {"net_amount", 0.0},
                                                             {"net_method", std::string("none")},
                                                             {"created_at", ticketReadSecs(2025, 1, 17)}});
        r.insert("exchange_lines", {{"exchange_id", exchange},
                                    {"direction", std::string("return")},
                                    {"source_type", std::string("product")},
                                    {"source_id", productLine},
                                    {"product_id", product},
                                    {"name", std::string("Shampoo")},
                                    {"quantity", std::int64_t{1}},
                                    {"price", 15.0},
                                    {"amount", 15.0}});
        // This table counts in whole cents, unlike the dollar amounts above: 500 is 5 dollars.
        r.insert("egift_deductions", {{"ticket_id", completedFull},
                                      {"operation_key", "op-" + std::to_string(completedFull)},
                                      {"masked_card_ref", std::string("****1234")},
                                      {"amount_cents", std::int64_t{500}},
                                      {"status", std::string("succeeded")},
                                      {"created_at", ticketReadSecs(2025, 1, 15)},
                                      {"updated_at", ticketReadSecs(2025, 1, 15)}});

        // Guest A must be the next customer inserted after the booker, because a route test finds
        // this guest as the booker's id plus one.
        const std::int64_t guestA = r.customer("Guest A");
        const std::int64_t guestB = r.customer("Guest B", {{"is_guest", std::int64_t{1}}});
        const std::int64_t appointment = r.insert("appointments", {{"customer_id", customer},
                                                                   {"scheduled_at", ticketReadSecs(2025, 1, 15, 10)},
                                                                   {"status", std::string("checked_in")}});
        r.insert("appointment_guests",
                 {{"appointment_id", appointment}, {"guest_index", std::int64_t{1}}, {"customer_id", guestA}});
        r.insert("appointment_guests",
                 {{"appointment_id", appointment}, {"guest_index", std::int64_t{2}}, {"customer_id", guestB}});
        // The main ticket has no guest_index, which tells it from the split one; the appointment
        // ties the two together. Its lines go in booker first and guest second, and the route test
        // looks the guest up by position.
        partyMain = r.ticket("in_service", {{"appointment_id", appointment}, {"order_number", std::int64_t{8}}});
        r.link(partyMain, customer);
        r.serviceLine(partyMain, cut, 40, {{"customer_id", customer}});
        r.serviceLine(partyMain, cut, 40, {{"customer_id", guestA}});
        // guest_index 2 matches Guest B's row in appointment_guests. No total is passed, and the
        // route test expects 35, the price of the one line below.
        partySplit = r.ticket(
            "waiting",
            {{"appointment_id", appointment}, {"guest_index", std::int64_t{2}}, {"order_number", std::int64_t{9}}});
        r.link(partySplit, guestB);
        r.serviceLine(partySplit, cut, 35, {{"customer_id", guestB}});

        merged = r.ticket("merged", {{"merged_into_ticket_id", completedFull}, {"total", 20.0}});
    }
};

} // namespace glimmerpad::test
