// The appointment detail sheet of a party of 10 with 3 lines each: from the appointment as the
// primary sent it to the sheet's first frame drawn (the item made, the view-model built with its
// header, services card and footer, the dialog made on the overlay and drawn). The goal is 50 ms.

#include "app/app_module.h"
#include "features/appointment/presentation/appt_detail_view_model.h"
#include "shared/ui/kit_dialogs.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <chrono>
#include "support/pipeline_driver.h"
#include "support/smoke.h"

namespace {

using namespace glimmerpad;
using namespace glimmerpad::appointment;

// Builds one party appointment in memory and opens its detail sheet on a live window over and
// over, timing each opening up to a grabbed frame. The appointment is made once, outside the
// clock, while its conversion to an item, the view-model and the dialog are made anew each time.
// Every iteration then closes the sheet, waits for the dialog's result and deletes the view-model,
// so the next one starts from an empty overlay.
AppointmentDto detailBenchParty(int people, int linesEach) {
    AppointmentDto dto;
    dto.id = 7;
    dto.customerId = 3;
    dto.customerName = QStringLiteral("Chloe Tran");
    dto.customerPhone = QStringLiteral("4155550134");
    dto.scheduledAt = QDateTime(QDate(2026, 12, 29), QTime(10, 0));
    dto.status = QStringLiteral("scheduled");
    dto.notes = QStringLiteral("Birthday party");
    // Starts at 1 because index 0 is the customer, who has lines but no guest entry. For a party
    // of 10 that gives nine guests: the five odd ones are named, the four even ones are nameless
    // and flagged as guests.
    for (int g = 1; g < people; ++g) {
        ApptGuestDto guest;
        guest.guestIndex = g;
        guest.customerName = g % 2 ? QStringLiteral("Guest name %1").arg(g) : QString();
        guest.isGuest = g % 2 == 0;
        dto.guests.push_back(guest);
    }
    std::int64_t id = 1;
    for (int g = 0; g < people; ++g)
        for (int k = 0; k < linesEach; ++k) {
            ApptServiceDto line;
            line.id = id;
            line.serviceId = 10 + k;
            line.serviceName = QStringLiteral("Service %1").arg(k + 1);
            // Shifts by one staff member per person and per line, so the three lines of one person
            // go to three different staff: person 4 gets 5, 6 and, as (4 + 2) % 6 is 0, 1.
            line.staffId = 1 + (g + k) % 6;
            line.staffName = QStringLiteral("Staff %1").arg(line.staffId);
            line.durationMin = 30 + 15 * k;
            line.serviceBaseMin = line.durationMin;
            line.guestIndex = g;
            line.sortOrder = id;
            dto.services.push_back(line);
            ++id;
        }
    return dto;
}

// The view, the overlay and the appointment are shared by all iterations; the view-model is a raw
// pointer that the loop itself deletes.
void BM_ApptDetailPartyOpens(benchmark::State& state) {
    QQuickView view;
    prepareQmlEngine(*view.engine());
    view.resize(1280, 800);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        state.SkipWithError("no window");
        return;
    }
    KitDialogs dialogs([&view] { return view.contentItem(); }, view.engine());
    const AppointmentDto dto = detailBenchParty(int(state.range(0)), int(state.range(1)));
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/appointment/presentation/widgets/ApptDetailSheet.qml"));
    std::vector<double> millis;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ApptDetailSetup setup;
        setup.focusGuestIndex = 4;
        auto* vm = new ApptDetailViewModel(ApptItem::fromDto(dto), setup, ApptDetailPorts{}, ApptDetailCallbacks{});
        ApptDetailHooks hooks;
        hooks.reschedule = [](ApptDetailViewModel&) {};
        hooks.editService = [](ApptDetailViewModel&, std::int64_t) {};
        // The hooks are set before start(), so they are in place for whatever the start builds.
        // They do nothing, since the case never reschedules or edits.
        vm->setHooks(std::move(hooks));
        vm->start();
        QVariantMap properties;
        properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm));
        auto shown = dialogs.showAt(url, properties);
        QCoreApplication::processEvents();
        const QImage frame = view.grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
        // The sample ends here, so closing and cleaning up are left out of the percentiles, though
        // not out of the library's own time.
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        vm->close();
        // The dialog holds the view-model as a property, so it gets up to 5 seconds to finish
        // before the view-model is deleted; the deferred deletes are flushed last.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!shown.isReady() && std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        delete vm;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["p50_ms"] = bench::percentileMillis(millis, 50);
    state.counters["p95_ms"] = bench::percentileMillis(millis, 95);
}
// The party keeps its full size of 30 lines in a smoke run too; only the count drops from 20 to
// one.
BENCHMARK(BM_ApptDetailPartyOpens)->Args({10, 3})->Unit(benchmark::kMillisecond)->Iterations(bench::runs(20));

} // namespace
