/*
 * Checks how the card journal's client turns its calls into requests and the primary's JSON into
 * values, without a server. JournalTransport stands where the network would be: a test sets one
 * canned reply, calls the repository, then looks at both the decoded result and the last request
 * recorded. Small builders assemble the reply text, so that a case spells out only the members it
 * is about. Row rules such as the listing buckets and the order of decoding are tested directly on
 * the decoded types, with no transport in between.
 */
#include "core/network/client/api_client.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::card_transactions;

namespace {

// Answers every request with the reply it holds and keeps the requests it was sent.
class JournalTransport : public network::HttpTransport {
public:
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // The request is copied and kept, since the reference belongs to the caller and the tests
        // inspect it after the call has finished.
        sent.push_back(request);
        network::ApiReply copy = reply; // a member named in co_return would be moved from
        co_return copy;
    }
    // Until a test sets a reply, requests are answered 200 with an empty object.
    network::ApiReply reply{200, {}, "{}", {}};
    std::vector<network::ApiRequest> sent;
};

// transport is declared before repo because repo's client is built from it. Both share the one
// object, so a reply set later is seen by the client already made.
struct JournalClient {
    std::shared_ptr<JournalTransport> transport = std::make_shared<JournalTransport>();
    CardTransactionRepository repo{std::make_shared<network::ApiClient>(transport)};
    // The reply stays in place until the next call of this, so one answer can serve several
    // requests in a row.
    void answer(int status, std::string body) { transport->reply = network::ApiReply{status, {}, std::move(body), {}}; }
    // Needs at least one request sent. The reference points into the vector and may dangle after
    // the next send, so tests read it at once instead of keeping it.
    const network::ApiRequest& last() const { return transport->sent.back(); }
};

// The given members come after the defaults for id, createdAt and amount. A test can therefore
// override a default by naming it again, because the last of two equal names wins: row with
// "amount":null yields a row whose amount is null.
std::string row(const std::string& members) {
    return R"({"id":1,"createdAt":"2026-03-02T10:15:00","amount":50.0)" + (members.empty() ? "" : "," + members) + "}";
}

// The tail replaces the totals as a whole and must start with its own comma. Leaving totalCount
// out of it is how a reply without that member is made.
std::string reply(const std::string& rows, const std::string& tail = R"(,"totalCount":1,"totalAmount":0)") {
    return R"({"transactions":[)" + rows + "]" + tail + "}";
}

// The JSON document is gone once this returns, so the row handed back must hold its own values and
// not views into the text.
CardTransactionDto readRow(const std::string& members) {
    const models::JsonDocument document(row(members));
    return CardTransactionDto::fromJson(document.root());
}

} // namespace

// Which rows the list shows and how they count, from what the primary sends.
TEST(CardTxBuckets, RowsListAndCountByTheirReversal) {
    struct Case {
        const char* name;
        std::string members;
        std::optional<CardTxBucket> bucket;
    };
    // Each row is a 50.00 one. The primary's fullyReversed, when present, decides over the
    // amounts. Without it, a void counts from the first cent reversed (0.01), while a refund must
    // reach the full 50.00, so 49.99 still lists as a sale. A fully refunded sale and a void row
    // have no bucket and are not listed.
    const Case cases[] = {
        {"a sale as sent without a type", "", CardTxBucket::sale},
        {"voided without the primary's verdict", R"("reversalKind":"void","reversedAmount":0.01)", CardTxBucket::voided},
        {"a void that reversed nothing", R"("reversalKind":"void","reversedAmount":0)", CardTxBucket::sale},
        {"refunded to the cent", R"("transType":"sale","reversalKind":"refund","reversedAmount":50.0)", std::nullopt},
        {"refunded a cent short", R"("transType":"sale","reversalKind":"refund","reversedAmount":49.99)", CardTxBucket::sale},
        {"the primary says not fully reversed", R"("reversalKind":"refund","reversedAmount":50.0,"fullyReversed":false)",
         CardTxBucket::sale},
        {"the primary says voided", R"("reversalKind":"void","reversedAmount":0,"fullyReversed":true)", CardTxBucket::voided},
        {"a refund row", R"("transType":"refund","reversedAmount":0)", CardTxBucket::refund},
        {"a void row", R"("transType":"void")", std::nullopt},
        {"a void row the primary calls reversed", R"("transType":"void","fullyReversed":true,"reversalKind":"void")",
         std::nullopt},
    };
    std::vector<CardTransactionDto> rows;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rows.push_back(readRow(c.members));
        EXPECT_EQ(rows.back().bucket(), c.bucket);
    }
    const CardTxCounts counts = countListedCardTx(rows);
    // Of the ten rows three have no bucket, which leaves 7 listed: 1 refund, 4 sales and 2 voided.
    EXPECT_EQ(counts, (CardTxCounts{7, 1, 4, 2}));
    EXPECT_EQ(listedCardTxRows(rows).size(), 7u);
    EXPECT_EQ(countListedCardTx({}), CardTxCounts{});

    // With none of the optional members sent, a row reads as unsettled with nothing reversed, and
    // its 50.0 dollars become 5000 cents.
    const CardTransactionDto bare = readRow("");
    EXPECT_FALSE(bare.settled);
    EXPECT_TRUE(bare.reversedAmount.isZero());
    EXPECT_EQ(bare.amount, Money::fromCents(5000));
}

// One row of the wrong kind fails the whole read; a missing total count does too.
TEST(CardTransactionRepository, AReplyOfTheWrongShapeFailsTheWholeRead) {
    JournalClient c;
    // A null tipAmount is accepted beside a real effectiveTip, and 5.5 dollars reads as 550 cents.
    // Without a rangeSummary there is no range total, which differs from a total of zero.
    c.answer(200, reply(row(R"("refNo":"R-1","paymentId":4,"tipAmount":null,"effectiveTip":5.5,"baseAmount":44.5)")));
    const auto good = test::waitFor(c.repo.fetchOpenBatch(QString()));
    ASSERT_EQ(good.transactions.size(), 1u);
    EXPECT_EQ(good.transactions[0].effectiveTip, Money::fromCents(550));
    EXPECT_FALSE(good.rangeTotal);

    // In order: a number where text belongs, no total count, a count sent as text, a second row
    // without createdAt, a flag sent as text, and an array in place of the object. The fourth
    // shows that a good first row does not save the read.
    const std::string bad[] = {
        reply(row(R"("refNo":12345)")),
        reply(row(""), R"(,"totalAmount":0)"),
        reply(row(""), R"(,"totalCount":"1","totalAmount":0)"),
        reply(row("") + "," + R"({"id":2,"amount":1})"),
        reply(row(R"("settled":"no")")),
        "[]",
    };
    for (const std::string& body : bad) {
        SCOPED_TRACE(body);
        c.answer(200, body);
        EXPECT_THROW(test::waitFor(c.repo.fetchOpenBatch(QString())), models::JsonDecodeError);
    }
    // The range summary is treated more leniently than the rows: a total that is not a number
    // reads as no total and the rest of the reply is still used.
    c.answer(200, reply(row(""), R"(,"totalCount":1,"totalAmount":0,"rangeSummary":{"total":"12"})"));
    EXPECT_FALSE(test::waitFor(c.repo.fetch("2026-03-01", "2026-03-02", "")).rangeTotal);
    c.answer(200, reply(row(""), R"(,"totalCount":1,"totalAmount":0,"rangeSummary":{"count":1,"total":12.34})"));
    EXPECT_EQ(test::waitFor(c.repo.fetch("2026-03-01", "2026-03-02", "")).rangeTotal, Money::fromCents(1234));
}

TEST(CardTransactionRepository, SendsWhatEachReadAsks) {
    JournalClient c;
    c.answer(200, reply(""));
    test::waitFor(c.repo.fetch("2026-03-01", "2026-03-02", ""));
    // An empty search text is left out of the query altogether.
    EXPECT_EQ(c.last().queryParameters.dump(), R"({"from":"2026-03-01","to":"2026-03-02"})");
    test::waitFor(c.repo.fetchOpenBatch("  4242"));
    // The search text goes out as typed, leading blanks included, so trimming is not done by this
    // layer.
    EXPECT_EQ(c.last().queryParameters.dump(), R"({"unsettled":"true","q":"  4242"})");

    c.answer(200, R"({"count":3,"total":20.5,"voidsCount":1})");
    // An empty terminal and no terminal are different questions: the first is sent as an empty
    // terminalIp, the second below sends no query at all.
    const auto summary = test::waitFor(c.repo.unsettledSummary(QString("")));
    EXPECT_EQ(c.last().path, "/api/card-transactions/unsettled-summary");
    EXPECT_EQ(c.last().queryParameters.dump(), R"({"terminalIp":""})") << "an empty scope is still sent";
    EXPECT_EQ(summary.salesCount, 3) << "without salesCount, the count";
    EXPECT_EQ(summary.voidsCount, 1);
    EXPECT_EQ(summary.total, Money::fromCents(2050));
    test::waitFor(c.repo.unsettledSummary(std::nullopt));
    EXPECT_TRUE(c.last().queryParameters.empty());

    c.answer(200, R"({"count":3,"total":20.5,"byTerminal":[{"terminalIp":null,"count":1,"total":1},
                     {"terminalIp":"10.0.0.7","count":2,"total":19.5}]})");
    // Sales without a terminal form a group of their own, with a null terminalIp. It must be kept,
    // or the groups would no longer add up to the total: 1 + 19.5 = 20.5.
    const auto all = test::waitFor(c.repo.allUnsettled());
    ASSERT_EQ(all.byTerminal.size(), 2u);
    EXPECT_FALSE(all.byTerminal[0].terminalIp);
    EXPECT_EQ(all.byTerminal[1].total, Money::fromCents(1950));
    // A null byTerminal reads as no groups, but the total below is required and its absence fails
    // the read.
    c.answer(200, R"({"count":0,"total":0,"byTerminal":null})");
    EXPECT_TRUE(test::waitFor(c.repo.allUnsettled()).byTerminal.empty());
    c.answer(200, R"({"count":0,"byTerminal":[]})");
    EXPECT_THROW(test::waitFor(c.repo.allUnsettled()), models::JsonDecodeError);

    c.answer(200, R"({"count":0,"total":0,"batchNo":null,"closedByStaffId":1})");
    const auto none = test::waitFor(c.repo.closeBatch(std::nullopt, std::nullopt, std::nullopt, std::nullopt, false));
    // Arguments that are not given, and onlyTerminal when false, are left out of the body instead
    // of being sent as null or false.
    EXPECT_EQ(c.last().body->dump(), "{}");
    EXPECT_FALSE(none.batchNo);
    // The cutoff is written as local wall time with milliseconds and no offset, so 21:05 goes out
    // as 21:05:00.000 whatever the device's time zone.
    const QDateTime cutoff(QDate(2026, 3, 2), QTime(21, 5), Qt::LocalTime);
    test::waitFor(c.repo.closeBatch(7, QString("B1772"), QString("10.0.0.7"), cutoff, true));
    EXPECT_EQ(c.last().body->dump(),
              R"({"batchNo":"B1772","actorStaffId":7,"cutoffAt":"2026-03-02T21:05:00.000","terminalIp":"10.0.0.7","onlyTerminal":true})");
}

TEST(CardTransactionRepository, ATicketWithoutACardSaleOrAnUnknownChargeReadsAsNone) {
    JournalClient c;
    c.answer(404, R"({"error":"no_card_sale"})");
    // Only the 404 answer means that the ticket has no card sale. The 500 further down must throw,
    // or a failing primary would look like a ticket that was not paid by card.
    EXPECT_FALSE(test::waitFor(c.repo.saleForTicket(9, QString("M-1"))));
    EXPECT_EQ(c.last().path, "/api/tickets/9/card-transaction");
    EXPECT_EQ(c.last().queryParameters.dump(), R"({"merchantOrderNo":"M-1"})");
    c.answer(500, R"({"error":"internal"})");
    EXPECT_THROW(test::waitFor(c.repo.saleForTicket(9, std::nullopt)), network::ApiError);
    c.answer(200, row(R"("ticketId":9,"merchantOrderNo":"M-1","transNo":"T7","origMerchantOrderNo":null)"));
    const auto sale = test::waitFor(c.repo.saleForTicket(9, std::nullopt));
    ASSERT_TRUE(sale);
    // The row carries no transType, which counts as a sale, and a null origMerchantOrderNo does
    // not stand in the way of reversing it.
    EXPECT_TRUE(sale->isReversableSale());

    struct Case { int status; const char* body; std::optional<UnbookedChargeState> state; };
    // A state that is not known here, a null state and a charge the primary does not have each
    // read as none, so a caller must treat none as "cannot tell" and not as resolved.
    const Case cases[] = {
        {200, R"({"merchantOrderNo":"M-1","state":"open"})", UnbookedChargeState::open},
        {200, R"({"merchantOrderNo":"M-1","state":"resolved"})", UnbookedChargeState::resolved},
        {200, R"({"merchantOrderNo":"M-1","state":"parked"})", std::nullopt},
        {200, R"({"merchantOrderNo":"M-1","state":null})", std::nullopt},
        {404, R"({"error":"not_found"})", std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.body);
        c.answer(k.status, k.body);
        EXPECT_EQ(test::waitFor(c.repo.unbookedSaleState("M-1")), k.state);
    }
}

TEST(CardTransactionRepository, TipAndReversalRequests) {
    JournalClient c;
    c.answer(200, "[1,2]");
    // The preview only informs, so a reply of the wrong shape gives an incomplete preview and no
    // exception. Callers have to ask complete() before using its amounts.
    const auto empty = test::waitFor(c.repo.adjustTipPreview({12, 350, "M-9"}, std::string("replay-1")));
    EXPECT_FALSE(empty.complete()) << "a reply that is no object gives an empty preview";
    EXPECT_EQ(c.last().path, "/api/tickets/12/adjust-tip-preview");
    EXPECT_EQ(c.last().body->dump(), R"({"newTipCents":350,"merchantOrderNo":"M-9","replayKey":"replay-1"})");
    // The flags and the five second limit travel with the request itself, where the transport can
    // read them.
    EXPECT_TRUE(c.last().flag("skipElevationToken"));
    EXPECT_TRUE(c.last().flag("noEmergencyBuffer"));
    EXPECT_EQ(c.last().receiveTimeout, std::chrono::milliseconds(5000));
    // The reply is in dollars and the request in cents: a new tip of 350 cents comes back as 3.5,
    // and the difference of 1.5 reads as 150 cents.
    c.answer(200, R"({"allowed":true,"oldTip":2,"newTip":3.5,"tipDelta":1.5,"newCardAmount":53.5,"newTicketTotal":60})");
    const auto preview = test::waitFor(c.repo.adjustTipPreview({12, 350, "M-9"}, std::nullopt));
    EXPECT_TRUE(preview.complete());
    EXPECT_EQ(preview.tipDelta, Money::fromCents(150));

    c.answer(200, "{}");
    // A reply that does not mention allowed counts as allowed; only an explicit false, as in the
    // next answer, refuses.
    EXPECT_TRUE(test::waitFor(c.repo.tipAdjustAllowed(12)));
    EXPECT_TRUE(c.last().flag("actionScopeRead"));
    c.answer(200, R"({"allowed":false,"reason":"deposit_refund_in_progress"})");
    EXPECT_FALSE(test::waitFor(c.repo.tipAdjustAllowed(12)));

    test::waitFor(c.repo.adjustTip(4, std::nullopt, "key-1", 350, 12));
    EXPECT_EQ(c.last().path, "/api/tickets/12/adjust-tip");
    // A missing card adjustment is still sent, as null, unlike the optional members of closeBatch,
    // which are dropped.
    EXPECT_EQ(c.last().body->dump(), R"({"newTipCents":350,"actorStaffId":4,"cardAdjust":null})");
    EXPECT_EQ(c.last().headers.value("Idempotency-Key"), "key-1");

    test::waitFor(c.repo.refundCardSale(4, std::nullopt, "hold-1", 12, Money::fromCents(1001)));
    // The amount leaves as dollars, 1001 cents becoming 10.01, whereas the tip calls above send
    // whole cents. The absent card reversal is left out here.
    EXPECT_EQ(c.last().body->dump(),
              R"({"kind":"amount","target":"original","amount":10.01,"reason":"card_refund","actorStaffId":4})");
    EXPECT_EQ(c.last().headers.value("X-Card-Reversal-Hold"), "hold-1");
    // The hold key doubles as the idempotency key, so a repeat of the same attempt carries the
    // same key in both headers.
    EXPECT_EQ(c.last().headers.value("Idempotency-Key"), "hold-1");
    test::waitFor(c.repo.voidCardSale(4, models::Json{{"merchantOrderNo", "RV1"}}, "hold-2", 12));
    // A void has no route of its own: it reopens the ticket, with the terminal's reversal in the
    // body and a fixed reason.
    EXPECT_EQ(c.last().method, "PATCH");
    EXPECT_EQ(c.last().path, "/api/tickets/12/reopen");
    EXPECT_EQ(c.last().body->dump(), R"({"reason":"card_void","actorStaffId":4,"cardReversal":{"merchantOrderNo":"RV1"}})");
}

// The journal's reply read row by row: each member by its rule, a member given twice as its last
// value, members the rows do not keep checked or passed over.
TEST(CardTransactionsResult, RowsReadMemberByMember) {
    // Two rows are packed with odd but valid input: a whole number written 4.0, nested members
    // that no row keeps, nulls for optional values, an id with a fraction, and amount and
    // cardBrand given twice in the second row.
    const std::string body = reply(
        row(R"("transType":"refund","settled":true,"ticketId":4.0,"orderNumber":1004,"merchantOrderNo":"M-4",
               "origSaleCreatedAt":"2026-03-01T09:00:00","extra":{"nested":[1,{"a":2}]},"cardLast4":"4242",
               "reversedAmount":null,"fullyReversed":null,"baseAmount":45.5,"effectiveTip":4.5,"tipAdjustable":false)") +
            "," + R"({"id":7.9,"createdAt":"2026-03-02T11:00:00.250","amount":12,"transType":null,"settled":null,
                     "reversalKind":"void","reversedAmount":12,"terminalIp":"10.0.0.7","authCode":"A\u00e9",
                     "amount":12.5,"cardBrand":"Visa","cardBrand":null})",
        R"(,"totalCount":2,"totalAmount":-38,"rangeSummary":{"total":1.005,"byDay":[{"x":1}]},"more":[[],{}])");
    const CardTransactionsResult read = CardTransactionsResult::parse(body);
    ASSERT_EQ(read.transactions.size(), 2u);
    const CardTransactionDto& refund = read.transactions[0];
    EXPECT_EQ(refund.id, 1);
    // A time without an offset is taken as this device's local time, digit for digit.
    EXPECT_EQ(refund.createdAt, QDateTime(QDate(2026, 3, 2), QTime(10, 15), Qt::LocalTime));
    EXPECT_EQ(refund.createdAt.toString(QStringLiteral("M/d HH:mm")), "3/2 10:15") << "this device's wall time";
    EXPECT_EQ(refund.amount, Money::fromCents(5000));
    EXPECT_EQ(refund.transType, "refund");
    EXPECT_TRUE(refund.settled);
    EXPECT_EQ(refund.ticketId, 4);
    EXPECT_EQ(refund.orderNumber, 1004);
    EXPECT_EQ(refund.merchantOrderNo, "M-4");
    EXPECT_EQ(refund.origSaleCreatedAt, QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::LocalTime));
    EXPECT_EQ(refund.cardLast4, "4242");
    // A null reversedAmount reads as zero, while a null fullyReversed stays unset, since "not
    // said" and "false" lead to different buckets.
    EXPECT_EQ(refund.reversedAmount, Money());
    EXPECT_FALSE(refund.fullyReversed.has_value());
    EXPECT_EQ(refund.baseAmount, Money::fromCents(4550));
    EXPECT_EQ(refund.effectiveTip, Money::fromCents(450));
    EXPECT_FALSE(refund.tipAdjustable);
    EXPECT_EQ(refund.bucket(), CardTxBucket::refund);
    const CardTransactionDto& voided = read.transactions[1];
    // The fraction of 7.9 is cut off, not rounded up to 8.
    EXPECT_EQ(voided.id, 7);
    EXPECT_EQ(voided.createdAt, QDateTime(QDate(2026, 3, 2), QTime(11, 0, 0, 250), Qt::LocalTime));
    EXPECT_EQ(voided.amount, Money::fromCents(1250)) << "the last of two";
    EXPECT_FALSE(voided.cardBrand.has_value()) << "the last of two, null";
    // A null type falls back to sale, the same as a missing one.
    EXPECT_EQ(voided.transType, "sale");
    EXPECT_FALSE(voided.settled);
    EXPECT_EQ(voided.terminalIp, "10.0.0.7");
    EXPECT_EQ(voided.authCode, QString::fromUtf8("A\xc3\xa9"));
    // Reversed 12.00 of 12.50 is enough here, because a void without the primary's verdict needs
    // only some amount reversed.
    EXPECT_EQ(voided.bucket(), CardTxBucket::voided);
    // With an offset the time is a fixed instant: 10:15 at +08:00 is 02:15 UTC. The member repeats
    // the one row() already wrote, so the later value is the one read.
    EXPECT_EQ(CardTransactionsResult::parse(reply(row(R"("createdAt":"2026-03-02T10:15:00+08:00")")))
                  .transactions.at(0)
                  .createdAt,
              QDateTime(QDate(2026, 3, 2), QTime(2, 15), Qt::UTC));
    EXPECT_EQ(read.rangeTotal, Money::fromCents(100)) << "1.005 is a little under it as a double";

    // The first rule that fails is named, whatever the order of the members.
    try {
        (void)CardTransactionsResult::parse(reply(R"({"batchNo":5,"amount":"1","createdAt":"2026-03-02T10:15:00","id":1})"));
        ADD_FAILURE() << "read";
    } catch (const models::JsonDecodeError& e) {
        // batchNo is wrong as well and stands first in the text, yet amount is named: the rules
        // run in their own order, not in the order of the members. The path also gives the index
        // of the row.
        EXPECT_EQ(e.path(), "transactions[0].amount");
    }
    try {
        (void)CardTransactionsResult::parse("{\"transactions\":[");
        ADD_FAILURE() << "read";
    } catch (const models::JsonDecodeError& e) {
        // Text that breaks off has no member to point at, so the path names the reply as a whole.
        EXPECT_EQ(e.path(), "card transactions");
        EXPECT_EQ(e.problem(), "is not JSON");
    }

    // These cover empty and broken text, a wrong outermost kind, rows that are not objects, and
    // members of the wrong kind. Where a case names id, createdAt or amount, its bad value comes
    // after the good default and replaces it.
    const std::string refused[] = {
        "", "{", "null", "[]", R"({"transactions":{},"totalCount":0,"totalAmount":0})",
        reply("null"), reply("[]"), reply(row(R"("fullyReversed":"yes")")), reply(row(R"("id":"1")")),
        reply(row(R"("createdAt":"yesterday")")), reply(row(R"("tipAmount":"1")")), reply(row(R"("batchNo":5)")),
        reply(row(R"("origSaleCreatedAt":5)")), reply(row(R"("amount":null)")),
        reply(row(""), R"(,"totalCount":1,"totalAmount":null)"),
    };
    for (const std::string& text : refused) {
        SCOPED_TRACE(text);
        EXPECT_THROW(CardTransactionsResult::parse(text), models::JsonDecodeError);
    }
}
