// One poll of the notification centre while the primary serves 500 unread bells, through the whole
// in-process path a device takes: the client, the pipeline and the bell route, the reply's decoding,
// the seen ids and the published state. The second and later polls announce nothing.

#include "core/database/app_database.h"
#include "core/device/device_preferences.h"
#include "core/network/client/api_client.h"
#include "core/network/server/api_server.h"
#include "features/notifications/data/notification_center.h"
#include "features/notifications/data/notification_repository.h"
#include "support/smoke.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace glimmerpad;

namespace {

// Used both to fill the table and to check the result, so the two agree whatever size is picked.
const int kUnreadBells = bench::sized(500, 20);

// The flag is set only after the refresh has returned. Both arguments are references kept across
// the wait, so the caller must keep them alive until the flag is true.
QCoro::Task<> pollOnce(notifications::NotificationCenter& centre, bool& done) {
    co_await centre.refresh();
    done = true;
}

void BM_NotificationPoll(benchmark::State& state) {
    QTemporaryDir dir;
    db::AppDatabase database({dir.filePath("glimmerpad.db"), false});
    // One transaction commits all the rows together instead of one by one. Each row has its own
    // dedup_key ("b0", "b1" and so on) and a created_at one higher than the row before.
    database.transaction([&] {
        for (int i = 0; i < kUnreadBells; ++i)
            database.execute("INSERT INTO app_notifications (type, title, body, related_id, dedup_key, created_at) "
                             "VALUES ('booking_request', 'New online booking request', ?, ?, ?, ?)",
                             {std::string("Chloe Tan \u00b7 Mar 5, 2026 3:07 PM \u00b7 2 guests"), std::int64_t{i},
                              "b" + std::to_string(i), std::int64_t{1'700'000'000 + i}});
    });
    device::InMemoryDevicePreferences prefs;
    network::ApiServerOptions options;
    options.dataDirectory = dir.path();
    network::ApiServerHost host(database, options);
    auto pipeline = network::buildPipeline(host.server().deps());
    network::Headers headers;
    headers.set("Authorization", "Bearer " + host.lanAuth().mintSession("bench-device").token);
    auto client = std::make_shared<network::ApiClient>(
        std::make_shared<network::InProcessTransport>(pipeline, host.cert().fingerprint), headers);
    auto repository = std::make_shared<notifications::NotificationRepository>([client] { return client; });

    notifications::NotificationCenter::Operations ops;
    ops.fetch = [repository]() -> QCoro::Task<std::vector<notifications::NotificationDto>> {
        // The repository is passed as a parameter, not captured: a coroutine's frame keeps its
        // parameters, but a lambda's captures live in the lambda object, and this temporary one is
        // gone while the fetch may still be waiting.
        return [](std::shared_ptr<notifications::NotificationRepository> repo)
                   -> QCoro::Task<std::vector<notifications::NotificationDto>> {
            notifications::UnreadNotifications unread = co_await repo->fetchUnreadPoll();
            co_return std::move(unread.items);
        }(repository);
    };
    int rings = 0;
    // Counts the call at once and returns a task that is already finished, so a ring would be
    // noticed without making the poll wait.
    ops.ding = [&rings]() -> QCoro::Task<> {
        ++rings;
        return []() -> QCoro::Task<> { co_return; }();
    };
    notifications::NotificationCenter centre(std::move(ops), {});
    bool primed = false;
    // The first poll meets 500 bells the centre has not seen, so it runs before the loop and only
    // repeat polls are timed.
    auto first = pollOnce(centre, primed);
    while (!primed)
        QCoreApplication::processEvents(QEventLoop::AllEvents);

    for (auto _ : state) {
        bool done = false;
        // The task is held in a variable until its flag is set, and done is declared first so that
        // it outlives the task.
        auto poll = pollOnce(centre, done);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // The ring count is never reset, so this also requires the first poll to have been silent. The
    // unread count shows that the last state holds every seeded bell.
    if (centre.state().unreadCount != kUnreadBells || rings != 0)
        state.SkipWithError("a poll did not publish every unread bell silently");
}

} // namespace

BENCHMARK(BM_NotificationPoll)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(50));
