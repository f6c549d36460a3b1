// Receipt speed: encoding a long bilingual receipt, laying out and encoding a 50-line ticket, and
// the LAN printer scan over 127.0.0.x. Goals: encode under 20 ms, scan under 1 s.

#include "core/printing/network_transport.h"
#include "core/receipt/gbk_table.h"
#include "core/receipt/receipt_builder.h"
#include "core/receipt/receipt_encoder.h"
#include "core/receipt/receipt_method_labels.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>

#include <benchmark/benchmark.h>

#include <memory>
#include "support/smoke.h"

using namespace glimmerpad;
using namespace glimmerpad::receipt;

namespace {

// 300 operations of a bilingual receipt: rows with Chinese labels, wrapped Chinese names, tables.
ReceiptOps bilingualOps() {
    ReceiptOps ops = buildStoreHeaderOps(std::nullopt, "12 Main St, Suite 4, Springfield, IL 62704", "蓮花美甲 Lotus Nails",
                                         "2175550100");
    int i = 0;
    while (ops.size() < 300) {
        switch (i++ % 6) {
        case 0: ops.push_back(RowOp{QStringLiteral("凝膠美甲 Gel Manicure 手部護理加強版 %1").arg(i), "$1,234.56"}); break;
        case 1: ops.push_back(TextOp{"Gel Manicure with extended hand care  x2"}); break;
        case 2: ops.push_back(TableRowOp{{"$640.00", "$256.00", "$95.00", "$351.00"}}); break;
        case 3: ops.push_back(TextOp{QStringLiteral("  由 Glow 5 折抵（原價 $45.00）"), ReceiptAlign::left}); break;
        case 4: ops.push_back(RowOp{"小計", "$132.00", true}); break;
        default: ops.push_back(RuleOp{}); break;
        }
    }
    ops.push_back(CutOp{});
    return ops;
}

void BM_EncodeBilingualReceipt300(benchmark::State& state) {
    const ReceiptOps ops = bilingualOps();
    GbkTable::shared();   // built once per process, before the first receipt
    for (auto _ : state)
        benchmark::DoNotOptimize(ReceiptEncoder::encode(ops));
    state.counters["ops"] = double(ops.size());
}
BENCHMARK(BM_EncodeBilingualReceipt300)->Unit(benchmark::kMillisecond);

void BM_GbkTableFirstUse(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(GbkTable::fromQtConverter());
}
BENCHMARK(BM_GbkTableFirstUse)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(5));

ReceiptData fiftyLineTicket() {
    ReceiptData d;
    d.storeName = "Lotus Nails";
    d.storeAddress = "12 Main St, Springfield, IL 62704";
    d.orderLabel = "#1042";
    d.dateText = "03/05/2026 02:15 PM";
    d.cashierName = "Mia Chen";
    d.customerName = "Ann Lee";
    for (int i = 0; i < 50; ++i) {
        const TextPair covered = receiptCoveredByPackageLabel(ReceiptLanguage::both, "Glow 5", "$45.00");
        d.items.push_back(ReceiptItem{.name = "凝膠美甲",
                                      .quantity = 1 + i % 3,
                                      .amount = Money::fromCents(3500).times(1 + i % 3),
                                      .detail = i % 4 == 0 ? std::optional(covered.first) : std::nullopt,
                                      .nameSecondary = QStringLiteral("Gel Manicure %1").arg(i),
                                      .detailSecondary = i % 4 == 0 ? covered.second : std::nullopt});
    }
    d.subtotal = Money::fromCents(350000);
    d.tax = Money::fromCents(31063);
    d.total = Money::fromCents(381063);
    d.tipBase = Money::fromCents(350000);
    d.suggestedTipPercents = {0.15, 0.18, 0.2, 0.25};
    d.payments = {ReceiptPayment{.label = "信用卡", .amount = Money::fromCents(381063), .labelSecondary = QStringLiteral("Card")}};
    d.cardSlips = {ReceiptCardSlip{"VISA", "4242", "A1B2C3", Money::fromCents(381063), std::nullopt, true}};
    return d;
}

void BM_TicketReceipt50LinesLayoutAndEncode(benchmark::State& state) {
    const ReceiptData data = fiftyLineTicket();
    const ReceiptStrings strings = ReceiptStrings::forLanguage(ReceiptLanguage::both);
    GbkTable::shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReceiptEncoder::encode(ReceiptBuilder::build(data, strings, ReceiptCopyKind::merchant)));
}
BENCHMARK(BM_TicketReceipt50LinesLayoutAndEncode)->Unit(benchmark::kMillisecond);

// The whole /24 sweep of 127.0.0.x, two printers listening.
void BM_LanScan127(benchmark::State& state) {
    QTcpServer first;
    QTcpServer second;
    first.listen(QHostAddress("127.0.0.7"), 0);
    second.listen(QHostAddress("127.0.0.42"), first.serverPort());
    const printing::LanPortScan scan([] { return QStringLiteral("127.0.0.1"); });
    for (auto _ : state) {
        bool done = false;
        QStringList found;
        auto runner = [](const printing::LanPortScan& s, int port, bool& d, QStringList& out) -> QCoro::Task<> {
            out = co_await s.scan(port);
            d = true;
        };
        auto task = runner(scan, first.serverPort(), done, found);
        QDeadlineTimer deadline(10000);
        while (!done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        if (found.size() != 2)
            state.SkipWithError("the scan did not find both printers");
    }
}
BENCHMARK(BM_LanScan127)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(10));

} // namespace
