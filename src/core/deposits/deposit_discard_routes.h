#pragma once

// Removing a deposit refund record that can no longer be read (a booking's refund intent or a
// ticket's refund proof), once staff have looked at it beside what the cloud says of the booking's
// deposit. A readable record is never touched; a removal writes an audit row and files an event,
// since money may be at stake.

#include "core/network/http/router.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace glimmerpad::deposits {

class OnlineDepositsGateway;
struct DepositAuditEntity;

class DepositDiscardRoutes {
public:
    explicit DepositDiscardRoutes(OnlineDepositsGateway& gateway) : gateway_(gateway) {}
    void mount(network::Router& router);

    // What a discard does to one kind of record.
    struct Record {
        std::function<std::optional<std::string>()> readRaw;
        std::function<bool()> discard;
        // True while unreadable, false once readable again, none when gone.
        std::function<std::optional<bool>()> stillCorrupt;
    };

private:
    QCoro::Task<network::HttpResponse> discardProof(network::HttpRequest& request, std::int64_t actor, bool commit);
    QCoro::Task<network::HttpResponse> discardIntent(network::HttpRequest& request, std::int64_t actor, bool commit);
    QCoro::Task<network::HttpResponse> discard(std::int64_t actor, DepositAuditEntity entity,
                                               std::optional<std::string> bookingId, bool commit, Record record,
                                               std::optional<std::int64_t> ticketId);

    OnlineDepositsGateway& gateway_;
};

} // namespace glimmerpad::deposits
