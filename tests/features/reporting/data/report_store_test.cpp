// The report figures the screens share over the demonstration store's primary: what each family
// sends for its key, one read per key for any number of readers, and a reload when a write names
// the reporting domain.

#include "core/data/changed_domains_interceptor.h"
#include "core/data/domain_bus.h"
#include "core/database/demo/demo_fixture.h"
#include "core/models/json_read.h"
#include "core/network/client/api_client.h"
#include "core/network/server_fixture.h"
#include "features/reporting/data/report_repository.h"
#include "features/reporting/data/report_store.h"
#include "held_transport.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace std::chrono_literals;
using reporting::ReportStore;

namespace {

// Records every request on its way to the primary.
class RecordingFront : public network::HttpTransport {
public:
    explicit RecordingFront(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}
    // Requests stay in arrival order, including those answered with the 500 of this class.
    std::vector<network::ApiRequest> sent;
    bool failing = false; // answers 500 in the primary's place
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // Recording comes before the failing check, so a request that is refused here still counts
        // as sent.
        sent.push_back(request);
        if (failing) {
            network::ApiReply reply;
            reply.status = 500;
            reply.body = R"({"error":"internal"})";
            co_return reply;
        }
        // The local copy lives in the coroutine's frame and keeps the inner transport alive across
        // the await, even if this object goes away meanwhile.
        const auto inner = inner_;
        co_return co_await inner->send(request);
    }

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

// A request passes from the client through held and front to the in-process transport and the
// pipeline. Members are destroyed in reverse order, so the store goes before the bus it points to,
// and the fixture goes before the demo database it borrows.
struct ReportRig {
    test::DemoStore demo;
    test::PrimaryFixture fx;
    std::shared_ptr<network::Pipeline> pipeline;
    std::shared_ptr<RecordingFront> front;
    std::shared_ptr<test::HeldTransport> held;
    std::shared_ptr<network::ApiClient> client;
    data::DomainBus bus;
    std::unique_ptr<ReportStore> store;

    ReportRig() {
        demo.seed();
        fx.database = &demo.db();
        pipeline = fx.pipeline();
        front = std::make_shared<RecordingFront>(
            std::make_shared<network::InProcessTransport>(pipeline, fx.cert.fingerprint));
        held = std::make_shared<test::HeldTransport>(front);
        // These headers go to the client as a whole, so the store's reads and the refund test's
        // POST share one session and one action token. The token carries both permissions and is
        // minted for 43200 s, which is 12 hours.
        network::Headers headers;
        headers.set("Authorization", "Bearer " + fx.sessionFor("dev-secondary").token);
        headers.set(
            "X-Action-Token",
            fx.tokens.mint({network::Permission::accessReports, network::Permission::refundOrder}, true, 1, 43200s)
                .token);
        client = std::make_shared<network::ApiClient>(held, headers);
        // The interceptor links a write's reply to the bus. Without it the refund test would see
        // no reload, since nothing there calls invalidateDomains by hand.
        client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&bus));
        // The factory captures the client by value, so the store keeps it alive, and builds a new
        // repository on each call.
        store = std::make_unique<ReportStore>([c = client] { return std::make_shared<reporting::ReportRepository>(c); },
                                              &bus);
    }
    // The result is a filtered copy of what front recorded. Calling rfind with position 0 tests
    // for a prefix, so the POST to /api/tickets/ is left out of the counts.
    std::vector<network::ApiRequest> reportReads() const {
        std::vector<network::ApiRequest> out;
        for (const auto& r : front->sent)
            if (r.method == "GET" && r.path.rfind("/api/reports/", 0) == 0)
                out.push_back(r);
        return out;
    }
};

// Waits until the key's read under way has ended.
template <class T> void settle(reporting::ReportFamily<T>& family, const QString& key) {
    // A read that fails has ended as well, so callers must still check for a value or a failure.
    // The result of the wait is dropped, and a timeout shows up in the checks that follow.
    test::waitUntil([&] { return !family.loading(key); });
}

// Joins the parameters in the container's iteration order, with an ampersand before all but the
// first: from and to become from=2025-03-01&to=2025-03-31. A request without parameters gives an
// empty string.
std::string queryOf(const network::ApiRequest& r) {
    std::string out;
    for (auto it = r.queryParameters.begin(); it != r.queryParameters.end(); ++it)
        out += (out.empty() ? "" : "&") + it.key() + "=" + it.value().get<std::string>();
    return out;
}

TEST(ReportStore, EveryFamilySendsItsRouteAndEveryAnswerOfTheDemonstrationStoreReads) {
    ReportRig rig;
    auto& s = *rig.store;
    const QString range = QStringLiteral("2025-03-01|2025-03-31");
    // The staff families put the staff id before the two dates. Here the 1 ends up in the path, as
    // in /api/reports/staff-earnings/1, and the dates go into the query.
    const QString staff = QStringLiteral("1|2025-03-01|2025-03-31");
    // The families have different value types, so their watch handles are stored as
    // shared_ptr<void>. They are held until the test ends so that each family keeps a reader.
    std::vector<std::shared_ptr<void>> held;
    // Calling this starts the watch at once and returns a check to run later. The key is captured
    // by value because the check outlives the call, while the family belongs to the store and can
    // be captured by reference.
    auto watchOn = [&](auto& family, const QString& key) {
        held.push_back(std::shared_ptr<void>(family.watch(key)));
        return std::function<bool()>([&family, key] { return family.value(key).has_value(); });
    };
    const std::string monthQuery = "from=2025-03-01&to=2025-03-31";
    // Building the table starts all 17 watches. Two rows differ from the month query: resource
    // utilization sends times from 00:00:00 on the first day to 23:59:59 on the last, and package
    // liability sends no query at all.
    const std::vector<std::tuple<std::string, std::string, std::function<bool()>>> cases = {
        {"/api/reports/revenue-summary", monthQuery, watchOn(s.revenueSummary(), range)},
        {"/api/reports/payment-methods", monthQuery, watchOn(s.paymentMethods(), range)},
        {"/api/reports/staff-earnings", monthQuery, watchOn(s.staffEarnings(), range)},
        {"/api/reports/staff-earnings/1", monthQuery, watchOn(s.staffEarningsDetail(), staff)},
        {"/api/reports/sales-detail", monthQuery, watchOn(s.salesDetail(), range)},
        {"/api/reports/appointment-stats", monthQuery, watchOn(s.appointmentStats(), range)},
        {"/api/reports/resource-utilization", "from=2025-03-01T00:00:00&to=2025-03-31T23:59:59",
         watchOn(s.resourceUtilization(), range)},
        {"/api/reports/customer-analytics", monthQuery, watchOn(s.customerAnalytics(), range)},
        {"/api/reports/discounts", monthQuery, watchOn(s.discountSummary(), range)},
        {"/api/reports/gift-cards", monthQuery, watchOn(s.giftCardSummary(), range)},
        {"/api/reports/loyalty", monthQuery, watchOn(s.loyaltySummary(), range)},
        {"/api/reports/voided-tickets", monthQuery, watchOn(s.voidedTickets(), range)},
        {"/api/reports/forfeited-deposits", monthQuery, watchOn(s.forfeitedDeposits(), range)},
        {"/api/reports/attendance", monthQuery, watchOn(s.attendance(), range)},
        {"/api/reports/attendance/1", monthQuery, watchOn(s.attendanceDetail(), staff)},
        {"/api/reports/labor-cost", monthQuery, watchOn(s.laborCost(), range)},
        {"/api/reports/package-liability", "", watchOn(s.packageLiability(), reporting::kLiabilityKey)},
    };
    // Two counters must agree: the requests seen on the wire and the reads the store counts
    // itself. The 17 is a literal, so a row added to the table needs it raised too.
    test::waitUntil([&] { return rig.reportReads().size() == cases.size() && s.reads() == 17; });
    const auto reads = rig.reportReads();
    for (const auto& [path, query, ready] : cases) {
        SCOPED_TRACE(path);
        // Requests are matched by path, so the order in which the families send does not matter.
        const auto sent = std::find_if(reads.begin(), reads.end(), [&](const auto& r) { return r.path == path; });
        ASSERT_NE(sent, reads.end());
        EXPECT_EQ(queryOf(*sent), query);
        // A recorded request does not mean its answer has been parsed, so each value is waited for
        // separately.
        test::waitUntil(ready);
        EXPECT_TRUE(ready()) << "the primary's answer reads";
    }
    EXPECT_GT(s.revenueSummary().value(range)->ticketCount, 0) << "the demonstration month has sales";
    EXPECT_FALSE(s.paymentMethods().value(range)->empty());
}

TEST(ReportStore, AMalformedKeyFailsWithoutARequest) {
    ReportRig rig;
    auto& s = *rig.store;
    // The three keys are wrong in different ways: one date instead of two, a staff id that is not
    // a number, and a date range for the family that takes kLiabilityKey.
    const auto a = s.revenueSummary().watch(QStringLiteral("2025-03-01"));
    const auto b = s.attendanceDetail().watch(QStringLiteral("x|2025-03-01|2025-03-31"));
    const auto c = s.packageLiability().watch(QStringLiteral("2025-03-01|2025-03-31"));
    test::waitUntil([&] {
        return s.revenueSummary().failure(QStringLiteral("2025-03-01")) &&
               s.attendanceDetail().failure(QStringLiteral("x|2025-03-01|2025-03-31")) &&
               s.packageLiability().failure(QStringLiteral("2025-03-01|2025-03-31"));
    });
    EXPECT_TRUE(s.revenueSummary().failure(QStringLiteral("2025-03-01")));
    // The whole record is checked rather than reportReads, so a request to any other route would
    // fail the test as well.
    EXPECT_TRUE(rig.front->sent.empty());
}

TEST(ReportStore, ReadersOfOneKeyShareOneRequestAndAReloadKeepsEveryValue) {
    ReportRig rig;
    auto& revenue = rig.store->revenueSummary();
    const QString march = QStringLiteral("2025-03-01|2025-03-31");
    const QString february = QStringLiteral("2025-02-01|2025-02-28");
    const auto first = revenue.watch(march);
    const auto second = revenue.watch(march);
    const auto comparison = revenue.watch(february);
    settle(revenue, march);
    settle(revenue, february);
    // Three watches over two keys make two requests.
    EXPECT_EQ(rig.reportReads().size(), 2u) << "one request per key, however many read it";
    const auto marchValue = revenue.value(march);
    const auto februaryValue = revenue.value(february);
    // Both values must exist here, because the later comparisons would also pass between two empty
    // optionals.
    ASSERT_TRUE(marchValue && februaryValue);

    // Holding the GETs keeps the reload under way, which gives the test a moment to look at the
    // values in the middle of it.
    rig.held->hold = [](const network::ApiRequest& r) { return r.method == "GET"; };
    rig.bus.invalidateDomains({models::DataDomain::reporting});
    // There is no wait before this check, so the reload requests have to start within the
    // invalidateDomains call.
    EXPECT_EQ(rig.held->waiting(), 2) << "both months read again at once";
    EXPECT_EQ(revenue.value(march), marchValue) << "the last value stays while the reload runs";
    EXPECT_EQ(revenue.value(february), februaryValue);
    // The hold is lifted before the release so that later requests pass straight through.
    rig.held->hold = nullptr;
    rig.held->release();
    settle(revenue, march);
    settle(revenue, february);
    // Two first reads and two reloads make four.
    EXPECT_EQ(rig.reportReads().size(), 4u);
    EXPECT_EQ(revenue.value(march), marchValue);

    // A reload that fails keeps the value too.
    rig.front->failing = true;
    rig.bus.invalidateDomains({models::DataDomain::reporting});
    settle(revenue, march);
    // A key can hold a failure and a value together: the failure belongs to the latest read, the
    // value to the last one that succeeded.
    EXPECT_TRUE(revenue.failure(march));
    EXPECT_EQ(revenue.value(march), marchValue);
}

TEST(ReportStore, ARefundOnATicketReadsAnOpenReportOnceMore) {
    ReportRig rig;
    auto& revenue = rig.store->revenueSummary();
    const QString march = QStringLiteral("2025-03-01|2025-03-31");
    const auto watch = revenue.watch(march);
    settle(revenue, march);
    // Picks the ticket with the highest id that is completed, paid in cash alone, not yet refunded
    // and without gift cards. The EXISTS on payments is needed because a ticket with no payments
    // would also pass the NOT EXISTS for other methods. A total of at least 5 leaves room for the
    // refund of 2.
    const auto cashOnly =
        rig.demo.db().select("SELECT t.id FROM tickets t WHERE t.status = 'completed' AND t.total >= 5 AND NOT EXISTS "
                             "(SELECT 1 FROM payments p WHERE p.ticket_id = t.id AND p.method <> 'cash') AND EXISTS "
                             "(SELECT 1 FROM payments p WHERE p.ticket_id = t.id) AND NOT EXISTS (SELECT 1 FROM "
                             "refunds r WHERE r.order_id = t.id) AND NOT EXISTS (SELECT 1 FROM ticket_gift_cards g WHERE "
                             "g.ticket_id = t.id) ORDER BY t.id DESC LIMIT 1");
    ASSERT_EQ(cashOnly.size(), 1u);
    const std::int64_t ticket = std::get<std::int64_t>(cashOnly[0][0]);
    // Taken after the first read has settled, so the difference counts just what the refund
    // causes.
    const std::size_t readsBefore = rig.reportReads().size();
    network::ApiRequest refund = network::ApiClient::make("POST", "/api/tickets/" + std::to_string(ticket) + "/refunds",
                                                          models::Json{{"kind", "amount"}, {"amount", 2}});
    refund.headers.set("Idempotency-Key", "refund-report-test");
    const auto reply = test::waitFor(rig.client->send(refund));
    ASSERT_EQ(reply.status, 200) << reply.body;
    // This waits for a read already under way and returns at once if there is none, so the reload
    // must have begun by the time the refund's reply is back.
    settle(revenue, march);
    EXPECT_EQ(rig.reportReads().size(), readsBefore + 1) << "the open report, once";
    EXPECT_FALSE(revenue.failure(march));
    // This read goes past the store but through the same client, so front records it too. It has
    // to come after the count, or it would be taken for a second reload.
    const auto fresh = test::waitFor(reporting::ReportRepository(rig.client).revenueSummary(
        QStringLiteral("2025-03-01"), QStringLiteral("2025-03-31")));
    EXPECT_EQ(revenue.value(march), fresh) << "the kept value is the primary's answer after the refund";
}

} // namespace

TEST(ReportStore, TheDemonstrationMonthHasKeptDeposits) {
    ReportRig rig;
    auto& s = *rig.store;
    const QString month = QStringLiteral("2025-03-01|2025-03-31");
    auto revenueWatch = s.revenueSummary().watch(month);
    auto depositsWatch = s.forfeitedDeposits().watch(month);
    // Both values are dereferenced afterwards, so the test stops here if either one does not
    // arrive.
    ASSERT_TRUE(test::waitUntil([&] { return s.revenueSummary().value(month) && s.forfeitedDeposits().value(month); }));
    const auto revenue = *s.revenueSummary().value(month);
    // 25.00 + 8.50 - 10.00 = 23.50, which is 2350 cents.
    EXPECT_EQ(revenue.forfeitedDepositIncome, Money::fromCents(2350)) << "25.00 kept, 8.50 above a bill, 10.00 reversed";

    const auto deposits = *s.forfeitedDeposits().value(month);
    // The size is asserted first because the rows are then read by index.
    ASSERT_EQ(deposits.size(), 3u);
    EXPECT_EQ(deposits[0].kind, "reversal") << "newest first";
    // A reversal carries a negative amount, so adding up the rows gives the same net figure as the
    // revenue summary.
    EXPECT_EQ(deposits[0].amount, Money::fromCents(-1000));
    EXPECT_EQ(deposits[1].kind, "surplus");
    EXPECT_EQ(deposits[2].kind, "forfeit");
    EXPECT_TRUE(deposits[2].customerName.has_value()) << "the kept deposit belongs to a booking with its customer";
}
