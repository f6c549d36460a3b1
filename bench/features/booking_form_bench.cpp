// The booking form's two speed goals: the service picker filtering 2,000 services per keystroke
// (its rows as the list reads them), and a change of one line re-rendering a form of 10 people with
// 3 lines each (every reading the form shows after one staff change).

#include "features/booking/presentation/booking_form_view_model.h"
#include "features/booking/presentation/booking_service_picker_view_model.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>
#include "support/smoke.h"

using namespace glimmerpad;
using namespace glimmerpad::booking;

namespace {

models::ServiceDto benchService(std::int64_t id) {
    models::ServiceDto s;
    s.id = id;
    s.name = QStringLiteral("Service %1 %2").arg(id).arg(id % 7 == 0 ? "Gel" : "Classic");
    s.categoryId = 1 + id % 12;
    s.categoryName = QStringLiteral("Category %1").arg(s.categoryId);
    s.estimatedMinutes = 30 + id % 4 * 15;
    s.price = Money::fromCents(2500 + id);
    return s;
}

void BM_ServicePickerKeystroke(benchmark::State& state) {
    std::vector<models::ServiceDto> services;
    for (int i = 0; i < state.range(0); ++i)
        services.push_back(benchService(i + 1));
    BookingServicePickerViewModel vm(ServicePickLimit{3, QStringLiteral("Group booking: up to 3 services per guest")});
    vm.setServices(services);
    const QString typed = QStringLiteral("service 1 gel");
    int k = 0;
    for (auto _ : state) {
        // One keystroke: the query grows by a letter and the list reads its rows again.
        vm.setQuery(typed.left(1 + k++ % typed.size()));
        benchmark::DoNotOptimize(vm.rows());
    }
}
BENCHMARK(BM_ServicePickerKeystroke)->Arg(bench::sized(2000, 50))->Unit(benchmark::kMillisecond)->Iterations(bench::runs(200));

void BM_PartyLineChangeRerender(benchmark::State& state) {
    BookingFormPorts ports;
    BookingFormPresets presets;
    presets.initialDate = QDate(2026, 12, 29);
    presets.initialTime = QTime(10, 0);
    BookingFormViewModel vm(std::move(ports), presets);
    const int people = int(state.range(0));
    for (int g = 1; g < people; ++g)
        vm.addGuest();
    for (int g = 0; g < people; ++g)
        for (int k = 0; k < 3; ++k) {
            auto line = std::make_shared<BookingLine>();
            line->service = benchService(g * 3 + k + 1);
            line->guestIndex = g;
            vm.insertLine(line);
        }
    staff::StaffDto a;
    a.id = 1;
    a.name = QStringLiteral("Ana");
    staff::StaffDto b;
    b.id = 2;
    b.name = QStringLiteral("Bo");
    vm.selectGuest(people - 1);
    int flip = 0;
    for (auto _ : state) {
        // One line changes staff; the form reads everything it shows.
        vm.lines()[std::size_t(vm.lines().size() - 1)]->staff = flip++ % 2 ? a : b;
        benchmark::DoNotOptimize(vm.guestTabs());
        benchmark::DoNotOptimize(vm.rows());
        benchmark::DoNotOptimize(vm.overlapWarning());
        benchmark::DoNotOptimize(vm.showTogether());
        benchmark::DoNotOptimize(vm.showInTurn());
        benchmark::DoNotOptimize(vm.summaryText());
        benchmark::DoNotOptimize(vm.totalText());
        benchmark::DoNotOptimize(vm.conflict());
        benchmark::DoNotOptimize(vm.resourcesView());
        benchmark::DoNotOptimize(vm.serviceLimitHint());
    }
}
BENCHMARK(BM_PartyLineChangeRerender)->Arg(bench::sized(10, 2))->Unit(benchmark::kMillisecond)->Iterations(bench::runs(200));

} // namespace
