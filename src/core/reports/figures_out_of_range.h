#pragma once

// A report's figures are sums of stored amounts, added exactly and checked (Money, FineMoney): a sum
// that passes what they hold (about ±9.2e12 dollars in FineMoney) throws std::overflow_error instead
// of wrapping. No single amount a request may carry comes near it (kMaxSingleAmount), but a store's
// older rows or a peer's may. Such a figure refuses the report it belongs to and nothing else: the
// report routes answer 409 {"error": "figures_out_of_range"}, and a session still closes, without
// the figures it could not make.

#include "core/network/http/server_errors.h"

#include <stdexcept>
#include <utility>

namespace glimmerpad::reports {

class FiguresOutOfRange : public std::overflow_error {
public:
    FiguresOutOfRange() : std::overflow_error("a figure of the report is out of range") {}
};

// Runs the figuring of one report: a figure that overflows comes out as FiguresOutOfRange.
template <class F>
decltype(auto) figured(F&& compute) {
    try {
        return std::forward<F>(compute)();
    } catch (const FiguresOutOfRange&) {
        throw;
    } catch (const std::overflow_error&) {
        throw FiguresOutOfRange();
    }
}

// A report route's work, whose figures out of range answer 409 figures_out_of_range.
template <class F>
network::HttpResponse refusingFiguresOutOfRange(F&& route) {
    try {
        return figured(std::forward<F>(route));
    } catch (const FiguresOutOfRange&) {
        throw network::HttpError(409, "figures_out_of_range");
    }
}

} // namespace glimmerpad::reports
