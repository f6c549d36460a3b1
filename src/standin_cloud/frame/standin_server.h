#pragma once

// The stand-in cloud: a loopback program that plays the store's cloud for this machine. The frame
// keeps stores, accounts, devices and tokens in standin.db, answers the inspection routes under
// /standin and scripted answers, and hands the rest to its modules' routes, one transaction per
// request: a request that fails writes nothing.

#include "core/network/http/router.h"
#include "standin_cloud/frame/plain_http_listener.h"
#include "standin_cloud/frame/script_book.h"
#include "standin_cloud/frame/standin_context.h"
#include "standin_cloud/frame/standin_module.h"
#include "standin_cloud/frame/state_db.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace glimmerpad::standin {

struct StandinOptions {
    std::string dataDirectory;   // where standin.db lives; made 0700
    std::uint16_t port = 8787;   // 0: a free port
    bool demo = false;           // make the demonstration store and run each module's demonstration
    // Where console lines go; stdout when empty.
    std::function<void(const std::string&)> console;
};

// One request as the inspection route lists it.
struct RequestRecord {
    std::int64_t seq = 0;
    std::string at;
    std::string method;
    std::string path;
    std::string query;
    nlohmann::json headers;   // "Authorization" as "Bearer ***"
    std::string body;         // its first kRecordedBodyBytes bytes
    std::size_t bodyBytes = 0;
    int status = 0;           // 0: no answer (silence, a drop)
    bool scripted = false;
    nlohmann::json toJson() const;
};

class StandinServer {
public:
    static constexpr std::size_t kRecordedRequests = 1000;
    static constexpr std::size_t kRecordedBodyBytes = 64 * 1024;

    StandinServer(StandinOptions options, std::vector<std::unique_ptr<StandinModule>> modules);
    ~StandinServer();
    StandinServer(const StandinServer&) = delete;
    StandinServer& operator=(const StandinServer&) = delete;

    // Opens the state, mounts every module, runs the demonstration when asked and listens; throws
    // when the state cannot be opened or the port bound.
    void start();
    void stop();
    std::uint16_t port() const { return listener_ ? listener_->port() : 0; }
    std::string baseUrl() const;
    std::string statePath() const;
    // The mounted module of that name (none: not mounted).
    StandinModule* module(const std::string& name) const;

    // Runs `work` on the state thread, in one transaction that is kept unless it throws (or, with
    // `ownTransactions`, in none: `work` opens its own).
    void onStateThread(const std::function<void(StandinContext&)>& work, bool ownTransactions = false);
    void addScript(ScriptedAnswer answer);
    std::size_t clearScripts();
    std::vector<RequestRecord> requests(std::int64_t after = 0);

    // The answer of one request, on the state thread (the listener calls it; so may a benchmark).
    ListenerReply dispatch(network::HttpRequest& request);

private:
    void mountFrame(network::Router& router);
    void mountOnboard(network::Router& router);
    void startDemonstration();
    network::HttpResponse answer(network::HttpRequest& request);
    StoreRow demoStore();

    StandinOptions options_;
    std::vector<std::unique_ptr<StandinModule>> modules_;
    std::unique_ptr<StateDb> db_;
    std::unique_ptr<StandinContext> context_;
    std::shared_ptr<network::Router> router_;
    std::unique_ptr<PlainHttpListener> listener_;
    ScriptBook scripts_;
    std::deque<RequestRecord> records_;
    std::int64_t seq_ = 0;
};

// The state directory the program uses without --data-dir: "Glimmerpad-cloud" beside the
// program's data directory (GLIMMERPAD_DATA_DIR's parent, else ~/.local/share).
std::string defaultStandinDataDirectory();

} // namespace glimmerpad::standin
