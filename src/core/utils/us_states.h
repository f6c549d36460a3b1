#pragma once

#include <QString>

#include <vector>

namespace glimmerpad::utils {

// One entry of the US state list: its two-letter postal code and its English name.
struct UsState {
    QString code;
    QString name;
};

// The 50 states and the District of Columbia, in the order of their names as the post lists them.
const std::vector<UsState>& usStates();

// Whether the code is one of the list's, exactly as written there (upper case).
bool isUsStateCode(const QString& code);

} // namespace glimmerpad::utils
