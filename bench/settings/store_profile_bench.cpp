// The store info and printer pages' heavy steps: a sweep of 254 loopback hosts with one printer
// listening (should end within 1 s whatever the probe limit of 400 ms), a 12-megapixel photo made
// into the logo and the cover off the UI thread (under 1.5 s each), and 500 holidays read and
// written (under 2 ms).

#include "core/models/store_holiday.h"
#include "core/printing/network_transport.h"
#include "core/utils/store_image_processing.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QHostAddress>
#include <QTcpServer>
#include <QCoro/QCoroFuture>
#include <benchmark/benchmark.h>

#include <chrono>
#include "support/smoke.h"

using namespace glimmerpad;

namespace {

template <class T>
T awaited(QCoro::Task<T> task) {
    std::optional<T> out;
    auto run = [](QCoro::Task<T> t, std::optional<T>* out) -> QCoro::Task<> { *out = co_await std::move(t); };
    auto started = run(std::move(task), &out);
    while (!out)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return std::move(*out);
}

void BM_LoopbackSweepOf254Hosts(benchmark::State& state) {
    QTcpServer printer;
    printer.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    const printing::LanPortScan scan([] { return std::optional<QString>(QStringLiteral("127.0.0.1")); }, 1, 254,
                                     printer.serverPort(), std::chrono::milliseconds(400));
    for (auto _ : state) {
        const QStringList found = awaited(scan.scan());
        if (found != QStringList{QStringLiteral("127.0.0.1")})
            state.SkipWithError("the listening printer was not the one found");
    }
}
BENCHMARK(BM_LoopbackSweepOf254Hosts)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(5));

QByteArray photoBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

void BM_PhotoToLogoAndCover(benchmark::State& state) {
    const QByteArray photo = photoBytes(glimmerpad::bench::sized(4000, 400), glimmerpad::bench::sized(3000, 300));
    for (auto _ : state) {
        QFuture<utils::ProcessedImage> logo = utils::processStoreLogo(photo);
        QFuture<utils::ProcessedImage> cover = utils::processStoreCover(photo);
        while (!logo.isFinished() || !cover.isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (logo.result().bytes.isEmpty() || cover.result().bytes.isEmpty())
            state.SkipWithError("an image came out empty");
    }
}
BENCHMARK(BM_PhotoToLogoAndCover)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(5));

void BM_FiveHundredHolidaysReadAndWritten(benchmark::State& state) {
    std::vector<models::StoreHoliday> holidays;
    const QDate first(2026, 1, 1);
    for (int i = 0; i < glimmerpad::bench::sized(500, 20); ++i) {
        const std::string key = models::StoreHoliday::dateKeyOf(first.addDays(i));
        holidays.push_back(i % 3 ? models::StoreHoliday::closedOn(key, "Day " + std::to_string(i))
                                 : models::StoreHoliday::openOn(key, "", 600, 900));
    }
    const std::string text = models::StoreHoliday::encodeList(holidays);
    for (auto _ : state) {
        const std::vector<models::StoreHoliday> read = models::StoreHoliday::parseList(text);
        const std::string written = models::StoreHoliday::encodeList(read);
        if (written != text)
            state.SkipWithError("the holidays did not come back as written");
        benchmark::DoNotOptimize(written);
    }
}
BENCHMARK(BM_FiveHundredHolidaysReadAndWritten)->Unit(benchmark::kMicrosecond)->Iterations(glimmerpad::bench::runs(200));

} // namespace
