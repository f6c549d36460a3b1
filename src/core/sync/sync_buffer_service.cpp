/*
 * Works through a table of buffered write requests by sending them again, and keeps the
 * card-carrying and disputed ones for people to settle. A timer drives runTick, which pings the
 * primary's /health; an answer starts runPass, and three misses in a row start a search for the
 * primary at another address. A reconnect pass that gets through its rows ends the run, while
 * replayIntoSelf makes one pass without a ping and puts context conflicts on hold. Timer, pass and
 * generation live in a shared Core, so a coroutine resuming after stop() can tell that its run is
 * over. The second half reads frozen and held rows back and moves them on by state, with each
 * state checked inside the database step that changes it.
 */
#include "core/sync/sync_buffer_service.h"
#include "core/utils/money.h"

#include "core/database/app_database_run.h"
#include "core/models/json_read.h"

#include "core/database/app_database.h"
#include "core/database/tables/sync_buffer_table.h"
#include "core/network/lan/api_address.h"
#include "core/network/server/command_identity.h"
#include "core/sync/owned_timer.h"
#include "core/utils/money_format.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QFuture>
#include <QPromise>
#include <QTimer>

#include <cmath>

namespace glimmerpad::sync {

using network::ApiClient;
using network::ApiError;
using network::ApiReply;
using network::ApiRequest;
using network::BufferedRowRejection;

// Decides whether a refused write has card money behind it and must be frozen. A null member
// counts as absent: payments of [{"card": null}, {"card": {}}] gives true through the second leg,
// while the first alone gives false.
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

// Binds pin and port once and leaves the address open, so that a primary found at a new host can
// be pinged through the same source. A new transport and client are built on each call.
PingClientSource pinnedPingClients(network::PinGetter pin, std::uint16_t port) {
    return [pin = std::move(pin), port](const std::string& address) {
        auto transport = std::make_shared<network::QtHttpTransport>(network::apiBaseUrl(address, port), pin);
        return std::make_shared<ApiClient>(transport, network::Headers{}, kPingLimits);
    };
}

// State shared by the service and its coroutines. They hold it by shared_ptr, so work in flight
// can finish after the service object is gone; the timer callback holds it weakly.
struct SyncBufferService::Core {
    SyncBufferServiceDeps deps;
    // Set by start and by a successful relocation; stop leaves it in place.
    std::optional<std::string> address;
    // Misses in a row in the present run; an answered ping, a start or reaching three sets it back
    // to 0.
    int failedPings = 0;
    OwnedTimer timer;
    // True from the beginning of runPass to its end. The tick and replayIntoSelf both test it, so
    // that two passes do not send the same rows side by side.
    bool replaying = false;
    // Finishes when the current pass ends, whether it succeeded or threw; replayIntoSelf waits on
    // it.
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

// The cast to unsigned char is needed because toupper is undefined for negative char values, which
// bytes outside ASCII can be.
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
    // Empty exactly when the row could not be read; parseError then says why.
    std::optional<ApiRequest> request;
    std::string parseError;
    // The text put into a rejection report; a row without a body is reported as "null".
    std::string bodyText = "null";
    nlohmann::json body;
};

// keepEpoch false: the client adds the epoch it holds now, so the write lands in the primary's
// present data context.
ReplayItem readRow(const db::SyncBufferData& row, bool keepEpoch = true) {
    // Builds the request in stages and returns at the first fault, so method and path already read
    // stay in the item for the report.
    ReplayItem item;
    item.path = "unparseable-row:" + std::to_string(row.id);
    nlohmann::ordered_json op;
    try {
        // The ordered type keeps body members in their stored order when the request is built from
        // them.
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
    // Both members may be missing or null; any other type that is not an object makes the row
    // malformed.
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
    // Header values that are not text are sent as their JSON form, so a stored number 5 becomes
    // "5".
    if (op.contains("headers") && op["headers"].is_object())
        for (auto it = op["headers"].begin(); it != op["headers"].end(); ++it)
            request.headers.set(it.key(), it.value().is_string() ? it.value().get<std::string>() : it.value().dump());
    // The key and epoch kept in the row's own columns are applied after the stored headers, so
    // this order matters if a name occurs in both.
    if (row.idempotencyKey)
        request.headers.set("Idempotency-Key", *row.idempotencyKey);
    if (keepEpoch && row.originalEpoch)
        request.headers.set("X-Mutation-Epoch", *row.originalEpoch);
    request.headers.set("X-Command-Replay", "1");
    request.setFlag("isReplay");
    if (body) {
        item.bodyText = body->dump();
        // Parsed again from the text because the card check and the report work with the plain
        // json type, not the ordered one used for sending.
        item.body = nlohmann::json::parse(item.bodyText);
    }
    item.request = std::move(request);
    return item;
}

void report(const Core& core, BufferedRowRejection rejection) {
    if (core.deps.onRowRejected)
        core.deps.onRowRejected(rejection);
}

// This and the helpers below capture by value, so the returned function does not depend on the
// caller's row when it runs.
std::function<void(db::AppDatabase&)> deleteRow(std::int64_t id) {
    return [id](db::AppDatabase& d) { d.syncBuffer().deleteWhere(db::Where("id = ?", {id})); };
}

std::function<void(db::AppDatabase&)> setState(std::int64_t id, std::string state) {
    return [id, state](db::AppDatabase& d) {
        db::SyncBufferCompanion change;
        change.state = state;
        d.syncBuffer().update(change, db::Where("id = ?", {id}));
    };
}

// The filter is fixed here so that replay and hasPending agree on what still counts as unsent; the
// tail adds just order or limit.
std::function<std::vector<db::SyncBufferData>(db::AppDatabase&)> selectRows(std::string tail) {
    return [tail](db::AppDatabase& d) { return d.syncBuffer().select(db::Where(kReplayable), tail); };
}

// Sets both the uploaded flag and the state. Either one alone takes the row out of kReplayable,
// and the state is what refusedCardWrites looks for.
std::function<void(db::AppDatabase&)> freezeRow(std::int64_t id, std::string note) {
    return [id, note](db::AppDatabase& d) {
        db::SyncBufferCompanion change;
        change.uploaded = true;
        change.state = std::string(kCardRefused);
        change.lastError = note;
        d.syncBuffer().update(change, db::Where("id = ?", {id}));
    };
}

// {"status", "error" (when named), "storeId" (when readable)}: what the card-reconciliation views
// need to report the money to the right store.
QCoro::Task<std::string> refusalNote(db::AppDatabase& database, int status, std::string errorCode) {
    // Status 422 with code "declined" and store "s1" gives
    // {"status":422,"error":"declined","storeId":"s1"}.
    nlohmann::ordered_json note;
    note["status"] = status;
    if (!errorCode.empty())
        note["error"] = errorCode;
    std::optional<std::string> storeId;
    // A store id that cannot be read is logged and left out. Letting the exception through would
    // lose the record of the refused card money as well.
    try {
        const auto readStoreId = [](db::AppDatabase& d) { return network::cloudStoreId(d); };
        storeId = co_await database.run(readStoreId);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[SyncBufferService] store id unreadable:" << e.what();
    }
    if (storeId)
        note["storeId"] = *storeId;
    co_return note.dump();
}

// The note is built first because it needs its own database step; the row changes in a second one.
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
    const std::function<std::vector<db::SyncBufferData>(db::AppDatabase&)> select =
        selectRows("ORDER BY created_at ASC");
    // The pass works on this snapshot, oldest first. Rows buffered while it runs wait for a later
    // pass.
    const std::vector<db::SyncBufferData> rows = co_await database.run(select);

    for (const auto& row : rows) {
        ReplayItem item = readRow(row);
        const std::string key = row.idempotencyKey.value_or("");
        // An unreadable row is reported with status 0 and left where it is, and it does not keep
        // later rows from being sent.
        if (!item.request) {
            report(*core, {item.method, item.path, 0, key, "malformed_buffered_row", row.operation, item.parseError});
            continue;
        }
        // The error is carried out of the handler because C++ does not allow co_await inside a
        // catch block, and the steps below need it.
        std::optional<ApiError> failure;
        try {
            co_await client->send(*item.request);
        } catch (const ApiError& e) {
            failure = e;
        }
        // The row goes only after the send succeeded. If the process dies in between, the row is
        // sent again under its stored idempotency key.
        if (!failure) {
            const std::function<void(db::AppDatabase&)> drop = deleteRow(row.id);
            co_await database.run(drop);
            continue;
        }
        // Status 0 stands for no reply at all. Anything outside 400 to 499 ends the pass: with
        // five rows and a 503 on the third, the first two have been dealt with and the last three
        // keep their order for the next pass.
        const int status = failure->reply ? failure->reply->status : 0;
        if (status < 400 || status > 499)
            co_return false;

        const std::string code = failure->errorCode();
        const bool cardResult = carriesCardResult(item.body);
        // Applies to passes from replayIntoSelf alone. On a reconnect pass the same answer goes on
        // to the card check and the report below.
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
        // Sign-in, permission, time-out and rate refusals may pass, so after those the row stays
        // replayable. Other 4xx answers freeze a card write: a 422 does, a 429 does not.
        if (cardResult && status != 401 && status != 403 && status != 408 && status != 429)
            co_await freezeRefusedCardWrite(database, row.id, status, code);
        // Reached by frozen and unfrozen refusals alike. The reply is present here, because a
        // status from 400 to 499 can only have come from one.
        report(*core, {item.method, item.path, status, key, code, item.bodyText, failure->reply->body});
    }
    co_return true;
}

// Wraps replayRows with the flag and future that keep passes apart. The flag goes up before the
// first co_await, so nothing can slip in between a caller's check and this line.
QCoro::Task<> runPass(std::shared_ptr<Core> core, bool reconnect) {
    core->replaying = true;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    core->passDone = done->future();
    // Remembered so that a stop or restart during the pass keeps its result from ending a newer
    // run.
    const std::uint64_t generation = core->generation;
    std::exception_ptr failure;
    bool complete = false;
    // The exception is held until the flag is down and the future finished. Without that, a failed
    // pass would block later ticks and leave replayIntoSelf waiting for ever.
    try {
        complete = co_await replayRows(core, reconnect);
        // With the rows worked through, a reconnect run has reached its goal: the callback is
        // awaited first, then the timer is dropped. If onReconnected throws, the timer stays and a
        // later tick tries again.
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
    // Lowered before the future finishes, so that a waiter in replayIntoSelf sees the flag down
    // when it wakes.
    core->replaying = false;
    done->finish();
    if (failure)
        std::rethrow_exception(failure);
}

// Takes the address by value, since core->address may change while the request is under way. An
// ApiError means "down"; other exceptions go to the caller.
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
    // The epoch is handed on before runTick starts a pass, so its receiver knows the primary's
    // present epoch before the rows are sent.
    if (body.is_object() && body.contains("mutationEpoch") && body["mutationEpoch"].is_string() &&
        core->deps.onEpochSeen)
        core->deps.onEpochSeen(body["mutationEpoch"].get<std::string>());
    co_return true;
}

QCoro::Task<> runTick(std::shared_ptr<Core> core) {
    // A tick that falls into a running pass does nothing, so a long pass does not pile up pings
    // behind it.
    if (core->replaying || !core->address)
        co_return;
    const std::uint64_t generation = core->generation;
    const bool up = co_await ping(core, *core->address);
    // Stopped or restarted meanwhile: this answer belongs to a run that no longer exists.
    if (core->generation != generation)
        co_return;
    if (up) {
        core->failedPings = 0;
        // Checked again because replayIntoSelf may have begun a pass while the ping was waiting.
        if (!core->replaying)
            co_await runPass(core, true);
        co_return;
    }
    // The first and second miss only count; the third in a row goes on to the search.
    if (++core->failedPings < 3)
        co_return;
    // Reset before the search, so a search that finds nothing is followed by three more misses
    // before the next one.
    core->failedPings = 0;
    if (!core->deps.locatePrimary)
        co_return;
    const std::optional<network::VerifiedPrimary> found = co_await core->deps.locatePrimary();
    // A search that outlived its run must not move the device's role (it may be a primary by now).
    if (!found || core->generation != generation)
        co_return;
    if (core->deps.onPrimaryRelocated)
        co_await core->deps.onPrimaryRelocated(*found);
    // Changed after the callback has completed; if the callback throws, the old address stays in
    // use.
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

// Removes buffered requests for three paths that are not to be replayed. The closing quote in the
// patterns ends the path, so "/api/staff/auth" matches but "/api/staff/auth/x" does not.
QCoro::Task<> purgeRows(std::shared_ptr<Core> core) {
    const auto purge = [](db::AppDatabase& d) {
        // The member text exactly as the compact JSON writer stores it.
        d.syncBuffer().deleteWhere(db::Where("operation LIKE ? OR operation LIKE ? OR operation LIKE ?",
                                             {std::string(R"(%"path":"/api/staff/auth"%)"),
                                              std::string(R"(%"path":"/api/staff/owner-pin-reset"%)"),
                                              std::string(R"(%"path":"/api/reports/web-launch"%)")}));
    };
    co_await core->deps.database->run(purge);
}

// Lets start launch the purge without awaiting it; a failed purge must not keep the run from
// starting.
QCoro::Task<> purgeIgnoringFailure(std::shared_ptr<Core> core) {
    try {
        co_await purgeRows(core);
    } catch (...) {
    }
}

// Does not interrupt a pass in flight, which goes on through its snapshot. Raising the generation
// keeps such a pass from calling onReconnected or ending a later run.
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

// Stopping first drops the old timer and raises the generation, so answers still on their way to
// the earlier run are ignored. No ping is made here; the first comes with the timer.
void SyncBufferService::start(const std::string& primaryAddress) {
    stop();
    core_->stopped = false;
    purgeIgnoringFailure(core_);
    core_->address = primaryAddress;
    core_->failedPings = 0;
    core_->timer = makeTimer(core_->deps.tickInterval);
    // Core owns the timer, so a shared pointer captured in its callback would be a cycle that
    // keeps both alive.
    std::weak_ptr<Core> weak = core_;
    QObject::connect(core_->timer.get(), &QTimer::timeout, [weak] {
        if (auto core = weak.lock())
            guardedTick(core);
    });
    core_->timer->start();
}

void SyncBufferService::stop() { stopCore(*core_); }

// The same step as the timer's, but without the guard: exceptions reach the caller.
QCoro::Task<> SyncBufferService::tick() { return runTick(core_); }

// Works on a stopped service too, as it tests neither the timer nor the address. Failures are
// logged, not thrown, so a caller cannot tell from the return whether rows remain; hasPending
// answers that.
QCoro::Task<> SyncBufferService::replayIntoSelf() {
    std::shared_ptr<Core> core = core_;
    try {
        // A loop, because another pass may have started by the time this one wakes. The future is
        // copied since runPass replaces passDone.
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

// Frozen, resolved, reported and held rows do not count as pending. One row is enough for the
// answer, hence the limit.
QCoro::Task<bool> SyncBufferService::hasPending() {
    db::AppDatabase& database = *core_->deps.database;
    const std::function<std::vector<db::SyncBufferData>(db::AppDatabase&)> select = selectRows("LIMIT 1");
    const std::vector<db::SyncBufferData> rows = co_await database.run(select);
    co_return !rows.empty();
}

QCoro::Task<> SyncBufferService::purgeNeverBufferedRows() { return purgeRows(core_); }

std::optional<std::string> SyncBufferService::primaryAddress() const { return core_->address; }
// Also turns false without a call to stop, once a reconnect pass has completed.
bool SyncBufferService::running() const { return core_->timer != nullptr; }
int SyncBufferService::failedPings() const { return core_->failedPings; }

// ---- Refused card writes and held outage writes ----

std::string isoLocalText(db::DateTime at) {
    return models::formatIsoDateTime(at.toLocalTime()).toStdString();
}

std::string toString(RefusedCardWriteKind kind) {
    switch (kind) {
    case RefusedCardWriteKind::sale:
        return "RefusedCardWriteKind.sale";
    case RefusedCardWriteKind::voidSale:
        return "RefusedCardWriteKind.voidSale";
    case RefusedCardWriteKind::refund:
        return "RefusedCardWriteKind.refund";
    case RefusedCardWriteKind::tipAdjust:
        return "RefusedCardWriteKind.tipAdjust";
    }
    // Reached only by a value outside the enumerators, which the switch does not catch.
    return "RefusedCardWriteKind.sale";
}

namespace {

// Treats a missing member and a null one alike, and accepts any other type; isObjectMember is the
// stricter test for code that goes on to read inside.
bool present(const nlohmann::json& object, const char* member) {
    return object.is_object() && object.contains(member) && !object[member].is_null();
}

bool isObjectMember(const nlohmann::json& object, const char* member) {
    return object.is_object() && object.contains(member) && object[member].is_object();
}

// Dollars to cents, half away from zero; none for a value that is no number or no amount.
std::optional<std::int64_t> centsOfDollars(const nlohmann::json& value) {
    // Text such as "12.50" is not converted and gives none; the number 12.5 gives 1250.
    if (!value.is_number())
        return std::nullopt;
    try {
        return Money::fromDollarsChecked(value.get<double>()).cents();
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

// A number read as a whole count, half away from zero.
std::optional<std::int64_t> roundedWhole(const nlohmann::json& value) {
    if (!value.is_number())
        return std::nullopt;
    const double v = value.get<double>();
    // The bound lies just under 2^53, up to which a double holds whole numbers exactly, and keeps
    // llround within range. For example, 250.5 becomes 251 and -250.5 becomes -251.
    if (!std::isfinite(v) || std::fabs(v) > 9.0e15)
        return std::nullopt;
    return std::llround(v);
}

nlohmann::json memberOr(const nlohmann::json& object, const char* member) {
    return present(object, member) ? object[member] : nlohmann::json();
}

} // namespace

// Reads the digits between the prefix and the next slash: "/api/tickets/42/void" gives 42, while
// "/api/tickets/42" and "/api/tickets/x/void" give none.
std::optional<std::int64_t> RefusedCardWrite::ticketId() const {
    static const std::string prefix = "/api/tickets/";
    if (!path.starts_with(prefix))
        return std::nullopt;
    std::size_t end = prefix.size();
    while (end < path.size() && std::isdigit(static_cast<unsigned char>(path[end])))
        ++end;
    if (end == prefix.size() || end >= path.size() || path[end] != '/')
        return std::nullopt;
    // At least one digit is certain here, so the one failure left is a number too large for 64
    // bits.
    try {
        return std::stoll(path.substr(prefix.size(), end - prefix.size()));
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

// Keeps whole legs, not just their cards, because amountCents may need the leg's own amount. Legs
// without a card object are left out.
std::vector<nlohmann::json> RefusedCardWrite::cardLegs() const {
    std::vector<nlohmann::json> legs;
    if (body.is_object() && body.contains("payments") && body["payments"].is_array())
        for (const auto& leg : body["payments"])
            if (isObjectMember(leg, "card"))
                legs.push_back(leg);
    return legs;
}

// The first object among the three top-level members wins and the payment legs are then not looked
// at; they serve only when none of the three is there.
std::vector<nlohmann::json> RefusedCardWrite::cards() const {
    for (const char* member : {"cardAdjust", "cardReversal", "card"})
        if (isObjectMember(body, member))
            return {body[member]};
    std::vector<nlohmann::json> result;
    for (const auto& leg : cardLegs())
        result.push_back(leg["card"]);
    return result;
}

// Cards without a text number are skipped, so the result may be shorter than cards() and positions
// need not match.
std::vector<std::string> RefusedCardWrite::merchantOrderNos() const {
    std::vector<std::string> numbers;
    for (const auto& card : cards())
        if (card.contains("merchantOrderNo") && card["merchantOrderNo"].is_string())
            numbers.push_back(card["merchantOrderNo"].get<std::string>());
    return numbers;
}

// The adjustment is tested first, so a body with both cardAdjust and cardReversal is a tip
// adjustment. For a reversal the end of the path separates a void from a refund.
RefusedCardWriteKind RefusedCardWrite::kind() const {
    if (present(body, "cardAdjust"))
        return RefusedCardWriteKind::tipAdjust;
    if (!present(body, "cardReversal"))
        return RefusedCardWriteKind::sale;
    if (path.ends_with("/reopen") || path.ends_with("/void"))
        return RefusedCardWriteKind::voidSale;
    return RefusedCardWriteKind::refund;
}

// Follows the same order as kind: adjustment, reversal, then sale. The new tip is already in cents
// and is just rounded, while the other amounts are dollars and are converted.
std::optional<std::int64_t> RefusedCardWrite::amountCents() const {
    if (present(body, "cardAdjust"))
        return roundedWhole(memberOr(body, "newTipCents"));
    if (isObjectMember(body, "cardReversal")) {
        const nlohmann::json amount = memberOr(body["cardReversal"], "amount");
        // The amount inside the reversal comes first; the body's own amount stands in when that is
        // missing or null.
        return centsOfDollars(amount.is_null() ? memberOr(body, "amount") : amount);
    }
    const std::vector<nlohmann::json> legs = cardLegs();
    if (!legs.empty()) {
        // Legs of chargedAmount 20.5 and, without a chargedAmount, amount 10 add up to 2050 + 1000
        // = 3050 cents.
        std::int64_t sum = 0;
        for (const auto& leg : legs) {
            nlohmann::json dollars = memberOr(leg["card"], "chargedAmount");
            if (dollars.is_null())
                dollars = memberOr(leg, "amount");
            const std::optional<std::int64_t> cents = centsOfDollars(dollars);
            // One unreadable leg makes the whole amount unknown, since a partial sum would pass
            // for the full charge.
            if (!cents)
                return std::nullopt;
            sum += *cents;
        }
        return sum;
    }
    nlohmann::json dollars;
    if (isObjectMember(body, "card"))
        dollars = memberOr(body["card"], "chargedAmount");
    if (dollars.is_null())
        dollars = memberOr(body, "amount");
    return centsOfDollars(dollars);
}

namespace {

// The note of a card row: NULL is an empty object, unreadable text is carried on as it stands.
nlohmann::ordered_json noteOf(const std::optional<std::string>& text) {
    if (!text)
        return nlohmann::ordered_json::object();
    nlohmann::ordered_json note = nlohmann::ordered_json::parse(*text, nullptr, false);
    // Valid JSON that is no object, such as [1], is wrapped too, so callers can add members to
    // whatever comes back.
    if (note.is_discarded() || !note.is_object())
        return nlohmann::ordered_json{{"unreadable", *text}};
    return note;
}

// Throws on a row it cannot read in full, and refusedCardWrites logs and skips that row. Inside
// the note it is lenient: a member of the wrong type leaves its field unset.
RefusedCardWrite refusedCardWriteOf(const db::SyncBufferData& row) {
    const nlohmann::json op = nlohmann::json::parse(row.operation);
    if (!op.is_object())
        throw std::runtime_error("operation is not a JSON object");
    if (!op.contains("method") || !op["method"].is_string())
        throw std::runtime_error("method is not text");
    if (!op.contains("path") || !op["path"].is_string())
        throw std::runtime_error("path is not text");
    if (!op.contains("body") || !op["body"].is_object())
        throw std::runtime_error("body is not an object");
    const nlohmann::json note = row.lastError ? nlohmann::json::parse(*row.lastError) : nlohmann::json::object();
    if (!note.is_object())
        throw std::runtime_error("note is not a JSON object");

    RefusedCardWrite write;
    write.id = row.id;
    write.idempotencyKey = row.idempotencyKey;
    write.path = op["path"].get<std::string>();
    write.body = op["body"];
    write.createdAt = row.createdAt;
    if (note.contains("storeId") && note["storeId"].is_string())
        write.storeId = note["storeId"].get<std::string>();
    if (note.contains("status") && note["status"].is_number_integer())
        write.status = note["status"].get<int>();
    if (note.contains("error") && note["error"].is_string())
        write.error = note["error"].get<std::string>();
    return write;
}

HeldOutageWrite heldOutageWriteOf(const db::SyncBufferData& row) {
    // Unlike the card reader this does not throw on malformed text; the question marks stay, so
    // that the row is still listed and can be discarded by its id.
    HeldOutageWrite write{row.id, "?", "?", std::nullopt, row.createdAt};
    const nlohmann::json op = nlohmann::json::parse(row.operation, nullptr, false);
    if (op.is_discarded() || !op.is_object() || !op.contains("method") || !op["method"].is_string() ||
        !op.contains("path") || !op["path"].is_string())
        return write;
    write.method = upper(op["method"].get<std::string>());
    write.path = op["path"].get<std::string>();
    if (op.contains("body") && !op["body"].is_null())
        write.body = op["body"];
    return write;
}

// A 4xx that says the write itself is wrong; sign-in, permission, time-out and rate refusals do not.
bool refusedForGood(int status) {
    // replayRows tests the same four exceptions when it freezes a row; a change here belongs there
    // as well.
    return status >= 400 && status <= 499 && status != 401 && status != 403 && status != 408 && status != 429;
}

// Asking for id and state together makes a row that has already moved on look like one that does
// not exist.
std::optional<db::SyncBufferData> rowInState(db::AppDatabase& d, std::int64_t id, const char* state) {
    return d.syncBuffer().selectOne(db::Where("id = ? AND state = ?", {id, std::string(state)}));
}

} // namespace

// Stores a card write that was refused outside a replay directly as a frozen row. False means
// either that the refusal does not qualify or that the key is already stored.
QCoro::Task<bool> SyncBufferService::recordRefusedCardWrite(RefusedCardWriteRecord record) {
    if (!refusedForGood(record.status) || !carriesCardResult(record.body))
        co_return false;
    db::AppDatabase& database = *core_->deps.database;
    const std::string note = co_await refusalNote(database, record.status, record.errorCode.value_or(""));
    nlohmann::ordered_json operation;
    operation["method"] = upper(record.method);
    operation["path"] = record.path;
    operation["body"] = nlohmann::ordered_json::parse(record.body.dump());
    operation["queryParameters"] = nlohmann::ordered_json::object();
    const std::string key = record.idempotencyKey;
    const std::string text = operation.dump();
    // Checked and inserted in one store-thread step, so two callers cannot both store the key.
    const std::function<bool(db::AppDatabase&)> insert = [key, text, note](db::AppDatabase& d) {
        // Counts rows in any state, so a write that was already resolved or reported is not filed
        // a second time.
        if (d.syncBuffer().countWhere(db::Where("idempotency_key = ?", {key})) > 0)
            return false;
        auto row = db::SyncBufferCompanion::insert(text, db::DateTime::now());
        // Together with the state below this keeps the row out of replay from the moment it
        // exists.
        row.uploaded = true;
        row.idempotencyKey = key;
        row.originalEpoch = std::nullopt;
        row.state = std::string(kCardRefused);
        row.lastError = note;
        d.syncBuffer().insert(row);
        return true;
    };
    co_return co_await database.run(insert);
}

QCoro::Task<std::vector<RefusedCardWrite>> SyncBufferService::refusedCardWrites() {
    db::AppDatabase& database = *core_->deps.database;
    const std::function<std::vector<db::SyncBufferData>(db::AppDatabase&)> select = [](db::AppDatabase& d) {
        // The id settles the order of rows created at the same time, so the list comes back the
        // same way on each call.
        return d.syncBuffer().select(db::Where("state = ?", {std::string(kCardRefused)}),
                                     "ORDER BY created_at ASC, id ASC");
    };
    const std::vector<db::SyncBufferData> rows = co_await database.run(select);
    std::vector<RefusedCardWrite> writes;
    for (const auto& row : rows) {
        // Caught per row, so one damaged record does not hide the others.
        try {
            writes.push_back(refusedCardWriteOf(row));
        } catch (const std::exception& e) {
            qWarning().noquote() << QString::fromStdString("[SyncBufferService] refused card row " +
                                                           std::to_string(row.id) + ": " + e.what());
        }
    }
    co_return writes;
}

// Moves a frozen row to resolved and adds to its note, keeping what was there. A repeated call, or
// one for a row already reported, finds no match and changes nothing.
QCoro::Task<> SyncBufferService::resolveRefusedCardWrite(std::int64_t id, std::optional<std::int64_t> managerId) {
    db::AppDatabase& database = *core_->deps.database;
    const std::string resolvedAt = isoLocalText(db::DateTime::now());
    const std::function<void(db::AppDatabase&)> resolve = [id, managerId, resolvedAt](db::AppDatabase& d) {
        const std::optional<db::SyncBufferData> row = rowInState(d, id, kCardRefused);
        if (!row)
            return;
        nlohmann::ordered_json note = noteOf(row->lastError);
        note["resolvedAt"] = resolvedAt;
        // Manager 7 gives resolvedBy 7 and resolvedAs "manager"; without a manager these are null
        // and "recorded".
        note["resolvedBy"] = managerId ? nlohmann::ordered_json(*managerId) : nlohmann::ordered_json();
        note["resolvedAs"] = managerId ? "manager" : "recorded";
        db::SyncBufferCompanion change;
        change.uploaded = true;
        change.state = std::string(kResolved);
        change.lastError = note.dump();
        d.syncBuffer().update(change, db::Where("id = ? AND state = ?", {id, std::string(kCardRefused)}));
    };
    co_await database.run(resolve);
}

// Returns true to the one caller that moved the row out of the refused state. After that,
// resolveRefusedCardWrite no longer finds it.
QCoro::Task<bool> SyncBufferService::markRefusedCardWriteReported(std::int64_t id, db::DateTime reportedAt,
                                                                  std::vector<std::string> reportOutcomes) {
    db::AppDatabase& database = *core_->deps.database;
    const std::string at = isoLocalText(reportedAt);
    const std::function<bool(db::AppDatabase&)> mark = [id, at, reportOutcomes](db::AppDatabase& d) {
        const std::optional<db::SyncBufferData> row = rowInState(d, id, kCardRefused);
        if (!row)
            return false;
        nlohmann::ordered_json note = noteOf(row->lastError);
        note["reportedAt"] = at;
        note["reportOutcomes"] = reportOutcomes;
        db::SyncBufferCompanion change;
        change.uploaded = true;
        change.state = std::string(kCardReported);
        change.lastError = note.dump();
        // The update repeats the state condition, and the count of changed rows tells whether it
        // took effect.
        return d.syncBuffer().update(change, db::Where("id = ? AND state = ?", {id, std::string(kCardRefused)})) == 1;
    };
    co_return co_await database.run(mark);
}

QCoro::Task<std::vector<HeldOutageWrite>> SyncBufferService::heldForReview() {
    db::AppDatabase& database = *core_->deps.database;
    const std::function<std::vector<db::SyncBufferData>(db::AppDatabase&)> select = [](db::AppDatabase& d) {
        return d.syncBuffer().select(db::Where("state = ?", {std::string(kHeldReview)}),
                                     "ORDER BY created_at ASC, id ASC");
    };
    const std::vector<db::SyncBufferData> rows = co_await database.run(select);
    std::vector<HeldOutageWrite> writes;
    for (const auto& row : rows)
        writes.push_back(heldOutageWriteOf(row));
    co_return writes;
}

// An empty result means the write was accepted and its row removed; otherwise the text says why
// not. After a refusal the row stays held, so it can be applied again or discarded.
QCoro::Task<std::optional<std::string>> SyncBufferService::applyHeld(std::int64_t id) {
    db::AppDatabase& database = *core_->deps.database;
    const std::function<std::optional<db::SyncBufferData>(db::AppDatabase&)> find = [id](db::AppDatabase& d) {
        return rowInState(d, id, kHeldReview);
    };
    const std::optional<db::SyncBufferData> row = co_await database.run(find);
    if (!row)
        co_return std::string("not_found");
    std::shared_ptr<ApiClient> client = core_->deps.apiClient();
    // The stored epoch is left off, because the row is on hold precisely for having been made
    // under a different one.
    ReplayItem item = readRow(*row, false);
    if (!item.request)
        co_return std::string("malformed_buffered_row");
    std::optional<ApiError> failure;
    try {
        co_await client->send(*item.request);
    } catch (const ApiError& e) {
        failure = e;
    }
    if (failure) {
        const std::string code = failure->errorCode();
        // The reply's own error code is preferred; without one a 503 gives "http_503" and no reply
        // gives "http_0".
        if (!code.empty())
            co_return code;
        co_return "http_" + std::to_string(failure->reply ? failure->reply->status : 0);
    }
    const std::function<void(db::AppDatabase&)> drop = deleteRow(row->id);
    co_await database.run(drop);
    co_return std::nullopt;
}

QCoro::Task<> SyncBufferService::discardHeld(std::int64_t id) {
    db::AppDatabase& database = *core_->deps.database;
    // Reads and deletes in one database step, so two calls for the same id cannot both get the row
    // and file it twice.
    const std::function<std::optional<db::SyncBufferData>(db::AppDatabase&)> take = [id](db::AppDatabase& d) {
        std::optional<db::SyncBufferData> row = rowInState(d, id, kHeldReview);
        if (row)
            d.syncBuffer().deleteWhere(db::Where("id = ? AND state = ?", {id, std::string(kHeldReview)}));
        return row;
    };
    const std::optional<db::SyncBufferData> row = co_await database.run(take);
    if (!row)
        co_return;
    // Filed as an error event, so that every discarded write is visible remotely.
    report(*core_, {"DISCARD", "held_review:" + std::to_string(id), 0, row->idempotencyKey.value_or(""),
                    "held_write_discarded", "", ""});
}

} // namespace glimmerpad::sync
