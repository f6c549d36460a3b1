#pragma once

// The numbered steps of the upgrade ladder, in three ranges. Each range runs the steps of its range
// whose number is above the file's stored version, in order.

#include "core/database/upgrade/schema_upgrade.h"

#include <initializer_list>

namespace glimmerpad::db::upgrade {

class Ladder {
public:
    Ladder(AppDatabase& db, int from) : db(db), from(from) {}

    AppDatabase& db;
    const int from;

    // Step n runs when the file is below version n.
    bool below(int n) const { return from < n; }

    int exec(const std::string& sql, const std::vector<SqlValue>& binds = {}) { return db.execute(sql, binds); }
    // A statement whose failure is ignored (old steps that add a column another step may already have
    // made). It runs in a savepoint so that a failure leaves nothing of it behind.
    void tolerant(const std::string& sql);
    void create(std::string_view table) { createTable(db, table); }
    void createIfMissing(std::string_view table) { createTableIfMissing(db, table); }
    void add(std::string_view table, std::initializer_list<std::string_view> columns) {
        for (auto column : columns)
            addColumnIfMissing(db, table, column);
    }
    void backfill(std::string_view table, const std::string& where = {}) {
        exec(buildSyncBackfillStatement(tableNamed(table)) + where);
    }
};

void runStepsUpTo43(Ladder& l);
void runStepsUpTo94(Ladder& l);
void runStepsUpTo139(Ladder& l);

// The literal tables of the early steps, as those steps wrote them.
namespace literal {
extern const char* const kMembershipTiersV5;
extern const char* const kAppointmentServicesV13;
extern const char* const kServiceAvailabilityV16;
extern const char* const kRecurringSeriesV17;
extern const char* const kWaitlistV18;
extern const char* const kTicketCustomersNewV20;
extern const char* const kTicketServicesNewV20;
extern const char* const kServicesNewV21;
extern const char* const kOrderAuditLogV32;
extern const char* const kRefundsV34;
extern const char* const kRefundLinesV34;
extern const char* const kExchangesV36;
extern const char* const kExchangeLinesV36;
extern const char* const kTicketsNewV38;
extern const char* const kStaffNewV42;
} // namespace literal

} // namespace glimmerpad::db::upgrade
