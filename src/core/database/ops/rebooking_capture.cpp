/*
 * Generates the SQLite triggers that append a row to rebooking_events when appointments or
 * ticket_services change, and keeps the checkpoints that say how far that stream can be relied on.
 * The single rebooking_capture_state row is the shared memory: the triggers and the methods here
 * both read and advance its counters, clock floor and quality. bootstrapIfNeeded opens a stream
 * when the store has none and then installs the triggers; checkpoint extends coverage as events
 * arrive, and invalidate ends the healthy state. A quarantined stream still records events but
 * gets no more coverage checkpoints until a new baseline replaces it.
 */
#include "core/database/ops/rebooking_capture.h"

#include "core/database/app_database.h"

#include <QDateTime>
#include <QUuid>

#include <algorithm>
#include <regex>
#include <stdexcept>

namespace glimmerpad::db {

namespace {

// One source table and how its rows become events. A null scheduledAt or completedAt means the
// table has no such column, and the event stores NULL there.
struct SourceMapping {
    const char* table;
    const char* kind;
    // An update that leaves all of these columns unchanged writes no event, so a column added to
    // the event must be added here too.
    std::vector<const char*> watched;
    const char* scheduledAt;   // the event's scheduled_at, as an expression over the row
    const char* completedAt;
};

// The order here fixes the order of the names, create statements and drop statements, which all
// loop over this list.
const std::vector<SourceMapping>& mappings() {
    static const std::vector<SourceMapping> list{
        {"ticket_services", "service_state", {"customer_id", "status", "completed_at"}, nullptr, "completed_at"},
        {"appointments", "appointment_state", {"customer_id", "status", "scheduled_at"}, "scheduled_at", nullptr},
    };
    return list;
}

const char* const kOperations[] = {"ins", "upd", "del"};

// The trigger's clock: the override when one is set, else the database's own, in whole seconds.
const char* const kClock = "COALESCE((SELECT seconds FROM rebooking_test_clock_override WHERE singleton = 1), "
                           "CAST(strftime('%s', 'now') AS INTEGER))";

// Builds the trigger step that writes the event. It selects from the state row after the clock
// step has raised event_seq, so with event_seq going from 41 to 42 the event gets id 42,
// stream_seq 42 and key "<stream>:42". Without a state row the SELECT yields nothing, and the
// source write goes through unrecorded. A pending correction supplies its own effective time;
// recorded_at stays the sampled clock.
std::string eventInsert(const SourceMapping& m, const std::string& row, bool isDelete) {
    const std::string scheduled = m.scheduledAt ? row + "." + m.scheduledAt : std::string("NULL");
    const std::string completed = m.completedAt ? row + "." + m.completedAt : std::string("NULL");
    return "INSERT INTO rebooking_events (evidence_key, id, stream_id, stream_seq, kind, fact_id, effective_at, "
           "recorded_at, replaces_event_id, is_retraction, customer_id, status, scheduled_at, completed_at, "
           "is_deleted) SELECT stream_id || ':' || event_seq, event_seq, stream_id, event_seq, '" +
           std::string(m.kind) + "', " + row + ".id, COALESCE(correction_effective_at, sampled_seconds), " +
           "sampled_seconds, correction_replaces_event_id, correction_is_retraction, " + row + ".customer_id, " +
           row + ".status, " + scheduled + ", " + completed + ", " + (isDelete ? "1" : "0") +
           " FROM rebooking_capture_state WHERE singleton = 1;";
}

// The v2 is the generation of the trigger body. installSourceTriggers compares names alone, so a
// changed body needs a new number here, and the name it replaces needs its own drop statement.
std::string triggerName(const SourceMapping& m, const char* op) {
    return std::string("rebooking_capture_v2_") + m.table + "_" + op;
}

std::string statementFor(const SourceMapping& m, const char* op) {
    const bool isDelete = std::string_view(op) == "del";
    // A delete trigger has no NEW row in SQLite, so the event keeps the last values of the row
    // that went.
    const std::string row = isDelete ? "OLD" : "NEW";
    std::string sql = "CREATE TRIGGER IF NOT EXISTS " + triggerName(m, op) + "\n";
    if (std::string_view(op) == "ins")
        sql += std::string("AFTER INSERT ON ") + m.table + "\n";
    else if (std::string_view(op) == "upd") {
        sql += std::string("AFTER UPDATE ON ") + m.table + "\nWHEN ";
        // IS NOT compares NULL as a value, so completed_at going from NULL to a time counts as a
        // change; with <> the comparison would be NULL and the event would be lost.
        for (std::size_t i = 0; i < m.watched.size(); ++i)
            sql += (i ? " OR " : "") + std::string("NEW.") + m.watched[i] + " IS NOT OLD." + m.watched[i];
        sql += "\n";
    } else
        sql += std::string("AFTER DELETE ON ") + m.table + "\n";
    // The steps below depend on their order, since each reads what the one before left in the
    // state row. With floor_seconds at 1000, a clock of 800 is sampled as 1000, while 650 stays
    // 650 and sets off the anomaly step.
    sql += "BEGIN\n";
    // The clock step: a reading up to 300 s behind the highest one seen is clamped to it.
    sql += std::string("UPDATE rebooking_capture_state SET event_seq = event_seq + 1, sampled_seconds = CASE WHEN ") +
           kClock + " < floor_seconds AND " + kClock + " >= floor_seconds - 300 THEN floor_seconds ELSE " + kClock +
           " END WHERE singleton = 1;\n";
    // The event comes before the anomaly step, so the reading that quarantines the stream is still
    // recorded and the checkpoint's at_stream_seq points at it.
    sql += eventInsert(m, row, isDelete) + "\n";
    // The anomaly step: the first reading further behind quarantines a healthy stream.
    sql += "INSERT INTO rebooking_checkpoints (evidence_key, id, stream_id, protocol_version, kind, "
           "invalidation_reason, at_stream_seq, observed_at) SELECT stream_id || ':' || (checkpoint_id + 1), "
           "checkpoint_id + 1, stream_id, 2, 'invalidate', 'clock_anomaly', event_seq, sampled_seconds FROM "
           "rebooking_capture_state WHERE singleton = 1 AND quality = 'healthy' AND sampled_seconds < floor_seconds;\n";
    // Repeats the condition of the insert above, so the counter moves exactly when a checkpoint
    // was written. Quality must still be unchanged at this point.
    sql += "UPDATE rebooking_capture_state SET checkpoint_id = checkpoint_id + 1 WHERE singleton = 1 AND "
           "quality = 'healthy' AND sampled_seconds < floor_seconds;\n";
    // Last, because both statements above test for 'healthy'. SQLite evaluates the right-hand
    // sides on the old row, so the CASE sees the floor from before this update. The floor never
    // falls: after a reading of 650 it stays at 1000.
    sql += "UPDATE rebooking_capture_state SET quality = CASE WHEN sampled_seconds < floor_seconds THEN "
           "'quarantined' ELSE quality END, floor_seconds = MAX(floor_seconds, sampled_seconds) WHERE singleton = 1;\n";
    sql += "END;";
    return sql;
}

std::string newStreamId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
}

// NULL and text become 0, and a real number loses its fraction.
std::int64_t integerOf(const SqlValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return *i;
    if (const auto* d = std::get_if<double>(&value))
        return static_cast<std::int64_t>(*d);
    return 0;
}

// A value that is not text, NULL included, becomes an empty string.
std::string textOf(const SqlValue& value) {
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    return {};
}

} // namespace

bool isCanonicalRebookingStreamId(const std::string& text) {
    static const std::regex pattern("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    return std::regex_match(text, pattern);
}

// Gives the same form that the trigger SQL builds with stream_id || ':' || event_seq. The stream
// is checked before the id, so its message wins when both are wrong.
std::string makeEvidenceKey(const std::string& streamId, std::int64_t id) {
    if (!isCanonicalRebookingStreamId(streamId))
        throw std::invalid_argument("streamId: must be a canonical lowercase UUID");
    if (id <= 0)
        throw std::invalid_argument("id: must be a positive local id");
    return streamId + ":" + std::to_string(id);
}

const std::vector<std::string>& rebookingSourceTriggerNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const SourceMapping& m : mappings())
            for (const char* op : kOperations)
                out.push_back(triggerName(m, op));
        return out;
    }();
    return names;
}

std::vector<std::string> buildRebookingSourceTriggerStatements() {
    std::vector<std::string> out;
    for (const SourceMapping& m : mappings())
        for (const char* op : kOperations)
            out.push_back(statementFor(m, op));
    return out;
}

// Dropping both generations lets a database with either set, or a mix of them, end up with none.
std::vector<std::string> buildRebookingSourceTriggerDropStatements() {
    std::vector<std::string> out;
    for (const SourceMapping& m : mappings())
        for (const char* op : kOperations) {
            out.push_back(std::string("DROP TRIGGER IF EXISTS rebooking_capture_") + m.table + "_" + op + ";");
            out.push_back("DROP TRIGGER IF EXISTS " + triggerName(m, op) + ";");
        }
    return out;
}

void RebookingCapture::installSourceTriggers() {
    std::vector<std::string> found;
    for (const auto& row : db_.select("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
                                      "'rebooking_capture%'"))
        found.push_back(textOf(row[0]));
    const auto& names = rebookingSourceTriggerNames();
    // Trigger names are unique in a database, so equal counts plus every expected name found means
    // the two sets are the same. A leftover of the earlier generation makes the count seven and
    // forces a reinstall.
    const bool current = found.size() == names.size() &&
                         std::all_of(names.begin(), names.end(), [&found](const std::string& n) {
                             return std::find(found.begin(), found.end(), n) != found.end();
                         });
    if (current)
        return;
    for (const std::string& drop : buildRebookingSourceTriggerDropStatements())
        db_.execute(drop);
    for (const std::string& create : buildRebookingSourceTriggerStatements())
        db_.execute(create);
}

void RebookingCapture::removeSourceTriggers() {
    for (const std::string& drop : buildRebookingSourceTriggerDropStatements())
        db_.execute(drop);
}

// The comparison is strict, so a service completed exactly at `now` does not count, and neither
// does one whose completed_at is NULL.
bool RebookingCapture::hasFutureCompletedAt(std::int64_t now) {
    const auto f = db_.selectValue("SELECT EXISTS(SELECT 1 FROM ticket_services WHERE completed_at > ?) AS f", {now});
    return f && integerOf(*f) == 1;
}

// The stream id is checked before the transaction opens, so a bad one leaves the existing stream
// in place.
void RebookingCapture::initializeBaseline(std::int64_t now, const std::string& startReason, const std::string& storeId,
                                          const std::string& streamId) {
    if (!isCanonicalRebookingStreamId(streamId))
        throw std::invalid_argument("streamId: must be a canonical lowercase UUID");
    db_.transaction([&] {
        // The state table holds one row, so the previous stream's row must go before the new one
        // is inserted. Its events and checkpoints are left as they are.
        db_.execute("DELETE FROM rebooking_capture_state WHERE singleton = 1");
        const bool healthy = !hasFutureCompletedAt(now);
        // Numbers appointments first, then services, each by id. Appointments 5 and 9 with service
        // 3 become events 1, 2 and 3. All of them take `now` as both effective and recorded time.
        db_.execute("INSERT INTO rebooking_events (evidence_key, id, stream_id, stream_seq, kind, fact_id, effective_at, "
                    "recorded_at, replaces_event_id, is_retraction, customer_id, status, scheduled_at, completed_at, "
                    "is_deleted) SELECT ?1 || ':' || n, n, ?1, n, kind, fact_id, ?2, ?2, NULL, 0, customer_id, status, "
                    "scheduled_at, completed_at, 0 FROM (SELECT ROW_NUMBER() OVER (ORDER BY source, id) AS n, kind, "
                    "id AS fact_id, customer_id, status, scheduled_at, completed_at FROM ("
                    "SELECT 0 AS source, id, 'appointment_state' AS kind, customer_id, status, scheduled_at, "
                    "NULL AS completed_at FROM appointments UNION ALL SELECT 1, id, 'service_state', customer_id, "
                    "status, NULL, completed_at FROM ticket_services))",
                    {streamId, now});
        // The numbering has no gaps and starts at 1, so the count is also the last sequence used;
        // with both tables empty it is 0. The triggers continue from it, so after three baseline
        // events the next change becomes event 4.
        const std::int64_t n =
            integerOf(db_.selectValue("SELECT COUNT(*) AS c FROM rebooking_events WHERE stream_id = ?", {streamId})
                          .value_or(SqlValue(std::int64_t{0})));
        // checkpoint_id starts at 1 when healthy, matching the coverage row written below, and at
        // 0 when quarantined, where no such row is written. `now` becomes the first clock floor
        // for the triggers.
        db_.execute("INSERT INTO rebooking_capture_state (singleton, store_id, stream_id, event_seq, checkpoint_id, "
                    "sampled_seconds, floor_seconds, quality, start_reason, predecessor_stream_id, coverage_start_at, "
                    "baseline_end_seq, correction_kind, correction_fact_id, correction_replaces_event_id, "
                    "correction_effective_at, correction_is_retraction) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, "
                    "NULL, NULL, NULL, NULL, 0)",
                    {storeId, streamId, n, std::int64_t{healthy ? 1 : 0}, now, now,
                     std::string(healthy ? "healthy" : "quarantined"), startReason, now, n});
        if (healthy)
            db_.execute("INSERT INTO rebooking_checkpoints (evidence_key, id, stream_id, protocol_version, kind, "
                        "coverage_start_at, baseline_end_seq, through_seq, verified_through, start_reason, "
                        "predecessor_stream_id) VALUES (?, 1, ?, 2, 'coverage', ?, ?, ?, ?, ?, NULL)",
                        {streamId + ":1", streamId, now, n, n, now, startReason});
    });
}

// Another store's id starts a fresh stream under a new UUID. A quarantined stream of the same
// store is kept, since quality is not looked at here.
void RebookingCapture::bootstrapIfNeeded(std::int64_t now, const std::string& storeId) {
    const auto state = db_.select("SELECT store_id FROM rebooking_capture_state WHERE singleton = 1");
    if (state.empty() || textOf(state[0][0]) != storeId)
        initializeBaseline(now, "bootstrap", storeId, newStreamId());
    // Comes after the baseline, so newly made triggers find a state row to number their events
    // from.
    installSourceTriggers();
}

void RebookingCapture::checkpoint(std::int64_t now) {
    db_.transaction([&] {
        const auto state = db_.select("SELECT stream_id, event_seq, checkpoint_id, quality, coverage_start_at, "
                                      "baseline_end_seq, start_reason, predecessor_stream_id FROM "
                                      "rebooking_capture_state WHERE singleton = 1");
        // Leaving here, or when nothing is due below, ends the transaction without a write.
        if (state.empty() || textOf(state[0][3]) != "healthy")
            return;
        const auto& s = state[0];
        const std::string stream = textOf(s[0]);
        const std::int64_t eventSeq = integerOf(s[1]);
        const auto last = db_.select("SELECT through_seq, verified_through FROM rebooking_checkpoints WHERE "
                                     "stream_id = ? AND kind = 'coverage' ORDER BY id DESC LIMIT 1",
                                     {stream});
        // Without a coverage row yet, the baseline itself counts as covered, up to
        // baseline_end_seq and verified at coverage_start_at.
        const std::int64_t covered = last.empty() ? integerOf(s[5]) : integerOf(last[0][0]);
        const std::int64_t verified = last.empty() ? integerOf(s[4]) : integerOf(last[0][1]);
        // QDateTime converts to local time here, so the day turns at the store machine's midnight.
        // An earlier date counts as a change too.
        const bool dayChanged =
            QDateTime::fromSecsSinceEpoch(now).date() != QDateTime::fromSecsSinceEpoch(verified).date();
        // With 10 covered and event_seq at 12, verified at 1000, a call at 1059 does nothing and
        // one at 1060 writes. A quiet stream gets a row only when the day changes.
        if (!dayChanged && !(eventSeq > covered && now - verified >= 60))
            return;
        // Coverage and invalidate rows share this counter, also with the anomaly step in the
        // triggers, so it must be raised in the same transaction as the insert.
        const std::int64_t n = integerOf(s[2]) + 1;
        db_.execute("INSERT INTO rebooking_checkpoints (evidence_key, id, stream_id, protocol_version, kind, "
                    "coverage_start_at, baseline_end_seq, through_seq, verified_through, start_reason, "
                    "predecessor_stream_id) VALUES (?, ?, ?, 2, 'coverage', ?, ?, ?, ?, ?, ?)",
                    {stream + ":" + std::to_string(n), n, stream, s[4], s[5], eventSeq, now, s[6], s[7]});
        db_.execute("UPDATE rebooking_capture_state SET checkpoint_id = ? WHERE singleton = 1", {n});
    });
}

// Does not look at quality, so each call on an already quarantined stream adds another checkpoint.
void RebookingCapture::invalidate() {
    db_.transaction([&] {
        const auto state = db_.select("SELECT stream_id, event_seq, checkpoint_id FROM rebooking_capture_state "
                                      "WHERE singleton = 1");
        if (state.empty())
            return;
        const std::string stream = textOf(state[0][0]);
        const std::int64_t eventSeq = integerOf(state[0][1]);
        const std::int64_t checkpoint = integerOf(state[0][2]) + 1;
        // at_stream_seq is the last event written so far. observed_at stays NULL because no clock
        // reading is passed in.
        db_.execute("INSERT INTO rebooking_checkpoints (evidence_key, id, stream_id, protocol_version, kind, "
                    "invalidation_reason, at_stream_seq, observed_at) VALUES (?, ?, ?, 2, 'invalidate', "
                    "'capture_incomplete', ?, NULL)",
                    {stream + ":" + std::to_string(checkpoint), checkpoint, stream, eventSeq});
        db_.execute("UPDATE rebooking_capture_state SET checkpoint_id = ?, quality = 'quarantined' WHERE singleton = 1",
                    {checkpoint});
    });
}

// A temporary object is enough, because the class holds just the database reference and all
// capture state lives in the tables.
void removeRebookingSourceTriggers(AppDatabase& db) {
    RebookingCapture(db).removeSourceTriggers();
}

void invalidateRebookingCapture(AppDatabase& db) {
    RebookingCapture(db).invalidate();
}

} // namespace glimmerpad::db
