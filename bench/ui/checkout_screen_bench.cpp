// The checkout screen with 60 lines: what one quote notification costs, from the answer applied
// to the next frame drawn with its figures (the items card, the payment summary, the tip pills
// and the pay area read again, laid out and painted by the software renderer). Reports p50 and
// p99 in "p50_ms" and "p99_ms"; of which "apply_p50_ms" until the bindings have read the answer,
// and "draw_p50_ms" for the frame alone (the software renderer draws and reads back the whole
// window each time).

#include "app/app_module.h"
#include "features/checkout/presentation/checkout_dialog_view_model.h"
#include "support/checkout_lines.h"
#include "support/pipeline_driver.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <chrono>
#include <memory>
#include "support/smoke.h"

using namespace glimmerpad;
using namespace glimmerpad::checkout;

namespace {


// Answers at once, each answer a cent apart so every notification changes what is shown.
struct InstantQuotes : CheckoutQuoteRepository {
    InstantQuotes() : CheckoutQuoteRepository(nullptr) {}
    int answered = 0;
    QCoro::Task<CheckoutQuoteResult> quoteRequest(CheckoutQuoteRequest, std::chrono::milliseconds) override {
        nlohmann::ordered_json o;
        for (const char* key : {"rawSubtotal", "discountBase", "tierDiscountAmount", "manualDiscountAmount",
                                "effectiveDiscountAmount", "tipAmount", "maxRedeemablePoints", "appliedRedeemPoints",
                                "pointsValue", "rawServicesSubtotal", "rawProductsSubtotal", "giftCardSubtotal",
                                "packageSubtotal", "discountedServicesSubtotal", "discountedProductsSubtotal", "tax",
                                "surcharge"})
            o[key] = 0;
        const double total = 2500.0 + (++answered) / 100.0;
        o["displaySubtotal"] = total - 150;
        o["tipBase"] = 1200;
        o["serviceTax"] = 100;
        o["productTax"] = 50;
        o["total"] = total;
        o["amountDue"] = total;
        co_return glimmerpad::models::json::readBody<CheckoutQuoteResult>(o.dump());
    }
};

void BM_CheckoutQuoteNotificationFrame60Lines(benchmark::State& state) {
    QQuickView view;
    prepareQmlEngine(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 800);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    auto quotes = std::make_shared<InstantQuotes>();
    CheckoutDialogInputs in;
    in.lines = bench::checkoutBenchLines(60);
    in.customerName = "Chloe";
    in.initials = "C";
    CheckoutDialogServices services;
    services.quotes = quotes;
    CheckoutDialogViewModel vm(std::move(in), std::move(services));
    vm.start();
    QQmlComponent screen(view.engine(), QUrl(QStringLiteral("qrc:/Glimmerpad/features/checkout/presentation/CheckoutDialog.qml")));
    std::unique_ptr<QObject> page(screen.createWithInitialProperties({{QStringLiteral("vm"), QVariant::fromValue(&vm)}}));
    auto* item = qobject_cast<QQuickItem*>(page.get());
    if (!item) {
        state.SkipWithError(screen.errorString().toStdString().c_str());
        return;
    }
    item->setParentItem(view.contentItem());
    item->setSize(view.contentItem()->size());
    for (int i = 0; i < 1000 && !(vm.quoteController().quote() && !vm.quoteController().loading()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!vm.quoteController().quote()) {
        state.SkipWithError("no quote");
        return;
    }
    view.grabWindow();
    std::vector<double> millis, applyMillis, drawMillis;
    for (auto _ : state) {
        const int before = quotes->answered;
        const auto start = std::chrono::steady_clock::now();
        vm.retryQuote();
        // The fake answers at once: the notification re-reads the screen's bindings as it is applied.
        while (quotes->answered == before || vm.quoteController().loading())
            QCoreApplication::processEvents();
        const auto applied = std::chrono::steady_clock::now();
        const QImage frame = view.grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
        const auto drawn = std::chrono::steady_clock::now();
        millis.push_back(std::chrono::duration<double, std::milli>(drawn - start).count());
        applyMillis.push_back(std::chrono::duration<double, std::milli>(applied - start).count());
        drawMillis.push_back(std::chrono::duration<double, std::milli>(drawn - applied).count());
    }
    state.counters["p50_ms"] = bench::percentileMillis(millis, 50);
    bench::reportTail(state, millis, 99);
    state.counters["apply_p50_ms"] = bench::percentileMillis(applyMillis, 50);
    state.counters["draw_p50_ms"] = bench::percentileMillis(drawMillis, 50);
}
BENCHMARK(BM_CheckoutQuoteNotificationFrame60Lines)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(100));

} // namespace
