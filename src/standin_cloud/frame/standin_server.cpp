#include "standin_cloud/frame/standin_server.h"

#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/utils/demo_cloud_link.h"

#include <QCoro/QCoroTask>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace glimmerpad::standin {

using network::HttpError;
using network::HttpRequest;
using network::HttpResponse;
using nlohmann::json;

namespace {

// Runs at every start against a file that may already hold these tables, hence IF NOT EXISTS
// throughout. A column added here therefore does not reach a table that already exists.
constexpr const char* kFrameTables = R"sql(
CREATE TABLE IF NOT EXISTS stores (
  id TEXT PRIMARY KEY, code TEXT NOT NULL UNIQUE, name TEXT NOT NULL,
  active INTEGER NOT NULL DEFAULT 1, demo INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS accounts (
  id TEXT PRIMARY KEY, email TEXT, phone TEXT, name TEXT, created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS devices (
  id TEXT PRIMARY KEY, store_id TEXT NOT NULL REFERENCES stores(id), created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS tokens (
  digest TEXT PRIMARY KEY, kind TEXT NOT NULL, owner TEXT NOT NULL, expires_at INTEGER, created_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS tokens_owner ON tokens (kind, owner);
)sql";

constexpr const char* kDemoStoreName = "Demonstration Salon";
constexpr const char* kDemoOwnerId = utils::kDemoOwnerAccountId;
constexpr std::size_t kInspectionBodyLimit = 64 * 1024;

// An existing directory is no error and is also set to 0700. Missing parents are created too, but
// only the last directory has its mode changed.
void makePrivateDirectory(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        throw std::runtime_error("stand-in: cannot make " + dir + ": " + ec.message());
    if (::chmod(dir.c_str(), 0700) != 0)
        throw std::runtime_error("stand-in: cannot keep " + dir + " private");
}

// The answer of a route that waits for nothing: the router's task has ended by the time it returns.
HttpResponse answerNow(const network::Router& router, HttpRequest& request) {
    std::optional<HttpResponse> out;
    std::exception_ptr failure;
    // The lambda captures nothing because a coroutine does not keep its lambda object alive, and
    // this one is a temporary; parameters are kept in the coroutine's own frame. A QCoro task
    // starts running at the call, so a handler that never suspends has filled `result` or `error`
    // by the time the call returns.
    [](const network::Router& r, HttpRequest& q, std::optional<HttpResponse>& result,
       std::exception_ptr& error) -> QCoro::Task<> {
        try {
            result = co_await r.handle(q);
        } catch (...) {
            // The task object is discarded, so an exception left inside it would be lost. Carried
            // out and rethrown below, a route's HttpError still reaches the catch in answer().
            error = std::current_exception();
        }
    }(router, request, out, failure);
    if (failure)
        std::rethrow_exception(failure);
    if (!out)
        throw std::logic_error("a stand-in route may not wait");
    return std::move(*out);
}

// Keeps the scheme of a bearer header but not its token: "Bearer abc" is recorded as "Bearer ***"
// and "Basic abc" as "***". The result is an object, so of two headers spelled alike the later one
// stays.
json headersForRecord(const network::Headers& headers) {
    json out = json::object();
    for (const auto& [name, value] : headers.items()) {
        if (network::Headers::sameName(name, "Authorization"))
            out[name] = value.rfind("Bearer ", 0) == 0 ? "Bearer ***" : "***";
        else
            out[name] = value;
    }
    return out;
}

json storeJson(const StoreRow& s) {
    return {{"storeId", s.id}, {"storeCode", s.code}, {"name", s.name}, {"active", s.active}, {"demo", s.demo}};
}

// Flushed line by line, since stdout is block-buffered when it goes to a pipe or file and a
// waiting reader would see nothing for a long time.
std::string stdoutLine(const std::string& line) {
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
    return line;
}

} // namespace

std::string modulePathName(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (c == '_')
            c = '-';
    return out;
}

json RequestRecord::toJson() const {
    return {{"seq", seq},       {"at", at},         {"method", method},       {"path", path},
            {"query", query},   {"headers", headers}, {"body", body},         {"bodyBytes", bodyBytes},
            {"status", status}, {"scripted", scripted}};
}

std::string defaultStandinDataDirectory() {
    namespace fs = std::filesystem;
    // A variable that is set but empty counts as unset, here and for the two below.
    if (const char* dir = std::getenv("GLIMMERPAD_DATA_DIR"); dir && *dir) {
        const fs::path data = fs::absolute(fs::path(dir)).lexically_normal();
        // A trailing slash leaves the path without a file name, so one more step up is needed:
        // "/srv/pad" and "/srv/pad/" both give "/srv/Glimmerpad-cloud". Making the path absolute
        // first gives a bare "pad" a parent as well.
        const fs::path parent = data.has_filename() ? data.parent_path() : data.parent_path().parent_path();
        return (parent / "Glimmerpad-cloud").string();
    }
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (fs::path(xdg) / "Glimmerpad-cloud").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : ".") / ".local" / "share" / "Glimmerpad-cloud").string();
}

StandinServer::StandinServer(StandinOptions options, std::vector<std::unique_ptr<StandinModule>> modules)
    : options_(std::move(options)), modules_(std::move(modules)) {
    // Filled in once here, so the context can be handed a console function that is not empty.
    if (!options_.console)
        options_.console = [](const std::string& line) { stdoutLine(line); };
}

// Stopping must come before the members go: scripts_ and records_ are declared after listener_ and
// so are destroyed first, while a request still running would be using them.
StandinServer::~StandinServer() { stop(); }

std::string StandinServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port()); }

std::string StandinServer::statePath() const { return db_ ? db_->path() : std::string(); }

// Does nothing while already listening. After stop() it may be called again and builds the state,
// context and router anew.
void StandinServer::start() {
    if (listener_)
        return;
    makePrivateDirectory(options_.dataDirectory);
    db_ = std::make_unique<StateDb>((std::filesystem::path(options_.dataDirectory) / "standin.db").string());
    db_->exec(kFrameTables);
    for (auto& m : modules_)
        m->createTables(*db_);
    context_ = std::make_unique<StandinContext>(*db_, options_.dataDirectory, options_.console);
    router_ = std::make_shared<network::Router>();
    mountFrame(*router_);
    for (auto& m : modules_)
        m->mountInspection(*router_, *context_);
    // Registered ahead of the modules' /v1 routes, so that a nonce it does not know can still
    // reach a module's route for the same path.
    mountOnboard(*router_);
    for (auto& m : modules_)
        m->mount(*router_, *context_);
    // Runs before the listener exists, so no request can see a half-made demonstration or compete
    // for the connection.
    if (options_.demo)
        startDemonstration();

    ListenerSettings settings;
    StandinContext* context = context_.get();
    // Chosen by path prefix: "/standin/script" gets 64 * 1024 = 65536 bytes, while a /v1 path gets
    // what the context holds for it. The plain pointer stays valid because context_ is declared
    // before listener_ and so outlives it.
    settings.bodyLimit = [context](const std::string& path) {
        return path.rfind("/standin", 0) == 0 ? kInspectionBodyLimit : context->bodyLimitFor(path);
    };
    listener_ = std::make_unique<PlainHttpListener>(settings, [this](HttpRequest& q) { return dispatch(q); });
    listener_->start(options_.port);
    // The address can be printed only after the listener has started: with port 0 the number is
    // not known earlier.
    context_->console("[stand-in cloud] listening on " + baseUrl());
    for (auto& m : modules_)
        m->startListening(*context_);
}

// The pointer stays owned by this server, and is null when no module has that name.
StandinModule* StandinServer::module(const std::string& name) const {
    for (const auto& m : modules_)
        if (m->name() == name)
            return m.get();
    return nullptr;
}

// Also runs from the destructor, even if start() never ran, and may run twice, so a module's
// stopListening() must bear a call without a matching start. The database and context stay in
// place; only the listener goes, after which port() is 0.
void StandinServer::stop() {
    for (auto& m : modules_)
        m->stopListening();
    if (listener_) {
        listener_->stop();
        listener_.reset();
    }
}

// Needs start() to have run, since the database and context are made there. Without a listener the
// work runs on the caller's thread. The closures hold references to the caller's locals, and
// callers read their results right afterwards, so runOnThread() has to return only once the work
// is done. Calling this inside an open transaction without `ownTransactions` fails, as SQLite does
// not nest BEGIN.
void StandinServer::onStateThread(const std::function<void(StandinContext&)>& work, bool ownTransactions) {
    auto run = [this, &work, ownTransactions] {
        if (ownTransactions)
            return work(*context_);
        StateTransaction tx(*db_);
        work(*context_);
        tx.commit();
    };
    if (listener_)
        listener_->runOnThread(run);
    else
        run();
}

// Scripts live in memory, not in the database; the hop is there to keep the change from running
// alongside dispatch().
void StandinServer::addScript(ScriptedAnswer answer) {
    onStateThread([this, &answer](StandinContext&) { scripts_.add(std::move(answer)); });
}

std::size_t StandinServer::clearScripts() {
    std::size_t n = 0;
    onStateThread([this, &n](StandinContext&) { n = scripts_.clear(); });
    return n;
}

// `after` is exclusive and numbering starts at 1, so the default 0 gives every record still kept.
// Copies are returned because the state thread goes on changing the deque.
std::vector<RequestRecord> StandinServer::requests(std::int64_t after) {
    std::vector<RequestRecord> out;
    onStateThread([this, &out, after](StandinContext&) {
        for (const auto& r : records_)
            if (r.seq > after)
                out.push_back(r);
    });
    return out;
}

ListenerReply StandinServer::dispatch(HttpRequest& request) {
    RequestRecord record;
    // Filled in before the request is answered, because handlers receive it by non-const reference
    // and could change it. A body of 100000 bytes is recorded with bodyBytes 100000 but only its
    // first 65536 bytes of text.
    record.seq = ++seq_;
    record.at = context_->nowText();
    record.method = request.method;
    record.path = request.path;
    record.query = request.query;
    record.headers = headersForRecord(request.headers);
    record.bodyBytes = request.body.size();
    record.body = request.body.substr(0, kRecordedBodyBytes);

    ListenerReply reply;
    std::optional<ListenerReply> scripted;
    // Inspection paths are never matched against scripts, so a script cannot block the very routes
    // that list and clear scripts.
    if (request.path.rfind("/standin", 0) != 0)
        scripted = scripts_.take(request.method, request.path);
    if (scripted) {
        reply = std::move(*scripted);
        record.scripted = true;
    } else {
        reply.response = answer(request);
        // A route has no other way to ask for silence than this header, as it can return only a
        // response.
        if (reply.response.headers.has(kSilenceHeader))
            reply.kind = ListenerReply::Kind::silence;
    }
    record.status = reply.kind == ListenerReply::Kind::answer ? reply.response.status : 0;
    const std::string outcome = reply.kind == ListenerReply::Kind::silence ? "no answer"
                                : reply.kind == ListenerReply::Kind::drop  ? "dropped"
                                                                           : std::to_string(record.status);
    context_->console("[stand-in cloud] " + request.method + " " + request.path + " " + outcome +
                      (record.scripted ? " (scripted)" : ""));
    // Added after the answer is made, so a request for /standin/requests does not find itself in
    // the list. Request 1001 pushes out number 1; numbers are not reused while the server object
    // lives.
    records_.push_back(std::move(record));
    while (records_.size() > kRecordedRequests)
        records_.pop_front();
    return reply;
}

// The transaction opens before the route runs and is committed only for a status below 400 or when
// the route asks to keep its writes. A route that inserts a row and then returns 409 leaves no row
// behind.
HttpResponse StandinServer::answer(HttpRequest& request) {
    try {
        StateTransaction tx(*db_);
        HttpResponse response = answerNow(*router_, request);
        if (response.routeNotFound)
            response = network::Router::routeNotFound();
        // Read before it is removed: the header is a signal from the route to this function and is
        // not meant for the client.
        const bool keepWrites = response.headers.has(kKeepWritesHeader);
        response.headers.remove(kKeepWritesHeader);
        if (response.status < 400 || keepWrites)
            tx.commit();
        return response;
    } catch (const HttpError& refused) {
        // By the time either catch runs, `tx` has gone out of scope and rolled back, so a thrown
        // refusal keeps no writes whatever its status.
        return refused.toResponse();
    } catch (const std::exception& e) {
        // The cause goes to the console; the client gets only "internal".
        context_->console(std::string("[stand-in cloud] a route failed: ") + e.what());
        return HttpResponse::error(500, "internal");
    }
}

// Finds the store or makes it. Both callers have a transaction open, which covers the insert.
StoreRow StandinServer::demoStore() {
    if (auto existing = context_->store(utils::kDemoCloudStoreId))
        return *existing;
    return context_->createStore(kDemoStoreName, std::string(utils::kDemoCloudStoreId), true);
}

// One transaction spans the store and all modules: if one module throws, everything is undone and
// start() fails with it.
void StandinServer::startDemonstration() {
    StateTransaction tx(*db_);
    const StoreRow demo = demoStore();
    for (auto& m : modules_)
        m->startDemonstration(demo, *context_);
    tx.commit();
}

// These handlers run inside dispatch(), so they are already on the state thread and within the
// request's transaction. They use the members directly; going through onStateThread() here would
// try to open a second transaction.
void StandinServer::mountFrame(network::Router& r) {
    r.get("/standin", [this](HttpRequest&) {
        json routes = json::array();
        // Read at request time, so the list includes module routes mounted after this one.
        for (const auto& route : router_->routes())
            routes.push_back({{"method", route.method}, {"path", route.pattern}});
        json names = json::array();
        for (const auto& m : modules_)
            names.push_back(m->name());
        return HttpResponse::json(200, nlohmann::ordered_json{{"name", "stand-in cloud"},
                                                              {"state", db_->path()},
                                                              {"modules", names},
                                                              {"routes", routes}});
    });
    r.get("/standin/stores", [this](HttpRequest&) {
        json list = json::array();
        for (const StoreRow& s : context_->stores()) {
            json entry = storeJson(s);
            json devices = json::array();
            for (const auto& d : db_->query("SELECT id, created_at FROM devices WHERE store_id = ? ORDER BY created_at, id",
                                            {s.id}))
                devices.push_back({{"deviceId", textOf(d[0])}});
            entry["devices"] = std::move(devices);
            // The primary certificate's claim, once the roster keeps claims and one was made.
            entry["primary"] = nullptr;
            // Asked first because a query naming a missing table fails when it is prepared, which
            // would turn the whole listing into a 500.
            if (db_->queryOne("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'roster_claims'"))
                if (const auto claim = db_->queryOne(
                        "SELECT device_id, cert_fingerprint FROM roster_claims WHERE store_id = ?", {s.id}))
                    entry["primary"] = {{"deviceId", textOf((*claim)[0])}, {"certFingerprint", textOf((*claim)[1])}};
            list.push_back(std::move(entry));
        }
        return HttpResponse::json(200, nlohmann::ordered_json{{"stores", list}});
    });
    r.post("/standin/stores", [this](HttpRequest& q) {
        const network::JsonBody body = network::JsonBody::parseObject(q.body, "invalid_body", "invalid_body");
        const std::string name = body.requiredText("name");
        const auto id = body.optionalText("storeId");
        if (name.empty())
            body.refuse("name");
        // A slash is refused because the id must fit one path segment in
        // /standin/stores/<storeId>/active.
        if (id && (id->empty() || id->find('/') != std::string::npos))
            body.refuse("storeId");
        // Checked ahead of the insert so that a duplicate gets a clear 409 rather than a failure
        // from the primary key.
        if (id && context_->store(*id))
            throw HttpError(409, "store_exists");
        const StoreRow store = context_->createStore(name, id, body.optionalBool("demo").value_or(false));
        const NewDevice device = context_->addDevice(store.id, std::nullopt);
        return HttpResponse::json(201, nlohmann::ordered_json{{"storeId", store.id},
                                                              {"storeCode", store.code},
                                                              {"deviceId", device.deviceId},
                                                              {"deviceToken", device.deviceToken}});
    });
    r.post("/standin/stores/<storeId>/active", [this](HttpRequest& q) {
        const network::JsonBody body = network::JsonBody::parseObject(q.body, "invalid_body", "invalid_body");
        const bool active = body.requiredBool("active");
        if (!context_->store(q.params[0]))
            throw HttpError(404, "unknown_store");
        context_->setStoreActive(q.params[0], active);
        return HttpResponse::json(200, nlohmann::ordered_json{{"storeId", q.params[0]}, {"active", active}});
    });
    r.get("/standin/requests", [this](HttpRequest& q) {
        std::int64_t after = 0;
        if (const auto text = StandinContext::queryValue(q, "after")) {
            try {
                std::size_t used = 0;
                after = std::stoll(*text, &used);
                // stoll stops at the first character that is no digit: "12abc" gives 12 with
                // `used` 2 of 5, and is refused. Empty and overflowing text throw by themselves,
                // and all end as 400.
                if (used != text->size())
                    throw std::invalid_argument("after");
            } catch (const std::exception&) {
                throw HttpError(400, "invalid_query");
            }
        }
        json list = json::array();
        for (const auto& rec : records_)
            if (rec.seq > after)
                list.push_back(rec.toJson());
        // `last` already counts this request: after five others it lists up to number 5 and says
        // 6, so passing 6 as the next `after` skips this one too.
        return HttpResponse::json(200, nlohmann::ordered_json{{"requests", list}, {"last", seq_}});
    });
    r.get("/standin/script", [this](HttpRequest&) {
        return HttpResponse::json(200, nlohmann::ordered_json{{"scripts", scripts_.list()}});
    });
    r.post("/standin/script", [this](HttpRequest& q) {
        const json body = StandinContext::jsonBody(q);
        // The body is converted before anything is added, so one that fromJson() refuses leaves
        // the book as it was.
        scripts_.add(ScriptedAnswer::fromJson(body));
        return HttpResponse::json(201, nlohmann::ordered_json{{"scripts", scripts_.list().size()}});
    });
    r.del("/standin/script", [this](HttpRequest&) {
        return HttpResponse::json(200, nlohmann::ordered_json{{"cleared", scripts_.clear()}});
    });
}

// The onboarding of the demonstration store on this machine: its nonce alone is answered here; any
// other goes on to the modules.
void StandinServer::mountOnboard(network::Router& r) {
    r.post("/v1/onboard", [this](HttpRequest& q) {
        const auto parsed = network::parseBodyJson(q.body);
        if (!parsed || !parsed->is_object())
            return HttpResponse::notFound();
        // A body of another shape or nonce is passed on rather than refused. Once the nonce
        // matches, mistakes in the rest of the body are refused here.
        const auto nonce = parsed->find("nonce");
        if (nonce == parsed->end() || !nonce->is_string() || nonce->get<std::string>() != utils::kDemoOnboardNonce)
            return HttpResponse::notFound();
        const network::JsonBody body{nlohmann::json(*parsed)};
        const std::string deviceId = body.requiredText("deviceId");
        if (deviceId.empty())
            body.refuse("deviceId");
        // Makes the store if need be, so linking works even when the program was started without
        // --demo.
        const StoreRow store = demoStore();
        // A second device finds the owner already there and adds no second account.
        if (!db_->queryOne("SELECT 1 FROM accounts WHERE id = ?", {std::string(kDemoOwnerId)}))
            db_->execute("INSERT INTO accounts (id, name, created_at) VALUES (?, ?, ?)",
                         {std::string(kDemoOwnerId), std::string("Demonstration owner"), context_->nowSeconds()});
        const NewDevice device = context_->addDevice(store.id, deviceId);
        context_->console("[stand-in cloud] the demonstration store linked device " + deviceId);
        return HttpResponse::json(200, nlohmann::ordered_json{{"userId", kDemoOwnerId},
                                                              {"storeId", store.id},
                                                              {"storeCode", store.code},
                                                              {"deviceToken", device.deviceToken}});
    });
}

} // namespace glimmerpad::standin
