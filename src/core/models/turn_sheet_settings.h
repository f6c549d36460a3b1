#pragma once

// How the turn sheet orders its staff columns, and so who takes the next walk-in: the sort mode,
// the order the front desk arranged by dragging, and the daily rotation. Every device of the store
// shares it as one JSON text in the store setting `turnSheetJson`: the empty text, or
// {"mode":"manual"|"load"|"rotate","order":[ids],"rotation":{"date":"YYYY-MM-DD","order":[ids]}}
// written without spaces, "rotation" only when there is one.

#include <QDate>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::models {

enum class TurnSortMode { manual, load, rotate };

// "manual", "load", "rotate": also the stored text.
const char* turnSortModeName(TurnSortMode mode);

// The staff order the rotate mode uses on its own day.
struct TurnRotation {
    QDate date;
    std::vector<std::int64_t> order;

    bool operator==(const TurnRotation&) const = default;
};

struct TurnSheetSettings {
    TurnSortMode mode = TurnSortMode::manual;
    std::vector<std::int64_t> order;
    std::optional<TurnRotation> rotation;

    bool operator==(const TurnSheetSettings&) const = default;

    // Never fails: the empty text, a text that is no JSON object or that cannot be read give the
    // default (manual, empty order, no rotation); an unknown mode is manual; an order holding
    // anything but integers is empty; a rotation needs an order of integers and a date written
    // exactly YYYY-MM-DD, whose month and day roll over the way the calendar does (02-30 is
    // March 2).
    static TurnSheetSettings parse(const std::string& text);
    // The empty text for the default, else the compact object.
    std::string encode() const;
    // Each given value replaces the current one; an absent one keeps it (so a rotation can be set
    // but never removed this way).
    TurnSheetSettings copyWith(std::optional<TurnSortMode> newMode, std::optional<std::vector<std::int64_t>> newOrder,
                               std::optional<TurnRotation> newRotation) const;
};

std::size_t qHash(const TurnRotation& rotation, std::size_t seed = 0) noexcept;
std::size_t qHash(const TurnSheetSettings& settings, std::size_t seed = 0) noexcept;

} // namespace glimmerpad::models
