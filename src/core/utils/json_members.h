#pragma once

// Building the members of a reply's ordered JSON object without a search per member.
//
// nlohmann's ordered_json keeps its members in a vector; `o[key] = v` and `o.emplace(key, v)` first
// search that vector for the name, so an object of n members costs n²/2 name comparisons, and a
// list reply of thousands of tickets spends most of its time there. A writer whose member names are
// fixed and distinct (a row's columns, a wire form's members) appends them instead: the same members
// in the same order, so the serialised reply is the same byte for byte.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <utility>

namespace glimmerpad::utils {

// An empty object with room for `members` members. Made from its kind: nlohmann's object() and
// array() go through the initializer-list constructor, which costs a few hundred instructions for
// nothing, paid for every object and list of a list reply.
inline nlohmann::ordered_json orderedObject(std::size_t members) {
    nlohmann::ordered_json o(nlohmann::ordered_json::value_t::object);
    o.get_ref<nlohmann::ordered_json::object_t&>().reserve(members);
    return o;
}

// An empty list.
inline nlohmann::ordered_json orderedArray() { return nlohmann::ordered_json(nlohmann::ordered_json::value_t::array); }

// Appends a member the caller knows `o` (an object) does not have yet. A name given twice would make
// two members of that name: only for names that are fixed and distinct in the writer's own code.
template <class V>
void appendMember(nlohmann::ordered_json& o, const char* name, V&& value) {
    o.get_ref<nlohmann::ordered_json::object_t&>().emplace_back(name, nlohmann::ordered_json(std::forward<V>(value)));
}

inline void appendMember(nlohmann::ordered_json& o, const char* name, nlohmann::ordered_json&& value) {
    o.get_ref<nlohmann::ordered_json::object_t&>().emplace_back(name, std::move(value));
}

// Appends every member of `from` (an object) to `o`, which has none of their names yet.
inline void appendMembers(nlohmann::ordered_json& o, nlohmann::ordered_json&& from) {
    auto& target = o.get_ref<nlohmann::ordered_json::object_t&>();
    for (auto& [name, value] : from.get_ref<nlohmann::ordered_json::object_t&>())
        target.emplace_back(name, std::move(value));
}

} // namespace glimmerpad::utils
