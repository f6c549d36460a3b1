// The stand-in cloud's cost per request: 1,000 authorised 2 KB POSTs over one keep-alive connection
// to a route that keeps the body, beside the route's store function called 1,000 times, one
// transaction each, on the same state. Reported: both times and their ratio.

#include "support/smoke.h"

#include "core/network/http/server_errors.h"
#include "standin_cloud/frame/standin_server.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>

namespace {

using namespace glimmerpad;
namespace bhttp = boost::beast::http;

// A module with one table and one route, small enough that the frame's own cost shows. The route
// and the benchmark's direct loop both store through keep(), so the two times differ by what
// surrounds it.
class KeptBodiesModule final : public standin::StandinModule {
public:
    std::string name() const override { return "kept"; }
    void createTables(standin::StateDb& db) override {
        db.exec("CREATE TABLE IF NOT EXISTS kept_bodies (id INTEGER PRIMARY KEY, store_id TEXT NOT NULL, body TEXT NOT NULL)");
    }
    void mount(network::Router& r, standin::StandinContext& context) override {
        // The handler keeps this pointer after mount returns, so the context must live as long as
        // the routes do.
        standin::StandinContext* c = &context;
        r.post("/v1/stores/<storeId>/kept", [c](network::HttpRequest& q) {
            // Must come before keep(), so that a refused device leaves no row. Nothing here looks
            // at a result, so a refusal has to leave the handler as an exception.
            c->requireDevice(q, q.params[0]);
            keep(*c, q.params[0], q.body);
            return network::HttpResponse::json(201, {{"ok", true}});
        });
    }
    void mountInspection(network::Router&, standin::StandinContext&) override {}
    // Static and free of module state, so the benchmark can call it with just a context.
    static void keep(standin::StandinContext& c, const std::string& storeId, const std::string& body) {
        c.db().execute("INSERT INTO kept_bodies (store_id, body) VALUES (?, ?)", {storeId, body});
    }
};

// Each iteration sends the whole batch over HTTP, then stores a batch of the same size directly.
// Both add to the same table, which grows by twice the count per iteration.
void BM_StandinAuthorisedPostsBesideTheStoreFunction(benchmark::State& state) {
    const int count = bench::sized(1000, 5);
    QTemporaryDir dir;
    std::vector<std::unique_ptr<standin::StandinModule>> modules;
    modules.push_back(std::make_unique<KeptBodiesModule>());
    standin::StandinOptions options;
    options.dataDirectory = dir.path().toStdString();
    options.port = 0;
    options.console = [](const std::string&) {};
    standin::StandinServer server(options, std::move(modules));
    server.start();
    std::string storeId;
    std::string token;
    server.onStateThread([&](standin::StandinContext& c) {
        storeId = c.createStore("Bench Salon", std::nullopt, false).id;
        token = c.addDevice(storeId, std::nullopt).deviceToken;
    });
    const std::string body(2048, 'b');

    // Only blocking calls are made on the stream, so the context is never run.
    boost::asio::io_context ioc;
    boost::beast::tcp_stream stream(ioc);
    // The port is asked of the server after start(), as the options name port 0 and no fixed one.
    stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), server.port()));
    // Turns Nagle's algorithm off, so a small write isn't held back waiting for an
    // acknowledgement, which would swamp the cost being measured.
    stream.socket().set_option(boost::asio::ip::tcp::no_delay(true));
    // Lives as long as the connection: a read may take in bytes past the end of one response, and
    // the next read must find them here.
    boost::beast::flat_buffer buffer;

    double httpSeconds = 0;
    double storeSeconds = 0;
    for (auto _ : state) {
        const auto httpStart = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            bhttp::request<bhttp::string_body> req{bhttp::verb::post, "/v1/stores/" + storeId + "/kept", 11};
            req.set(bhttp::field::host, "127.0.0.1");
            req.set(bhttp::field::authorization, "Bearer " + token);
            req.set(bhttp::field::content_type, "application/octet-stream");
            req.keep_alive(true);
            req.body() = body;
            // Sets Content-Length from the body, so it must follow the body's assignment.
            req.prepare_payload();
            bhttp::write(stream, req);
            bhttp::response<bhttp::string_body> res;
            bhttp::read(stream, buffer, res);
            if (res.result_int() != 201) {
                state.SkipWithError("a POST was refused");
                return;
            }
        }
        // One clock reading ends the HTTP half and starts the store half.
        const auto storeStart = std::chrono::steady_clock::now();
        // The whole batch runs in a single call on the state thread, so the hand-over to that
        // thread is paid once and not per body.
        server.onStateThread(
            [&](standin::StandinContext& c) {
                for (int i = 0; i < count; ++i) {
                    // A transaction for each body, committed before the next begins; one around
                    // the loop would make the store side look far cheaper.
                    standin::StateTransaction tx(c.db());
                    KeptBodiesModule::keep(c, storeId, body);
                    tx.commit();
                }
            },
            true);
        const auto storeEnd = std::chrono::steady_clock::now();
        httpSeconds += std::chrono::duration<double>(storeStart - httpStart).count();
        storeSeconds += std::chrono::duration<double>(storeEnd - storeStart).count();
    }
    const double runs = static_cast<double>(state.iterations());
    // The times are per batch, not per request: with 1,000 requests, an http_ms of 250 means 0.25
    // ms each.
    state.counters["http_ms"] = httpSeconds / runs * 1000.0;
    state.counters["store_ms"] = storeSeconds / runs * 1000.0;
    state.counters["ratio"] = storeSeconds > 0 ? httpSeconds / storeSeconds : 0;
    state.counters["requests"] = count;
    // The connection is finished by now, so an error from closing it, such as the peer having gone
    // first, has no bearing on the result.
    boost::beast::error_code ignored;
    stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    server.stop();
}
BENCHMARK(BM_StandinAuthorisedPostsBesideTheStoreFunction)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::runs(5));

} // namespace
