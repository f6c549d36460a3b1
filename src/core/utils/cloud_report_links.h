#pragma once

// The web dashboard of the store's cloud reports: its views, its origin and the one-time launch
// address the cloud hands out, checked before any device opens it.

#include <QLocale>
#include <QUrl>

#include <optional>
#include <string>

namespace glimmerpad::utils {

enum class CloudReportView { overview, sales, team, operations, customers, promotions, sessions };

// The name the cloud knows a view by ("overview", "sales", ...).
const char* cloudReportViewWire(CloudReportView view);
// The view whose wire name is exactly the text.
std::optional<CloudReportView> cloudReportViewFromWire(const std::string& text);

struct DashboardOrigin {
    std::string host;        // lower case
    std::optional<int> port; // as written; 443 when none
    bool operator==(const DashboardOrigin&) const = default;
};

// The https origin of a configured dashboard address: none unless the scheme is https, a host is
// given (not ending in a dot), there is no user part, query or fragment, and the path is empty or "/".
std::optional<DashboardOrigin> parseDashboardOrigin(const std::string& address);

// The launch address, accepted only when it holds no control character or space, parses, is https
// without a user part, on the origin's host and port, with the path "/launch", no query, and a
// fragment "code=" followed by token characters.
std::optional<QUrl> validatedLaunchUri(const std::string& text, const DashboardOrigin& origin);

// Whether an address lies on the dashboard: https, no user part, the origin's host (any case) and
// port (443 written or not). Path, query and fragment are not looked at.
bool isDashboardOrigin(const QUrl& address, const DashboardOrigin& origin);

// The origin as an address ("https://host[:port]").
QUrl dashboardOriginUrl(const DashboardOrigin& origin);

// The page of a view on the dashboard: the origin with "/reports", and "?view=<wire name>" for every
// view but the overview.
QUrl allowlistedReportUri(const DashboardOrigin& origin, CloudReportView view);

// The language the dashboard opens in: "en" for English, "zh" for either Chinese; none for another.
std::optional<std::string> launchLocaleFor(const QLocale& locale);

} // namespace glimmerpad::utils
