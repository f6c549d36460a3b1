#pragma once

// The online-booking deposit rules that staff changes must keep: a staff member's deposit flag is a
// boolean, and a store that asks deposits only for selected staff keeps at least one of them.

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::booking {

// The first problem found in deposit settings: a code and the settings field it concerns.
struct DepositConfigError {
    std::string error;
    std::string field;
    std::string text() const { return error + " (" + field + ")"; }
};

class DepositConfigException : public std::runtime_error {
public:
    explicit DepositConfigException(DepositConfigError error)
        : std::runtime_error("DepositConfigException: " + error.text()), error_(std::move(error)) {}
    const DepositConfigError& error() const { return error_; }

private:
    DepositConfigError error_;
};

// A body that carries "bookingDepositRequired" must carry a boolean there (null is refused):
// deposit_type_invalid on bookingDepositRequired.
void checkDepositFlagTypes(const nlohmann::json& body);

// Active staff marked as needing a deposit.
std::int64_t countSelectedDepositStaff(db::AppDatabase& db);

// After a change that may have taken a deposit staff member away (staffShrank): with deposits on for
// selected staff only, at least one such staff member must remain, else deposit_scope_selected_empty
// on bookingDepositStaffScope. Runs inside the caller's transaction, after its write.
void ensureScopeKeepsSelection(db::AppDatabase& db, bool staffShrank);

} // namespace glimmerpad::booking
