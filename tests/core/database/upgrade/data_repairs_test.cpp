// The data repairs of the upgrade: their results, and that a second run changes nothing.

#include "core/database/upgrade/data_repairs.h"

#include "core/database/app_database.h"
#include "old_store_fixture.h"
#include "support/money_testing.h"

using glimmerpad::test::rows;

#include <gtest/gtest.h>

#include <functional>

using namespace glimmerpad::db;
using namespace glimmerpad::db::upgrade;

namespace {


// Runs a repair twice; the second run must leave every row it looks at as the first left it.
void expectRepeatable(AppDatabase& db, const std::function<void()>& repair, const std::string& snapshot) {
    // The snapshot query has to select the columns that the repair writes, since a change in a
    // column left out of it goes unnoticed.
    repair();
    const std::string once = rows(db, snapshot);
    repair();
    EXPECT_EQ(rows(db, snapshot), once);
}

// Prints each leg as (adjustment, amount) with two decimals, where the amount is what remains
// after the adjustment is taken off. A refused split prints as "none".
std::string splitText(const std::vector<double>& legs, double surcharge) {
    auto split = backfillTicketSurchargeAcrossLegs(glimmerpad::test::usd(legs), glimmerpad::test::usd(surcharge));
    if (!split)
        return "none";
    std::string s;
    char buf[32];
    for (auto& l : *split) {
        std::snprintf(buf, sizeof buf, "(%.2f, %.2f)", l.adjustment.dollars(), l.amount.dollars());
        s += buf;
    }
    return s;
}

} // namespace

// Each leg carries the surcharge in proportion to its amount: of 3.00 on 60 and 40 the first takes
// 3 * 60 / 100 = 1.80. Three legs of 10 sharing 1.00 get 0.33 each, and the missing 0.01 goes to
// the first of the equally large legs, making 0.34. Without legs, or with legs that sum to zero,
// there is no proportion to split by.
TEST(DataRepairs, SurchargeSplitGivesTheRoundingRestToTheFirstLargestLeg) {
    EXPECT_EQ(splitText({60, 40}, 3), "(1.80, 58.20)(1.20, 38.80)");
    EXPECT_EQ(splitText({10, 10, 10}, 1), "(0.34, 9.66)(0.33, 9.67)(0.33, 9.67)");
    EXPECT_EQ(splitText({20, 30, 50}, 2.5), "(0.50, 19.50)(0.75, 29.25)(1.25, 48.75)");
    EXPECT_EQ(splitText({25.5}, 0.77), "(0.77, 24.73)");
    EXPECT_EQ(splitText({}, 1), "none");
    EXPECT_EQ(splitText({5, -5}, 1), "none");
}

// Ticket 1 is still to be spread, ticket 2 already is, and ticket 3 has only a zero payment to
// spread over. Only ticket 1 may change.
TEST(DataRepairs, SurchargeSpreadRunsOnceAndSkipsTicketsAlreadySpread) {
    auto db = AppDatabase::inMemory(false);
    db->execute("INSERT INTO tickets (id, status, surcharge, total) VALUES (1, 'completed', 3.0, 103.0), "
                "(2, 'completed', 1.0, 41.0), (3, 'completed', 1.0, 0.0)");
    db->execute("INSERT INTO payments (ticket_id, method, amount, paid_at, adjustment) VALUES (1, 'card', 60.0, 0, 0), "
                "(1, 'card', 43.0, 0, 0), (2, 'card', 40.0, 0, 0.996), (3, 'card', 0.0, 0, 0)");
    // Spreading ticket 1 a second time would take another 3.00 off its total, which the repeated
    // run would show.
    expectRepeatable(*db, [&] { spreadTicketSurcharges(*db); },
                     "SELECT t.id, t.total, p.amount, p.adjustment FROM tickets t JOIN payments p ON p.ticket_id = t.id "
                     "ORDER BY p.id");
    EXPECT_EQ(rows(*db, "SELECT printf('%.2f', total) FROM tickets ORDER BY id"), "100.00|\n41.00|\n0.00|\n");
    // Three decimals, because with two the 0.996 would print as 1.00 and a rewritten value could
    // pass for the old one.
    EXPECT_EQ(rows(*db, "SELECT printf('%.2f/%.3f', amount, adjustment) FROM payments WHERE ticket_id = 2"),
              "40.00/0.996|\n")
        << "within half a cent of the surcharge: taken as spread";
}

TEST(DataRepairs, PhonesTakeTheirNormalFormOnly) {
    auto db = AppDatabase::inMemory(false);
    // Row 1 loses its punctuation and the leading 1 of an eleven-digit number. Row 2 also has
    // eleven digits but starts with 2 and stays. Row 3 holds no number and becomes NULL, and rows
    // 4 and 5 need no change.
    db->execute("INSERT INTO customers (id, name, phone, version) VALUES (1, 'a', '+1 (555) 123-4567', 4), "
                "(2, 'b', '25551234567', 1), (3, 'c', 'call me', 1), (4, 'd', NULL, 1), (5, 'e', '5551234567', 1)");
    // Empties the outbox after the inserts, so that the final check sees only entries caused by
    // the repair.
    db->execute("DELETE FROM sync_outbox");
    expectRepeatable(*db, [&] { normalizeExistingCustomerPhones(*db); }, "SELECT id, phone, version FROM customers");
    EXPECT_EQ(rows(*db, "SELECT id, phone, version FROM customers ORDER BY id"),
              "1|5551234567|4|\n2|25551234567|1|\n3|NULL|1|\n4|NULL|1|\n5|5551234567|1|\n");
    EXPECT_EQ(rows(*db, "SELECT row_pk FROM sync_outbox ORDER BY seq"), "1|\n3|\n") << "only the rows rewritten";
}

TEST(DataRepairs, LegacyNotesBecomeNoteRowsOnce) {
    auto db = AppDatabase::inMemory(false);
    EXPECT_EQ(convertLegacyCustomerNotes(*db), 0) << "no legacy column";
    db->execute("ALTER TABLE customers ADD COLUMN notes TEXT");
    // Customer 1 has white space around the note, which is trimmed, and customer 2 has nothing but
    // line breaks, which gives no note. Customers 3 and 4 are prepared further by the next
    // statements.
    db->execute("INSERT INTO customers (id, name, notes, created_at, updated_at) VALUES "
                "(1, 'a', '\tcolour 5N\n', 100, 200), (2, 'b', '\n\n', 100, 200), (3, 'c', 'kept', 100, 200), "
                "(4, 'd', 'text times', 300, 0)");
    // A text that is no number stays text in an INTEGER column, so this time is unreadable and the
    // note must fall back to created_at, 300.
    db->execute("UPDATE customers SET updated_at = 'soon' WHERE id = 4");
    // A deleted note still counts: customer 3 already has a note row, so the old text is not
    // converted again.
    db->execute("INSERT INTO customer_notes (customer_id, content, created_at, updated_at, deleted_at) VALUES "
                "(3, 'old', 1, 1, 1)");
    EXPECT_EQ(convertLegacyCustomerNotes(*db), 2);
    EXPECT_EQ(rows(*db, "SELECT customer_id, content, created_at, updated_at FROM customer_notes WHERE customer_id <> 3 "
                        "ORDER BY customer_id"),
              "1|colour 5N|200|200|\n4|text times|300|300|\n");
    EXPECT_EQ(convertLegacyCustomerNotes(*db), 0);
}

TEST(DataRepairs, PermissionGrantSkipsOwnersHoldersAndUnreadableLists) {
    auto db = AppDatabase::inMemory(false);
    // A JSON null, an object and an empty text count as holding no permissions, so those roles get
    // a fresh list. The broken '[x' is left as it is, the owner is skipped, and the holder must
    // not get the entry twice.
    db->execute("INSERT INTO roles (id, name, is_owner, permissions_json) VALUES (1, 'Owner', 1, '[]'), "
                "(2, 'Null', 0, 'null'), (3, 'Object', 0, '{\"a\":1}'), (4, 'Broken', 0, '[x'), "
                "(5, 'Holder', 0, '[\"viewStaffStatus\"]'), (6, 'Empty', 0, '')");
    expectRepeatable(*db, [&] { backfillViewStaffStatus(*db); }, "SELECT id, permissions_json FROM roles");
    EXPECT_EQ(rows(*db, "SELECT permissions_json FROM roles ORDER BY id"),
              "[]|\n[\"viewStaffStatus\"]|\n[\"viewStaffStatus\"]|\n[x|\n[\"viewStaffStatus\"]|\n[\"viewStaffStatus\"]|\n");
}

TEST(DataRepairs, ProvidesServicesMakesUnheldCategoriesExplicit) {
    struct Case {
        const char* name;
        const char* categories;   // VALUES of (id, type, is_active)
        const char* assignments;  // VALUES of (staff_id, category_id), or empty
        const char* expectedAssignments;
        const char* expectedProviders;  // staff ids with provides_services = 1
    };
    // If an active service category has no holder, all staff become providers, otherwise only the
    // holders do. A service category without a holder is then assigned to each provider: in the
    // third case the inactive category 2 goes to staff 1 alone. When there are no assignments at
    // all, none are written.
    const Case cases[] = {
        {"nobody holds anything", "(1, 'service', 1)", "", "", "1,2,3"},
        {"an active category nobody holds", "(1, 'service', 1), (2, 'service', 1)", "(1, 1)", "1:1,1:2,2:2,3:2",
         "1,2,3"},
        {"every active category held", "(1, 'service', 1), (2, 'service', 0)", "(1, 1)", "1:1,1:2", "1"},
        {"a member with only product categories", "(1, 'service', 1), (2, 'service', 1), (9, 'product', 1)",
         "(1, 1), (2, 9)", "1:1,1:2,2:2,2:9,3:2", "1,2,3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = AppDatabase::inMemory(false);
        // Staff 3 is inactive and is still expected among the providers and the new assignments.
        db->execute("INSERT INTO staff (id, name, pin, is_active) VALUES (1, 'a', '1', 1), (2, 'b', '2', 1), "
                    "(3, 'c', '3', 0)");
        db->execute(std::string("INSERT INTO categories (id, type, is_active, name) SELECT column1, column2, column3, "
                                "'x' FROM (VALUES ") + c.categories + ")");
        // An empty list is skipped because VALUES with nothing after it is a syntax error.
        if (*c.assignments)
            db->execute(std::string("INSERT INTO staff_service_categories (staff_id, category_id) VALUES ") +
                        c.assignments);
        expectRepeatable(*db, [&] { backfillProvidesServices(*db); },
                         "SELECT staff_id, category_id FROM staff_service_categories ORDER BY 1, 2");
        // group_concat over no rows gives NULL, so COALESCE turns that into the empty text the
        // first case expects. The inner query puts the pairs in order before they are joined.
        EXPECT_EQ(rows(*db, "SELECT COALESCE(group_concat(staff_id || ':' || category_id), '') FROM (SELECT * FROM "
                            "staff_service_categories ORDER BY staff_id, category_id)"),
                  std::string(c.expectedAssignments) + "|\n");
        EXPECT_EQ(rows(*db, "SELECT group_concat(id) FROM (SELECT id FROM staff WHERE provides_services = 1 ORDER BY id)"),
                  std::string(c.expectedProviders) + "|\n");
    }
}
