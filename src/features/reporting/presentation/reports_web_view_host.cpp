/*
 * Turns the dashboard page's messages into session-end reasons and a one-shot ready signal, and
 * holds the process-wide factory of embedded web view hosts.
 */
#include "features/reporting/presentation/reports_web_view_host.h"

namespace glimmerpad::reporting {

namespace {
EmbeddedReportsHosts& installedHosts() {
    static EmbeddedReportsHosts hosts;
    return hosts;
}
} // namespace

void installEmbeddedReportsHosts(EmbeddedReportsHosts hosts) { installedHosts() = std::move(hosts); }

const EmbeddedReportsHosts& installedEmbeddedReportsHosts() { return installedHosts(); }

// The prefix alone decides whether the session ended: "dashboard:session-ended:store_inactive"
// gives storeInactive, while an unknown or empty reason after it still ends the session, as other.
std::optional<ReportSessionEndReason> sessionEndOf(const QString& message) {
    if (!message.startsWith(QLatin1String(kDashboardEndedPrefix)))
        return std::nullopt;
    const QString reason = message.mid(static_cast<int>(qstrlen(kDashboardEndedPrefix)));
    if (reason == QLatin1String("unauthorized"))
        return ReportSessionEndReason::unauthorized;
    if (reason == QLatin1String("store_inactive"))
        return ReportSessionEndReason::storeInactive;
    return ReportSessionEndReason::other;
}

bool UnauthorizedGate::onConsoleMessage(const QString& message) {
    if (sessionEndOf(message) == ReportSessionEndReason::unauthorized)
        unauthorized_ = true;
    return unauthorized_;
}

void PageReadyGate::onReadyMessage(const QUrl& page) {
    if (!armed_ || signalled_ || !utils::isDashboardOrigin(page, origin_))
        return;
    said_ = true;
    // The flags change before the callback runs, so a rearm() made inside ready_ is kept and not
    // overwritten afterwards.
    signalled_ = true;
    armed_ = false;
    if (ready_)
        ready_();
}

} // namespace glimmerpad::reporting
