#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace glimmerpad::utils {

// Text typed as dollars to cents: trimmed, read as a decimal number; none when it does not read, is not
// finite or is too large to be an amount.
std::optional<std::int64_t> parseDollarsToCents(const QString& text);

// The input filter of money entry fields: keeps the leading part of the entry that has digits, at most one
// decimal point and at most two decimals (12.345 becomes 12.34).
struct MoneyInputFilter {
    QString filter(const QString& entered) const;
};

// The filters of a money entry field, in the order they apply.
const std::vector<MoneyInputFilter>& moneyInputFormatters();

} // namespace glimmerpad::utils
