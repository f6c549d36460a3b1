/*
 * Answers yes-or-no questions about e-gift deductions and returns, and sums their cents for
 * reports, without writing anything. The first three rules judge values the caller already holds,
 * while the others query the database through two small helpers, one testing whether a row exists
 * and one reading a sum. Amounts in egift_returns are already cents; payments hold Money and are
 * converted while summing.
 */
#include "core/sales/egift_reads.h"

#include "core/database/app_database.h"
#include "core/database/tables/payments_table.h"

#include <variant>

namespace glimmerpad::network {

namespace {

// A missing value, a NULL and a value of another type all read as 0.
std::int64_t integerOr0(const std::optional<db::SqlValue>& v) {
    return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : 0;
}

bool anyRow(db::AppDatabase& db, const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
    return db.selectValue(sql, binds).has_value();
}

} // namespace

bool egiftDeductionCanResend(const db::EgiftDeduction& d) {
    return (d.status == "pending" || (d.status == "releasing" && d.attempts >= 1)) && d.cardNumber.has_value() &&
           !d.cloudOperationId.has_value();
}

bool egiftReturnCashPayable(bool deductionReleasing, const std::string& source, const std::string& status) {
    if (status != "failed")
        return false;
    return source != "release" || deductionReleasing;
}

// With a cutoff of 12:00 and now at 12:10, a creation at 12:00 is old and one at 12:01 is not. One
// at 12:11:00 is still accepted, while 12:11:01 counts as old.
bool egiftOlderThan(db::DateTime created, db::DateTime cutoff, db::DateTime now) {
    return !(cutoff < created) || created.msSinceEpoch() > now.msSinceEpoch() + 60'000;
}

bool ticketHasSpentEgift(db::AppDatabase& db, std::int64_t ticketId) {
    return anyRow(db, "SELECT 1 FROM payments WHERE ticket_id = ? AND method = 'egift_card' AND amount > 0 LIMIT 1",
                  {ticketId});
}

bool egiftDeductionSpent(db::AppDatabase& db, std::int64_t deductionId) {
    return anyRow(db,
                  "SELECT 1 FROM payments WHERE egift_deduction_id = ? AND method = 'egift_card' AND amount > 0 LIMIT 1",
                  {deductionId});
}

std::int64_t egiftNonReleaseReturnedCents(db::AppDatabase& db, std::int64_t deductionId) {
    return integerOr0(db.selectValue(
        "SELECT COALESCE(SUM(amount_cents), 0) FROM egift_returns WHERE deduction_id = ? AND source <> 'release'",
        {deductionId}));
}

bool egiftHasUnfinishedWork(db::AppDatabase& db) {
    return anyRow(db, "SELECT 1 FROM egift_deductions WHERE status IN ('pending', 'succeeded', 'releasing') LIMIT 1") ||
           anyRow(db, "SELECT 1 FROM egift_returns WHERE status IN ('pending', 'failed') LIMIT 1");
}

reports::EgiftReportSummary loadEgiftReportSummary(db::AppDatabase& db, db::DateTime from, db::DateTime to) {
    reports::EgiftReportSummary out;
    const std::int64_t a = from.storedSeconds();
    const std::int64_t b = to.storedSeconds();
    // The filter tests the amount alone, before the adjustment: a payment of 20.00 with an
    // adjustment of -5.00 adds 1500 cents.
    for (const db::Payment& p :
         db.payments().select(db::Where("method = 'egift_card' AND amount > 0 AND paid_at >= ? AND paid_at < ?", {a, b})))
        out.redeemedCents += p.amount.cents() + p.adjustment.cents();
    const auto sumOf = [&](const char* status) {
        return integerOr0(db.selectValue("SELECT COALESCE(SUM(amount_cents), 0) FROM egift_returns WHERE source <> "
                                         "'release' AND status = ? AND created_at >= ? AND created_at < ?",
                                         {std::string(status), a, b}));
    };
    out.returnedCents = sumOf("succeeded");
    out.pendingCents = sumOf("pending");
    out.failedCents = sumOf("failed");
    // This sum goes by resolved_at and has no source filter, so release returns count here though
    // the three sums above leave them out. A return created in March and resolved in April appears
    // in April's cash figure and in none of March's, because its status is no longer one of those
    // three.
    out.paidOutCashCents = integerOr0(db.selectValue(
        "SELECT COALESCE(SUM(amount_cents), 0) FROM egift_returns WHERE status = 'resolved' AND resolved_at >= ? AND "
        "resolved_at < ?",
        {a, b}));
    return out;
}

} // namespace glimmerpad::network
