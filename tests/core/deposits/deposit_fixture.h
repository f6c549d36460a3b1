/*
 * Lets a test send HTTP requests through the real router and deposits handler, then look at both
 * the database and the calls that reached the cloud. A request goes from DepositStore through the
 * router to the handler, which reads the in-memory store and asks ScriptedDepositsClient. Test and
 * handler share that client and the store's settings, so a change to either takes effect on the
 * next request without a new handler. The default refund also edits the client's deposits, so
 * later lists show it. Script the cloud before sending, because send waits for the reply.
 */
#pragma once

// The online deposit routes over an in-memory store (the appointment fixture's) and a scripted cloud
// of deposits: the cloud's list answers from a table of deposits (filtered by status and booking,
// newest first, in pages), its refunds and retries as the test scripts them, each call recorded. A
// refund can be held open until the test lets it go.

#include "core/appointments/appointment_fixture.h"
#include "core/deposits/online_deposits_handler.h"
#include "core/observability/obs_logger.h"
#include "core/online_booking/booking_deposits_client.h"
#include "core/online_booking/deposit_refund_intents.h"
#include "core/observability/obs_test_logger.h"
#include "wait.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QTimeZone>

#include <algorithm>
#include <functional>
#include <memory>

namespace glimmerpad::test {

using online_booking::DepositActionResult;
using online_booking::DepositFailure;
using online_booking::DepositListQuery;
using online_booking::DepositListResult;
using online_booking::OnlineDeposit;

// refundableCents is the full amount whatever the status, and refundCents stays unset, so a test
// of a refunded deposit sets those itself. createdAt is the same instant for each deposit,
// 2025-03-12 08:00 UTC, so a test of ordering must move it.
inline OnlineDeposit cloudDeposit(const std::string& id, std::optional<std::string> bookingId, const std::string& status,
                                  std::int64_t amount = 5000) {
    OnlineDeposit d;
    d.id = id;
    d.kind = "booking_deposit";
    d.bookingId = std::move(bookingId);
    d.status = status;
    d.amountCents = amount;
    d.remainingCents = amount;
    // A deposit only held, or voided, has captured nothing, so its captured amount stays unset.
    if (status != "held" && status != "voided")
        d.capturedAmountCents = amount;
    d.refundableCents = amount;
    d.currency = "USD";
    d.createdAt = QDateTime::fromMSecsSinceEpoch(1741766400000, QTimeZone::utc());
    d.updatedAt = d.createdAt;
    return d;
}

class ScriptedDepositsClient : public online_booking::BookingDepositsClient {
public:
    ScriptedDepositsClient() : BookingDepositsClient(nullptr) {}

    // list() does not sort, so the test has to keep this order itself.
    std::vector<OnlineDeposit> deposits; // newest first
    // Also caps the limit a query asks for: limit 50 with pageSize 1 gives pages of one.
    int pageSize = 100;
    // Stays in force for later lists until the test resets it.
    std::optional<DepositFailure> listFailure;
    std::function<void(const DepositListQuery&)> onList; // before each page is answered
    std::vector<DepositListQuery> lists;
    std::vector<std::pair<std::string, std::int64_t>> refunds; // deposit id, cents
    std::vector<std::string> retries;
    // What a refund answers; by default the deposit refunded of those cents.
    std::function<DepositActionResult(const std::string&, std::int64_t)> onRefund;
    // When unset, a retry answers with a default-constructed result.
    std::function<DepositActionResult(const std::string&)> onRetry;
    // While set, a refund waits for it; a value of 1 then throws.
    std::shared_ptr<QPromise<int>> hold;

    QCoro::Task<DepositListResult> list(std::string, std::string, std::string, DepositListQuery query) override {
        // Recorded before a failure is answered, so failed lookups are counted too.
        lists.push_back(query);
        if (onList)
            onList(query);
        DepositListResult out;
        if (listFailure) {
            out.failure = listFailure;
            co_return out;
        }
        std::vector<OnlineDeposit> matching;
        // A filter left empty matches everything; a booking filter skips deposits that have no
        // booking.
        for (const auto& d : deposits)
            if ((!query.status || d.status == *query.status) && (!query.bookingId || d.bookingId == query.bookingId))
                matching.push_back(d);
        // The cursor is a position in the filtered list, written as decimal text. With three
        // matches and a page of one, the first page answers "1" and the second starts at index 1.
        // It fits only the filters it was made with, and text without a leading number makes
        // std::stoul throw.
        const std::size_t from = query.before ? std::stoul(*query.before) : 0;
        const std::size_t size = static_cast<std::size_t>(std::min(query.limit.value_or(pageSize), pageSize));
        for (std::size_t i = from; i < matching.size() && i < from + size; ++i)
            out.items.push_back(matching[i]);
        // Left unset on the last page, which tells the caller to stop.
        if (from + size < matching.size())
            out.nextBefore = std::to_string(from + size);
        co_return out;
    }

    QCoro::Task<DepositActionResult> refund(std::string, std::string, std::string, std::string id, std::int64_t cents,
                                            std::string) override {
        // Recorded before the wait, so a test can see that the call arrived while it is still held
        // open.
        refunds.emplace_back(id, cents);
        if (hold) {
            QFuture<int> released = hold->future();
            // Suspends until the test's promise delivers. The id was taken by value, so it is
            // still valid when the coroutine resumes.
            const int how = co_await released;
            if (how == 1)
                throw std::runtime_error("the connection broke");
        }
        // A script replaces the default completely: the deposits stay as they were unless it calls
        // refundedOf itself.
        if (onRefund)
            co_return onRefund(id, cents);
        co_return refundedOf(id, cents);
    }

    QCoro::Task<DepositActionResult> retryRefund(std::string, std::string, std::string, std::string id) override {
        retries.push_back(id);
        DepositActionResult out;
        if (onRetry)
            out = onRetry(id);
        co_return out;
    }

    // The deposit as it stands, refunded of those cents.
    DepositActionResult refundedOf(const std::string& id, std::int64_t cents) {
        DepositActionResult out;
        for (auto& d : deposits)
            if (d.id == id) {
                // A partial refund also gets this status. From 5000, refunding 1200 gives
                // refundCents 1200 and refundableCents 3800; another 800 gives 2000 and 3000,
                // since refunds add up and the rest is counted from amountCents.
                d.status = "refunded";
                d.refundCents = d.refundCents.value_or(0) + cents;
                d.refundedCents = d.refundCents;
                d.refundableCents = d.amountCents - *d.refundCents;
                // Copied after the edits, so the answer shows the deposit as later lists will.
                out.deposit = d;
                return out;
            }
        out.failure = DepositFailure::notFound;
        out.error = "deposit_not_found";
        return out;
    }
    static DepositActionResult failed(DepositFailure failure, std::optional<std::string> error = std::nullopt,
                                      std::optional<std::string> status = std::nullopt) {
        DepositActionResult out;
        out.failure = failure;
        out.error = std::move(error);
        out.status = std::move(status);
        return out;
    }
};

// The handler and router are declared last and so destroyed first, before the client, logger and
// settings they use. The callbacks hold this object's address, so it must not be moved.
struct DepositStore : ApptStore {
    std::shared_ptr<ScriptedDepositsClient> cloud = std::make_shared<ScriptedDepositsClient>();
    ObsTestLogger obs;
    // Holds both permissions and goes with each request that names no other token. Its initializer
    // uses fx, which exists by then because the base is built first.
    std::string refundToken = fx.tokens.mint({network::Permission::refundOrder, network::Permission::accessCCtransaction},
                                              true, 9, 43200s)
                                  .token;
    // Optional, as are the two below, so a test can take one away and see how the routes answer
    // without it.
    std::optional<std::string> endpoint = std::string("https://cloud.example");
    std::optional<std::string> storeId = std::string("store-1");
    std::optional<std::string> deviceToken = std::string("tok-1");
    std::chrono::milliseconds elapsed{0}; // the lookup stopwatch, moved by the test
    std::unique_ptr<deposits::OnlineDepositsHandler> handler;
    std::unique_ptr<network::Router> router;

    DepositStore() { restart(); }

    // A new handler over the same store and cloud, as after a restart of the program.
    void restart() {
        // The router goes before the handler that mounted its routes. Database, cloud, tokens and
        // clock are kept, so what was stored survives the restart.
        router.reset();
        handler.reset();
        deposits::OnlineDepositsGatewayDeps deps;
        deps.database = db.get();
        deps.client = cloud;
        deps.tokens = &fx.tokens;
        deps.deviceId = "dev-primary";
        deps.logger = obs.logger;
        deps.clock = fx.clock.clock();
        deps.endpoint = [this] { return endpoint; };
        deps.storeId = [this] { return storeId; };
        deps.deviceToken = [this] { return deviceToken; };
        // Remembers elapsed at the start: begun at 0, it reads 300 ms once the test sets elapsed
        // to 300 ms.
        deps.startStopwatch = [this] {
            const auto started = elapsed;
            return deposits::DepositStopwatch([this, started] { return elapsed - started; });
        };
        handler = std::make_unique<deposits::OnlineDepositsHandler>(std::move(deps));
        router = std::make_unique<network::Router>();
        handler->mount(*router);
    }

    network::HttpRequest request(const std::string& method, const std::string& target, const std::string& body,
                                 std::optional<std::string> token = std::nullopt) {
        network::HttpRequest req;
        req.method = method;
        // Splits at the first question mark and drops it: "/api/online-deposits?limit=0" gives
        // that path and the query "limit=0". Without one, substr takes the whole target.
        const auto q = target.find('?');
        req.path = target.substr(0, q);
        if (q != std::string::npos)
            req.query = target.substr(q + 1);
        req.body = body;
        req.headers.set("X-Action-Token", token.value_or(refundToken));
        return req;
    }
    static Reply replyOf(const network::HttpResponse& r) {
        // Parsing with exceptions off turns a body that is not JSON into a discarded value; the
        // raw text is kept beside it for messages.
        return {r.status, nlohmann::ordered_json::parse(r.body, nullptr, false), r.body, r.headers};
    }
    Reply send(const std::string& method, const std::string& target, const std::string& body = {},
               std::optional<std::string> token = std::nullopt) {
        // A named local, so the request outlives the wait on the handler's task.
        network::HttpRequest req = request(method, target, body, std::move(token));
        return replyOf(test::waitFor(router->handle(req)));
    }
    Reply post(const std::string& target, const nlohmann::ordered_json& body) { return send("POST", target, body.dump()); }

    // An appointment of an online booking with its deposit.
    std::int64_t booking(const std::string& bookingId, const std::string& status, std::optional<std::string> depositStatus,
                         std::int64_t cents = 5000) {
        // An absent depositStatus is stored as SQL NULL, not as empty text.
        return insert("INSERT INTO appointments (customer_id, scheduled_at, end_at, status, cloud_booking_id, "
                      "deposit_amount_cents, deposit_status, version) VALUES (?, ?, ?, ?, ?, ?, ?, 1)",
                      {chloe, apptSecs(12, 10), apptSecs(12, 11), status, bookingId, cents,
                       depositStatus ? db::SqlValue(*depositStatus) : db::SqlValue(nullptr)});
    }
    // A ticket of the appointment that took `dollars` of its deposit at checkout.
    std::int64_t credit(std::int64_t appointmentId, double dollars, const std::string& status = "completed") {
        // The payment amount is in dollars while deposits are in cents: 25.0 here stands for 2500
        // there.
        const std::int64_t ticket =
            insert("INSERT INTO tickets (appointment_id, status, created_at) VALUES (?, ?, 0)", {appointmentId, status});
        db->execute("INSERT INTO payments (ticket_id, method, amount, paid_at) VALUES (?, 'online_deposit', ?, 0)",
                    {ticket, dollars});
        return ticket;
    }
    bool intent(const std::string& bookingId) {
        return online_booking::DepositRefundIntents::read(*db, bookingId).has_value();
    }
    std::vector<std::string> events() {
        std::vector<std::string> out;
        for (const auto& e : obs.events())
            out.push_back(e["context"].value("reason", e.value("type", "")));
        return out;
    }
};

} // namespace glimmerpad::test
