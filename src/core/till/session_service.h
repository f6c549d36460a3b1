#pragma once

// The business (cash drawer) session: one open at a time, dated by the store's cut-off; every money
// write books into the session ensureOpenSession gives it, which closes yesterday's session and opens
// today's inside the caller's write, so both roll back with it.

#include "core/database/tables/business_sessions_table.h"
#include "core/reports/outside_figures.h"
#include "core/utils/money.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::till {

// A session rule refused the operation: "session_already_open", "session_not_open",
// "no_open_session" or "egift_cash_movement".
class SessionException : public std::runtime_error {
public:
    explicit SessionException(std::string code) : std::runtime_error(code), code_(std::move(code)) {}
    const std::string& code() const { return code_; }

private:
    std::string code_;
};

class SessionService {
public:
    explicit SessionService(db::AppDatabase& db, reports::OutsideFigures outside = {}) : db_(db), outside_(outside) {}

    // YYYY-MM-DD of the moment's own calendar, one calendar day earlier when its time of day is before
    // the cut-off ("HH:MM"). Throws std::invalid_argument for a cut-off that is not two integers.
    static std::string businessDate(const QDateTime& moment, const std::string& cutoff);

    // The open session opened last, or none.
    std::optional<db::BusinessSession> currentOpenSession();

    // Inserts an open session and answers its id; without a business date, the time's under the
    // store's cut-off. Looks for no open session itself (the one-open index is the last guard).
    std::int64_t openSession(const QDateTime& time, std::optional<std::string> businessDate, const std::string& trigger,
                             std::optional<std::int64_t> staffId = std::nullopt,
                             std::optional<Money> startingFloat = std::nullopt);
    // Opens a "manual" session unless one is open ("session_already_open"), in one transaction.
    std::int64_t openSessionAtomic(const QDateTime& time, std::optional<std::int64_t> staffId,
                                   std::optional<Money> startingFloat);

    // Closes an open session ("session_not_open" otherwise) and freezes its Z report and close
    // figures on the row, in one transaction: nothing is closed when any step fails. Figures out of
    // range (reports::FiguresOutOfRange) are no failure of the close: it closes without them.
    void closeSession(std::int64_t sessionId, const QDateTime& time, const std::string& trigger,
                      std::optional<Money> countedCash = std::nullopt, std::optional<std::string> notes = std::nullopt,
                      std::optional<std::int64_t> staffId = std::nullopt);

    // The session a money write at `time` books into: the open one; after its business day (with
    // automatic close on) a new one opened once it is closed; with none open, a new one unless
    // automatic open is off ("no_open_session"). Runs inside the caller's transaction.
    std::int64_t ensureOpenSession(const QDateTime& time);

    // Whether a money write could find or open a session now.
    bool canWriteTo();

private:
    db::AppDatabase& db_;
    reports::OutsideFigures outside_;
};

} // namespace glimmerpad::till
