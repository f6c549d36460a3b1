/*
 * Drives a dashboard session as coroutines over a small state record. A launch asks the repository
 * for an address, waits a while for the previous web view's wipe, makes a host and loads the
 * address; a view switch reloads the same host. State changes go through set, which arms the
 * fail-safe, refreshes the cover and notifies QML, while host events return through onEvent and
 * mark the page ready, relaunch or end the session. Launches, cancels and failures bump
 * generation_, so code resuming after a wait checks the shared alive flag first, then its own
 * generation, before touching members.
 */
#include "features/reporting/presentation/cloud_reports_controller.h"

#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "shared/l10n/app_localizations.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QGuiApplication>
#include <QPromise>

#include <stdexcept>
#include <vector>

namespace glimmerpad::reporting {

using utils::CloudReportView;

namespace {

constexpr CloudReportView kViews[] = {CloudReportView::overview,   CloudReportView::sales,
                                      CloudReportView::team,       CloudReportView::operations,
                                      CloudReportView::customers,  CloudReportView::promotions,
                                      CloudReportView::sessions};

QLocale localeOf(AppLanguage language) {
    switch (language) {
    case AppLanguage::TraditionalChinese:
        return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    case AppLanguage::SimplifiedChinese:
        return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    case AppLanguage::English:
        break;
    }
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

} // namespace

QString cloudReportsFailureText(CloudReportsFailure failure) {
    switch (failure) {
    case CloudReportsFailure::deviceUnauthorized:
        return tr3("This device is not authorized for cloud reports. Ask the owner to check the device in Settings.",
                   "此裝置未獲授權使用雲端報表，請洽店主到設定中檢查裝置。",
                   "此设备未获授权使用云端报表，请联系店主到设置中检查设备。");
    case CloudReportsFailure::storeInactive:
        return tr3("This store's cloud account is inactive, so reports are unavailable.",
                   "此店家的雲端帳號未啟用，無法使用報表。", "此店铺的云端账号未启用，无法使用报表。");
    case CloudReportsFailure::unavailable:
        return tr3("The reports service is temporarily unavailable. Please try again in a moment.",
                   "報表服務暫時無法使用，請稍後再試。", "报表服务暂时无法使用，请稍后再试。");
    case CloudReportsFailure::network:
        return tr3("Can't reach the reports service. Check the internet connection and try again.",
                   "無法連線到報表服務，請檢查網路後再試。", "无法连接到报表服务，请检查网络后再试。");
    case CloudReportsFailure::primaryOutdated:
        return tr3("The main device needs to be updated before cloud reports can open.",
                   "主裝置需要先更新，才能開啟雲端報表。", "主设备需要先更新，才能打开云端报表。");
    case CloudReportsFailure::notAvailable:
        return tr3("Cloud reports aren't set up for this store yet.", "此店家尚未設定雲端報表。",
                   "此店铺尚未设置云端报表。");
    // Leaves the switch for the general wording at the end, which a value outside the enum also
    // gets.
    case CloudReportsFailure::launchFailed:
        break;
    case CloudReportsFailure::webSessionBusy:
        return tr3("Another reports session of this store is already open. Try again once it has closed.",
                   "此店家已有另一個報表連線在使用中，請待其關閉後再試。",
                   "此店铺已有另一个报表连接在使用中，请待其关闭后再试。");
    }
    return tr3("Reports couldn't be opened. Please try again.", "無法開啟報表，請再試一次。", "无法打开报表，请再试一次。");
}

QString cloudReportViewLabel(CloudReportView view) {
    switch (view) {
    case CloudReportView::overview:
        return tr3("Overview", "總覽", "总览");
    case CloudReportView::sales:
        return tr3("Sales", "銷售", "销售");
    case CloudReportView::team:
        return tr3("Team", "團隊", "团队");
    case CloudReportView::operations:
        return tr3("Operations", "營運", "运营");
    case CloudReportView::customers:
        return tr3("Customers", "顧客", "顾客");
    case CloudReportView::promotions:
        return tr3("Promotions & Programs", "促銷與方案", "促销与方案");
    case CloudReportView::sessions:
        return tr3("Sessions", "班次", "班次");
    }
    return {};
}

CloudReportsController::CloudReportsController(CloudReportsPorts ports, QObject* parent)
    : QObject(parent), ports_(std::move(ports)) {
    failSafe_ = ports_.screen.makeTimer();
    cooldown_ = ports_.screen.makeTimer();
    coverTimer_ = ports_.screen.makeTimer();
    // Read before subscribing, so the first change is compared with whoever was signed in when the
    // controller was made.
    if (ports_.staffId)
        staff_ = ports_.staffId();
    if (ports_.onStaffChange)
        ports_.onStaffChange(this, [this] { staffChanged(); });
    // The texts are built on each read, so announcing a state change is enough to make QML fetch
    // them in the new language.
    ports_.screen.onLanguageChange(this, [this] { emit stateChanged(); });
    // Back in front with nobody signed in: the session ends.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                resumed();
        });
}

// Clears the shared flag first: suspended coroutines hold their own copy of the pointer and can
// test it once the members are gone. The wipe started by destroyHost may outlast the controller,
// as it works on its own copies.
CloudReportsController::~CloudReportsController() {
    *alive_ = false;
    ++generation_;
    failSafe_->stop();
    cooldown_->stop();
    coverTimer_->stop();
    destroyHost();
}

// Compares ids, so a notification for the same member changes nothing: 7 to 7 keeps the session,
// while 7 to 9 or 7 to nobody ends it.
void CloudReportsController::staffChanged() {
    const std::optional<long long> now = ports_.staffId ? ports_.staffId() : std::nullopt;
    if (now == staff_)
        return;
    staff_ = now;
    cancel();
}

void CloudReportsController::start() {
    started_ = true;
    utils::detach(launch(CloudReportView::overview), {});
}

// Reopens view_, the view last asked for, and not the overview. While a launch is under way,
// launch itself ignores the call.
void CloudReportsController::retry() {
    started_ = true;
    utils::detach(launch(view_), {});
}

void CloudReportsController::select(const QString& view) {
    // A name that matches no view is ignored.
    if (const auto known = utils::cloudReportViewFromWire(view.toStdString()))
        select(*known);
}

void CloudReportsController::select(CloudReportView view) {
    // A switch needs a ready page. Since switchTo clears pageReady, a second choice is ignored
    // until the page reports in or the fail-safe fires.
    if (state_.kind != Kind::ready || !state_.pageReady || view == state_.view)
        return;
    utils::detach(switchTo(view), {});
}

// The generation moves first, so a launch still waiting for its answer drops it. From idle this
// asks for no close, because set emits closeRequested only when leaving another state.
void CloudReportsController::cancel() {
    ++generation_;
    destroyHost();
    set(State{Kind::idle, view_, false, CloudReportsFailure::launchFailed});
}

void CloudReportsController::resumed() {
    // A port that isn't set counts as nobody signed in, so the session ends then too.
    if (!ports_.staffId || !ports_.staffId())
        cancel();
}

void CloudReportsController::close() {
    if (ports_.close)
        ports_.close();
}

QCoro::Task<> CloudReportsController::launch(CloudReportView view) {
    if (state_.kind == Kind::launching)
        co_return;
    // The old host goes before the new generation starts, so its listener is gone and its late
    // events can't touch this launch.
    destroyHost();
    const std::uint64_t generation = ++generation_;
    view_ = view;
    pageReady_ = false;
    if (!ports_.origin) {
        set(State{Kind::error, view, false, CloudReportsFailure::notAvailable});
        co_return;
    }
    const utils::DashboardOrigin origin = *ports_.origin;
    set(State{Kind::launching, view, false, CloudReportsFailure::launchFailed});
    const std::optional<std::string> language = utils::launchLocaleFor(localeOf(activeLanguage()));
    if (!language) {
        set(State{Kind::error, view, false, CloudReportsFailure::launchFailed});
        co_return;
    }
    // A copy of the pointer lives in the coroutine frame; reading alive_ through a destroyed
    // controller would be invalid.
    const std::shared_ptr<bool> alive = alive_;
    std::optional<CloudLaunch> launched;
    std::optional<CloudReportsFailure> failure;
    std::exception_ptr unexpected;
    // Failures are only stored here and handled after the check below, so an overtaken launch
    // neither reports an error nor changes the state.
    try {
        const std::shared_ptr<CloudReportsRepository> repository = ports_.repository();
        CloudLaunch answer = co_await repository->launch(view, *language);
        launched = std::move(answer);
    } catch (const CloudReportsLaunchException& e) {
        failure = e.failure();
    } catch (...) {
        unexpected = std::current_exception();
    }
    // The order matters: generation_ is a member and may be read only once the flag shows that the
    // controller still exists.
    if (!*alive || generation != generation_)
        co_return;
    if (unexpected) {
        reportError("launch", unexpected);
        failure = CloudReportsFailure::launchFailed;
    }
    if (failure) {
        set(State{Kind::error, view, false, *failure});
        co_return;
    }
    // The web view before this one may still be being wiped: a while at most, then on in any case.
    co_await awaitTeardown(kTeardownWait);
    // The wait for the wipe may have been overtaken as well, and making a host now would replace
    // the one of a newer launch.
    if (!*alive || generation != generation_)
        co_return;
    std::shared_ptr<ReportsWebViewHost> host;
    try {
        // A missing factory and a factory that returns null both end in the throw below, so they
        // share the report and the error state of a factory that throws.
        host = ports_.hosts ? ports_.hosts(origin) : nullptr;
        if (!host)
            throw std::runtime_error("no web view on this device");
    } catch (...) {
        reportError("launch", std::current_exception());
        set(State{Kind::error, view, false, CloudReportsFailure::launchFailed});
        co_return;
    }
    host_ = host;
    if (slot_)
        host->attach(slot_);
    QPointer<CloudReportsController> self(this);
    // The listener holds a guarded pointer because the host is shared and can outlive the
    // controller.
    host->setListener([self](const ReportsHostEvent& event) {
        if (self)
            self->onEvent(event);
    });
    // The page may report ready while this load is still awaited. The state is then still
    // launching, so onEvent only sets pageReady_, and the ready state set below picks it up.
    const bool current = co_await loadInto(host, launched->launchUrl, generation, false);
    if (!*alive || !current)
        co_return;
    set(State{Kind::ready, view, pageReady_, CloudReportsFailure::launchFailed});
}

// Loads an address and returns true only when the controller exists and the generation is
// unchanged. Holding the host by value keeps it alive through the load even if destroyHost lets go
// of it meanwhile.
QCoro::Task<bool> CloudReportsController::loadInto(std::shared_ptr<ReportsWebViewHost> host, QUrl address,
                                                   std::uint64_t generation, bool rearm) {
    const std::shared_ptr<bool> alive = alive_;
    std::exception_ptr failed;
    try {
        co_await host->load(address, rearm);
    } catch (...) {
        failed = std::current_exception();
    }
    if (!*alive)
        co_return false;
    // A failed load is reported even when overtaken, but it ends the session only if that session
    // is still the current one.
    if (failed) {
        reportError("host-load", failed);
        if (generation == generation_)
            terminate(CloudReportsFailure::launchFailed);
        co_return false;
    }
    co_return generation == generation_;
}

// Keeps the host and the generation and goes straight to ready with the page not ready, which
// brings up the cover and arms the shorter fail-safe of 6 seconds instead of 15.
QCoro::Task<> CloudReportsController::switchTo(CloudReportView view) {
    if (!host_ || !ports_.origin)
        co_return;
    view_ = view;
    pageReady_ = false;
    set(State{Kind::ready, view, false, CloudReportsFailure::launchFailed}, kSwitchFailSafe);
    // The result isn't needed: loadInto has already handled a failure, and readiness comes from
    // the page's event or the fail-safe.
    const bool current = co_await loadInto(host_, utils::allowlistedReportUri(*ports_.origin, view), generation_, true);
    (void)current;
}

void CloudReportsController::onEvent(const ReportsHostEvent& event) {
    switch (event.kind) {
    case ReportsHostEvent::Kind::pageReady:
        // Remembered in every state, since the event can come before the launch has reached ready.
        pageReady_ = true;
        if (state_.kind == Kind::ready && !state_.pageReady)
            set(State{Kind::ready, state_.view, true, CloudReportsFailure::launchFailed});
        return;
    case ReportsHostEvent::Kind::networkError:
        terminate(CloudReportsFailure::network);
        return;
    case ReportsHostEvent::Kind::sessionEnded:
        switch (event.reason) {
        case ReportSessionEndReason::unauthorized:
            // The first refusal in a ready session relaunches the current view and starts the 60
            // second cooldown. A refusal at 40 seconds then ends the session, while one at 70
            // seconds relaunches again. A refusal outside the ready state ends it at once.
            if (state_.kind == Kind::ready && !cooldown_->isActive()) {
                // The callback is empty because only isActive matters. A cancel or retry doesn't
                // stop this timer, so reopening by hand doesn't grant another renewal.
                cooldown_->start(kReauthCooldown, [] {});
                utils::detach(launch(view_), {});
            } else {
                // Renewed once already within the cooldown: the device's access is what fails.
                terminate(CloudReportsFailure::deviceUnauthorized);
            }
            return;
        case ReportSessionEndReason::storeInactive:
            terminate(CloudReportsFailure::storeInactive);
            return;
        case ReportSessionEndReason::other:
            terminate(CloudReportsFailure::launchFailed);
            return;
        }
    }
}

// The one place that replaces state_. The failure field has meaning only in the error state; other
// callers fill it with launchFailed as a filler.
void CloudReportsController::set(State next, std::chrono::milliseconds failSafe) {
    failSafe_->stop();
    // Worked out before state_ is overwritten, as it needs both the old and the new kind.
    const bool leftForIdle = next.kind == Kind::idle && state_.kind != Kind::idle;
    state_ = next;
    if (next.kind == Kind::ready && !next.pageReady) {
        const std::uint64_t generation = generation_;
        // If the page never reports, it is treated as ready after the delay so that the cover
        // lifts and the sections become usable. The captured generation keeps a late call from
        // touching another session.
        failSafe_->start(failSafe, [this, generation] {
            if (generation == generation_ && state_.kind == Kind::ready && !state_.pageReady) {
                pageReady_ = true;
                set(State{Kind::ready, state_.view, true, CloudReportsFailure::launchFailed});
            }
        });
    }
    updateCover();
    emit stateChanged();
    // Comes last, so receivers see the idle state and the updated cover when they are asked to
    // leave.
    if (leftForIdle)
        emit closeRequested();
}

// One or more hosts being wiped: done once every one of them is, telling whoever waits.
struct CloudReportsController::Teardown {
    bool done = false;
    std::vector<std::function<void()>> waiters;

    void finish() {
        if (done)
            return;
        // Set before the waiters run, so one that calls whenDone from inside its callback is
        // answered at once and not queued in a list nobody will go through again.
        done = true;
        const std::vector<std::function<void()>> waiting = std::move(waiters);
        waiters.clear();
        for (const auto& w : waiting)
            w();
    }
    // Calls back immediately when the wipe is already over, so callers needn't check first.
    void whenDone(std::function<void()> then) {
        if (done)
            then();
        else
            waiters.push_back(std::move(then));
    }

    static obs::ObsEventDraft failed(std::exception_ptr error) {
        return obs::failureEvent("CloudReportsController host-destroy failed: " + obs::errorTypeName(error), error,
                                 {{"op", "host-destroy"}});
    }
    // A failed wipe is reported and counts as done: it must not hold the next session up.
    static QCoro::Task<> run(std::shared_ptr<ReportsWebViewHost> host, ScreenServices screen,
                             std::function<void()> then) {
        try {
            co_await host->destroy();
        } catch (...) {
            screen.file(failed(std::current_exception()));
        }
        // Reached on both paths, since a teardown that never counted down would leave later
        // launches to run into their time limit.
        then();
    }
};

void CloudReportsController::destroyHost() {
    std::shared_ptr<ReportsWebViewHost> host = std::move(host_);
    host_.reset();
    if (!host)
        return;
    // Silences the host before the wipe, so its remaining events can't end or alter the session
    // that follows.
    host->setListener({});
    // Not waited for here: the next host may come while this one is wiped (a launch waits for it a
    // while). The new pending teardown is done when this host's and the earlier ones are.
    const std::shared_ptr<Teardown> earlier = teardown_ && !teardown_->done ? teardown_ : nullptr;
    const auto next = std::make_shared<Teardown>();
    teardown_ = next;
    // Counts what must finish first. If host A is still being wiped when B is released, the count
    // is 2: one for A's teardown, one for B's own wipe. Whichever ends second brings it to 0, so a
    // launch waiting on the newest teardown waits for both.
    const auto parts = std::make_shared<int>(earlier ? 2 : 1);
    QPointer<CloudReportsController> self(this);
    auto partDone = [next, parts, self] {
        if (--*parts > 0)
            return;
        next->finish();
        // Cleared only if no newer teardown has taken its place; otherwise the newer one would be
        // forgotten and a launch wouldn't wait for it.
        if (self && self->teardown_ == next)
            self->teardown_.reset();
    };
    if (earlier)
        earlier->whenDone(partDone);
    utils::detach(Teardown::run(std::move(host), ports_.screen, partDone), {});
}

QCoro::Task<> CloudReportsController::awaitTeardown(std::chrono::milliseconds limit) {
    // Held locally: partDone may reset teardown_ during the wait. After the wait only locals are
    // used, so this can resume even when the controller is gone.
    const std::shared_ptr<Teardown> pending = teardown_;
    if (!pending || pending->done)
        co_return;
    // A gate that either the timer or the finished teardown opens. It is shared because the
    // callback left with the teardown can run after this coroutine has ended by time limit.
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    auto open = [gate] {
        // The later of the two finds the gate already open and does nothing.
        if (!gate->future().isFinished())
            gate->finish();
    };
    const std::unique_ptr<utils::Timer> timer = ports_.screen.makeTimer();
    timer->start(limit, open);
    pending->whenDone(open);
    QFuture<void> opened = gate->future();
    co_await opened;
    timer->stop();
}

// Ends the session with an error. The new generation makes waiting steps drop out, and view_
// stays, so Retry opens the same view.
void CloudReportsController::terminate(CloudReportsFailure failure) {
    ++generation_;
    destroyHost();
    set(State{Kind::error, view_, false, failure});
}

void CloudReportsController::reportError(const std::string& operation, std::exception_ptr error) {
    nlohmann::ordered_json context{{"op", operation}};
    ports_.screen.file(obs::failureEvent("CloudReportsController " + operation + " failed: " + obs::errorTypeName(error),
                                         error, std::move(context)));
}

void CloudReportsController::updateCover() {
    const bool busy = state_.kind == Kind::launching || (state_.kind == Kind::ready && !state_.pageReady);
    // Starts a cover phase only when none is running, so a relaunch during one keeps the first
    // minimum time and fade choice.
    if (busy && !coverPhase_) {
        // A switch is ready to ready with a different view; anything else, such as ready to
        // launching on a retry, counts as a launch.
        const bool isSwitch = lastCoverState_ && lastCoverState_->kind == Kind::ready && state_.kind == Kind::ready &&
                              lastCoverState_->view != state_.view;
        coverPhase_ = true;
        coverMinimumPassed_ = false;
        coverFades_ = isSwitch;
        coverTimer_->start(isSwitch ? kSwitchCover : kLaunchCover, [this] {
            coverMinimumPassed_ = true;
            updateCover();
        });
    }
    // Keeps the cover up for a minimum time so that it doesn't flash. In a launch with the page
    // ready at 300 ms, it stays until the timer calls back at 700 ms; with the page ready at 2
    // seconds, it lifts at once. An error or idle state lifts it without waiting.
    const bool visible = busy || (coverPhase_ && state_.kind == Kind::ready && !coverMinimumPassed_);
    lastCoverState_ = state_;
    if (!visible && coverPhase_) {
        coverPhase_ = false;
        coverTimer_->stop();
    }
    if (visible != coverVisible_) {
        coverVisible_ = visible;
        emit coverChanged();
    }
}

QString CloudReportsController::stateName() const {
    switch (state_.kind) {
    case Kind::launching:
        return QStringLiteral("launching");
    case Kind::ready:
        return QStringLiteral("ready");
    case Kind::error:
        return QStringLiteral("error");
    case Kind::idle:
        break;
    }
    return QStringLiteral("idle");
}

QString CloudReportsController::failureName() const {
    return state_.kind == Kind::error ? QString::fromLatin1(cloudReportsFailureName(state_.failure)) : QString();
}

QString CloudReportsController::message() const {
    if (state_.kind == Kind::error)
        return cloudReportsFailureText(state_.failure);
    // started_ tells an ended session from a screen that hasn't launched yet, which is idle too
    // but shows no text.
    if (state_.kind == Kind::idle && started_)
        return tr3("The reports session has ended. Reopen to continue.", "報表連線已結束，請重新開啟以繼續。",
                   "报表连接已结束，请重新打开以继续。");
    return {};
}

QString CloudReportsController::actionLabel() const {
    if (state_.kind == Kind::error)
        return tr3("Retry", "重試", "重试");
    if (state_.kind == Kind::idle && started_)
        return tr3("Reopen", "重新開啟", "重新打开");
    return {};
}

bool CloudReportsController::offersClose() const {
    if (state_.kind != Kind::error)
        return false;
    switch (state_.failure) {
    case CloudReportsFailure::storeInactive:
    case CloudReportsFailure::deviceUnauthorized:
    case CloudReportsFailure::primaryOutdated:
    case CloudReportsFailure::notAvailable:
    case CloudReportsFailure::webSessionBusy:
        return true;
    // Network trouble, an unavailable service and a failed launch land here and offer only the
    // retry.
    default:
        return false;
    }
}

QVariantList CloudReportsController::sections() const {
    const CloudReportView shown =
        state_.kind == Kind::launching || state_.kind == Kind::ready ? state_.view : view_;
    // The same condition that select checks, so a section shown as enabled can be chosen.
    const bool enabled = pageReady();
    QVariantList rows;
    for (CloudReportView v : kViews)
        rows.append(QVariantMap{{QStringLiteral("view"), QString::fromLatin1(utils::cloudReportViewWire(v))},
                                {QStringLiteral("label"), cloudReportViewLabel(v)},
                                {QStringLiteral("selected"), v == shown},
                                {QStringLiteral("enabled"), enabled}});
    return rows;
}

void CloudReportsController::attachHost(QQuickItem* slot) {
    // Kept for later hosts, as each launch attaches its new host to this slot. The host already
    // there, if any, is attached right away.
    slot_ = slot;
    if (host_ && slot_)
        host_->attach(slot_);
}

QVariantMap CloudReportsController::texts() const {
    return {{QStringLiteral("coverTitle"), tr3("Opening reports", "正在開啟報表", "正在打开报表")},
            {QStringLiteral("coverSubtitle"), tr3("This takes a moment.", "請稍候片刻。", "请稍候片刻。")},
            {QStringLiteral("close"), tr3("Close", "關閉", "关闭")}};
}

} // namespace glimmerpad::reporting
