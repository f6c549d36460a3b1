#pragma once

// The schema objects that the typed tables do not describe: supporting indexes, data invariants,
// the unbooked-charge booking trigger, the repairs of the open-time installation. Every statement
// can run again without effect.

#include "core/database/table_layer.h"

#include <functional>
#include <optional>
#include <string>

namespace glimmerpad::db::schema {

// Created with a new file, in this order.
extern const char* const kSupportingIndexes[14];
// Sessions by their business date (a new file has it among the supporting indexes; upgrade step 139).
extern const char* const kBusinessSessionsDateIndex;

struct DataInvariant {
    const char* name;
    const char* statement;
};
// Installed at every open, in this order; each on its own, so rows that break one rule keep only
// that index out.
extern const DataInvariant kDataInvariants[9];

// Older files carry ux_card_transactions_merchant_order_no over every row, empty order numbers
// included; it is dropped so that the installation creates it again over non-empty numbers only.
void replaceOutdatedInvariants(const std::function<std::optional<SqlValue>(const std::string&)>& selectValue,
                               const std::function<void(const std::string&)>& execute);

extern const char* const kLegacyBookingTriggers[1];
extern const char* const kUnbookedChargeBookingTrigger;
extern const char* const healBookedUnbookedChargesSql;
// Drops the legacy trigger, creates the booking trigger and books the open charges whose card
// transaction is already stored.
void installUnbookedChargeBooking(const std::function<void(const std::string&)>& execute);

extern const char* const kRepairRemindersFlag;
extern const char* const kTicketLookupIndexes[19];
extern const char* const kAppointmentLookupIndexes[6];
extern const char* const kReportIndexes[21];
extern const char* const kAuditLogActionIndex;
extern const char* const kPackageLedgerIndex;
extern const char* const kRebookingTestClockTable;

} // namespace glimmerpad::db::schema
