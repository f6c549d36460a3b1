#pragma once

// One session of the store cloud's report dashboard for the cloud reports screen: a launch address
// asked of the primary, a web view host made for it, the page's readiness (or a fail-safe that stops
// waiting for it), switches between the dashboard's views, the host's events, and the end of the
// session when the signed-in staff member changes. Every wait can be overtaken (a retry, a cancel,
// the screen closing): the generation each step started under tells it to drop its outcome.

#include "features/reporting/data/cloud_reports_repository.h"
#include "features/reporting/presentation/reports_web_view_host.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::reporting {

struct CloudReportsPorts {
    static constexpr bool checkedPorts = true;
    ScreenServices screen;
    std::optional<utils::DashboardOrigin> origin;
    std::function<std::shared_ptr<CloudReportsRepository>()> repository;
    ReportsWebViewHostFactory hosts;
    // The signed-in staff member (none: nobody), and a call at each change of the session.
    std::function<std::optional<long long>()> staffId;
    std::function<void(QObject* receiver, std::function<void()> changed)> onStaffChange;
    // Leaves the screen: back when something is below it, else to the dashboard.
    std::function<void()> close;
};

class CloudReportsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reporting module")
    // "idle", "launching", "ready" or "error".
    Q_PROPERTY(QString state READ stateName NOTIFY stateChanged)
    Q_PROPERTY(bool pageReady READ pageReady NOTIFY stateChanged)
    Q_PROPERTY(QString failure READ failureName NOTIFY stateChanged)
    // The session-ended or failure text; empty otherwise.
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY stateChanged)
    Q_PROPERTY(bool offersClose READ offersClose NOTIFY stateChanged)
    // One row per dashboard view: {view, label, selected, enabled}.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY stateChanged)
    Q_PROPERTY(bool coverVisible READ coverVisible NOTIFY coverChanged)
    // Whether the cover fades in (a view switch) or shows at once (a launch).
    Q_PROPERTY(bool coverFades READ coverFades NOTIFY coverChanged)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY stateChanged)

public:
    enum class Kind { idle, launching, ready, error };
    struct State {
        Kind kind = Kind::idle;
        utils::CloudReportView view = utils::CloudReportView::overview;
        bool pageReady = false;
        CloudReportsFailure failure = CloudReportsFailure::launchFailed;
        bool operator==(const State&) const = default;
    };
    static constexpr std::chrono::seconds kLaunchFailSafe{15};
    static constexpr std::chrono::seconds kSwitchFailSafe{6};
    static constexpr std::chrono::seconds kReauthCooldown{60};
    // How long a launch waits for the web view before it to be wiped, so that two rarely overlap.
    static constexpr std::chrono::seconds kTeardownWait{5};
    static constexpr std::chrono::milliseconds kLaunchCover{700};
    static constexpr std::chrono::milliseconds kSwitchCover{350};

    explicit CloudReportsController(CloudReportsPorts ports, QObject* parent = nullptr);
    ~CloudReportsController() override;

    const State& current() const { return state_; }
    utils::CloudReportView currentView() const { return view_; }
    ReportsWebViewHost* host() const { return host_.get(); }

    QString stateName() const;
    bool pageReady() const { return state_.kind == Kind::ready && state_.pageReady; }
    QString failureName() const;
    QString message() const;
    QString actionLabel() const;
    bool offersClose() const;
    QVariantList sections() const;
    bool coverVisible() const { return coverVisible_; }
    bool coverFades() const { return coverFades_; }
    QVariantMap texts() const;

    // The first launch, of the overview (the screen calls it after its first frame).
    Q_INVOKABLE void start();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void select(const QString& view);
    void select(utils::CloudReportView view);
    Q_INVOKABLE void cancel();
    // The application came back to the foreground.
    Q_INVOKABLE void resumed();
    Q_INVOKABLE void close();
    // Where the page shows; each host of the session is shown there.
    Q_INVOKABLE void attachHost(QQuickItem* slot);

signals:
    void stateChanged();
    void coverChanged();
    // The session ended (a cancel): the screen leaves.
    void closeRequested();

private:
    QCoro::Task<> launch(utils::CloudReportView view);
    QCoro::Task<bool> loadInto(std::shared_ptr<ReportsWebViewHost> host, QUrl address, std::uint64_t generation,
                               bool rearm);
    QCoro::Task<> switchTo(utils::CloudReportView view);
    void onEvent(const ReportsHostEvent& event);
    void set(State next, std::chrono::milliseconds failSafe = kLaunchFailSafe);
    void destroyHost();
    // Ends once the teardowns started so far have, or at the limit, whichever comes first.
    QCoro::Task<> awaitTeardown(std::chrono::milliseconds limit);
    void terminate(CloudReportsFailure failure);
    void reportError(const std::string& operation, std::exception_ptr error);
    void staffChanged();
    void updateCover();

    CloudReportsPorts ports_;
    State state_;
    bool started_ = false;
    std::uint64_t generation_ = 0;
    std::shared_ptr<ReportsWebViewHost> host_;
    utils::CloudReportView view_ = utils::CloudReportView::overview;
    bool pageReady_ = false;
    std::unique_ptr<utils::Timer> failSafe_;
    std::unique_ptr<utils::Timer> cooldown_;
    std::unique_ptr<utils::Timer> coverTimer_;
    std::optional<long long> staff_;
    // The teardowns of earlier hosts still running, chained so that they finish in order; none
    // when every one has.
    struct Teardown;
    std::shared_ptr<Teardown> teardown_;
    QPointer<QQuickItem> slot_;
    bool coverVisible_ = false;
    bool coverFades_ = false;
    bool coverPhase_ = false;
    bool coverMinimumPassed_ = false;
    std::optional<State> lastCoverState_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The words of a failure, in the active language.
QString cloudReportsFailureText(CloudReportsFailure failure);
// The label of a dashboard view, in the active language.
QString cloudReportViewLabel(utils::CloudReportView view);

} // namespace glimmerpad::reporting
