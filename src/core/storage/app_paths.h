#pragma once

#include <QString>

namespace glimmerpad::storage {

// The application data directory: the store database, event files and the store logo live here.
// GLIMMERPAD_DATA_DIR moves it (end-to-end tests run the program on a temporary directory).
// The directory is created when missing, readable by the program's own account alone.
QString appDataDirectory();

// Creates `dir` when missing and lets only the owner read, write or enter it, whatever the umask and
// whatever its mode was: the store, the device's keys and its preferences live there. False when the
// directory could not be made or its mode set.
bool makePrivateDirectory(const QString& dir);

// Lets only the owner read and write `file` (mode 0600) when it exists; true when it is missing or
// its mode was set.
bool makeOwnerOnly(const QString& file);

} // namespace glimmerpad::storage
