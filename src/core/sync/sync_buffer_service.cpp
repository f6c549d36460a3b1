#include "core/sync/sync_buffer_service.h"

#include "core/database/app_database.h"
#include "core/database/tables/sync_buffer_table.h"
#include "core/network/command_identity.h"
#include "core/sync/owned_timer.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QFuture>
#include <QPromise>
#include <QTimer>

namespace glimmerpad::sync {

using network::ApiClient;
using network::ApiError;
using network::ApiReply;
using network::ApiRequest;
using network::BufferedRowRejection;

bool carriesCardResult(const nlohmann::json& body) {
    if (!body.is_object())
        return false;
    for (const char* member : {"card", "cardReversal", "cardAdjust"})
        if (body.contains(member) && !body[member].is_null())
            return true;
    if (body.contains("payments") && body["payments"].is_array())
        for (const auto& leg : body["payments"])
            if (leg.is_object() && leg.contains("card") && !leg["card"].is_null())
                return true;
    return false;
}

PingClientSource pinnedPingClients(network::PinGetter pin, std::uint16_t port) {
    return [pin = std::move(pin), port](const std::string& address) {
        auto transport =
            std::make_shared<network::QtHttpTransport>("https://" + address + ":" + std::to_string(port), pin);
        return std::make_shared<ApiClient>(transport, network::Headers{}, kPingLimits);
    };
}

struct SyncBufferService::Core {
    SyncBufferServiceDeps deps;
    std::optional<std::string> address;
    int failedPings = 0;
    OwnedTimer timer;
    bool replaying = false;
    QFuture<void> passDone;
    bool stopped = false;
    // Raised by every start and stop: work begun under an older value must not act on the new run.
    std::uint64_t generation = 0;
};

namespace {

using Core = SyncBufferService::Core;

// Rows that may still be sent: not uploaded, and in no state that freezes or holds them. Rows in
// any other state (an old "needs_review" among them) are replayed like pending ones.
const char* const kReplayable = "uploaded = 0 AND (state IS NULL OR state NOT IN "
                                "('card_refused', 'resolved', 'card_reported', 'held_review'))";

std::string upper(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// One buffered row read back as the request to send again. Method and path hold what could be
// read even when the row is malformed, so the report names as much as is known.
struct ReplayItem {
    std::string method = "UNKNOWN";
    std::string path;
    std::optional<ApiRequest> request;
    std::string parseError;
    std::string bodyText = "null";
    nlohmann::json body;
};

ReplayItem readRow(const db::SyncBufferData& row) {
    ReplayItem item;
    item.path = "unparseable-row:" + std::to_string(row.id);
    nlohmann::ordered_json op;
    try {
        op = nlohmann::ordered_json::parse(row.operation);
    } catch (const std::exception& e) {
        item.parseError = e.what();
        return item;
    }
    if (!op.is_object()) {
        item.parseError = "operation is not a JSON object";
        return item;
    }
    if (!op.contains("method") || !op["method"].is_string()) {
        item.parseError = "method is not text";
        return item;
    }
    item.method = upper(op["method"].get<std::string>());
    if (!op.contains("path") || !op["path"].is_string()) {
        item.parseError = "path is not text";
        return item;
    }
    item.path = op["path"].get<std::string>();
    for (const char* member : {"queryParameters", "headers"})
        if (op.contains(member) && !op[member].is_null() && !op[member].is_object()) {
            item.parseError = std::string(member) + " is not an object";
            return item;
        }

    std::optional<nlohmann::ordered_json> body;
    if (op.contains("body") && !op["body"].is_null())
        body = op["body"];
    ApiRequest request = ApiClient::make(item.method, item.path, body);
    if (op.contains("queryParameters") && op["queryParameters"].is_object())
        request.queryParameters = op["queryParameters"];
    if (op.contains("headers") && op["headers"].is_object())
        for (auto it = op["headers"].begin(); it != op["headers"].end(); ++it)
            request.headers.set(it.key(), it.value().is_string() ? it.value().get<std::string>() : it.value().dump());
    if (row.idempotencyKey)
        request.headers.set("Idempotency-Key", *row.idempotencyKey);
    if (row.originalEpoch)
        request.headers.set("X-Mutation-Epoch", *row.originalEpoch);
    request.headers.set("X-Command-Replay", "1");
    request.setFlag("isReplay");
    if (body) {
        item.bodyText = body->dump();
        item.body = nlohmann::json::parse(item.bodyText);
    }
    item.request = std::move(request);
    return item;
}

void report(const Core& core, BufferedRowRejection rejection) {
    if (core.deps.onRowRejected)
        core.deps.onRowRejected(rejection);
}

std::function<void(db::AppDatabase&)> deleteRow(std::int64_t id) {
    return [id](db::AppDatabase& d) { d.syncBuffer().deleteWhere("id = ?", {id}); };
}

std::function<void(db::AppDatabase&)> setState(std::int64_t id, std::string state) {
    return [id, state](db::AppDatabase& d) {
        db::SyncBufferCompanion change;
        change.state = state;
        d.syncBuffer().update(change, "id = ?", {id});
    };
}

std::function<std::vector<db::SyncBufferData>(db::AppDatabase&)> selectRows(std::string tail) {
    const std::string where = std::string("WHERE ") + kReplayable + tail;
    return [where](db::AppDatabase& d) { return d.syncBuffer().select(where); };
}

std::function<void(db::AppDatabase&)> freezeRow(std::int64_t id, std::string note) {
    return [id, note](db::AppDatabase& d) {
        db::SyncBufferCompanion change;
        change.uploaded = true;
        change.state = std::string(kCardRefused);
        change.lastError = note;
        d.syncBuffer().update(change, "id = ?", {id});
    };
}

// {"status", "error" (when named), "storeId" (when readable)}: what the card-reconciliation views
// need to report the money to the right store.
QCoro::Task<std::string> refusalNote(db::AppDatabase& database, int status, std::string errorCode) {
    nlohmann::ordered_json note;
    note["status"] = status;
    if (!errorCode.empty())
        note["error"] = errorCode;
    std::optional<std::string> storeId;
    try {
        storeId = co_await database.run([](db::AppDatabase& d) { return network::cloudStoreId(d); });
    } catch (const std::exception& e) {
        qWarning().noquote() << "[SyncBufferService] store id unreadable:" << e.what();
    }
    if (storeId)
        note["storeId"] = *storeId;
    co_return note.dump();
}

QCoro::Task<> freezeRefusedCardWrite(db::AppDatabase& database, std::int64_t id, int status, std::string errorCode) {
    const std::string note = co_await refusalNote(database, status, errorCode);
    const std::function<void(db::AppDatabase&)> freeze = freezeRow(id, note);
    co_await database.run(freeze);
}

// Sends every replayable row; true when every row was handled, false when a failure without a
// refusal (no answer, a server error) ended the pass early.
QCoro::Task<bool> replayRows(std::shared_ptr<Core> core, bool reconnect) {
    db::AppDatabase& database = *core->deps.database;
    std::shared_ptr<ApiClient> client = core->deps.apiClient();
    // Named, not a temporary in the co_await: GCC 12 destroys captured temporaries there twice.
    const std::function<std::vector<db::SyncBufferData>(db::AppDatabase&)> select = selectRows(" ORDER BY created_at ASC");
    const std::vector<db::SyncBufferData> rows = co_await database.run(select);

    for (const auto& row : rows) {
        ReplayItem item = readRow(row);
        const std::string key = row.idempotencyKey.value_or("");
        if (!item.request) {
            report(*core, {item.method, item.path, 0, key, "malformed_buffered_row", row.operation, item.parseError});
            continue;
        }
        std::optional<ApiError> failure;
        try {
            co_await client->send(*item.request);
        } catch (const ApiError& e) {
            failure = e;
        }
        if (!failure) {
            const std::function<void(db::AppDatabase&)> drop = deleteRow(row.id);
            co_await database.run(drop);
            continue;
        }
        const int status = failure->reply ? failure->reply->status : 0;
        if (status < 400 || status > 499)
            co_return false;

        const std::string code = failure->errorCode();
        const bool cardResult = carriesCardResult(item.body);
        if (!reconnect && status == 409 && code == "mutation_context_changed") {
            // Made against data the store has since replaced: a manager decides.
            const std::function<void(db::AppDatabase&)> hold = setState(row.id, kHeldReview);
            co_await database.run(hold);
            continue;
        }
        if (status == 409 && code == "operation_already_applied" && cardResult) {
            const std::function<void(db::AppDatabase&)> drop = deleteRow(row.id);
            co_await database.run(drop);
            continue;
        }
        if (cardResult && status != 401 && status != 403 && status != 408 && status != 429)
            co_await freezeRefusedCardWrite(database, row.id, status, code);
        report(*core, {item.method, item.path, status, key, code, item.bodyText, failure->reply->body});
    }
    co_return true;
}

QCoro::Task<> runPass(std::shared_ptr<Core> core, bool reconnect) {
    core->replaying = true;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    core->passDone = done->future();
    const std::uint64_t generation = core->generation;
    std::exception_ptr failure;
    bool complete = false;
    try {
        complete = co_await replayRows(core, reconnect);
        if (complete && reconnect && !core->stopped && core->generation == generation) {
            if (core->deps.onReconnected)
                co_await core->deps.onReconnected();
            core->stopped = true;
            ++core->generation;
            core->timer.reset();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    core->replaying = false;
    done->finish();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<bool> ping(std::shared_ptr<Core> core, std::string address) {
    std::shared_ptr<ApiClient> client = core->deps.pingClients(address);
    std::optional<ApiReply> reply;
    try {
        reply = co_await client->get("/health");
    } catch (const ApiError&) {
    }
    if (!reply)
        co_return false;
    const nlohmann::json body = reply->json();
    if (body.is_object() && body.contains("mutationEpoch") && body["mutationEpoch"].is_string() &&
        core->deps.onEpochSeen)
        core->deps.onEpochSeen(body["mutationEpoch"].get<std::string>());
    co_return true;
}

QCoro::Task<> runTick(std::shared_ptr<Core> core) {
    if (core->replaying || !core->address)
        co_return;
    const std::uint64_t generation = core->generation;
    const bool up = co_await ping(core, *core->address);
    // Stopped or restarted meanwhile: this answer belongs to a run that no longer exists.
    if (core->generation != generation)
        co_return;
    if (up) {
        core->failedPings = 0;
        if (!core->replaying)
            co_await runPass(core, true);
        co_return;
    }
    if (++core->failedPings < 3)
        co_return;
    core->failedPings = 0;
    if (!core->deps.locatePrimary)
        co_return;
    const std::optional<network::VerifiedPrimary> found = co_await core->deps.locatePrimary();
    // A search that outlived its run must not move the device's role (it may be a primary by now).
    if (!found || core->generation != generation)
        co_return;
    if (core->deps.onPrimaryRelocated)
        co_await core->deps.onPrimaryRelocated(*found);
    core->address = found->host;
    core->failedPings = 0;
}

// The timer's entry: nothing may escape into the event loop.
QCoro::Task<> guardedTick(std::shared_ptr<Core> core) {
    try {
        co_await runTick(core);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[SyncBufferService] tick failed:" << e.what();
    } catch (...) {
        qWarning() << "[SyncBufferService] tick failed";
    }
}

QCoro::Task<> purgeRows(std::shared_ptr<Core> core) {
    co_await core->deps.database->run([](db::AppDatabase& d) {
        // The member text exactly as the compact JSON writer stores it.
        d.syncBuffer().deleteWhere("operation LIKE ? OR operation LIKE ? OR operation LIKE ?",
                                   {std::string(R"(%"path":"/api/staff/auth"%)"),
                                    std::string(R"(%"path":"/api/staff/owner-pin-reset"%)"),
                                    std::string(R"(%"path":"/api/reports/web-launch"%)")});
    });
}

QCoro::Task<> purgeIgnoringFailure(std::shared_ptr<Core> core) {
    try {
        co_await purgeRows(core);
    } catch (...) {
    }
}

void stopCore(Core& core) {
    core.timer.reset();
    core.stopped = true;
    ++core.generation;
}

} // namespace

SyncBufferService::SyncBufferService(SyncBufferServiceDeps deps) : core_(std::make_shared<Core>()) {
    core_->deps = std::move(deps);
}

SyncBufferService::~SyncBufferService() { stopCore(*core_); }

void SyncBufferService::start(const std::string& primaryAddress) {
    stop();
    core_->stopped = false;
    purgeIgnoringFailure(core_);
    core_->address = primaryAddress;
    core_->failedPings = 0;
    core_->timer = makeTimer(core_->deps.tickInterval);
    std::weak_ptr<Core> weak = core_;
    QObject::connect(core_->timer.get(), &QTimer::timeout, [weak] {
        if (auto core = weak.lock())
            guardedTick(core);
    });
    core_->timer->start();
}

void SyncBufferService::stop() { stopCore(*core_); }

QCoro::Task<> SyncBufferService::tick() { return runTick(core_); }

QCoro::Task<> SyncBufferService::replayIntoSelf() {
    std::shared_ptr<Core> core = core_;
    try {
        while (core->replaying) {
            QFuture<void> inFlight = core->passDone;
            co_await inFlight;
        }
        co_await runPass(core, false);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[SyncBufferService] replayIntoSelf failed:" << e.what();
    } catch (...) {
        qWarning() << "[SyncBufferService] replayIntoSelf failed";
    }
}

QCoro::Task<bool> SyncBufferService::hasPending() {
    db::AppDatabase& database = *core_->deps.database;
    const std::function<std::vector<db::SyncBufferData>(db::AppDatabase&)> select = selectRows(" LIMIT 1");
    const std::vector<db::SyncBufferData> rows = co_await database.run(select);
    co_return !rows.empty();
}

QCoro::Task<> SyncBufferService::purgeNeverBufferedRows() { return purgeRows(core_); }

std::optional<std::string> SyncBufferService::primaryAddress() const { return core_->address; }
bool SyncBufferService::running() const { return core_->timer != nullptr; }
int SyncBufferService::failedPings() const { return core_->failedPings; }

} // namespace glimmerpad::sync
