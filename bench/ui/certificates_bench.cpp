// The gift certificate records: the screen with 2,000 sold certificates drawing its first frame (rows
// are built as they scroll in, so only the visible ones are made), and the CSV text of 20,000.

#include "core/network/client/api_client.h"
#include "core/utils/app_language.h"
#include "features/vouchers/data/voucher_columns.h"
#include "features/vouchers/data/voucher_repository.h"
#include "features/vouchers/presentation/sold_certificates_screen_view_model.h"
#include "app/app_module.h"
#include "shared/ui/screen_services.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickView>
#include <QTest>

#include <chrono>

#include <nlohmann/json.hpp>
#include "support/smoke.h"

namespace {

// Makes gift certificate records by index and uses them in two ways. The CSV case decodes them up
// front and times only the building of the text. The screen case puts the whole list behind a fake
// transport and, for each iteration, builds view-model, engine and window from nothing, then pumps
// events until the list has loaded and grabs a frame. Repository and client are shared by its
// iterations.
nlohmann::ordered_json certificateBenchRow(int i) {
    nlohmann::ordered_json v;
    v["id"] = i + 1;
    v["code"] = "GIFT-" + std::to_string(10000 + i);
    v["packageId"] = 1 + i % 3;
    v["serviceId"] = 1 + i % 5;
    v["name"] = (i % 2) ? "Haircut Gift Certificate" : "Gel Manicure Gift Certificate";
    v["price"] = 35 + i % 20;
    v["tax"] = 2.8;
    v["ticketId"] = 100 + i;
    v["sellerName"] = "Grace Whitfield";
    if (i % 3 == 0)
        v["presentedBy"] = "Ann Lee";
    if (i % 4 == 0) {
        v["recipientName"] = "Bo Chen";
        v["recipientPhone"] = "5551234567";
    }
    // Redeemed wins over void: row 7 is void, but row 35, divisible by both 5 and 7, is redeemed.
    // The redemption fields below use the same i % 5 test and must keep to it, or a redeemed row
    // would lack its date.
    v["status"] = i % 5 == 0 ? "redeemed" : (i % 7 == 0 ? "void" : "unused");
    v["soldAt"] = "2026-03-05T10:15:00";
    // Ticket numbers repeat after 400 rows, while the id, the code and ticketId stay unique.
    v["saleTicketNumber"] = 1 + i % 400;
    if (i % 5 == 0) {
        v["redeemedAt"] = "2026-03-09T11:00:00";
        v["redeemedTicketNumber"] = 2 + i % 400;
    }
    // 14 is a multiple of 7, so a refunded row is never unused: row 14 is void, row 70 redeemed.
    v["refunded"] = i % 14 == 0;
    return v;
}

std::string certificateBenchList(int n) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < n; ++i)
        list.push_back(certificateBenchRow(i));
    return list.dump();
}

// Ignores the request and returns the full list whatever the path or query, so paging or filter
// parameters would have no effect here.
class CertificatesBenchTransport : public glimmerpad::network::HttpTransport {
public:
    std::string body;
    QCoro::Task<glimmerpad::network::ApiReply> send(const glimmerpad::network::ApiRequest&) override {
        glimmerpad::network::ApiReply reply;
        reply.status = 200;
        reply.body = body;
        co_return reply;
    }
};

void BM_CertificateCsv(benchmark::State& state) {
    std::vector<glimmerpad::vouchers::VoucherDto> vouchers;
    const int n = int(state.range(0));
    // Goes through JSON text and the voucher decoder, so the records have the form an answer would
    // give them; all this happens before the timed loop.
    for (int i = 0; i < n; ++i)
        vouchers.push_back(glimmerpad::models::json::decodeObject<glimmerpad::vouchers::VoucherDto>(certificateBenchRow(i).dump(), "voucher"));
    for (auto _ : state) {
        const QString csv = glimmerpad::vouchers::buildVoucherListCsv(glimmerpad::AppLanguage::English, vouchers);
        benchmark::DoNotOptimize(csv.constData());
    }
}
BENCHMARK(BM_CertificateCsv)->Arg(glimmerpad::bench::sized(20000, 200))->Unit(benchmark::kMillisecond);

// From the list's answer to the first drawn frame: decoding, the rows and the window.
void BM_CertificateRecordsFirstFrame(benchmark::State& state) {
    auto transport = std::make_shared<CertificatesBenchTransport>();
    transport->body = certificateBenchList(int(state.range(0)));
    auto client = std::make_shared<glimmerpad::network::ApiClient>(transport, glimmerpad::network::Headers{});
    glimmerpad::ScreenServices services;
    services.client = [client] { return client; };
    auto repository = std::make_shared<glimmerpad::vouchers::VoucherRepository>([client] { return client; });
    for (auto _ : state) {
        // The clock starts before the view-model and the QML engine exist, so engine setup and
        // loading the screen are part of the figure.
        const auto start = std::chrono::steady_clock::now();
        glimmerpad::vouchers::SoldCertificatesScreenViewModel::Deps deps;
        deps.services = services;
        deps.repository = repository;
        // Declared before the view, so it is destroyed after it; the screen holds a plain pointer
        // to this local object.
        glimmerpad::vouchers::SoldCertificatesScreenViewModel vm(deps);
        QQuickView view;
        glimmerpad::prepareQmlEngine(*view.engine());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        // Has to come before setSource, which creates the root object and gives it these
        // properties.
        view.setInitialProperties({{QStringLiteral("vm"), QVariant::fromValue(&vm)}});
        view.setSource(QUrl(QStringLiteral("qrc:/Glimmerpad/features/vouchers/presentation/SoldCertificatesScreen.qml")));
        if (!view.rootObject()) {
            state.SkipWithError("the records screen did not load");
            return;
        }
        view.resize(1280, 800);
        view.show();
        // Ends as soon as the state is no longer "loading", whatever it has become; the rows
        // counter shows how many records arrived.
        while (vm.listState() == QStringLiteral("loading"))
            QCoreApplication::processEvents();
        const QImage frame = view.grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
        // Overwritten in each iteration, so the counter reports the last one, not a median.
        state.counters["ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.counters["rows"] = double(vm.rows().size());
    }
}
BENCHMARK(BM_CertificateRecordsFirstFrame)
    ->Arg(glimmerpad::bench::sized(2000, 50))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(glimmerpad::bench::runs(10));

} // namespace
