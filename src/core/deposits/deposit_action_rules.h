#pragma once

// What the store may still do with an online booking deposit: keep it (while the cloud waits for
// the store's decision), refund it through the cloud, retry a failed cloud refund, or record that a
// failed refund was paid back on the card terminal. Pure rules over a few facts, shared by the
// deposit list, the deposit action routes and the appointment book, so that a screen never offers
// what a route refuses; and two small store guards about deposits.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::deposits {

struct DepositActionFacts {
    bool hasBookingId = true;
    bool pendingRefundItem = false; // a refund the store started that the cloud does not show yet
    bool creditedAtCheckout = false;
    bool returnedByBill = false;
    bool handled = false;           // staff recorded the failed refund as paid back on the terminal
    bool refundPending = false;     // a refund intent or proof stands
    bool surplusBooked = false;
};

// Whether the cloud takes the action ("keep", "refund", "retry", "markHandled") of a deposit in
// that status.
bool cloudAcceptsDepositAction(const std::string& action, const std::string& status, std::int64_t chargedCents = 0,
                               std::optional<std::int64_t> refundableCents = std::nullopt);
// The refusal code the local facts give the action, or none.
std::optional<std::string> depositActionRefusal(const std::string& action, const DepositActionFacts& facts);
// The actions on offer, in the order keep, refund, retry, markHandled.
std::vector<std::string> allowedDepositActions(const DepositActionFacts& facts, std::int64_t chargedCents,
                                               std::optional<std::int64_t> refundableCents, const std::string& status);

// Whether the appointment holds a deposit a checkout may still credit ("held", "captured",
// "retained" with an amount).
bool appointmentHasCreditableDeposit(db::AppDatabase& db, std::optional<std::int64_t> appointmentId);
// Whether the booking of the ticket's appointment has a surplus booked in the deposit ledger.
bool ticketBookingHasDepositSurplus(db::AppDatabase& db, std::int64_t ticketId);

} // namespace glimmerpad::deposits
