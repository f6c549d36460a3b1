#pragma once

#include <string>
#include <typeinfo>

namespace glimmerpad::utils {

// A class's own name, without its namespaces ("glimmerpad::obs::ObsLogger" is "ObsLogger"): how
// start-up's inventory names what it built, read from the type rather than written beside it.
std::string typeLabel(const std::type_info& type);

template <class T>
std::string typeLabel() {
    return typeLabel(typeid(T));
}

} // namespace glimmerpad::utils
