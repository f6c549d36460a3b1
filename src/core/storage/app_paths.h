#pragma once

#include <QString>

namespace glimmerpad::storage {

// The application data directory: the store database, event files and the store logo live here.
// GLIMMERPAD_DATA_DIR moves it (end-to-end tests run the program on a temporary directory).
// The directory is created when missing.
QString appDataDirectory();

} // namespace glimmerpad::storage
