#pragma once

// What the primary is about to refund of a booking's online deposit, written before the cloud is
// asked so that a crash or a lost answer leaves a trace: one app setting "deposit_tab_refund:" + the
// cloud booking id, with the refund, what had been refunded before and each appointment's refund
// total and status at the time. The appointments show the new refund total at once; the cloud's
// next status event of the deposit settles the intent, a refusal puts the totals back. Store thread.

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::online_booking {

inline constexpr const char* kDepositRefundKeyPrefix = "deposit_tab_refund:";

struct DepositRefundIntent {
    struct Before {
        std::optional<std::int64_t> cents;
        std::optional<std::string> status;
    };
    std::string bookingId;
    std::optional<std::string> depositId;
    std::int64_t cents = 0;
    std::int64_t prior = 0;
    std::optional<QDateTime> createdAt; // UTC
    std::optional<QDateTime> sentAt;    // UTC; none while not sent
    std::map<std::int64_t, Before> previous;
    bool corrupt = false; // the stored text did not decode

    // The stored text: {"v": 2, "bookingId", "depositId", "cents", "prior" (when above 0), "createdAt",
    // "sentAt", "previous"}.
    std::string encoded() const;
    // Never fails: an unreadable text gives the corrupt intent of that booking.
    static DepositRefundIntent decode(const std::string& bookingId, const std::string& text);
};

struct DepositRefundPut {
    std::optional<std::string> refusal; // "deposit_refund_in_progress", "wrong_state" or the check's own
    std::optional<std::string> status;  // the deposit status behind "wrong_state"
    std::int64_t totalCents = 0;
    bool written = false;
};

class DepositRefundIntents {
public:
    static std::optional<DepositRefundIntent> read(db::AppDatabase& db, const std::string& bookingId);
    static std::vector<DepositRefundIntent> all(db::AppDatabase& db);
    static bool anyExist(db::AppDatabase& db);
    static std::set<std::string> bookingsWithIntent(db::AppDatabase& db, const std::vector<std::string>& bookingIds);
    // The appointments of the given ids whose booking has an intent.
    static std::set<std::int64_t> appointmentsWithIntent(db::AppDatabase& db, const std::vector<std::int64_t>& ids);

    // Records a refund of `refundCents` unless one is under way, the deposit is in a refund state of
    // its own, or `check` (run inside the transaction) refuses; one transaction.
    static DepositRefundPut put(db::AppDatabase& db, const std::string& bookingId, std::int64_t refundCents,
                                std::optional<std::int64_t> cloudRefundedCents, std::optional<std::string> depositId,
                                const QDateTime& now, const std::function<std::optional<std::string>()>& check = {});
    static void markAttempted(db::AppDatabase& db, const std::string& bookingId, const QDateTime& at);
    // The cloud did not apply it: the appointments' totals put back, the intent kept and unsent.
    static void markNotApplied(db::AppDatabase& db, const std::string& bookingId);
    // The appointments' totals put back and the intent deleted.
    static void cancel(db::AppDatabase& db, const std::string& bookingId);
    static void clear(db::AppDatabase& db, const std::string& bookingId);
    static bool discardCorrupt(db::AppDatabase& db, const std::string& bookingId);
    static std::optional<std::string> rawValue(db::AppDatabase& db, const std::string& bookingId);
};

} // namespace glimmerpad::online_booking
