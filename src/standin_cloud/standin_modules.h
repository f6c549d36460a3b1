#pragma once

#include "standin_cloud/frame/standin_module.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace glimmerpad::standin {

// Every module of the stand-in cloud, in mounting order: the one list. The report dashboard listens
// on its own port: the program's at start; tests and benchmarks on a free one, once it is first needed.
std::vector<std::unique_ptr<StandinModule>> standinModules(std::uint16_t dashboardPort = 0, bool dashboardAtStart = false);

} // namespace glimmerpad::standin
