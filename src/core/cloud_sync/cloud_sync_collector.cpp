/*
 * Turns the entries of sync_outbox into envelope rows for the cloud. collectBatch reads the oldest
 * entries, finds each table through syncSpecFor, reads the row as it stands now with readRow and
 * wraps it in an upsert or delete envelope. It removes no entry: the seqs it returns are meant for
 * deleteSeqs once the batch is settled, so a batch that was not delivered can be collected again.
 * A payload can be newer than the changedAt beside it, which comes from the entry.
 */
#include "core/cloud_sync/cloud_sync_collector.h"

#include "core/database/app_database.h"
#include "core/database/ops/rebooking_capture.h"

#include <string_view>

namespace glimmerpad::cloudsync {

namespace {

nlohmann::ordered_json jsonOf(const db::SqlValue& value) {
    // The lambda names its return type because std::visit needs the same one for every
    // alternative, and the null branch would otherwise deduce another.
    return std::visit(
        [](const auto& v) -> nlohmann::ordered_json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>)
                return nullptr;
            else
                return v;
        },
        value);
}

// A double is cut toward zero, 2.9 giving 2; null, text and other kinds give 0.
std::int64_t integerOf(const db::SqlValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return *i;
    if (const auto* d = std::get_if<double>(&value))
        return static_cast<std::int64_t>(*d);
    return 0;
}

// A key held as the integer 42 becomes "42"; null and floating values give an empty text.
std::string textOf(const db::SqlValue& value) {
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return std::to_string(*i);
    return {};
}

bool isRebookingEvidence(std::string_view table) {
    return table == "rebooking_events" || table == "rebooking_checkpoints";
}

// A column the description does not list counts as not omitted.
bool isOmitted(const db::TableInfo& spec, std::string_view column) {
    for (const auto& c : spec.columns)
        if (c.sqlName == column)
            return c.syncOmit;
    return false;
}

} // namespace

const db::TableInfo* CloudSyncCollector::syncSpecFor(const std::string& table) {
    // Built once, on the first call. The map holds pointers, so the table descriptions must live
    // as long as the program.
    static const std::unordered_map<std::string, const db::TableInfo*> byTable = [] {
        std::unordered_map<std::string, const db::TableInfo*> map;
        for (const db::TableInfo* t : db::AppDatabase::syncedTableInfos())
            map.emplace(std::string(t->sqlName), t);
        return map;
    }();
    const auto it = byTable.find(table);
    return it == byTable.end() ? nullptr : it->second;
}

void CloudSyncCollector::coalesce() {
    // Of the entries 3, 7 and 9 for one row only 3 stays; if it is an update, it still carries the
    // newest content, since collectBatch reads the row afresh. Do not run this between
    // collectBatch and deleteSeqs: a change captured meanwhile as 10 would be dropped in favour of
    // 3, and deleteSeqs would then remove 3 as well.
    database_.execute("DELETE FROM sync_outbox WHERE seq NOT IN "
                      "(SELECT MIN(seq) FROM sync_outbox GROUP BY table_name, row_pk)");
}

std::optional<StoredRow> CloudSyncCollector::readRow(const db::TableInfo& spec, const std::string& pk) {
    // The columns the table description knows, in its order, read by name: a column an older release
    // left in the file (customers' notes) never reaches the payload.
    struct Read {
        std::string sql;
        std::vector<std::string> names;
    };
    // One statement per synced table, built on first use. Only names from the table descriptions
    // are joined into the SQL, while the key is bound. The map's keys are views into those
    // descriptions, which must outlive it.
    static const std::unordered_map<std::string_view, Read> reads = [] {
        std::unordered_map<std::string_view, Read> map;
        for (const db::TableInfo* t : db::AppDatabase::syncedTableInfos()) {
            Read r;
            std::string list;
            for (const auto& c : t->columns) {
                list += list.empty() ? "" : ", ";
                list += "\"" + std::string(c.sqlName) + "\"";
                r.names.emplace_back(c.sqlName);
            }
            r.sql = "SELECT " + list + " FROM " + std::string(t->sqlName) + " WHERE " + std::string(t->syncKey) + " = ?";
            map.emplace(t->sqlName, std::move(r));
        }
        return map;
    }();
    // at throws for a table outside the synced list; collectBatch passes only what syncSpecFor
    // found, and that map is built from the same list.
    const Read& read = reads.at(spec.sqlName);
    db::Connection::Lease stmt = database_.connection().prepare(read.sql);
    stmt->bind(1, pk);
    if (!stmt->step())
        return std::nullopt;
    StoredRow row;
    row.reserve(read.names.size());
    // Result column i belongs to names[i] because the loop above adds each column to the SQL and
    // to names together.
    for (std::size_t i = 0; i < read.names.size(); ++i)
        row.emplace_back(read.names[i], jsonOf(stmt->value(static_cast<int>(i))));
    return row;
}

CloudSyncBatch CloudSyncCollector::collectBatch(int limit, std::optional<std::int64_t> maxSeq) {
    CloudSyncBatch batch;
    // Lowest seq first, so a limit of 100 takes the 100 oldest entries. SQLite reads a negative
    // LIMIT as no limit at all.
    const auto entries =
        maxSeq ? database_.select("SELECT seq, table_name, row_pk, op, changed_at FROM sync_outbox WHERE seq <= ? "
                                  "ORDER BY seq LIMIT ?",
                                  {*maxSeq, static_cast<std::int64_t>(limit)})
               : database_.select("SELECT seq, table_name, row_pk, op, changed_at FROM sync_outbox ORDER BY seq LIMIT ?",
                                  {static_cast<std::int64_t>(limit)});
    batch.seqs.reserve(entries.size());
    batch.rows.reserve(entries.size());
    bool evidenceMissing = false;
    for (const auto& e : entries) {
        const std::int64_t seq = integerOf(e[0]);
        const std::string table = textOf(e[1]);
        const std::string pk = textOf(e[2]);
        const std::string op = textOf(e[3]);
        const std::int64_t changedAt = integerOf(e[4]);
        // Noted before the table lookup: an entry whose table is not synced gives no row but is
        // still deleted with the batch. Otherwise such entries would stay at the head of the queue
        // and use up the limit on every read.
        batch.seqs.push_back(seq);
        const db::TableInfo* spec = syncSpecFor(table);
        if (!spec)
            continue;
        if (op == "delete") {
            batch.rows.push_back(buildDeleteEnvelopeRow(changedAt, table, pk, seq));
            continue;
        }
        if (auto row = readRow(*spec, pk)) {
            batch.rows.push_back(buildUpsertEnvelopeRow(changedAt, std::move(*row), pk, seq, *spec));
        } else if (isRebookingEvidence(table)) {
            // Only a flag here, so that several vanished evidence rows in one batch invalidate the
            // capture once, after the loop.
            evidenceMissing = true;
        } else {
            batch.rows.push_back(buildDeleteEnvelopeRow(changedAt, table, pk, seq));
        }
    }
    if (evidenceMissing)
        db::invalidateRebookingCapture(database_);
    return batch;
}

void CloudSyncCollector::deleteSeqs(const std::vector<std::int64_t>& seqs) {
    if (seqs.empty())
        return;
    // In chunks below SQLite's limit of bound values, in one transaction.
    constexpr std::size_t kChunk = 500;
    // 1200 seqs go out as statements of 500, 500 and 200. If one of them throws, the transaction
    // keeps the entries of the earlier ones too.
    database_.transaction([&] {
        for (std::size_t from = 0; from < seqs.size(); from += kChunk) {
            const std::size_t to = std::min(seqs.size(), from + kChunk);
            std::string sql = "DELETE FROM sync_outbox WHERE seq IN (";
            std::vector<db::SqlValue> binds;
            binds.reserve(to - from);
            for (std::size_t i = from; i < to; ++i) {
                sql += i == from ? "?" : ",?";
                binds.emplace_back(seqs[i]);
            }
            sql += ")";
            database_.execute(sql, binds);
        }
    });
}

// Counts entries, not rows: before coalesce a row changed three times counts as three.
std::int64_t CloudSyncCollector::outboxCount() {
    const auto value = database_.selectValue("SELECT COUNT(seq) FROM sync_outbox");
    return value ? integerOf(*value) : 0;
}

nlohmann::ordered_json CloudSyncCollector::buildUpsertEnvelopeRow(std::int64_t changedAt, StoredRow row,
                                                                  const std::string& pk, std::int64_t seq,
                                                                  const db::TableInfo& spec) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["seq"] = seq;
    out["op"] = "upsert";
    out["table"] = std::string(spec.sqlName);
    out["pk"] = pk;
    // The version is copied to the top level here, before the loop below moves the values out of
    // row. It stays in the payload too, unless the table omits it there.
    for (const auto& [name, value] : row)
        if (name == "version") {
            out["version"] = value;
            break;
        }
    out["changedAt"] = changedAt;
    // Worked out once, so that a table without omitted columns skips the search of isOmitted for
    // each of its columns.
    bool omits = false;
    for (const auto& c : spec.columns)
        omits = omits || c.syncOmit;
    // The column names are unique: appended as they come, without a lookup each.
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    // ordered_json keeps its members in a vector with a key search on top. Container names that
    // vector, so its own emplace_back is called, and a repeated name would then appear twice.
    auto& members = payload.get_ref<nlohmann::ordered_json::object_t&>();
    members.reserve(row.size());
    for (auto& [name, value] : row)
        if (!omits || !isOmitted(spec, name))
            members.Container::emplace_back(std::move(name), std::move(value));
    out["payload"] = std::move(payload);
    return out;
}

nlohmann::ordered_json CloudSyncCollector::buildDeleteEnvelopeRow(std::int64_t changedAt, const std::string& table,
                                                                  const std::string& pk, std::int64_t seq) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["seq"] = seq;
    out["op"] = "delete";
    out["table"] = table;
    out["pk"] = pk;
    out["changedAt"] = changedAt;
    return out;
}

} // namespace glimmerpad::cloudsync
