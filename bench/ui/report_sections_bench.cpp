// The staff and sales report sections on the device (goals: a staff earnings detail PDF of 1,000
// lines in under 1 s, drawn off the UI thread; a sales detail tab change over 500 rows in under
// 16 ms).
//
// BM_StaffDetailPdf: the detail document of 250 tickets of four lines until its bytes are ready;
// BM_SalesDetailTabChange: the rows of the next tab of a sales detail of 500 rows each.

#include "core/network/client/api_client.h"
#include "features/reporting/data/report_pdf_builder.h"
#include "features/reporting/data/report_repository.h"
#include "features/reporting/data/report_store.h"
#include "features/reporting/presentation/activity_section_models.h"
#include "support/pipeline_driver.h"
#include "support/smoke.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace glimmerpad;
using namespace glimmerpad::reporting;

namespace {

const int kDetailTickets = bench::sized(250, 3);
const int kSalesRows = bench::sized(500, 10);

reports::StaffEarningsDetail benchDetail(int tickets) {
    reports::StaffEarningsDetail d;
    d.staffId = 3;
    d.staffName = "Leo Marchetti";
    const reports::InstantMs day = QDateTime(QDate(2026, 3, 5), QTime(10, 0)).toMSecsSinceEpoch();
    for (int t = 0; t < tickets; ++t) {
        reports::StaffEarningsTicketGroup g;
        g.ticketId = 1000 + t;
        g.orderNumber = t + 1;
        g.saleDate = day;
        for (int l = 0; l < 4; ++l)
            g.lines.push_back({"Cut and colour " + std::to_string(l), Money::fromCents(6000), 1.0, 0.4,
                               Money::fromCents(2400), Money::fromCents(0)});
        g.tipShare = Money::fromCents(500);
        g.subtotal = Money::fromCents(10100);
        d.groups.push_back(std::move(g));
    }
    return d;
}

QCoro::Task<> buildDetailPdf(reports::StaffEarningsDetail detail, ReportPdfDocument* out, bool* done) {
    const utils::date_range::DateRange range = ReportRange{QDate(2026, 3, 1), QDate(2026, 3, 31)}.dateRange();
    *out = co_await ReportPdfBuilder::staffEarningsDetail(std::move(detail), reportPdfMoney, QStringLiteral("Salon"), range);
    *done = true;
}

void BM_StaffDetailPdf(benchmark::State& state) {
    const reports::StaffEarningsDetail detail = benchDetail(kDetailTickets);
    std::vector<double> millis;
    std::size_t bytes = 0;
    for (auto _ : state) {
        ReportPdfDocument doc;
        bool done = false;
        const auto start = std::chrono::steady_clock::now();
        buildDetailPdf(detail, &doc, &done);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        bytes = std::size_t(doc.bytes.size());
    }
    if (bytes == 0)
        state.SkipWithError("no document was drawn");
    state.counters["lines"] = double(kDetailTickets * 4);
    state.counters["p50_ms"] = bench::percentileMillis(millis, 50);
    state.counters["p95_ms"] = bench::percentileMillis(millis, 95);
}

// The primary's sales detail from memory.
class SalesMemoryPrimary : public network::HttpTransport {
public:
    explicit SalesMemoryPrimary(int rows) {
        nlohmann::ordered_json services = nlohmann::ordered_json::array();
        nlohmann::ordered_json products = nlohmann::ordered_json::array();
        nlohmann::ordered_json categories = nlohmann::ordered_json::array();
        for (int i = 0; i < rows; ++i) {
            services.push_back({{"serviceId", i}, {"name", "Service " + std::to_string(i)}, {"count", i % 7},
                                {"revenue", 40.0 + i}, {"fraction", 0.001}, {"inclAdjustments", i % 11 == 0}});
            products.push_back({{"productId", i}, {"name", "Product " + std::to_string(i)}, {"qtySold", i % 5},
                                {"revenue", 12.0 + i}, {"cost", 5.0}, {"margin", 7.0 + i}, {"marginRate", 0.5},
                                {"inclAdjustments", i % 13 == 0}});
            categories.push_back({{"categoryId", i}, {"name", "Category " + std::to_string(i)},
                                  {"type", i % 2 ? "service" : "product"}, {"itemCount", i % 9},
                                  {"revenue", 100.0 + i}, {"fraction", 0.002}});
        }
        body_ = nlohmann::ordered_json{{"services", services}, {"products", products}, {"categories", categories},
                                       {"productsMissingCost", 0}}
                    .dump();
    }
    QCoro::Task<network::ApiReply> send(const network::ApiRequest&) override {
        network::ApiReply reply;
        reply.status = 200;
        reply.body = body_;
        co_return reply;
    }

private:
    std::string body_;
};

void BM_SalesDetailTabChange(benchmark::State& state) {
    auto client = std::make_shared<network::ApiClient>(std::make_shared<SalesMemoryPrimary>(kSalesRows));
    ReportStore store([client] { return std::make_shared<ReportRepository>(client); }, nullptr);
    ReportSectionContext context;
    context.store = &store;
    SalesDetailSectionModel section(context, nullptr);
    section.setRange({QDate(2026, 3, 1), QDate(2026, 3, 31)});
    while (section.state() == QStringLiteral("loading"))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    const QString tabs[] = {QStringLiteral("products"), QStringLiteral("categories"), QStringLiteral("services")};
    std::vector<double> millis;
    qsizetype shown = 0;
    int n = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        section.setTab(tabs[n++ % 3]);
        shown = section.rows().size() + section.columns().size();
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (shown == 0)
        state.SkipWithError("no rows were shown");
    state.counters["rows"] = double(kSalesRows);
    state.counters["p50_ms"] = bench::percentileMillis(millis, 50);
    state.counters["p95_ms"] = bench::percentileMillis(millis, 95);
}

} // namespace

BENCHMARK(BM_StaffDetailPdf)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(10));
BENCHMARK(BM_SalesDetailTabChange)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(30));
