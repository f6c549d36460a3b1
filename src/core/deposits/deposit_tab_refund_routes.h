#pragma once

// Online deposit money back through the store's cloud: a deposit refunded by its id or a booking's
// kept deposit refunded by booking, a failed cloud refund tried again, and a failed refund recorded
// as paid back on the card terminal; and the refund a ticket void asks for. Every refund first
// writes the booking's refund intent and only then asks the cloud, so an unknown outcome leaves a
// trace that holds back other ways of moving the same money.

#include "core/deposits/online_deposits_gateway.h"
#include "core/network/http/router.h"
#include "core/online_booking/booking_deposits_client.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::deposits {

class DepositEnricher;
class OnlineDepositsGateway;

// What a refund of an online deposit for a ticket void came to: "refunded", "pending" (a refund
// intent stands, to be settled later) or "failed".
struct DepositVoidRefund {
    std::string state;
    std::optional<std::string> code;
};

class DepositTabRefundRoutes {
public:
    DepositTabRefundRoutes(OnlineDepositsGateway& gateway, DepositEnricher& enricher)
        : gateway_(gateway), enricher_(enricher) {}
    void mount(network::Router& router);

    // Refunds the booking's captured deposit; never throws.
    QCoro::Task<DepositVoidRefund> refundForVoid(std::string bookingId, std::int64_t cents);

private:
    QCoro::Task<network::HttpResponse> refund(network::HttpRequest& request);
    QCoro::Task<network::HttpResponse> refundByBooking(network::HttpRequest& request);
    QCoro::Task<network::HttpResponse> retry(network::HttpRequest& request);
    QCoro::Task<network::HttpResponse> markHandled(network::HttpRequest& request, std::int64_t actor);

    // What a retry and a mark-handled check before the cloud: the body, the deposit's entry, a booking
    // it was seen with, the deposits handled on the terminal and the refusal of the action.
    struct FailedRefundStart {
        std::optional<network::HttpResponse> refused;
        std::string depositId;
        std::string bookingId;
        std::optional<OnlineDepositsGateway::Entry> entry;
        std::set<std::string> handled;
    };
    FailedRefundStart startFailedRefundAction(network::HttpRequest& request, const std::string& action);

    QCoro::Task<network::HttpResponse> refundBooking(std::string bookingId, std::int64_t cents,
                                                     std::vector<std::string> statuses);
    QCoro::Task<network::HttpResponse> refundDeposit(std::string depositId, std::string bookingId, std::int64_t cents);
    QCoro::Task<network::HttpResponse> foreignRefund(std::string depositId, std::string bookingId, std::string status,
                                                     std::int64_t cents);
    // Refused "booking_mismatch" when the deposit belongs to another booking than the one named:
    // remembered, or, when nothing is remembered, as the cloud lists it in the statuses given.
    QCoro::Task<std::optional<network::HttpResponse>> bookingMismatch(std::string depositId, std::string bookingId,
                                                                      std::vector<std::string> statuses);
    network::HttpResponse afterAction(const online_booking::DepositActionResult& result, const std::string& depositId,
                                      const std::string& bookingId, const std::optional<std::set<std::string>>& handled,
                                      std::optional<std::int64_t> refundCents);
    // The audit row of a failed refund paid back on the terminal, with its event; the deposits
    // handled now, or none when another request recorded it first.
    std::optional<std::set<std::string>> recordHandled(const online_booking::OnlineDeposit& deposit,
                                                       const std::string& bookingId, std::int64_t actor);
    bool refundPending(const std::string& bookingId);
    bool proofForBooking(const std::string& bookingId);

    OnlineDepositsGateway& gateway_;
    DepositEnricher& enricher_;
};

} // namespace glimmerpad::deposits
