#pragma once

#include "shared/boot/ports.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace glimmerpad::boot {

class AppContext;
class ShellNavigation;

// What a route's screen is made with: the container, the router (as the features reach it, and as
// the screens' QML takes it: the same object), the location's arguments (the route row's reader
// made them from the match), and the owner of whatever is made for this one page (it goes with the
// page).
struct ScreenScope {
    const AppContext& context;
    ShellNavigation* navigation = nullptr;
    QObject* router = nullptr;
    QVariantMap arguments;
    QObject* owner = nullptr;
};

// A screen's needs asked for under a key no module registered.
struct UnregisteredScreenNeeds : std::logic_error {
    using std::logic_error::logic_error;
};

// The needs of the route table's screens, under the key each route row names. A feature's module
// registers its screens' needs; the page host asks for a screen's properties; the wiring check walks
// each screen's needs.
class ScreenNeedsRegistry {
public:
    // `gather` reads what the screen needs from the container into a struct of ports (required
    // services with read(), which throws ProviderNotOverridden); `make` builds the screen's required
    // properties from that struct for one page. The wiring check calls gather alone and walks the
    // struct. Throws std::logic_error for a key registered already.
    template <class Gather, class Make> void add(const QString& key, Gather gather, Make make) {
        using Needs = std::invoke_result_t<Gather&, const ScreenScope&>;
        static_assert(std::is_invocable_r_v<QVariantMap, Make&, Needs, const ScreenScope&>,
                      "make builds the screen's properties from the needs gather read");
        Entry entry;
        entry.make = [gather, make](const ScreenScope& scope) { return make(gather(scope), scope); };
        entry.check = [gather](const ScreenScope& scope) { return emptyRequiredPorts(gather(scope)); };
        insert(key, std::move(entry));
    }

    bool has(const QString& key) const { return entries_.count(key) != 0; }
    QStringList keys() const;
    // The screen's required properties for one page. Throws UnregisteredScreenNeeds for a key nobody
    // registered, and whatever reading its needs throws.
    QVariantMap properties(const QString& key, const ScreenScope& scope) const;
    // The required ports the screen's needs leave empty; none when every one is filled.
    std::vector<std::string> emptyRequiredPortsOf(const QString& key, const ScreenScope& scope) const;

private:
    struct Entry {
        std::function<QVariantMap(const ScreenScope&)> make;
        std::function<std::vector<std::string>(const ScreenScope&)> check;
    };
    void insert(const QString& key, Entry entry);
    const Entry& entry(const QString& key) const;

    std::map<QString, Entry> entries_;
};

} // namespace glimmerpad::boot
