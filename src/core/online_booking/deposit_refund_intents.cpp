/*
 * Keeps at most one open deposit refund per booking as JSON in app_settings, keyed by a prefix
 * plus the booking id. put writes the intent and raises the refund total on the booking's
 * appointments in one transaction, saving what they showed before. markAttempted stamps the time
 * of sending; markNotApplied and cancel use the saved values to put the totals back, the first
 * keeping the intent and the second deleting it. Text that cannot be decoded becomes an intent
 * flagged corrupt, which still blocks a new put until it is cleared, cancelled or discarded.
 */
#include "core/online_booking/deposit_refund_intents.h"

#include "core/appointments/appointment_text.h"
#include "core/database/app_database.h"

#include <nlohmann/json.hpp>

#include <QTimeZone>

#include <cmath>

namespace glimmerpad::online_booking {

namespace {

using nlohmann::ordered_json;

std::string intentKeyOf(const std::string& bookingId) {
    return kDepositRefundKeyPrefix + bookingId;
}

// The format has no zone part, so the time is converted to UTC before the literal "Z" is added;
// 14:00 at +02:00 becomes "12:00:00.000Z".
std::string intentIsoUtc(const QDateTime& at) {
    return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString() + "Z";
}

// Throws on anything but a readable time, which decode turns into a corrupt intent. The trailing
// "Z" matters, since Qt reads ISO text without an offset as local time.
QDateTime intentParsedUtc(const ordered_json& value) {
    if (!value.is_string())
        throw std::runtime_error("not a time");
    const QDateTime parsed = QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODateWithMs);
    if (!parsed.isValid())
        throw std::runtime_error("unreadable time");
    return parsed.toUTC();
}

// Fractions are cut toward zero, so 12.9 gives 12 and -12.9 gives -12. The finite check comes
// first because casting an infinity or NaN to an integer is undefined.
std::int64_t intentTruncated(const ordered_json& value) {
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    const double d = value.get<double>();
    if (!std::isfinite(d))
        throw std::runtime_error("not a number");
    return static_cast<std::int64_t>(std::trunc(d));
}

// None for any value that is not text, not just for NULL.
std::optional<std::string> intentText(const db::SqlValue& v) {
    if (const auto* text = std::get_if<std::string>(&v))
        return *text;
    return std::nullopt;
}

// Keeps NULL apart from 0, so a restore can put back an appointment that had no refund total.
std::optional<std::int64_t> intentInt(const db::SqlValue& v) {
    if (std::holds_alternative<std::nullptr_t>(v))
        return std::nullopt;
    return network::apptInt(v);
}

db::SqlValue intentSqlOrNull(const std::optional<std::int64_t>& v) {
    return v ? db::SqlValue(*v) : db::SqlValue(nullptr);
}

// Each entry with a status goes back to its recorded total while the appointment still shows what
// the intent wrote and the status it had then; appointments changed since are left alone.
void restoreIntentTotals(db::AppDatabase& db, const DepositRefundIntent& intent) {
    // The total put wrote to the appointments: with 1000 refunded before and 500 asked now, just
    // rows still showing 1500 qualify for the restore.
    const std::int64_t written = intent.prior + intent.cents;
    for (const auto& [appointmentId, before] : intent.previous) {
        // Without a recorded status there is nothing to compare the appointment with, so it keeps
        // its present total.
        if (!before.status)
            continue;
        // Total and status are tested in the UPDATE itself, so an appointment that no longer
        // matches is skipped and its version is not raised.
        db.execute("UPDATE appointments SET deposit_refund_cents = ?, version = version + 1 WHERE id = ? AND "
                   "deposit_refund_cents = ? AND status = ?",
                   {intentSqlOrNull(before.cents), appointmentId, written, *before.status});
    }
}

// An UPDATE rather than an upsert: if the intent has been deleted, this does not bring it back.
void rewriteIntent(db::AppDatabase& db, const DepositRefundIntent& intent) {
    db.execute("UPDATE app_settings SET value = ? WHERE key = ?", {intent.encoded(), intentKeyOf(intent.bookingId)});
}

} // namespace

std::string DepositRefundIntent::encoded() const {
    ordered_json out = ordered_json::object();
    out["v"] = 2;
    out["bookingId"] = bookingId;
    out["depositId"] = depositId ? ordered_json(*depositId) : ordered_json(nullptr);
    out["cents"] = cents;
    // Left out when zero; decode reads a missing prior as 0.
    if (prior != 0)
        out["prior"] = prior;
    out["createdAt"] = createdAt ? ordered_json(intentIsoUtc(*createdAt)) : ordered_json(nullptr);
    out["sentAt"] = sentAt ? ordered_json(intentIsoUtc(*sentAt)) : ordered_json(nullptr);
    ordered_json before = ordered_json::object();
    for (const auto& [id, entry] : previous)
        before[std::to_string(id)] = {{"cents", entry.cents ? ordered_json(*entry.cents) : ordered_json(nullptr)},
                                      {"status", entry.status ? ordered_json(*entry.status) : ordered_json(nullptr)}};
    out["previous"] = std::move(before);
    // Invalid UTF-8 is replaced instead of making dump throw, so a damaged id or status cannot
    // stop the intent from being stored.
    return out.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// Never lets a std::exception out: a parse error, a wrong type or a bad number ends in a corrupt
// intent. The layout is judged by the members found, not by the "v" number.
DepositRefundIntent DepositRefundIntent::decode(const std::string& bookingId, const std::string& text) {
    DepositRefundIntent out;
    out.bookingId = bookingId;
    try {
        const ordered_json v = ordered_json::parse(text);
        if (!v.is_object())
            throw std::runtime_error("not an object");
        const auto member = [&v](const char* key) -> const ordered_json* {
            const auto it = v.find(key);
            return it == v.end() ? nullptr : &*it;
        };
        const auto* previous = member("previous");
        const auto* sentAt = member("sentAt");
        const auto* depositId = member("depositId");
        const auto* cents = member("cents");
        const auto* prior = member("prior");
        const auto* createdAt = member("createdAt");
        // cents and createdAt are required. The other members may be missing, and sentAt and
        // depositId may also be null; a member of the wrong type spoils the whole intent.
        if ((previous && !previous->is_object()) || (sentAt && !sentAt->is_string() && !sentAt->is_null()) ||
            (depositId && !depositId->is_string() && !depositId->is_null()) || !cents || !cents->is_number() ||
            (prior && !prior->is_number()) || !createdAt || !createdAt->is_string())
            throw std::runtime_error("wrong member type");
        out.cents = intentTruncated(*cents);
        out.prior = prior ? intentTruncated(*prior) : 0;
        if (depositId && depositId->is_string())
            out.depositId = depositId->get<std::string>();
        out.createdAt = intentParsedUtc(*createdAt);
        if (sentAt && sentAt->is_string())
            out.sentAt = intentParsedUtc(*sentAt);
        if (previous)
            for (const auto& [name, entry] : previous->items()) {
                std::size_t used = 0;
                const std::int64_t id = std::stoll(name, &used);
                // stoll stops at the first character it cannot use, so "12x" would pass as 12
                // without this length check.
                if (used != name.size())
                    throw std::runtime_error("appointment id");
                Before before;
                // An entry can be an object with cents and status, a bare number meaning cents
                // alone, or null meaning neither. The last two leave the status empty, so
                // restoreIntentTotals passes them over.
                if (entry.is_object()) {
                    if (const auto c = entry.find("cents"); c != entry.end() && !c->is_null()) {
                        if (!c->is_number())
                            throw std::runtime_error("cents");
                        before.cents = intentTruncated(*c);
                    }
                    if (const auto s = entry.find("status"); s != entry.end() && !s->is_null()) {
                        if (!s->is_string())
                            throw std::runtime_error("status");
                        before.status = s->get<std::string>();
                    }
                } else if (entry.is_number()) {
                    before.cents = intentTruncated(entry);
                } else if (!entry.is_null()) {
                    throw std::runtime_error("previous entry");
                }
                out.previous[id] = before;
            }
    } catch (const std::exception&) {
        // A fresh object is returned so that fields filled in before the failure do not leak out;
        // a corrupt intent carries just its booking id and the flag.
        DepositRefundIntent corrupt;
        corrupt.bookingId = bookingId;
        corrupt.corrupt = true;
        return corrupt;
    }
    return out;
}

// None means there is no row. A row whose value is not text still counts as present, which is what
// makes put refuse the booking.
std::optional<std::string> DepositRefundIntents::rawValue(db::AppDatabase& db, const std::string& bookingId) {
    const auto value = db.selectValue("SELECT value FROM app_settings WHERE key = ?", {intentKeyOf(bookingId)});
    if (!value)
        return std::nullopt;
    return intentText(*value).value_or(std::string());
}

std::optional<DepositRefundIntent> DepositRefundIntents::read(db::AppDatabase& db, const std::string& bookingId) {
    const auto raw = rawValue(db, bookingId);
    if (!raw)
        return std::nullopt;
    return DepositRefundIntent::decode(bookingId, *raw);
}

std::vector<DepositRefundIntent> DepositRefundIntents::all(db::AppDatabase& db) {
    std::vector<DepositRefundIntent> out;
    const std::string prefix = kDepositRefundKeyPrefix;
    for (const auto& row : db.select("SELECT key, value FROM app_settings WHERE key LIKE 'deposit_tab_refund:%' ORDER BY key")) {
        const std::string key = intentText(row[0]).value_or("");
        // LIKE is looser than a prefix test, because "_" matches any single character, so the key
        // is checked again before its prefix is cut off.
        if (key.rfind(prefix, 0) != 0)
            continue;
        out.push_back(DepositRefundIntent::decode(key.substr(prefix.size()), intentText(row[1]).value_or("")));
    }
    return out;
}

bool DepositRefundIntents::anyExist(db::AppDatabase& db) {
    // GLOB takes the underscores literally, so no second check of the key is needed here.
    return db.selectValue("SELECT 1 FROM app_settings WHERE key GLOB 'deposit_tab_refund:*' LIMIT 1").has_value();
}

std::set<std::string> DepositRefundIntents::bookingsWithIntent(db::AppDatabase& db, const std::vector<std::string>& ids) {
    std::set<std::string> out;
    if (ids.empty())
        return out;
    const std::set<std::string> distinct(ids.begin(), ids.end());
    std::vector<db::SqlValue> binds;
    for (const auto& id : distinct)
        binds.emplace_back(intentKeyOf(id));
    // The result holds plain booking ids, so the key prefix is cut off again.
    const std::size_t prefix = std::string(kDepositRefundKeyPrefix).size();
    for (const auto& row :
         db.select("SELECT key FROM app_settings WHERE key IN " + network::apptPlaceholders(binds.size()), binds))
        out.insert(std::get<std::string>(row[0]).substr(prefix));
    return out;
}

std::set<std::int64_t> DepositRefundIntents::appointmentsWithIntent(db::AppDatabase& db,
                                                                     const std::vector<std::int64_t>& ids) {
    std::set<std::int64_t> out;
    // Most of the work is skipped when no refund is open at all: a single lookup then replaces the
    // appointment query.
    if (ids.empty() || !anyExist(db))
        return out;
    const std::set<std::int64_t> distinct(ids.begin(), ids.end());
    const std::vector<std::int64_t> unique(distinct.begin(), distinct.end());
    // Several appointments can share a booking, so the ids are grouped before the lookup. If 4 and
    // 5 share a booking with an intent and just 4 was asked for, the result is {4}.
    std::map<std::string, std::vector<std::int64_t>> ofBooking;
    std::vector<std::string> bookings;
    for (const auto& row : db.select("SELECT id, cloud_booking_id FROM appointments WHERE cloud_booking_id IS NOT NULL "
                                     "AND id IN " +
                                         network::apptPlaceholders(unique.size()),
                                     network::apptBinds(unique))) {
        const std::string booking = std::get<std::string>(row[1]);
        ofBooking[booking].push_back(network::apptInt(row[0]));
        bookings.push_back(booking);
    }
    for (const std::string& booking : bookingsWithIntent(db, bookings))
        for (const std::int64_t id : ofBooking[booking])
            out.insert(id);
    return out;
}

// Refusals are settled before the first write: an intent already there, then a blocking deposit
// status, then the caller's check. A refused put leaves the database as it was, apart from what
// check itself does, and its totalCents is just the amount asked for.
DepositRefundPut DepositRefundIntents::put(db::AppDatabase& db, const std::string& bookingId, std::int64_t refundCents,
                                           std::optional<std::int64_t> cloudRefundedCents,
                                           std::optional<std::string> depositId, const QDateTime& now,
                                           const std::function<std::optional<std::string>()>& check) {
    return db.transaction([&]() -> DepositRefundPut {
        DepositRefundPut result;
        result.totalCents = refundCents;
        // The raw row is tested rather than a decoded intent, so a corrupt one also blocks a
        // second refund.
        if (rawValue(db, bookingId)) {
            result.refusal = "deposit_refund_in_progress";
            return result;
        }
        const auto appointments = db.select("SELECT id, deposit_status, deposit_refund_cents, status FROM appointments "
                                            "WHERE cloud_booking_id = ? ORDER BY id",
                                            {bookingId});
        const auto requests =
            db.select("SELECT deposit_status FROM booking_requests WHERE cloud_booking_id = ? ORDER BY id", {bookingId});
        std::vector<std::optional<std::string>> statuses;
        for (const auto& row : appointments)
            statuses.push_back(intentText(row[1]));
        for (const auto& row : requests)
            statuses.push_back(intentText(row[0]));
        bool refundedBefore = false;
        for (const auto& status : statuses) {
            // One blocking status is enough, whether it sits on an appointment or on a booking
            // request. A missing status is an empty optional and equals none of these.
            if (status == "refunding" || status == "refund_failed" || status == "refunded_externally") {
                result.refusal = "wrong_state";
                result.status = status;
                return result;
            }
            refundedBefore |= status == "refunded";
        }
        // Runs inside the transaction, after the state checks and right before the writes, so what
        // it reads from this database still holds when the intent is stored.
        if (check)
            if (auto refusal = check()) {
                result.refusal = std::move(refusal);
                return result;
            }
        std::int64_t prior = 0;
        if (refundedBefore) {
            // The highest known earlier refund wins. With 1000 from the cloud and 1200 on a
            // refunded appointment, prior is 1200, and a new refund of 500 makes the total 1700. A
            // negative or missing cloud figure counts as 0.
            prior = std::max<std::int64_t>(0, cloudRefundedCents.value_or(0));
            for (const auto& row : appointments)
                if (intentText(row[1]) == "refunded")
                    prior = std::max(prior, intentInt(row[2]).value_or(0));
        }
        DepositRefundIntent intent;
        intent.bookingId = bookingId;
        intent.depositId = std::move(depositId);
        intent.cents = refundCents;
        intent.prior = prior;
        intent.createdAt = now.toUTC();
        // Taken from the rows selected above, before the UPDATE below overwrites their totals;
        // these are the values a restore goes back to.
        for (const auto& row : appointments)
            intent.previous[network::apptInt(row[0])] = {intentInt(row[2]), intentText(row[3])};
        db.execute("INSERT INTO app_settings (key, value) VALUES (?, ?)", {intentKeyOf(bookingId), intent.encoded()});
        // Every appointment of the booking gets the same combined total, earlier refunds included.
        // restoreIntentTotals works out the same sum to recognise these rows, so the two must
        // change together.
        db.execute("UPDATE appointments SET deposit_refund_cents = ?, version = version + 1 WHERE cloud_booking_id = ?",
                   {prior + refundCents, bookingId});
        result.totalCents = prior + refundCents;
        result.written = true;
        return result;
    });
}

// Stores the time alone and leaves the appointments' totals untouched. A corrupt intent is
// skipped, because rewriting it would replace the stored text with one that has lost its contents.
void DepositRefundIntents::markAttempted(db::AppDatabase& db, const std::string& bookingId, const QDateTime& at) {
    auto intent = read(db, bookingId);
    if (!intent || intent->corrupt)
        return;
    intent->sentAt = at.toUTC();
    rewriteIntent(db, *intent);
}

void DepositRefundIntents::markNotApplied(db::AppDatabase& db, const std::string& bookingId) {
    db.transaction([&] {
        auto intent = read(db, bookingId);
        if (!intent || intent->corrupt)
            return;
        // Totals go back but the intent stays, now without a sent time, so put keeps refusing the
        // booking until the intent is removed. The transaction keeps totals and intent in step.
        restoreIntentTotals(db, *intent);
        intent->sentAt.reset();
        rewriteIntent(db, *intent);
    });
}

void DepositRefundIntents::cancel(db::AppDatabase& db, const std::string& bookingId) {
    db.transaction([&] {
        const auto intent = read(db, bookingId);
        if (!intent)
            return;
        // A corrupt intent has no saved values to restore, so it is simply deleted and the
        // appointments keep the totals they show.
        if (!intent->corrupt)
            restoreIntentTotals(db, *intent);
        clear(db, bookingId);
    });
}

// Deletes the record alone. The raised totals stay on the appointments, and with the saved values
// gone they can no longer be put back from here.
void DepositRefundIntents::clear(db::AppDatabase& db, const std::string& bookingId) {
    db.execute("DELETE FROM app_settings WHERE key = ?", {intentKeyOf(bookingId)});
}

bool DepositRefundIntents::discardCorrupt(db::AppDatabase& db, const std::string& bookingId) {
    return db.transaction([&] {
        const auto intent = read(db, bookingId);
        // A readable intent is left in place and gives false, so this cannot drop a refund that
        // can still be followed up. Reading and deleting share a transaction, so the row judged
        // corrupt is the row removed.
        if (!intent || !intent->corrupt)
            return false;
        clear(db, bookingId);
        return true;
    });
}

} // namespace glimmerpad::online_booking
