/*
 * Checks how ticket JSON is decoded into TicketWithDetails and what the queries on the decoded
 * value answer. A test takes a fixture document, changes a few members, decodes it and compares
 * fields, query results or the path of the refused member. The query tests mostly go through the
 * whole ticket, while some build a single line, package or deduction directly. Tests share no
 * state, since each one builds its own JSON, so they can run in any order.
 */
#include "core/models/ticket_queries.h"
#include "core/models/ticket_with_details.h"
#include "ticket_fixture.h"
#include "json_view_of.h"

#include <gtest/gtest.h>

using namespace glimmerpad::models;
using glimmerpad::test::minimalTicketJson;
using glimmerpad::test::paymentJson;
using glimmerpad::test::productLineJson;
using glimmerpad::test::serviceLineJson;

namespace {

// A decoding error is not caught here, so a ticket that should decode but is refused fails its
// test through the escaping exception.
TicketWithDetails decode(const Json& j) { return TicketWithDetails::fromJson(glimmerpad::test::jsonView(j)); }

// The path of the member that refused the decoding, or "" when it decoded.
std::string refusal(const Json& j) {
    // Only JsonDecodeError becomes a path. Any other exception type escapes and fails the test, so
    // a refusal has to come from the decoder's own checks to match a row.
    try {
        (void)TicketWithDetails::fromJson(glimmerpad::test::jsonView(j));
        return "";
    } catch (const JsonDecodeError& e) {
        return e.path();
    }
}

// The base is taken by value, so the caller's document stays as it was and one base can serve many
// cases. The key is added if absent and replaced if present.
Json with(Json base, const std::string& key, Json value) {
    base[key] = std::move(value);
    return base;
}

// Erasing a key that is absent does nothing, so a misspelt key leaves the document complete and
// the case built on it decodes instead of being refused.
Json without(Json base, const std::string& key) {
    base.erase(key);
    return base;
}

} // namespace

// Pins what an absent optional member turns into: an empty list, a zero amount, false or no value,
// and not a refusal.
TEST(TicketDecode, MinimalTicketHasEmptyOptionalLists) {
    const TicketWithDetails t = decode(minimalTicketJson());
    EXPECT_EQ(t.ticket.id, 41);
    EXPECT_EQ(t.ticket.orderNumber, 7);
    // The fixture's text has no zone and is read as local time. Building the expected value in
    // local time too keeps the check independent of the zone of the machine.
    EXPECT_EQ(t.ticket.createdAt, QDateTime(QDate(2025, 3, 5), QTime(10, 0), Qt::LocalTime));
    EXPECT_TRUE(t.products.empty() && t.giftCards.empty() && t.packages.empty() && t.vouchers.empty() &&
                t.refunds.empty() && t.exchanges.empty() && t.egift.empty());
    EXPECT_EQ(t.refundedTotal, glimmerpad::Money::zero());
    EXPECT_FALSE(t.ticket.taxExempt);
    EXPECT_FALSE(t.showLineOwners);
    EXPECT_FALSE(t.ticket.sessionId.has_value());
    EXPECT_EQ(t.ticket.displayNumber(), "#7");
    // The order number is preferred, giving #7. Without it the ticket id takes its place, giving
    // #41.
    EXPECT_EQ(decode(without(minimalTicketJson(), "orderNumber")).ticket.displayNumber(), "#41");
}

// Each case breaks a valid ticket in one place, so the reported path can be blamed on that change.
// When adding a case, keep the rest of the document valid, or another member may be refused first.
TEST(TicketDecode, RefusesMalformedTickets) {
    const Json base = minimalTicketJson();
    Json badService = base;
    badService["services"] = Json::array({serviceLineJson(1, "in_service")});
    badService["services"][0]["price"] = "45.00";
    Json overpricedService = base;
    overpricedService["services"] = Json::array({serviceLineJson(1, "in_service")});
    // In cents this is -9.3e18, just below the smallest signed 64-bit integer of about -9.22e18,
    // so the case covers the negative end of the range. The tip case with 1e300 covers the
    // positive end.
    overpricedService["services"][0]["price"] = -9.3e16;
    Json badAssignment = base;
    badAssignment["services"] = Json::array({serviceLineJson(1, "in_service")});
    badAssignment["services"][0]["assignments"][0].erase("ratio");
    Json badCustomerTier = base;
    // The tier has an id and a name but no minSpend, and the expected path shows that a nested
    // object is checked as strictly as the ticket around it.
    badCustomerTier["customers"] = Json::array({Json{{"id", 1}, {"name", "Ann"}, {"tier", {{"id", 1}, {"name", "Gold"}}}}});
    Json unpaidPayment = base;
    unpaidPayment["payments"] = Json::array({without(paymentJson(1), "paidAt")});
    Json badPaidAt = base;
    badPaidAt["payments"] = Json::array({with(paymentJson(1), "paidAt", "yesterday")});
    Json badRefundLine = base;
    // The whole-number amounts and the creation time with a zone are acceptable; the fractional
    // sourceId is what gets refused. Compare the split ticket id in the coercion test, where a
    // fraction is cut off instead.
    badRefundLine["refunds"] = Json::parse(R"([{"id": 1, "kind": "service", "target": "t", "method": "cash",
        "amount": 5, "createdAt": "2025-03-05T12:00:00Z", "lines": [{"sourceType": "service", "sourceId": 3.5,
        "name": "x", "quantity": 1, "amount": 5}]}])");

    // Paths join member names with dots and give list positions from zero, as in
    // customers[0].tier.minSpend; a document that is no object at all is reported as ticket.
    // Several rows mark where strictness begins: id and version must be integers, so even 12.0 and
    // 3.0 are refused, and 18446744073709551615 is an integer but does not fit a signed 64-bit id.
    // Dates must be text, so a number of milliseconds is refused as well.
    const struct {
        const char* name;
        Json ticket;
        std::string path;
    } cases[] = {
        {"not an object", Json::array(), "ticket"},
        {"no customers", without(base, "customers"), "customers"},
        {"no services", without(base, "services"), "services"},
        {"no payments", without(base, "payments"), "payments"},
        {"services null", with(base, "services", nullptr), "services"},
        {"id as 12.0", with(base, "id", 12.0), "id"},
        {"id as text", with(base, "id", "41"), "id"},
        {"id missing", without(base, "id"), "id"},
        {"id beyond 64 bits", with(base, "id", Json(18446744073709551615ull)), "id"},
        {"version as 3.0", with(base, "version", 3.0), "version"},
        {"status as number", with(base, "status", 1), "status"},
        {"createdAt not a date", with(base, "createdAt", "2025-13-01T00:00:00"), "createdAt"},
        {"createdAt with trailing text", with(base, "createdAt", "2025-03-05T10:00:00Zjunk"), "createdAt"},
        {"createdAt as epoch ms", with(base, "createdAt", 1741168800000), "createdAt"},
        {"deviceId missing", without(base, "deviceId"), "deviceId"},
        {"voidReason as number", with(base, "voidReason", 3), "voidReason"},
        {"subtotal as text", with(base, "subtotal", "45"), "subtotal"},
        {"tip as text", with(base, "tip", "5"), "tip"},
        {"tip beyond any amount of cents", with(base, "tip", 1e300), "tip"},
        {"pointsEarned beyond range", with(base, "pointsEarned", 1e300), "pointsEarned"},
        {"customers not a list", with(base, "customers", Json::object()), "customers"},
        {"customer element not an object", with(base, "customers", Json::array({1})), "customers[0]"},
        {"customer tier lacks members", badCustomerTier, "customers[0].tier.minSpend"},
        {"service price as text", badService, "services[0].price"},
        {"service price beyond any amount of cents", overpricedService, "services[0].price"},
        {"assignment without ratio", badAssignment, "services[0].assignments[0].ratio"},
        {"payment without paidAt", unpaidPayment, "payments[0].paidAt"},
        {"payment paidAt not a date", badPaidAt, "payments[0].paidAt"},
        {"refund line id with fraction", badRefundLine, "refunds[0].lines[0].sourceId"},
        {"products not a list", with(base, "products", "none"), "products"},
        {"isGuest of a party guest as 1",
         with(base, "partyGuests", Json::parse(R"([{"guestIndex": 1, "customerId": 2, "isGuest": 1}])")),
         "partyGuests[0].isGuest"},
        {"egift without amount", with(base, "egift", Json::parse(R"([{"deductionId": 1, "status": "pending"}])")),
         "egift[0].amountCents"},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, which would otherwise show only the two paths.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal(c.ticket), c.path);
    }
}

// The lenient counterpart of the refusal test: these odd values are converted or replaced by a
// default. Which rule applies depends on the field, so moving a field from one kind of reader to
// the other changes which tickets load.
TEST(TicketDecode, CoercesAsTheReadingRulesSay) {
    Json j = minimalTicketJson();
    // A split ticket's id loses its fraction, so 12.9 reads as 12, while the id of the ticket
    // itself refuses even 12.0.
    j["splitTickets"] = Json::parse(R"([{"id": 12.9, "status": "waiting", "total": 5}])");
    // This flag is true only for a JSON boolean true; the text "true" reads as false. The
    // cardStarted and refunded values below follow the same rule with "yes" and 1, whereas isGuest
    // of a party guest refuses a 1.
    j["showLineOwners"] = "true";
    // The fraction is cut towards zero, so -7.9 becomes -7; rounding down would give -8.
    j["pointsEarned"] = -7.9;
    j["depositKeptCents"] = 1500;
    // Only the two ids are given, so the checks on type, price and name below see the defaults.
    j["packages"] = Json::parse(R"([{"id": 1, "packageId": 4}])");
    j["giftCards"] = Json::parse(R"([{"id": 2, "code": "GC1", "amount": 50}])");
    j["services"] = Json::array({serviceLineJson(3, "in_service")});
    j["egift"] = Json::parse(R"([{"deductionId": 8, "maskedRef": null, "amountCents": 2500.0, "status": "pending",
                                  "cardStarted": "yes"}])");
    j["vouchers"] = Json::parse(R"([{"id": 3, "code": "V-1", "packageId": 6, "refunded": 1}])");
    const TicketWithDetails t = decode(j);
    EXPECT_EQ(t.ticket.splitTickets.at(0).id, 12);
    EXPECT_FALSE(t.showLineOwners);
    EXPECT_EQ(t.ticket.pointsEarned, -7);
    EXPECT_EQ(t.ticket.depositKeptCents, 1500);
    EXPECT_EQ(t.packages.at(0).type, "sessions");
    EXPECT_EQ(t.packages.at(0).price, glimmerpad::Money::zero());
    EXPECT_EQ(t.packages.at(0).name, "");
    EXPECT_EQ(t.giftCards.at(0).type, "issue");
    const auto& a = t.services.at(0).assignments.at(0);
    // The fixture's assignment carries no commission members, so these three checks also see
    // defaults.
    EXPECT_EQ(a.commissionType, "percent");
    EXPECT_EQ(a.commissionRate, 0);
    EXPECT_EQ(a.commissionFlat, glimmerpad::Money::zero());
    EXPECT_EQ(t.egift.at(0).maskedRef, "");
    EXPECT_EQ(t.egift.at(0).amountCents, 2500);
    EXPECT_FALSE(t.egift.at(0).cardStarted);
    EXPECT_FALSE(t.vouchers.at(0).refunded);
    EXPECT_TRUE(t.services.at(0).isInService());
}

// Text with a zone or offset becomes UTC and text without one stays local. 10:00 at +02:00 is
// therefore 08:00 UTC, and 10:00 at -0500, written without a colon, is 15:00 UTC. Fractions are
// cut to milliseconds, so .123456 keeps 123 and .5 means 500. A bare date means local midnight.
TEST(TicketDecode, DateTimesWithZonesAndFractions) {
    const struct {
        const char* text;
        QDateTime expected;
    } cases[] = {
        {"2025-03-05T10:00:00Z", QDateTime(QDate(2025, 3, 5), QTime(10, 0), Qt::UTC)},
        {"2025-03-05T10:00:00.123456+02:00", QDateTime(QDate(2025, 3, 5), QTime(8, 0, 0, 123), Qt::UTC)},
        {"2025-03-05T10:00:00-0500", QDateTime(QDate(2025, 3, 5), QTime(15, 0), Qt::UTC)},
        {"2025-03-05T10:00", QDateTime(QDate(2025, 3, 5), QTime(10, 0), Qt::LocalTime)},
        {"2025-03-05 10:00:00.5", QDateTime(QDate(2025, 3, 5), QTime(10, 0, 0, 500), Qt::LocalTime)},
        {"2025-03-05", QDateTime(QDate(2025, 3, 5), QTime(0, 0), Qt::LocalTime)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseIsoDateTime(c.text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, c.expected);
        // QDateTime equality compares instants, so 10:00 at +02:00 equals 08:00 UTC, and on a
        // machine set to UTC a local value equals a UTC one. The time spec, date and time are
        // compared separately to catch a value that has the right instant in the wrong form.
        EXPECT_EQ(parsed->timeSpec() == Qt::UTC, c.expected.timeSpec() == Qt::UTC);
        EXPECT_EQ(parsed->date(), c.expected.date()) << "the wall date as written, or the UTC one";
        EXPECT_EQ(parsed->time(), c.expected.time());
    }
    // The near misses include parts without zero padding, a day and an hour that do not exist, a
    // point with no digits after it, a one-digit offset, and full-width digits, which Unicode
    // classes as digits but which must not be accepted here.
    for (const char* bad : {"", "2025-3-5", "2025-02-30", "2025-03-05T25:00", "2025-03-05T10:00:00.", "10:00",
                            "2025-03-05T10:00:00+5", "２０２５-03-05"}) {
        EXPECT_FALSE(parseIsoDateTime(bad).has_value()) << bad;
    }
}

// Runs each status through all header queries, then asks about checkout with three kinds of
// content. Completed, voided and merged tickets are closed and refuse checkout whatever they hold.
// A status with different letter case matches nothing: it is neither closed nor open for checkout.
TEST(TicketQueries, HeaderQueriesAcrossEveryStatus) {
    struct Row {
        const char* status;
        bool paid, voided, inService, waiting, merged, closed;
        // These columns are canCheckout for the same status with no lines, with one service that
        // is still waiting, and with one product. Only the waiting status tells them apart: there
        // the product alone can be checked out.
        bool canCheckoutEmpty, canCheckoutActiveService, canCheckoutProductOnly;
    };
    const Row rows[] = {
        {"waiting", false, false, false, true, false, false, false, false, true},
        {"in_service", false, false, true, false, false, false, true, true, true},
        {"ready", false, false, false, false, false, false, true, true, true},
        {"completed", true, false, false, false, false, true, false, false, false},
        {"voided", false, true, false, false, false, true, false, false, false},
        {"merged", false, false, false, false, true, true, false, false, false},
        {"Completed", false, false, false, false, false, false, false, false, false}, // compared exactly
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.status);
        const Json empty = with(minimalTicketJson(), "status", r.status);
        const TicketWithDetails t = decode(empty);
        EXPECT_EQ(t.isPaid(), r.paid);
        EXPECT_EQ(t.isVoided(), r.voided);
        EXPECT_EQ(t.isInService(), r.inService);
        EXPECT_EQ(t.isWaiting(), r.waiting);
        EXPECT_EQ(t.isMerged(), r.merged);
        EXPECT_EQ(t.isClosed(), r.closed);
        EXPECT_EQ(t.canCheckout(), r.canCheckoutEmpty);
        EXPECT_EQ(decode(with(empty, "services", Json::array({serviceLineJson(1, "waiting")}))).canCheckout(),
                  r.canCheckoutActiveService);
        EXPECT_EQ(decode(with(empty, "products", Json::array({productLineJson(1, 1)}))).canCheckout(),
                  r.canCheckoutProductOnly);
    }
    // A waiting ticket cannot be checked out while it is empty or has a service still waiting.
    // With every service line voided it can, because no service work is left to wait for.
    const TicketWithDetails onlyVoided =
        decode(with(minimalTicketJson(), "services", Json::array({serviceLineJson(1, "voided"), serviceLineJson(2, "voided")})));
    EXPECT_TRUE(onlyVoided.hasNoServiceWork());
    EXPECT_TRUE(onlyVoided.canCheckout());
}

TEST(TicketQueries, DerivedAnswers) {
    Json j = minimalTicketJson();
    EXPECT_EQ(decode(j).displayName(), "Guest");
    j["customers"] = Json::parse(R"([{"id": 1, "name": "Ann"}, {"id": 2, "name": "Bo"}])");
    EXPECT_EQ(decode(j).displayName(), "Ann, Bo");

    j["partyGuests"] = Json::parse(R"([{"guestIndex": 1, "customerId": 5}, {"guestIndex": 2, "customerId": 6}])");
    // Without an explicit partySize the count is the party guests plus one for the host: 2 + 1 =
    // 3. The two customers set above do not add to it. The next check shows a written partySize
    // being used as it is.
    EXPECT_EQ(decode(j).ticket.partySize(), 3);
    EXPECT_EQ(decode(with(minimalTicketJson(), "partySize", 5)).ticket.partySize(), 5);

    const Json voucher = Json::parse(R"([{"id": 3, "code": "V-1", "packageId": 6, "price": 50}])");
    // Starts with a voucher and a gift card and nothing else, then adds a product. The product
    // ends the certificate-only answer, while the tip refusal stays because it depends on there
    // being a certificate sale.
    Json cert = with(minimalTicketJson(), "vouchers", voucher);
    cert["giftCards"] = Json::parse(R"([{"id": 2, "code": "GC1", "amount": 50}])");
    EXPECT_TRUE(decode(cert).isCertificateOnly());
    EXPECT_TRUE(decode(cert).refusesCertificateTip());
    cert["products"] = Json::array({productLineJson(1, 1)});
    EXPECT_FALSE(decode(cert).isCertificateOnly());
    EXPECT_TRUE(decode(cert).hasCertificateSale());
    EXPECT_TRUE(decode(cert).refusesCertificateTip()) << "products do not matter for the tip";

    const struct {
        Json value;
        bool open, refused;
    } voids[] = {{nullptr, false, false}, {"ok", true, false}, {"package_used", false, true}, {"OK", false, true}};
    // Null means there is no answer yet, so neither query holds. Exactly "ok" means open, and
    // other text counts as refused, including "OK" in capitals.
    for (const auto& v : voids) {
        const TicketWithDetails t = decode(with(minimalTicketJson(), "packageSaleVoid", v.value));
        EXPECT_EQ(t.packageSaleVoidOpen(), v.open);
        EXPECT_EQ(t.packageSaleVoidRefused(), v.refused);
    }
}

// A full refund needs something refunded, nothing left to refund and a ticket that is not voided;
// a partial one needs something refunded and at least a cent left. An unknown remainder gives
// neither answer, and a negative one counts as nothing left.
TEST(TicketQueries, RefundStates) {
    // The two small remainders sit on either side of one cent: 0.0009 becomes zero cents and the
    // refund is full, while 0.01 is one cent and the refund is partial. A voided ticket with
    // nothing left is not called fully refunded, but with 3.0 left it is still partially refunded.
    const struct {
        const char* status;
        double refundedTotal;
        Json remaining;
        bool full, partial;
    } cases[] = {
        {"completed", 0, 10.0, false, false},     {"completed", 5, 0.0, true, false},
        {"completed", 5, 0.0009, true, false},    {"completed", 5, 0.01, false, true},
        {"completed", 5, nullptr, false, false},
        {"voided", 5, 0.0, false, false},         {"voided", 5, 3.0, false, true},
        {"completed", 5, -1.0, true, false},
    };
    for (const auto& c : cases) {
        Json j = with(minimalTicketJson(), "status", c.status);
        j["refundedTotal"] = c.refundedTotal;
        j["refundableRemaining"] = c.remaining;
        const TicketWithDetails t = decode(j);
        SCOPED_TRACE(std::string(c.status) + " " + c.remaining.dump());
        EXPECT_EQ(t.isFullyRefunded(), c.full);
        EXPECT_EQ(t.isPartiallyRefunded(), c.partial);
    }
}

TEST(TicketQueries, ActiveProductsAndRedemptions) {
    Json j = minimalTicketJson();
    j["products"] = Json::array({productLineJson(10, 3), productLineJson(11, 3)});
    // Everything but the lines is fixed and valid, so the result depends only on the lines a case
    // passes in.
    auto exchange = [](std::vector<Json> lines) {
        Json e = Json::parse(R"({"id": 1, "returnedValue": 1, "addedValue": 0, "netAmount": 1, "netMethod": "cash",
                                 "createdAt": "2025-03-05T12:00:00.000"})");
        e["lines"] = lines;
        return e;
    };
    auto line = [](const char* direction, const char* type, std::int64_t source, std::int64_t qty) {
        return Json{{"direction", direction}, {"sourceType", type}, {"sourceId", source}, {"productId", 9},
                    {"name", "Cuticle oil"}, {"quantity", qty}, {"price", 12.5}, {"amount", 12.5}};
    };
    j["exchanges"] = Json::array({exchange({line("return", "product", 10, 1)}),
                                  exchange({line("return", "product", 10, 2), line("return", "product", 11, 1),
                                            line("add", "product", 11, 1), line("return", "service", 11, 1)})});
    const TicketWithDetails t = decode(j);
    const auto active = t.activeProducts();
    // Stops the test on a wrong size, since the indexing that follows would otherwise read outside
    // the vector.
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].id, 11);
    EXPECT_EQ(active[0].quantity, 2);
    EXPECT_EQ(t.products[1].quantity, 3) << "the ticket's own lines are not changed";

    Json r = minimalTicketJson();
    Json redeemed = serviceLineJson(7, "completed");
    // The customer package id is what marks the service as paid by redemption; the fixture's plain
    // service line has none.
    redeemed["customerPackageId"] = 70;
    r["services"] = Json::array({redeemed});
    EXPECT_TRUE(decode(r).hasRedemptionToReturn());
    auto refund = [](const char* type) {
        Json x = Json::parse(R"({"id": 1, "kind": "service", "target": "original", "method": "cash", "amount": 45,
                                 "createdAt": "2025-03-05T12:00:00.000"})");
        x["lines"] = Json::array({Json{{"sourceType", type}, {"sourceId", 7}, {"name", "x"}, {"quantity", 1},
                                       {"amount", 45}}});
        return x;
    };
    r["refunds"] = Json::array({refund("product")});
    EXPECT_TRUE(decode(r).hasRedemptionToReturn()) << "a product refund with the same id does not count";
    // This is added beside the product refund, not in place of it, so the query has to look
    // through all refunds until it finds a service line with source 7.
    r["refunds"].push_back(refund("service"));
    EXPECT_FALSE(decode(r).hasRedemptionToReturn());
    // Refunding a service that was redeemed from a package is not a refund of the package itself.
    EXPECT_FALSE(decode(r).hasPackageRefund());
}

TEST(TicketQueries, EgiftStates) {
    // Every deduction built here carries the same two returns, a failed refund and a pending
    // release, so only the status and error code vary between the checks.
    auto deduction = [](const char* status, Json errorCode) {
        Json d{{"deductionId", 1}, {"amountCents", 500}, {"status", status}, {"errorCode", errorCode}};
        d["returns"] = Json::parse(R"([{"id": 1, "source": "refund", "amountCents": 100, "status": "failed",
                                        "errorCode": "reversal_limit"},
                                       {"id": 2, "source": "release", "amountCents": 400, "status": "pending"}])");
        return TicketEgiftDto::fromJson(glimmerpad::test::jsonView(d));
    };
    // The error code alone is not a conflict: on a succeeded deduction it is ignored, and on a
    // releasing one it counts.
    EXPECT_FALSE(deduction("succeeded", "idempotency_conflict").isConflict());
    EXPECT_TRUE(deduction("releasing", "idempotency_conflict").isConflict());
    EXPECT_TRUE(deduction("pending", "card_not_found").isCardLinked());
    EXPECT_TRUE(deduction("succeeded", nullptr).isOpen());
    EXPECT_TRUE(deduction("succeeded", nullptr).isHeld());
    EXPECT_FALSE(deduction("released", nullptr).isOpen());
    const auto d = deduction("releasing", nullptr);
    // The result is a pointer that can be null, so the test must stop here before it is followed.
    // The return is chosen by its release source and not by position, which is why id 2 is
    // expected although it comes second.
    ASSERT_NE(d.releaseReturn(), nullptr);
    EXPECT_EQ(d.releaseReturn()->id, 2);
    EXPECT_TRUE(d.returns[0].isReversalLimit());
    EXPECT_TRUE(d.returns[0].isFailed());

    Json j = minimalTicketJson();
    j["egift"] = Json::parse(R"([{"deductionId": 1, "amountCents": 5, "status": "failed"},
                                 {"deductionId": 2, "amountCents": 5, "status": "consumed"}])");
    // The failed deduction is left out, and the consumed one still shows.
    const auto shown = decode(j).shownEgift();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].deductionId, 2);
}

// Guest numbers in labels are one higher than guestIndex because the host counts as the first
// person: index 2 is shown as "Guest 3".
TEST(TicketQueries, PartyOwners) {
    const GuestLabel label = [](std::int64_t n) { return QStringLiteral("Guest %1").arg(n); };
    Json j = minimalTicketJson();
    j["appointmentId"] = 300;
    j["customers"] = Json::parse(R"([{"id": 1, "name": "Ann"}])");
    EXPECT_TRUE(ticketLineOwners(decode(j), label, "Guest").empty()) << "no party guests, no owners";
    j["partyGuests"] = Json::parse(R"([{"guestIndex": 1, "customerId": 5, "customerName": "Bo"},
                                       {"guestIndex": 2, "customerId": 6, "customerName": "", "isGuest": false},
                                       {"guestIndex": 3, "customerId": 7, "customerName": "Cy", "isGuest": true}])");
    const TicketWithDetails t = decode(j);
    // The host comes first, with no id and the ticket customer's name. Customer 6 gets a label
    // because the name is empty, and customer 7 gets one because isGuest is true, even though a
    // name is present.
    EXPECT_EQ(ticketLineOwners(t, label, "Guest"),
              (std::vector<LineOwner>{{std::nullopt, "Ann"}, {5, "Bo"}, {6, "Guest 3"}, {7, "Guest 4"}}));
    // Only index 3 is flagged as a guest; an empty name, as at index 2, is not enough. Without an
    // appointment id the list is empty.
    EXPECT_EQ(ticketUnnamedGuests(t), (std::vector<std::int64_t>{3}));
    EXPECT_TRUE(ticketUnnamedGuests(decode(without(j, "appointmentId"))).empty());

    // A ticket with its own guestIndex answers for that guest alone. The result is 2, although the
    // party list kept from the copied document still flags index 3.
    Json split = j;
    split["guestIndex"] = 2;
    split["customers"] = Json::parse(R"([{"id": 6, "name": "Guest", "isGuest": true}])");
    EXPECT_EQ(ticketUnnamedGuests(decode(split)), (std::vector<std::int64_t>{2}));

    Json line = serviceLineJson(1, "waiting");
    // The owner id is found among the party guests, but the name comes from the line, so "Dee" is
    // expected and not the label of customer 6.
    line["customer"] = Json{{"id", 6}, {"name", "Dee"}};
    EXPECT_EQ(partyLineOwnerId(t, TicketServiceDto::fromJson(glimmerpad::test::jsonView(line))), 6);
    EXPECT_EQ(ticketLineOwnerName(TicketServiceDto::fromJson(glimmerpad::test::jsonView(line)), label), "Dee");
    // Customer 1 is not in the party guest list, so the line has no guest owner. The name shows
    // the guest flag winning over the written name, and index 1 gives "Guest 2".
    line["customer"] = Json{{"id", 1}, {"name", "Ann"}, {"isGuest", true}, {"guestIndex", 1}};
    EXPECT_EQ(partyLineOwnerId(t, TicketServiceDto::fromJson(glimmerpad::test::jsonView(line))), std::nullopt);
    EXPECT_EQ(ticketLineOwnerName(TicketServiceDto::fromJson(glimmerpad::test::jsonView(line)), label), "Guest 2");
    EXPECT_EQ(ticketLineOwnerName(TicketServiceDto::fromJson(glimmerpad::test::jsonView(serviceLineJson(2, "waiting"))), label), std::nullopt);
}

TEST(TicketQueries, PackageGroupsAndReplyReaders) {
    auto pkg = [](std::int64_t id, Json seller) {
        return TicketPackageDto::fromJson(glimmerpad::test::jsonView(Json{{"id", id}, {"packageId", 4}, {"price", 100}, {"sellerStaffId", seller}}));
    };
    // Groups follow the first appearance of each seller, and packages without a seller share one
    // group. The ids therefore fall into 1 and 3, then 2, then 4 and 5.
    const auto groups = groupSoldPackages({pkg(1, 2), pkg(2, 3), pkg(3, 2), pkg(4, nullptr), pkg(5, nullptr)});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].size(), 2u);
    EXPECT_EQ(groups[0][1].id, 3);
    EXPECT_EQ(groups[2].size(), 2u);

    EXPECT_TRUE(parseCustomTotals(glimmerpad::test::jsonView(Json::object())).empty());
    // Bad entries are skipped and do not refuse the whole reply: a numeric method, an element that
    // is no object, a missing total and a total out of range. Only the first entry remains, with
    // 12.5 read as 1250 cents.
    const auto totals = parseCustomTotals(glimmerpad::test::jsonView(Json::parse(R"([{"method": "custom:Venmo", "total": 12.5},
                                                          {"method": 3, "total": 1}, 7, {"method": "custom:X"},
                                                          {"method": "custom:Y", "total": 1e300}])")));
    EXPECT_EQ(totals, (std::vector<CustomTotal>{{glimmerpad::Money::fromCents(1250), "custom:Venmo"}}));

    // A reply that is not an object means there is no sale, but an object without its order number
    // is an error. A missing last4 is allowed and stays empty.
    EXPECT_FALSE(ReversalCardSale::fromJson(glimmerpad::test::jsonView(Json::array())).has_value());
    const auto sale = ReversalCardSale::fromJson(glimmerpad::test::jsonView(Json::parse(R"({"merchantOrderNo": "M1", "remaining": 20})")));
    ASSERT_TRUE(sale.has_value());
    EXPECT_EQ(sale->remaining, glimmerpad::Money::fromCents(2000));
    EXPECT_FALSE(sale->last4.has_value());
    EXPECT_THROW(ReversalCardSale::fromJson(glimmerpad::test::jsonView(Json::parse(R"({"remaining": 20})"))), JsonDecodeError);
    // Unlike the custom totals, a bad amount here is refused, whether it is text or too large. A
    // plain 5 reads as 500 cents.
    EXPECT_THROW(RefundAllocationPreviewEntry::fromJson(glimmerpad::test::jsonView(Json::parse(R"({"method": "cash", "amount": "5"})"))),
                 JsonDecodeError);
    EXPECT_EQ(RefundAllocationPreviewEntry::fromJson(glimmerpad::test::jsonView(Json::parse(R"({"method": "cash", "amount": 5})"))).amount,
              glimmerpad::Money::fromCents(500));
    EXPECT_THROW(RefundAllocationPreviewEntry::fromJson(glimmerpad::test::jsonView(Json::parse(R"({"method": "cash", "amount": 1e300})"))),
                 JsonDecodeError);
}
