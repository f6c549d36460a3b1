// The applier's side of online deposits: the cloud's "deposit_updated" intent read, the status
// written to the booking's rows, the refund intent settled and the money booked in the ledger.

#include "core/appointments/appointment_read_model.h"
#include "core/appointments/appointment_text.h"
#include "core/database/app_database.h"
#include "core/models/json_read.h"
#include "core/online_booking/booking_intent_applier.h"
#include "core/online_booking/deposit_ledger.h"
#include "core/online_booking/deposit_refund_intents.h"
#include "core/settings/deposit_rules.h"

#include <cmath>
#include <functional>

namespace glimmerpad::online_booking {

namespace {

using nlohmann::ordered_json;

// An empty optional compares unequal to a literal, so a row without a status belongs to none of
// the groups below.
bool isDepositRefundState(const std::optional<std::string>& s) {
    return s == "refunding" || s == "refund_failed" || s == "refunded" || s == "refunded_externally";
}
// "retained" counts as kept here and as settled below, since the store holds the money and the
// matter is closed.
bool isDepositKeptState(const std::optional<std::string>& s) {
    return s == "held" || s == "captured" || s == "retained";
}
bool isDepositSettledState(const std::optional<std::string>& s) {
    return s == "retained" || s == "credited" || isDepositRefundState(s);
}
// The statuses whose event may carry a refund total. With "held", for example, onDepositUpdated
// ignores a refundCents without a report.
bool depositCarriesRefund(const std::string& s) {
    return isDepositRefundState(s) || s == "retained" || s == "credited";
}

// A NULL or a value that is not text reads as no status.
std::optional<std::string> depositStatusText(const db::SqlValue& v) {
    if (const auto* text = std::get_if<std::string>(&v))
        return *text;
    return std::nullopt;
}
// NULL stays apart from 0: an unknown amount must not pass for a deposit of zero cents.
std::optional<std::int64_t> depositStatusInt(const db::SqlValue& v) {
    if (std::holds_alternative<std::nullptr_t>(v))
        return std::nullopt;
    return network::apptInt(v);
}
// An absent value is written as JSON null, so the key still shows up in the report's context.
ordered_json depositEventOrNull(const std::optional<std::int64_t>& v) {
    return v ? ordered_json(*v) : ordered_json(nullptr);
}
ordered_json depositEventOrNull(const std::optional<std::string>& v) {
    return v ? ordered_json(*v) : ordered_json(nullptr);
}

// One appointment or request row of the booking: id, deposit status, amount, refund total.
struct DepositRow {
    std::int64_t id = 0;
    std::optional<std::string> status;
    std::optional<std::int64_t> amount;
    // Empty for request rows, whose query selects NULL in this place.
    std::optional<std::int64_t> refund;
};

// The statement must take the booking id as its one parameter and yield id, status, amount and
// refund total in that order, because the columns are read by position.
std::vector<DepositRow> depositRowsOf(db::AppDatabase& db, const std::string& sql, const std::string& bookingId) {
    std::vector<DepositRow> out;
    for (const auto& row : db.select(sql, {bookingId}))
        out.push_back({network::apptInt(row[0]), depositStatusText(row[1]), depositStatusInt(row[2]), depositStatusInt(row[3])});
    return out;
}

// The first row that has a deposit status, else the first row.
const DepositRow* pickedDepositRow(const std::vector<DepositRow>& rows) {
    // Both queries sort by id, so the lowest id with a status wins. The pointer goes into the
    // caller's vector, which must outlive it and stay unchanged.
    for (const auto& row : rows)
        if (row.status)
            return &row;
    return rows.empty() ? nullptr : &rows.front();
}

// One status move of a booking's deposit, as the ledger sees it.
struct DepositMove {
    std::string bookingId;
    std::optional<std::int64_t> appointmentId;
    // The status before this event's update, which decides together with the new one what is
    // booked.
    std::optional<std::string> previous;
    std::string status;
    std::optional<std::int64_t> depositCents;
    // The refund total to reckon with: the one just written, else the one already stored on the
    // appointment.
    std::optional<std::int64_t> refund;
    // Set only when this event wrote a total. A further refund is booked from this field alone, so
    // an event without a usable amount cannot repeat an old total.
    std::optional<std::int64_t> refundTotal;
};

using DepositReport = std::function<void(std::string type, std::string message, ordered_json context, bool moneyRisk)>;

// Declared ahead because applyDepositStatus calls it before its body, which follows in the second
// unnamed namespace.
void bookDepositMove(db::AppDatabase& db, const DepositMove& m, const DepositReport& report);

} // namespace

void BookingIntentApplier::onDepositUpdated(db::AppDatabase& db, const std::string& bookingId,
                                            const ordered_json& payload) const {
    const auto deposit = payload.find("deposit");
    const bool isObject = deposit != payload.end() && deposit->is_object();
    // A missing deposit, one that is no object and one without a status all become null here and
    // end in the report below.
    const ordered_json status = isObject && deposit->contains("status") ? (*deposit)["status"] : ordered_json(nullptr);
    if (!status.is_string() || !booking::BookingDeposit::isDepositStatus(status.get<std::string>())) {
        report("booking_deposit_status_unknown", "deposit_updated carries a missing or unknown status: ignored",
               {{"bookingId", bookingId}, {"status", status.is_null() ? ordered_json(nullptr) : ordered_json(status.is_string() ? status.get<std::string>() : status.dump())}});
        return;
    }
    const std::string text = status.get<std::string>();
    std::optional<std::int64_t> refundCents;
    // The deposit iterator can be used here without another check: if it were not an object,
    // status would be null and the method would have returned.
    const auto refund = deposit->find("refundCents");
    if (refund != deposit->end() && !refund->is_null() && depositCarriesRefund(text)) {
        if (refund->is_number_integer()) {
            // An integer is taken as it is, even when negative; applyDepositStatus checks it
            // against the deposit.
            refundCents = refund->get<std::int64_t>();
        } else if (refund->is_number_float() && std::isfinite(refund->get<double>()) &&
                   std::trunc(refund->get<double>()) == refund->get<double>() && std::fabs(refund->get<double>()) < 9.0e15) {
            // A float counts when it is whole: 1500.0 becomes 1500, while 1500.5 is reported.
            // Below 9.0e15 a double still holds whole numbers exactly and the cast stays in range.
            refundCents = static_cast<std::int64_t>(refund->get<double>());
        } else {
            // Only the amount is dropped. The status is still applied, as if the event had carried
            // no refundCents.
            report("booking_deposit_refund_invalid", "deposit_updated carries a refundCents that is not whole cents: ignored",
                   {{"bookingId", bookingId}, {"status", text}, {"refundCents", refund->dump()}});
        }
    }
    applyDepositStatus(db, bookingId, text, refundCents);
}

void BookingIntentApplier::applyDepositStatus(db::AppDatabase& db, const std::string& bookingId,
                                              const std::string& status, std::optional<std::int64_t> refundCents) const {
    struct Outcome {
        bool changed = false;
        int touched = 0;
    };
    // The rows, the refund intent and the ledger are handled in one transaction, so an exception
    // that leaves this callback does not let a new status stand beside an unsettled intent.
    const Outcome outcome = db.transaction([&]() -> Outcome {
        // Read before the updates: the previous status, the amount and the old refund total could
        // not be told from the new values afterwards.
        const auto appointments = depositRowsOf(db,
                                         "SELECT id, deposit_status, deposit_amount_cents, deposit_refund_cents FROM "
                                         "appointments WHERE cloud_booking_id = ? ORDER BY id",
                                         bookingId);
        const auto requests = depositRowsOf(db,
                                     "SELECT id, deposit_status, deposit_amount_cents, NULL FROM booking_requests "
                                     "WHERE cloud_booking_id = ? ORDER BY id",
                                     bookingId);
        const DepositRow* appointment = pickedDepositRow(appointments);
        const DepositRow* request = pickedDepositRow(requests);
        // The appointment's status goes first; the request's fills in only when the picked
        // appointment has none. The amount below follows the same order.
        const std::optional<std::string> previous =
            appointment && appointment->status ? appointment->status : (request ? request->status : std::nullopt);
        const std::optional<std::int64_t> depositCents =
            appointment && appointment->amount ? appointment->amount : (request ? request->amount : std::nullopt);

        const auto intent = DepositRefundIntents::read(db, bookingId);
        // The numbers of a corrupt intent are never used, but a refund status can still clear it.
        const bool readable = intent && !intent->corrupt;
        // A repeat of a refund that was finished before this intent was made.
        const bool staleEcho = readable && intent->prior >= 1 &&
                               ((refundCents && *refundCents <= intent->prior) ||
                                (!refundCents && previous == "refunded" && status == "refunded"));
        // "retained" settles only an intent of 0 cents, where the store meant to give nothing
        // back.
        const bool settles = intent && !staleEcho &&
                             (isDepositRefundState(status) || (status == "retained" && readable && intent->cents == 0));
        // The event names no amount, so the total comes from an intent that was sent: 1000
        // refunded before plus 500 now gives 1500.
        if (!refundCents && settles && readable && intent->sentAt)
            refundCents = intent->prior + intent->cents;

        // A total must lie between 0 and the deposit, both included. Without a known deposit it
        // cannot be checked and is not written.
        const bool valid = refundCents && *refundCents >= 0 && depositCents && *refundCents <= *depositCents;
        if (refundCents && !valid)
            report("booking_deposit_refund_invalid", "refund amount is negative or above the deposit: ignored",
                   {{"bookingId", bookingId}, {"status", status}, {"refundCents", *refundCents},
                    {"depositCents", depositEventOrNull(depositCents)}});
        // A refund total the cloud already moved past is never lowered by a late event.
        const bool lowering = valid && isDepositRefundState(previous) && isDepositRefundState(status) && appointment &&
                              appointment->refund && *appointment->refund > *refundCents;
        const bool writeRefund = valid && !lowering;

        Outcome out;
        // Updates all appointments of the booking, not just the picked one, and raises their
        // version. Without a total to write, the stored refund column is left alone.
        const int updatedAppointments =
            writeRefund ? db.execute("UPDATE appointments SET deposit_status = ?, deposit_refund_cents = ?, version = "
                                     "version + 1 WHERE cloud_booking_id = ?",
                                     {status, *refundCents, bookingId})
                        : db.execute("UPDATE appointments SET deposit_status = ?, version = version + 1 WHERE "
                                     "cloud_booking_id = ?",
                                     {status, bookingId});
        const int updatedRequests =
            db.execute("UPDATE booking_requests SET deposit_status = ? WHERE cloud_booking_id = ?", {status, bookingId});
        // A stale repeat keeps the intent, so the event for its own refund can still settle it.
        if (settles)
            DepositRefundIntents::clear(db, bookingId);
        // The picked rows still hold the values read before the updates. Without a row there is
        // nothing to book, and the orphan report below follows.
        if (appointment || request) {
            DepositMove move;
            move.bookingId = bookingId;
            move.appointmentId = appointment ? std::optional<std::int64_t>(appointment->id) : std::nullopt;
            move.previous = previous;
            move.status = status;
            move.depositCents = depositCents;
            move.refund = writeRefund ? refundCents : (appointment ? appointment->refund : std::nullopt);
            move.refundTotal = writeRefund ? refundCents : std::nullopt;
            bookDepositMove(db, move, [this](std::string type, std::string message, ordered_json context, bool risk) {
                report(std::move(type), std::move(message), std::move(context), risk);
            });
        }
        // Judged on the picked rows as they were before the updates, so an event that repeats
        // their status and total counts as no change.
        out.changed = (updatedAppointments > 0 && appointment &&
                       (appointment->status != status || (writeRefund && appointment->refund != refundCents))) ||
                      (updatedRequests > 0 && request && request->status != status);
        out.touched = updatedAppointments + updatedRequests;
        return out;
    });
    // Bumped only after the transaction call has returned, so an exception in it leaves the
    // revision as it was.
    if (outcome.changed)
        network::DepositStatusRevision::bump();
    if (outcome.touched == 0)
        report("booking_deposit_orphan_update", "deposit_updated for a booking with no local appointment or request",
               {{"bookingId", bookingId}, {"status", status}});
}

namespace {

// What the store keeps or gives back on this move, booked once.
void bookDepositMove(db::AppDatabase& db, const DepositMove& m, const DepositReport& report) {
    // This only reports and does not stop the booking: "refunded" to "retained" is still booked as
    // a forfeit, while "refunded" to "held" fits no case below. The last test leaves out a
    // repeated "retained", which is in both groups.
    if (isDepositSettledState(m.previous) && isDepositKeptState(m.status) && m.previous != m.status)
        report("booking_deposit_backward_move",
               "the cloud moved a settled deposit back to a kept state: the ledger assumes this never happens, so "
               "its rows may no longer match",
               {{"bookingId", m.bookingId}, {"previous", depositEventOrNull(m.previous)}, {"status", m.status},
                {"appointmentId", depositEventOrNull(m.appointmentId)}, {"depositCents", depositEventOrNull(m.depositCents)},
                {"refundCents", depositEventOrNull(m.refund)}},
               true);
    enum class Move { forfeitKept, reversalOfKept, forfeitOfPart, furtherRefund };
    Move move;
    // Examples: held to retained is forfeitKept, retained to refunded is reversalOfKept, captured
    // to refunding is forfeitOfPart, and refunding to refunded with a written total is
    // furtherRefund. Other moves, such as held to captured or a repeated "retained", book nothing.
    if (m.status == "retained" && m.previous != "retained")
        move = Move::forfeitKept;
    else if (isDepositRefundState(m.status) && m.previous == "retained")
        move = Move::reversalOfKept;
    else if (isDepositRefundState(m.status) && (m.previous == "held" || m.previous == "captured"))
        move = Move::forfeitOfPart;
    else if (isDepositRefundState(m.status) && isDepositRefundState(m.previous) && m.refundTotal && *m.refundTotal >= 1 && m.depositCents)
        move = Move::furtherRefund;
    else
        return;

    std::string kind;
    std::optional<std::int64_t> amount;
    if (m.depositCents) {
        const std::int64_t d = *m.depositCents;
        switch (move) {
        case Move::forfeitKept:
            // The store keeps the whole deposit: 5000 cents are booked as a forfeit of 5000.
            kind = "forfeit";
            amount = d;
            break;
        case Move::reversalOfKept:
            kind = "reversal";
            // Takes back what was booked as kept: a refund of 2000 from 5000 gives -2000. Without
            // a known refund the whole 5000 is reversed, and a refund never reverses more than the
            // deposit.
            amount = -(m.refund && *m.refund >= 1 ? std::min(*m.refund, d) : d);
            break;
        case Move::forfeitOfPart:
            // Of 5000 with 2000 refunded the store keeps 3000, booked as a forfeit. After a full
            // refund, or one of unknown size, the amount stays empty and no row is written.
            if (m.refund && *m.refund >= 1 && *m.refund < d) {
                kind = "forfeit";
                amount = d - *m.refund;
            }
            break;
        // Its amount depends on what the ledger already holds and is worked out below.
        case Move::furtherRefund:
            break;
        }
        // A deposit of 0 cents yields no ledger row.
        if (amount == 0)
            amount.reset();
    }
    // Captures by reference, so each report shows the kind and amount as they stand when it is
    // made, including those set later for a further refund.
    const auto contextOf = [&] {
        return ordered_json{{"bookingId", m.bookingId},
                            {"status", m.status},
                            {"appointmentId", depositEventOrNull(m.appointmentId)},
                            {"kind", kind.empty() ? ordered_json(nullptr) : ordered_json(kind)},
                            {"amountCents", depositEventOrNull(amount)}};
    };
    // A deposit the checkout took as payment was booked by the bill.
    if (move != Move::forfeitKept && m.appointmentId) {
        // When this cannot be read, nothing is booked, because a row here could count money the
        // bill already counted. The question needs an appointment id and is skipped without one.
        try {
            if (network::depositEverCreditedAtCheckout(db, *m.appointmentId))
                return;
        } catch (const std::exception& e) {
            report("booking_deposit_credit_read_failed",
                   std::string("could not read whether the deposit was credited at checkout: nothing recorded in the "
                               "ledger: ") +
                       e.what(),
                   contextOf(), true);
            return;
        }
    }
    // Comes after the checkout test, so a deposit credited there raises no report about a missing
    // amount.
    if (!m.depositCents) {
        report("booking_deposit_amount_missing",
               "deposit status moved but the booking has no deposit amount: nothing recorded in the ledger",
               {{"bookingId", m.bookingId}, {"status", m.status}}, false);
        return;
    }
    // Ends a full refund of a held or captured deposit, where the store keeps nothing. A further
    // refund has no amount yet and goes on.
    if (!amount && move != Move::furtherRefund)
        return;
    const DepositLedger ledger(db);
    std::string sourceKey;
    try {
        if (move == Move::furtherRefund) {
            const auto kept = ledger.keptByCloudEvents(m.bookingId);
            if (!kept) {
                report("booking_deposit_ledger_mixed",
                       "a further part refund cannot be booked: the booking also holds checkout or void ledger rows, "
                       "so what was refunded is not derivable from the books",
                       {{"bookingId", m.bookingId}, {"status", m.status}, {"appointmentId", depositEventOrNull(m.appointmentId)},
                        {"refundTotalCents", depositEventOrNull(m.refundTotal)}},
                       true);
                return;
            }
            // The deposit less what is kept is what the books show as refunded. With a deposit of
            // 5000, 3000 kept and a new total of 3500, the step is 3500 - 2000 = 1500. Once only
            // 1500 is kept, the same total gives 0 and nothing is booked. The step never exceeds
            // what is still kept.
            const std::int64_t further = std::min(*m.refundTotal - (*m.depositCents - *kept), *kept);
            if (further < 1)
                return;
            kind = "reversal";
            amount = -further;
            // The key is made from the new total, not from the step; the other moves pass an empty
            // key.
            sourceKey = DepositLedger::refundTotalKey(*m.refundTotal);
        }
        ledger.record(*amount, m.appointmentId, m.bookingId, kind, sourceKey);
    } catch (const std::exception& e) {
        // The exception stops here and does not leave the transaction callback, so a failed ledger
        // row does not undo the status change.
        report("booking_deposit_ledger_failed",
               std::string("could not record the deposit ledger row: ") + e.what() +
                   ": the status change committed without it and nothing retries it",
               contextOf(), true);
    }
}

} // namespace

} // namespace glimmerpad::online_booking
