#pragma once

// The app setting that marks a store as the demonstration store ("true"), written with its data set.
// While no card terminal is set up, such a store's card steps run on the sandbox terminal.

namespace glimmerpad::models {

inline constexpr const char* kDemoStoreSetting = "demo_store";

} // namespace glimmerpad::models
