// The overview's reads: the spend summary and appointment replies, the customer's line in a party
// and the active package count.

#include "features/customers/data/customer_overview.h"
#include "features/customers/data/customer_package_repository.h"
#include "json_view_of.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::customers;

// Customer 7 is asked about in each case. Without guests there is no index; a booker with guests
// has index 0; a guest has the index stored on its entry, so the entry pairing 2 with customer 7
// gives 2 and the "Nails" line. Someone who neither booked nor appears among the guests gets no
// index.
TEST(CustomerOverviewData, TheCustomersOwnLineInAParty) {
    const auto appointment = [](std::int64_t booker, std::vector<AppointmentGuest> guests) {
        CustomerAppointment a;
        a.customerId = booker;
        a.guests = std::move(guests);
        // The third value of a service line is the guest index it belongs to. The lines cover 0 to
        // 2, so the guest at index 3 has none of its own and falls back to the first line, "Cut".
        a.services = {{QStringLiteral("Cut"), QStringLiteral("Amy"), 0},
                      {QStringLiteral("Colour"), QString(), 1},
                      {QStringLiteral("Nails"), QStringLiteral("Bo"), 2}};
        return a;
    };
    struct Case { const char* name; CustomerAppointment a; std::optional<std::int64_t> index; const char* service; };
    const Case cases[] = {
        {"single person", appointment(7, {}), std::nullopt, "Cut"},
        {"the booker of a party", appointment(7, {{1, 8}, {2, 9}}), 0, "Cut"},
        {"the second guest", appointment(8, {{1, 5}, {2, 7}}), 2, "Nails"},
        {"a guest without a line", appointment(8, {{3, 7}}), 3, "Cut"},
        {"not named among the guests", appointment(8, {{1, 5}}), std::nullopt, "Cut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(appointmentGuestIndex(c.a, 7), c.index);
        // Stops the test on a null line, since the next check dereferences it.
        ASSERT_NE(appointmentOwnLine(c.a, 7), nullptr);
        EXPECT_EQ(appointmentOwnLine(c.a, 7)->serviceName, QString::fromLatin1(c.service));
    }
    // The fallback to the first line needs a line to fall back to: an appointment without services
    // gives null.
    EXPECT_EQ(appointmentOwnLine(CustomerAppointment{}, 7), nullptr);
}

TEST(CustomerOverviewData, ActivePackagesAtTheInstant) {
    const QDateTime now(QDate(2025, 3, 12), QTime(14, 20));
    const auto package = [](const char* status, std::optional<QDateTime> expires) {
        CustomerPackageDto p;
        p.status = QString::fromLatin1(status);
        p.expiresAt = expires;
        return p;
    };
    EXPECT_EQ(activePackageCount({package("active", now)}, now), 0) << "expiring exactly now has run out";
    EXPECT_EQ(activePackageCount({package("active", std::nullopt)}, now), 1);
    // Two of the four count: the one with a second left and the one without an expiry. The
    // refunded one fails on its status although it has no expiry, and the last active one ran out
    // a second ago.
    EXPECT_EQ(activePackageCount({package("active", now.addSecs(1)), package("refunded", std::nullopt),
                                  package("active", now.addSecs(-1)), package("active", std::nullopt)},
                                 now),
              2);
}

TEST(CustomerOverviewData, ReadsTheSpendSummaryAndAppointments) {
    const auto summary = CustomerOverviewSummary::fromJson(glimmerpad::test::jsonView(models::Json::parse(R"({
        "recentVisits": [{"ticketId": 4, "visitDate": "2025-03-01T10:00:00", "serviceNames": ["Cut"],
                          "staffNames": ["Amy"], "totalAmount": 45.5, "isGuestVisit": false, "paidBy": null}],
        "favoriteServiceDetails": [{"name": "Cut", "count": 3, "lastAt": "2025-03-01T10:00:00", "lastPrice": 40}],
        "spendBreakdown": {"services": 120.1, "products": 0, "packages": 0.3},
        "noShowCount12m": 2})")));
    ASSERT_EQ(summary.recentVisits.size(), 1u);
    EXPECT_EQ(summary.recentVisits[0].totalAmount, Money::fromCents(4550));
    ASSERT_EQ(summary.favoriteServiceDetails.size(), 1u);
    EXPECT_EQ(summary.favoriteServiceDetails[0].lastPrice, Money::fromCents(4000));
    ASSERT_TRUE(summary.spendBreakdown);
    // Amounts arrive as dollars in floating point and are compared as whole cents: 120.1 reads as
    // 12010 and 0.3 as 30.
    EXPECT_EQ(summary.spendBreakdown->services, Money::fromCents(12010));
    EXPECT_EQ(summary.spendBreakdown->packages, Money::fromCents(30));
    EXPECT_EQ(summary.noShowCount12m, 2);
    EXPECT_FALSE(CustomerOverviewSummary::fromJson(glimmerpad::test::jsonView(models::Json::parse("{}"))).spendBreakdown);
    // A count must be a JSON integer, so 2.5 is refused rather than cut to 2.
    EXPECT_THROW(CustomerOverviewSummary::fromJson(glimmerpad::test::jsonView(models::Json::parse(R"({"noShowCount12m": 2.5})"))), models::JsonDecodeError);

    const auto a = CustomerAppointment::fromJson(glimmerpad::test::jsonView(models::Json::parse(R"({
        "id": 9, "customerId": 3, "scheduledAt": "2025-03-20T09:30:00", "status": "no_show",
        "services": [{"serviceName": "Cut"}, {"staffName": "Bo", "guestIndex": 1}], "guests": [{"guestIndex": 1}]})")));
    EXPECT_EQ(a.status, QStringLiteral("no_show"));
    ASSERT_EQ(a.services.size(), 2u);
    // A name left out reads as an empty string and its line is kept. QString treats null and empty
    // as equal, so these checks accept either.
    EXPECT_EQ(a.services[0].staffName, QString());
    EXPECT_EQ(a.services[1].serviceName, QString());
    ASSERT_EQ(a.guests.size(), 1u);
    // A guest entry without a customer still counts as a guest, with customer id 0.
    EXPECT_EQ(a.guests[0].customerId, 0);
}
