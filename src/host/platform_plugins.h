#pragma once

namespace glimmerpad {
class PlatformRegistry;
}

namespace glimmerpad::host {

// Registers the platform services this program provides to the application, in a fixed order.
void registerPlatformPlugins(PlatformRegistry& registry);

} // namespace glimmerpad::host
