#pragma once

// The rules of neighbouring subsystems the refund and exchange lean on, and the one step that gives a
// tender's share back to the card it was paid from.

#include "core/database/table_layer.h"
#include "core/sales/ticket_vouchers.h"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// An empty member takes the conservative stand-in named beside it.
struct TicketReversalServices {
    // The open business session for a moment, or HttpError 409 "no_open_session". Empty: the open
    // session, without opening one.
    std::function<std::int64_t(db::AppDatabase&, const QDateTime&)> ensureOpenSession;
    // Starts the e-gift drain after a commit that queued a return; must not wait. Empty: nothing.
    std::function<void()> egiftDrain;
    // Queues the return of cents to an e-gift deduction; `source` is "refund" or "exchange". Empty: such
    // a give-back is refused with 409 "egift_return_unavailable" rather than book money the e-gift cloud
    // never gets.
    std::function<void(db::AppDatabase&, std::int64_t cents, std::int64_t deductionId, const db::DateTime& time,
                       const std::string& reason, std::optional<std::int64_t> refundId, const std::string& source)>
        egiftReturn;
    // Gives back a gift certificate a refunded service line redeemed. Empty: the certificate service
    // of the ticket edits, which refuses while the store has none.
    std::shared_ptr<TicketVoucherService> vouchers;
};

// Gives a tender's share of a give-back back to the card it was paid from: a value card or gift card is
// credited, an e-gift return is queued (refused while the store has no e-gift service). Tenders without
// a card take nothing here. Returns whether an e-gift return was queued, so the caller starts the drain
// after its commit.
bool creditTenderBack(db::AppDatabase& db, const TicketReversalServices& services, const std::string& method,
                      std::optional<std::int64_t> cardId, Money amount, const db::DateTime& time,
                      std::optional<std::int64_t> sessionId, std::int64_t ticketId, const std::string& reason,
                      std::optional<std::int64_t> refundId, const std::string& source);

} // namespace glimmerpad::network
