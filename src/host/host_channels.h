#pragma once

#include <functional>

namespace glimmerpad {
class HostBridge;
}

namespace glimmerpad::host {

class TouchKeyboard;

// Answers the application's two requests: "hide" on the keyboard channel closes the on-screen
// keyboard; "close" on the window channel answers at once and then closes the window through
// requestClose, queued, so that the reply is delivered before the window goes away.
void installHostChannels(HostBridge& bridge, TouchKeyboard& keyboard, std::function<void()> requestClose);

void removeHostChannels(HostBridge& bridge);

} // namespace glimmerpad::host
