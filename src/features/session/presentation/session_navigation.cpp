/*
 * Chooses between pushing, replacing and going back by looking at the shell's stack of locations,
 * whose last entry is the page on show.
 */
#include "features/session/presentation/session_navigation.h"

#include "shared/boot/shell_navigation.h"

#include <QUrl>

namespace glimmerpad::session {

namespace {

QString pathOfSessionLocation(const QString& location) {
    return QUrl(location).path();
}

} // namespace

void openOverCurrent(boot::ShellNavigation& navigation, const QString& location, const QVariant& value) {
    const QStringList stack = navigation.stackLocations();
    // Only the paths are compared, so "/session?a=1" and "/session?b=2" count as the same page.
    if (!stack.isEmpty() && pathOfSessionLocation(stack.last()) == pathOfSessionLocation(location)) {
        // With a single page there is nothing below to go back to, so it is replaced by going to
        // the location directly.
        if (stack.size() == 1) {
            navigation.go(location, value);
            return;
        }
        navigation.back();
    }
    navigation.push(location, value);
}

void leaveCurrent(boot::ShellNavigation& navigation) {
    if (navigation.stackLocations().size() > 1)
        navigation.back();
    else
        navigation.go(QStringLiteral("/dashboard"));
}

} // namespace glimmerpad::session
