#pragma once

#include "core/network/http/pipeline.h"

#include <functional>

namespace glimmerpad::network {

class ActionTokenService;

// Marks answers to a revoked token with "X-Session-Taken-Over: true".
Middleware sessionTakeoverMiddleware(std::function<ActionTokenService&()> service);

} // namespace glimmerpad::network
