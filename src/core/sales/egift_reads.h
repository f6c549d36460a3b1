#pragma once

// The e-gift ledger's rules and read queries that the ticket engine, the reports and the ledger itself
// share: one copy of each, over the egift_deductions and egift_returns rows.

#include "core/database/tables/egift_deductions_table.h"
#include "core/models/report_types.h"

#include <cstdint>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// Whether a deduction may go to the cloud (again): pending, or releasing after at least one send,
// while its card number is still kept and the cloud has named no operation for it.
bool egiftDeductionCanResend(const db::EgiftDeduction& deduction);
// Whether a return may be paid back in cash: only a failed one; a release return only while its
// deduction is still releasing.
bool egiftReturnCashPayable(bool deductionReleasing, const std::string& source, const std::string& status);
// Whether an instant counts as old against a cutoff: not after it, or more than 60 s ahead of now
// (a creation time in the future is taken as old).
bool egiftOlderThan(db::DateTime created, db::DateTime cutoff, db::DateTime now);

// A payment of the ticket by e-gift card of more than 0.
bool ticketHasSpentEgift(db::AppDatabase& db, std::int64_t ticketId);
// A payment by e-gift card of more than 0 that names the deduction.
bool egiftDeductionSpent(db::AppDatabase& db, std::int64_t deductionId);
// The cents already promised back to the card through refunds, voids and exchanges of the deduction,
// whatever their state; release returns never count.
std::int64_t egiftNonReleaseReturnedCents(db::AppDatabase& db, std::int64_t deductionId);
// Whether any deduction is pending, succeeded or releasing, or any return pending or failed: work only
// this device sends.
bool egiftHasUnfinishedWork(db::AppDatabase& db);

// The e-gift figures of the half-open range [from, to): e-gift payments (with their adjustments),
// returns of refunds, voids and exchanges by state and creation, and cash paid out by resolution.
reports::EgiftReportSummary loadEgiftReportSummary(db::AppDatabase& db, db::DateTime from, db::DateTime to);

} // namespace glimmerpad::network
