/*
 * Keeps the engine's import path and the root component's URL under one resource root.
 */
#include "app_module.h"

#include <QQmlEngine>

namespace glimmerpad {

void prepareQmlEngine(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/"));
}

QUrl rootComponentUrl() {
    return QUrl(QStringLiteral("qrc:/Glimmerpad/app/Main.qml"));
}

} // namespace glimmerpad
