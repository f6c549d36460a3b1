#pragma once

// The business day a benchmark sells in. A case that opens its own session opens it for today's
// business date: a session of another day is stale to the till, so the first timed request would close
// it and build its Z report inside the measured loop.

#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/till/session_service.h"

#include <QDateTime>

#include <cstdint>
#include <string>
#include <variant>

namespace glimmerpad::bench {

// Today's business date on the store's own cutoff.
inline std::string todaysBusinessDate(db::AppDatabase& store) {
    return till::SessionService::businessDate(QDateTime::currentDateTime(),
                                              db::readStoreSettings(store).sessionCutoffTime);
}

// Closes a session left open on another date (its figures are not written: no case reads them) and
// opens one for today when none is open; answers the open session's id.
inline std::int64_t openTodaysSession(db::AppDatabase& store) {
    const std::string today = todaysBusinessDate(store);
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    store.execute("UPDATE business_sessions SET status = 'closed', closed_at = ?, close_trigger = 'manual' "
                  "WHERE status = 'open' AND business_date <> ?",
                  {now, today});
    const auto open = store.selectValue("SELECT id FROM business_sessions WHERE status = 'open'");
    if (open && std::holds_alternative<std::int64_t>(*open))
        return std::get<std::int64_t>(*open);
    store.execute("INSERT INTO business_sessions (status, business_date, opened_at, open_trigger) "
                  "VALUES ('open', ?, ?, 'manual')",
                  {today, now});
    return std::get<std::int64_t>(*store.selectValue("SELECT last_insert_rowid()"));
}

} // namespace glimmerpad::bench
