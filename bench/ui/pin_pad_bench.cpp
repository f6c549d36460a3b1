// A key press on the sign-in keypad until the dots show it: the press, the view-model's change
// and one frame drawn by the software renderer. One frame at 60 Hz is 16.7 ms.

#include "app/app_module.h"
#include "features/staff/presentation/pin_screen_view_model.h"
#include "shared/l10n/app_localizations.h"
#include "support/smoke.h"

#include <benchmark/benchmark.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace {

QQuickItem* pinBenchFind(QQuickItem* item, const QString& name) {
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = pinBenchFind(child, name))
            return found;
    return nullptr;
}

// The opacity the item is drawn with: its own and every parent's.
double pinBenchDrawnOpacity(const QQuickItem* item) {
    double opacity = 1.0;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

void BM_PinKeyPressToDrawnDots(benchmark::State& state) {
    QQuickView view;
    glimmerpad::prepareQmlEngine(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 800);
    // The screen as the page host makes it, without the session behind it: keys fill and clear the
    // dots, and no fourth digit is ever typed.
    glimmerpad::staff::PinScreenViewModel vm(nullptr, glimmerpad::AppLocalizations::of(*view.engine()));
    view.setInitialProperties({{QStringLiteral("vm"), QVariant::fromValue(&vm)},
                               {QStringLiteral("router"), QVariant::fromValue<QObject*>(nullptr)}});
    view.setSource(QUrl(QStringLiteral("qrc:/Glimmerpad/features/staff/presentation/PinScreen.qml")));
    if (!view.rootObject()) {
        state.SkipWithError(("the PIN screen did not load: " + view.errors().value(0).toString()).toStdString().c_str());
        return;
    }
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    QQuickItem* root = view.rootObject();
    QQuickItem* one = pinBenchFind(root, QStringLiteral("pin-key-1"));
    QQuickItem* clear = pinBenchFind(root, QStringLiteral("pin-key-C"));
    QQuickItem* dot = pinBenchFind(root, QStringLiteral("pinLoginDot_0"));
    if (!one || !clear || !dot) {
        state.SkipWithError("keys not found");
        return;
    }
    // The keypad fades in as the screen opens: presses are measured once it is all there.
    QDeadlineTimer entered(5000);
    while (pinBenchDrawnOpacity(one) < 1.0 && !entered.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    if (pinBenchDrawnOpacity(one) < 1.0) {
        state.SkipWithError("the keypad did not finish fading in");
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
BENCHMARK(BM_PinKeyPressToDrawnDots)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(60));

} // namespace
