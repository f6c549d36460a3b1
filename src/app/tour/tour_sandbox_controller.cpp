/*
 * Drives the sandbox through its phases. A start checks its inputs, awaits the build, stores the
 * result, hands it the current token and then publishes running; a stop takes the sandbox out,
 * disposes of it and publishes off. Phase changes go through `publish`, which passes a changed
 * port to the client side before it signals listeners. Since the await lets other calls in, the
 * code after it checks `alive_` first and `generation_` second.
 */
#include "app/tour/tour_sandbox_controller.h"

#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"

#include <QDebug>

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace glimmerpad::tour {

namespace {

QString failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

TourSandboxController::TourSandboxController(Inputs inputs, QObject* parent) : QObject(parent), in_(std::move(inputs)) {
    if (!in_.isPrimary)
        throw std::logic_error("the tour sandbox needs the device role");
}

TourSandboxController::~TourSandboxController() {
    *alive_ = false;
    // Quietly: nobody listens any more, and the client provider may be gone already.
    ++generation_;
    sandbox_.reset();
}

QString TourSandboxController::phase() const {
    switch (phase_) {
    case Phase::off:
        return QStringLiteral("off");
    case Phase::starting:
        return QStringLiteral("starting");
    case Phase::running:
        return QStringLiteral("running");
    case Phase::error:
        return QStringLiteral("error");
    }
    return QStringLiteral("off");
}

void TourSandboxController::publish(Phase phase, QString error) {
    // Compared before `phase_` is overwritten: only entering or leaving running calls the port
    // input, so off to starting passes nothing, while running to off sends an empty port.
    // `sandbox_` must be set before running is published, or the port sent would be empty.
    const bool portChanged = (phase == Phase::running) != (phase_ == Phase::running);
    phase_ = phase;
    error_ = std::move(error);
    if (portChanged && in_.sandboxPort) {
        std::optional<std::uint16_t> port;
        if (phase_ == Phase::running && sandbox_)
            port = sandbox_->port();
        in_.sandboxPort(port);
    }
    emit stateChanged();
}

QCoro::Task<bool> TourSandboxController::start() {
    if (phase_ == Phase::running)
        co_return true;
    if (phase_ == Phase::starting)
        co_return false;
    const int generation = ++generation_;
    // A copy kept in the coroutine, because the controller and its `alive_` member may be
    // destroyed during the await; the shared flag can still be read then.
    const std::shared_ptr<bool> alive = alive_;
    publish(Phase::starting);

    std::exception_ptr failure;
    try {
        if (!in_.isPrimary()) {
            publish(Phase::error, QString::fromLatin1(kNotPrimary));
            co_return false;
        }
        const std::shared_ptr<const TourSandboxDeps> deps = in_.deps ? in_.deps() : nullptr;
        const std::optional<network::StaffSessionView> session = in_.session ? in_.session() : std::nullopt;
        if (!deps || !session || !in_.real) {
            publish(Phase::error, QString::fromLatin1(kUnavailable));
            co_return false;
        }
        std::unique_ptr<TourSandbox> made =
            co_await TourSandbox::start(*deps, session->staffId, session->actionToken, *in_.real);
        if (!*alive)
            co_return false;
        // If this start took generation 1, a stop during the await makes it 2; the start then
        // disposes of its own sandbox and leaves the phase the stop published.
        if (generation != generation_) {
            // Stopped, or started again, while this one was on its way.
            made->dispose();
            co_return false;
        }
        sandbox_ = std::move(made);
        // The session may have changed while the sandbox was built.
        sessionChanged();
        publish(Phase::running);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return false;
    const QString text = failureText(failure);
    reportStartFailure(failure, text);
    // A superseded start is still logged but must not overwrite the newer phase. The clean-up also
    // disposes of a sandbox that was stored before a later step threw.
    if (generation == generation_) {
        cleanUp();
        publish(Phase::error, text);
    }
    co_return false;
}

void TourSandboxController::reportStartFailure(std::exception_ptr failure, const QString& text) {
    qDebug().noquote() << "[TourSandboxController] start failed: " + text;
    if (!in_.logger)
        return;
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = "TourSandboxController.start failed: " + text.toStdString();
    draft.context = {{"kind", obs::errorTypeName(failure)}};
    // Moved only now, since the kind above is read from the same exception.
    draft.error = std::move(failure);
    in_.logger->reportError(std::move(draft));
}

void TourSandboxController::cleanUp() {
    ++generation_;
    // Emptied before the disposal, so `port()` and `sessionChanged()` already find no sandbox
    // while it shuts down.
    std::unique_ptr<TourSandbox> kept = std::move(sandbox_);
    if (kept)
        kept->dispose();
}

void TourSandboxController::stop() {
    cleanUp();
    publish(Phase::off);
}

void TourSandboxController::sessionChanged() {
    if (!sandbox_)
        return;
    const std::optional<network::StaffSessionView> session = in_.session ? in_.session() : std::nullopt;
    sandbox_->tokens().setSessionToken(session ? session->actionToken : std::string());
}

} // namespace glimmerpad::tour
