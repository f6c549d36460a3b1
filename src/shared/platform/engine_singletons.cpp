#include "shared/platform/engine_singletons.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <memory>

namespace glimmerpad {

QObject* moduleSingleton(QQmlEngine& engine, const char* qmlName) {
    // Read as a screen reads it, so the engine makes it (and registers the module first) exactly
    // as it would for QML.
    QQmlComponent reader(&engine);
    reader.setData(QByteArray("import QtQml\nimport Glimmerpad\nQtObject { readonly property QtObject instance: ") +
                       qmlName + "\n}\n",
                   QUrl(QStringLiteral("qrc:/Glimmerpad/singleton_reader_") + QString::fromLatin1(qmlName) +
                        QStringLiteral(".qml")));
    const std::unique_ptr<QObject> holder(reader.create());
    return holder ? holder->property("instance").value<QObject*>() : nullptr;
}

} // namespace glimmerpad
