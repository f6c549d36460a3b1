/*
 * Books signed deposit amounts per cloud booking and reads them back. record relies on the table's
 * uniqueness over booking, kind and source key to make repeats harmless, so callers must build the
 * same key for the same event; refundTotalKey does that for refunds. keptByCloudEvents uses the
 * key's form to tell cloud events from bills.
 */
#include "core/online_booking/deposit_ledger.h"

#include "core/appointments/appointment_text.h"
#include "core/database/app_database.h"

#include <stdexcept>

namespace glimmerpad::online_booking {

bool DepositLedger::record(std::int64_t amountCents, std::optional<std::int64_t> appointmentId,
                           const std::string& cloudBookingId, const std::string& kind,
                           const std::string& sourceKey) const {
    if (kind != "forfeit" && kind != "surplus" && kind != "reversal")
        throw std::invalid_argument("kind: unknown deposit ledger kind");
    if (amountCents == 0)
        throw std::invalid_argument("amountCents: must not be zero");
    // On a conflict nothing is inserted and the affected row count is 0, which turns into false.
    return db_.execute("INSERT INTO deposit_forfeits (cloud_booking_id, appointment_id, kind, source_key, amount_cents, "
                       "created_at) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (cloud_booking_id, kind, source_key) DO NOTHING",
                       {cloudBookingId, appointmentId ? db::SqlValue(*appointmentId) : db::SqlValue(nullptr), kind,
                        sourceKey, amountCents, db::DateTime::now().storedSeconds()}) > 0;
}

std::optional<std::int64_t> DepositLedger::keptByCloudEvents(const std::string& cloudBookingId) const {
    std::int64_t sum = 0;
    for (const auto& row :
         db_.select("SELECT source_key, amount_cents FROM deposit_forfeits WHERE cloud_booking_id = ?", {cloudBookingId})) {
        const auto* key = std::get_if<std::string>(&row[0]);
        // rfind with position 0 is a prefix test. Rows of 500 and -300 that both pass sum to 200,
        // but one row under another key makes the whole answer none.
        if (key && !key->empty() && key->rfind("refund-total:", 0) != 0)
            return std::nullopt;
        sum += network::apptInt(row[1]);
    }
    return sum;
}

std::string DepositLedger::refundTotalKey(std::int64_t totalCents) {
    // The key carries the running total, not the single refund: a total of 1500 gives
    // "refund-total:1500", and hearing of that total again gives the same key.
    return "refund-total:" + std::to_string(totalCents);
}

std::set<std::string> bookingsWithDepositSurplus(db::AppDatabase& db, const std::vector<std::string>& bookingIds) {
    std::set<std::string> out;
    if (bookingIds.empty())
        return out;
    // Duplicates are dropped first so that the IN list has one placeholder per distinct booking.
    const std::set<std::string> distinct(bookingIds.begin(), bookingIds.end());
    std::vector<db::SqlValue> binds(distinct.begin(), distinct.end());
    for (const auto& row : db.select("SELECT DISTINCT cloud_booking_id FROM deposit_forfeits WHERE kind = 'surplus' AND "
                                     "cloud_booking_id IN " +
                                         network::apptPlaceholders(binds.size()),
                                     binds))
        out.insert(std::get<std::string>(row[0]));
    return out;
}

} // namespace glimmerpad::online_booking
