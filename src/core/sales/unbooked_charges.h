#pragma once

// Card sales the terminal approved for a ticket that never reached its bill, taken as that ticket's
// card payment at checkout instead of charging the card again: which open sales a ticket is offered,
// which of them fit what it still owes, the refusals of a checkout that names them, and the check
// that booking one marked it applied. A card sale booked normally after its charge was closed by
// hand is reported too: the customer may have been paid back twice. Every function runs inside the
// caller's transaction.

#include "core/database/tables/unbooked_card_charges_table.h"
#include "core/network/http/server_errors.h"
#include "core/observability/obs_event.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::sales {

// Why an open sale cannot be applied.
enum class UnbookedNotApplicable {
    billUnknown, // the charge does not say which bill it paid
    exceedsDue,  // its bill is more than the ticket still owes
};
const char* unbookedNotApplicableWire(UnbookedNotApplicable reason);

struct UnbookedChargeFit {
    db::UnbookedCardCharge charge;
    std::optional<UnbookedNotApplicable> refusal; // none: it can be applied
};

// A checkout (or its tender preview) that names unbooked charges it may not apply: answered 409 with
// {"error", "unbookedChargeId", "reason" (when set), "state" (when set)}.
class UnbookedChargeApplyException : public network::HttpError {
public:
    UnbookedChargeApplyException(std::string error, std::int64_t unbookedChargeId,
                                 std::optional<std::string> reason = std::nullopt,
                                 std::optional<std::string> state = std::nullopt);
    const std::string& error() const { return code(); }
    std::int64_t unbookedChargeId() const { return unbookedChargeId_; }
    const std::optional<std::string>& reason() const { return reason_; }
    const std::optional<std::string>& state() const { return state_; }
    nlohmann::ordered_json toJson() const;
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::int64_t unbookedChargeId_;
    std::optional<std::string> reason_;
    std::optional<std::string> state_;
    std::string text_;
};

// The open sales of the ticket that no card row books yet, oldest first.
std::vector<db::UnbookedCardCharge> openUnbookedSalesOf(db::AppDatabase& db, std::int64_t ticketId);

// One result per charge, in order. A refused charge uses none of the amount due, so a later, smaller
// one may still fit; a bill equal to what is left fits.
std::vector<UnbookedChargeFit> fitUnbookedCharges(const std::vector<db::UnbookedCardCharge>& charges,
                                                  std::int64_t dueCents);
// The bills of the charges that fit.
std::int64_t appliedUnbookedCents(const std::vector<UnbookedChargeFit>& fits);
// One offer as the checkout quote lists it.
nlohmann::ordered_json unbookedChargeOfferJson(const UnbookedChargeFit& fit);

// The charges a checkout names, in the order named, once every one may be applied to the ticket against
// the amount it owes; throws UnbookedChargeApplyException at the first that may not. No ids: none.
std::vector<db::UnbookedCardCharge> unbookedChargesToApply(db::AppDatabase& db, const std::vector<std::int64_t>& ids,
                                                           std::int64_t dueCents, std::optional<std::int64_t> ticketId);

// After the card row of an applied charge is written: the booking must have marked the charge applied
// to that row, else the checkout fails whole (std::logic_error).
void expectUnbookedChargeApplied(db::AppDatabase& db, std::int64_t chargeId, std::int64_t cardTransactionId);

// Before a card sale is booked normally: the charge of the same terminal sale that was closed by hand
// (refunded or resolved), when there is one. It rings the owner's bell, once per charge however often.
std::optional<db::UnbookedCardCharge> noteSaleBookedAfterClose(db::AppDatabase& db, const std::string& merchantOrderNo,
                                                               std::int64_t ticketId, const db::DateTime& now);
// The warning event of such a sale, reported once the booking committed.
obs::ObsEventDraft bookedAfterCloseEvent(const db::UnbookedCardCharge& charge, std::int64_t ticketId,
                                         std::optional<std::int64_t> exchangeId = std::nullopt);

} // namespace glimmerpad::sales
