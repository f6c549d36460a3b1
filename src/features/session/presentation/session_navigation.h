#pragma once

#include <QString>
#include <QVariant>

namespace glimmerpad::boot {
class ShellNavigation;
}

namespace glimmerpad::session {

// Lays the location's page over the one on show, so leaving it returns there. A page of the same
// path on top is replaced rather than stacked twice.
void openOverCurrent(boot::ShellNavigation& navigation, const QString& location, const QVariant& value);

// Leaves the page on show: back to the page below, else to the dashboard.
void leaveCurrent(boot::ShellNavigation& navigation);

} // namespace glimmerpad::session
