/*
 * Finds the business session a sale counts in and the session open now. The earliest payment
 * decides the first, with the ticket's own session as a fallback only if that payment has none.
 * The open session is looked up independently of any ticket, and its absence is a 409 rather than
 * an empty result.
 */
#include "core/sales/sale_session.h"

#include "core/database/app_database.h"
#include "core/database/tables/business_sessions_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/network/http/server_errors.h"

namespace glimmerpad::network {

// Returns a pointer into the caller's list, valid only while that list lives unchanged. Payments 5
// and 3 at 10:00 and 1 at 10:05 give payment 3.
const db::Payment* earliestPaymentOf(const std::vector<db::Payment>& payments) {
    const db::Payment* best = nullptr;
    for (const auto& p : payments) {
        if (!best || p.paidAt < best->paidAt || (p.paidAt == best->paidAt && p.id < best->id))
            best = &p;
    }
    return best;
}

std::optional<std::int64_t> saleSessionIdOf(const std::vector<db::Payment>& payments,
                                            std::optional<std::int64_t> fallback) {
    const db::Payment* earliest = earliestPaymentOf(payments);
    if (!earliest)
        return std::nullopt;
    return earliest->sessionId ? earliest->sessionId : fallback;
}

std::optional<std::int64_t> saleSessionIdFor(db::AppDatabase& db, std::int64_t ticketId) {
    // Kept in a named local because the pointer below refers into it.
    const auto payments = db.payments().select(db::Where("ticket_id = ?", {ticketId}));
    const db::Payment* earliest = earliestPaymentOf(payments);
    if (!earliest)
        return std::nullopt;
    if (earliest->sessionId)
        return earliest->sessionId;
    // Read only once the payment has proved to carry no session; a ticket row that is gone gives
    // none.
    const auto ticket = db.tickets().selectOne(db::Where("id = ?", {ticketId}));
    return ticket ? ticket->sessionId : std::nullopt;
}

bool isSessionClosed(db::AppDatabase& db, std::optional<std::int64_t> sessionId) {
    if (!sessionId)
        return false;
    const auto session = db.businessSessions().selectOne(db::Where("id = ?", {*sessionId}));
    return session && session->status == "closed";
}

// The status is written out, not bound: only a literal lets SQLite use the partial index of the one open
// session without planning the statement again on every call.
std::int64_t openBusinessSession(db::AppDatabase& db, std::int64_t) {
    const auto open = db.businessSessions().selectOne(db::Where("status = 'open'"),
                                                      "ORDER BY opened_at DESC, id DESC");
    if (!open)
        throw HttpError(409, "no_open_session");
    return open->id;
}

// The highest id decides here, whereas openBusinessSession goes by opened_at first. The time is
// accepted only to fit SessionSource and has no effect.
std::int64_t currentOpenSession(db::AppDatabase& db, const QDateTime&) {
    const auto open =
        db.businessSessions().selectOne(db::Where("status = 'open'"), "ORDER BY id DESC LIMIT 1");
    if (!open)
        throw HttpError(409, "no_open_session");
    return open->id;
}

} // namespace glimmerpad::network
