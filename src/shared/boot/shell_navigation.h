#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace glimmerpad::boot {

// What a feature needs of the screen router: going to a location, laying one over the current
// pages, stepping back, the stack it is on, and a question before the page on show is left. The
// shell's router implements it (app/router/app_router.h); a location that names no route goes to
// the dashboard.
class ShellNavigation {
public:
    // Asked before a step back or another location takes the page away; true lets it go on.
    using LeaveQuestion = std::function<QCoro::Task<bool>()>;

    virtual ~ShellNavigation() = default;
    // Replaces the page stack with the pages of the location, once its redirect has settled.
    virtual void go(const QString& location, const QVariant& value = {}) = 0;
    // Lays the pages of the location over the current ones.
    virtual void push(const QString& location, const QVariant& value = {}) = 0;
    // One step back: the last pushed location, else the parent page of a nested one.
    virtual void back() = 0;
    // The locations of the page stack, the one on show last; empty before the first.
    virtual QStringList stackLocations() const = 0;
    // The page on show asks `question` before it is taken away by a step back or by another
    // location (not by one laid over it, nor by a sign-out), for as long as the hold answered
    // lives. A navigation that asks nothing answers none.
    [[nodiscard]] virtual std::shared_ptr<void> askBeforeLeaving(LeaveQuestion question) {
        (void)question;
        return {};
    }
};

// The navigation the modules built before the router are given: it goes through the router once
// the shell has built it (the router is built after the features, which it reads), and does
// nothing before, when nothing is on screen yet, nor once the router stopped.
class LateShellNavigation final : public ShellNavigation {
public:
    // Throws std::logic_error when the router was given already.
    void fill(ShellNavigation& router);
    // The router stops (before it goes): calls do nothing again.
    void release() { router_ = nullptr; }
    bool filled() const { return router_ != nullptr; }

    void go(const QString& location, const QVariant& value = {}) override;
    void push(const QString& location, const QVariant& value = {}) override;
    void back() override;
    QStringList stackLocations() const override;
    std::shared_ptr<void> askBeforeLeaving(LeaveQuestion question) override;

private:
    ShellNavigation* router_ = nullptr;
};

} // namespace glimmerpad::boot
