/*
 * Answers a device's pull request by starting the supplied pass as a detached task and racing it
 * against a timer. Both settle the same shared race, whose future the request awaits, and
 * whichever comes first decides the reply. The pass is not cancelled when the timer wins.
 */
#include "core/online_booking/booking_outbox_pull_handler.h"

#include "core/data/changed_domains.h"
#include "core/network/http/async_route.h"
#include "core/utils/detach.h"

#include <QFuture>
#include <QPromise>
#include <QTimer>
#include <QCoro/QCoroFuture>

#include <memory>

namespace glimmerpad::online_booking {

namespace {

using network::BookingPullOutcome;

// Settled once: by the pass, by the time limit, or by a failure of the pass.
struct PullRace {
    QPromise<int> promise;
    bool settled = false;
    void settle(BookingPullOutcome outcome) {
        // A pass that ends after the time limit arrives here second; its outcome is dropped, as
        // the promise is already finished.
        if (settled)
            return;
        settled = true;
        promise.addResult(static_cast<int>(outcome));
        promise.finish();
    }
};

// Takes the pull by value, so the function object lives as long as the pass, even after the reply
// has gone out. A throw settles the race as failed at once, which spares the request the wait for
// the timer.
QCoro::Task<> runPull(BookingOutboxPullHandler::Pull pull, std::shared_ptr<PullRace> race) {
    BookingPullOutcome outcome = BookingPullOutcome::failed;
    try {
        outcome = co_await pull();
    } catch (...) {
        outcome = BookingPullOutcome::failed;
    }
    race->settle(outcome);
}

network::HttpResponse replyOf(BookingPullOutcome outcome) {
    switch (outcome) {
    case BookingPullOutcome::ok:
        return network::HttpResponse::json(200, {{"ok", true}});
    case BookingPullOutcome::offline:
        return network::HttpResponse::json(502, {{"code", "offline"}});
    case BookingPullOutcome::failed:
        break;
    }
    return network::HttpResponse::json(502, {{"code", "failed"}});
}

} // namespace

void BookingOutboxPullHandler::mount(network::Router& r) {
    network::postAsync(r, "/api/booking-outbox/pull", [this](network::HttpRequest&) { return handle(); });
}

QCoro::Task<network::HttpResponse> BookingOutboxPullHandler::handle() {
    if (!pull_)
        co_return replyOf(BookingPullOutcome::failed);
    auto race = std::make_shared<PullRace>();
    // The promise must be started before anything can settle it, hence before the timer and the
    // pass.
    race->promise.start();
    QFuture<int> settled = race->promise.future();
    QTimer::singleShot(limit_, [race] { race->settle(BookingPullOutcome::offline); });
    utils::detach(runPull(pull_, race), [](std::exception_ptr) {});
    const int outcome = co_await settled;
    // The pass wrote on its own, perhaps before this request came: the device refreshes everything.
    network::HttpResponse reply = replyOf(static_cast<BookingPullOutcome>(outcome));
    reply.headers.set(data::kChangedDomainsHeader, data::kEveryDomain);
    co_return reply;
}

} // namespace glimmerpad::online_booking
