/*
 * Checks the text keys of ticket filters and the requests that the ticket repository sends. The
 * repository runs over a real ApiClient whose transport records each request and gives back a
 * canned reply, so a test sets the reply, runs a call to its end and then reads path, headers,
 * flags and body from the last request. Bodies and query parameters are compared as dumped text,
 * which makes the order of members part of the expectation. Some tests need no transport and check
 * plain functions: key coding, body building, preview completeness and product counts.
 */
#include "core/network/client/api_client.h"
#include "features/ticket/data/ticket_filter_key.h"
#include "features/ticket/data/ticket_repository.h"
#include "wait.h"
#include "json_view_of.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::ticket;
using namespace std::chrono_literals;

namespace {

// Answers every request with the reply it holds and keeps every request it saw.
class RecordingTransport : public network::HttpTransport {
public:
    // The request is copied into the list, since the reference need not outlive the call. The
    // reply is copied too and serves the following requests until a test replaces it.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        sent.push_back(request);
        co_return reply;
    }
    // The default is a 200 with an empty body, which the ticket list reads as no tickets.
    network::ApiReply reply{200, {}, "", {}};
    std::vector<network::ApiRequest> sent;
};

// The client takes the transport and the repository takes the client, so the members must stay
// declared in this order. The test keeps its own hold on the transport to set replies and to read
// requests.
struct Fixture {
    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
    std::shared_ptr<network::ApiClient> client = std::make_shared<network::ApiClient>(transport);
    TicketRepository repo{client};
    void answer(int status, std::string body) { transport->reply = network::ApiReply{status, {}, std::move(body), {}}; }
    // Needs at least one request sent, since back() on an empty vector is undefined. The reference
    // may dangle after the next send, when the vector grows.
    const network::ApiRequest& last() const { return transport->sent.back(); }
};

} // namespace

TEST(TicketFilterKey, EncodesAndDecodesTheFilter) {
    TicketFilterKey k;
    k.statuses = {"waiting", "in_service"};
    k.customerId = 12;
    k.range = DayRange{QDate(2024, 3, 1), QDate(2024, 3, 7)};
    k.sort = "oldest";
    // The bar separates the parts of the key, so one inside the query is written as a space: "a|b"
    // becomes "a b". Decoding cannot undo this, which is why the query is put back by hand before
    // the two keys are compared.
    k.query = "a|b";
    EXPECT_EQ(k.encode(), "waiting,in_service|cid:12|2024-03-01:2024-03-07|sort:oldest|q:a b");
    TicketFilterKey back = TicketFilterKey::decode(k.encode());
    EXPECT_EQ(back.query, QString("a b")) << "the bar became a space";
    back.query = k.query;
    EXPECT_EQ(back, k);

    // Each part has its own spelling for unset: nothing for the statuses, cid:0 for the customer,
    // date:all for the range and an empty q: for the query.
    const auto empty = TicketFilterKey::decode("|cid:0|date:all|sort:newest|q:");
    EXPECT_TRUE(empty.statuses.isEmpty());
    EXPECT_FALSE(empty.customerId);
    EXPECT_FALSE(empty.range);
    EXPECT_EQ(empty.sort, "newest");
    EXPECT_FALSE(empty.query);

    TicketFilterKey zero;
    // Customer 0 and no customer are both written as cid:0, so an id of 0 does not survive the
    // round trip.
    zero.customerId = 0;
    EXPECT_TRUE(zero.encode().contains("|cid:0|"));
    EXPECT_FALSE(TicketFilterKey::decode(zero.encode()).customerId);

    // A key that ends after the dates still decodes: the sort falls back to newest and the query
    // stays unset.
    const auto three = TicketFilterKey::decode("completed|cid:4|2024-03-05:2024-03-06");
    EXPECT_EQ(three.customerId, 4);
    EXPECT_EQ(three.sort, "newest");
    EXPECT_FALSE(three.query);

    TicketFilterKey turn;
    turn.statuses = {"waiting", "in_service", "ready", "completed"};
    // A range of one day writes that day twice, so it keeps the same form as a longer one.
    turn.range = DayRange{QDate(2024, 3, 5), QDate(2024, 3, 5)};
    EXPECT_EQ(turn.encode(), "waiting,in_service,ready,completed|cid:0|2024-03-05:2024-03-05|sort:newest|q:");

    // An id that is not a number and a month of 13 both throw instead of reading as unset.
    EXPECT_THROW(TicketFilterKey::decode("|cid:x|date:all"), FilterKeyError);
    EXPECT_THROW(TicketFilterKey::decode("|cid:0|2024-13-01:2024-03-01"), FilterKeyError);
}

TEST(TicketFilterKey, CountsKeySortsIdsAndReadsBack) {
    EXPECT_EQ(ticketStatusCountsKey(std::nullopt, "", {}, {}), ";;;");
    // The call passes services before staff, but the key writes staff first: {20, 5} and {7, 3}
    // end up as "3,7;5,20". The ids sort as numbers, since as text 20 would come before 5.
    const QString key = ticketStatusCountsKey(9, "2024-03-01|2024-03-07", {20, 5}, {7, 3});
    EXPECT_EQ(key, "2024-03-01|2024-03-07;9;3,7;5,20");
    EXPECT_EQ(key, ticketStatusCountsKey(9, "2024-03-01|2024-03-07", {5, 20}, {3, 7})) << "pick order does not matter";
    const auto f = decodeStatusCountsKey(key);
    EXPECT_EQ(f.start, QDate(2024, 3, 1));
    EXPECT_EQ(f.end, QDate(2024, 3, 7));
    EXPECT_EQ(f.customerId, 9);
    EXPECT_EQ(f.staffIds, (std::vector<std::int64_t>{3, 7}));
    EXPECT_EQ(f.serviceIds, (std::vector<std::int64_t>{5, 20}));
    const auto none = decodeStatusCountsKey(";;;");
    EXPECT_FALSE(none.start);
    EXPECT_FALSE(none.customerId);
    EXPECT_TRUE(none.staffIds.empty());
    // The third part holds the staff ids, and one that is not a number makes the whole key fail.
    EXPECT_THROW(decodeStatusCountsKey(";;x;"), FilterKeyError);
}

TEST(TicketFilterKey, WaitingQueueLeavesOutCertificateOnlyTickets) {
    models::TicketWithDetails withService, onlyCertificate, empty;
    // Ticket 1 has a voucher and a service, ticket 2 only a voucher, ticket 3 neither. Only ticket
    // 2 is dropped, so a ticket with no lines at all stays in the queue, and the order is kept.
    withService.ticket.id = 1;
    withService.vouchers.push_back({});
    withService.services.push_back({});
    onlyCertificate.ticket.id = 2;
    onlyCertificate.vouchers.push_back({});
    empty.ticket.id = 3;
    const auto shown = withoutCertificateOnly({withService, onlyCertificate, empty});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].ticket.id, 1);
    EXPECT_EQ(shown[1].ticket.id, 3);
}

TEST(TicketRepository, ListAndCountsRequests) {
    Fixture f;
    FetchTicketsArgs args;
    // A query that is set but empty is not sent as q, while status goes out even when it is empty.
    args.query = "";
    const auto none = test::waitFor(f.repo.fetchTickets(args));
    EXPECT_TRUE(none.empty()) << "no body is an empty list";
    EXPECT_EQ(f.last().path, "/api/tickets");
    EXPECT_EQ(f.last().queryParameters.dump(), R"({"status":"","sort":"newest"})");

    args.statuses = {"completed", "voided"};
    args.customerId = 8;
    args.startDate = QDate(2024, 3, 5);
    args.endDate = QDate(2024, 3, 6);
    args.query = "Mia";
    test::waitFor(f.repo.fetchTickets(args));
    EXPECT_EQ(f.last().queryParameters.dump(),
              R"({"status":"completed,voided","sort":"newest","customerId":"8","q":"Mia","startDate":"2024-03-05","endDate":"2024-03-06"})");

    // A count may arrive as a JSON real: 3.0 is read as the whole number 3.
    f.answer(200, R"({"completed":3.0,"waiting":2})");
    const auto counts = test::waitFor(f.repo.fetchStatusCounts(std::nullopt, std::nullopt, std::nullopt, {}, {}));
    EXPECT_EQ(f.last().path, "/api/tickets/counts");
    EXPECT_TRUE(f.last().queryParameters.empty()) << "nothing set sends no query string";
    EXPECT_EQ(counts.at("completed"), 3);
    EXPECT_EQ(counts.at("waiting"), 2);

    f.answer(200, "");
    EXPECT_THROW(test::waitFor(f.repo.fetchTicket(5)), models::JsonDecodeError) << "a single ticket needs a body";
}

TEST(TicketRepository, PreviewsFailFastAndAreNeverBuffered) {
    Fixture f;
    // The null amount must read as zero money, not fail the whole preview.
    f.answer(200, R"({"creditCardAmount":null,"depositDecision":{"due":true,"remainingCents":1500,"canRefund":true}})");
    RefundPreviewRequest req;
    req.ticketId = 41;
    req.kind = "refund";
    // A list of lines that is set but empty is left out of the preview body. The amount leaves as
    // currency units, so 1250 cents become 12.5.
    req.lines = std::vector<RefundLineInput>{};
    req.amount = Money::fromCents(1250);
    req.holdKey = "hold-1";
    const auto preview = test::waitFor(f.repo.previewReversal(req));
    const auto& sent = f.last();
    EXPECT_EQ(sent.path, "/api/tickets/41/reversal-preview");
    EXPECT_EQ(sent.body->dump(), R"({"kind":"refund","amount":12.5})");
    EXPECT_EQ(sent.headers.value("X-Card-Reversal-Hold"), "hold-1");
    EXPECT_TRUE(sent.flag("skipElevationToken"));
    EXPECT_TRUE(sent.flag("noEmergencyBuffer"));
    // A preview gets five seconds to send and five to receive, where voiding a ticket waits up to
    // 90 seconds for its reply.
    EXPECT_EQ(sent.sendTimeout, 5000ms);
    EXPECT_EQ(sent.receiveTimeout, 5000ms);
    EXPECT_EQ(preview.creditCardAmount, Money());
    ASSERT_TRUE(preview.depositDecision);
    EXPECT_EQ(preview.depositDecision->mode, "local") << "no mode reads as local";
    EXPECT_EQ(preview.depositDecision->remainingCents, 1500);

    f.answer(200, R"({"depositDecision":{"due":true,"remainingCents":0}})");
    const auto deposit = test::waitFor(f.repo.previewVoidDeposit(41));
    EXPECT_FALSE(deposit) << "nothing remaining is no decision";
    EXPECT_EQ(f.last().body->dump(), R"({"kind":"void"})");
    // This call passes no hold key, so the header must be absent and not linger from the preview
    // before it.
    EXPECT_FALSE(f.last().headers.has("X-Card-Reversal-Hold"));

    // The first reply had no refundAmount at all and passed. A number given as text is different:
    // it is not converted, and the decoding throws.
    f.answer(200, R"({"refundAmount":"12"})");
    EXPECT_THROW(test::waitFor(f.repo.previewReversal(req)), models::JsonDecodeError) << "a mistyped member fails";

    ExchangePreviewRequest ex;
    ex.ticketId = 41;
    ex.returns = {{7, 1}};
    // An empty body is accepted for this preview. In the request the empty adds list is still
    // written out, so the body has both lists.
    f.answer(200, "");
    test::waitFor(f.repo.previewExchangeAmount(ex));
    EXPECT_EQ(f.last().body->dump(), R"({"returns":[{"sourceId":7,"quantity":1}],"adds":[]})");
    EXPECT_TRUE(f.last().flag("noEmergencyBuffer"));
    EXPECT_EQ(f.last().receiveTimeout, 5000ms);
}

TEST(TicketRepository, ReversalBodies) {
    // The fourth argument shapes the deposit part: 0 writes the action keep, 2500 writes a refund
    // of 2500 cents, and leaving it out drops depositDecision altogether. An unknown actor is
    // written as null.
    EXPECT_EQ(voidBody("Wrong ticket", std::nullopt, std::nullopt, 0).dump(),
              R"({"reason":"Wrong ticket","actorStaffId":null,"depositDecision":{"action":"keep"}})");
    EXPECT_EQ(voidBody("x", 3, std::nullopt, 2500).dump(),
              R"({"reason":"x","actorStaffId":3,"depositDecision":{"action":"refund","refundCents":2500}})");
    EXPECT_EQ(voidBody("x", 3).dump(), R"({"reason":"x","actorStaffId":3})");
    // Here an empty list of lines is written as "lines":[], although the preview body leaves it
    // out.
    EXPECT_EQ(refundBody(3, Money::fromCents(1250), "amount", std::vector<RefundLineInput>{}, "r", "original").dump(),
              R"({"kind":"amount","target":"original","lines":[],"amount":12.5,"reason":"r","actorStaffId":3})");
    ExchangePreviewRequest ex;
    // The price of 2000 cents is written as 20.0. The collect method is not set in the request and
    // goes out as null instead of being dropped.
    ex.adds = {{5, "Serum", Money::fromCents(2000), 1}};
    EXPECT_EQ(exchangeBody(ex, std::nullopt, "original", "swap").dump(),
              R"({"returns":[],"adds":[{"productId":5,"productName":"Serum","price":20.0,"quantity":1}],"netTarget":"original","netCollectMethod":null,"reason":"swap","actorStaffId":null})");
}

TEST(TicketRepository, VoidAndRefundRequests) {
    Fixture f;
    f.answer(200, R"({"ok":true})");
    auto result = test::waitFor(f.repo.voidTicket(9, "x", 2, std::nullopt, 2500, std::nullopt, false));
    EXPECT_FALSE(result) << "a reply without depositRefund gives no result";
    EXPECT_EQ(f.last().method, "PATCH");
    EXPECT_EQ(f.last().path, "/api/tickets/9/void");
    EXPECT_EQ(f.last().receiveTimeout, 90000ms);
    EXPECT_TRUE(f.last().flag("noEmergencyBuffer"));

    f.answer(200, R"({"depositRefund":{"state":"declined","code":"card_declined"}})");
    // With a hold key and true as the last argument, the request must carry neverBuffer and not
    // the noEmergencyBuffer of the call above.
    result = test::waitFor(f.repo.voidTicket(9, "x", 2, std::nullopt, std::nullopt, "k1", true));
    ASSERT_TRUE(result);
    // The reply's word "declined" maps to the failed state.
    EXPECT_EQ(result->state, VoidDepositRefundState::failed);
    EXPECT_EQ(f.last().headers.value("X-Card-Reversal-Hold"), "k1");
    EXPECT_TRUE(f.last().flag("neverBuffer"));
    EXPECT_FALSE(f.last().flag("noEmergencyBuffer"));

    f.answer(200, "{}");
    // The idempotency key and the action token travel as headers, and passing a token also sets
    // the explicitActionToken flag.
    const auto id = test::waitFor(f.repo.refund(9, "line", "original", std::nullopt, std::nullopt, "r", std::nullopt,
                                                std::nullopt, "key-7", std::nullopt, std::string("tok")));
    EXPECT_EQ(id, 0) << "no refundId reads 0";
    EXPECT_EQ(f.last().headers.value("Idempotency-Key"), "key-7");
    EXPECT_EQ(f.last().headers.value("X-Action-Token"), "tok");
    EXPECT_TRUE(f.last().flag("explicitActionToken"));
}

TEST(TicketRepository, CommitReversalCarriesOneKeyInBothHeadersAcrossRetries) {
    Fixture f;
    const OJson body = voidBody("x", std::nullopt);
    test::waitFor(f.repo.commitReversal(9, "void", body, "rev-key"));
    test::waitFor(f.repo.commitReversal(9, "void", body, "rev-key"));
    ASSERT_EQ(f.transport->sent.size(), 2u);
    // An idempotency key lets a server tell a repeat from a new reversal, so the second send must
    // carry the same key and the same body as the first.
    for (const auto& sent : f.transport->sent) {
        EXPECT_EQ(sent.method, "PATCH");
        EXPECT_EQ(sent.headers.value("Idempotency-Key"), "rev-key");
        EXPECT_EQ(sent.headers.value("X-Card-Reversal-Hold"), "rev-key");
        EXPECT_TRUE(sent.flag("noEmergencyBuffer"));
        EXPECT_EQ(sent.body->dump(), body.dump());
    }
    test::waitFor(f.repo.commitReversal(9, "exchange", body, "k2"));
    EXPECT_EQ(f.last().path, "/api/tickets/9/exchanges");
    // The op picks the path, and one it does not know throws before the transport is reached. The
    // count stays at 3: two voids and one exchange.
    EXPECT_THROW(test::waitFor(f.repo.commitReversal(9, "reopen", body, "k3")), std::invalid_argument);
    EXPECT_EQ(f.transport->sent.size(), 3u) << "an unknown op sends nothing";
}

TEST(TicketRepository, NotesAndCustomerCarryTheTokenAndNoBodyActor) {
    Fixture f;
    test::waitFor(f.repo.editNotes(4, "<b>late</b>", std::string("tok-1")));
    // The markup goes out as it was given, and the body holds the notes alone, with the token in
    // the header.
    EXPECT_EQ(f.last().body->dump(), R"({"notes":"<b>late</b>"})");
    EXPECT_EQ(f.last().headers.value("X-Action-Token"), "tok-1");
    EXPECT_TRUE(f.last().flag("explicitActionToken"));
    test::waitFor(f.repo.relinkCustomer(4, std::nullopt, std::string("tok-2")));
    // Having no customer is sent as an explicit null, since an empty body could not be told from a
    // request that changes nothing.
    EXPECT_EQ(f.last().body->dump(), R"({"customerId":null})");
    EXPECT_EQ(f.last().headers.value("X-Action-Token"), "tok-2");

    f.answer(200, R"({"lineId":31.0})");
    AddServiceOptions o;
    o.actionToken = "tok-3";
    // The numbers differ, so the body shows where each argument ends up: 2 is the customer and 11
    // the service. The unset staff member is written as null, and the line id 31.0 is read as 31.
    const auto line = test::waitFor(f.repo.addService(4, 2, Money::fromCents(4500), 11, "Cut", o));
    EXPECT_EQ(line, 31);
    EXPECT_EQ(f.last().body->dump(), R"({"serviceId":11,"serviceName":"Cut","price":45.0,"staffId":null,"customerId":2})");
}

TEST(ExchangePreview, CompletenessByDirection) {
    struct Case {
        const char* name;
        const char* json;
        bool complete;
    };
    // The sign of billSpaceAmount decides what else a complete preview needs: nothing more when it
    // is even, collectOptions when the customer pays, giveBack when money goes back. Half a cent
    // is the border, so 0.004 counts as even and 0.006 as the customer paying.
    const Case cases[] = {
        {"even below half a cent", R"({"billSpaceAmount":0.004,"returnedValue":1,"addedValue":1,"netAmount":0,"adds":[]})", true},
        {"pays without collect options", R"({"billSpaceAmount":0.006,"returnedValue":1,"addedValue":1,"netAmount":0,"adds":[]})", false},
        {"pays with both collect options",
         R"({"billSpaceAmount":0.006,"returnedValue":1,"addedValue":1,"netAmount":0,"adds":[],
             "collectOptions":{"cash":{"adjustment":0,"charge":1},"credit_card":{"adjustment":0,"charge":1}}})", true},
        {"gives back without give back", R"({"billSpaceAmount":-2,"returnedValue":1,"addedValue":1,"netAmount":0,"adds":[]})", false},
        {"gives back", R"({"billSpaceAmount":-2,"returnedValue":1,"addedValue":1,"netAmount":0,"adds":[],
                           "giveBack":{"cardTotal":0,"cashTotal":2,"storedValueTotal":0}})", true},
        {"an add without amount drops every add",
         R"({"billSpaceAmount":0,"returnedValue":1,"addedValue":1,"netAmount":0,
             "adds":[{"productId":1,"quantity":1,"price":2,"amount":2},{"productId":2,"quantity":1,"price":2}]})", false},
        {"no bill space amount", R"({"returnedValue":1,"addedValue":1,"netAmount":0,"adds":[]})", false},
    };
    for (const auto& c : cases) {
        // The cases share one expectation line, so the trace is what names the failing case.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExchangePreview::fromJson(glimmerpad::test::jsonView(OJson::parse(c.json))).isComplete(), c.complete);
    }
}

TEST(TicketRepository, ConsumedProductQuantities) {
    models::ExchangeDto ex;
    // Of these lines only the first counts for product 7, with its 2 pieces. The second is an add
    // and the third is another product.
    ex.lines = {{"return", "product", 7, "Serum", 2, 5}, {"add", "product", 7, "Serum", 1, 5}, {"return", "product", 8, "", 1, 6}};
    models::RefundDto refund;
    // The service line has the id 7 as well, so only its kind keeps it out. The result pairs the
    // pieces returned in exchanges, 2, with the pieces refunded, 1.
    refund.lines = {{"product", 7, "Serum", 1}, {"service", 7, "Cut", 1}};
    EXPECT_EQ(consumedProductQty({ex}, 7, {refund}), (std::pair<std::int64_t, std::int64_t>{2, 1}));
}
