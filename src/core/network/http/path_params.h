#pragma once

namespace glimmerpad::network {

// The request context key under which the router keeps the names of the matched pattern's captures
// ("id" of "<id>"): a std::vector<std::string> in the order of HttpRequest::params. Readers of path
// values name the capture in their refusals.
inline constexpr const char* kPathParamNames = "pathParamNames";

} // namespace glimmerpad::network
