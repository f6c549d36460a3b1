#pragma once

#include <QtGlobal>

#include <optional>

namespace glimmerpad::boot {

// Milliseconds since the application module was loaded into the process (before main() runs).
qint64 msSinceProgramLoad();

// Milliseconds since the process started, as the system counts it (10 ms steps); none where the
// system does not tell.
std::optional<qint64> msSinceProcessStart();

} // namespace glimmerpad::boot
