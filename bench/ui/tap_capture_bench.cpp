// What a tap costs the capture after the finger lifts: finding the control under the finger on a
// screen of about 5,000 items, its English label and the screen's name, beside the floor of one
// walk of `childAt` down to the same point. And the label look-up beside a plain hash map of the
// same table. The capture's budget for a tap is 8 ms.

#include "app/app_module.h"
#include "app/capture/capture_tree.h"
#include "core/observability/capture/capture_budget.h"
#include "core/observability/capture/label_table.h"
#include "core/observability/capture/screen_names.h"
#include "support/smoke.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Converts to fractional microseconds, so a walk shorter than one microsecond does not round to
// zero.
double tapBenchMicros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Sorts its own copy, so the caller's samples keep their order. The index is q times the count,
// held to the last one: of 2,000 samples, 0.5 takes index 1000, 0.99 takes 1980, and 1.0 would
// take 1999. `samples` must not be empty.
double tapBenchQuantile(std::vector<double> samples, double q) {
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, std::size_t(q * double(samples.size())))];
}

// Searches depth first and returns the first item of that name, or null when none has it.
QQuickItem* tapBenchFind(QQuickItem* item, const QString& name) {
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = tapBenchFind(child, name))
            return found;
    return nullptr;
}

// Counts the item itself and all visual items below it, those inside a control included.
int tapBenchCount(QQuickItem* item) {
    int n = 1;
    for (QQuickItem* child : item->childItems())
        n += tapBenchCount(child);
    return n;
}

void BM_TapResolveAndName(benchmark::State& state) {
    // At 500 cards of 128 by 16, ten fit on a line and the 50 lines fill 1280 by 800 exactly, so
    // every card is in the window. Each card has eight items before the button's inner ones, 4,000
    // in all.
    const int rows = glimmerpad::bench::sized(500, 20);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("TicketListScreen.qml")));
    file.open(QIODevice::WriteOnly);
    // Rows of cards as a list screen shows them: a frame, texts, badges and a button each.
    file.write(QStringLiteral(R"(import QtQuick
import Glimmerpad
Item {
    width: 1280; height: 800
    Flow {
        anchors.fill: parent
        Repeater {
            model: %1
            delegate: Rectangle {
                width: 128; height: 16; color: "transparent"
                Text { text: "Walk-in"; font.pixelSize: 8 }
                Text { x: 40; text: "12:30"; font.pixelSize: 8 }
                Rectangle { x: 60; width: 8; height: 8; Rectangle { width: 4; height: 4 } }
                Item { x: 70; width: 8; height: 8; Item { } }
                KitButton { objectName: index === %2 ? "target" : ""; x: 80; width: 48; height: 16; text: "Save" }
            }
        }
    }
}
)").arg(rows).arg(rows - 7).toUtf8());
    // Flushes the text to disk before the view loads the file.
    file.close();
    QQuickView view;
    glimmerpad::prepareQmlEngine(*view.engine());
    view.resize(1280, 800);
    view.setSource(QUrl::fromLocalFile(file.fileName()));
    if (!view.rootObject()) {
        state.SkipWithError(("the screen did not load: " + view.errors().value(0).toString()).toStdString().c_str());
        return;
    }
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    // The target is seventh from the end. With 500 cards it has index 493: the last line, fourth
    // place, behind almost all its siblings.
    QQuickItem* target = tapBenchFind(view.rootObject(), QStringLiteral("target"));
    if (!target) {
        state.SkipWithError("no target");
        return;
    }
    // The middle of the button in scene coordinates. For index 493 the card starts at 384, 784 and
    // the button 80 further in, so the point is 488, 792.
    const QPointF point = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QQuickItem* root = view.contentItem();
    glimmerpad::obs::ObsScreenContext screens;
    screens.set("Tickets");

    std::vector<double> resolve;
    std::vector<double> floor;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        // A new budget for each tap. Finding the control and naming the screen draw on the same 8
        // ms; the label look-up is not given it.
        glimmerpad::obs::CaptureBudget budget(std::chrono::milliseconds(8));
        const auto tap = glimmerpad::capture::resolveTapTarget(root, point, budget);
        std::string screen;
        std::optional<std::string> label;
        if (tap) {
            label = glimmerpad::obs::englishLabel(tap->label);
            screen = glimmerpad::capture::screenNameFor(tap->item, screens, &budget);
        }
        // One clock reading ends the first stretch and starts the floor, so nothing falls between
        // the two.
        const Clock::time_point resolved = Clock::now();
        // The floor: one walk of childAt down to the same point, nothing else.
        QQuickItem* item = root;
        // `childAt` expects the item's own coordinates, so the point is mapped again at each
        // level. The walk follows one child per level, never turns back, and stops where no child
        // lies under the point.
        while (QQuickItem* child = item->childAt(item->mapFromScene(point).x(), item->mapFromScene(point).y()))
            item = child;
        const Clock::time_point walked = Clock::now();
        // Without a use of the result the optimizer could drop the walk and leave a floor of
        // nothing.
        benchmark::DoNotOptimize(item);
        benchmark::DoNotOptimize(screen);
        // Tested after the clocks have stopped. An empty label also differs from "Save", and a
        // spent budget fails the run, so every tap must keep within the 8 ms and not just the
        // median.
        if (!tap || tap->item != target || label != "Save" || budget.exhausted()) {
            state.SkipWithError("the tap did not resolve to the target");
            return;
        }
        resolve.push_back(tapBenchMicros(resolved - start));
        floor.push_back(tapBenchMicros(walked - resolved));
    }
    state.counters["items"] = tapBenchCount(root);
    state.counters["median_us"] = tapBenchQuantile(resolve, 0.5);
    state.counters["p99_us"] = tapBenchQuantile(resolve, 0.99);
    state.counters["floor_median_us"] = tapBenchQuantile(floor, 0.5);
    state.counters["floor_p99_us"] = tapBenchQuantile(floor, 0.99);
    // A ratio of two medians, not the median of each tap's own ratio.
    state.counters["median_x_floor"] = tapBenchQuantile(resolve, 0.5) / tapBenchQuantile(floor, 0.5);
    state.counters["p99_x_floor"] = tapBenchQuantile(resolve, 0.99) / tapBenchQuantile(floor, 0.99);
}
BENCHMARK(BM_TapResolveAndName)->Iterations(glimmerpad::bench::runs(2000))->Unit(benchmark::kMicrosecond);

void BM_EnglishLabelBesideHashMap(benchmark::State& state) {
    namespace labels = glimmerpad::obs::labels;
    // The same table copied into a map before timing, so both sides are asked the same keys and
    // only the look-up differs.
    std::unordered_map<std::string, std::string> plain;
    std::vector<std::string> keys;
    for (int i = 0; i < labels::kEntryCount; ++i) {
        const labels::LabelEntry& e = labels::kEntries[i];
        // `english` is an index into this same table. Keys are read with their stored length and
        // not up to an end mark.
        const labels::LabelEntry& en = labels::kEntries[e.english];
        keys.emplace_back(e.key, std::size_t(e.length));
        plain.emplace(keys.back(), std::string(en.key, std::size_t(en.length)));
    }
    // Names and amounts seen on screen miss.
    for (const char* miss : {"Maria Gonzalez", "$42.50", "0912 345 678", "7"})
        keys.emplace_back(miss);
    // When the count is below the number of keys, the first ones are used, so the misses added
    // last drop out.
    const std::size_t count = glimmerpad::bench::sized(keys.size(), std::size_t(50));
    double tableNs = 0;
    double plainNs = 0;
    for (auto _ : state) {
        std::size_t found = 0;
        const Clock::time_point start = Clock::now();
        // The clock is read around the whole loop and not around each key, as a reading could cost
        // as much as a look-up.
        for (std::size_t i = 0; i < count; ++i)
            found += glimmerpad::obs::englishLabel(std::string_view(keys[i])).has_value();
        const Clock::time_point mid = Clock::now();
        for (std::size_t i = 0; i < count; ++i) {
            const auto it = plain.find(keys[i]);
            // The text found is copied out, so the map is charged for handing over an answer and
            // not merely for finding it.
            std::optional<std::string> english;
            if (it != plain.end())
                english = it->second;
            found += english.has_value();
        }
        const Clock::time_point end = Clock::now();
        // Both loops add to `found`, so using it here keeps either from being optimized away.
        benchmark::DoNotOptimize(found);
        tableNs += std::chrono::duration<double, std::nano>(mid - start).count();
        plainNs += std::chrono::duration<double, std::nano>(end - mid).count();
    }
    state.counters["keys"] = double(count);
    // Total time over runs and keys: 200 runs of 50 keys are 10,000 look-ups, so 1,000,000 ns
    // would give 100 per key.
    state.counters["table_ns_per_key"] = tableNs / double(state.iterations()) / double(count);
    state.counters["hash_map_ns_per_key"] = plainNs / double(state.iterations()) / double(count);
    // Above 1 the label table is the slower of the two.
    state.counters["table_x_hash_map"] = tableNs / plainNs;
}
BENCHMARK(BM_EnglishLabelBesideHashMap)->Iterations(glimmerpad::bench::runs(200));

} // namespace
