/*
 * Checks the client side of a card reversal: taking and releasing the hold on a ticket, repeating
 * an operation the primary could not answer, telling permanent refusals from others, and making
 * the hold key and the clock. HoldTransport sits under a real ApiClient, so the test chooses each
 * reply and reads back the request that was sent. The retry test runs on manual timers, which lets
 * it check waits of one and two seconds without spending them. There observe stores the result in
 * an Outcome that the test polls while it moves the time.
 */
#include "core/network/client/api_client.h"
#include "features/card_transactions/data/card_reversal_commit.h"
#include "features/card_transactions/data/card_reversal_hold_repository.h"
#include "manual_timers.h"
#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <set>

using namespace glimmerpad;
using namespace glimmerpad::card_transactions;
using namespace std::chrono_literals;

namespace {

// Answers with the reply it holds, or fails without one, and keeps what it was sent.
class HoldTransport : public network::HttpTransport {
public:
    // Records the request before the outcome is decided, so failed sends are kept too. A set
    // failure wins over the stored reply.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        sent.push_back(request);
        if (failure)
            throw network::ApiError(*failure, request, std::nullopt, "no reply");
        // Returns a copy, so the stored reply can answer later requests as well.
        network::ApiReply copy = reply;
        co_return copy;
    }
    network::ApiReply reply{200, {}, "{}", {}};
    std::optional<network::ApiErrorKind> failure;
    std::vector<network::ApiRequest> sent;
};

// Puts the repository on a client that shares the transport, so a test can change the answer and
// read the sent requests through the same pointer. The transport must be declared before repo,
// whose initializer uses it.
struct HoldClient {
    std::shared_ptr<HoldTransport> transport = std::make_shared<HoldTransport>();
    CardReversalHoldRepository repo{std::make_shared<network::ApiClient>(transport)};
    // Clears a failure left by an earlier case, which would otherwise win over the new reply.
    void answer(int status, std::string body) {
        transport->failure.reset();
        transport->reply = network::ApiReply{status, {}, std::move(body), {}};
    }
    QCoro::Task<CardReversalHoldDto> acquire() {
        return repo.acquire("key-1", 57, QStringLiteral("card_tx_refund"), Money::fromCents(1250), std::string("M-57"));
    }
};

// Builds the error of a request that did get a reply, so its status can be read back with
// statusOf.
network::ApiError answered(int status) {
    return network::ApiError(network::ApiErrorKind::badResponse, {}, network::ApiReply{status, {}, "{}", {}}, "refused");
}

// Filled in by observe. done turns true last, after either value or error has been set.
struct Outcome {
    bool done = false;
    std::optional<int> value;
    std::exception_ptr error;
};

// Catches whatever the task throws and stores it, so the test can poll done instead of blocking on
// the task. Sharing the outcome keeps it alive for as long as the test or the coroutine still
// needs it.
QCoro::Task<> observe(QCoro::Task<int> task, std::shared_ptr<Outcome> out) {
    try {
        out->value = co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

int statusOf(const std::exception_ptr& error) { return network::replyStatus(error); }

} // namespace

TEST(CardReversalHoldRepository, AcquireTakesTheHoldOrSaysWhyNot) {
    HoldClient c;
    c.answer(200, R"({"hold":{"ticketId":57,"purpose":"card_tx_refund","deviceId":"d-1","amount":12.5}})");
    const CardReversalHoldDto hold = test::waitFor(c.acquire());
    EXPECT_EQ(hold.deviceId, "d-1");
    const network::ApiRequest& sent = c.transport->sent.back();
    EXPECT_EQ(sent.path, "/api/tickets/57/card-reversal-hold");
    // The 1250 cents go out as 12.5. The body is compared as text, so the order of its fields
    // counts too.
    EXPECT_EQ(sent.body->dump(), R"({"purpose":"card_tx_refund","origMerchantOrderNo":"M-57","amount":12.5})");
    // The key travels as a header and not in the body, and the release below sends it the same
    // way.
    EXPECT_EQ(sent.headers.value("X-Card-Reversal-Hold"), "key-1");
    EXPECT_TRUE(sent.flag("noEmergencyBuffer"));
    EXPECT_TRUE(sent.flag("skipElevationToken"));

    // A 409 with the in-progress code and a readable hold gets its own exception, which tells the
    // caller who holds the ticket.
    c.answer(409, R"({"error":"card_reversal_in_progress","hold":{"ticketId":57,"staffName":"Mia"}})");
    try {
        test::waitFor(c.acquire());
        FAIL() << "another key's hold is refused";
    } catch (const CardReversalInProgress& e) {
        EXPECT_EQ(e.hold.staffName, "Mia");
        EXPECT_STREQ(e.what(), "CardReversalInProgress(ticket 57)");
    }

    struct Case {
        const char* name;
        int status; // 0: no answer
        const char* body;
    };
    // All of these must end in CardReversalHoldUnavailable. The first row has the in-progress
    // code, but its ticketId is a string, so the hold can't be read and no holder can be named. A
    // 200 without a hold isn't taken as a grant either.
    const Case cases[] = {
        {"a hold that does not read", 409, R"({"error":"card_reversal_in_progress","hold":{"ticketId":"57"}})"},
        {"no hold in the refusal", 409, R"({"error":"card_reversal_in_progress"})"},
        {"another refusal", 409, R"({"error":"package_used","cause":"package"})"},
        {"no such ticket", 404, R"({"error":"ticket_not_found"})"},
        {"granted without its hold", 200, R"({"ok":true})"},
        {"no answer in time", 0, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.status)
            c.answer(k.status, k.body);
        else
            c.transport->failure = network::ApiErrorKind::receiveTimeout;
        try {
            test::waitFor(c.acquire());
            FAIL() << "not granted";
        } catch (const CardReversalHoldUnavailable& e) {
            ASSERT_TRUE(e.cause);
            EXPECT_TRUE(std::string(e.what()).starts_with("CardReversalHoldUnavailable("));
            // The 200 without a hold and the timeout are no refusals, so they leave the status
            // empty.
            if (k.status >= 400) {
                EXPECT_EQ(e.status, k.status);
                EXPECT_EQ(e.body, k.body) << "the refusal's code stays readable";
            } else {
                EXPECT_FALSE(e.status);
            }
        }
    }

    // This also clears the timeout set by the last row, so the release gets its reply.
    c.answer(200, R"({"released":true})");
    const network::ApiReply released = test::waitFor(c.repo.release("key-1", 57));
    EXPECT_EQ(released.body, R"({"released":true})");
    EXPECT_EQ(c.transport->sent.back().method, "DELETE");
    EXPECT_EQ(c.transport->sent.back().headers.value("X-Card-Reversal-Hold"), "key-1");
}

// The record of a refund the terminal paid out is repeated after 1 s and 2 s while the primary
// cannot answer, and never after a refusal.
TEST(RetryTransient, RepeatsOnlyWhileThePrimaryCannotAnswer) {
    struct Case {
        const char* name;
        std::vector<int> failures; // a status per failing attempt before the one that succeeds
        int calls;
        std::vector<std::chrono::milliseconds> waits;
        int endStatus; // 0: the result came
    };
    // Two delays allow three calls at most. Three 503s use up both waits and the last error comes
    // out, while a 422 after a 500 ends the repeats with one wait still unused.
    const Case cases[] = {
        {"503 twice, then the result", {503, 503}, 3, {1000ms, 2000ms}, 0},
        {"503 three times", {503, 503, 503}, 3, {1000ms, 2000ms}, 503},
        {"a refusal", {409}, 1, {}, 409},
        {"a refusal after a 500", {500, 422}, 2, {1000ms}, 422},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        test::ManualTimers timers;
        int calls = 0;
        // Fails with the listed status as long as the list has one for this attempt, then gives 7.
        std::function<QCoro::Task<int>()> operation = [&]() -> QCoro::Task<int> {
            const int attempt = calls++;
            if (attempt < static_cast<int>(k.failures.size()))
                return test::failed<int>(std::make_exception_ptr(answered(k.failures[attempt])));
            return test::ready(7);
        };
        auto out = std::make_shared<Outcome>();
        // The first attempt doesn't wait for a timer: calls is expected to be 1 before any time
        // has passed.
        auto running = observe(retryTransient<int>(operation, cardReversalCommitRetryDelays(), timers.factory()), out);
        for (std::size_t wait = 0; wait < k.waits.size(); ++wait) {
            ASSERT_EQ(calls, static_cast<int>(wait) + 1);
            ASSERT_EQ(timers.pending(), 1);
            // Stops one millisecond short and then adds it. At 999 ms the first repeat must not
            // have run, and at 1000 ms it must.
            timers.advance(k.waits[wait] - 1ms);
            EXPECT_EQ(calls, static_cast<int>(wait) + 1) << "not before its time";
            timers.advance(1ms);
            // Also ends on done, so a retry that gave up early is caught by the checks that
            // follow.
            ASSERT_TRUE(test::waitUntil([&] { return calls == static_cast<int>(wait) + 2 || out->done; }));
        }
        ASSERT_TRUE(test::waitUntil([&] { return out->done; }));
        EXPECT_EQ(calls, k.calls);
        // Compares the whole list of started waits, so an extra one shows up as well as a missing
        // one.
        EXPECT_EQ(timers.starts(), k.waits);
        if (k.endStatus) {
            EXPECT_EQ(statusOf(out->error), k.endStatus);
        } else {
            EXPECT_FALSE(out->error);
            EXPECT_EQ(out->value, 7);
        }
    }
}

TEST(RetryTransient, NoAnswerIsRepeatedButACancelIsNot) {
    // Neither error has a reply, so its kind decides: a timeout may be repeated, a cancel may not.
    // An exception of another type isn't repeated either.
    const network::ApiError timeout(network::ApiErrorKind::connectionTimeout, {}, std::nullopt, "timeout");
    const network::ApiError cancelled(network::ApiErrorKind::cancel, {}, std::nullopt, "cancelled");
    EXPECT_TRUE(isTransientFailure(std::make_exception_ptr(timeout)));
    EXPECT_FALSE(isTransientFailure(std::make_exception_ptr(cancelled)));
    EXPECT_FALSE(isTransientFailure(std::make_exception_ptr(std::runtime_error("not the client's"))));
}

TEST(CardReversalRefusals, PermanentOnesCannotBeRepeatedAway) {
    EXPECT_TRUE(isPermanentCardReversalRefusal(std::string("card_reversal_amount_mismatch")));
    EXPECT_TRUE(isPermanentCardReversalRefusal(std::string("voucher_not_found"), true));
    // The flag widens what counts as permanent: refund_exceeds_paid becomes permanent with it,
    // while card_reversal_in_progress and a missing code do not.
    EXPECT_FALSE(isPermanentCardReversalRefusal(std::string("refund_exceeds_paid")));
    EXPECT_TRUE(isPermanentCardReversalRefusal(std::string("refund_exceeds_paid"), true));
    EXPECT_FALSE(isPermanentCardReversalRefusal(std::string("card_reversal_in_progress"), true));
    EXPECT_FALSE(isPermanentCardReversalRefusal(std::nullopt, true));
}

TEST(CardReversalHoldKey, EachAttemptGetsANewVersion4Uuid) {
    std::set<std::string> keys;
    for (int i = 0; i < 20; ++i) {
        const std::string key = newCardReversalHoldKey();
        SCOPED_TRACE(key);
        // 32 hex digits and four hyphens, without braces.
        ASSERT_EQ(key.size(), 36u);
        const QUuid parsed = QUuid::fromString(QString::fromStdString(key));
        EXPECT_FALSE(parsed.isNull());
        EXPECT_EQ(parsed.version(), QUuid::Random);
        EXPECT_EQ(parsed.variant(), QUuid::DCE);
        // Parsing accepts other spellings too, so the value is written back and compared to catch
        // capital letters.
        EXPECT_EQ(key, parsed.toString(QUuid::WithoutBraces).toStdString()) << "the plain text form, lower case";
        keys.insert(key);
    }
    // The set drops duplicates, so 20 entries mean 20 different keys.
    EXPECT_EQ(keys.size(), 20u);
}

TEST(CardReversalClock, GivesTheLocalTimeNow) {
    const CardReversalClock clock = systemCardReversalClock();
    // The clock is read between two readings of the system time, so the comparison needs no
    // tolerance.
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = clock();
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_EQ(now.timeSpec(), Qt::LocalTime);
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}
