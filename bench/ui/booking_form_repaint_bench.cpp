// The booking form of a party of 10 with 3 lines each on screen: one line's timing changes and the
// form is drawn again (the view-model's change, the bindings of every section and the frame drawn).
// The goal is 16 ms.

#include "app/app_module.h"
#include "features/booking/presentation/booking_form_view_model.h"
#include "shared/ui/kit_dialogs.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <chrono>
#include <memory>
#include <vector>
#include "support/pipeline_driver.h"
#include "support/smoke.h"

namespace {

using namespace glimmerpad;
using namespace glimmerpad::booking;

// Fills a booking form with a party, shows it once and then changes the timing of its last line
// again and again, drawing a frame after each change. The services come from this helper, whose
// values vary with the id: service 7 is in category 3, lasts 45 minutes and costs 2507 cents. The
// form stays open through the whole loop, so opening and closing it are not in the samples.
models::ServiceDto repaintBenchService(std::int64_t id) {
    models::ServiceDto s;
    s.id = id;
    s.name = QStringLiteral("Service %1").arg(id);
    s.categoryId = 1 + id % 5;
    s.estimatedMinutes = 30 + id % 3 * 15;
    s.price = Money::fromCents(2500 + id);
    return s;
}

void BM_BookingFormPartyLineRepaint(benchmark::State& state) {
    QQuickView view;
    prepareQmlEngine(*view.engine());
    view.resize(1400, 900);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        state.SkipWithError("no window");
        return;
    }
    KitDialogs dialogs([&view] { return view.contentItem(); }, view.engine());
    BookingFormPresets presets;
    presets.initialDate = QDate(2026, 12, 29);
    presets.initialTime = QTime(10, 0);
    auto* vm = new BookingFormViewModel(BookingFormPorts{}, presets);
    const int people = int(state.range(0));
    for (int g = 1; g < people; ++g)
        vm->addGuest();
    for (int g = 0; g < people; ++g)
        for (int k = 0; k < int(state.range(1)); ++k) {
            auto line = std::make_shared<BookingLine>();
            line->service = repaintBenchService(g * 3 + k + 1);
            line->guestIndex = g;
            vm->insertLine(line);
        }
    // Selects the guest whose lines were inserted last, before the form is first drawn.
    vm->selectGuest(people - 1);
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm));
    auto shown = dialogs.showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/booking/presentation/BookingModal.qml")), properties);
    // Several rounds, as handling one event can post others. With the grab after them, the first
    // layout and drawing are done before the clock starts.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    benchmark::DoNotOptimize(view.grabWindow().constBits());
    const int last = int(vm->lines().size()) - 1;
    std::vector<double> millis;
    int flip = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        LineTiming timing = vm->effectiveTiming(last);
        // Alternates 40 and 50 minutes, starting with 40, so each change differs from the one
        // before. Setting the same value twice could leave nothing to redraw. The other timing
        // fields are passed back as they were read.
        timing.durationOverrideMin = flip++ % 2 ? std::optional<std::int64_t>(50) : std::optional<std::int64_t>(40);
        vm->applyLineTiming(last, timing);
        QCoreApplication::processEvents();
        const QImage frame = view.grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["p50_ms"] = bench::percentileMillis(millis, 50);
    state.counters["p95_ms"] = bench::percentileMillis(millis, 95);
    vm->close();
    // Same order as the form needs at any close: the dialog finishes first, as it is bound to the
    // view-model, then the view-model is deleted and the deferred deletes are flushed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!shown.isReady() && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    delete vm;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_BookingFormPartyLineRepaint)->Args({10, 3})->Unit(benchmark::kMillisecond)->Iterations(bench::runs(30));

} // namespace
