#pragma once

// The range of the reports screen: a preset ("today", "yesterday", "week", "month") or a custom
// pick, stepped back and forth one period at a time. Whole local days, both included; weeks run
// Sunday to Saturday. Labels are written in US English dates whatever the language.

#include "core/utils/app_language.h"
#include "core/utils/date_range.h"

#include <QDate>
#include <QString>

#include <optional>

namespace glimmerpad::reporting {

enum class RangePreset { today, yesterday, week, month, custom };

std::optional<RangePreset> rangePresetFromName(const QString& name);
QString rangePresetName(RangePreset preset);

struct ReportRange {
    QDate from;
    QDate to;
    bool operator==(const ReportRange&) const = default;

    // "yyyy-MM-dd|yyyy-MM-dd": one cached report per range.
    QString key() const;
    utils::date_range::DateRange dateRange() const;
};

// The range a preset stands for on `today`; a custom preset has none of its own.
std::optional<ReportRange> presetRange(RangePreset preset, const QDate& today);
// The range one step before (-1) or after (+1): a day, a whole calendar month, or as many days.
ReportRange neighborOf(RangePreset preset, const ReportRange& range, int delta);
// Whether the range is the current period of its preset; a custom range never is.
bool isCurrentRange(RangePreset preset, const ReportRange& range, const QDate& today);
// The period a custom range's header line names and the key figures compare with: the same
// weekday a week before for one day, else the equally long run of days ending the day before.
ReportRange comparePeriod(const ReportRange& range);

QString rangeLabel(RangePreset preset, const ReportRange& range, const QDate& today, AppLanguage language);
// "vs Mar 5" or "vs Feb 26 – Mar 4"; none unless the preset is custom.
std::optional<QString> compareRangeSubLabel(RangePreset preset, const ReportRange& range);

} // namespace glimmerpad::reporting
