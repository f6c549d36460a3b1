// The reports screen's outputs and body: a step to a range the prefetch already holds (the body's
// sections, key figures, bar and revenue rows read again), a 2,000-row sales detail decoded from the
// primary's reply, the section navigation given the edges of 17 items, and the revenue PDF of a
// store with a Chinese name (the first document of the run, which loads the face, and later ones),
// drawn off the UI thread. One frame at 60 Hz is 16.7 ms.

#include "core/data/domain_bus.h"
#include "core/models/report_json.h"
#include "core/network/client/api_client.h"
#include "features/reporting/data/report_pdf_builder.h"
#include "features/reporting/data/report_repository.h"
#include "features/reporting/data/report_store.h"
#include "features/reporting/presentation/reports_screen_view_model.h"
#include "features/reporting/presentation/section_navigator.h"
#include "shared/ui/screen_services.h"
#include "support/smoke.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <memory>

#include <nlohmann/json.hpp>

using namespace glimmerpad;
using namespace glimmerpad::reporting;

namespace {

// Answers every report read at once with the same figures, whatever the range.
class ReportsBenchTransport : public network::HttpTransport {
public:
    ReportsBenchTransport() {
        reports::RevenueSummary r;
        r.grossSales = Money::fromCents(1234550);
        r.discounts = Money::fromCents(34550);
        r.netSales = Money::fromCents(1200000);
        r.tax = Money::fromCents(96000);
        r.tips = Money::fromCents(40000);
        r.totalCollected = Money::fromCents(1336000);
        r.netRevenue = Money::fromCents(1336000);
        r.refundsInPeriod = Money::fromCents(6000);
        r.ticketCount = 170;
        revenue_ = reports::toJson(r).dump();
        reports::PaymentMethodRow cash;
        cash.method = "cash";
        cash.amount = Money::fromCents(1336000);
        cash.count = 170;
        cash.netAmount = cash.amount;
        payments_ = reports::toJsonArray(std::vector<reports::PaymentMethodRow>{cash}).dump();
        appointments_ = reports::toJson(reports::AppointmentStats{}).dump();
        voids_ = reports::toJson(reports::VoidedTicketsSummary{}).dump();
    }
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        network::ApiReply reply;
        reply.status = 200;
        const std::string path = request.path.substr(0, request.path.find('?'));
        if (path == "/api/reports/revenue-summary")
            reply.body = revenue_;
        else if (path == "/api/reports/payment-methods")
            reply.body = payments_;
        else if (path == "/api/reports/appointment-stats")
            reply.body = appointments_;
        else if (path == "/api/reports/voided-tickets")
            reply.body = voids_;
        else
            reply.body = "[]";
        co_return reply;
    }

private:
    std::string revenue_;
    std::string payments_;
    std::string appointments_;
    std::string voids_;
};

void settleEvents() {
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// A step back and forth between ranges the prefetch holds: the step and every body property the
// screen's QML reads.
static void BM_ReportsStepAfterPrefetch(benchmark::State& state) {
    auto transport = std::make_shared<ReportsBenchTransport>();
    auto client = std::make_shared<network::ApiClient>(transport);
    data::DomainBus bus;
    ReportStore store([client] { return std::make_shared<ReportRepository>(client); }, &bus);
    ReportsScreenPorts ports;
    ports.screen.client = [client] { return client; };
    ports.store = &store;
    ports.holds = [](Permission) { return true; };
    ports.steadyClock = steadyMilliseconds;
    ReportsScreenViewModel vm(std::move(ports));
    for (int i = 0; i < 100 && vm.revenueState() != u"ready"; ++i)
        settleEvents();
    int delta = -1;
    for (auto _ : state) {
        vm.step(delta);
        benchmark::DoNotOptimize(vm.rangeLabelText());
        benchmark::DoNotOptimize(vm.sections());
        benchmark::DoNotOptimize(vm.railGroups());
        benchmark::DoNotOptimize(vm.kpiTiles());
        benchmark::DoNotOptimize(vm.anomalyPills());
        benchmark::DoNotOptimize(vm.revenueRows());
        benchmark::DoNotOptimize(vm.adjustmentRows());
        benchmark::DoNotOptimize(vm.forfeitTotal());
        state.PauseTiming();
        if (vm.revenueState() != u"ready")
            state.SkipWithError("a step to a prefetched range had to wait for its revenue");
        settleEvents(); // the next neighbours' reads, not measured
        delta = -delta;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReportsStepAfterPrefetch)->Unit(benchmark::kMillisecond);

// The primary's sales detail of 2,000 rows read from its reply text.
static void BM_SalesDetailDecode2000Rows(benchmark::State& state) {
    reports::SalesDetail detail;
    for (int i = 0; i < 1000; ++i) {
        reports::ServiceSalesRow s;
        s.serviceId = i + 1;
        s.name = "Service " + std::to_string(i);
        s.count = 3 + i % 7;
        s.revenue = Money::fromCents(4500 * s.count);
        s.fraction = 0.001;
        detail.services.push_back(s);
    }
    for (int i = 0; i < 600; ++i) {
        reports::ProductSalesRow p;
        p.productId = i + 1;
        p.name = "Product " + std::to_string(i);
        p.qtySold = 1 + i % 4;
        p.revenue = Money::fromCents(1999 * p.qtySold);
        p.cost = Money::fromCents(800 * p.qtySold);
        detail.products.push_back(p);
    }
    for (int i = 0; i < 400; ++i) {
        reports::CategorySalesRow c;
        c.categoryId = i + 1;
        c.name = "Category " + std::to_string(i);
        c.type = i % 2 ? "product" : "service";
        c.itemCount = 5;
        c.revenue = Money::fromCents(22500);
        detail.categories.push_back(c);
    }
    const std::string body = reports::toJson(detail).dump();
    double parseNs = 0;
    double readNs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const models::JsonDocument parsed(body);
        parseNs += double(clock.nsecsElapsed());
        clock.restart();
        const reports::SalesDetail read = reports::readSalesDetail(parsed.root());
        readNs += double(clock.nsecsElapsed());
        benchmark::DoNotOptimize(read.services.size());
    }
    state.counters["rows"] = double(detail.services.size() + detail.products.size() + detail.categories.size());
    // The two halves: the reply's JSON text parsed (the parser's own work, the floor), and the rows
    // read from it; the goal is the whole at most twice the floor.
    state.counters["parse_ms"] = parseNs / 1e6 / double(state.iterations());
    state.counters["x_floor"] = (parseNs + readNs) / parseNs;
    state.counters["read_ms"] = readNs / 1e6 / double(state.iterations());
}
BENCHMARK(BM_SalesDetailDecode2000Rows)->Unit(benchmark::kMillisecond);

// The list's edges after a scroll, 17 items of which a few show: the active section worked out.
static void BM_SectionNavigation17Items(benchmark::State& state) {
    std::chrono::milliseconds now{100000};
    SectionNavigator::Hooks hooks;
    hooks.scrollTo = [](int, bool) {};
    hooks.changed = [] {};
    SectionNavigator navigator([&now] { return now; }, {}, hooks, QStringLiteral("2025-03-12|2025-03-12"));
    navigator.setSectionCount(17);
    int offset = 0;
    for (auto _ : state) {
        std::vector<ItemEdge> edges;
        edges.reserve(17);
        const double shift = (offset++ % 40) * 0.05;
        for (int i = 0; i < 17; ++i)
            edges.push_back(ItemEdge{i, i * 0.6 - shift, i * 0.6 + 0.55 - shift});
        navigator.positionsChanged(std::move(edges));
        benchmark::DoNotOptimize(navigator.active());
        now += std::chrono::milliseconds(16);
    }
}
BENCHMARK(BM_SectionNavigation17Items)->Unit(benchmark::kMicrosecond);

namespace {

double revenuePdfMillis() {
    reports::RevenueSummary r;
    r.grossSales = Money::fromCents(1234550);
    r.netSales = Money::fromCents(1200000);
    r.refundsInPeriod = Money::fromCents(6000);
    r.ticketCount = 170;
    const utils::date_range::DateRange range(QDateTime(QDate(2025, 3, 1), QTime(0, 0)),
                                             QDateTime(QDate(2025, 3, 31), QTime(23, 59, 59)));
    QElapsedTimer clock;
    clock.start();
    QCoro::Task<ReportPdfDocument> task =
        ReportPdfBuilder::revenue(r, reportPdfMoney, QStringLiteral("美髮沙龍"), range);
    // The UI thread keeps turning its event loop while the pages are drawn on a worker.
    while (!task.isReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    benchmark::DoNotOptimize(task);
    return ms;
}

} // namespace

// The first revenue PDF of the run, the face still to be found and loaded.
static void BM_RevenuePdfChineseStoreFirst(benchmark::State& state) {
    double first = 0;
    for (auto _ : state)
        first = revenuePdfMillis();
    state.counters["first_ms"] = first;
}
BENCHMARK(BM_RevenuePdfChineseStoreFirst)->Iterations(1)->Unit(benchmark::kMillisecond);

// Later revenue PDFs.
static void BM_RevenuePdfChineseStore(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(revenuePdfMillis());
}
BENCHMARK(BM_RevenuePdfChineseStore)->Unit(benchmark::kMillisecond);
