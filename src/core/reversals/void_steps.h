#pragma once

// The store operations of a void and of a reopen, inside the route's one transaction (the deposit facts
// and the gift card sales are read before it too). A refusal is a RefundConflictException that rolls
// the whole command back.

#include "core/database/table_layer.h"
#include "core/database/tables/tickets_table.h"
#include "core/reversals/refund_allocation.h"
#include "core/reversals/reversal_steps.h"
#include "core/reversals/void_rules.h"
#include "core/sales/package_sale_void.h"

#include <nlohmann/json.hpp>

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

VoidDepositFact readVoidDepositFact(db::AppDatabase& db, std::int64_t ticketId);

// A gift card sold on the ticket: its issue or top-up row.
struct VoidGiftSale {
    std::int64_t txnId = 0;
    std::int64_t cardId = 0;
    std::string type;
    Money amount;
};
std::vector<VoidGiftSale> giftCardSalesOf(db::AppDatabase& db, std::int64_t ticketId);
// A sold gift card that cannot be taken back whole refuses the void: "gift_card_used".
void requireGiftSaleReversible(db::AppDatabase& db, const VoidGiftSale& sale, std::int64_t ticketId);
// Takes the sale back: an issued card is emptied and closed, a top-up lowers the balance, each with
// its own bonus.
void reverseGiftSale(db::AppDatabase& db, const VoidGiftSale& sale, std::int64_t ticketId, const QDateTime& now);

// Certificates sold on the ticket that stop its void.
void requireCertificatesVoidable(db::AppDatabase& db, const db::Ticket& ticket);

bool ticketHasPayments(db::AppDatabase& db, std::int64_t ticketId);
void markTicketVoided(db::AppDatabase& db, std::int64_t ticketId, const std::string& reason, const QDateTime& now);
// The totals of a ticket voided before it was paid (or never totalled): its lines as they stand.
void writeVoidedTicketTotals(db::AppDatabase& db, const db::Ticket& ticket, bool openUnpaid);

struct VoidAppointmentOutcome {
    std::optional<std::pair<std::string, std::int64_t>> depositRefund; // booking id, cents, for after the commit
    std::optional<nlohmann::ordered_json> surplusWarning;
};
// Cancels the appointment of a voided ticket, or completes it when its other tickets did the work, and
// settles its online deposit as decided.
VoidAppointmentOutcome settleVoidedAppointment(db::AppDatabase& db, const db::Ticket& ticket, bool openUnpaid,
                                               const VoidDepositFact& fact, std::optional<std::int64_t> decision,
                                               const std::string& reason, const QDateTime& now);

// An audit row whose reason is the command's.
void auditWithReason(db::AppDatabase& db, const std::string& action, std::optional<std::int64_t> actor,
                     const nlohmann::ordered_json& after, const nlohmann::ordered_json& before, std::int64_t ticketId,
                     const db::SqlValue& reason, const QDateTime& now);

// The terminal's void of the card part: within a cent of it ("card_reversal_amount_mismatch"),
// against the one sale it names, not settled yet; then its journal row.
void recordCardVoid(db::AppDatabase& db, ReversalPlanner& planner, const TerminalReversal& result, Money cardPart,
                    std::int64_t ticketId, const QDateTime& now);

// The products of a voided ticket go back on the shelf.
void returnVoidedStock(db::AppDatabase& db, std::int64_t ticketId, const QDateTime& now);

// The package sessions and the certificates the ticket's service lines drew are given back; a ticket
// with such a line and no way to give it back refuses "stored_value_restore_unavailable".
using PackageSessionRestore = std::function<void(db::AppDatabase&, std::optional<std::int64_t> actor,
                                                 std::int64_t customerPackageId, const QDateTime& now,
                                                 std::int64_t sessionId, std::int64_t ticketId, std::int64_t lineId)>;
using VoucherLineRestore = std::function<void(db::AppDatabase&, std::optional<std::int64_t> actor, const QDateTime& now,
                                              std::int64_t sessionId, std::int64_t ticketId, std::int64_t lineId)>;
void restoreVoidedRedemptions(db::AppDatabase& db, std::optional<std::int64_t> actor, std::int64_t ticketId,
                              const std::function<std::int64_t()>& session, const QDateTime& now,
                              const PackageSessionRestore& restorePackageSession,
                              const VoucherLineRestore& restoreVoucherLine);

// The packages the ticket sold are voided; one used meanwhile refuses "package_used".
void voidSoldPackages(db::AppDatabase& db, const PackageSaleVoid& packageSale, std::int64_t ticketId,
                      const QDateTime& now);
// The certificates the ticket sold and nobody used are voided, in the session `session` opens.
void voidSoldCertificates(db::AppDatabase& db, std::optional<std::int64_t> actor, std::int64_t ticketId,
                          const std::function<std::int64_t()>& session, const QDateTime& now);

// ---- reopen ----

// The card money a reopen takes back: the refund row, the negative card payment, the tip undone per
// staff member and the commission taken back, and the ticket "ready" again; a ticket changed meanwhile
// refuses "ticket_not_completed".
struct ReopenBooking {
    std::int64_t ticketId = 0;
    std::int64_t version = 0; // the ticket's, as read
    Money surcharge;          // the ticket's, as read
    std::int64_t actor = 0;
    std::int64_t sessionId = 0;
    Money cardAmount;
    ReversalSplit split;
    db::SqlValue reason;
    QDateTime now;
};
void writeReopen(db::AppDatabase& db, const ReopenBooking& reopen);

} // namespace glimmerpad::network
