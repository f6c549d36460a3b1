// The first frame of the first-run kit's gallery page (every kit part in each of its states), from
// making the page to the frame drawn by the software renderer, beside the first frame of a page of
// as many plain Rectangle and Text items. Both are made in a window whose engine is up and has read
// the page's types once (as the program's engine has when a first-run page opens); the kit's page
// should stay within 1.5 times the plain one.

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

#include <memory>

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

// A window with the program's engine set-up, and a page component read once.
struct GalleryBenchWindow {
    explicit GalleryBenchWindow(const QUrl& url) {
        glimmerpad::prepareQmlEngine(*view.engine());
        view.resize(1280, 800);
        view.show();
        component = std::make_unique<QQmlComponent>(view.engine(), url);
    }
    // One page made, placed and drawn; null when it could not be made.
    std::unique_ptr<QQuickItem> firstFrame() {
        std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem*>(component->create()));
        if (!page)
            return page;
        page->setParentItem(view.contentItem());
        const QImage frame = view.grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
        return page;
    }
    QQuickView view;
    std::unique_ptr<QQmlComponent> component;
};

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

void galleryBenchRun(benchmark::State& state, GalleryBenchWindow& window, const ItemCounts& counts) {
    // One page before the measured ones: the engine reads the page's types at their first use.
    if (!window.firstFrame()) {
        state.SkipWithError(("the page was not made: " + window.component->errorString()).toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<QQuickItem> page = window.firstFrame();
        state.PauseTiming();
        if (!page) {
            state.SkipWithError("the page was not made");
            return;
        }
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["texts"] = counts.texts;
    state.counters["items"] = counts.others;
}

ItemCounts galleryBenchCounts() {
    GalleryBenchWindow window(kGallery);
    ItemCounts counts;
    if (std::unique_ptr<QQuickItem> page = window.firstFrame())
        galleryBenchCount(page.get(), counts);
    return counts;
}

void BM_FirstRunGalleryFirstFrame(benchmark::State& state) {
    GalleryBenchWindow window(kGallery);
    galleryBenchRun(state, window, galleryBenchCounts());
}
BENCHMARK(BM_FirstRunGalleryFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(30));

void BM_PlainItemsFirstFrame(benchmark::State& state) {
    const ItemCounts counts = galleryBenchCounts();
    QTemporaryDir dir;
    GalleryBenchWindow window(galleryBenchPlainPage(counts, dir));
    galleryBenchRun(state, window, counts);
}
BENCHMARK(BM_PlainItemsFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(30));

} // namespace
