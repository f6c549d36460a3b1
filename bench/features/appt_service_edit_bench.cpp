// The service edit dialog on a party of 10 people with 3 lines each: ten quick steps of one line's
// start while the primary has not answered. The counters show what reached the primary: one preview
// in flight at a time, and one more sent after it for the edit as it stands.

#include "features/appointment/data/appointment_dto.h"
#include "features/appointment/data/appt_item.h"
#include "features/appointment/presentation/appt_service_edit_view_model.h"
#include "shared/l10n/app_localizations.h"

#include <benchmark/benchmark.h>

#include <coroutine>
#include <memory>
#include <string>
#include <vector>
#include "support/smoke.h"

using namespace glimmerpad;
using namespace glimmerpad::appointment;

namespace {

// Drives the service edit view model against preview requests that the benchmark answers by hand.
// Each request adds a BenchHeld to a list and returns a coroutine that waits on it. Ten steps are
// made with no answer given; then the loop fills in the replies and resumes the waiters in order,
// and a preview sent during a resume joins the same list and is answered in turn.
struct BenchHeld {
    std::optional<EditLinePreview> reply;
    bool released = false;
    std::coroutine_handle<> waiter;
};
// Suspends only while the reply is not released, and leaves its handle in the shared BenchHeld for
// the benchmark to resume.
struct BenchHeldAwaiter {
    std::shared_ptr<BenchHeld> held;
    bool await_ready() const noexcept { return held->released; }
    void await_suspend(std::coroutine_handle<> h) noexcept { held->waiter = h; }
    std::optional<EditLinePreview> await_resume() const { return held->reply; }
};
// The pointer is taken by value, so the coroutine keeps its BenchHeld alive for as long as it
// waits.
QCoro::Task<std::optional<EditLinePreview>> benchWait(std::shared_ptr<BenchHeld> held) {
    BenchHeldAwaiter awaiter{held};
    std::optional<EditLinePreview> reply = co_await awaiter;
    co_return reply;
}

ApptItemPtr benchParty(int people, int linesEach) {
    std::string lines;
    int id = 1;
    for (int g = 0; g < people; ++g)
        for (int k = 0; k < linesEach; ++k, ++id) {
            if (!lines.empty())
                lines += ",";
            lines += R"({"id":)" + std::to_string(id) + R"(,"serviceId":)" + std::to_string(100 + k) + R"(,"staffId":)" +
                     std::to_string(1 + id % 6) + R"(,"durationMin":30,"serviceBaseMin":30,"guestIndex":)" + std::to_string(g) +
                     R"(,"sortOrder":)" + std::to_string(id) + R"(,"serviceName":"Service","staffName":"Staff"})";
        }
    const std::string json = R"({"id":7,"scheduledAt":"2026-03-05T10:00:00","status":"scheduled","customerName":"Ada","services":[)" +
                             lines + "]}";
    const models::JsonDocument document(json);
    return ApptItem::fromDto(AppointmentDto::fromJson(document.root()));
}

void BM_ServiceEditTenQuickSteps(benchmark::State& state) {
    setActiveLanguage(AppLanguage::English);
    const ApptItemPtr item = benchParty(10, 3);
    std::int64_t sent = 0, iterations = 0, maxInFlight = 0;
    for (auto _ : state) {
        // held and inFlight are declared before the view model because its preview callback refers
        // to them; they must outlive it.
        std::vector<std::shared_ptr<BenchHeld>> held;
        std::int64_t inFlight = 0;
        ApptServiceEditSetup setup;
        setup.item = item;
        setup.segment = item->timeline().segments.front();
        setup.preview = [&held, &inFlight, &maxInFlight](ApptLineEdit, std::vector<std::int64_t>) {
            held.push_back(std::make_shared<BenchHeld>());
            maxInFlight = std::max(maxInFlight, ++inFlight);
            return benchWait(held.back());
        };
        ApptServiceEditViewModel vm(setup);
        for (int step = 0; step < 10; ++step) {
            vm.stepStart(5);
            benchmark::DoNotOptimize(vm.rangeText());
        }
        EditLinePreview ok;
        ok.ok = true;
        // The primary answers each request in turn.
        for (std::size_t i = 0; i < held.size(); ++i) {
            // Lowered before the resume, so that a preview sent from within it is not counted
            // together with the one just answered.
            --inFlight;
            held[i]->reply = ok;
            held[i]->released = true;
            // The handle is cleared before it is resumed, so it cannot be resumed twice. The
            // resume may add to held, which is why the loop goes by index and reads the size again
            // each turn.
            if (held[i]->waiter)
                std::exchange(held[i]->waiter, {}).resume();
        }
        benchmark::DoNotOptimize(vm.statusText());
        sent += std::int64_t(held.size());
        ++iterations;
    }
    state.counters["previews_sent_per_ten_steps"] = iterations ? double(sent) / double(iterations) : 0;
    state.counters["previews_in_flight_max"] = double(maxInFlight);
}
BENCHMARK(BM_ServiceEditTenQuickSteps)->Unit(benchmark::kMicrosecond)->Iterations(bench::runs(200));

} // namespace
