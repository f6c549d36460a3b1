#pragma once

// What the cloud reports screen asks of the one web view it shows the dashboard in: load an address
// on the dashboard, tell what the page does, and wipe itself when the session ends. The embedded
// host (on the platform's web engine) is built only where the program links one; tests give a
// scripted host.

#include "core/utils/cloud_report_links.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::network {
struct CloudTlsTrust;
}

class QQuickItem;

namespace glimmerpad::reporting {

enum class ReportSessionEndReason { unauthorized, storeInactive, other };

struct ReportsHostEvent {
    enum class Kind { pageReady, networkError, sessionEnded };
    Kind kind = Kind::pageReady;
    ReportSessionEndReason reason = ReportSessionEndReason::other; // for sessionEnded
};

class ReportsWebViewHost {
public:
    virtual ~ReportsWebViewHost() = default;
    // Every event from now on goes to the listener (empty: none). Events are not kept for later.
    virtual void setListener(std::function<void(const ReportsHostEvent&)> listener) = 0;
    // Loads the address; one off the dashboard origin raises std::logic_error
    // ("refused: not the dashboard origin") and loads nothing. After destroy() it does nothing.
    virtual QCoro::Task<> load(QUrl address, bool rearmReady = false) = 0;
    // Blank page, cookies, cache and storage wiped; no event and no load after it.
    virtual QCoro::Task<> destroy() = 0;
    // Shows the page inside the screen's item (filling it); the web view is made then.
    virtual void attach(QQuickItem* slot) { (void)slot; }
};

using ReportsWebViewHostFactory =
    std::function<std::shared_ptr<ReportsWebViewHost>(const utils::DashboardOrigin& origin)>;

// The platform's web view hosts, where the program links a web engine: given the origin and the
// certificates the cloud calls accept besides the system's. Installed once by the program before its
// window opens; empty where there is none, and cloud reports are then not offered.
using EmbeddedReportsHosts = std::function<std::shared_ptr<ReportsWebViewHost>(const utils::DashboardOrigin& origin,
                                                                               const network::CloudTlsTrust& trust)>;
void installEmbeddedReportsHosts(EmbeddedReportsHosts hosts);
const EmbeddedReportsHosts& installedEmbeddedReportsHosts();

// The page's console messages the dashboard signals with.
inline constexpr const char* kDashboardReadyMessage = "dashboard:ready";
inline constexpr const char* kDashboardEndedPrefix = "dashboard:session-ended:";

// Decides from the dashboard's page whether its session was ended as unauthorized.
class UnauthorizedGate {
public:
    // A console message of the page; true when it ends the session as unauthorized.
    bool onConsoleMessage(const QString& message);
    bool unauthorized() const { return unauthorized_; }
    void reset() { unauthorized_ = false; }

private:
    bool unauthorized_ = false;
};

// Decides from the page's events when the dashboard page of an armed load is ready: once per armed
// load, when a page on the origin has said so and its loading has finished. The callback asks the
// unauthorized gate before it reports.
class PageReadyGate {
public:
    PageReadyGate(utils::DashboardOrigin origin, std::function<void()> ready)
        : origin_(std::move(origin)), ready_(std::move(ready)) {}
    // Prepares the gate to signal again for the next page of the same view.
    void rearm() {
        signalled_ = false;
        armed_ = true;
        said_ = false;
    }
    // A page of the view says it is ready.
    void onReadyMessage(const QUrl& page);
    // Signalled for the current armed load.
    bool signalled() const { return signalled_; }

private:
    utils::DashboardOrigin origin_;
    std::function<void()> ready_;
    bool signalled_ = false;
    bool armed_ = true; // the first load is armed
    bool said_ = false;
};

// How a console message of the page ends the session, if it does.
std::optional<ReportSessionEndReason> sessionEndOf(const QString& message);

} // namespace glimmerpad::reporting
