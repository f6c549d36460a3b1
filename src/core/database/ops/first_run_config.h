#pragma once

// The first-run configuration: settings a store owner writes before the program first fills a store.
// It lives in first_run.json in the application data directory, as a JSON object:
//
//   { "defaultStaffPins": ["4821", "3390", "7055", "1968", "6402", "2517"] }
//
// The six PINs are those of the default staff, in their order (Admin first). They are secrets: they
// are read only when the default staff are seeded, stored only as SHA-256 digests, and never appear
// in a message or a log line.

#include <QString>

#include <array>
#include <stdexcept>
#include <string>

namespace glimmerpad::db {

// A first-run configuration that is missing or does not hold what is asked of it. The message says
// what to fix and never repeats a PIN.
class FirstRunConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kFirstRunConfigFileName = "first_run.json";
inline constexpr std::size_t kDefaultStaffCount = 6;

// <application data directory>/first_run.json
QString firstRunConfigPath();

// The six default staff PINs of the configuration file: six distinct texts of four ASCII digits each.
// Throws FirstRunConfigError otherwise.
std::array<std::string, kDefaultStaffCount> loadDefaultStaffPins(const QString& configPath);

// The same checks over the JSON text of a configuration; `source` names it in messages.
std::array<std::string, kDefaultStaffCount> parseDefaultStaffPins(const std::string& json, const QString& source);

// Six different four-digit PINs drawn from the system's secure random source.
std::array<std::string, kDefaultStaffCount> makeDefaultStaffPins();

// Writes a configuration holding these PINs to configPath, in one step and readable by the owner
// alone. Throws FirstRunConfigError when the file cannot be written; a file that was there before is
// then as it was.
void writeDefaultStaffPins(const QString& configPath, const std::array<std::string, kDefaultStaffCount>& pins);

} // namespace glimmerpad::db
