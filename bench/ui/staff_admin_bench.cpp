// The staff administration screens at store sizes: the weekly schedule of 50 staff (one bulk read
// of their schedules, then the first frame drawn), and a staff list of 200 rebuilt when it changes
// (the cards' rows made again for a new answer). A frame at 60 Hz is 16.7 ms.

#include "app/app_module.h"
#include "core/network/client/api_client.h"
#include "features/settings/presentation/schedule_matrix_view_model.h"
#include "features/settings/presentation/staff_screen_view_model.h"
#include "features/settings/presentation/staff_time_off_pane_view_model.h"
#include "shared/ui/screen_services.h"
#include "support/pipeline_driver.h"
#include "support/smoke.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>

namespace {

using glimmerpad::settings::ScheduleMatrixViewModel;
using glimmerpad::settings::StaffAdminServices;
using glimmerpad::settings::StaffScreenViewModel;

// Builds the answer as the server would word it, mixed by remainders so that cards differ yet
// repeat exactly. Member 0 is an active Manager with a flat 12.5 and a phone; member 9 is a
// Manager on percent, deactivated and without a phone.
std::string staffBenchList(int n) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < n; ++i) {
        nlohmann::ordered_json m;
        m["id"] = i + 1;
        m["name"] = "Member " + std::to_string(i + 1);
        // Runs in step with the role name on the next line: 2 is Manager, 3 Stylist and 4
        // Colorist.
        m["roleId"] = 2 + i % 3;
        m["roleName"] = i % 3 == 0 ? "Manager" : i % 3 == 1 ? "Stylist" : "Colorist";
        m["isOwnerRole"] = false;
        m["permissions"] = nlohmann::ordered_json::array();
        m["defaultCommissionRate"] = 0.4;
        m["hourlyRate"] = 0;
        m["commissionType"] = i % 5 == 0 ? "flat" : "percent";
        // Both arms are wrapped because a conditional needs one common type, and 12.5 and nullptr
        // have none.
        m["commissionFlat"] = i % 5 == 0 ? nlohmann::ordered_json(12.5) : nlohmann::ordered_json(nullptr);
        // Members 9, 19, 29 and so on are deactivated: 20 in a list of 200.
        m["isActive"] = i % 10 != 9;
        m["phone"] = i % 2 == 0 ? nlohmann::ordered_json("(555) 010-0000") : nlohmann::ordered_json(nullptr);
        m["serviceCategoryIds"] = nlohmann::ordered_json::array();
        m["displayOrder"] = i;
        m["createdAt"] = "2024-01-01T09:00:00.000";
        list.push_back(std::move(m));
    }
    return list.dump();
}

// Five working days a member, each two segments around a lunch break.
std::string staffBenchBundles(int n) {
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (int i = 0; i < n; ++i) {
        nlohmann::ordered_json shifts = nlohmann::ordered_json::array();
        // The week shifts with the member: the first works weekdays 1 to 5, the second 2 to 6, the
        // third 3 to 7, then it starts over. It stays at five days and within 1 to 7.
        for (int day = 1 + i % 3; day < 6 + i % 3; ++day) {
            // Minutes count from midnight: 540 to 780 is 9:00 to 13:00, and 840 to 1080 is 14:00
            // to 18:00. The ids stay unique, since `day * 2 + 1` is at most 15 and members lie 100
            // apart: the second member's weekday 2 gets 104 and 105.
            shifts.push_back({{"id", i * 100 + day * 2}, {"weekday", day}, {"startMinute", 540}, {"endMinute", 780}});
            shifts.push_back({{"id", i * 100 + day * 2 + 1}, {"weekday", day}, {"startMinute", 840}, {"endMinute", 1080}});
        }
        // `staffId` has to match the ids of `staffBenchList`, which also start at 1.
        items.push_back({{"staffId", i + 1}, {"shifts", shifts}, {"timeOffs", nlohmann::ordered_json::array()}});
    }
    return items.dump();
}

// Answers the staff list and the schedules at once, counting the reads.
class StaffBenchTransport : public glimmerpad::network::HttpTransport {
public:
    // Both answers are filled in before the first request, so making the JSON is not part of any
    // timing.
    std::string staff;
    std::string bundles;
    int staffReads = 0;
    int bulkReads = 0;
    // Replies without ever suspending, so what is timed is the work of the client, the view-model
    // and the screen, with no wait for a server.
    QCoro::Task<glimmerpad::network::ApiReply> send(const glimmerpad::network::ApiRequest& request) override {
        glimmerpad::network::ApiReply reply;
        reply.status = 200;
        // A search held to position 0 tests for a prefix, so a query after the path still matches.
        // A path that fits neither test gets the staff list and counts as a staff read; a screen
        // that starts reading something else needs a branch here.
        if (request.path.rfind("/api/staff/schedule-bulk", 0) == 0) {
            ++bulkReads;
            reply.body = bundles;
        } else if (request.path.find("/time-off") != std::string::npos) {
            reply.body = "[]";
        } else {
            ++staffReads;
            reply.body = staff;
        }
        co_return reply;
    }
};

// Keeps the event loop turning until the condition holds or 10 seconds pass. A condition that
// already holds returns without processing an event. The last test makes the result true only if
// the condition holds at the end, so a timeout gives false.
template <class Condition>
bool staffBenchWait(Condition condition) {
    QElapsedTimer limit;
    limit.start();
    while (!condition() && limit.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

// Grants every permission, so the view-models hide nothing for want of a right, and hands them all
// the same client.
StaffAdminServices staffBenchServices(std::shared_ptr<glimmerpad::network::ApiClient> client) {
    StaffAdminServices s;
    s.screen.client = [client] { return client; };
    s.holds = [](glimmerpad::Permission) { return true; };
    s.commissionMode = [] { return std::optional<QString>(QStringLiteral("staff_rate")); };
    return s;
}

// The window, the engine and the loaded component are made once; each run makes and destroys its
// own view-models and page. A run therefore shows the cost of opening the schedule in an
// application that is already up.
void BM_ScheduleMatrixFirstFrame(benchmark::State& state) {
    const int members = int(state.range(0));
    auto transport = std::make_shared<StaffBenchTransport>();
    transport->staff = staffBenchList(members);
    transport->bundles = staffBenchBundles(members);
    auto client = std::make_shared<glimmerpad::network::ApiClient>(transport, glimmerpad::network::Headers{});
    QQuickView view;
    glimmerpad::prepareQmlEngine(*view.engine());
    view.resize(1280, 800);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    QQmlComponent screen(view.engine(),
                         QUrl(QStringLiteral("qrc:/Glimmerpad/features/settings/presentation/StaffScheduleScreen.qml")));
    if (screen.isError()) {
        state.SkipWithError(screen.errorString().toStdString().c_str());
        return;
    }
    std::vector<double> millis;
    int bulkReads = 0;
    for (auto _ : state) {
        // Set back in each run, so the counter shows the reads of one opening and not a sum over
        // all of them.
        transport->bulkReads = 0;
        const auto start = std::chrono::steady_clock::now();
        // Declared before the page, so on an early return too it is destroyed after the page that
        // points to it.
        auto vm = std::make_unique<ScheduleMatrixViewModel>(staffBenchServices(client));
        // The time-off tab behind the matrix is made with the screen; it reads nothing until shown.
        auto timeOff = std::make_unique<glimmerpad::settings::StaffTimeOffPaneViewModel>(staffBenchServices(client));
        // Creation is synchronous: the whole tree stands when this returns. The view-models go in
        // as bare pointers that the page does not own.
        std::unique_ptr<QObject> page(screen.createWithInitialProperties(
            {{QStringLiteral("vm"), QVariant::fromValue(vm.get())}, {QStringLiteral("timeOff"), QVariant::fromValue(timeOff.get())}}));
        auto* item = qobject_cast<QQuickItem*>(page.get());
        if (!item) {
            state.SkipWithError("the schedule did not load");
            return;
        }
        // Only an item hung under the window's content is drawn, so this has to come before the
        // grab.
        item->setParentItem(view.contentItem());
        item->setSize(QSizeF(1280, 800));
        if (!staffBenchWait([&] { return vm->listState() == QStringLiteral("rows"); })) {
            state.SkipWithError("the schedule stayed empty");
            return;
        }
        const QImage frame = view.grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
        // Taken before the teardown below, so the percentiles leave out destruction, which the
        // library's own time for the run includes.
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        bulkReads = transport->bulkReads;
        // Page first, then the view-models it is bound to. The line after them clears deletions
        // put off until later, so they are not charged to the next run.
        page.reset();
        timeOff.reset();
        vm.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["bulk_reads"] = bulkReads;
    state.counters["p50_ms"] = glimmerpad::bench::percentileMillis(millis, 50);
    // With 20 runs this rests on the slowest one or two, so a single hiccup can move it.
    state.counters["p95_ms"] = glimmerpad::bench::percentileMillis(millis, 95);
}
BENCHMARK(BM_ScheduleMatrixFirstFrame)
    ->Arg(glimmerpad::bench::sized(50, 5))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(glimmerpad::bench::runs(20));

// A new answer of the staff list (a rename elsewhere): the cards' rows made again.
void BM_StaffListRebuild(benchmark::State& state) {
    auto transport = std::make_shared<StaffBenchTransport>();
    transport->staff = staffBenchList(int(state.range(0)));
    auto client = std::make_shared<glimmerpad::network::ApiClient>(transport, glimmerpad::network::Headers{});
    // One view-model serves all runs, and its first load is over before the loop starts, so only
    // the renewed answer is timed.
    StaffScreenViewModel vm(staffBenchServices(client));
    // Brings in the deactivated tenth, so the cards cover the whole list.
    vm.setShowDeactivated(true);
    if (!staffBenchWait([&] { return vm.listState() == QStringLiteral("rows"); })) {
        state.SkipWithError("the staff list stayed empty");
        return;
    }
    std::vector<double> millis;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        vm.staffQuery()->reload();
        // The transport answers without suspending, so loading may already be over when `reload`
        // returns; the wait then ends at its first test.
        staffBenchWait([&] { return !vm.staffQuery()->loading(); });
        // Asked for inside the timed stretch, so making the rows is counted whether it happens on
        // the answer or on this call.
        const QVariantList rows = vm.rows();
        benchmark::DoNotOptimize(rows.size());
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["cards"] = double(vm.rows().size());
    state.counters["p50_ms"] = glimmerpad::bench::percentileMillis(millis, 50);
    state.counters["p95_ms"] = glimmerpad::bench::percentileMillis(millis, 95);
}
BENCHMARK(BM_StaffListRebuild)
    ->Arg(glimmerpad::bench::sized(200, 5))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(glimmerpad::bench::runs(50));

} // namespace
