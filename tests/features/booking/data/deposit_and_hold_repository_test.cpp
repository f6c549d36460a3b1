/*
 * Checks two repositories against a fake transport: one lists and clears card reversal holds, the
 * other settles online deposits. Each test sets the reply, waits for the repository's task and
 * then looks at both the result and the request the transport kept, down to path, body, flag and
 * timeout. The main concern is telling answers apart: HTTP failures become a fixed set of deposit
 * refund errors, and even a 200 counts as a failure when its body doesn't settle the refund.
 */
#include "core/network/client/api_client.h"
#include "features/card_transactions/data/online_deposits_repository.h"
#include "features/card_transactions/data/card_reversal_hold_repository.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using card_transactions::DepositBillRefundError;

namespace {

// Answers every request with the reply it holds (or a transport failure) and keeps the last request.
class DepositHoldTransport : public network::HttpTransport {
public:
    // The request is stored before the failure check, so tests can examine its path even when no
    // reply comes. A throw in here is held by the task and surfaces where the task is awaited. The
    // reply is copied out and stays in place, so it answers later requests too until it is
    // replaced.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        last = request;
        ++calls;
        if (failure)
            throw network::ApiError(*failure, request, std::nullopt, "no reply");
        co_return reply;
    }
    network::ApiReply reply{200, {}, "{}", {}};
    // When set, it takes precedence over the reply, and setting a new reply does not clear it.
    std::optional<network::ApiErrorKind> failure;
    network::ApiRequest last;
    int calls = 0;
};

struct DepositHoldClient {
    // Declared before the client because members are initialised in this order and the client is
    // built from it. Both share the one transport, so a test can change the reply after the
    // repository has been created.
    std::shared_ptr<DepositHoldTransport> transport = std::make_shared<DepositHoldTransport>();
    std::shared_ptr<network::ApiClient> client = std::make_shared<network::ApiClient>(transport);
    void answer(int status, std::string body) { transport->reply = network::ApiReply{status, {}, std::move(body), {}}; }
};

} // namespace

// Follows one repository through a lenient list, an accepted clear and a refused clear.
TEST(CardReversalHoldRepository, ListsHoldsAndClearsWithTheAttestation) {
    DepositHoldClient c;
    // The second hold leaves out several members and gives two of them unusable values; it must
    // still be listed, since one poor entry may not cost the staff the whole list.
    c.answer(200, R"([{"ticketId":57,"purpose":"refund","staffId":3,"staffName":"Mia","deviceId":"d-2",
                      "acquiredAt":"2026-03-02T10:15:00","origMerchantOrderNo":null,"amount":12.5,"stale":true},
                     {"ticketId":58,"acquiredAt":"not a time","stale":"yes"}])");
    card_transactions::CardReversalHoldRepository repo(c.client);
    const auto holds = test::waitFor(repo.list());
    EXPECT_EQ(c.transport->last.path, "/api/card-reversal-holds");
    ASSERT_EQ(holds.size(), 2u);
    EXPECT_EQ(holds[0].ticketId, 57);
    EXPECT_EQ(holds[0].staffName, "Mia");
    EXPECT_TRUE(holds[0].stale);
    // A JSON null arrives as an empty string, not as a failure.
    EXPECT_TRUE(holds[0].origMerchantOrderNo.isEmpty());
    ASSERT_TRUE(holds[0].acquiredAt);
    EXPECT_EQ(holds[0].acquiredAt->time(), QTime(10, 15));
    EXPECT_FALSE(holds[1].acquiredAt) << "an unreadable time is absent, not a failure";
    EXPECT_FALSE(holds[1].stale) << "stale only for the JSON true";

    c.answer(200, R"({"cleared":true})");
    // The reason is trimmed before it is sent: the blanks around "batch checked" are missing from
    // the body below.
    test::waitFor(repo.clear(57, QStringLiteral("  batch checked ")));
    // A reference into the transport, so the next request overwrites what it shows. The checks on
    // this clear have to come before the refused one is sent.
    const auto& sent = c.transport->last;
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/api/tickets/57/card-reversal-hold/clear");
    EXPECT_EQ(sent.body->dump(), R"({"attestation":"terminal_shows_no_reversal","reason":"batch checked"})");
    EXPECT_TRUE(sent.flag("noEmergencyBuffer"));
    EXPECT_EQ(sent.receiveTimeout, std::chrono::milliseconds(5000));

    c.answer(409, R"({"error":"card_reversal_hold_active","hold":{"ticketId":57}})");
    // Caught by hand rather than with EXPECT_THROW, because the code inside the error is checked
    // too.
    try {
        test::waitFor(repo.clear(57));
        FAIL() << "a refused clear fails";
    } catch (const network::ApiError& e) {
        EXPECT_EQ(e.errorCode(), "card_reversal_hold_active");
    }
    // Without a reason the member is left out altogether instead of being sent empty. The refused
    // request is still the last one kept.
    EXPECT_EQ(c.transport->last.body->dump(), R"({"attestation":"terminal_shows_no_reversal"})");
}

TEST(OnlineDepositsRepository, RefusalsBecomeDepositRefundFailures) {
    struct Case {
        const char* name;
        int status; // 0: no reply
        const char* body;
        DepositBillRefundError kind;
    };
    // The status alone is not enough for 404, 409 and 502. A 404 with no code means an older
    // primary, one with a known code names what was not found, and one with an unknown code is a
    // plain refusal. An unknown 409 is refused as well, while a 502 is treated as offline unless
    // its code is "unauthorized". The 500 also counts as offline.
    const Case cases[] = {
        {"no reply", 0, "", DepositBillRefundError::offline},
        {"401", 401, "{}", DepositBillRefundError::noAccess},
        {"403", 403, R"({"error":"permission_denied"})", DepositBillRefundError::noAccess},
        {"404 without code: an older primary", 404, "", DepositBillRefundError::oldPrimary},
        {"404 deposit", 404, R"({"error":"deposit_not_found"})", DepositBillRefundError::depositNotFound},
        {"404 proof", 404, R"({"error":"proof_not_found"})", DepositBillRefundError::proofNotFound},
        {"404 intent", 404, R"({"error":"intent_not_found"})", DepositBillRefundError::intentNotFound},
        {"404 other", 404, R"({"error":"gone"})", DepositBillRefundError::refused},
        {"409 wrong state", 409, R"({"error":"wrong_state","depositStatus":"refunded"})",
         DepositBillRefundError::wrongState},
        {"409 in progress", 409, R"({"error":"in_progress"})", DepositBillRefundError::inProgress},
        {"409 card reversal", 409, R"({"error":"card_reversal_in_progress"})",
         DepositBillRefundError::cardReversalInProgress},
        {"409 reversal pending", 409, R"({"error":"deposit_reversal_pending"})",
         DepositBillRefundError::reversalPending},
        {"409 unknown", 409, R"({"error":"something_new"})", DepositBillRefundError::refused},
        {"502 unauthorized", 502, R"({"code":"unauthorized"})", DepositBillRefundError::refused},
        {"502 other", 502, R"({"code":"offline"})", DepositBillRefundError::offline},
        {"422", 422, "{}", DepositBillRefundError::refused},
        {"500", 500, "{}", DepositBillRefundError::offline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh client for each case, so the failure set for the first one can't leak into those
        // that follow.
        DepositHoldClient client;
        if (c.status == 0)
            client.transport->failure = network::ApiErrorKind::connectionError;
        else
            client.answer(c.status, c.body);
        card_transactions::OnlineDepositsRepository repo(client.client);
        try {
            // The id holds a slash and a blank on purpose. They must arrive as %2F and %20, or the
            // id would break into two path segments.
            test::waitFor(repo.resolveByBooking(QStringLiteral("bk/1 2")));
            ADD_FAILURE() << "resolved";
        } catch (const card_transactions::DepositBillRefundException& e) {
            EXPECT_EQ(e.kind, c.kind) << card_transactions::depositBillRefundErrorName(e.kind);
            if (c.kind == DepositBillRefundError::wrongState) {
                EXPECT_EQ(e.depositStatus, QStringLiteral("refunded"));
            }
        }
        // Checked after the catch and for each case, including the one without a reply.
        EXPECT_EQ(client.transport->last.path, "/api/online-deposits/by-booking/bk%2F1%202/resolve");
        EXPECT_TRUE(client.transport->last.flag("noEmergencyBuffer"));
    }
}

// All replies here are 200s, so the "resolved" word and the proof decide the outcome, not the
// status.
TEST(OnlineDepositsRepository, ResolveAnswers) {
    DepositHoldClient c;
    card_transactions::OnlineDepositsRepository repo(c.client);
    c.answer(200, R"({"resolved":"done","status":"refunded"})");
    auto r = test::waitFor(repo.resolveByBooking(QStringLiteral("b1")));
    EXPECT_TRUE(r.done);
    EXPECT_FALSE(r.cloudMayStillRefund);
    EXPECT_EQ(r.status, QStringLiteral("refunded"));
    // "cleared" is a result too, but not a refund that was carried out: done stays false, and the
    // warning about the cloud is passed on.
    c.answer(200, R"({"resolved":"cleared","cloudMayStillRefund":true})");
    r = test::waitFor(repo.resolveByBooking(QStringLiteral("b1")));
    EXPECT_FALSE(r.done);
    EXPECT_TRUE(r.cloudMayStillRefund);
    // Still pending means nobody knows yet whether the money went back, so the call throws and
    // hands the deposit's status to the caller.
    c.answer(200, R"({"resolved":"pending","status":"refunding"})");
    try {
        test::waitFor(repo.resolveByBooking(QStringLiteral("b1")));
        ADD_FAILURE() << "an open answer is not a result";
    } catch (const card_transactions::DepositBillRefundException& e) {
        EXPECT_EQ(e.kind, DepositBillRefundError::proofUnresolved);
        EXPECT_EQ(e.depositStatus, QStringLiteral("refunding"));
    }

    c.answer(200, R"({"resolved":"cleared"})");
    // For a ticket refund, "cleared" gives an empty optional: the matter is closed and there is no
    // proof to record.
    EXPECT_FALSE(test::waitFor(repo.resolveTicketRefund(12)).has_value());
    EXPECT_EQ(c.transport->last.path, "/api/online-deposits/ticket-refund/12/resolve");
    // 65 seconds, against the 5 seconds allowed for clearing a hold.
    EXPECT_EQ(c.transport->last.receiveTimeout, std::chrono::milliseconds(65000));
    // "done" is accepted just with a proof that has a positive amount, here 500; the two replies
    // after it fail on an amount of 0 and on a missing proof.
    c.answer(200, R"({"resolved":"done","proof":{"proofId":"p1","amountCents":500}})");
    const auto proof = test::waitFor(repo.resolveTicketRefund(12));
    ASSERT_TRUE(proof.has_value());
    EXPECT_EQ(proof->proofId, "p1");
    EXPECT_EQ(proof->amountCents, 500);
    c.answer(200, R"({"resolved":"done","proof":{"proofId":"p1","amountCents":0}})");
    EXPECT_THROW(test::waitFor(repo.resolveTicketRefund(12)), card_transactions::DepositBillRefundException)
        << "a proof of nothing is no proof";
    c.answer(200, R"({"resolved":"done"})");
    EXPECT_THROW(test::waitFor(repo.resolveTicketRefund(12)), card_transactions::DepositBillRefundException)
        << "done without a readable proof is unresolved";
}
