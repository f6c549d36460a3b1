// A customer's packages (reading, the rules over them, the bodies sent), the activity log's pages
// and its rows' words, and the store settings the customer screens read.

#include "core/admin/demo_sales.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/network/client/api_client.h"
#include "core/network/store_fixture.h"
#include "features/customers/data/customer_booking_handoff.h"
#include "features/customers/data/customer_membership_repository.h"
#include "features/customers/data/customer_notes_repository.h"
#include "features/customers/data/customer_package_repository.h"
#include "features/customers/data/customer_store_settings.h"
#include "support/temp_dir.h"
#include "wait.h"
#include "json_view_of.h"

#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::customers;

namespace {

// `extra` is spliced in just before the closing brace, so it must be empty or begin with a comma.
// It may repeat a base member such as "id" or "status"; the later value is the one expected to be
// read, which the refunded case below depends on.
CustomerPackageDto package(const std::string& extra) {
    return CustomerPackageDto::fromJson(glimmerpad::test::jsonView(models::Json::parse(
        R"({"id": 7, "packageId": 2, "name": "Ten facials", "paidAmount": 300, "status": "active")" + extra + "}")));
}

// A secondary's client to a primary holding the demonstration store.
struct PrimaryClient {
    // Members are destroyed in reverse order, so this struct lets go of its client before the
    // temporary folder and the store it calls. Tests declare their repositories after this struct
    // for the same reason.
    test::StoreFixture primary;
    test::TempDir dir;
    std::shared_ptr<network::ApiClient> client;
    // Writes the first-run settings, seeds the store with them, then builds a client whose calls
    // go straight into the primary's pipeline. Fatal assertions cannot be used in a constructor,
    // so a failed open marks the test as failed while the setup carries on.
    PrimaryClient() {
        const QString config = dir.file(QStringLiteral("first_run.json"));
        QFile file(config);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"defaultStaffPins": ["2468", "1357", "8642", "9753", "3141", "2718"]})");
        // Closing flushes the buffered text, so the file is complete on disk before the seeding is
        // handed its path.
        file.close();
        // The fixed seed makes the random choices repeat from run to run. The seeding time below
        // is the real current time, so the seeded dates are not fixed and tests should not compare
        // them with literal days.
        db::DemoRandom random(7);
        db::seedAllDemoData(*primary.db, true, db::DemoSeedInputs{QDateTime::currentDateTime(), &random, config, network::seedDemoSalesIfMissing});
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        // Two credentials travel with the client: the bearer token for its LAN session and the
        // action token for the member of staff. The refund further down hands over a separately
        // minted token for the step that needs a permission.
        headers.set("Authorization", "Bearer " + primary.lanToken);
        headers.set("X-Action-Token", primary.staffToken);
        client = std::make_shared<network::ApiClient>(
            std::make_shared<network::InProcessTransport>(primary.pipeline, primary.fx.cert.fingerprint), headers);
    }
};

} // namespace

TEST(CustomerPackages, ReadsKindsDefaultsAndRefusesMistypedMembers) {
    const CustomerPackageDto sessions = package("");
    // A package that names no type counts as a sessions package, and today's redemptions start at
    // 0 when the reply leaves them out.
    EXPECT_EQ(sessions.type, QStringLiteral("sessions"));
    EXPECT_FALSE(sessions.isValueCard());
    EXPECT_EQ(sessions.redeemedToday, 0);
    // The JSON integer 300 is dollars, hence 30000 cents.
    EXPECT_EQ(sessions.paidAmount.cents(), 30000);
    EXPECT_TRUE(package(R"(, "type": "value", "faceValue": 100, "remainingValue": 42.5)").isValueCard());
    // Mistyped members throw instead of being rounded or skipped: 2.5 is no session count, and one
    // string among the category ids refuses the whole package.
    EXPECT_THROW(package(R"(, "remainingSessions": 2.5)"), models::JsonDecodeError);
    EXPECT_THROW(package(R"(, "categoryIds": [1, "2"])"), models::JsonDecodeError);
    EXPECT_THROW(CustomerPackageDto::fromJson(glimmerpad::test::jsonView(models::Json::parse(R"({"id": 1, "name": "x", "paidAmount": 1, "status": "active"})"))),
                 models::JsonDecodeError)
        << "packageId is required even though it is not kept";
}

TEST(CustomerPackages, CoversAndUsable) {
    const QDateTime now(QDate(2025, 3, 12), QTime(14, 20), Qt::LocalTime);
    // `covers` takes the service's category, which may be unknown, and then the service id. This
    // package names both service 5 and category 9, and the service decides alone: service 5 is
    // covered under category 1 or none, while service 6 is not covered even in category 9.
    const CustomerPackageDto tied = package(R"(, "serviceId": 5, "categoryIds": [9])");
    EXPECT_TRUE(tied.covers(1, 5));
    EXPECT_TRUE(tied.covers(std::nullopt, 5));
    EXPECT_FALSE(tied.covers(9, 6)) << "tied to another service, whatever its categories";
    // Without a service of its own, a package is matched by category: 3 is in the list and 4 is
    // not. An unknown category matches no list, while a package with neither a service nor
    // categories covers everything asked here.
    const CustomerPackageDto categories = package(R"(, "categoryIds": [2, 3])");
    EXPECT_TRUE(categories.covers(3, 40));
    EXPECT_FALSE(categories.covers(4, 40));
    EXPECT_FALSE(categories.covers(std::nullopt, 40));
    EXPECT_TRUE(package("").covers(std::nullopt, 40));

    EXPECT_TRUE(package("").usable(now)) << "no expiry";
    // The expiry texts carry no time zone and have to be read as local time, like `now`; otherwise
    // a margin of one minute would be lost in the zone's offset.
    EXPECT_FALSE(package(R"(, "expiresAt": "2025-03-12T14:19:00.000")").usable(now)) << "a minute ago";
    EXPECT_TRUE(package(R"(, "expiresAt": "2025-03-12T14:21:00.000")").usable(now));
    // The status counts by itself: a refunded package is unusable even without an expiry.
    EXPECT_FALSE(package(R"(, "status": "refunded")").usable(now));
}

TEST(CustomerPackages, EligibilityOverTheSaleRules) {
    // The sale screens' rules read the same package: limits, committed sessions, soonest expiry first.
    const QDateTime now(QDate(2025, 3, 12), QTime(14, 20), Qt::LocalTime);
    // `forSale` turns the package read here into the type the sale rules work on. The cards are
    // listed out of expiry order on purpose: May, no expiry, March, then a stored-value card.
    std::vector<models::CustomerPackageDto> cards{
        package(R"(, "id": 1, "remainingSessions": 4, "expiresAt": "2025-05-01T00:00:00.000")").forSale(),
        package(R"(, "id": 2, "remainingSessions": 4)").forSale(),
        package(R"(, "id": 3, "remainingSessions": 4, "expiresAt": "2025-03-31T00:00:00.000")").forSale(),
        package(R"(, "id": 4, "type": "value", "faceValue": 50, "remainingValue": 50)").forSale()};
    cards[0].id = 1;
    // No category is given and nothing is committed yet, so the three session cards qualify for
    // service 5. They come back as March 31, May 1, then the one without an expiry, which sorts
    // last because it is in no hurry to be used.
    const auto eligible = models::eligiblePackagesForService(std::nullopt, cards, {}, 5, now);
    ASSERT_EQ(eligible.size(), 3u) << "a stored-value card never pays for a service";
    EXPECT_EQ(eligible[0].expiresAt->date(), QDate(2025, 3, 31));
    EXPECT_EQ(eligible[1].expiresAt->date(), QDate(2025, 5, 1));
    EXPECT_FALSE(eligible[2].expiresAt.has_value());
    // Both limits are 1 and two sessions remain. A count of 0 blocks nothing; a count of 1 reaches
    // both limits while a session is still left, so the order of the checks decides and the daily
    // limit is named.
    const models::CustomerPackageDto daily = package(R"(, "dailyLimit": 1, "weeklyLimit": 1, "remainingSessions": 2)").forSale();
    EXPECT_EQ(models::packageBlockReason(daily, 0), models::PackageBlockReason::none);
    EXPECT_EQ(models::packageBlockReason(daily, 1), models::PackageBlockReason::dailyLimit) << "daily before weekly";
}

TEST(CustomerPackages, ProgressAndExtendedExpiry) {
    struct Case {
        const char* name;
        std::string extra;
        std::optional<std::pair<double, double>> usedOfTotal;
    };
    // Used is the total less what remains. A balance of 120 on a face value of 100 would give -20
    // and is held at 0; a balance left unset counts as nothing left, so all 100 is used. Sessions
    // give 10 - 4 = 6. Without a total, or with a total of zero, there is no progress to show and
    // no division is attempted.
    const Case cases[] = {
        {"value above face", R"(, "type": "value", "faceValue": 100, "remainingValue": 120)", std::pair(0.0, 100.0)},
        {"value left unset", R"(, "type": "value", "faceValue": 100)", std::pair(100.0, 100.0)},
        {"zero face value", R"(, "type": "value", "faceValue": 0, "remainingValue": 0)", std::nullopt},
        {"sessions", R"(, "totalSessions": 10, "remainingSessions": 4)", std::pair(6.0, 10.0)},
        {"no total", R"(, "remainingSessions": 4)", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto progress = packageProgress(package(c.extra));
        // Comparing presence first, and stopping on a mismatch, keeps the dereference of the
        // expected pair below valid.
        ASSERT_EQ(progress.has_value(), c.usedOfTotal.has_value());
        if (progress) {
            EXPECT_DOUBLE_EQ(progress->used, c.usedOfTotal->first);
            EXPECT_DOUBLE_EQ(progress->total, c.usedOfTotal->second);
        }
    }
    EXPECT_DOUBLE_EQ(packageProgress(package(R"(, "totalSessions": 10, "remainingSessions": 4)"))->fraction(), 0.6);

    const QDate picked(2025, 6, 1);
    // An extension keeps the old expiry's time of day, here 18:30. Midnight, or no old expiry,
    // becomes 23:59:59: a package expiring at 0:00 on the picked day would have run out as that
    // day began.
    EXPECT_EQ(extendedExpiry(QDateTime(QDate(2025, 3, 10), QTime(18, 30)), picked), QDateTime(picked, QTime(18, 30)));
    EXPECT_EQ(extendedExpiry(QDateTime(QDate(2025, 3, 10), QTime(0, 0)), picked), QDateTime(picked, QTime(23, 59, 59)));
    EXPECT_EQ(extendedExpiry(std::nullopt, picked), QDateTime(picked, QTime(23, 59, 59)));
}

TEST(CustomerPackages, RequestsAndBodiesAsSent) {
    // The amount goes into the query with two decimals, 1250 cents as 12.50. Without an amount the
    // whole query is left out, so the primary makes its own suggestion.
    EXPECT_EQ(CustomerPackageRepository::refundPreviewPath(9, Money::fromCents(1250)),
              "/api/customer-packages/9/refund-preview?refundAmount=12.50");
    EXPECT_EQ(CustomerPackageRepository::refundPreviewPath(9, std::nullopt), "/api/customer-packages/9/refund-preview");
    // The body is compared as text, so the order of members and the number format count as well:
    // 2000 cents is written as 20.0. Absent values and the false flag are left out instead of
    // being sent as null or false.
    EXPECT_EQ(CustomerPackageRepository::refundBody(Money::fromCents(2000), std::nullopt, Money::fromCents(150),
                                                    QStringLiteral("moved away"), std::nullopt, std::nullopt, false, std::nullopt)
                  .dump(),
              R"({"refundAmount":20.0,"clawbackAmount":1.5,"reason":"moved away"})");
    EXPECT_EQ(CustomerPackageRepository::voidBody(std::nullopt, 4, std::nullopt, true, std::nullopt).dump(),
              R"({"staffId":4,"bookOnly":true})");

    // An empty reply still reads: amounts become zero, while the payout and the terminal's answer
    // stay unset. Unset differs from false here, since the primary has then said nothing about the
    // terminal.
    const PackageReversalPreview empty = PackageReversalPreview::fromJson(glimmerpad::test::jsonView(models::Json::object()));
    EXPECT_EQ(empty.realAmount.cents(), 0);
    EXPECT_EQ(empty.creditCardAmount.cents(), 0);
    EXPECT_FALSE(empty.payout.has_value());
    EXPECT_TRUE(empty.customTotals.empty());
    EXPECT_FALSE(empty.terminalReversible.has_value());
    const PackageRefundPreviewDto preview = PackageRefundPreviewDto::fromJson(glimmerpad::test::jsonView(
        models::Json::parse(R"({"suggestedRefund": 80, "suggestedClawback": 4, "saleCommission": 6})")));
    // With no basis given it reads "none", and the missing real amount takes the suggested refund,
    // 80, rather than zero.
    EXPECT_EQ(preview.refundBasis, QStringLiteral("none"));
    EXPECT_EQ(preview.suggestedRefundReal, preview.suggestedRefund);
}

TEST(CustomerPackages, APrimaryWithoutThePackageRoutesIsAClearRefusal) {
    // A primary built without a store serves none of the store's routes: its LAN session still holds.
    test::PrimaryFixture bare;
    // The session is valid, so the failure below comes from the missing routes and not from a
    // refused login.
    const std::string lan = bare.sessionFor("dev-secondary").token;
    network::Headers headers;
    headers.set("Content-Type", "application/json");
    headers.set("Authorization", "Bearer " + lan);
    const auto client = std::make_shared<network::ApiClient>(
        std::make_shared<network::InProcessTransport>(bare.pipeline(), bare.cert.fingerprint), headers);
    CustomerPackageRepository repository(client);
    // A read and a write are both tried, since each has to turn the missing route into the same
    // exception that callers can tell from other failures.
    EXPECT_THROW(test::waitFor(repository.forCustomer(1)), PackagesUnavailable);
    EXPECT_THROW(test::waitFor(repository.extend(1, QDateTime::currentDateTime(), std::nullopt)), PackagesUnavailable);
}

TEST(CustomerPackages, RefundsAPackageSoldOnAPaidTicketOverItsCardAndCash) {
    PrimaryClient p;
    db::AppDatabase& store = *p.primary.db;
    // The demonstration store's package sold on a paid ticket: 40.00 of it in cash, the rest by card.
    const auto sold = store.select("SELECT id, customer_id, ticket_id FROM customer_packages WHERE ticket_package_id "
                                   "IS NOT NULL AND status = 'active'");
    // Exactly one such package is expected, because the amounts checked below belong to that one
    // sale. `std::get` on the columns follows the order of the SELECT and throws if a column holds
    // another type.
    ASSERT_EQ(sold.size(), 1u);
    const std::int64_t packageId = std::get<std::int64_t>(sold[0][0]);
    const std::int64_t customerId = std::get<std::int64_t>(sold[0][1]);
    const std::int64_t ticketId = std::get<std::int64_t>(sold[0][2]);
    // The order number of the original card payment, which the refund's card result has to name
    // later.
    const std::string saleOrderNo = std::get<std::string>(
        *store.selectValue("SELECT merchant_order_no FROM card_transactions WHERE ticket_id = ?", {ticketId}));
    const auto limited = store.select("SELECT id, customer_id FROM customer_packages WHERE daily_limit IS NOT NULL AND "
                                      "status = 'active'");
    ASSERT_FALSE(limited.empty());
    // The redemption is written straight into the table with the current time in epoch seconds.
    // The counts for today and this week are worked out from such rows, so one row should make
    // both of them 1.
    store.execute("INSERT INTO customer_package_transactions (customer_package_id, type, created_at) VALUES (?, 'redeem', ?)",
                  {limited[0][0], QDateTime::currentSecsSinceEpoch()});
    const std::int64_t staffId = std::get<std::int64_t>(*store.selectValue("SELECT MIN(id) FROM staff"));
    // A token for this member of staff carrying the package adjustment permission, valid for an
    // hour. It is handed to the commit separately from the client's own headers.
    const std::string adjuster =
        p.primary.fx.tokens.mint({network::Permission::adjustPackage}, true, staffId, std::chrono::hours(1)).token;
    CustomerPackageRepository repository(p.client);

    const auto theirs = test::waitFor(repository.forCustomer(std::get<std::int64_t>(limited[0][1])));
    const auto capped = std::find_if(theirs.begin(), theirs.end(),
                                     [&](const CustomerPackageDto& d) { return d.id == std::get<std::int64_t>(limited[0][0]); });
    // Makes sure the search found the package before the iterator is dereferenced.
    ASSERT_NE(capped, theirs.end());
    EXPECT_EQ(capped->redeemedToday, 1);
    EXPECT_EQ(capped->redeemedThisWeek, 1);

    const auto packages = test::waitFor(repository.forCustomer(customerId));
    const auto package = std::find_if(packages.begin(), packages.end(), [&](const CustomerPackageDto& d) { return d.id == packageId; });
    ASSERT_NE(package, packages.end());
    EXPECT_EQ(package->ticketId, ticketId);
    EXPECT_EQ(package->name, QStringLiteral("10-Session Gel Manicure Package"));
    EXPECT_EQ(package->remainingSessions, std::optional<std::int64_t>(10));
    // The payment is stored as dollars in floating point and is turned into cents before any
    // arithmetic or comparison.
    const Money card = Money::fromDollarsChecked(
        std::get<double>(*store.selectValue("SELECT amount FROM payments WHERE ticket_id = ? AND method = 'credit_card'", {ticketId})));
    const Money cash = Money::fromCents(4000);
    // The sale came to 250.00 plus 20.00 tax, 270.00 in all; less 40.00 in cash, 230.00 went on
    // the card.
    EXPECT_EQ(card, Money::fromCents(27000) - cash) << "250.00 and its 20.00 tax, less the cash part";

    // No amount is passed, so the primary suggests one. With none of the ten sessions used, that
    // is the full 270.00, tax included.
    const PackageRefundPreviewDto preview = test::waitFor(repository.refundPreview(packageId, std::nullopt));
    EXPECT_EQ(preview.refundBasis, QStringLiteral("sessions"));
    EXPECT_EQ(preview.suggestedRefund, card + cash) << "nothing of it was used: its price and tax";
    // One key serves both the reversal preview and the commit, tying the two calls to the same
    // reversal. A new key for the commit would make it a separate request.
    const std::string key = network::newIdempotencyKey();
    const PackageReversalPreview reversal =
        test::waitFor(repository.reversalPreview(packageId, key, QStringLiteral("refund"), preview.suggestedRefund));
    EXPECT_EQ(reversal.realAmount, preview.suggestedRefund);
    EXPECT_EQ(reversal.terminalReversible, std::optional<bool>(true));
    // The card result below carries this amount, so the test goes no further unless a card part is
    // due.
    ASSERT_TRUE(reversal.creditCardAmount.isPositive());

    // Stands in for what the card terminal reports: a number for the refund itself, the number of
    // the sale it reverses, and the card part in dollars. The cash part is not in it.
    const models::Json cardResult = {{"merchantOrderNo", "E2E-REFUND-1"},
                                     {"origMerchantOrderNo", saleOrderNo},
                                     {"amount", reversal.creditCardAmount.dollars()}};
    const models::Json body = CustomerPackageRepository::refundBody(
        preview.suggestedRefund, models::Json(preview.suggestedRefund.dollars()), Money::zero(), QStringLiteral("moving"),
        staffId, cardResult, false, std::nullopt);
    // The commit repeats the key and the "refund" kind of the preview, and the body carries the
    // amount that was previewed, so what is booked is what was shown.
    test::waitFor(repository.commitReversal(packageId, adjuster, body, key, QStringLiteral("refund")));

    const auto ledger = test::waitFor(repository.transactions(packageId));
    ASSERT_FALSE(ledger.empty());
    // The ledger lists the newest entry first, so the refund just booked is at the front.
    EXPECT_EQ(ledger.front().type, QStringLiteral("refund"));
    EXPECT_EQ(ledger.front().refundAmount, std::optional<Money>(card + cash));
    std::vector<std::pair<QString, std::int64_t>> legs;
    for (const auto& leg : ledger.front().refundLegs)
        legs.push_back({leg.method, leg.amount.cents()});
    // Sorted by method so that the comparison does not depend on the order in which the legs were
    // stored: cash 4000, then credit_card 23000. Together they make the 27000 refunded.
    std::sort(legs.begin(), legs.end());
    EXPECT_EQ(legs, (std::vector<std::pair<QString, std::int64_t>>{{QStringLiteral("cash"), cash.cents()},
                                                                    {QStringLiteral("credit_card"), card.cents()}}));
    // The terminal's refund is recorded once, under the number given in the card result.
    EXPECT_EQ(std::get<std::int64_t>(*store.selectValue(
                  "SELECT COUNT(*) FROM card_transactions WHERE trans_type = 'refund' AND merchant_order_no = 'E2E-REFUND-1'")),
              1);
    // Read again from the primary, since the list fetched earlier still holds the package as it
    // was before the refund.
    const auto after = test::waitFor(repository.forCustomer(customerId));
    const auto refunded = std::find_if(after.begin(), after.end(), [&](const CustomerPackageDto& d) { return d.id == packageId; });
    ASSERT_NE(refunded, after.end());
    EXPECT_EQ(refunded->status, QStringLiteral("refunded"));
}

TEST(CustomerActivity, PagesReadWholeOrFail) {
    // Null is accepted for members that may be absent, such as the status and the note id.
    const auto page = CustomerActivityPageDto::fromJson(glimmerpad::test::jsonView(models::Json::parse(
        R"({"items": [{"at": "2025-03-04T15:20:00.000", "kind": "payment", "refId": 3, "status": null, "amount": 12,
                       "detail": "Gel", "staffName": "Mia", "noteId": null}], "hasMore": true})")));
    ASSERT_EQ(page.items.size(), 1u);
    EXPECT_EQ(page.items[0].amount->cents(), 1200) << "a JSON integer amount reads as dollars";
    EXPECT_TRUE(page.hasMore);
    // A reply that does not mention further pages is the last one, but one without its items is
    // refused: it must not pass for an empty log.
    EXPECT_FALSE(CustomerActivityPageDto::fromJson(glimmerpad::test::jsonView(models::Json::parse(R"({"items": []})"))).hasMore);
    EXPECT_THROW(CustomerActivityPageDto::fromJson(glimmerpad::test::jsonView(models::Json::parse(R"({"hasMore": false})"))), models::JsonDecodeError);
    // One bad row fails the whole page, so a log is not shown with entries silently missing.
    EXPECT_THROW(CustomerActivityPageDto::fromJson(glimmerpad::test::jsonView(models::Json::parse(
                     R"({"items": [{"at": "2025-03-04T15:20:00.000", "kind": "note_added", "refId": 2.5}]})"))),
                 models::JsonDecodeError);
}

TEST(CustomerActivity, ReadsTheDemonstrationPrimaryPageByPage) {
    PrimaryClient p;
    CustomerMembershipRepository directory(p.client);
    const auto customers = test::waitFor(directory.fetchAll());
    ASSERT_FALSE(customers.empty());
    const std::int64_t customerId = customers.front().customerId;
    CustomerNotesRepository notes(p.client);
    // Writes a note so that the log has a known newest entry, which the unfiltered read should put
    // first.
    const std::int64_t id = test::waitFor(notes.create(customerId, QStringLiteral("Prefers mornings"), QStringLiteral("general"),
                                                       false, network::newIdempotencyKey()));
    EXPECT_GT(id, 0);
    const CustomerActivityPageDto all = test::waitFor(notes.activity(customerId, QStringLiteral("all"), 0));
    ASSERT_FALSE(all.items.empty());
    EXPECT_EQ(all.items[0].kind, QStringLiteral("note_added"));
    EXPECT_EQ(all.items[0].detail.value_or(QString()), QStringLiteral("Prefers mornings"));
    // The customer has at least the note just written, so the account filter has an entry it must
    // leave out.
    const CustomerActivityPageDto account = test::waitFor(notes.activity(customerId, QStringLiteral("account"), 0));
    for (const auto& e : account.items)
        EXPECT_NE(e.kind, QStringLiteral("note_added"));
}

TEST(CustomerStoreSettings, DefaultsWhenAbsentAndRefusesOtherKinds) {
    // An empty reply gives loyalty off, one point per dollar and appointments on, so a store that
    // says nothing still offers booking.
    const CustomerStoreSettings none = CustomerStoreSettings::fromJson(glimmerpad::test::jsonView(models::Json::object()));
    EXPECT_FALSE(none.loyaltyEnabled);
    EXPECT_DOUBLE_EQ(none.loyaltyEarnPointsPerDollar, 1);
    EXPECT_TRUE(none.appointmentsEnabled);
    // The appointment switch is sent under the name "appointmentModuleEnabled", not that of the
    // field it fills.
    const CustomerStoreSettings set = CustomerStoreSettings::fromJson(glimmerpad::test::jsonView(models::Json::parse(
        R"({"loyaltyEnabled": true, "loyaltyEarnPointsPerDollar": 2, "appointmentModuleEnabled": false})")));
    EXPECT_TRUE(set.loyaltyEnabled);
    EXPECT_DOUBLE_EQ(set.loyaltyEarnPointsPerDollar, 2);
    EXPECT_FALSE(set.appointmentsEnabled);
    EXPECT_THROW(CustomerStoreSettings::fromJson(glimmerpad::test::jsonView(models::Json::parse(R"({"loyaltyEnabled": "yes"})"))), models::JsonDecodeError);
    PrimaryClient p;
    EXPECT_NO_THROW(test::waitFor(fetchCustomerStoreSettings(p.client))) << "the primary's own reply reads";
}

TEST(CustomerBookingHandOff, TheCustomerCarriesTheAlertsOfItsNotes) {
    CustomerMembershipDto row;
    row.customerId = 4;
    row.customerName = QStringLiteral("Ann");
    row.phone = QStringLiteral("5550100");
    row.storeCredit = Money::fromCents(500);
    // Type and pin are set separately because both matter: a general note becomes an alert by
    // being pinned, while allergy and blacklist notes count unpinned.
    const auto note = [](const char* type, bool pinned, const char* content) {
        CustomerNoteDto n;
        n.type = QString::fromLatin1(type);
        n.isPinned = pinned;
        n.content = QString::fromUtf8(content);
        return n;
    };
    // Of the four notes, the allergy text goes into the allergy list and the pinned general note
    // into the alert text. The blacklist note sets the flag, and its text "x" does not reach the
    // alert text. The unpinned preference is left out.
    const models::CustomerDto c = bookingCustomerOf(
        row, {note("allergy", false, "Latex"), note("blacklist", false, "x"), note("general", true, "VIP"), note("preference", false, "Tea")});
    EXPECT_EQ(c.id, 4);
    EXPECT_EQ(c.allergyNotes, QStringList{QStringLiteral("Latex")});
    EXPECT_EQ(c.alertNotes.value_or(QString()), QStringLiteral("VIP"));
    EXPECT_TRUE(c.isBlacklisted);
    EXPECT_EQ(c.storeCredit.cents(), 500);
    EXPECT_FALSE(c.isGuest);
}
