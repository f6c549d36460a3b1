#pragma once

#include "app/router/onboarding_redirect.h"
#include "app/router/route_table.h"
#include "shared/boot/shell_navigation.h"
#include "core/models/permission.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

namespace glimmerpad::router {

class DialogHost;
class PrivilegePrompt;
class StaffSessionGate;

// What the router reads on every run of its redirect.
struct RouterInputs {
    StaffSessionGate* session = nullptr;                          // required
    OnboardingState* onboarding = nullptr;                        // required
    PrivilegePrompt* prompt = nullptr;                            // required
    DialogHost* dialogs = nullptr;                                // required: the root navigator
    std::function<device::DeviceRole()> role;                     // primary when empty
    std::function<std::optional<std::string>()> primaryAddress;   // none when empty
    std::function<bool()> restoreFinishHold;                      // off when empty
};

// The one screen router. A location (path and query) names a route of the route table; going to a
// location replaces the page stack with the pages of that location, pushing one lays its pages over
// the current ones. Before every navigation, and again for the current location whenever the staff
// session or the onboarding state changes, the redirect applies the onboarding, device-role and
// sign-in rules and the route permissions, asking for a PIN in place when one is missing. A
// location that names no route goes to the dashboard. A page on show may ask before a step back or
// another location takes it away (`askBeforeLeaving`): the navigation waits for the answer, and
// goes on only when it lets it; the redirect's own moves (a sign-out) do not ask.
class AppRouter : public QObject, public boot::ShellNavigation {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AppRouter belongs to the application")
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(QString path READ path NOTIFY locationChanged)
    Q_PROPERTY(QVariantList pages READ pages NOTIFY locationChanged)
    Q_PROPERTY(bool fullWindow READ fullWindow NOTIFY locationChanged)

public:
    static constexpr int kRedirectLimit = 5;
    static constexpr const char* kInitialLocation = "/pin";

    explicit AppRouter(RouterInputs inputs, QObject* parent = nullptr);
    ~AppRouter() override;

    // The stack: the location gone to, then every location pushed over it.
    const std::vector<RouteMatch>& routeList() const { return stack_; }
    // The location on screen (the topmost of the stack); empty before the first navigation.
    QString location() const;
    QString path() const;
    // The locations of the stack, outermost first.
    QStringList stackLocations() const override;
    // Every page of the stack, outermost first: a nested page lies over its parent's.
    QVariantList pages() const;
    bool fullWindow() const;

    // Navigations. Each completes once the redirect has settled and the stack has changed (or not).
    QCoro::Task<> goTo(QString location, QVariant value = {});
    QCoro::Task<> pushLocation(QString location, QVariant value = {});
    // Runs the redirect again for the location on screen.
    QCoro::Task<> refreshNow();
    // One step back once the pages it takes away let it (at once when none asks).
    QCoro::Task<> stepBack();

    Q_INVOKABLE void go(const QString& location, const QVariant& value = {}) override;
    Q_INVOKABLE void push(const QString& location, const QVariant& value = {}) override;
    // One step back: the last pushed location, else the parent page of a nested one.
    Q_INVOKABLE void back() override;
    std::shared_ptr<void> askBeforeLeaving(LeaveQuestion question) override;
    Q_INVOKABLE void refresh();
    // The first navigation, to the initial location.
    void start();

    // Puts the stack back as it was (the redirect does this after a refused PIN).
    void restore(std::vector<RouteMatch> stack);
    // The program is stopping: the router stops following the session and the onboarding state and
    // navigates no more (a navigation under way ends where it is).
    void stop();

signals:
    void locationChanged();

private:
    enum class Verdict { open, redirect, stay };
    struct Outcome {
        Verdict verdict = Verdict::open;
        QString location;
    };

    // A page's question before it goes, with the depth of the stack it was asked on.
    struct LeaveHold {
        std::size_t depth = 0;
        LeaveQuestion question;
    };

    // `asks`: the pages a new location takes away may keep it from going.
    QCoro::Task<> navigate(QString location, QVariant value, bool push, bool asks = true);
    // The questions of the pages that go when the stack is cut to `keep` entries, newest first.
    std::vector<LeaveQuestion> leaveQuestions(std::size_t keep);
    // Asks them one after the other until one keeps its page; one question open at a time, which
    // every navigation that comes meanwhile waits for.
    QCoro::Task<bool> mayLeave(std::vector<LeaveQuestion> questions);
    QCoro::Task<Outcome> redirect(QString target);
    QCoro::Task<bool> askOnce(Permission permission, QString forRoute);
    bool can(Permission permission) const;
    void commit(std::vector<RouteMatch> stack);

    RouterInputs in_;
    std::vector<RouteMatch> stack_;
    std::optional<QFuture<bool>> pendingPrompt_;
    std::vector<std::weak_ptr<LeaveHold>> leaveHolds_;
    std::optional<QFuture<bool>> pendingLeave_;
    quint64 generation_ = 0;
    bool stopped_ = false;
    device::Subscription sessionWatch_, onboardingWatch_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::router
