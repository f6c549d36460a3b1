/*
 * Checks which failed ticket reads are repeated and after how long, first by asking the delay
 * function directly and then by running a whole retried read. The second test drives the waits
 * with manual timers, so a wait ends only when the test advances it and the reads can be counted
 * in between.
 */
#include "core/network/http/api_error.h"
#include "features/ticket/data/ticket_read_retry.h"
#include "manual_timers.h"
#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::ticket;
using namespace std::chrono_literals;

namespace {

std::exception_ptr noReply(network::ApiErrorKind kind) {
    return std::make_exception_ptr(network::ApiError(kind, {}, std::nullopt, "no reply"));
}

std::exception_ptr replied(int status) {
    return std::make_exception_ptr(
        network::ApiError(network::ApiErrorKind::badResponse, {}, network::ApiReply{status, {}, "{}", {}}, "refused"));
}

} // namespace

TEST(TicketReadRetry, OnlyReadsWithoutAReplyAreReadAgainThreeTimes) {
    using K = network::ApiErrorKind;
    // The first argument counts the failures before this one, and the wait doubles with each: 200,
    // 400, 800 ms. With 3 before it, the fourth failure gets no delay.
    EXPECT_EQ(ticketReadRetryDelay(0, noReply(K::connectionError)), 200ms);
    EXPECT_EQ(ticketReadRetryDelay(1, noReply(K::receiveTimeout)), 400ms);
    EXPECT_EQ(ticketReadRetryDelay(2, noReply(K::sendTimeout)), 800ms);
    EXPECT_EQ(ticketReadRetryDelay(3, noReply(K::connectionTimeout)), std::nullopt) << "four reads in all";
    EXPECT_EQ(ticketReadRetryDelay(0, replied(503)), std::nullopt) << "any reply is an answer";
    EXPECT_EQ(ticketReadRetryDelay(0, noReply(K::cancel)), std::nullopt);
    EXPECT_EQ(ticketReadRetryDelay(0, std::make_exception_ptr(std::runtime_error("decode"))), std::nullopt);
}

namespace {
// The value is the test's own, which waits for the read to end.
QCoro::Task<> readRetriedInto(std::optional<int>* value, QCoro::Task<int> read) {
    *value = co_await std::move(read);
}
} // namespace

TEST(TicketReadRetry, ReadsAgainAfterEachWaitAndGivesUpWithTheLastFailure) {
    test::ManualTimers timers;
    int reads = 0;
    // Fails on reads 1 and 2 and gives 42 on read 3, so the run goes through the 200 ms and the
    // 400 ms wait.
    std::function<QCoro::Task<int>()> read = [&reads]() -> QCoro::Task<int> {
        if (++reads < 3)
            return test::failed<int>(noReply(network::ApiErrorKind::connectionError));
        return test::ready<int>(42);
    };
    std::optional<int> value;
    // The coroutine reads its captures through the closure, which must outlive it.
    const auto body = [&]() -> QCoro::Task<> {
        return readRetriedInto(&value, withTicketReadRetry<int>(read, timers.factory()));
    };
    auto task = body();
    // The first read runs before anything awaits the task, so the count is already 1 here.
    EXPECT_EQ(reads, 1);
    timers.advance(199ms);
    EXPECT_EQ(reads, 1) << "not before 200 ms";
    timers.advance(1ms);
    EXPECT_EQ(reads, 2);
    timers.advance(400ms);
    EXPECT_EQ(reads, 3);
    test::waitFor(std::move(task));
    EXPECT_EQ(value, 42);

    reads = 0;
    read = [&reads]() -> QCoro::Task<int> {
        ++reads;
        return test::failed<int>(replied(409));
    };
    // The 409 is a reply, so its failure must come out at once. A retry would wait for a timer
    // that nobody advances.
    EXPECT_THROW(test::waitFor(withTicketReadRetry<int>(read, timers.factory())), network::ApiError);
    EXPECT_EQ(reads, 1) << "a refusal is not read again";
}
