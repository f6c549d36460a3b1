#pragma once

// In which order the turn sheet's columns stand, and so who is offered the next walk-in: the order
// the front desk arranged by hand, fewest services first, or a daily rotation (the store's
// TurnSheetSettings). Working staff always come first, then staff on leave, then staff not
// scheduled; no rule moves a column out of its group. Pure functions; `today` is the caller's
// local date.

#include "core/models/turn_sheet_settings.h"
#include "features/dashboard/data/turn_sheet.h"

#include <QDate>

#include <cstdint>
#include <optional>
#include <vector>

namespace glimmerpad::dashboard {

using models::TurnRotation;
using models::TurnSheetSettings;
using models::TurnSortMode;

// The saved mode on today; manual on any other day.
TurnSortMode effectiveSortMode(const TurnSheetSettings& settings, const QDate& day, const QDate& today);

// The ids of `order` that have a column, first occurrence only, then the other columns' ids in
// roster order: every column exactly once.
std::vector<std::int64_t> manualBaseIds(const std::vector<TurnColumn>& columns, const std::vector<std::int64_t>& order);

// The columns as the sheet shows them on `day`.
std::vector<TurnColumn> orderTurnColumns(const std::vector<TurnColumn>& columns, const QDate& day,
                                         const TurnSheetSettings& settings, const QDate& today, std::int64_t loadUnitMinutes);

// The rotation for today from one dated earlier, given the sheet of the rotation's own day: the
// first member in rotation order who worked that day moves to the end. None when it is already
// today's (or later).
std::optional<TurnRotation> rollTurnRotation(const TurnRotation& stored, const std::vector<TurnColumn>& columns, const QDate& today);

// The saved order after dragging `moved`'s column onto `target`'s (columns in their order on
// screen); none when either is missing or they are in different groups.
std::optional<std::vector<std::int64_t>> reorderedTurnOrder(std::int64_t moved, const TurnSheetSettings& settings,
                                                            const std::vector<TurnColumn>& columns, std::int64_t target);

} // namespace glimmerpad::dashboard
