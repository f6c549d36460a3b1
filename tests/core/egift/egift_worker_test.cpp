#include "core/egift/egift_worker.h"

#include "core/cloud/cloud_sync_config.h"
#include "core/database/app_database.h"
#include "core/database/ops/app_settings_store.h"
#include "core/egift/egift_service.h"
#include "core/egift/egift_test_cloud.h"
#include "core/storage/secure_credential_store.h"
#include "core/tickets/ticket_read_fixture.h"
#include "fakes/standin_cloud.h"
#include "manual_timers.h"
#include "support/temp_dir.h"
#include "wait.h"

#include <nlohmann/json.hpp>

#include <coroutine>

#include <gtest/gtest.h>

namespace glimmerpad::egift {
namespace {

using test::ScriptedEgiftCloud;

// The number of recorded calls is the measure throughout: it stays at 1 after the first send until
// a tick comes on the primary with the deduction due, and then it grows by exactly one.
TEST(EgiftWorker, RunsOnePassAtATimeAndOnlyOnThePrimary) {
    auto db = db::AppDatabase::inMemory(false);
    test::TicketRows rows{*db};
    storage::InMemorySecureStore secrets;
    EgiftCardSeal seal(secrets);
    ScriptedEgiftCloud cloud;
    auto clock = std::chrono::system_clock::now();
    EgiftServiceDeps deps;
    deps.database = db.get();
    deps.cloud = &cloud;
    deps.seal = &seal;
    // Captured by reference, so moving the local clock forward moves the service's time as well.
    deps.clock = [&clock] { return clock; };
    EgiftService service(std::move(deps));
    const auto d = service.createPending(1000, "6000100000000100", "****0100", 1, rows.ticket("in_service"));
    // An unresolved reply leaves the deduction open, which gives the worker something to send
    // again. Nothing is queued for the second call, so that one gets the default success.
    cloud.deductReplies.push_back(ScriptedEgiftCloud::answer(EgiftOutcome::unresolved, true, "offline"));
    test::waitFor(service.send(d.id));

    bool primary = false;
    test::ManualTimers timers;
    // The role is read through a callback, so changing the local variable is enough to change it
    // while the worker runs.
    EgiftWorker worker(service, [&] { return primary; }, nullptr, nullptr, timers.factory());
    worker.start();
    test::drainEvents();
    EXPECT_EQ(cloud.calls.size(), 1u) << "a secondary sends nothing";

    primary = true;
    worker.start();   // running already: no second timer, no pass
    test::drainEvents();
    EXPECT_EQ(cloud.calls.size(), 1u);
    // Makes the deduction due. It does not fire the timer, which has to be advanced separately
    // below.
    clock += std::chrono::seconds(60);
    cloud.hold();
    timers.advance(std::chrono::seconds(60));
    timers.advance(std::chrono::seconds(60));   // a tick while the pass waits starts nothing
    cloud.open();
    // The call is recorded before it waits at the gate, so the count can be 2 while the pass is
    // still held. The check after draining events is the one that would show a third call.
    ASSERT_TRUE(test::waitUntil([&] { return cloud.calls.size() == 2u; }));
    test::drainEvents();
    EXPECT_EQ(cloud.calls.size(), 2u);
    EXPECT_TRUE(cloud.calls[1].replay);
    worker.stop();
    EXPECT_FALSE(worker.running());
}

// Suspends until the test lets it go on: the program ended while the cloud's answer was on its way in.
struct Held {
    std::coroutine_handle<>* slot = nullptr;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const noexcept { *slot = h; }
    void await_resume() const noexcept {}
};

// The real client, whose answer to a deduction never reaches the ledger.
class DroppingCloud final : public EgiftCloud {
public:
    explicit DroppingCloud(EgiftCloud& inner) : inner_(inner) {}
    QCoro::Task<EgiftBalanceResult> balance(std::string n) override { return inner_.balance(std::move(n)); }
    QCoro::Task<EgiftResult> deduct(std::int64_t a, std::string n, bool r, std::string k) override {
        EgiftCloud& inner = inner_;
        // The cloud has handled the deduction completely by the time this returns. What follows
        // only keeps the answer from the ledger.
        const EgiftResult answered = co_await inner.deduct(a, n, r, k);
        sent = true;
        Held hold;
        // There is one slot, so only one deduction can be held at a time; a second would overwrite
        // the handle of the first.
        hold.slot = &held;
        co_await hold;
        co_return answered;
    }
    QCoro::Task<EgiftResult> reverse(std::int64_t a, std::string o, bool r, std::string k, std::string why) override {
        return inner_.reverse(a, std::move(o), r, std::move(k), std::move(why));
    }
    QCoro::Task<bool> isOnboarded() override { return inner_.isOnboarded(); }
    bool sent = false;
    std::coroutine_handle<> held;

private:
    EgiftCloud& inner_;
};

// The real client, recording whether each deduction went as a replay.
class RecordingCloud final : public EgiftCloud {
public:
    explicit RecordingCloud(EgiftCloud& inner) : inner_(inner) {}
    QCoro::Task<EgiftBalanceResult> balance(std::string n) override { return inner_.balance(std::move(n)); }
    QCoro::Task<EgiftResult> deduct(std::int64_t a, std::string n, bool r, std::string k) override {
        // Noted before forwarding, so a call counts even if the client then fails.
        replays.push_back(r);
        return inner_.deduct(a, std::move(n), r, std::move(k));
    }
    QCoro::Task<EgiftResult> reverse(std::int64_t a, std::string o, bool r, std::string k, std::string why) override {
        return inner_.reverse(a, std::move(o), r, std::move(k), std::move(why));
    }
    QCoro::Task<bool> isOnboarded() override { return inner_.isOnboarded(); }
    std::vector<bool> replays;

private:
    EgiftCloud& inner_;
};

// The same deduction is sent by two ledgers. The first run's coroutine is held with its answer in
// hand, so its row remains unsettled, and the second run must find that row in the file and send
// it with the replay flag.
TEST(EgiftWorker, AfterARestartBetweenTheAnswerAndItsApplyTheDeductionIsReplayedNotTakenTwice) {
    test::StandinCloud cloud;
    const auto store = cloud.createStore();
    {
        network::CloudHttpClient http;
        network::CloudCall call;
        call.method = "POST";
        call.url = cloud.url() + "/standin/egift/" + store.storeId + "/cards";
        call.headers.set("Content-Type", "application/json");
        call.body = R"({"number": "6000100000000100", "balanceMinor": 10000})";
        ASSERT_EQ(test::waitFor(http.send(std::move(call))).status, 200);
    }
    test::TempDir dir;
    db::AppDatabase::Options options;
    options.path = dir.file("glimmerpad.db");
    options.ownThread = false;
    storage::InMemorySecureStore secrets;
    secrets.write("device_token", store.deviceToken);
    EgiftCardSeal seal(secrets);
    auto clock = std::chrono::system_clock::now();
    // Both runs get their ledger here, with the same seal and clock but a different database and
    // cloud wrapper. The card number sealed by the first run can therefore be opened by the
    // second.
    const auto ledgerOver = [&](db::AppDatabase& db, EgiftCloud& egiftCloud) {
        EgiftServiceDeps deps;
        deps.database = &db;
        deps.cloud = &egiftCloud;
        deps.seal = &seal;
        deps.clock = [&clock] { return clock; };
        return std::make_unique<EgiftService>(std::move(deps));
    };

    // The first run: the cloud takes the money, the program ends before the answer is applied.
    auto before = std::make_unique<db::AppDatabase>(options);
    test::TicketRows rows{*before};
    db::AppSettingsStore(*before).set(db::TextSetting{"cloud_sync_endpoint"}, cloud.url());
    EgiftCloudClient firstClient(std::make_shared<network::CloudSyncConfig>(*before, std::string()),
                                 [&] { return secrets.read("device_token"); });
    DroppingCloud dropping(firstClient);
    auto firstLedger = ledgerOver(*before, dropping);
    const auto d = firstLedger->createPending(2000, "6000100000000100", "****0100", 1, rows.ticket("in_service"));
    // The task is kept and not awaited, since it cannot finish while the answer is held. It is
    // waited for at the end of the test.
    auto lost = firstLedger->send(d.id);
    ASSERT_TRUE(test::waitUntil([&] { return dropping.sent; }));

    // The next start over the same store file.
    db::AppDatabase after(options);
    // The second run has its own config and client, so what it knows of the deduction comes from
    // the file and not from the first run's objects.
    EgiftCloudClient client(std::make_shared<network::CloudSyncConfig>(after, std::string()),
                            [&] { return secrets.read("device_token"); });
    RecordingCloud recording(client);
    auto ledger = ledgerOver(after, recording);
    test::ManualTimers timers;
    // No primary check is passed here, and the passes are started by hand with runOnce(), so the
    // timers play no part.
    EgiftWorker worker(*ledger, {}, nullptr, nullptr, timers.factory());
    test::waitFor(worker.runOnce());
    EXPECT_TRUE(recording.replays.empty()) << "not due 0 s after the first send";
    clock += std::chrono::seconds(30);
    test::waitFor(worker.runOnce());
    // Exactly one deduction went out in the second run, and it was flagged as a replay.
    ASSERT_EQ(recording.replays, std::vector<bool>{true});

    const auto row = *after.egiftDeductions().selectOne(db::Where("id = ?", {d.id}));
    EXPECT_EQ(row.status, "succeeded");
    // One attempt from each run: the count was already stored before the first answer came back.
    EXPECT_EQ(row.attempts, 2);
    // 10000 less a single 2000. A second charge would have left 6000.
    EXPECT_EQ(row.balanceAfterCents, 8000);
    network::CloudHttpClient http;
    network::CloudCall call;
    call.url = cloud.url() + "/standin/egift/" + store.storeId;
    const auto seen = nlohmann::json::parse(test::waitFor(http.send(std::move(call))).body);
    // The cloud received two requests but lists one operation, so it matched the replay to the
    // first.
    EXPECT_EQ(seen["operations"].size(), 1u);
    EXPECT_EQ(seen["cards"][0]["balanceMinor"], 8000);
    // The first run's answer arrives after all, so that nothing of it stays suspended: its ledger
    // writes what it was told over the row the second run settled.
    ASSERT_TRUE(dropping.held);
    // Runs only after the row and the cloud have been checked, because the first ledger's late
    // write touches the same row.
    dropping.held.resume();
    test::waitFor(std::move(lost));
}

} // namespace
} // namespace glimmerpad::egift
