#include "standin_cloud/diagnostics/diagnostics_module.h"

#include "core/network/http/server_errors.h"
#include "standin_cloud/frame/standin_context.h"
#include "standin_cloud/frame/state_db.h"

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace glimmerpad::standin {

using network::HttpError;
using network::HttpRequest;
using network::HttpResponse;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// A bundle of 32 MiB of gzip with its form around it.
constexpr std::size_t kBundleBodyLimit = 33554432 + 65536;
// What one bundle may inflate to here.
constexpr std::size_t kBundleTextLimit = 256u * 1024 * 1024;
// An events batch of 100 events of a few kB each, with room to spare.
constexpr std::size_t kEventsBodyLimit = 4u * 1024 * 1024;

std::optional<std::string> textMember(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::int64_t> intMember(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<std::int64_t>();
}

DbValue orNull(const std::optional<std::string>& value) {
    return value ? DbValue(*value) : DbValue(nullptr);
}
DbValue orNull(const std::optional<std::int64_t>& value) {
    return value ? DbValue(*value) : DbValue(nullptr);
}
ordered_json jsonOrNull(const DbValue& value) {
    if (isNull(value))
        return nullptr;
    if (std::holds_alternative<std::int64_t>(value))
        return intOf(value);
    return textOf(value);
}

std::string requiredStoreText(const json& body) {
    const auto storeId = textMember(body, "storeId");
    if (!storeId || storeId->empty())
        throw HttpError(400, "invalid_body", ordered_json{{"field", "storeId"}});
    return *storeId;
}

// The store a test or a person names in an inspection path.
std::string knownStore(StandinContext& c, const std::string& storeId) {
    if (!c.store(storeId))
        throw HttpError(404, "unknown_store");
    return storeId;
}

std::filesystem::path bundleDirectory(StandinContext& c) {
    return std::filesystem::path(c.dataDirectory()) / "diagnostics";
}

// A kept bundle's readable text (empty when its file is gone).
std::string bundleText(StandinContext& c, const std::string& name) {
    std::ifstream in(bundleDirectory(c) / name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    if (!DiagnosticsModule::gunzip(bytes, kBundleTextLimit, &text))
        return {};
    return text;
}

ordered_json commandsOf(StandinContext& c, const std::string& storeId) {
    ordered_json list = ordered_json::array();
    for (const auto& row : c.db().query("SELECT command_id, type, params, created_at, status, error, settled_at, polls "
                                        "FROM diagnostics_commands WHERE store_id = ? ORDER BY rowid",
                                        {storeId})) {
        const std::string id = textOf(row[0]);
        ordered_json acks = ordered_json::array();
        for (const auto& ack : c.db().query("SELECT device_id, status, error, at FROM diagnostics_acks "
                                            "WHERE command_id = ? ORDER BY rowid",
                                            {id}))
            acks.push_back({{"deviceId", textOf(ack[0])},
                            {"status", textOf(ack[1])},
                            {"error", jsonOrNull(ack[2])},
                            {"at", intOf(ack[3])}});
        list.push_back({{"commandId", id},
                        {"type", textOf(row[1])},
                        {"params", ordered_json::parse(textOf(row[2]), nullptr, false)},
                        {"createdAt", intOf(row[3])},
                        {"status", isNull(row[4]) ? ordered_json("pending") : ordered_json(textOf(row[4]))},
                        {"error", jsonOrNull(row[5])},
                        {"settledAt", jsonOrNull(row[6])},
                        {"polls", intOf(row[7])},
                        {"acks", acks}});
    }
    return list;
}

ordered_json eventsOf(StandinContext& c, const std::string& storeId) {
    ordered_json list = ordered_json::array();
    for (const auto& row : c.db().query("SELECT device_id, batch_id, event_id, type, severity, message, occurred_at, "
                                        "received_at FROM diagnostics_events WHERE store_id = ? ORDER BY rowid",
                                        {storeId}))
        list.push_back({{"deviceId", textOf(row[0])},
                        {"batchId", textOf(row[1])},
                        {"eventId", jsonOrNull(row[2])},
                        {"type", jsonOrNull(row[3])},
                        {"severity", jsonOrNull(row[4])},
                        {"message", jsonOrNull(row[5])},
                        {"occurredAt", jsonOrNull(row[6])},
                        {"receivedAt", intOf(row[7])}});
    return list;
}

ordered_json bundlesOf(StandinContext& c, const std::string& storeId) {
    ordered_json list = ordered_json::array();
    for (const auto& row : c.db().query("SELECT bundle_id, command_id, device_id, from_ts, to_ts, gzip_bytes, file, "
                                        "received_at FROM diagnostics_bundle_files WHERE store_id = ? ORDER BY rowid",
                                        {storeId}))
        list.push_back({{"bundleId", textOf(row[0])},
                        {"commandId", textOf(row[1])},
                        {"deviceId", textOf(row[2])},
                        {"fromTs", jsonOrNull(row[3])},
                        {"toTs", jsonOrNull(row[4])},
                        {"gzipBytes", intOf(row[5])},
                        {"text", bundleText(c, textOf(row[6]))},
                        {"receivedAt", intOf(row[7])}});
    return list;
}

} // namespace

bool DiagnosticsModule::gunzip(const std::string& bytes, std::size_t limit, std::string* out) {
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 16) != Z_OK)
        return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    std::size_t size = 0;
    char chunk[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        size += sizeof chunk - zs.avail_out;
        if (out)
            out->append(chunk, sizeof chunk - zs.avail_out);
        if (size > limit) {
            rc = Z_MEM_ERROR;
            break;
        }
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
            rc = Z_BUF_ERROR;   // the stream ended before its end
            break;
        }
    }
    inflateEnd(&zs);
    return rc == Z_STREAM_END;
}

void DiagnosticsModule::createTables(StateDb& db) {
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS diagnostics_events (
  store_id TEXT NOT NULL, device_id TEXT NOT NULL, batch_id TEXT NOT NULL, event_id TEXT, type TEXT,
  severity TEXT, message TEXT, occurred_at INTEGER, body TEXT NOT NULL, received_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS diagnostics_bundle_files (
  command_id TEXT PRIMARY KEY, bundle_id TEXT NOT NULL, store_id TEXT NOT NULL, device_id TEXT NOT NULL,
  from_ts INTEGER, to_ts INTEGER, gzip_bytes INTEGER NOT NULL, file TEXT NOT NULL, received_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS diagnostics_commands (
  command_id TEXT PRIMARY KEY, store_id TEXT NOT NULL, type TEXT NOT NULL, params TEXT NOT NULL,
  created_at INTEGER NOT NULL, status TEXT, error TEXT, settled_at INTEGER, polls INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS diagnostics_acks (
  command_id TEXT NOT NULL, device_id TEXT NOT NULL, status TEXT NOT NULL, error TEXT, at INTEGER NOT NULL);
)sql");
}

void DiagnosticsModule::mount(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    c->limitBody("/v1/logs/bundle", kBundleBodyLimit);
    c->limitBody("/v1/logs/events", kEventsBodyLimit);

    // {"storeId", "deviceId", "batchId", "events": [...]}: every event object is kept as it came.
    r.post("/v1/logs/events", [c](HttpRequest& q) {
        const json body = StandinContext::jsonBody(q);
        const std::string storeId = requiredStoreText(body);
        const std::string caller = c->requireDevice(q, storeId);
        const auto events = body.find("events");
        if (events == body.end() || !events->is_array())
            throw HttpError(400, "invalid_body", ordered_json{{"field", "events"}});
        const std::string source = textMember(body, "deviceId").value_or(caller);
        const std::string batch = textMember(body, "batchId").value_or("");
        ordered_json rejected = ordered_json::array();
        std::int64_t accepted = 0;
        for (const auto& event : *events) {
            if (!event.is_object())
                continue;
            const auto eventId = textMember(event, "eventId");
            if (!eventId || eventId->empty()) {
                rejected.push_back({{"eventId", nullptr}, {"reason", "missing_event_id"}});
                continue;
            }
            c->db().execute("INSERT INTO diagnostics_events (store_id, device_id, batch_id, event_id, type, severity, "
                            "message, occurred_at, body, received_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            {storeId, textMember(event, "deviceId").value_or(source), batch, *eventId,
                             orNull(textMember(event, "type")), orNull(textMember(event, "severity")),
                             orNull(textMember(event, "message")), orNull(intMember(event, "occurredAt")),
                             event.dump(-1, ' ', false, json::error_handler_t::replace), c->nowSeconds()});
            ++accepted;
        }
        return HttpResponse::json(200, ordered_json{{"ok", true}, {"accepted", accepted}, {"rejected", rejected}});
    });

    // A multipart form: "meta" {"storeId", "deviceId", "commandId", "fromTs"?, "toTs"?} and "file",
    // the gzip stream. One bundle per command: a second answers 409.
    r.post("/v1/logs/bundle", [c](HttpRequest& q) {
        std::optional<json> meta;
        std::optional<std::string> file;
        for (auto& part : StandinContext::multipart(q)) {
            if (part.name == "meta")
                meta = json::parse(part.data, nullptr, false);
            else if (part.name == "file")
                file = std::move(part.data);
        }
        if (!meta || !meta->is_object())
            throw HttpError(400, "invalid_body", ordered_json{{"field", "meta"}});
        const std::string storeId = requiredStoreText(*meta);
        const std::string caller = c->requireDevice(q, storeId);
        const auto commandId = textMember(*meta, "commandId");
        if (!commandId || commandId->empty())
            throw HttpError(400, "invalid_body", ordered_json{{"field", "commandId"}});
        if (!file)
            throw HttpError(400, "invalid_body", ordered_json{{"field", "file"}});
        if (c->db().queryOne("SELECT 1 FROM diagnostics_bundle_files WHERE command_id = ?", {*commandId}))
            throw HttpError(409, "bundle_exists");
        if (!DiagnosticsModule::gunzip(*file, kBundleTextLimit, nullptr))
            throw HttpError(400, "invalid_bundle");
        // Kept as it came, and read out at inspection.
        const std::string bundleId = c->newId("bundle");
        const std::string name = bundleId + ".gz";
        namespace fs = std::filesystem;
        fs::create_directories(bundleDirectory(*c));
        {
            std::ofstream out(bundleDirectory(*c) / name, std::ios::binary | std::ios::trunc);
            out.write(file->data(), static_cast<std::streamsize>(file->size()));
            if (!out)
                throw std::runtime_error("the bundle cannot be kept");
        }
        c->db().execute("INSERT INTO diagnostics_bundle_files (command_id, bundle_id, store_id, device_id, from_ts, to_ts, "
                        "gzip_bytes, file, received_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        {*commandId, bundleId, storeId, textMember(*meta, "deviceId").value_or(caller),
                         orNull(intMember(*meta, "fromTs")), orNull(intMember(*meta, "toTs")),
                         static_cast<std::int64_t>(file->size()), name, c->nowSeconds()});
        // The bundle settles the command that asked for it.
        c->db().execute("UPDATE diagnostics_commands SET status = 'uploaded', settled_at = ? "
                        "WHERE command_id = ? AND store_id = ? AND status IS NULL",
                        {c->nowSeconds(), *commandId, storeId});
        return HttpResponse::json(200, ordered_json{{"ok", true}, {"bundleId", bundleId}});
    });

    // {"storeId"}: the store's commands not settled yet, oldest first; each poll hands them out again.
    r.post("/v1/commands/poll", [c](HttpRequest& q) {
        const json body = StandinContext::jsonBody(q);
        const std::string storeId = requiredStoreText(body);
        c->requireDevice(q, storeId);
        ordered_json commands = ordered_json::array();
        for (const auto& row : c->db().query("SELECT command_id, type, params FROM diagnostics_commands "
                                             "WHERE store_id = ? AND status IS NULL ORDER BY rowid",
                                             {storeId}))
            commands.push_back({{"commandId", textOf(row[0])},
                                {"type", textOf(row[1])},
                                {"params", ordered_json::parse(textOf(row[2]), nullptr, false)}});
        c->db().execute("UPDATE diagnostics_commands SET polls = polls + 1 WHERE store_id = ? AND status IS NULL",
                        {storeId});
        return HttpResponse::json(200, ordered_json{{"commands", commands}});
    });

    // {"storeId", "acks": [{"commandId", "status", "error"}]}: the first acknowledgement settles a
    // command; every one is kept. Acknowledgements of commands the store does not have are ignored.
    r.post("/v1/commands/ack", [c](HttpRequest& q) {
        const json body = StandinContext::jsonBody(q);
        const std::string storeId = requiredStoreText(body);
        const std::string caller = c->requireDevice(q, storeId);
        const auto acks = body.find("acks");
        if (acks == body.end() || !acks->is_array())
            throw HttpError(400, "invalid_body", ordered_json{{"field", "acks"}});
        std::int64_t settled = 0;
        for (const auto& ack : *acks) {
            if (!ack.is_object())
                continue;
            const auto id = textMember(ack, "commandId");
            const auto status = textMember(ack, "status");
            if (!id || !status || (*status != "acked" && *status != "failed"))
                throw HttpError(400, "invalid_body", ordered_json{{"field", "acks"}});
            if (!c->db().queryOne("SELECT 1 FROM diagnostics_commands WHERE command_id = ? AND store_id = ?",
                                  {*id, storeId}))
                continue;
            const auto error = textMember(ack, "error");
            c->db().execute("INSERT INTO diagnostics_acks (command_id, device_id, status, error, at) VALUES (?, ?, ?, ?, ?)",
                            {*id, caller, *status, orNull(error), c->nowSeconds()});
            settled += c->db().execute("UPDATE diagnostics_commands SET status = ?, error = ?, settled_at = ? "
                                       "WHERE command_id = ? AND status IS NULL",
                                       {*status, orNull(error), c->nowSeconds(), *id});
        }
        return HttpResponse::json(200, ordered_json{{"ok", true}, {"settled", settled}});
    });
}

void DiagnosticsModule::mountInspection(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    // Per store: how many events, bundles and commands it holds.
    r.get("/standin/diagnostics", [c](HttpRequest&) {
        ordered_json stores = ordered_json::array();
        for (const StoreRow& store : c->stores()) {
            const auto count = [c, &store](const char* table) {
                return intOf(c->db().query(std::string("SELECT COUNT(*) FROM ") + table + " WHERE store_id = ?",
                                           {store.id})[0][0]);
            };
            stores.push_back({{"storeId", store.id},
                              {"events", count("diagnostics_events")},
                              {"bundles", count("diagnostics_bundle_files")},
                              {"commands", count("diagnostics_commands")}});
        }
        return HttpResponse::json(200, ordered_json{{"stores", stores}});
    });
    // The store's events (message, type, severity), its bundles as readable text, and its
    // commands with their acknowledgements.
    r.get("/standin/diagnostics/<storeId>", [c](HttpRequest& q) {
        const std::string storeId = knownStore(*c, q.params[0]);
        return HttpResponse::json(200, ordered_json{{"storeId", storeId},
                                                    {"events", eventsOf(*c, storeId)},
                                                    {"bundles", bundlesOf(*c, storeId)},
                                                    {"commands", commandsOf(*c, storeId)}});
    });
    // One command's bundle as the readable log it holds.
    r.get("/standin/diagnostics/<storeId>/bundles/<commandId>", [c](HttpRequest& q) {
        const std::string storeId = knownStore(*c, q.params[0]);
        const auto row = c->db().queryOne("SELECT file FROM diagnostics_bundle_files WHERE store_id = ? AND command_id = ?",
                                          {storeId, q.params[1]});
        if (!row)
            throw HttpError(404, "unknown_bundle");
        return HttpResponse::text(200, bundleText(*c, textOf((*row)[0])));
    });
    // {"type", "params"?, "commandId"?}: a command the store's primary finds at its next poll.
    r.post("/standin/diagnostics/<storeId>/commands", [c](HttpRequest& q) {
        const std::string storeId = knownStore(*c, q.params[0]);
        const json body = StandinContext::jsonBody(q);
        const auto type = textMember(body, "type");
        if (!type || type->empty())
            throw HttpError(400, "invalid_body", ordered_json{{"field", "type"}});
        json params = json::object();
        if (const auto it = body.find("params"); it != body.end()) {
            if (!it->is_object())
                throw HttpError(400, "invalid_body", ordered_json{{"field", "params"}});
            params = *it;
        }
        std::string commandId = c->newId("cmd");
        if (body.contains("commandId")) {
            const auto given = textMember(body, "commandId");
            if (!given || given->empty())
                throw HttpError(400, "invalid_body", ordered_json{{"field", "commandId"}});
            commandId = *given;
        }
        if (c->db().queryOne("SELECT 1 FROM diagnostics_commands WHERE command_id = ?", {commandId}))
            throw HttpError(409, "command_exists");
        c->db().execute("INSERT INTO diagnostics_commands (command_id, store_id, type, params, created_at) "
                        "VALUES (?, ?, ?, ?, ?)",
                        {commandId, storeId, *type, params.dump(), c->nowSeconds()});
        return HttpResponse::json(201, ordered_json{{"commandId", commandId}, {"type", *type}, {"params", params}});
    });
}

} // namespace glimmerpad::standin
