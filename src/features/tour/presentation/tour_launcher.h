#pragma once

#include "core/observability/obs_event.h"
#include "core/utils/timer.h"
#include "features/tour/presentation/tour_actions.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace glimmerpad::tour {

class TourPrefs;
class TourSandboxPort;

// Runs the guided tours inside one sample-data store: starts it (with the "Starting tour…" card
// while it comes up), walks the tours one after another with the chapter dialog between them, and
// on every way out returns to the dashboard and stops the store. Also the welcome offer after a
// first sign-in. UI thread.
class TourLauncher : public QObject {
    Q_OBJECT

public:
    using Run = std::function<QCoro::Task<bool>(TourContext, TourDefinition)>;
    struct Ports {
        // The sample-data store; none: no tour can start.
        std::function<TourSandboxPort*()> sandbox;
        // The tour runner: true when the tour reached its end.
        Run run;
        TourPrefs* prefs = nullptr;
        // Whether a staff member is signed in.
        std::function<bool()> signedIn;
        // The "Starting tour…" card; the launcher closes it as the top dialog.
        std::function<void()> showStarting;
        // The welcome question: true for "Start tour".
        std::function<QCoro::Task<bool>()> welcome;
        // The chapter's end: true for "Continue to next" (offered only when a next tour exists).
        std::function<QCoro::Task<bool>(bool hasNext)> chapterComplete;
        // A short message at the bottom of the screen.
        std::function<void(const QString&)> snackBar;
        std::function<void(const std::string& kind, const nlohmann::ordered_json& data)> breadcrumb;
        std::function<void(obs::ObsEventDraft)> report;
        // The pause after going to a tour's first screen; the event loop's timers when empty.
        utils::TimerFactory timers;
    };

    static constexpr std::chrono::milliseconds settleDelay{300};

    // `rootContext` is the layer above every screen, read at each use.
    TourLauncher(std::function<TourContext()> rootContext, Ports ports, QObject* parent = nullptr);

    // Runs `tours` from `startIndex` on inside one sandbox. A sandbox that does not start calls
    // `onSandboxFailed` and nothing else happens. What a tour throws passes on, after the dashboard
    // and the sandbox's stop.
    QCoro::Task<> launchChain(TourContext context, std::vector<TourDefinition> tours,
                              std::function<void()> onSandboxFailed, int startIndex);
    // The whole chain from `index` on, from the root layer; a sandbox that does not start shows
    // "The tour couldn't start. Please try again.".
    QCoro::Task<> launchTourFromIndex(int index);
    // After a sign-in: offers the welcome tour once per device while a staff member is signed in.
    // Never throws.
    QCoro::Task<> maybePromptWelcomeTour();

    TourContext rootContext() const { return rootContext_ ? rootContext_() : TourContext(); }

private:
    void crumb(const nlohmann::ordered_json& data) const;

    std::function<TourContext()> rootContext_;
    Ports ports_;
};

} // namespace glimmerpad::tour
