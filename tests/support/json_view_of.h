#pragma once

// A test's JSON value as the device's readers see it: the text parsed into a document that lives
// until the test program ends, so that the view can be handed to a reader anywhere in a test.

#include "core/models/json_view.h"

#include <deque>
#include <string>

namespace glimmerpad::test {

inline models::JsonView jsonView(const std::string& text) {
    static std::deque<models::JsonDocument> kept;
    kept.emplace_back(text, "test value");
    return kept.back().root();
}

inline models::JsonView jsonView(const char* text) { return jsonView(std::string(text)); }

inline models::JsonView jsonView(const nlohmann::ordered_json& value) { return jsonView(value.dump()); }

inline models::JsonView jsonView(const nlohmann::json& value) { return jsonView(value.dump()); }

} // namespace glimmerpad::test
