/*
 * Checks which prepaid value cards a customer can use on a sale and how much a card may pay within
 * its scope. The fixture seeds a fresh in-memory database with tax rates, services, a package and
 * a ticket, and the tests add cards on top. One test lists cards for lines passed as arguments,
 * the other checks draws against the lines stored on the ticket. Expected caps are line prices
 * plus 8% service tax.
 */
#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/sales/value_card_lookup.h"
#include "support/money_testing.h"

#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

// Passed in as the current time, so expiry results do not depend on the clock.
constexpr std::int64_t kStoreNow = 1'750'000'000;

} // namespace

// A customer with value cards, two services in two categories, and a ticket holding one line of each.
// Outside an unnamed namespace: the tests derive from it and may share a unit with other files.
struct ValueCardStore : testing::Test {
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(false);
    std::int64_t customer = 0, nails = 0, hair = 0, gel = 0, cut = 0, ticket = 0;

    // Missing categories are stored as NULL, which differs from the empty list "[]" used further
    // down. Each card starts with 80 remaining and points at package 1, which SetUp inserts.
    std::int64_t card(const std::string& name, const std::string& type, std::optional<std::string> categories,
                      bool products, std::optional<std::int64_t> expiresAt, const std::string& status = "active") {
        db->execute("INSERT INTO customer_packages (customer_id, package_id, name, type, category_ids, allow_products, "
                    "paid_amount, remaining_value, expires_at, status, purchased_at) VALUES (?, 1, ?, ?, ?, ?, 100, "
                    "80, ?, ?, 0)",
                    {customer, name, type, categories ? db::SqlValue(*categories) : db::SqlValue(nullptr),
                     std::int64_t{products ? 1 : 0}, expiresAt ? db::SqlValue(*expiresAt) : db::SqlValue(nullptr),
                     status});
        return std::get<std::int64_t>(*db->selectValue("SELECT last_insert_rowid()"));
    }

    void SetUp() override {
        customer = db::createCustomerRow(*db, "Mei");
        nails = db::createCategoryRow(*db, "Nails", "service");
        hair = db::createCategoryRow(*db, "Hair", "service");
        gel = db::createServiceRow(*db, nails, "Gel", std::nullopt, 50.00, 45, 45);
        cut = db::createServiceRow(*db, hair, "Cut", std::nullopt, 30.00, 30, 30);
        db::readStoreSettings(*db);
        // Without a WHERE clause this changes just the rows already there, and would silently do
        // nothing on an empty table.
        db->execute("UPDATE store_settings SET service_tax_rate = 0.08, product_tax_rate = 0.07");
        db->execute("INSERT INTO service_packages (id, name, type, price) VALUES (1, 'Prepaid', 'value', 100)");
        db->execute("INSERT INTO tickets (status) VALUES ('in_service')");
        // Read before the line insert below, which would replace the last row id.
        ticket = std::get<std::int64_t>(*db->selectValue("SELECT last_insert_rowid()"));
        db->execute("INSERT INTO ticket_services (ticket_id, service_id, service_name, price, status) VALUES (?, ?, "
                    "'Gel', 50, 'waiting'), "
                    "(?, ?, 'Cut', 30, 'waiting')",
                    {ticket, gel, ticket, cut});
    }
};

TEST_F(ValueCardStore, CustomerCardsUsableOnTheSale) {
    const std::int64_t nailsCard = card("Nails card", "value", "[" + std::to_string(nails) + "]", false, std::nullopt);
    // Expiring exactly at the current time already counts as expired.
    card("Expired", "value", std::nullopt, true, kStoreNow);
    const std::int64_t anyCard = card("Any", "value", std::nullopt, true, kStoreNow + 1000);
    card("Sessions", "sessions", std::nullopt, true, std::nullopt);
    // This card still holds 80, so its status keeps it out, not its balance.
    card("Used up", "value", std::nullopt, true, std::nullopt, "depleted");

    const auto cards =
        network::customerValueCards(*db, customer, test::usd({20.00}),
                                    {{false, test::usd(50.00), gel}, {false, test::usd(30.00), cut}}, kStoreNow);
    ASSERT_EQ(cards.size(), 2u);
    // The card with an expiry date comes first although it was created second. Its empty fourth
    // field means the scope sets no cap.
    EXPECT_EQ(cards[0], (pricing::CheckoutValueCard{anyCard, "Any", test::usd(80.00), std::nullopt, kStoreNow + 1000}));
    // The cap is 50.00 × 1.08 = 54.00, reported beside the full 80.00 balance; the 30.00 hair line
    // adds nothing.
    EXPECT_EQ(cards[1], (pricing::CheckoutValueCard{nailsCard, "Nails card", test::usd(80.00), test::usd(54.00), std::nullopt}))
        << "only the nails service, with its tax";

    EXPECT_TRUE(network::customerValueCards(*db, std::nullopt, test::usd({20.00}), {}, kStoreNow).empty());
    EXPECT_TRUE(network::customerValueCards(*db, customer, {}, {{true, test::usd(50.00), gel}}, kStoreNow).size() == 1)
        << "a redeemed line leaves only the card that may pay anything";
}

TEST_F(ValueCardStore, CheckoutScopeOfADraw) {
    const std::int64_t nailsCard = card("Nails card", "value", "[" + std::to_string(nails) + "]", false, std::nullopt);
    const std::int64_t servicesCard = card("Services", "value", "[]", false, std::nullopt);
    const auto row = [&](std::int64_t id) { return *db->customerPackages().selectOne(db::Where("id = ?", {id})); };

    EXPECT_EQ(network::valueCardScopeRefusal(*db, row(nailsCard), ticket, test::usd(54.00)), std::nullopt);
    // One cent over the cap is refused although the card holds 80.00, so scope decides here, not
    // balance.
    EXPECT_EQ(network::valueCardScopeRefusal(*db, row(nailsCard), ticket, test::usd(54.01)),
              (pricing::PricingRefusal{400, "package_scope"}));
    // With "[]" both services count: (50.00 + 30.00) × 1.08 = 86.40. That passes although the card
    // holds 80.00, so this check does not compare the draw with the balance.
    EXPECT_EQ(network::valueCardScopeRefusal(*db, row(servicesCard), ticket, test::usd(86.40)), std::nullopt);
    EXPECT_EQ(network::valueCardScopeRefusal(*db, row(servicesCard), ticket, test::usd(86.41)),
              (pricing::PricingRefusal{400, "package_scope"}));

    // Marking the cut line as package-paid leaves just the gel line, so this card's limit falls
    // from 86.40 to 54.00.
    db->execute("UPDATE ticket_services SET customer_package_id = ? WHERE service_id = ?", {servicesCard, cut});
    EXPECT_EQ(network::valueCardScopeRefusal(*db, row(servicesCard), ticket, test::usd(54.01)),
              (pricing::PricingRefusal{400, "package_scope"}))
        << "a line paid by a package session no longer counts";
}
