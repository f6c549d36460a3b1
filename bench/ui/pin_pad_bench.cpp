// A key press on the sign-in keypad until the dots show it: the press, the view-model's change
// and one frame drawn by the software renderer. One frame at 60 Hz is 16.7 ms.

#include "app/app_module.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace {

QGuiApplication& pinBenchApp() {
    static int argc = 1;
    static char name[] = "ui_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    static QGuiApplication app(argc, argv);
    return app;
}

QQuickItem* pinBenchFind(QQuickItem* item, const QString& name) {
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = pinBenchFind(child, name))
            return found;
    return nullptr;
}

void BM_PinKeyPressToDrawnDots(benchmark::State& state) {
    pinBenchApp();
    QQuickView view;
    glimmerpad::prepareQmlEngine(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 800);
    view.setSource(QUrl(QStringLiteral("qrc:/Glimmerpad/features/staff/presentation/PinScreen.qml")));
    view.show();
    if (!QTest::qWaitForWindowExposed(&view) || !view.rootObject()) {
        state.SkipWithError("the PIN screen did not load");
        return;
    }
    QTest::qWait(600); // the entrance animation
    QQuickItem* root = view.rootObject();
    QQuickItem* one = pinBenchFind(root, QStringLiteral("pin-key-1"));
    QQuickItem* clear = pinBenchFind(root, QStringLiteral("pin-key-C"));
    QQuickItem* dot = pinBenchFind(root, QStringLiteral("pinLoginDot_0"));
    if (!one || !clear || !dot) {
        state.SkipWithError("keys not found");
        return;
    }
    const auto centre = [](QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    };
    bool filled = false;
    for (auto _ : state) {
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre(filled ? clear : one));
        filled = !filled;
        const QImage frame = view.grabWindow(); // renders the frame that shows the change
        benchmark::DoNotOptimize(frame.constBits());
        if (dot->property("filled").toBool() != filled) {
            state.SkipWithError("the dot did not follow the key");
            return;
        }
    }
}
BENCHMARK(BM_PinKeyPressToDrawnDots)->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace
