#pragma once

// The money of a voided sale going back: stored value credited to the cards it came from, e-gift
// returns queued, late voids booked as negative payments in the open session, and the customer's
// spend, points and store credit lowered. Runs inside the void's transaction; every refusal is a
// RefundConflictException (or the session's HttpError) and rolls the whole void back.

#include "core/database/app_database.h"
#include "core/database/tables/tickets_table.h"
#include "core/sales/package_sale_void.h"
#include "core/reversals/refund_conflict.h"
#include "core/reversals/reversal_plan.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace glimmerpad::network {

// The open business session for a moment, or HttpError 409 with the session's code.
using VoidSessionSource = std::function<std::int64_t(db::AppDatabase&, const QDateTime&)>;

// Records the return of part of an e-gift deduction for the drain to send; throws HttpError 409
// "egift_return_refused" (with "reason") when the deduction cannot take it.
using EgiftReturnQueue = std::function<void(db::AppDatabase&, std::int64_t cents, std::int64_t deductionId,
                                            const QDateTime& now, const std::string& reason,
                                            std::optional<std::int64_t> refundId, const std::string& source)>;

struct VoidMoneyInput {
    const db::Ticket* ticket = nullptr; // read again inside the transaction
    const PackageSaleVoid* packageSale = nullptr;
    const nlohmann::json* body = nullptr; // the void's body, for the payout choice it may carry
    bool cardResultSent = false;          // the body carries the terminal's void of the card part
    std::string reason;
    std::optional<std::int64_t> actorStaffId;
    QDateTime now;
    VoidSessionSource ensureOpenSession;
    EgiftReturnQueue queueEgiftReturn; // empty: an e-gift share is refused "egift_return_unavailable"
};

struct VoidMoneyResult {
    Money cardPart;
    bool payoutResolved = false;
    bool egiftQueued = false;
};

// The sum of the ticket's "reopen" refunds.
Money reopenReversedTotal(db::AppDatabase& db, std::int64_t ticketId);

// Whether the money step applies: a completed ticket, or a ready one reopened with money.
bool voidReversesMoney(db::AppDatabase& db, const db::Ticket& ticket);

VoidMoneyResult reverseVoidMoney(db::AppDatabase& db, ReversalPlanner& planner, const VoidMoneyInput& input);

} // namespace glimmerpad::network
