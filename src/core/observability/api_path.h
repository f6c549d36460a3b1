#pragma once

#include <string>

namespace glimmerpad::obs {

// A path fit for de-duplication and metrics keys: gift-card and coupon codes become ":code",
// numeric and UUID segments ":id"; a query stays.
std::string normalizeApiPath(const std::string& path);

} // namespace glimmerpad::obs
