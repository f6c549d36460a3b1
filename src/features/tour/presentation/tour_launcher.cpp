/*
 * Takes the user through the tours on sample data and makes the welcome offer.
 * launchTourFromIndex() gives tourChain() to launchChain(), which starts the sandbox and then, for
 * each tour, goes to its first screen, pauses, runs it, saves the completion and asks whether to
 * go on. An accepted welcome offer enters the same path at index 0. A failure is kept as an
 * exception_ptr until the cleanup is done, then passed on by launchChain() or reported by
 * maybePromptWelcomeTour().
 */
#include "features/tour/presentation/tour_launcher.h"

#include "core/observability/error_summary.h"
#include "features/tour/data/tour_prefs.h"
#include "features/tour/data/tour_sandbox_port.h"
#include "features/tour/presentation/definitions/tour_chain.h"
#include "shared/l10n/app_localizations.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace glimmerpad::tour {

namespace {

// Turns a one-shot timer into something to await. The timer is a local of this frame and so lives
// until the pause is over, while its callback shares ownership of the promise.
QCoro::Task<> pauseOn(utils::TimerFactory timers, std::chrono::milliseconds delay) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    std::unique_ptr<utils::Timer> timer = utils::orEventLoopTimers(std::move(timers))();
    timer->start(delay, [promise] { promise->finish(); });
    co_await done;
}

nlohmann::ordered_json tourEvent(const char* event) {
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    data["event"] = event;
    return data;
}

nlohmann::ordered_json tourEvent(const char* event, const QString& id) {
    nlohmann::ordered_json data = tourEvent(event);
    data["id"] = id.toStdString();
    return data;
}

nlohmann::ordered_json welcomeCheck(bool hasSession, bool alreadyPrompted) {
    nlohmann::ordered_json data = tourEvent("welcome_prompt_check");
    data["hasSession"] = hasSession;
    data["alreadyPrompted"] = alreadyPrompted;
    return data;
}

void reportWelcomeFailure(const std::function<void(obs::ObsEventDraft)>& report, std::exception_ptr failure) {
    if (!report)
        return;
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::error;
    draft.message = "welcome tour prompt failed: " + obs::errorTypeName(failure);
    draft.context = tourEvent("welcome_prompt_exception");
    draft.error = failure;
    // A report that throws is swallowed, because maybePromptWelcomeTour() calls this outside its
    // try block and must not throw.
    try {
        report(std::move(draft));
    } catch (...) {
    }
}

// The sandbox is stopped whether or not the screen still exists; only the navigation depends on
// it.
void leaveChain(const TourContext& context, TourSandboxPort* sandbox) {
    if (context.isMounted() && context.go)
        context.go(QStringLiteral("/dashboard"), QVariantMap());
    if (sandbox)
        sandbox->stop();
}

} // namespace

TourLauncher::TourLauncher(std::function<TourContext()> rootContext, Ports ports, QObject* parent)
    : QObject(parent), rootContext_(std::move(rootContext)), ports_(std::move(ports)) {}

void TourLauncher::crumb(const nlohmann::ordered_json& data) const {
    if (ports_.breadcrumb)
        ports_.breadcrumb("tour", data);
}

QCoro::Task<> TourLauncher::launchChain(TourContext context, std::vector<TourDefinition> tours,
                                        std::function<void()> onSandboxFailed, int startIndex) {
    TourSandboxPort* sandbox = ports_.sandbox ? ports_.sandbox() : nullptr;
    // Read before start(), to know whether this call brings the sandbox up. If it was running
    // already, no card is shown, and closing the top dialog later would hit one that is not ours.
    const bool wasRunning = sandbox && sandbox->running();
    if (!wasRunning && context.isMounted() && ports_.showStarting)
        ports_.showStarting();
    bool started = false;
    if (sandbox)
        started = co_await sandbox->start();
    // Comes before the result is looked at, so the card also goes away when the start failed.
    if (!wasRunning && context.isMounted() && context.closeTopDialog)
        context.closeTopDialog();
    if (!started) {
        crumb(tourEvent("sandbox_failed"));
        if (onSandboxFailed)
            onSandboxFailed();
        co_return;
    }

    std::exception_ptr failure;
    try {
        const int count = static_cast<int>(tours.size());
        // A negative index starts at the first tour. With three tours, an index of 3 runs none,
        // and the chain still leaves by way of the dashboard and the sandbox's stop.
        for (int i = std::max(startIndex, 0); i < count;) {
            const TourDefinition tour = tours[static_cast<std::size_t>(i)];
            crumb(tourEvent("start", tour.id));
            if (!context.isMounted())
                break;
            context.go(tourStartRoute(tour.id), QVariantMap());
            co_await pauseOn(ports_.timers, settleDelay);
            // The screen can disappear during any await, so it is checked again after the pause
            // and again before the chapter dialog.
            if (!context.isMounted())
                break;
            bool reachedEnd = false;
            if (ports_.run)
                reachedEnd = co_await ports_.run(context, tour);
            if (!reachedEnd) {
                crumb(tourEvent("skipped", tour.id));
                break;
            }
            // Saved before the chapter dialog, so a user who stops there keeps the mark.
            if (ports_.prefs)
                ports_.prefs->setComplete(tour.id);
            crumb(tourEvent("complete", tour.id));
            // With three tours, i = 2 is the last and gives false; the chain then ends below
            // whatever the dialog answers.
            const bool hasNext = i != count - 1;
            if (!context.isMounted())
                break;
            bool goOn = false;
            if (ports_.chapterComplete)
                goOn = co_await ports_.chapterComplete(hasNext);
            if (!goOn || !hasNext)
                break;
            ++i;
        }
    } catch (...) {
        // Held rather than thrown on, so that leaveChain() runs for a failed tour as well.
        failure = std::current_exception();
    }
    leaveChain(context, sandbox);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> TourLauncher::launchTourFromIndex(int index) {
    const TourContext context = rootContext();
    if (!context.isMounted())
        co_return;
    // Copied out of ports_, so the failure callback does not reach back through this.
    const auto snackBar = ports_.snackBar;
    std::function<void()> failed = [snackBar] {
        if (snackBar)
            snackBar(tr3("The tour couldn't start. Please try again.", "導覽無法啟動，請再試一次。",
                         "导览无法启动，请再试一次。"));
    };
    co_await launchChain(context, tourChain(), std::move(failed), index);
}

QCoro::Task<> TourLauncher::maybePromptWelcomeTour() {
    const TourContext context = rootContext();
    // Tests only that a root context was supplied. One whose screen is gone passes, and is caught
    // further down, where it leaves a breadcrumb.
    if (!context.mounted)
        co_return;
    std::exception_ptr failure;
    try {
        const bool hasSession = ports_.signedIn && ports_.signedIn();
        // Missing prefs count as already prompted, which also keeps the null pointer from being
        // used below.
        const bool alreadyPrompted = !ports_.prefs || ports_.prefs->welcomePrompted();
        crumb(welcomeCheck(hasSession, alreadyPrompted));
        if (!hasSession || alreadyPrompted)
            co_return;
        // First, so that the offer shows at most once on this device whatever follows.
        ports_.prefs->setWelcomePrompted();
        if (!context.isMounted()) {
            crumb(tourEvent("welcome_prompt_context_gone"));
            co_return;
        }
        crumb(tourEvent("welcome_prompt_showing_dialog"));
        bool start = false;
        if (ports_.welcome)
            start = co_await ports_.welcome();
        // Awaited inside the try, so a failure of the tour itself is reported like one of the
        // offer.
        if (start)
            co_await launchTourFromIndex(0);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        reportWelcomeFailure(ports_.report, failure);
}

} // namespace glimmerpad::tour
