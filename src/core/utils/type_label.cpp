/*
 * Turns a type's runtime name into a short readable one by demangling it and cutting the
 * namespaces off.
 */
#include "core/utils/type_label.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace glimmerpad::utils {

std::string typeLabel(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. On failure
    // the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
    // Template arguments keep their own namespaces: only the outer name is shortened.
    const std::size_t open = name.find('<');
    // Searching back from the "<" turns "a::Box<b::C>" into "Box<b::C>"; a search from the end
    // would leave "C>".
    const std::size_t colons = name.rfind("::", open == std::string::npos ? std::string::npos : open);
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

} // namespace glimmerpad::utils
