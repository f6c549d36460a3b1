#pragma once

#include "standin_cloud/frame/standin_module.h"

#include <memory>
#include <vector>

namespace glimmerpad::standin {

// Every module of the stand-in cloud, in mounting order: the one list.
std::vector<std::unique_ptr<StandinModule>> standinModules();

} // namespace glimmerpad::standin
