/*
 * Decides whether "/reports" shows the cloud dashboard or the native reports. The constructor
 * starts decide(), whose answer goes through decided(), and a native outcome may start a timer for
 * background checks. Each check either schedules the next one or switches to the cloud for good.
 * Coroutines may outlive the view-model, so after each wait they test a shared alive flag before
 * touching a member.
 */
#include "features/reporting/presentation/reports_entry_view_model.h"

#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "features/reporting/presentation/reports_screen_view_model.h"


namespace glimmerpad::reporting {

CloudReportsGates::CloudReportsGates(Gates gates, std::function<std::shared_ptr<CloudReportsRepository>()> repository)
    : gates_(std::move(gates)), repository_(std::move(repository)) {}

QString CloudReportsGates::dashboardOrigin() const {
    return gates_.origin ? utils::dashboardOriginUrl(*gates_.origin).toString() : QString();
}

QCoro::Task<bool> CloudReportsGates::mode() {
    if (!offered())
        co_return false;
    // The local pointer keeps the repository alive while its request is awaited.
    const std::shared_ptr<CloudReportsRepository> repository = repository_();
    const bool cloud = co_await repository->fetchCloudMode(true);
    co_return cloud;
}

QCoro::Task<bool> CloudReportsGates::recheck() {
    if (!offered())
        co_return false;
    const std::shared_ptr<CloudReportsRepository> repository = repository_();
    const bool cloud = co_await repository->fetchCloudMode(false);
    co_return cloud;
}

QCoro::Task<bool> NativeReportsOnly::mode() { co_return false; }

QCoro::Task<bool> NativeReportsOnly::recheck() { co_return false; }

ReportsEntryViewModel::ReportsEntryViewModel(ReportsEntryPorts ports, const QString& section, QObject* parent)
    : QObject(parent), ports_(std::move(ports)),
      section_(reportSectionFromName(section) ? section : QString()) {
    // A missing port is replaced before decide() runs, so the rest of the class can use it without
    // a null test.
    if (!ports_.cloud)
        ports_.cloud = std::make_shared<NativeReportsOnly>();
    utils::detach(decide(), {});
}

ReportsEntryViewModel::~ReportsEntryViewModel() {
    *alive_ = false;
    if (recheckTimer_)
        recheckTimer_->stop();
}

QString ReportsEntryViewModel::mode() const {
    switch (decision_) {
    case Decision::native:
        return QStringLiteral("native");
    case Decision::cloud:
        return QStringLiteral("cloud");
    case Decision::unknown:
        break;
    }
    return QStringLiteral("deciding");
}

bool ReportsEntryViewModel::recheckPending() const { return recheckTimer_ && recheckTimer_->isActive(); }

QCoro::Task<> ReportsEntryViewModel::decide() {
    const std::shared_ptr<bool> alive = alive_;
    // Holds the port as well, since its own coroutine would otherwise lose its object if the
    // view-model went during the wait.
    const std::shared_ptr<CloudReportsPort> cloud = ports_.cloud;
    bool answer = false;
    std::exception_ptr failure;
    try {
        answer = co_await cloud->mode();
    } catch (...) {
        // Only kept here and filed after the alive test, because filing uses the members.
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        reportModeFailure(failure);
        answer = false;
    }
    decided(answer);
}

void ReportsEntryViewModel::reportModeFailure(std::exception_ptr failure) {
    nlohmann::ordered_json context = nlohmann::ordered_json::object();
    context["op"] = "cloud-mode";
    ports_.screen.file(obs::failureEvent("ReportsEntryScreen cloud-mode lookup failed: " + obs::errorTypeName(failure), failure,
                                         std::move(context)));
}

void ReportsEntryViewModel::decided(bool cloud) {
    if (cloud) {
        decision_ = Decision::cloud;
        // Each screen is made at most once and before modeChanged, so a listener finds it in
        // place.
        if (!cloud_ && ports_.cloudScreen)
            cloud_ = ports_.cloudScreen(this);
    } else {
        decision_ = Decision::native;
        if (!native_ && ports_.nativeScreen)
            native_ = ports_.nativeScreen(section_, this);
        ensureRecheck();
    }
    emit modeChanged();
}

void ReportsEntryViewModel::ensureRecheck() {
    // One timer is enough for the visit, and none is made unless both gates are on and an origin
    // is known.
    if (recheckTimer_ || !ports_.cloud->webViewEnabled() || ports_.cloud->dashboardOrigin().isEmpty() ||
        !ports_.cloud->platformSupported())
        return;
    recheckTimer_ = ports_.screen.makeTimer();
    scheduleRecheck(std::chrono::seconds(5));
}

void ReportsEntryViewModel::scheduleRecheck(std::chrono::milliseconds delay) {
    // Each check sets up the next only after its answer, so checks do not overlap. The first
    // starts at 5 s; if it takes 2 s, the next starts at 22 s.
    recheckTimer_->start(delay, [this] { utils::detach(recheck(), {}); });
}

QCoro::Task<> ReportsEntryViewModel::recheck() {
    if (decision_ != Decision::native)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<CloudReportsPort> cloud = ports_.cloud;
    bool answer = false;
    try {
        answer = co_await cloud->recheck();
    } catch (...) {
        answer = false;
    }
    if (!*alive)
        co_return;
    // Asked after the wait, because what matters is the moment of switching. A yes that arrives
    // while the reports are covered is not remembered; the question is put again 15 s later.
    const bool covered = ports_.covered && ports_.covered();
    if (!answer || covered) {
        scheduleRecheck(std::chrono::seconds(15));
        co_return;
    }
    // Nothing is scheduled from here on, and the native view-model stays in place.
    decision_ = Decision::cloud;
    if (!cloud_ && ports_.cloudScreen)
        cloud_ = ports_.cloudScreen(this);
    emit modeChanged();
}

} // namespace glimmerpad::reporting
