// The staff and sales report sections on the device (goals: a staff earnings detail PDF of 1,000
// lines in under 1 s, drawn off the UI thread; a member's detail sheet of 300 tickets shows its
// first frame in under 50 ms; a sales detail tab change over 500 rows in under 16 ms).
//
// BM_StaffDetailPdf: the detail document of 250 tickets of four lines until its bytes are ready;
// BM_StaffDetailSheetFirstFrame: from the sheet's view-model made over a detail already read (300
// tickets of three lines, a refund every tenth) to the sheet opened on the window and drawn;
// BM_SalesDetailTabChange: the rows of the next tab of a sales detail of 500 rows each.

#include "app/app_module.h"
#include "core/models/report_json.h"
#include "core/network/client/api_client.h"
#include "features/reporting/data/report_pdf_builder.h"
#include "features/reporting/data/report_repository.h"
#include "features/reporting/data/report_store.h"
#include "features/reporting/presentation/activity_section_models.h"
#include "features/reporting/presentation/staff_section_models.h"
#include "shared/ui/kit_dialogs.h"
#include "support/pipeline_driver.h"
#include "support/smoke.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QImage>
#include <QQuickView>
#include <QTest>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace glimmerpad;
using namespace glimmerpad::reporting;

namespace {

// With four lines to a ticket, 250 tickets give the 1,000 lines of the PDF goal; the sheet's 300
// tickets carry three lines each, 900 in all.
const int kDetailTickets = bench::sized(250, 3);
const int kSheetTickets = bench::sized(300, 3);
const int kSalesRows = bench::sized(500, 10);

// Every ticket is sold at the same moment, 10:00 local time on 5 March 2026, which lies inside the
// March range the benchmarks ask for.
reports::StaffEarningsDetail benchDetail(int tickets, int linesEach) {
    reports::StaffEarningsDetail d;
    d.staffId = 3;
    d.staffName = "Leo Marchetti";
    const reports::InstantMs day = QDateTime(QDate(2026, 3, 5), QTime(10, 0)).toMSecsSinceEpoch();
    for (int t = 0; t < tickets; ++t) {
        reports::StaffEarningsTicketGroup g;
        g.ticketId = 1000 + t;
        g.orderNumber = t + 1;
        g.saleDate = day;
        for (int l = 0; l < linesEach; ++l)
            g.lines.push_back({"Cut and colour " + std::to_string(l), Money::fromCents(6000), 1.0, 0.4,
                               Money::fromCents(2400), Money::fromCents(0)});
        // Tickets with index 9, 19, 29 and so on get a refund: 25 of 250, 30 of 300, none when
        // there are fewer than ten. A refund line takes 0.4 before 1.0, the reverse of a sale
        // line.
        if (t % 10 == 9)
            g.refundLines.push_back({"Cut and colour 0", Money::fromCents(6000), 0.4, 1.0, Money::fromCents(2400), day});
        g.tipShare = Money::fromCents(500);
        // A fixed figure that matches four lines: 4 * 24.00 plus the 5.00 tip is 101.00. Changing
        // linesEach leaves it as it is.
        g.subtotal = Money::fromCents(10100);
        d.groups.push_back(std::move(g));
    }
    return d;
}

// The detail comes by value so that the coroutine's frame owns it while suspended; out and done
// are bare pointers, so the caller must keep both alive until done is true. The document is stored
// before the flag is set.
QCoro::Task<> buildDetailPdf(reports::StaffEarningsDetail detail, ReportPdfDocument* out, bool* done) {
    const utils::date_range::DateRange range = ReportRange{QDate(2026, 3, 1), QDate(2026, 3, 31)}.dateRange();
    *out = co_await ReportPdfBuilder::staffEarningsDetail(std::move(detail), reportPdfMoney, QStringLiteral("Salon"), range);
    *done = true;
}

void BM_StaffDetailPdf(benchmark::State& state) {
    const reports::StaffEarningsDetail detail = benchDetail(kDetailTickets, 4);
    std::vector<double> millis;
    std::size_t bytes = 0;
    for (auto _ : state) {
        ReportPdfDocument doc;
        bool done = false;
        const auto start = std::chrono::steady_clock::now();
        // The returned task is dropped: the coroutine has already started and goes on through the
        // event loop, reporting through done. The copy of the detail made for this call falls
        // inside the timed span.
        buildDetailPdf(detail, &doc, &done);
        // There is no time limit because doc and done belong to this pass: leaving before the
        // coroutine ends would let it write to locals that are gone.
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

// The primary from memory: every read gets the same body.
class ReportMemoryPrimary : public network::HttpTransport {
public:
    explicit ReportMemoryPrimary(std::string body) : body_(std::move(body)) {}
    // Never suspends, so no network wait enters the figures. The body is copied rather than moved
    // because later reads need it again.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest&) override {
        network::ApiReply reply;
        reply.status = 200;
        reply.body = body_;
        co_return reply;
    }

private:
    std::string body_;
};

// One reply holds all three lists, each with the given number of rows. Values come from the index
// alone, so every run decodes the same text; the fractions and the margin rate are constants, not
// worked out from the rows.
std::string benchSalesDetailBody(int rows) {
    nlohmann::ordered_json services = nlohmann::ordered_json::array();
    nlohmann::ordered_json products = nlohmann::ordered_json::array();
    nlohmann::ordered_json categories = nlohmann::ordered_json::array();
    for (int i = 0; i < rows; ++i) {
        services.push_back({{"serviceId", i}, {"name", "Service " + std::to_string(i)}, {"count", i % 7},
                            {"revenue", 40.0 + i}, {"fraction", 0.001}, {"inclAdjustments", i % 11 == 0}});
        // The margin agrees with the other figures: for i = 13 the revenue is 25.0, the cost 5.0
        // and the margin 20.0; the quantity is 13 % 5 = 3, and inclAdjustments is true because 13
        // % 13 is 0.
        products.push_back({{"productId", i}, {"name", "Product " + std::to_string(i)}, {"qtySold", i % 5},
                            {"revenue", 12.0 + i}, {"cost", 5.0}, {"margin", 7.0 + i}, {"marginRate", 0.5},
                            {"inclAdjustments", i % 13 == 0}});
        categories.push_back({{"categoryId", i}, {"name", "Category " + std::to_string(i)},
                              {"type", i % 2 ? "service" : "product"}, {"itemCount", i % 9},
                              {"revenue", 100.0 + i}, {"fraction", 0.002}});
    }
    // A braced list whose entries are all pairs led by a string becomes a JSON object, not an
    // array.
    return nlohmann::ordered_json{{"services", services}, {"products", products}, {"categories", categories},
                                  {"productsMissingCost", 0}}
        .dump();
}

// The detail is read once before the loop, so p50 and p95 cover making the model, opening the
// sheet and drawing it. Closing the sheet counts only in the library's own time per iteration.
void BM_StaffDetailSheetFirstFrame(benchmark::State& state) {
    QQuickView view;
    prepareQmlEngine(*view.engine());
    view.resize(1280, 800);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        state.SkipWithError("no window");
        return;
    }
    KitDialogs dialogs([&view] { return view.contentItem(); }, view.engine());
    const std::string body = reports::toJson(benchDetail(kSheetTickets, 3)).dump();
    auto client = std::make_shared<network::ApiClient>(std::make_shared<ReportMemoryPrimary>(body));
    ReportStore store([client] { return std::make_shared<ReportRepository>(client); }, nullptr);
    ReportSectionContext context;
    context.store = &store;
    const ReportRange range{QDate(2026, 3, 1), QDate(2026, 3, 31)};
    // The detail as the sheet finds it when the member's line is tapped: read, and held all along.
    StaffDetailSheetModel held(context, 3, QStringLiteral("Leo Marchetti"));
    // Uses the same context, member and range as the sheets in the loop, so that they find this
    // detail in the store; each pass checks this by expecting the state "ready".
    held.setRange(range);
    while (held.state() == QStringLiteral("loading"))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The loop above ends on any state but "loading", so a failed read gets here too; the group
    // count tells it from a complete one.
    if (held.groups().size() != kSheetTickets) {
        state.SkipWithError("the detail was not read");
        return;
    }
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/reporting/presentation/StaffDetailSheet.qml"));
    std::vector<double> millis;
    bool opened = true;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Made with new because it is deleted by hand below while the sheet is still up, which is
        // what closes the sheet.
        auto* sheet = new StaffDetailSheetModel(context, 3, QStringLiteral("Leo Marchetti"));
        sheet->setRange(range);
        QVariantMap properties;
        properties.insert(QStringLiteral("vm"), QVariant::fromValue(sheet));
        auto shown = dialogs.showAt(url, properties);
        QCoreApplication::processEvents();
        const QImage frame = view.grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // Judged after the time is taken. Once false it stays false, so a single failed opening is
        // still reported after the loop.
        opened = opened && !shown.isReady() && sheet->state() == QStringLiteral("ready");
        // The sheet closes with its view-model.
        delete sheet;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!shown.isReady() && std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (!opened)
        state.SkipWithError("the sheet did not open over the detail");
    state.counters["tickets"] = double(kSheetTickets);
    state.counters["p50_ms"] = bench::percentileMillis(millis, 50);
    state.counters["p95_ms"] = bench::percentileMillis(millis, 95);
}

void BM_SalesDetailTabChange(benchmark::State& state) {
    auto client = std::make_shared<network::ApiClient>(std::make_shared<ReportMemoryPrimary>(benchSalesDetailBody(kSalesRows)));
    ReportStore store([client] { return std::make_shared<ReportRepository>(client); }, nullptr);
    ReportSectionContext context;
    context.store = &store;
    SalesDetailSectionModel section(context, nullptr);
    section.setRange({QDate(2026, 3, 1), QDate(2026, 3, 31)});
    while (section.state() == QStringLiteral("loading"))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The index n++ % 3 walks products, categories, services and round again, so from the second
    // pass on each step asks for a tab other than the one before.
    const QString tabs[] = {QStringLiteral("products"), QStringLiteral("categories"), QStringLiteral("services")};
    std::vector<double> millis;
    qsizetype shown = 0;
    int n = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        section.setTab(tabs[n++ % 3]);
        // Both lists are read inside the timed span so that any work their getters do counts too;
        // the sum is kept for the check after the loop.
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

// A fixed count stops the library from trying growing counts, which would repeat the setup before
// each loop, and sets how many samples the percentiles are taken from.
BENCHMARK(BM_StaffDetailPdf)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(10));
BENCHMARK(BM_StaffDetailSheetFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(20));
BENCHMARK(BM_SalesDetailTabChange)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(30));
