#pragma once

// A cloud deposit with what the store knows of it: who booked and for what (from the booking's
// appointment, else its online booking request), whether a checkout credited it and on which
// ticket, whether a bill gave it back, a surplus booked, a local refund under way, unreadable refund
// records, a failed refund paid back on the terminal, and the actions still on offer. A fixed number
// of queries for any number of deposits. Store thread.

#include "core/online_booking/booking_deposits_client.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::utils {
class JsonTextSink;
}

namespace glimmerpad::deposits {

class OnlineDepositsGateway;

// The id of the pending item of a proof whose ticket names no booking.
std::string orphanProofItemId(std::int64_t ticketId);

class DepositEnricher {
public:
    explicit DepositEnricher(OnlineDepositsGateway& gateway) : gateway_(gateway) {}

    // One object per deposit, in order: the deposit's members, then the store's facts,
    // "allowedActions" and, for a failed refund, "failedRefundCents". `handled`: the deposits
    // recorded as paid back on the terminal (read from the audit log when none).
    std::vector<nlohmann::ordered_json> enrich(const std::vector<online_booking::OnlineDeposit>& deposits,
                                               const std::optional<std::set<std::string>>& handled = std::nullopt);
    // enrich() of one deposit that never fails: a failure is reported and answered with the
    // deposit's members, the defaults and no actions.
    nlohmann::ordered_json enrichOneSafely(const online_booking::OnlineDeposit& deposit,
                                           const std::optional<std::set<std::string>>& handled);
    // enrich() written as a list straight into a reply's text.
    void enrichInto(utils::JsonTextSink& writer, const std::vector<online_booking::OnlineDeposit>& deposits,
                    const std::optional<std::set<std::string>>& handled = std::nullopt);

private:
    // Gathers the store's facts of every deposit at once, then hands each deposit with its facts to `visit`.
    template <class Emit>
    void forEachEnriched(const std::vector<online_booking::OnlineDeposit>& deposits,
                         const std::optional<std::set<std::string>>& handled, Emit&& visit);

    OnlineDepositsGateway& gateway_;
    std::set<std::string> warnedDoubleRefunds_;
};

} // namespace glimmerpad::deposits
