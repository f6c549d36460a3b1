#pragma once

#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace glimmerpad::router {

struct RouteMatch;

// A text in the three languages of the program.
struct Tr3 {
    QString en, hant, hans;
};

enum class RouteLevel {
    fullWindow,   // shown alone, without the main scaffold
    scaffold,     // a working screen inside the main scaffold
    nested,       // a page under a scaffold route, stacked over its parent's page
};

// How a path parameter is read.
enum class IdRule {
    none,
    decimal,        // a decimal integer; any other text matches no route
    decimalOrZero,  // a decimal integer; any other text reads as 0
};

// Five settings pages show a roadmap page with these texts instead of a screen.
struct BacklogPage {
    Tr3 title;
    std::vector<Tr3> items;
};

// What a location's screen is given of it besides the path's parameters: its arguments, read from
// the query and the navigation value of the match.
using ArgumentsReader = QVariantMap (*)(const RouteMatch& match);

struct RouteDef {
    QString path;          // the full pattern, ":name" standing for one segment
    RouteLevel level = RouteLevel::scaffold;
    int parent = -1;       // the route whose page lies under this one
    QString screen;        // the screen this location shows
    Tr3 title;             // what the screen is called
    IdRule idRule = IdRule::none;
    std::optional<BacklogPage> backlog;
    // The screen's QML file in the module ("features/staff/presentation/PinScreen.qml") and the key
    // its needs are registered under (boot::ScreenNeedsRegistry: the feature's module registers them);
    // no file while the screen is not built (a plain "not available yet" page stands in).
    QString file;
    QString needsKey;
    // The arguments of the location beyond its path's parameters; none: the parameters alone.
    ArgumentsReader arguments = nullptr;
};

// Every route in registration order: the four full-window routes, the twelve scaffold routes, then
// the settings pages (each after its parent).
const std::vector<RouteDef>& routeTable();
// The address the page host loads a route's screen from; empty for a screen that is not built.
QString screenUrl(const RouteDef& route);
int routeIndexOf(const QString& pattern);

// One matched location.
struct RouteMatch {
    QString location;            // as asked for: path and query
    QString path;
    QUrlQuery query;
    std::vector<int> chain;      // the route and the routes whose pages lie under it, outermost first
    QVariantMap pathParams;      // by name, already read by their rule
    QVariant value;              // the in-memory navigation value, when one was passed

    int route() const { return chain.back(); }
    const RouteDef& def() const;
    // The location of the page at `depth` of the chain (its parent's location for depth - 1).
    QString locationAt(std::size_t depth) const;
};

// None for a location that names no route (also for an id that is not a number where a number is
// required).
std::optional<RouteMatch> matchLocation(const QString& location, const QVariant& value = {});

// What the screen of a matched route is given: its path's parameters and what its row's reader makes
// of the query and the navigation value.
QVariantMap screenArguments(const RouteMatch& match);

// The report section a "section" query names: exact, case-sensitive; none for anything else.
std::optional<QString> reportSectionFromQuery(const std::optional<QString>& text);
const QStringList& reportSectionNames();

} // namespace glimmerpad::router
