#pragma once

// The table layer's validation refusal, apart from the layer itself: the server's error frame
// answers it without knowing the tables.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace glimmerpad::db {

struct ValidationFailure {
    std::string_view fieldName;
    std::string message;
};

struct ValidationReport {
    std::vector<ValidationFailure> failures;
    bool valid() const { return failures.empty(); }
};

// A write refused by validation. Nothing was written.
class InvalidDataException : public std::runtime_error {
public:
    InvalidDataException(const std::string& textForm, const ValidationReport& report);
    const ValidationReport& report() const { return report_; }

private:
    ValidationReport report_;
};

} // namespace glimmerpad::db
