#pragma once

// POST /api/booking-outbox/pull: a device asks the primary to bring the online bookings in now. The
// route waits for the pass (at most the time limit; the pass goes on after it) while the store
// thread serves other requests, and answers 200 {"ok": true}, or 502 {"code": "offline"} (no
// network, or the limit passed) or {"code": "failed"}.

#include "core/network/http/router.h"
#include "core/network/server/route_deps.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

namespace glimmerpad::online_booking {

class BookingOutboxPullHandler {
public:
    using Pull = std::function<QCoro::Task<network::BookingPullOutcome>()>;

    // An empty pull answers `failed`.
    BookingOutboxPullHandler(Pull pull, std::chrono::milliseconds limit = std::chrono::seconds(15))
        : pull_(std::move(pull)), limit_(limit) {}
    void mount(network::Router& router);

private:
    QCoro::Task<network::HttpResponse> handle();

    Pull pull_;
    std::chrono::milliseconds limit_;
};

} // namespace glimmerpad::online_booking
