/*
 * Keeps import jobs per store and takes one result for each, over device routes and inspection
 * routes. Jobs enter through queue, which the inspection POST reaches by way of queueOne. A device
 * then lists what is pending, fetches a payload, which marks the job delivered, and posts a
 * result, which is refused until that mark is set. A row in imports_results closes the job: it
 * leaves the pending list, and openJob turns away further payload and result calls. The two tables
 * hold all of this state; the handlers share only the context pointer.
 */
#include "standin_cloud/imports/imports_module.h"

#include "core/network/http/server_errors.h"
#include "standin_cloud/frame/standin_context.h"
#include "standin_cloud/frame/state_db.h"

#include <QUrl>

namespace glimmerpad::standin {

using network::HttpError;
using network::HttpRequest;
using network::HttpResponse;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// The order matters, because the handlers read these columns by position: data_type is 1,
// schema_version 2, rows_json 3 and delivered 4.
constexpr const char* kJobColumns = "job_id, data_type, schema_version, rows_json, delivered";

// A path segment as the client encoded it ("%2F" inside an id stays inside it).
std::string segmentOf(const std::string& raw) {
    // Only percent escapes are decoded, so a "+" in an id stays a "+" and does not become a space.
    return QUrl::fromPercentEncoding(QByteArray::fromStdString(raw)).toStdString();
}

// Parsing is told not to throw: unreadable text gives a discarded value, which is not an array and
// so counts as 0 rows.
std::int64_t rowCountOf(const std::string& rowsJson) {
    const json rows = json::parse(rowsJson, nullptr, false);
    return rows.is_array() ? static_cast<std::int64_t>(rows.size()) : 0;
}

std::optional<DbRow> jobRow(StandinContext& c, const std::string& storeId, const std::string& jobId) {
    return c.db().queryOne(std::string("SELECT ") + kJobColumns + " FROM imports_jobs WHERE store_id = ? AND job_id = ?",
                           {storeId, jobId});
}

bool hasResult(StandinContext& c, const std::string& storeId, const std::string& jobId) {
    return c.db().queryOne("SELECT 1 FROM imports_results WHERE store_id = ? AND job_id = ?", {storeId, jobId}).has_value();
}

// Rows of results: objects with an integer "row", a known "outcome" and, when present, a text "reason".
bool validResultRows(const json& rows) {
    if (!rows.is_array())
        return false;
    for (const json& r : rows) {
        if (!r.is_object())
            return false;
        const auto row = r.find("row");
        const auto outcome = r.find("outcome");
        // These type checks must come before the get below, which throws on a value that is not
        // text. A row of 3.0 is refused too, because is_number_integer looks at the stored type,
        // not at the value.
        if (row == r.end() || !row->is_number_integer() || outcome == r.end() || !outcome->is_string())
            return false;
        const std::string o = outcome->get<std::string>();
        if (o != "created" && o != "skipped_exists" && o != "skipped_past" && o != "failed")
            return false;
        if (const auto reason = r.find("reason"); reason != r.end() && !reason->is_string())
            return false;
    }
    return true;
}

// The job a device of its store asks about, while the store holds no result for it: 404 for an
// unknown job, 409 "already_applied" once answered.
struct OpenJob {
    std::string storeId;
    std::string jobId;
    DbRow row;
};
OpenJob openJob(StandinContext& c, HttpRequest& q) {
    OpenJob out{segmentOf(q.params[0]), segmentOf(q.params[1]), {}};
    // The device check comes before any lookup, so a caller it refuses does not learn whether the
    // job exists.
    c.requireDevice(q, out.storeId);
    auto job = jobRow(c, out.storeId, out.jobId);
    if (!job)
        throw HttpError(404, "not_found");
    if (hasResult(c, out.storeId, out.jobId))
        throw HttpError(409, "already_applied");
    // The row is a snapshot: the payload route sets delivered after this point, and its copy still
    // holds the old value.
    out.row = std::move(*job);
    return out;
}

std::string requireStore(StandinContext& c, const std::string& storeId) {
    if (!c.store(storeId))
        throw HttpError(404, "unknown_store");
    return storeId;
}

} // namespace

ordered_json ImportsModule::queueOne(StandinContext& c, const std::string& storeId, const json& job) {
    if (!job.is_object())
        throw HttpError(400, "invalid_body");
    std::string kind;
    // "kind" is tried first and the first non-empty text wins: {"kind": "", "dataType": "clients"}
    // gives "clients", and so does a "kind" that is a number.
    for (const char* key : {"kind", "dataType"})
        if (const auto it = job.find(key); kind.empty() && it != job.end() && it->is_string())
            kind = it->get<std::string>();
    if (kind.empty())
        throw HttpError(400, "invalid_body", {{"field", "kind"}});
    // Only presence is checked here; queue refuses rows that are not an array, naming the same
    // field.
    const auto rows = job.find("rows");
    if (rows == job.end())
        throw HttpError(400, "invalid_body", {{"field", "rows"}});
    std::optional<std::string> jobId;
    if (const auto it = job.find("jobId"); it != job.end()) {
        if (!it->is_string())
            throw HttpError(400, "invalid_body", {{"field", "jobId"}});
        jobId = it->get<std::string>();
    }
    std::int64_t version = 1;
    // A missing version means 1, but a null one is refused, since it is not an integer.
    if (const auto it = job.find("schemaVersion"); it != job.end()) {
        if (!it->is_number_integer())
            throw HttpError(400, "invalid_body", {{"field", "schemaVersion"}});
        version = it->get<std::int64_t>();
    }
    return queue(c, storeId, kind, *rows, jobId, version);
}

void ImportsModule::createTables(StateDb& db) {
    // IF NOT EXISTS lets this run again over kept state. The key of imports_results allows one
    // result per job, and seq, which SQLite fills in, gives the order of both job lists.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS imports_jobs (
  seq INTEGER PRIMARY KEY, store_id TEXT NOT NULL, job_id TEXT NOT NULL, data_type TEXT NOT NULL,
  schema_version INTEGER NOT NULL, rows_json TEXT NOT NULL, delivered INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL, UNIQUE (store_id, job_id));
CREATE TABLE IF NOT EXISTS imports_results (
  store_id TEXT NOT NULL, job_id TEXT NOT NULL, rows_json TEXT NOT NULL, received_at INTEGER NOT NULL,
  PRIMARY KEY (store_id, job_id));
)sql");
}

ordered_json ImportsModule::queue(StandinContext& c, const std::string& storeId, const std::string& dataType,
                                  const json& rows, std::optional<std::string> jobId, std::int64_t schemaVersion) {
    if (!rows.is_array())
        throw HttpError(400, "invalid_body", {{"field", "rows"}});
    const std::string id = jobId.value_or(c.newId("imp"));
    // An empty id is answered like a taken one. The lookup is per store, so two stores may use the
    // same job id.
    if (id.empty() || jobRow(c, storeId, id))
        throw HttpError(409, "job_exists");
    // delivered is left to its default of 0, so a new job takes no result until its payload has
    // been fetched.
    c.db().execute("INSERT INTO imports_jobs (store_id, job_id, data_type, schema_version, rows_json, created_at) "
                   "VALUES (?, ?, ?, ?, ?, ?)",
                   {storeId, id, dataType, schemaVersion, rows.dump(), c.nowSeconds()});
    return ordered_json{{"jobId", id}, {"dataType", dataType}, {"rowCount", static_cast<std::int64_t>(rows.size())}};
}

void ImportsModule::mount(network::Router& r, StandinContext& context) {
    // The handlers keep this pointer after mount returns, so the context must outlive them.
    StandinContext* c = &context;
    r.get("/v1/stores/<storeId>/imports/pending", [c](HttpRequest& q) {
        const std::string storeId = segmentOf(q.params[0]);
        c->requireDevice(q, storeId);
        ordered_json jobs = ordered_json::array();
        // A delivered job is still listed; only a stored result removes it, so a device that
        // fetched a payload and then stopped finds the job again.
        for (const auto& row : c->db().query(
                 "SELECT j.job_id, j.data_type, j.rows_json FROM imports_jobs j WHERE j.store_id = ? AND NOT EXISTS "
                 "(SELECT 1 FROM imports_results x WHERE x.store_id = j.store_id AND x.job_id = j.job_id) ORDER BY j.seq",
                 {storeId}))
            jobs.push_back({{"jobId", textOf(row[0])}, {"dataType", textOf(row[1])}, {"rowCount", rowCountOf(textOf(row[2]))}});
        return HttpResponse::json(200, ordered_json{{"jobs", jobs}});
    });
    r.get("/v1/stores/<storeId>/imports/<jobId>/payload", [c](HttpRequest& q) {
        const OpenJob job = openJob(*c, q);
        // A repeated download sets the same 1 again; downloads stay possible until a result is
        // stored.
        c->db().execute("UPDATE imports_jobs SET delivered = 1 WHERE store_id = ? AND job_id = ?", {job.storeId, job.jobId});
        ordered_json out{{"jobId", job.jobId}, {"dataType", textOf(job.row[1])}, {"schemaVersion", intOf(job.row[2])}};
        out["rows"] = ordered_json::parse(textOf(job.row[3]));
        return HttpResponse::json(200, out);
    });
    r.post("/v1/stores/<storeId>/imports/<jobId>/result", [c](HttpRequest& q) {
        const OpenJob job = openJob(*c, q);
        const std::string& storeId = job.storeId;
        const std::string& jobId = job.jobId;
        // Tested before the body is read, so an undelivered job gets this 409 whatever the body
        // holds.
        if (intOf(job.row[4]) == 0)
            throw HttpError(409, "not_delivered");
        const json body = StandinContext::jsonBody(q);
        const auto rows = body.find("rows");
        if (rows == body.end() || !validResultRows(*rows))
            throw HttpError(400, "invalid_body", {{"field", "rows"}});
        c->db().execute("INSERT INTO imports_results (store_id, job_id, rows_json, received_at) VALUES (?, ?, ?, ?)",
                        {storeId, jobId, rows->dump(), c->nowSeconds()});
        return HttpResponse::json(200, ordered_json{{"ok", true}});
    });
}

void ImportsModule::mountInspection(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    const std::string base = "/standin/" + modulePathName(name()) + "/<storeId>";
    r.get(base, [c](HttpRequest& q) {
        const std::string storeId = requireStore(*c, segmentOf(q.params[0]));
        ordered_json jobs = ordered_json::array();
        // The LEFT JOIN keeps jobs without a result, and as imports_results holds at most one row
        // per job, no job is listed twice.
        for (const auto& row : c->db().query(
                 "SELECT j.job_id, j.data_type, j.schema_version, j.rows_json, j.delivered, x.rows_json FROM imports_jobs j "
                 "LEFT JOIN imports_results x ON x.store_id = j.store_id AND x.job_id = j.job_id WHERE j.store_id = ? "
                 "ORDER BY j.seq",
                 {storeId})) {
            ordered_json job{{"jobId", textOf(row[0])},
                             {"dataType", textOf(row[1])},
                             {"schemaVersion", intOf(row[2])},
                             {"rowCount", rowCountOf(textOf(row[3]))},
                             {"delivered", intOf(row[4]) != 0}};
            // rows_json is NOT NULL in its table, so a null here can only mean that the join found
            // no result.
            job["result"] = isNull(row[5]) ? ordered_json(nullptr) : ordered_json::parse(textOf(row[5]));
            jobs.push_back(std::move(job));
        }
        return HttpResponse::json(200, ordered_json{{"storeId", storeId}, {"jobs", jobs}});
    });
    // Queues a job, {"kind" (or "dataType"), "rows", "jobId"?, "schemaVersion"?}, or several at once,
    // {"jobs": [such jobs]}.
    r.post(base, [c](HttpRequest& q) {
        const std::string storeId = requireStore(*c, segmentOf(q.params[0]));
        const json body = StandinContext::jsonBody(q);
        // The presence of "jobs" picks the form: a "kind" or "rows" beside it is not read.
        if (const auto many = body.find("jobs"); many != body.end()) {
            if (!many->is_array())
                throw HttpError(400, "invalid_body", {{"field", "jobs"}});
            ordered_json queued = ordered_json::array();
            // Jobs are inserted one by one, in order, so a second job with the same id in one
            // request meets the first and gets job_exists.
            for (const json& job : *many)
                queued.push_back(queueOne(*c, storeId, job));
            return HttpResponse::json(201, ordered_json{{"jobs", queued}});
        }
        return HttpResponse::json(201, queueOne(*c, storeId, body));
    });
}

} // namespace glimmerpad::standin
