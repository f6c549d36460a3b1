#pragma once

#include "core/network/client_stack_fixture.h"
#include "core/sync/sync_buffer_service.h"
#include "ready_task.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

#include <map>
#include <set>

namespace glimmerpad::test {

// A buffered row as the client writes it; `createdAt` in seconds so tests can order rows.
inline std::int64_t bufferRow(db::AppDatabase& db, const std::string& operation, std::int64_t createdAtSeconds,
                              std::optional<std::string> key, std::optional<std::string> epoch = std::nullopt,
                              std::optional<std::string> state = std::nullopt, bool uploaded = false) {
    auto row = db::SyncBufferCompanion::insert(operation, db::DateTime::fromSecsSinceEpoch(createdAtSeconds));
    if (key)
        row.idempotencyKey = *key;
    if (epoch)
        row.originalEpoch = *epoch;
    if (state)
        row.state = *state;
    row.uploaded = uploaded;
    return db.syncBuffer().insert(row);
}

inline std::string noteOp(const std::string& ticket, const std::string& text, const std::string& extra = "") {
    return R"({"method":"POST","path":"/api/tickets/)" + ticket + R"(/notes","body":{"text":")" + text + R"("},"queryParameters":{})" +
           extra + "}";
}

// Health pings answered by a primary's pipeline, per address; an address in `down` does not answer.
struct PingBoard {
    std::map<std::string, std::shared_ptr<const network::Pipeline>> hosts;
    std::set<std::string> down;
    std::vector<std::string> pinged;

    sync::PingClientSource source() {
        return [this](const std::string& address) {
            pinged.push_back(address);
            auto it = hosts.find(address);
            std::shared_ptr<const network::Pipeline> pipeline = it == hosts.end() ? nullptr : it->second;
            auto transport = std::make_shared<network::InProcessTransport>(pipeline, "sha256:ping");
            const bool unreachable = !pipeline || down.contains(address);
            transport->inject = [unreachable](const network::ApiRequest&) {
                return unreachable ? std::optional(network::ApiErrorKind::connectionTimeout) : std::nullopt;
            };
            return std::make_shared<network::ApiClient>(transport);
        };
    }
};

// What a service told its callbacks.
struct ServiceLog {
    int reconnected = 0;
    int locateCalls = 0;
    std::optional<network::VerifiedPrimary> locateAnswer;
    std::vector<std::string> relocatedTo;
    std::vector<network::BufferedRowRejection> rejected;
    std::vector<std::string> epochs;
    // Tests that drive ticks by hand keep the timer out of the way.
    std::chrono::milliseconds interval{std::chrono::hours(1)};

    sync::SyncBufferServiceDeps deps(db::AppDatabase& db, std::function<std::shared_ptr<network::ApiClient>()> client,
                                     sync::PingClientSource pings) {
        sync::SyncBufferServiceDeps d;
        d.database = &db;
        d.apiClient = std::move(client);
        d.pingClients = std::move(pings);
        d.tickInterval = interval;
        d.onReconnected = [this]() -> QCoro::Task<> {
            ++reconnected;
            return test::ready();
        };
        d.locatePrimary = [this]() -> QCoro::Task<std::optional<network::VerifiedPrimary>> {
            ++locateCalls;
            return test::ready<std::optional<network::VerifiedPrimary>>(locateAnswer);
        };
        d.onPrimaryRelocated = [this](network::VerifiedPrimary p) -> QCoro::Task<> {
            relocatedTo.push_back(p.host);
            return test::ready();
        };
        d.onRowRejected = [this](const network::BufferedRowRejection& r) { rejected.push_back(r); };
        d.onEpochSeen = [this](const std::string& e) { epochs.push_back(e); };
        return d;
    }
};

// Answers health pings at once and holds every other request until the test releases them, so a
// pass stays in flight for as long as the test needs; after the release everything is answered.
class GatedSyncTransport : public network::HttpTransport {
public:
    GatedSyncTransport() { gate_.start(); }
    std::vector<network::ApiRequest> sent;
    void release() {
        if (!gate_.future().isFinished())
            gate_.finish();
    }
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        sent.push_back(request);
        if (request.path != "/health")
            co_await gate_.future();
        co_return jsonReply(200, [] { return nlohmann::json{{"ok", true}}; }());
    }

private:
    QPromise<void> gate_;
};

} // namespace glimmerpad::test
