/*
 * Runs the card journal routes against a test server: closing a batch, listing the rows, summing
 * what is still open, and the number of queries a long list costs. The tests write rows straight
 * into card_transactions and then call the routes as a cashier, checking the replies and, after a
 * close, the rows themselves. Amounts are stored positive whatever the type; the expected sums
 * show refunds and voids being subtracted. Several replies are compared as raw text, so key order
 * and the decimal form of numbers matter too.
 */
#include "core/customers/customer_fixture.h"
#include "core/network/server/local_time_text.h"
#include "support/statement_trace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

using namespace glimmerpad;
using namespace glimmerpad::test;
using json = nlohmann::ordered_json;

namespace {

// Member order matters: the cashier token and now are both made from s, which therefore has to be
// declared first.
struct Journal : testing::Test {
    CustomerServer s;
    // Holds both permissions the routes here are called with, and is minted for the manager, whose
    // id the close reply gives as closedByStaffId.
    std::string cashier = s.fx.tokens
                              .mint({network::Permission::accessCCtransaction, network::Permission::settleCardBatch},
                                    true, s.manager, std::chrono::hours(12))
                              .token;
    std::int64_t now = s.nowSecs();

    // Rows are an hour old unless extra brings its own created_at. That keeps them before the
    // cut-off of a close that names none.
    std::int64_t row(const std::string& type, const std::string& order, double amount, TicketRows::Cols extra = {}) {
        extra.insert(extra.begin(), {{"merchant_order_no", order}, {"trans_type", type}, {"amount", amount}});
        TicketRows::withDefault(extra, "created_at", now - 3600);
        return s.rows.insert("card_transactions", extra);
    }
    CustomerReply close(const std::string& body) {
        return s.call("POST", "/api/card-transactions/close-batch", body, cashier);
    }
    // Counts over the whole table, so in a run of closes the number adds up and is not the count
    // of the last one.
    std::int64_t settled() { return s.count("card_transactions", "settled = 1"); }
};

} // namespace

TEST_F(Journal, ClosingABatchMarksWhatTheTerminalClosed) {
    row("sale", "A1", 50.0, {{"terminal_ip", "10.0.0.5"}});
    row("refund", "A2", 20.0, {{"terminal_ip", "10.0.0.5"}, {"orig_merchant_order_no", "A1"}});
    row("sale", "N1", 7.0);
    row("sale", "B1", 9.0, {{"terminal_ip", "10.0.0.6"}});
    // The one row later than now, so the closes without a cut-off have to leave it open.
    row("sale", "LATE", 4.0, {{"terminal_ip", "10.0.0.5"}, {"created_at", now + 60}});
    struct Case {
        const char* name;
        std::string body;
        int status;
        std::string reply; // the whole body, or the error code
        std::int64_t settled;
    };
    const std::string staff = std::to_string(s.manager);
    // The cases build on each other and must keep their order. The refused ones come first and
    // leave 0 settled. Terminal A then takes 50.0 - 20.0 + 7.0 = 37.0 from three rows, the same
    // request finds nothing more and answers a null batch number although it sent 78, and the
    // other terminal's single row makes 4.
    const Case cases[] = {
        {"only a terminal needs its address", R"({"onlyTerminal":true,"terminalIp":""})", 400, "terminal_ip_required", 0},
        {"a cut-off that is no instant marks nothing", R"({"terminalIp":"10.0.0.5","cutoffAt":"soon"})", 400,
         "invalid_body", 0},
        {"a cut-off that is no text", R"({"cutoffAt":5})", 400, "invalid_body", 0},
        {"not an object", R"([])", 400, "invalid_json", 0},
        {"terminal A and the rows without an address", R"({"terminalIp":"10.0.0.5","batchNo":"77"})", 200,
         R"({"count":3,"total":37.0,"batchNo":"77","closedByStaffId":)" + staff + "}", 3},
        {"nothing left to cover", R"({"terminalIp":"10.0.0.5","batchNo":"78"})", 200,
         R"({"count":0,"total":0.0,"batchNo":null,"closedByStaffId":)" + staff + "}", 3},
        {"a terminal that is gone, alone", R"({"onlyTerminal":true,"terminalIp":"10.0.0.6","batchNo":"79"})", 200,
         R"({"count":1,"total":9.0,"batchNo":"79","closedByStaffId":)" + staff + "}", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = close(c.body);
        EXPECT_EQ(r.status, c.status) << r.raw;
        // A success is compared as the whole raw body, a refusal by its error code alone.
        EXPECT_EQ(r.status == 200 ? r.raw : r.error(), c.reply);
        EXPECT_EQ(settled(), c.settled);
    }
    // The row without an address went into the batch of the first terminal to close.
    EXPECT_EQ(s.text("SELECT batch_no FROM card_transactions WHERE merchant_order_no = 'N1'"), "77");
    EXPECT_EQ(s.count("audit_log", "action = 'card_terminal_marked_settled'"), 1) << "only the close without a terminal";
    EXPECT_EQ(s.count("card_transactions", "merchant_order_no = 'LATE' AND settled = 0"), 1) << "after the cut-off";

    // No number given: one of the request's own time, to the second.
    const auto generated = close(R"({"cutoffAt":")" +
                                 network::isoLocalText(db::DateTime::fromSecsSinceEpoch(now + 120)) + R"("})");
    EXPECT_TRUE(std::regex_match(generated.body.value("batchNo", ""), std::regex("B[0-9]{14}"))) << generated.raw;
    // LATE is the only one of the five rows still open. The cut-off two minutes ahead now covers
    // it, and with no terminal named its address does not keep it out.
    EXPECT_EQ(generated.body.value("count", 0), 1);
    EXPECT_EQ(s.call("POST", "/api/card-transactions/close-batch", "{}").error(), "permission_denied");
}

TEST_F(Journal, ListsRowsWithWhatWentBackOfEachSale) {
    const std::int64_t ticket = s.rows.ticket("closed", {{"order_number", std::int64_t{1042}}, {"tip", 6.0}});
    const std::int64_t yesterday = now - 86400;
    row("sale", "S-A", 30.0, {{"ticket_id", ticket}, {"created_at", yesterday - 200}, {"tip_amount", 3.0}});
    row("sale", "S-B", 20.0, {{"ticket_id", ticket}, {"created_at", yesterday - 100}});
    // Names no original sale, so its 25.0 has to be spread over the ticket's sales: 20.0 uses up
    // S-B and the remaining 5.0 goes to S-A.
    row("refund", "R-1", 25.0, {{"ticket_id", ticket}});
    row("sale", "X-1042", 5.0, {{"card_last4", "9999"}});

    const auto all = s.call("GET", "/api/card-transactions", {}, cashier);
    ASSERT_EQ(all.status, 200) << all.raw;
    EXPECT_EQ(all.body["totalCount"], 4);
    // The sum is 30.0 + 20.0 - 25.0 + 5.0. Comparing the dump also pins the decimal form, since a
    // json 30 would equal 30.0.
    EXPECT_EQ(all.body["totalAmount"].dump(), "30.0");
    const auto& rows = all.body["transactions"];
    std::map<std::string, json> byOrder;
    for (const auto& r : rows)
        byOrder[r["merchantOrderNo"].get<std::string>()] = r;
    EXPECT_EQ(byOrder["S-B"]["reversedAmount"].dump(), "20.0") << "the newest sale takes the unreferenced refund first";
    EXPECT_EQ(byOrder["S-B"]["fullyReversed"], true);
    EXPECT_EQ(byOrder["S-A"]["reversedAmount"].dump(), "5.0");
    EXPECT_EQ(byOrder["S-A"]["reversalKind"], "refund");
    // A sale reversed only in part keeps its tip. It is the row's own 3.0, not the ticket's 6.0,
    // and the base is 30.0 - 3.0.
    EXPECT_EQ(byOrder["S-A"]["effectiveTip"].dump(), "3.0");
    EXPECT_EQ(byOrder["S-A"]["baseAmount"].dump(), "27.0");
    EXPECT_EQ(byOrder["S-B"]["orderNumber"], 1042);
    EXPECT_EQ(byOrder["R-1"]["reversedAmount"].dump(), "0.0");
    EXPECT_EQ(byOrder["R-1"]["tipAdjustable"], false);

    const auto search = [&](const std::string& q) {
        std::vector<std::string> out;
        const auto reply = s.call("GET", "/api/card-transactions?q=" + q, {}, cashier);
        EXPECT_EQ(reply.status, 200) << reply.raw;
        for (const auto& r : reply.body["transactions"])
            out.push_back(r["merchantOrderNo"].get<std::string>());
        return out;
    };
    using V = std::vector<std::string>;
    // The # is sent as %23 because a bare one would start a URL fragment. X-1042 has the digits in
    // its merchant number but not that order number, so it stays out; the rest come newest first.
    EXPECT_EQ(search("%231042"), (V{"R-1", "S-B", "S-A"})) << "#1042 is the ticket's order number";
    EXPECT_EQ(search("X-10"), (V{"X-1042"}));

    // Today's refund brings its sale of yesterday along, but not into the day's figures.
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    row("refund", "R-2", 1.0, {{"ticket_id", ticket}, {"orig_merchant_order_no", "S-A"}, {"created_at", now}});
    const auto day = s.call("GET", "/api/card-transactions?q=R-2&from=" + today + "&to=" + today, {}, cashier);
    // Two rows are listed, R-2 and the S-A it refers to, while the summary counts R-2 alone.
    EXPECT_EQ(day.body["totalCount"], 2) << day.raw;
    EXPECT_EQ(day.body["rangeSummary"].dump(),
              R"({"count":1,"total":-1.0,"salesCount":0,"refundsCount":1,"voidsCount":0})");
    // With only one end of the range given there is no summary.
    EXPECT_FALSE(s.call("GET", "/api/card-transactions?from=" + today, {}, cashier).body.contains("rangeSummary"));
    const auto bad = s.call("GET", "/api/card-transactions?from=yesterday", {}, cashier);
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.body.value("field", ""), "from");
    EXPECT_EQ(s.get("/api/card-transactions").error(), "permission_denied");
}

TEST_F(Journal, SumsTheOpenBatchPerTerminal) {
    row("sale", "A", 10.0, {{"terminal_ip", "10.0.0.5"}, {"tip_amount", 2.0}});
    row("void", "AV", 10.0, {{"terminal_ip", "10.0.0.5"}, {"orig_merchant_order_no", "A"}});
    row("sale", "B", 8.0, {{"terminal_ip", "10.0.0.6"}, {"tip_amount", 1.5}});
    row("refund", "N", 3.0);
    row("sale", "OLD", 99.0, {{"settled", std::int64_t{1}}});
    const auto r = s.call("GET", "/api/card-transactions/unsettled-summary", {}, cashier);
    EXPECT_EQ(r.raw, R"({"byTerminal":[{"terminalIp":"10.0.0.5","count":2,"total":0.0},)"
                     R"({"terminalIp":"10.0.0.6","count":1,"total":8.0},{"terminalIp":null,"count":1,"total":-3.0}],)"
                     R"("count":4,"total":5.0,"salesCount":2,"voidsCount":1,"refundsCount":1,"tipsTotal":1.5})");
    const auto one = s.call("GET", "/api/card-transactions/unsettled-summary?terminalIp=10.0.0.6", {}, cashier);
    EXPECT_EQ(one.body["count"], 2) << "its rows and those without an address";
}

TEST_F(Journal, TheListCostsAFixedNumberOfQueriesOverTwentyThousandRows) {
    const std::int64_t ticket = s.rows.ticket("closed");
    // One transaction around the inserts spares a commit for each of the 20000 rows.
    s.db->transaction([&] {
        for (int i = 0; i < 20000; ++i) {
            const std::string order = "M" + std::to_string(i);
            row(i % 10 == 9 ? "refund" : "sale", order, 10.0,
                {{"ticket_id", ticket + (i % 50)}, {"created_at", now - 20000 + i}});
        }
        return 0;
    });
    network::HttpRequest request = lanRequest("GET", "/api/card-transactions", {}, s.lanToken, cashier, {});
    // Starts after the seeding, so the inserts are not among the traced statements.
    StatementTrace trace(*s.db);
    const network::HttpResponse r = test::waitFor(s.pipeline->handle(request));
    EXPECT_EQ(r.status, 200);
    EXPECT_NE(r.body.find(R"("totalCount":20000,)"), std::string::npos);
    std::size_t journalReads = 0;
    // Only statements that name one of these three tables count; what the pipeline reads elsewhere
    // for the request does not use up the limit.
    for (const auto& sql : trace.statements())
        journalReads += sql.find("card_transactions") != std::string::npos || sql.find("payments") != std::string::npos ||
                        sql.find("tickets") != std::string::npos;
    EXPECT_LE(journalReads, 8u) << "set queries, never one per row";
}
