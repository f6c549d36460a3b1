/*
 * Keeps a ticket's refund record as JSON text in one app_settings row, whose key ends in the
 * ticket id. Reading turns any stored text into a proof and marks it corrupt when a check fails,
 * so a damaged row still counts as a record. Changes to a row read it again inside a transaction
 * and go ahead only if it still is what the caller expects. The batch queries lead from keys over
 * tickets to appointments, and the functions at the end join them with refund intents and payments
 * to answer for many appointments at once.
 */
#include "core/deposits/deposit_refund_proofs.h"

#include "core/database/app_database.h"
#include "core/models/json_view.h"
#include "core/online_booking/deposit_refund_intents.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace glimmerpad::deposits {

namespace {

using nlohmann::ordered_json;
using models::JsonDocument;
using models::JsonView;

// Ticket 42 gives "deposit_ticket_refund:42". Several queries below spell the prefix out in their
// SQL, so a change of the constant must reach them too.
std::string proofKeyOf(std::int64_t ticketId) {
    return kDepositProofKeyPrefix + std::to_string(ticketId);
}

// The format writes no zone, so the time is turned to UTC first and the Z added by hand. Without
// the Z, decode would take the text for local time.
std::string proofIsoUtc(const QDateTime& at) {
    return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString() + "Z";
}

ordered_json proofTextOrNull(const std::optional<std::string>& v) {
    return v ? ordered_json(*v) : ordered_json(nullptr);
}

// 3 gives "?, ?, ?". 0 gives no marks, so the callers return early on an empty list.
std::string placeholders(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += i ? ", ?" : "?";
    return out;
}

template <class T>
std::vector<T> withoutDuplicates(const std::vector<T>& ids) {
    std::vector<T> out;
    std::set<T> seen;
    for (const T& id : ids)
        if (seen.insert(id).second)
            out.push_back(id);
    return out;
}

std::optional<std::int64_t> proofInt(const db::SqlValue& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return *i;
    if (const auto* d = std::get_if<double>(&v))
        return static_cast<std::int64_t>(*d);
    return std::nullopt;
}

std::optional<std::string> proofText(const db::SqlValue& v) {
    if (const auto* t = std::get_if<std::string>(&v))
        return *t;
    return std::nullopt;
}

// The ticket id a key names: the decimal digits after the prefix, exactly.
std::optional<std::int64_t> ticketOfKey(const std::string& key) {
    const std::string prefix = kDepositProofKeyPrefix;
    if (key.rfind(prefix, 0) != 0)
        return std::nullopt;
    const std::string rest = key.substr(prefix.size());
    // The largest 18-digit number fits a signed 64-bit integer, so stoll cannot overflow. Signs
    // and spaces are refused by the digit check.
    if (rest.empty() || rest.size() > 18 || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(rest);
}

std::vector<db::SqlValue> bindsOf(const std::vector<std::int64_t>& ids) {
    return std::vector<db::SqlValue>(ids.begin(), ids.end());
}

} // namespace

std::string DepositRefundProof::encoded() const {
    ordered_json out = ordered_json::object();
    out["v"] = 1;
    out["proofId"] = proofId;
    out["ticketId"] = ticketId;
    out["holdKey"] = holdKey;
    out["state"] = state == DepositProofState::done ? "done" : "pending";
    out["bookingId"] = bookingId;
    out["depositId"] = proofTextOrNull(depositId);
    out["amountCents"] = amountCents;
    out["cloudStatus"] = proofTextOrNull(cloudStatus);
    out["createdAt"] = createdAt ? ordered_json(proofIsoUtc(*createdAt)) : ordered_json(nullptr);
    // Bytes that are not valid UTF-8 are replaced rather than making dump throw, so a proof can be
    // stored whatever its texts hold.
    return out.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// The proof is filled only after the checks have passed. A failure returns a fresh proof with just
// the ticket id and the corrupt flag, so no half-read value reaches a caller.
DepositRefundProof DepositRefundProof::decode(std::int64_t ticketId, const std::string& text) {
    DepositRefundProof out;
    out.ticketId = ticketId;
    const auto corrupt = [ticketId] {
        DepositRefundProof bad;
        bad.ticketId = ticketId;
        bad.corrupt = true;
        return bad;
    };
    const auto doc = JsonDocument::tryParse(text);
    if (!doc || !doc->root().isObject())
        return corrupt();
    const JsonView v = doc->root();
    // A missing member and a null count alike: accepted if the member may be null, refused
    // otherwise. A member of another type is refused in both cases. A required text is thus
    // present once its check passes and can be dereferenced below.
    const auto textMember = [&v](const char* key, bool nullable, std::optional<std::string>& into) {
        const auto m = v.find(key);
        if (!m)
            return nullable;
        if (m->isNull())
            return nullable;
        if (!m->isText())
            return false;
        into = std::string(m->asText());
        return true;
    };
    std::optional<std::string> proofId, holdKey, bookingId, state, depositId, cloudStatus, createdAt;
    if (!textMember("proofId", false, proofId) || !textMember("holdKey", false, holdKey) || !textMember("bookingId", false, bookingId) ||
        !textMember("state", false, state) || !textMember("depositId", true, depositId) ||
        !textMember("cloudStatus", true, cloudStatus) || !textMember("createdAt", false, createdAt))
        return corrupt();
    if (*state != "pending" && *state != "done")
        return corrupt();
    const auto amount = v.find("amountCents");
    if (!amount || !amount->isNumber() || amount->isUnsigned())
        return corrupt();
    // Up to 9.0e15 a double holds whole numbers exactly, so the range check can be made on the
    // double and the cast below cannot overflow. An amount of 2500.9 is accepted and becomes 2500;
    // -2500.9 becomes -2500.
    const double cents = amount->isInteger() ? static_cast<double>(amount->asInt64()) : amount->asDouble();
    if (!std::isfinite(cents) || std::abs(cents) > 9.0e15)
        return corrupt();
    const QDateTime at = QDateTime::fromString(QString::fromStdString(*createdAt), Qt::ISODateWithMs);
    if (!at.isValid())
        return corrupt();
    out.proofId = *proofId;
    out.holdKey = *holdKey;
    out.bookingId = *bookingId;
    out.state = *state == "done" ? DepositProofState::done : DepositProofState::pending;
    out.depositId = depositId;
    out.cloudStatus = cloudStatus;
    out.amountCents = amount->isInteger() ? amount->asInt64() : static_cast<std::int64_t>(std::trunc(cents));
    out.createdAt = at.toUTC();
    return out;
}

ordered_json DepositRefundProof::toPublicJson() const {
    ordered_json out = ordered_json::object();
    out["proofId"] = proofId;
    out["ticketId"] = ticketId;
    out["depositId"] = proofTextOrNull(depositId);
    out["bookingId"] = bookingId;
    out["amountCents"] = amountCents;
    out["cloudStatus"] = proofTextOrNull(cloudStatus);
    out["createdAt"] = createdAt ? ordered_json(proofIsoUtc(*createdAt)) : ordered_json(nullptr);
    return out;
}

// Both arguments replace the stored values even when empty, so a caller that wants to keep the
// deposit id must pass it again.
DepositRefundProof DepositRefundProof::doneCopy(std::optional<std::string> status, std::optional<std::string> deposit) const {
    DepositRefundProof out = *this;
    out.state = DepositProofState::done;
    out.cloudStatus = std::move(status);
    out.depositId = std::move(deposit);
    out.corrupt = false;
    return out;
}

std::optional<std::string> DepositRefundProofs::rawValue(db::AppDatabase& db, std::int64_t ticketId) {
    const auto value = db.selectValue("SELECT value FROM app_settings WHERE key = ?", {proofKeyOf(ticketId)});
    if (!value)
        return std::nullopt;
    // A row whose value is not text still gives a text, so that it is told apart from a missing
    // row and the proof counts as stored.
    return proofText(*value).value_or("");
}

std::optional<DepositRefundProof> DepositRefundProofs::read(db::AppDatabase& db, std::int64_t ticketId) {
    const auto raw = rawValue(db, ticketId);
    if (!raw)
        return std::nullopt;
    return DepositRefundProof::decode(ticketId, *raw);
}

// Looks only at whether the row exists, so a proof in state done refuses as well, until the row is
// deleted.
std::optional<std::string> DepositRefundProofs::refusalWhilePending(db::AppDatabase& db, std::int64_t ticketId) {
    if (db.selectValue("SELECT 1 FROM app_settings WHERE key = ?", {proofKeyOf(ticketId)}))
        return std::string("deposit_reversal_pending");
    return std::nullopt;
}

bool DepositRefundProofs::anyExist(db::AppDatabase& db) {
    return db.selectValue("SELECT 1 FROM app_settings WHERE key GLOB 'deposit_ticket_refund:*' LIMIT 1").has_value();
}

std::vector<std::pair<std::optional<std::string>, DepositRefundProof>> DepositRefundProofs::all(db::AppDatabase& db) {
    std::vector<DepositRefundProof> proofs;
    // In LIKE an underscore matches any character and ASCII case is ignored, so ticketOfKey checks
    // the exact prefix again.
    for (const auto& row : db.select("SELECT key, value FROM app_settings WHERE key LIKE 'deposit_ticket_refund:%'")) {
        const auto key = proofText(row[0]);
        const auto ticket = key ? ticketOfKey(*key) : std::nullopt;
        if (ticket)
            proofs.push_back(DepositRefundProof::decode(*ticket, proofText(row[1]).value_or("")));
    }
    // Sorted as numbers; as text, ticket 10 would come before 9.
    std::sort(proofs.begin(), proofs.end(), [](const auto& a, const auto& b) { return a.ticketId < b.ticketId; });
    std::vector<std::pair<std::optional<std::string>, DepositRefundProof>> out;
    if (proofs.empty())
        return out;
    std::vector<db::SqlValue> binds;
    for (const auto& p : proofs)
        binds.emplace_back(p.ticketId);
    std::map<std::int64_t, std::string> bookings;
    for (const auto& row : db.select("SELECT t.id AS t, a.cloud_booking_id AS b FROM tickets t JOIN appointments a ON a.id = "
                                     "t.appointment_id WHERE t.id IN (" +
                                         placeholders(proofs.size()) + ") AND a.cloud_booking_id IS NOT NULL",
                                     binds))
        if (const auto t = proofInt(row[0]); t)
            if (const auto b = proofText(row[1]))
                bookings[*t] = *b;
    // The appointment's booking outranks the one written in the proof. A corrupt proof has no
    // readable booking to fall back on and is returned without one.
    for (auto& p : proofs) {
        std::optional<std::string> booking;
        if (const auto it = bookings.find(p.ticketId); it != bookings.end())
            booking = it->second;
        else if (!p.corrupt)
            booking = p.bookingId;
        out.emplace_back(std::move(booking), std::move(p));
    }
    return out;
}

// The key is rebuilt in SQL from each ticket's id, so the match needs no parsing and covers
// unreadable proofs too.
bool DepositRefundProofs::anyForAppointment(db::AppDatabase& db, std::int64_t appointmentId) {
    return db.selectValue("SELECT 1 FROM app_settings s JOIN tickets t ON s.key = 'deposit_ticket_refund:' || t.id WHERE "
                          "t.appointment_id = ?1 AND t.id <> ?2 LIMIT 1",
                          {appointmentId, std::int64_t{-1}})
        .has_value();
}

// If tickets 12 and 15 of an appointment both hold a proof, the result maps it to 12. Appointments
// without a proof are not in the map.
std::map<std::int64_t, std::int64_t> DepositRefundProofs::proofTicketsByAppointment(db::AppDatabase& db,
                                                                                     const std::vector<std::int64_t>& ids) {
    std::map<std::int64_t, std::int64_t> out;
    const auto unique = withoutDuplicates(ids);
    if (unique.empty())
        return out;
    for (const auto& row : db.select(std::string("SELECT t.appointment_id AS a, MIN(t.id) AS t FROM app_settings s JOIN "
                                                 "tickets t ON s.key = '") +
                                         kDepositProofKeyPrefix + "' || t.id WHERE t.appointment_id IN (" +
                                         placeholders(unique.size()) + ") GROUP BY t.appointment_id",
                                     bindsOf(unique)))
        if (const auto a = proofInt(row[0]), t = proofInt(row[1]); a && t)
            out[*a] = *t;
    return out;
}

// The read and the update share one transaction, so the row cannot be replaced between the check
// and the write. Sameness is judged by proofId alone, and the done copy is built from the caller's
// proof, not from the stored row.
DepositRefundProof DepositRefundProofs::markDone(db::AppDatabase& db, const DepositRefundProof& proof,
                                                 std::optional<std::string> cloudStatus,
                                                 std::optional<std::string> depositId) {
    return db.transaction([&] {
        const auto stored = read(db, proof.ticketId);
        if (!stored || stored->corrupt || stored->proofId != proof.proofId)
            throw DepositProofChanged("deposit proof " + proof.proofId + " of ticket " + std::to_string(proof.ticketId) +
                                      " is no longer the stored one");
        DepositRefundProof done = proof.doneCopy(std::move(cloudStatus), std::move(depositId));
        db.execute("UPDATE app_settings SET value = ? WHERE key = ?", {done.encoded(), proofKeyOf(proof.ticketId)});
        return done;
    });
}

// Unlike markDone, a changed or missing proof is passed over in silence. A corrupt row is not
// removed here, as its proofId cannot be read; that is left to discardCorrupt.
void DepositRefundProofs::deleteIf(db::AppDatabase& db, const std::string& proofId, std::int64_t ticketId) {
    db.transaction([&] {
        const auto stored = read(db, ticketId);
        if (stored && !stored->corrupt && stored->proofId == proofId)
            db.execute("DELETE FROM app_settings WHERE key = ?", {proofKeyOf(ticketId)});
    });
}

// False means nothing was deleted, because there is no row or because it can be read. The check
// runs inside the transaction so that a readable proof is not thrown away.
bool DepositRefundProofs::discardCorrupt(db::AppDatabase& db, std::int64_t ticketId) {
    return db.transaction([&] {
        const auto stored = read(db, ticketId);
        if (!stored || !stored->corrupt)
            return false;
        db.execute("DELETE FROM app_settings WHERE key = ?", {proofKeyOf(ticketId)});
        return true;
    });
}

std::set<std::int64_t> depositRefundsUnderWay(db::AppDatabase& db, const std::vector<std::int64_t>& appointmentIds) {
    std::set<std::int64_t> out;
    const auto unique = withoutDuplicates(appointmentIds);
    if (unique.empty())
        return out;
    for (const auto& [appointment, ticket] : DepositRefundProofs::proofTicketsByAppointment(db, unique))
        out.insert(appointment);
    std::map<std::int64_t, std::string> bookingOf;
    for (const auto& row : db.select("SELECT id, cloud_booking_id FROM appointments WHERE id IN (" +
                                         placeholders(unique.size()) + ")",
                                     bindsOf(unique)))
        if (const auto id = proofInt(row[0]))
            if (const auto booking = proofText(row[1]))
                bookingOf[*id] = *booking;
    std::vector<std::string> bookings;
    for (const auto& [id, booking] : bookingOf)
        bookings.push_back(booking);
    if (bookings.empty())
        return out;
    // Two appointments can share a booking. It is looked up once, and the loop below then marks
    // both: 5 and 8 with the same booking are both added if it has an intent.
    const auto withIntent = online_booking::DepositRefundIntents::bookingsWithIntent(db, withoutDuplicates(bookings));
    for (const auto& [id, booking] : bookingOf)
        if (withIntent.count(booking))
            out.insert(id);
    return out;
}

// Goes through the batch form so that both give the same answer.
bool depositRefundUnderWay(db::AppDatabase& db, std::int64_t appointmentId) {
    return depositRefundsUnderWay(db, {appointmentId}).count(appointmentId) > 0;
}

std::set<std::int64_t> appointmentsReturnedByBill(db::AppDatabase& db, const std::vector<std::int64_t>& appointmentIds) {
    std::set<std::int64_t> out;
    const auto unique = withoutDuplicates(appointmentIds);
    if (unique.empty())
        return out;
    // A payment of -20 counts on any ticket, one of 20 only on a voided ticket, and 0 on neither.
    // DISTINCT folds several such payments of one appointment into one row.
    for (const auto& row : db.select("SELECT DISTINCT t.appointment_id AS id FROM payments p JOIN tickets t ON t.id = "
                                     "p.ticket_id WHERE p.method = 'online_deposit' AND (p.amount < 0 OR (t.status = "
                                     "'voided' AND p.amount > 0)) AND t.appointment_id IN (" +
                                         placeholders(unique.size()) + ")",
                                     bindsOf(unique)))
        if (const auto id = proofInt(row[0]))
            out.insert(*id);
    return out;
}

} // namespace glimmerpad::deposits
