#pragma once

#include <QDateTime>
#include <QString>

namespace glimmerpad::utils {

// Appointment card time: 9:05a, 12:30p.
QString formatApptTime(const QDateTime& t);

} // namespace glimmerpad::utils
