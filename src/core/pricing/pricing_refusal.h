#pragma once

// A rule's refusal, typed so that the caller turns it into its answer in one place: the HTTP status and
// the snake_case code of the JSON `error` member.

#include <string>
#include <variant>

namespace glimmerpad::pricing {

struct PricingRefusal {
    int status = 409;
    std::string error;
    bool operator==(const PricingRefusal&) const = default;
};

// Either the rule's result or its refusal.
template <class T> using PricingResult = std::variant<T, PricingRefusal>;

template <class T> const PricingRefusal* refusalOf(const PricingResult<T>& result) {
    return std::get_if<PricingRefusal>(&result);
}

} // namespace glimmerpad::pricing
