#pragma once

#include <QString>
#include <QVariant>

namespace glimmerpad::boot {

// What a feature needs of the screen router: going to a location, laying one over the current
// pages and stepping back. The shell's router implements it (app/router/app_router.h); a location
// that names no route goes to the dashboard.
class ShellNavigation {
public:
    virtual ~ShellNavigation() = default;
    // Replaces the page stack with the pages of the location, once its redirect has settled.
    virtual void go(const QString& location, const QVariant& value = {}) = 0;
    // Lays the pages of the location over the current ones.
    virtual void push(const QString& location, const QVariant& value = {}) = 0;
    // One step back: the last pushed location, else the parent page of a nested one.
    virtual void back() = 0;
};

} // namespace glimmerpad::boot
