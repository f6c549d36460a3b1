#pragma once

#include <QObject>

class QQmlEngine;

namespace glimmerpad {

// The engine's instance of one of the module's QML singletons ("Theme", "AppToast"): each engine
// makes its own the first time it is asked for, from QML or from here, and owns it.
QObject* moduleSingleton(QQmlEngine& engine, const char* qmlName);

template <class T> T* engineSingleton(QQmlEngine& engine, const char* qmlName) {
    return qobject_cast<T*>(moduleSingleton(engine, qmlName));
}

} // namespace glimmerpad
