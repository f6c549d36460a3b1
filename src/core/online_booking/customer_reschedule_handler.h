#pragma once

// The front desk's side of the customer reschedule inbox on the primary: the waiting requests with
// what deciding them needs, and accepting (the appointment moves to the asked time) or rejecting
// (it stays). Every answer is recorded as the request's merchant answer, which the merchant request
// worker reports to the cloud. Every route needs `manageBookingRequests`; a replayed answer from the
// write buffer is refused, so an answer held on another device never lands later.

#include "core/online_booking/customer_reschedule_inbox.h"
#include "core/online_booking/merchant_appointment_handlers.h"
#include "core/network/http/clock.h"
#include "core/network/http/router.h"
#include "core/network/server/route_deps.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <string>

namespace glimmerpad::network {
class ActionTokenService;
}

namespace glimmerpad::online_booking {

// What the inbox routes hand on to the merchant request worker; empty members do nothing.
struct CustomerRequestHooks {
    // Starts a worker pass (not awaited) once an answer is recorded.
    std::function<void()> onCustomerRequestAnswered;
    // Brings the inbox up to date with the cloud before an accept decides; bounded by the worker.
    std::function<QCoro::Task<bool>()> refreshCustomerRequests;
};

class CustomerRescheduleHandler {
public:
    CustomerRescheduleHandler(const network::RouteDeps& deps, CustomerRequestHooks hooks = {});
    void mount(network::Router& router);

private:
    struct Line {
        std::string serviceName;
        std::string staffName; // "" without a technician
        bool staffInactive = false;
    };
    using Action = std::function<network::HttpResponse(const WaitingReschedule&)>;

    network::HttpResponse list(network::HttpRequest& request);
    QCoro::Task<network::HttpResponse> accept(network::HttpRequest& request);
    network::HttpResponse reject(network::HttpRequest& request);

    network::HttpResponse decide(const std::string& requestId, const Action& action);
    void record(const WaitingReschedule& waiting, const MerchantRequestResult& result, const std::string& action,
                long long actor, const nlohmann::ordered_json& after);
    std::map<std::int64_t, std::vector<Line>> linesOf(const std::vector<std::int64_t>& appointmentIds);
    std::int64_t lengthSecs(const db::Appointment& appointment);
    db::DateTime now() const;

    db::AppDatabase& db_;
    network::ActionTokenService& tokens_;
    std::string deviceId_;
    network::Clock clock_;
    std::function<void()> syncNow_;
    CustomerRequestHooks hooks_;
    CustomerRescheduleInbox inbox_;
    MerchantAppointmentHandlers handlers_;
};

} // namespace glimmerpad::online_booking
