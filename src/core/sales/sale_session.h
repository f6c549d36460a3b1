#pragma once

// Which business session a sale belongs to: the session of its earliest payment. A closed session's
// figures never change, so corrections of a sale whose session is closed are booked in the session
// open now.

#include "core/database/tables/payments_table.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QDateTime;

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// The earliest paid payment; the lower id on equal times; none without payments. Order-independent.
const db::Payment* earliestPaymentOf(const std::vector<db::Payment>& payments);

// None without payments; else the earliest payment's session, or `fallback` when it has none.
std::optional<std::int64_t> saleSessionIdOf(const std::vector<db::Payment>& payments,
                                            std::optional<std::int64_t> fallback);

// The same over the stored payments, falling back to the ticket's own session. Store thread only.
std::optional<std::int64_t> saleSessionIdFor(db::AppDatabase& db, std::int64_t ticketId);

// False for none, for an unknown id and for a session that is not "closed".
bool isSessionClosed(db::AppDatabase& db, std::optional<std::int64_t> sessionId);

// The business session that writes made at `now` count in. May throw HttpError 409 with the
// session code (for example "no_open_session"). The handler registry hands every money route the
// till's session service (core/till), which closes yesterday's session and opens today's inside
// the route's write.
using OpenSessionSource = std::function<std::int64_t(db::AppDatabase& db, std::int64_t nowMs)>;
using SessionSource = std::function<std::int64_t(db::AppDatabase& db, const QDateTime& now)>;

// For a route built without the registry's session service: the open session opened last, or 409
// "no_open_session" when none is open. Neither opens nor closes a session.
std::int64_t openBusinessSession(db::AppDatabase& db, std::int64_t nowMs);
std::int64_t currentOpenSession(db::AppDatabase& db, const QDateTime& now);

} // namespace glimmerpad::network
