#pragma once

#include <QString>

#include <vector>

namespace glimmerpad::utils {

// The store's suggested tip percentages ("15,18,20,25") as 1 to 4 ascending rate fractions; the default
// list 0.15, 0.18, 0.2, 0.25 when nothing usable is stored.
std::vector<double> parseSuggestedTipPercents(const QString& stored);

// The text to store for a list of rate fractions.
QString suggestedTipPercentsToCsv(const std::vector<double>& rates);

} // namespace glimmerpad::utils
