/*
 * Keeps a stack of route matches and decides, before go or push changes it, whether the change may
 * happen. Both end in navigate, which asks the pages that would go, runs redirect until a location
 * may open, then hands the new stack to commit; commit stores it and emits locationChanged. Two
 * members guard the coroutines across suspensions: generation_, which a newer navigation raises so
 * that an older one gives up, and alive_, a shared flag that outlives the router and has to be
 * read before any member is touched again. Questions before leaving are answered through a stored
 * future, so navigations that overlap wait for the same answer.
 */
#include "app/router/app_router.h"

#include "app/router/dialog_host.h"
#include "app/router/route_permissions.h"
#include "shared/boot/staff_session_gate.h"
#include "shared/boot/privilege_prompt.h"

#include <QCoro/QCoroFuture>
#include <QJSValue>
#include <QLoggingCategory>
#include <QPromise>

#include <algorithm>
#include <cmath>
#include <memory>

Q_LOGGING_CATEGORY(lcRouter, "glimmerpad.router")

namespace glimmerpad::router {

namespace {

const char* levelName(RouteLevel level) {
    switch (level) {
    case RouteLevel::fullWindow: return "fullWindow";
    case RouteLevel::scaffold: return "scaffold";
    case RouteLevel::nested: return "nested";
    }
    // Reached when the value is none of the enumerators; the switch has no default, so compilers
    // can warn about a level that is not handled.
    return "scaffold";
}

QVariantMap tr3Map(const Tr3& t) {
    return {{QStringLiteral("en"), t.en}, {QStringLiteral("hant"), t.hant}, {QStringLiteral("hans"), t.hans}};
}

} // namespace

AppRouter::AppRouter(RouterInputs inputs, QObject* parent) : QObject(parent), in_(std::move(inputs)) {
    // Sign-in, sign-out, renewal, a finished onboarding: the current location is decided again,
    // once the change that caused it is over.
    sessionWatch_ = in_.session->onChanged([this] { QMetaObject::invokeMethod(this, &AppRouter::refresh, Qt::QueuedConnection); });
    // The router is the context object of the queued call, so Qt drops a refresh that still waits
    // in the event queue when the router is destroyed.
    onboardingWatch_ =
        in_.onboarding->onChanged([this] { QMetaObject::invokeMethod(this, &AppRouter::refresh, Qt::QueuedConnection); });
}

// Suspended coroutines hold their own reference to the flag; once resumed they read false here and
// leave without touching the router.
AppRouter::~AppRouter() {
    *alive_ = false;
}

QString AppRouter::location() const {
    return stack_.empty() ? QString() : stack_.back().location;
}

QString AppRouter::path() const {
    return stack_.empty() ? QString() : stack_.back().path;
}

QStringList AppRouter::stackLocations() const {
    QStringList out;
    for (const RouteMatch& m : stack_)
        out << m.location;
    return out;
}

bool AppRouter::fullWindow() const {
    return !stack_.empty() && stack_.back().def().level == RouteLevel::fullWindow;
}

// Flattens the stack: each entry adds its whole chain, parent first, so an entry with a parent and
// a child gives two pages.
QVariantList AppRouter::pages() const {
    QVariantList out;
    for (std::size_t e = 0; e < stack_.size(); ++e) {
        const RouteMatch& m = stack_[e];
        for (std::size_t d = 0; d < m.chain.size(); ++d) {
            const RouteDef& def = routeTable()[static_cast<std::size_t>(m.chain[d])];
            // The navigation value belongs to the location gone to, so the last page of the chain
            // gets the arguments and its parents get an empty map.
            const bool own = d + 1 == m.chain.size();
            // The entry's index is part of the key, so the same location at two depths stays two
            // pages: "0|/a" and "1|/a".
            QVariantMap page{
                {QStringLiteral("key"), QString::number(e) + u'|' + m.locationAt(d)},
                {QStringLiteral("location"), m.locationAt(d)},
                {QStringLiteral("route"), def.path},
                {QStringLiteral("screen"), def.screen},
                {QStringLiteral("level"), QString::fromLatin1(levelName(def.level))},
                {QStringLiteral("component"), screenUrl(def)},
                {QStringLiteral("title"), tr3Map(def.title)},
                {QStringLiteral("arguments"), own ? screenArguments(m) : QVariantMap()},
            };
            if (def.backlog) {
                QVariantList items;
                for (const Tr3& item : def.backlog->items)
                    items << tr3Map(item);
                page.insert(QStringLiteral("backlog"),
                            QVariantMap{{QStringLiteral("title"), tr3Map(def.backlog->title)}, {QStringLiteral("items"), items}});
            }
            out << page;
        }
    }
    return out;
}

bool AppRouter::can(Permission permission) const {
    return in_.session->canWithElevation(permission);
}

void AppRouter::start() {
    go(QString::fromLatin1(kInitialLocation));
}

namespace {

// A value handed over from QML arrives as a script value (an object) or a double (any number, ids
// included); the route table reads maps and integers.
QVariant fromScript(QVariant value) {
    // The unwrapped value runs through the checks below as well, so a script value that holds a
    // number or an object is converted too.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        // 12.0 becomes the integer 12, while 12.5, NaN and infinity stay doubles. The bound is
        // 2^53, up to which a double holds every integer exactly; it also keeps the cast within
        // the range of qlonglong.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0)
            return QVariant::fromValue<qlonglong>(qlonglong(d));
        return value;
    }
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            *it = fromScript(*it);
        return map;
    }
    return value;
}

} // namespace

// The task is dropped on purpose of the signature: QCoro starts it at once and lets it run on, so
// this returns at the first suspension and the caller does not learn whether the location opened.
void AppRouter::go(const QString& location, const QVariant& value) {
    goTo(location, fromScript(value));
}

void AppRouter::push(const QString& location, const QVariant& value) {
    pushLocation(location, fromScript(value));
}

void AppRouter::refresh() {
    refreshNow();
}

QCoro::Task<> AppRouter::goTo(QString location, QVariant value) {
    return navigate(std::move(location), std::move(value), false);
}

QCoro::Task<> AppRouter::pushLocation(QString location, QVariant value) {
    return navigate(std::move(location), std::move(value), true);
}

QCoro::Task<> AppRouter::refreshNow() {
    if (stack_.empty() || stopped_)
        co_return;
    // Copied before the first suspension, because alive_ itself is a member and may be gone
    // afterwards.
    const auto alive = alive_;
    // A refresh that lets the location stand does not cancel a navigation under way (the PIN
    // dialog of that navigation changes the session, which refreshes).
    const quint64 generation = generation_;
    const QString current = location();
    const Outcome outcome = co_await redirect(current);
    if (!*alive || generation != generation_ || outcome.verdict != Verdict::redirect)
        co_return;
    const QVariant noValue;
    // Replaces the whole stack. The target passes through redirect again inside navigate, which
    // also follows any further redirects from there.
    co_await navigate(outcome.location, noValue, false, false);
}

void AppRouter::back() {
    stepBack();
}

// With several entries the topmost is dropped; with a single nested one the parent page is gone
// to; a single page without a parent stays.
QCoro::Task<> AppRouter::stepBack() {
    if (stack_.size() > 1) {
        const std::size_t keep = stack_.size() - 1;
        std::vector<LeaveQuestion> questions = leaveQuestions(keep);
        if (!questions.empty()) {
            const auto alive = alive_;
            // Raised before asking, so a navigation under way gives up, and one that starts while
            // the question is open makes this step give up.
            const quint64 generation = ++generation_;
            const bool leave = co_await mayLeave(std::move(questions));
            // The size is compared too, because restore changes the stack without raising
            // generation_.
            if (!*alive || !leave || generation != generation_ || stopped_ || stack_.size() != keep + 1)
                co_return;
        }
        std::vector<RouteMatch> shorter(stack_.begin(), stack_.end() - 1);
        commit(std::move(shorter));
        co_return;
    }
    if (!stack_.empty() && stack_.back().chain.size() > 1) {
        const RouteMatch& top = stack_.back();
        // With a chain of three pages this is index 1, the direct parent. The pages are asked
        // inside goTo, so nothing is asked here.
        co_await goTo(top.locationAt(top.chain.size() - 2));
    }
}

// The caller owns the hold: the router keeps a weak pointer, so the question lapses as soon as the
// returned pointer is released.
std::shared_ptr<void> AppRouter::askBeforeLeaving(LeaveQuestion question) {
    // A hold taken before the first navigation counts as depth 1, so that leaveQuestions(0)
    // includes it.
    auto hold = std::make_shared<LeaveHold>(LeaveHold{std::max<std::size_t>(stack_.size(), 1), std::move(question)});
    std::erase_if(leaveHolds_, [](const std::weak_ptr<LeaveHold>& h) { return h.expired(); });
    leaveHolds_.push_back(hold);
    return hold;
}

// A hold goes when its depth exceeds what is kept: stepping back from three entries keeps two and
// asks depth 3, while keep 0 asks every live hold. The questions are copied, so a hold released
// meanwhile does not disturb the asking.
std::vector<AppRouter::LeaveQuestion> AppRouter::leaveQuestions(std::size_t keep) {
    std::vector<LeaveQuestion> out;
    for (auto it = leaveHolds_.rbegin(); it != leaveHolds_.rend(); ++it)
        if (const std::shared_ptr<LeaveHold> hold = it->lock(); hold && hold->depth > keep && hold->question)
            out.push_back(hold->question);
    return out;
}

QCoro::Task<bool> AppRouter::mayLeave(std::vector<LeaveQuestion> questions) {
    if (pendingLeave_) {
        // Copied out first, since the running questions reset pendingLeave_ before they deliver
        // the answer.
        const QFuture<bool> open = *pendingLeave_;
        co_return co_await open;
    }
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    const QFuture<bool> answer = promise->future();
    // Has to be set before run is called: the task starts at once, and if every question answers
    // without suspending, it has already reset pendingLeave_ when the call returns.
    pendingLeave_ = answer;
    // Captures nothing: parameters are copied into the coroutine's frame, whereas captures would
    // live in the closure and could be gone before the coroutine ends.
    auto run = [](std::vector<LeaveQuestion> questions, std::shared_ptr<QPromise<bool>> done, std::shared_ptr<bool> alive,
                  AppRouter* self) -> QCoro::Task<> {
        bool leave = true;
        for (const LeaveQuestion& question : questions) {
            try {
                leave = co_await question();
            } catch (const std::exception& e) {
                // A question that cannot be asked keeps nobody on the page.
                qCWarning(lcRouter) << "[AppRouter] the question before leaving failed:" << e.what();
            } catch (...) {
                qCWarning(lcRouter) << "[AppRouter] the question before leaving failed";
            }
            if (!leave)
                break;
        }
        // Cleared before the promise finishes, so that a navigation woken by the answer can ask
        // anew instead of finding the old future.
        if (*alive)
            self->pendingLeave_.reset();
        done->addResult(leave);
        done->finish();
    };
    run(std::move(questions), promise, alive_, this);
    co_return co_await answer;
}

void AppRouter::stop() {
    stopped_ = true;
    // Makes a suspended navigation fail its generation check when it resumes; stopped_ turns away
    // the ones that start later.
    ++generation_;
    sessionWatch_.reset();
    onboardingWatch_.reset();
}

void AppRouter::restore(std::vector<RouteMatch> stack) {
    commit(std::move(stack));
}

QCoro::Task<> AppRouter::navigate(QString location, QVariant value, bool push, bool asks) {
    if (stopped_)
        co_return;
    const auto alive = alive_;
    const quint64 generation = ++generation_;
    // A push leaves the present pages beneath the new one, so they are not asked.
    if (asks && !push) {
        std::vector<LeaveQuestion> questions = leaveQuestions(0);
        if (!questions.empty()) {
            const bool leave = co_await mayLeave(std::move(questions));
            if (!*alive || !leave || generation != generation_ || stopped_)
                co_return;
        }
    }
    QString target = std::move(location);
    for (int hops = 0;; ++hops) {
        // A location that names no route (an unknown path, an id that is not a number) is the
        // dashboard's; the rules below still apply to it.
        if (!matchLocation(target))
            target = QStringLiteral("/dashboard");
        const Outcome outcome = co_await redirect(target);
        if (!*alive || generation != generation_ || stopped_)
            co_return;   // a later navigation took over, or the program is stopping
        if (outcome.verdict == Verdict::stay)
            co_return;
        if (outcome.verdict == Verdict::open)
            break;
        // Five redirects are followed, at hops 0 to 4; a sixth, at hops 5, ends the navigation
        // with the stack unchanged.
        if (hops >= kRedirectLimit) {
            qCWarning(lcRouter).noquote() << "[AppRouter] more than" << kRedirectLimit << "redirects from" << location
                                          << "; staying where it was";
            co_return;
        }
        target = outcome.location;
        // The value was meant for the location asked for, not for the one the redirect chose.
        value = {};
    }
    // Matched again, this time with the value. Nothing suspends from here to commit, so the checks
    // made after redirect still hold.
    std::optional<RouteMatch> match = matchLocation(target, value);
    if (!match)
        co_return;
    std::vector<RouteMatch> stack;
    if (push && !stack_.empty())
        stack = stack_;
    stack.push_back(std::move(*match));
    commit(std::move(stack));
}

// The one place that assigns stack_, so the signal goes out after every change and its receivers
// already read the new stack.
void AppRouter::commit(std::vector<RouteMatch> stack) {
    stack_ = std::move(stack);
    // Also for the same locations: a new navigation value builds the page anew.
    emit locationChanged();
}

QCoro::Task<AppRouter::Outcome> AppRouter::redirect(QString target) {
    const auto alive = alive_;
    const QString full = target;
    const QString path = pathOfLocation(full);

    OnboardingInputs rules;
    rules.signedIn = in_.session->signedIn();
    rules.restoreFinishHold = in_.restoreFinishHold && in_.restoreFinishHold();
    rules.path = path;
    rules.onboardingComplete = in_.onboarding->complete();
    rules.primaryAddress = in_.primaryAddress ? in_.primaryAddress() : std::nullopt;
    rules.deviceRole = in_.role ? in_.role() : device::DeviceRole::primary;
    // Comes before the permission check, so no PIN is asked for a location that these rules turn
    // away.
    if (auto to = onboardingRedirect(rules))
        co_return Outcome{Verdict::redirect, *to};

    if (path == u"/privilege-required") {
        const QString wire = QUrlQuery(QUrl(full)).queryItemValue(QStringLiteral("permission"), QUrl::FullyDecoded);
        if (permissionFromWire(wire.toStdString()))
            co_return Outcome{};
        co_return Outcome{Verdict::redirect, QStringLiteral("/dashboard")};
    }

    const auto missing = routePermissionRedirect([this](Permission p) { return can(p); }, full);
    if (!missing)
        co_return Outcome{};
    // Without an overlay no dialog can open, so the missing permission leads to another location
    // instead of a prompt.
    if (!in_.dialogs->mounted())
        co_return Outcome{Verdict::redirect, *missing};

    // Dereferenced unchecked: this relies on a redirect for a missing permission being given just
    // for paths that have a required one.
    const Permission asked = requiredPermissionForPath(path)->front();
    // Taken before the prompt, because the stack may change while the dialog is open.
    const std::vector<RouteMatch> remembered = stack_;
    const bool granted = co_await askOnce(asked, full);
    if (!*alive)
        co_return Outcome{Verdict::stay, {}};
    if (granted)
        co_return Outcome{};
    // After a refusal there is no screen to stay on when the stack was empty, or when the refused
    // location is the one on show, as in a refresh.
    if (remembered.empty() || remembered.back().location == full)
        co_return Outcome{Verdict::redirect, QStringLiteral("/dashboard")};
    const QString was = remembered.back().location;
    // Checked again with the permissions as they are now, since the session may have changed
    // during the prompt.
    if (!routePermissionRedirect([this](Permission p) { return can(p); }, was)) {
        // The user stays on the screen they were on.
        if (stack_.size() != remembered.size() || location() != was)
            restore(remembered);
        co_return Outcome{Verdict::stay, {}};
    }
    co_return Outcome{Verdict::redirect, QStringLiteral("/dashboard")};
}

QCoro::Task<bool> AppRouter::askOnce(Permission permission, QString forRoute) {
    QFuture<bool> answer;
    if (pendingPrompt_) {
        answer = *pendingPrompt_;
    } else {
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        answer = promise->future();
        pendingPrompt_ = answer;
        auto run = [](PrivilegePrompt* prompt, Permission p, QString route, std::shared_ptr<QPromise<bool>> done,
                      std::shared_ptr<bool> alive, AppRouter* self) -> QCoro::Task<> {
            // A prompt that throws leaves this false and counts as a refusal, unlike a failing
            // question before leaving, which lets the page go.
            bool granted = false;
            try {
                granted = co_await prompt->ask(p, route, PromptMode::elevate);
            } catch (const std::exception& e) {
                qCWarning(lcRouter) << "[AppRouter] the PIN prompt failed:" << e.what();
            } catch (...) {
                qCWarning(lcRouter) << "[AppRouter] the PIN prompt failed";
            }
            // Forgotten as soon as it answers: the next missing permission asks anew.
            if (*alive)
                self->pendingPrompt_.reset();
            // Finished even when the router is gone, so whoever waits resumes and can find alive_
            // false.
            done->addResult(granted);
            done->finish();
        };
        run(in_.prompt, permission, std::move(forRoute), promise, alive_, this);
    }
    co_return co_await answer;
}

} // namespace glimmerpad::router
