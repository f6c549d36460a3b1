#pragma once

// A ticket's deposit refund proof: a record an older release wrote under the app setting
// "deposit_ticket_refund:" + ticket id while it refunded a booking's online deposit for that ticket.
// Nothing writes one any more; a store that still holds one honours it: the ticket's refund,
// exchange and void stay refused, the appointment counts as having a deposit refund under way, the
// resolve route settles it against the cloud and staff may discard an unreadable one.
// Beside the proofs, the queries that say whether an appointment's deposit refund is under way (a
// proof of one of its tickets, or the refund intent of its booking). Store thread.

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::deposits {

inline constexpr const char* kDepositProofKeyPrefix = "deposit_ticket_refund:";

enum class DepositProofState { pending, done };

struct DepositRefundProof {
    std::int64_t ticketId = 0; // from the key, never from the stored text
    std::string proofId;
    std::string holdKey;
    DepositProofState state = DepositProofState::pending;
    std::string bookingId;
    std::optional<std::string> depositId;
    std::int64_t amountCents = 0;
    std::optional<std::string> cloudStatus;
    std::optional<QDateTime> createdAt; // UTC
    bool corrupt = false;

    // {"v": 1, "proofId", "ticketId", "holdKey", "state", "bookingId", "depositId", "amountCents",
    // "cloudStatus", "createdAt"}.
    std::string encoded() const;
    // Never fails: an unreadable text gives the corrupt proof of that ticket.
    static DepositRefundProof decode(std::int64_t ticketId, const std::string& text);
    // What routes show of a proof: {"proofId", "ticketId", "depositId", "bookingId", "amountCents",
    // "cloudStatus", "createdAt"}.
    nlohmann::ordered_json toPublicJson() const;
    // A done copy with the cloud's status and deposit id.
    DepositRefundProof doneCopy(std::optional<std::string> status, std::optional<std::string> deposit) const;
};

// The proof of a ticket no longer stands as it was read: nothing was written.
class DepositProofChanged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DepositRefundProofs {
public:
    static std::optional<DepositRefundProof> read(db::AppDatabase& db, std::int64_t ticketId);
    static std::optional<std::string> rawValue(db::AppDatabase& db, std::int64_t ticketId);
    // "deposit_reversal_pending" while any proof of the ticket is stored, readable or not.
    static std::optional<std::string> refusalWhilePending(db::AppDatabase& db, std::int64_t ticketId);
    static bool anyExist(db::AppDatabase& db);
    // Every proof whose key names a ticket, by ticket id, with the booking of the ticket's appointment
    // (else the proof's own; none for an unreadable proof of a ticket without one).
    static std::vector<std::pair<std::optional<std::string>, DepositRefundProof>> all(db::AppDatabase& db);
    static bool anyForAppointment(db::AppDatabase& db, std::int64_t appointmentId);
    // Appointment id -> the lowest id of its tickets that hold a proof.
    static std::map<std::int64_t, std::int64_t> proofTicketsByAppointment(db::AppDatabase& db,
                                                                          const std::vector<std::int64_t>& ids);
    // Stores the done copy while the stored proof is still `proof`; throws DepositProofChanged otherwise.
    static DepositRefundProof markDone(db::AppDatabase& db, const DepositRefundProof& proof,
                                       std::optional<std::string> cloudStatus, std::optional<std::string> depositId);
    static void deleteIf(db::AppDatabase& db, const std::string& proofId, std::int64_t ticketId);
    static bool discardCorrupt(db::AppDatabase& db, std::int64_t ticketId);
};

// Those of the appointments whose online deposit refund is under way: a proof on one of their
// tickets, or a refund intent of their booking. No query for an empty list.
std::set<std::int64_t> depositRefundsUnderWay(db::AppDatabase& db, const std::vector<std::int64_t>& appointmentIds);
bool depositRefundUnderWay(db::AppDatabase& db, std::int64_t appointmentId);
// Those of the appointments whose deposit credit a bill gave back (a negative online deposit
// payment, or a positive one on a voided ticket).
std::set<std::int64_t> appointmentsReturnedByBill(db::AppDatabase& db, const std::vector<std::int64_t>& appointmentIds);

} // namespace glimmerpad::deposits
