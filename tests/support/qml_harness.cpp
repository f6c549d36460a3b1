#include "qml_harness.h"

#include "app/app_module.h"
#include "app/theme/theme_controller.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStyleHints>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>

namespace glimmerpad::test {

QmlHarness::QmlHarness(QSize size) : view_(std::make_unique<QQuickView>()) {
    prepareQmlEngine(*view_->engine());
    view_->setResizeMode(QQuickView::SizeRootObjectToView);
    view_->resize(size);
    // Screens under test run without the theme's motion, so every frame shows a settled screen and
    // a look switches at once; they start light (the program's first frames are dark until its
    // setting is read).
    theme().setAnimateChanges(false);
    theme().setDark(false);
    // A text caret holds still: one that blinks makes two shots of the same screen differ.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

ThemeController& QmlHarness::theme() const {
    return *ThemeController::of(*view_->engine());
}

AppToast& QmlHarness::toast() const {
    return *AppToast::of(*view_->engine());
}

bool QmlHarness::load(const QString& modulePath, const QVariantMap& initialProperties) {
    return loadUrl(QUrl(QStringLiteral("qrc:/Glimmerpad/") + modulePath), initialProperties);
}

bool QmlHarness::loadUrl(const QUrl& url, const QVariantMap& initialProperties) {
    view_->setInitialProperties(initialProperties);
    view_->setSource(url);
    if (view_->status() != QQuickView::Ready) {
        for (const auto& e : view_->errors())
            ADD_FAILURE() << e.toString().toStdString();
        return false;
    }
    view_->show();
    return QTest::qWaitForWindowExposed(view_.get());
}

bool QmlHarness::loadBlank() {
    blankDir_ = std::make_unique<QTemporaryDir>();
    QFile file(blankDir_->filePath(QStringLiteral("Blank.qml")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("import QtQuick\nItem { anchors.fill: parent }\n");
    file.close();
    return loadUrl(QUrl::fromLocalFile(file.fileName()));
}

QQuickItem* findVisibleItem(QQuickItem* from, const QString& objectName) {
    if (from->objectName() == objectName && from->isVisible())
        return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = findVisibleItem(child, objectName))
            return found;
    return nullptr;
}

QObject* QmlHarness::find(const QString& objectName) const {
    QObject* r = root();
    if (!r)
        return nullptr;
    if (r->objectName() == objectName)
        return r;
    if (auto* found = r->findChild<QObject*>(objectName))
        return found;
    // Items created by Repeaters and Loaders are visual children, not QObject children.
    std::function<QObject*(QQuickItem*)> walk = [&](QQuickItem* item) -> QObject* {
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == objectName)
                return child;
            if (auto* f = child->findChild<QObject*>(objectName))
                return f;
            if (auto* f = walk(child))
                return f;
        }
        return nullptr;
    };
    if (auto* item = qobject_cast<QQuickItem*>(r))
        return walk(item);
    return nullptr;
}

QQuickItem* QmlHarness::findItem(const QString& objectName) const {
    return qobject_cast<QQuickItem*>(find(objectName));
}

void QmlHarness::click(QQuickItem* item) {
    click(item, QPointF(item->width() / 2, item->height() / 2));
}

void QmlHarness::click(QQuickItem* item, QPointF local) {
    // Layouts place their children when the window polishes, before its next frame: on a busy
    // machine an item can be found before that, still at its first place, and the click would miss.
    QQuickTest::qWaitForPolish(view_.get(), 5000);
    const QPoint at = item->mapToScene(local).toPoint();
    QTest::mouseClick(view_.get(), Qt::LeftButton, {}, at);
}

bool QmlHarness::savingShots() {
    return !qEnvironmentVariableIsEmpty("GLIMMERPAD_SHOTS");
}

bool QmlHarness::waitForFrame(int timeoutMs) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QSignalSpy drawn(view_.get(), &QQuickWindow::frameSwapped);
    view_->update();
    return drawn.wait(timeoutMs);
}

QImage QmlHarness::shot(const QString& name) {
    QImage image = view_->grabWindow();
    if (savingShots()) {
        const QDir dir(qEnvironmentVariable("GLIMMERPAD_SHOTS"));
        QDir().mkpath(dir.path());
        image.save(dir.filePath(name + QStringLiteral(".png")));
    }
    return image;
}

void QmlHarness::look(const QString& name, AppLanguage language, bool dark) {
    setActiveLanguage(language);
    theme().setDark(dark);
    // The theme's motion is off here: the switch shows in the next frame, with nothing left to settle.
    if (savingShots()) {
        EXPECT_TRUE(waitForFrame()) << "no frame was drawn for " << name.toStdString();
        shot(name);
    } else {
        QCoreApplication::sendPostedEvents();
    }
}

void QmlHarness::shotEveryLook(const QString& name) {
    const std::pair<AppLanguage, const char*> languages[] = {{AppLanguage::English, "en"},
                                                             {AppLanguage::TraditionalChinese, "zh_Hant"}};
    for (const auto& [language, tag] : languages)
        for (bool dark : {false, true})
            look(name + "_" + tag + (dark ? "_dark" : "_light"), language, dark);
    setActiveLanguage(AppLanguage::English);
    theme().setDark(false);
}

void QmlHarness::shotEveryScript(const QString& name) {
    shotEveryLook(name);
    for (bool dark : {false, true})
        look(name + "_zh_Hans" + (dark ? "_dark" : "_light"), AppLanguage::SimplifiedChinese, dark);
    setActiveLanguage(AppLanguage::English);
    theme().setDark(false);
}

QString visibleText(QQuickItem* item) {
    QStringList parts;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* it) {
        if (!it->isVisible())
            return;
        const QVariant text = it->property("text");
        if (text.isValid() && text.canConvert<QString>() && !text.toString().isEmpty()
            && it->metaObject()->indexOfProperty("font") >= 0)
            parts << text.toString();
        for (QQuickItem* child : it->childItems())
            walk(child);
    };
    if (item)
        walk(item);
    return parts.join(QLatin1Char('\n'));
}

} // namespace glimmerpad::test
