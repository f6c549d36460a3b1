#pragma once

#include "app/router/route_permissions.h"
#include "shared/boot/staff_session_gate.h"
#include "shared/boot/privilege_prompt.h"

#include <QFuture>
#include <QPromise>
#include <QCoro/QCoroFuture>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace glimmerpad::test {

// A staff session as the router sees it: a role's permissions and the elevations a PIN granted,
// each bound to the area of the location it was asked for.
class FakeStaffSession final : public router::StaffSessionGate {
public:
    bool signedIn() const override { return signedIn_; }
    bool canWithElevation(Permission p) const override {
        if (!signedIn_)
            return false;
        if (role_.count(p))
            return true;
        for (const auto& e : elevations_)
            if (e.permission == p)
                return true;
        return false;
    }
    bool leaveRoutesOutside(const QStringList& stack) override {
        ++leaveCalls;
        lastStack = stack;
        QStringList paths;
        for (const QString& l : stack)
            paths << router::pathOfLocation(l);
        if (elevations_.empty() || paths.isEmpty() || paths.contains(QStringLiteral("/privilege-required")))
            return false;
        const auto before = elevations_.size();
        std::erase_if(elevations_, [&](const Elevation& e) {
            for (const QString& p : paths)
                if (router::isWithinRouteScope(p, e.scope))
                    return false;
            return true;
        });
        if (elevations_.size() == before)
            return false;
        notifyChanged();
        return true;
    }
    bool takenOver() const override { return takenOver_; }
    void resetIdleTimer() override { ++activity; }

    // A new session: whatever an earlier one was granted is gone.
    void signIn(std::set<Permission> role) {
        signedIn_ = true;
        role_ = std::move(role);
        elevations_.clear();
        notifyChanged();
    }
    void signOut(bool takenOver = false) {
        signedIn_ = false;
        takenOver_ = takenOver;
        role_.clear();
        elevations_.clear();
        notifyChanged();
    }
    // What an accepted PIN does: the elevation is bound to the area of the location it was asked for.
    void elevate(Permission p, const QString& forRoute) {
        const QString path = router::pathOfLocation(forRoute);
        elevations_.push_back({p, router::routePermissionScope(path).value_or(path)});
        notifyChanged();
    }
    bool elevated(Permission p) const {
        for (const auto& e : elevations_)
            if (e.permission == p)
                return true;
        return false;
    }

    int activity = 0;
    int leaveCalls = 0;
    QStringList lastStack;

private:
    struct Elevation {
        Permission permission;
        QString scope;
    };
    bool signedIn_ = false;
    bool takenOver_ = false;
    std::set<Permission> role_;
    std::vector<Elevation> elevations_;
};

// A PIN prompt the test answers by hand; every request is recorded. Granting elevates the session
// the way the real dialog does.
class ScriptedPrompt final : public router::PrivilegePrompt {
public:
    explicit ScriptedPrompt(FakeStaffSession& session) : session_(session) {}
    QCoro::Task<bool> ask(Permission p, QString forRoute, router::PromptMode mode) override {
        asked.push_back({p, forRoute, mode});
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        pending_ = promise;
        QFuture<bool> answer = promise->future();
        const bool granted = co_await answer;
        if (granted && mode == router::PromptMode::elevate)
            session_.elevate(p, forRoute);
        co_return granted;
    }
    bool waiting() const { return pending_ != nullptr; }
    void answer(bool granted) {
        auto p = std::move(pending_);
        p->addResult(granted);
        p->finish();
    }

    struct Request {
        Permission permission;
        QString forRoute;
        router::PromptMode mode;
    };
    std::vector<Request> asked;

private:
    FakeStaffSession& session_;
    std::shared_ptr<QPromise<bool>> pending_;
};

} // namespace glimmerpad::test
