#pragma once

#include <QUrl>

class QQmlEngine;

namespace glimmerpad {

// Makes the module's QML reachable from an engine (the module is linked in, not loaded as a plug-in).
void prepareQmlEngine(QQmlEngine& engine);

// The root item the host shows in its window.
QUrl rootComponentUrl();

// The product name shown to users and used as the application name.
inline constexpr const char* productName = "Glimmerpad";

} // namespace glimmerpad
