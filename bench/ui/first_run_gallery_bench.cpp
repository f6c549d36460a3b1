// The first frame of the first-run kit's gallery page (every kit part in each of its states), from
// loading its file to the frame drawn by the software renderer, beside the first frame of a page of
// as many plain Rectangle and Text items. The kit's page should stay within 1.5 times the plain one.

#include "app/app_module.h"
#include "support/smoke.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QUrl kGallery(QStringLiteral("qrc:/Glimmerpad/app/gallery/FirstRunGallery.qml"));

struct ItemCounts {
    int texts = 0;
    int others = 0;
};

void galleryBenchCount(QQuickItem* item, ItemCounts& counts) {
    if (item->inherits("QQuickText"))
        ++counts.texts;
    else
        ++counts.others;
    for (QQuickItem* child : item->childItems())
        galleryBenchCount(child, counts);
}

// One frame of the page at `url`, from an engine made fresh for it; false when it did not load.
bool galleryBenchFirstFrame(const QUrl& url, ItemCounts* counts = nullptr) {
    QQuickView view;
    glimmerpad::prepareQmlEngine(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 800);
    view.setSource(url);
    if (!view.rootObject())
        return false;
    const QImage frame = view.grabWindow();
    benchmark::DoNotOptimize(frame.constBits());
    if (counts)
        galleryBenchCount(view.rootObject(), *counts);
    return true;
}

// The plain page: as many rectangles and texts as the gallery has items, in a flow.
QUrl galleryBenchPlainPage(const ItemCounts& counts, QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("PlainPage.qml"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral(R"(import QtQuick
Flow {
    width: 1280; height: 800; spacing: 2
    Repeater { model: %1; delegate: Rectangle { width: 24; height: 12; radius: 4; color: "#E6E5EE"; border.width: 1; border.color: "#5B57E0" } }
    Repeater { model: %2; delegate: Text { text: "Sample " + index; font.pixelSize: 13; color: "#111111" } }
}
)").arg(counts.others).arg(counts.texts).toUtf8());
    file.close();
    return QUrl::fromLocalFile(path);
}

void BM_FirstRunGalleryFirstFrame(benchmark::State& state) {
    ItemCounts counts;
    for (auto _ : state) {
        counts = {};
        if (!galleryBenchFirstFrame(kGallery, &counts)) {
            state.SkipWithError("the gallery did not load");
            return;
        }
    }
    state.counters["texts"] = counts.texts;
    state.counters["items"] = counts.others;
}
BENCHMARK(BM_FirstRunGalleryFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(20));

void BM_PlainItemsFirstFrame(benchmark::State& state) {
    ItemCounts counts;
    if (!galleryBenchFirstFrame(kGallery, &counts)) {
        state.SkipWithError("the gallery did not load");
        return;
    }
    QTemporaryDir dir;
    const QUrl plain = galleryBenchPlainPage(counts, dir);
    for (auto _ : state) {
        if (!galleryBenchFirstFrame(plain)) {
            state.SkipWithError("the plain page did not load");
            return;
        }
    }
    state.counters["texts"] = counts.texts;
    state.counters["items"] = counts.others;
}
BENCHMARK(BM_PlainItemsFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(20));

} // namespace
