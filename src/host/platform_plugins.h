#pragma once

#include <functional>

class QQuickView;

namespace glimmerpad {
class PlatformRegistry;
}

namespace glimmerpad::host {

// Registers the platform services this program provides to the application, in a fixed order.
// `window` is the program's window while it has one (the share sheet's save dialog stands over it).
void registerPlatformPlugins(PlatformRegistry& registry, std::function<QQuickView*()> window = {});

} // namespace glimmerpad::host
